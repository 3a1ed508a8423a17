/* Geobodies: labelling of the nodes of a class of values connected through 6, 18 or 26
   neighbours, and the sizes and extents of labelled geobodies. */
#ifndef ZARN_GEOBODY_H
#define ZARN_GEOBODY_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Labels the geobodies of the class of variable iv into out (owning nothing), a one-variable
   image: 1 ... ngeobody in the order of each geobody's first node, 0 elsewhere. */
ZARN_API int ZARNImageGeobody6(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                               int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                               int *ngeobody);
ZARN_API int ZARNImageGeobody18(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                                int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                                int *ngeobody);
ZARN_API int ZARNImageGeobody26(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                                int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                                int *ngeobody);

/* The same labels written into the nxyz ints of label. */
ZARN_API int ZARNImageGeobody6Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                                     int nint, real *inf, real *sup, BOOLEAN strictInf,
                                     BOOLEAN strictSup, int *ngeobody);
ZARN_API int ZARNImageGeobody18Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                                      int nint, real *inf, real *sup, BOOLEAN strictInf,
                                      BOOLEAN strictSup, int *ngeobody);
ZARN_API int ZARNImageGeobody26Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                                      int nint, real *inf, real *sup, BOOLEAN strictInf,
                                      BOOLEAN strictSup, int *ngeobody);

/* Root of a provisional label: follows link until a label links to itself. */
ZARN_API int ZARNFindLink(int label, int *link);

/* Number of geobodies (largest label) of a one-variable label image, with the size and the
   extents along x, y and z of each, in arrays allocated for the caller. */
ZARN_API int ZARNImageGeobodySize(ZARN_IMAGE *in, int *ngeobody, int **size, int **extentX,
                                  int **extentY, int **extentZ);

ZARN_EXTERN_C_END

#endif
