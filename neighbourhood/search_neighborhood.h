/* Search neighbourhoods: the parameters that shape them and the built list of node offsets. */
#ifndef ZARN_SEARCH_NEIGHBORHOOD_H
#define ZARN_SEARCH_NEIGHBORHOOD_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/image.h"
#include "core/random.h"

ZARN_EXTERN_C_BEGIN

/* How the search neighbourhood of one simulation variable is sized, stretched, rotated and
   weighted. The modes take the values of ZARN_SEARCHNEIGHBORHOODRADIUSMODE and
   ZARN_SEARCHNEIGHBORHOODANISOTROPYRATIOMODE. */
struct zarn_searchNeighborhoodParameters {
  int radiusMode;
  real rx, ry, rz;
  int anisotropyRatioMode;
  real ax, ay, az;
  BOOLEAN rotationFlag;
  real angle1, angle2, angle3;
  real power;
};
typedef struct zarn_searchNeighborhoodParameters ZARN_SEARCHNEIGHBORHOODPARAMETERS;

/* A built search neighbourhood: node offsets sorted by distance, with their distances and
   weights, and the bounding offsets. */
struct zarn_searchNeighborhood {
  int size;
  int *ix, *iy, *iz;
  real *distance;
  real *weight;
  int ixMin, iyMin, izMin;
  int ixMax, iyMax, izMax;
};
typedef struct zarn_searchNeighborhood ZARN_SEARCHNEIGHBORHOOD;

ZARN_API void ZARNInitSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp);
ZARN_API int ZARNCmpSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp1,
                                                 ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp2);
ZARN_API int ZARNPrintSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, char *prefix,
                                                   FILE *f);
ZARN_API int ZARNReadSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp,
                                                  BOOLEAN keywordForm, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidateSearchNeighborhoodParameters
ZARN_API int ZARNValidateSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, int *err);
ZARN_API int ZARNSearchNeighborhoodApproxBound(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, int *bx, int *by,
                                               int *bz);

ZARN_API void ZARNInitSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn);
ZARN_API int ZARNMallocSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, int n);
ZARN_API int ZARNReallocSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, int n);
ZARN_API void ZARNFreeSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn);
ZARN_API int ZARNBuildSearchNeighborhood(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, ZARN_SEARCHNEIGHBORHOOD *sn,
                                         ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNPrintSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, char *prefix, FILE *f);
ZARN_API int ZARNSearchNeighborhoodToImage(ZARN_SEARCHNEIGHBORHOOD *sn, ZARN_IMAGE *image);

ZARN_EXTERN_C_END

#endif
