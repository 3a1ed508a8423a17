/* Integration of data images and data point sets into a simulation image, with inequality
   data ("_min" and "_max" variables) turned into lower and upper bounds, and the conversion of
   an image into a point set. */
#ifndef ZARN_DATA_INTEGRATION_H
#define ZARN_DATA_INTEGRATION_H

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/pointset.h"

ZARN_EXTERN_C_BEGIN

/* Merges the variables of source into the matching variables of target (same grid sizes).
   lowerBound and upperBound hold one array per target variable (NULL until a source brings
   bounds; allocated here, owned by the caller); either NULL switches inequality data off. */
ZARN_API int ZARNImageToImage(ZARN_IMAGE *source, ZARN_IMAGE *target, real **lowerBound,
                              real **upperBound, int allowUnmatched, int conflictMode, int *nunmatched,
                              int *nconflict, BOOLEAN mergeFlag);

/* Merges the points of source into the nodes of target that contain them. */
ZARN_API int ZARNPointSetToImage(ZARN_POINTSET *source, ZARN_IMAGE *target, real **lowerBound,
                                 real **upperBound, int allowUnmatched, int locationMode, int conflictMode,
                                 int *nunmatched, int *nskipped, int *nconflict);

/* One point per node with an informed value, at the node centre, with the variables that have
   an informed value; ps is initialised and owns nothing. */
ZARN_API int ZARNImageToPointSet(ZARN_IMAGE *img, ZARN_POINTSET *ps);

ZARN_EXTERN_C_END

#endif
