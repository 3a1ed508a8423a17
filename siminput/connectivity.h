/* Connectivity constraint of one simulated variable, its text-file form, and the integration
   of data images and point sets that also fills the connected-component label arrays. */
#ifndef ZARN_CONNECTIVITY_H
#define ZARN_CONNECTIVITY_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/zarn_constants.h"
#include "core/image.h"
#include "core/pointset.h"
#include "siminput/class_of_values.h"

ZARN_EXTERN_C_BEGIN

/* Usage 0 none, 1 and 2 connecting paths laid as data before each realization (random order,
   or nearest pairs first), 3 connectivity patterns checked during the simulation. Nodes whose
   data carry the same positive label in the variable varName (256-byte buffer) are meant to end
   in one connected body of values of one class: usages 1 and 2 join them where a body of the
   reference holds a path (else warning 50 or 51), usage 3 only weighs the candidate patterns
   where labelled nodes meet in a data event. The record owns its class record, its name and its
   reference image. */
struct zarn_connectivity {
  int connectivityConstraintUsage;
  ZARN_CONNECTIVITYTYPE connectivityType;
  ZARN_CLASSOFVALUES *classOfValues;
  char *varName;
  BOOLEAN tiAsRefFlag;
  ZARN_IMAGE *refConnectivityImage;
  real deactivationDistance;
  real threshold;
};
typedef struct zarn_connectivity ZARN_CONNECTIVITY;

/* The text-file form: the reference image is given by a file name (512-byte buffer, "_TI_"
   for the first training image) and the name of its variable (256-byte buffer). */
struct zarn_connectivityASCII {
  int connectivityConstraintUsage;
  ZARN_CONNECTIVITYTYPE connectivityType;
  ZARN_CLASSOFVALUES *classOfValues;
  char *varName;
  char *refConnectivityImageFileName;
  char *refConnectivityVarName;
  real deactivationDistance;
  real threshold;
};
typedef struct zarn_connectivityASCII ZARN_CONNECTIVITYASCII;

ZARN_API void ZARNInitConnectivity(ZARN_CONNECTIVITY *c);
ZARN_API void ZARNFreeConnectivity(ZARN_CONNECTIVITY *c);
#define ZARN_COUNTS_CHECKED_ZARNPrintConnectivity
ZARN_API int ZARNPrintConnectivity(ZARN_CONNECTIVITY *c, const char *prefix, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidateConnectivity
ZARN_API int ZARNValidateConnectivity(ZARN_CONNECTIVITY *c, int *error);

/* conn holds one record per variable of sim; label[k] (nxyz entries) receives the labels of
   variable k, and must exist for every k whose constraint is used. */
ZARN_API int ZARNImageToImageWithConnectivityLabel(ZARN_IMAGE *data, ZARN_CONNECTIVITY *conn, ZARN_IMAGE *sim, int **label,
                                                   int allowUnmatched, int conflictMode, int *nunmatched, int *nconflict,
                                                   BOOLEAN nodeByNode);
ZARN_API int ZARNPointSetToImageWithConnectivityLabel(ZARN_POINTSET *ps, ZARN_CONNECTIVITY *conn, ZARN_IMAGE *sim,
                                                      int **label, int allowUnmatched, int locationMode, int conflictMode,
                                                      int *nunmatched, int *nskipped, int *nconflict);

ZARN_API void ZARNInitConnectivityASCII(ZARN_CONNECTIVITYASCII *c);
ZARN_API void ZARNFreeConnectivityASCII(ZARN_CONNECTIVITYASCII *c);
ZARN_API int ZARNPrintConnectivityASCII(ZARN_CONNECTIVITYASCII *c, const char *prefix, FILE *f);
ZARN_API int ZARNReadConnectivityASCII(ZARN_CONNECTIVITYASCII *c, FILE *f);
ZARN_API int ZARNConnectivityASCIIToConnectivity(ZARN_CONNECTIVITYASCII *a, ZARN_CONNECTIVITY *c);

ZARN_EXTERN_C_END

#endif
