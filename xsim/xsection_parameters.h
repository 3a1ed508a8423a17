/* Section parameters of a cross-section run: which section types take part, in which order,
   and the section path itself. */
#ifndef ZARN_XSECTION_PARAMETERS_H
#define ZARN_XSECTION_PARAMETERS_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/zarn_constants.h"

ZARN_EXTERN_C_BEGIN

/* Section types: 0 xy, 1 xz, 2 yz planes (location iz, iy, ix) and 3 z, 4 y, 5 x lines
   (location ix + nx iy, ix + nx iz, iy + ny iz). The record owns sectionType and sectionLoc,
   nsection entries each. */
struct zarn_XSectionParameters {
  ZARN_XSECTIONMODE XSectionMode;
  ZARN_XSECTIONPATHMODE XSectionPathMode;
  real minSpaceX;
  real minSpaceY;
  real minSpaceZ;
  BOOLEAN balancedFillingFlag;
  int nsection;
  int *sectionType;
  int *sectionLoc;
};
typedef struct zarn_XSectionParameters ZARN_XSECTIONPARAMETERS;

/* Clears the record: SECTION_XY_XZ_YZ, SECTION_PATH_RANDOM, spacings 0, no path. */
ZARN_API void ZARNInitXSectionParameters(ZARN_XSECTIONPARAMETERS *p);
/* Releases the two lists of the path and leaves none (nsection 0); the other fields keep their
   values. NULL does nothing. */
ZARN_API void ZARNFreeXSectionParameters(ZARN_XSECTIONPARAMETERS *p);
/* Copies src into the cleared record dst, with new copies of the lists. */
#define ZARN_COUNTS_CHECKED_ZARNCopyXSectionParameters
ZARN_API int ZARNCopyXSectionParameters(ZARN_XSECTIONPARAMETERS *dst, ZARN_XSECTIONPARAMETERS *src);
/* Writes the record as text, each line behind prefix; nx, ny are the simulation grid sizes. */
#define ZARN_COUNTS_CHECKED_ZARNPrintXSectionParameters
ZARN_API int ZARNPrintXSectionParameters(ZARN_XSECTIONPARAMETERS *p, int nx, int ny, char *prefix, FILE *f);
/* Reads the section-parameter block of a cross-section text input into a cleared record. */
ZARN_API int ZARNReadXSectionParameters(ZARN_XSECTIONPARAMETERS *p, FILE *f);
/* Checks the record against a simulation grid of nx x ny x nz nodes: the verdict goes to
   *inputError, the result is 0. */
#define ZARN_COUNTS_CHECKED_ZARNValidateXSectionParameters
ZARN_API int ZARNValidateXSectionParameters(ZARN_XSECTIONPARAMETERS *p, int nx, int ny, int nz, int *inputError);

ZARN_EXTERN_C_END

#endif
