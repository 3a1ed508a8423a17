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

void ZARNInitSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp);
int ZARNCmpSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp1,
                                        ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp2);
int ZARNPrintSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, char *prefix,
                                          FILE *f);
int ZARNReadSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp,
                                         BOOLEAN keywordForm, FILE *f);
int ZARNValidateSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, int *err);
int ZARNSearchNeighborhoodApproxBound(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, int *bx, int *by,
                                      int *bz);

void ZARNInitSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn);
int ZARNMallocSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, int n);
int ZARNReallocSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, int n);
void ZARNFreeSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn);
int ZARNBuildSearchNeighborhood(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, ZARN_SEARCHNEIGHBORHOOD *sn,
                                ZARN_RANDCONTEXT *randContext);
int ZARNPrintSearchNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, char *prefix, FILE *f);
int ZARNSearchNeighborhoodToImage(ZARN_SEARCHNEIGHBORHOOD *sn, ZARN_IMAGE *image);

ZARN_EXTERN_C_END

#endif
