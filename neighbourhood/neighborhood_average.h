/* The moving average of an image over the offsets of a built search neighbourhood. The OMP
   form takes the thread count last and gives the serial values bit for bit. A NULL record or
   array, or out equal to in, gives -20; the OMP form refuses a thread count below 1
   with -99 and one above 1024 with -98. */
#ifndef ZARN_NEIGHBORHOOD_AVERAGE_H
#define ZARN_NEIGHBORHOOD_AVERAGE_H

#include "core/zarn_types.h"
#include "core/image.h"
#include "neighbourhood/search_neighborhood.h"

ZARN_EXTERN_C_BEGIN

/* Weighted average over the entries of a search neighbourhood that fall inside the grid on
   informed nodes; a node whose own value is missing, or whose informed neighbours carry no
   weight, gets the missing value. Result variables carry the suffix "_moving_sn_avg". */
ZARN_API int ZARNMovingSearchNeighborhoodAverageImage(ZARN_SEARCHNEIGHBORHOOD *sn,
                                                      ZARN_IMAGE *in, ZARN_IMAGE *out,
                                                      BOOLEAN indicatorFlag, real indicatorValue,
                                                      BOOLEAN verbose);

ZARN_API int ZARNOMPMovingSearchNeighborhoodAverageImage(ZARN_SEARCHNEIGHBORHOOD *sn,
                                                         ZARN_IMAGE *in, ZARN_IMAGE *out,
                                                         BOOLEAN indicatorFlag, real indicatorValue,
                                                         BOOLEAN verbose, int nth);

ZARN_EXTERN_C_END

#endif
