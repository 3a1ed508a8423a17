// Simulation input record: init, release and print.
#include "siminput/sim_input.h"

#include <string.h>

#include "core/memory.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;

namespace {

// Releases the members of the n images of an owned array, then the array.
void freeImageArray(ZARN_IMAGE *a, int n) {
  if (a == NULL) return;
  for (int i = 0; i < n; i++) ZARNFreeImage(&a[i]);
  ZARNFree(a);
}

void freePointSetArray(ZARN_POINTSET *a, int n) {
  if (a == NULL) return;
  for (int i = 0; i < n; i++) ZARNFreePointSet(&a[i]);
  ZARNFree(a);
}

// Releases the n sub-records of a per-variable array with their Free function, then the array.
template <class R>
void freeRecordArray(R *a, int n, void (*release)(R *)) {
  if (a == NULL) return;
  for (int i = 0; i < n; i++) release(&a[i]);
  ZARNFree(a);
}

}  // namespace

extern "C" {

int ZARNInitSimInput(ZARN_SIMINPUT *in) {
  if (in == NULL) return -20;
  // Every field is a flag, a count, a mode, a real or a pointer: all-zero bytes give FALSE, 0,
  // 0.0 and NULL on the platforms the library runs on.
  memset(in, 0, sizeof(*in));
  return 0;
}

void ZARNFreeSimInput(ZARN_SIMINPUT *in) {
  if (in == NULL) return;
  const int nvar = in->nvar;
  ZARNFree(in->simName);
  deleteRecord(in->simImage, ZARNFreeImage);

  ZARNFree(in->outputVarFlag);
  ZARNFreeArray2D((void **)in->formatStringVar);
  ZARNFreeArray2D((void **)in->outputSimImageFileName);
  ZARNFree(in->outputPathIndexFileName);
  ZARNFree(in->outputErrorFileName);
  ZARNFree(in->outputTiGridNodeIndexFileName);
  ZARNFree(in->outputTiIndexFileName);
  ZARNFree(in->outputReportFileName);

  if (in->trainImage != NULL) {
    // An entry flagged as the simulation grid is a view of simImage: not ours to release.
    for (int i = 0; i < in->ntrainImage; i++)
      if (in->simGridAsTiFlag == NULL || !in->simGridAsTiFlag[i]) ZARNFreeImage(&in->trainImage[i]);
  }
  ZARNFree(in->simGridAsTiFlag);
  ZARNFree(in->trainImage);
  deleteRecord(in->pdfTrainImage, ZARNFreeImage);

  freeImageArray(in->dataImage, in->ndataImage);
  freePointSetArray(in->dataPointSet, in->ndataPointSet);
  deleteRecord(in->maskImage, ZARNFreeImage);

  ZARNFree(in->homothetyXRatioValue);
  ZARNFree(in->homothetyYRatioValue);
  ZARNFree(in->homothetyZRatioValue);
  deleteRecord(in->homothetyXRatioImage, ZARNFreeImage);
  deleteRecord(in->homothetyYRatioImage, ZARNFreeImage);
  deleteRecord(in->homothetyZRatioImage, ZARNFreeImage);
  ZARNFree(in->rotationAzimuthValue);
  ZARNFree(in->rotationDipValue);
  ZARNFree(in->rotationPlungeValue);
  deleteRecord(in->rotationAzimuthImage, ZARNFreeImage);
  deleteRecord(in->rotationDipImage, ZARNFreeImage);
  deleteRecord(in->rotationPlungeImage, ZARNFreeImage);

  ZARNFree(in->searchNeighborhoodParameters);
  ZARNFree(in->nneighboringNode);
  ZARNFree(in->maxPropInequalityNode);
  ZARNFree(in->neighboringNodeDensity);
  ZARNFree(in->rescalingMode);
  ZARNFree(in->rescalingTargetMin);
  ZARNFree(in->rescalingTargetMax);
  ZARNFree(in->rescalingTargetMean);
  ZARNFree(in->rescalingTargetLength);
  ZARNFree(in->relativeDistanceFlag);
  ZARNFree(in->distanceType);
  ZARNFree(in->powerLpDistance);
  ZARNFree(in->powerLpDistanceInv);
  ZARNFree(in->conditioningWeightFactor);

  deleteRecord(in->simAndPathParameters, ZARNFreeSimAndPathParameters);
  ZARNFree(in->distanceThreshold);

  freeRecordArray(in->softProbability, nvar, ZARNFreeSoftProbability);
  freeRecordArray(in->connectivity, nvar, ZARNFreeConnectivity);
  freeRecordArray(in->blockData, nvar, ZARNFreeBlockData);

  ZARNFree(in->maxScanFraction);
  deleteRecord(in->pyramidGeneralParameters, ZARNFreePyramidGeneralParameters);
  freeRecordArray(in->pyramidParameters, nvar, ZARNFreePyramidParameters);

  freeImageArray(in->dataImageInPyramid, in->ndataImageInPyramid);
  freePointSetArray(in->dataPointSetInPyramid, in->ndataPointSetInPyramid);
  ZARNFree(in->postProcessingNneighboringNode);
  ZARNFree(in->postProcessingNeighboringNodeDensity);
  ZARNFree(in->postProcessingDistanceThreshold);
  ZARNFree(in->postProcessingMaxScanFraction);
}

}  // extern "C"
