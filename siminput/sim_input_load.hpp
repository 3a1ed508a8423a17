// Internal helpers of the converters from text-form records: copies of optional arrays and
// name tables, and images and point sets read from the files a text record names.
#ifndef ZARN_SIM_INPUT_LOAD_HPP
#define ZARN_SIM_INPUT_LOAD_HPP

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "core/image.h"
#include "core/image_io.h"
#include "core/memory.h"
#include "core/pointset.h"
#include "core/error_codes.hpp"
#include "core/zarn_constants.h"
#include "siminput/siminput_io.hpp"

namespace zarn::detail {

// *dst = a copy of the n entries of src, when src is present.
template <class T>
int copyIfPresent(T **dst, const T *src, int64_t n) {
  if (src == nullptr || n <= 0) return 0;
  return copyArray(dst, src, n);
}

inline int copyNameIfPresent(char **dst, const char *src, size_t size) {
  if (src == nullptr) return 0;
  return copyTextBuffer(dst, src, size);
}

// A new name table of `rows` rows of `width` bytes holding the rows of src.
inline int copyNameTable(char ***dst, char **src, int64_t rows, size_t width) {
  if (src == nullptr || rows <= 0) return 0;
  int err;
  char **t = (char **)ZARNMallocArray2D((size_t)rows, width, 1, &err);
  if (err) return err;
  for (int64_t i = 0; i < rows; i++) {
    strncpy(t[i], src[i], width - 1);
    t[i][width - 1] = '\0';
  }
  *dst = t;
  return 0;
}

// Reads one image file (grid text) into an initialised record; openCode when it cannot be
// opened. The name is used as given: opening it is the job, nothing else.
inline int readImageFile(ZARN_IMAGE *img, const char *name, int openCode) {
  if (name == nullptr) return openCode;
  InputFile in(name);
  if (in.get() == nullptr) return openCode;
  return ZARNReadImage(img, 0, in.get());
}

inline int readPointSetFile(ZARN_POINTSET *ps, const char *name, int openCode) {
  if (name == nullptr) return openCode;
  InputFile in(name);
  if (in.get() == nullptr) return openCode;
  return ZARNReadPointSet(ps, in.get());
}

// A new image record read from a file, when the name is present.
inline int newImageFromFile(ZARN_IMAGE **out, const char *name, int openCode) {
  if (name == nullptr) return 0;
  int err = newRecord(out, ZARNInitImage);
  if (err) return err;
  return readImageFile(*out, name, openCode);
}

// An array of n images (or point sets), every entry initialised before the first file is read.
template <class R, class ReadFile>
int readFileArray(R **out, int n, char **names, void (*init)(R *), int openCode, ReadFile readFile) {
  if (n <= 0) return 0;
  int err;
  R *a = allocArray<R>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++) init(&a[i]);
  *out = a;
  for (int i = 0; i < n; i++) {
    err = readFile(&a[i], names != nullptr ? names[i] : nullptr, openCode);
    if (err) return err;
  }
  return 0;
}

template <class R>
int newInitialisedArray(R **out, int n, void (*init)(R *)) {
  int err;
  R *a = allocArray<R>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++) init(&a[i]);
  *out = a;
  return 0;
}

// The simulation image of a text record: the grid of the text, its variables, every value
// missing.
template <class Text, class Input>
int makeSimImage(const Text *a, Input *in) {
  const int nx = a->simGridNx, ny = a->simGridNy, nz = a->simGridNz, nvar = a->nsimVar;
  if (nx < 1) return -codes::kErrInvalidGridNx;
  if (ny < 1) return -codes::kErrInvalidGridNy;
  if (nz < 1) return -codes::kErrInvalidGridNz;
  if (nvar < 1) return -codes::kErrInvalidNumberSimulationVariableLess;
  const int64_t nxyz = (int64_t)nx * ny * nz;
  if (nxyz > INT_MAX) return -codes::kErrInvalidGridNxyzTooLarge;
  if (nxyz * nvar > INT_MAX) return -codes::kErrInvalidImageNxyzvTooLarge;
  int err = newRecord(&in->simImage, ZARNInitImage);
  if (err) return err;
  ZARN_IMAGE *img = in->simImage;
  err = ZARNMallocImage(img, (int)nxyz, nvar);
  if (err) return err;
  ZARN_GRID *g = img->grid;
  g->nx = nx;
  g->ny = ny;
  g->nz = nz;
  g->sx = a->simGridSx;
  g->sy = a->simGridSy;
  g->sz = a->simGridSz;
  g->ox = a->simGridOx;
  g->oy = a->simGridOy;
  g->oz = a->simGridOz;
  g->nxy = nx * ny;
  g->nxyz = (int)nxyz;
  img->nvar = nvar;
  img->nxyzv = (int)(nxyz * nvar);
  for (int i = 0; i < nvar; i++) {
    if (a->simVarName != nullptr) strncpy(img->varName[i], a->simVarName[i], ZARN_VARNAME_LENGTH - 1);
    img->varName[i][ZARN_VARNAME_LENGTH - 1] = '\0';
  }
  for (int64_t k = 0; k < nxyz * nvar; k++) img->var[k] = ZARN_MISSING_VALUE;
  return 0;
}

// The tolerance and post-processing parameters of a converted input, by the job its text
// record names: the record's own settings (SAME), the manual ones, or the defaults of a grid
// of `dimension` dimensions with the distance types of the variables.
template <class Text, class Input>
int fillPostProcessing(const Text *a, Input *in, int dimension, const int *distanceType) {
  in->tolerance = a->tolerance;
  in->npostProcessingPathMax = a->npostProcessingPathMax;
  if (a->npostProcessingPathMax == 0) return 0;
  const int nvar = in->nvar, nti = in->ntrainImage;
  int err;
  if ((in->postProcessingNneighboringNode = allocClearedArray<int>(nvar, &err)) == nullptr) return err;
  if ((in->postProcessingNeighboringNodeDensity = allocClearedArray<double>(nvar, &err)) == nullptr) return err;
  if ((in->postProcessingDistanceThreshold = allocClearedArray<real>(nvar, &err)) == nullptr) return err;
  if ((in->postProcessingMaxScanFraction = allocClearedArray<double>(nti, &err)) == nullptr) return err;

  const int job = enumValue(a->postProcessingParametersJob);
  auto copyInto = [](auto *dst, const auto *src, int n) {
    if (src != nullptr)
      for (int i = 0; i < n; i++) dst[i] = src[i];
  };
  if (job == POST_PROCESSING_PARAMETERS_SAME) {
    copyInto(in->postProcessingNneighboringNode, a->nneighboringNode, nvar);
    copyInto(in->postProcessingNeighboringNodeDensity, a->neighboringNodeDensity, nvar);
    copyInto(in->postProcessingDistanceThreshold, a->distanceThreshold, nvar);
    copyInto(in->postProcessingMaxScanFraction, a->maxScanFraction, nti);
    in->postProcessingTolerance = a->tolerance;
  } else if (job == POST_PROCESSING_PARAMETERS_MANUAL) {
    copyInto(in->postProcessingNneighboringNode, a->postProcessingNneighboringNode, nvar);
    copyInto(in->postProcessingNeighboringNodeDensity, a->postProcessingNeighboringNodeDensity, nvar);
    copyInto(in->postProcessingDistanceThreshold, a->postProcessingDistanceThreshold, nvar);
    copyInto(in->postProcessingMaxScanFraction, a->postProcessingMaxScanFraction, nti);
    in->postProcessingTolerance = a->postProcessingTolerance;
  } else {
    const int nneighbor = dimension == 3 ? 8 : dimension == 2 ? 6 : 4;
    for (int i = 0; i < nvar; i++) {
      in->postProcessingNneighboringNode[i] = nneighbor;
      in->postProcessingNeighboringNodeDensity[i] = 1.0;
      const int type = distanceType != nullptr ? distanceType[i] : -1;
      // A type outside 0 to 4 is refused by validation; its threshold stays 0.
      if (type == 0)
        in->postProcessingDistanceThreshold[i] = 0.02;
      else if (type >= 1 && type <= 4)
        in->postProcessingDistanceThreshold[i] = 0.01;
    }
    for (int t = 0; t < nti; t++) {
      const double m = a->maxScanFraction != nullptr ? a->maxScanFraction[t] : 0.2;
      in->postProcessingMaxScanFraction[t] = m < 0.2 ? m : 0.2;
    }
    in->postProcessingTolerance = 0.0;
  }
  return 0;
}

}  // namespace zarn::detail

#endif
