// Simulation output record: init, release and print.
#include "siminput/sim_output.h"

#include "core/memory.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;

namespace {

// Releases the non-NULL rows of a table of n rows, then the row array.
void freeRows(int **rows, int n) {
  if (rows == NULL) return;
  for (int l = 0; l < n; l++) ZARNFree(rows[l]);
  ZARNFree(rows);
}

}  // namespace

extern "C" {

void ZARNInitSimOutput(ZARN_SIMOUTPUT *out) {
  if (out == NULL) return;
  out->nreal = 0;
  out->nvarSimPerReal = 0;
  out->originalVarIndex = NULL;
  out->outputSimImage = NULL;
  out->npyramidLevel = 0;
  out->nvarSimPerRealPyramidLevel = NULL;
  out->originalVarIndexPyramidLevel = NULL;
  out->pyramidIndexOfOriginalVarPyramidLevel = NULL;
  out->outputSimImagePyramidLevel = NULL;
  out->nvarPathIndexPerReal = 0;
  out->outputPathIndexImage = NULL;
  out->nvarErrorPerReal = 0;
  out->outputErrorImage = NULL;
  out->nvarTiGridNodeIndexPerReal = 0;
  out->outputTiGridNodeIndexImage = NULL;
  out->nvarTiIndexPerReal = 0;
  out->outputTiIndexImage = NULL;
}

void ZARNFreeSimOutput(ZARN_SIMOUTPUT *out) {
  if (out == NULL) return;
  ZARNFree(out->originalVarIndex);
  deleteRecord(out->outputSimImage, ZARNFreeImage);
  ZARNFree(out->nvarSimPerRealPyramidLevel);
  freeRows(out->originalVarIndexPyramidLevel, out->npyramidLevel);
  freeRows(out->pyramidIndexOfOriginalVarPyramidLevel, out->npyramidLevel);
  if (out->outputSimImagePyramidLevel != NULL) {
    for (int l = 0; l < out->npyramidLevel; l++) deleteRecord(out->outputSimImagePyramidLevel[l], ZARNFreeImage);
    ZARNFree(out->outputSimImagePyramidLevel);
  }
  deleteRecord(out->outputPathIndexImage, ZARNFreeImage);
  deleteRecord(out->outputErrorImage, ZARNFreeImage);
  deleteRecord(out->outputTiGridNodeIndexImage, ZARNFreeImage);
  deleteRecord(out->outputTiIndexImage, ZARNFreeImage);
}

}  // extern "C"
