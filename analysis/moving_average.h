/* Moving averages: the weighted box sum of a raw array and the moving box average of an image
   over box sizes in length units (the average over the offsets of a built search neighbourhood
   stands beside the neighbourhoods). The OMP forms take the thread count last and give the
   serial values bit for bit. A NULL record or array, or out equal to in, gives -20; an OMP
   form refuses a thread count below 1 with -99 and above 1024 with -98. */
#ifndef ZARN_MOVING_AVERAGE_H
#define ZARN_MOVING_AVERAGE_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Weighted sum over a bx*by*bz box (node weight wz[pz]*wy[py]*wx[px], box centred at
   (bx-1)/2, (by-1)/2, (bz-1)/2 rounded down) of each of the nvar variables of the raw array in
   (variable-major, nx*ny*nz values each), written to out (same size, not in). A window with
   missing values gets total*S/informed weight when its informed weight reaches
   minWeightFraction*S (S the sum of the box weights) within the rounding of the two sums,
   (bx*by*bz + 4)*eps of that bound, otherwise the missing value; nodes whose box leaves the
   grid are missing. */
ZARN_API int ZARNMovingBoxSum(int nx, int ny, int nz, int nvar, int bx, int by, int bz,
                              real *wx, real *wy, real *wz, real *in, real *out, real minWeightFraction);

ZARN_API int ZARNOMPMovingBoxSum(int nx, int ny, int nz, int nvar, int bx, int by, int bz,
                                 real *wx, real *wy, real *wz, real *in, real *out,
                                 real minWeightFraction, int nth);

/* Moving average of every variable of in over a box of the given lengths (in the units of the
   grid spacing), partial end cells weighted by the part the box covers; with indicatorFlag,
   the moving proportion of indicatorValue. Result variables carry the suffix
   "_moving_box_avg". */
ZARN_API int ZARNMovingBoxAverageImage(real boxSizeX, real boxSizeY, real boxSizeZ,
                                       ZARN_IMAGE *in, ZARN_IMAGE *out,
                                       BOOLEAN indicatorFlag, real indicatorValue, BOOLEAN verbose);

ZARN_API int ZARNOMPMovingBoxAverageImage(real boxSizeX, real boxSizeY, real boxSizeZ,
                                          ZARN_IMAGE *in, ZARN_IMAGE *out,
                                          BOOLEAN indicatorFlag, real indicatorValue, BOOLEAN verbose,
                                          int nth);

ZARN_EXTERN_C_END

#endif
