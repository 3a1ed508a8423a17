// Field-by-field comparison of input records for round-trip tests: arrays bit for bit, images,
// point sets, classes of values, and the simulation settings that the simulation input and a
// cross-section sub-input hold under the same names.
#ifndef ZARN_INPUT_COMPARE_HPP
#define ZARN_INPUT_COMPARE_HPP

#include <gtest/gtest.h>
#include <string.h>

#include "siminput/zarn_siminput.h"

namespace ztest {

// Null-ness is compared first, then the bytes of the n elements. Since the test is on bits, two
// NaNs of the same pattern pass while 0.0 and -0.0 fail. T should be a plain value type without
// padding, because padding bytes and the addresses held in pointers would be compared as well.
template <class T>
void expectSameArray(const T *a, const T *b, int64_t n, const char *what) {
  // A fatal assertion returns from this helper alone; the calling function goes on with its next
  // comparison.
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  // This follows the null check, so with n = 0 a null array against an allocated one still fails,
  // while two allocated arrays pass unread.
  if (a == nullptr || n <= 0) return;
  EXPECT_EQ(memcmp(a, b, (size_t)n * sizeof(T)), 0) << what;
}

// Two null images are equal, so an optional image can be passed without a test by the caller. The
// counts are asserted before the names and values, because they bound the reads in both records.
inline void expectSameImage(const ZARN_IMAGE *a, const ZARN_IMAGE *b, const char *what) {
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  if (a == nullptr) return;
  // An image without a grid is accepted when the other has none either; the variables are then
  // still compared.
  ASSERT_EQ(a->grid == nullptr, b->grid == nullptr) << what;
  if (a->grid != nullptr) {
    const ZARN_GRID &g = *a->grid, &h = *b->grid;
    // All the dimensions share one expectation, so a failure gives the label but not the field
    // that differs. Being non-fatal, it lets the origin, spacing and variable checks run too.
    EXPECT_TRUE(g.nx == h.nx && g.ny == h.ny && g.nz == h.nz && g.nxy == h.nxy && g.nxyz == h.nxyz) << what;
    EXPECT_TRUE(g.sx == h.sx && g.sy == h.sy && g.sz == h.sz && g.ox == h.ox && g.oy == h.oy && g.oz == h.oz)
        << what;
  }
  ASSERT_EQ(a->nvar, b->nvar) << what;
  ASSERT_EQ(a->nxyzv, b->nxyzv) << what;
  // Names are compared as text, not as pointers: two null names match, but a null name and an
  // empty one do not.
  for (int v = 0; v < a->nvar; v++) EXPECT_STREQ(a->varName[v], b->varName[v]) << what;
  expectSameArray(a->var, b->var, a->nxyzv, what);
}

// Unlike the image version this has no null check, so both pointers must be valid;
// expectSameDataAndDistances passes addresses of array elements.
inline void expectSamePointSet(const ZARN_POINTSET *a, const ZARN_POINTSET *b, const char *what) {
  ASSERT_EQ(a->npoint, b->npoint) << what;
  ASSERT_EQ(a->nvar, b->nvar) << what;
  for (int v = 0; v < a->nvar; v++) EXPECT_STREQ(a->varName[v], b->varName[v]) << what;
  expectSameArray(a->x, b->x, a->npoint, what);
  expectSameArray(a->y, b->y, a->npoint, what);
  expectSameArray(a->z, b->z, a->npoint, what);
  // The cast comes before the product so that it is formed in 64 bits: 50,000 points with 50,000
  // variables give 2.5e9 values, beyond a 32-bit int.
  expectSameArray(a->var, b->var, (int64_t)a->npoint * a->nvar, what);
}

inline void expectSameClasses(const ZARN_CLASSOFVALUES *a, const ZARN_CLASSOFVALUES *b, const char *what) {
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  if (a == nullptr) return;
  ASSERT_EQ(a->nclass, b->nclass) << what;
  expectSameArray(a->ninterval, b->ninterval, a->nclass, what);
  // Each class has its own number of intervals: with ninterval {1, 3}, one lower and one upper
  // bound are compared for class 0, and three of each for class 1.
  for (int k = 0; k < a->nclass; k++) {
    expectSameArray(a->intervalInf[k], b->intervalInf[k], a->ninterval[k], what);
    expectSameArray(a->intervalSup[k], b->intervalSup[k], a->ninterval[k], what);
  }
}

// Simulation image, output flags and, when `outputs` is set, the output names (simulation
// name, job, formats, image and report file names) of two records of type R.
template <class R>
void expectSameOutputs(const R *a, const R *b, bool outputs) {
  // This count sizes the per-variable arrays below, hence the fatal check on the next line before
  // anything is read with it.
  const int nvar = a->nvar;
  ASSERT_EQ(nvar, b->nvar);
  EXPECT_EQ(a->consoleAppFlag, b->consoleAppFlag);
  expectSameImage(a->simImage, b->simImage, "simImage");
  expectSameArray(a->outputVarFlag, b->outputVarFlag, nvar, "outputVarFlag");
  // A caller whose two records are meant to differ in names or job passes false. The report flag
  // below stays outside the condition and is compared either way.
  if (outputs) {
    EXPECT_STREQ(a->simName, b->simName);
    EXPECT_EQ(a->outputSimJob, b->outputSimJob);
    for (int i = 0; i < nvar; i++) EXPECT_STREQ(a->formatStringVar[i], b->formatStringVar[i]);
    // Entry 0 alone is compared, so when outputs is set this array must exist in both records.
    EXPECT_STREQ(a->outputSimImageFileName[0], b->outputSimImageFileName[0]);
    EXPECT_STREQ(a->outputReportFileName, b->outputReportFileName);
  }
  EXPECT_EQ(a->outputReportFlag, b->outputReportFlag);
}

// Conditioning data, mask, range extension, normalization, rescaling, distances and weight
// factors of two records of type R.
template <class R>
void expectSameDataAndDistances(const R *a, const R *b) {
  // The count comes from a and is not checked against b here, so callers must pass records with
  // equal nvar; expectSameOutputs and expectSameSimulationSettings do assert it.
  const int nvar = a->nvar;
  ASSERT_EQ(a->ndataImage, b->ndataImage);
  for (int i = 0; i < a->ndataImage; i++) expectSameImage(&a->dataImage[i], &b->dataImage[i], "dataImage");
  ASSERT_EQ(a->ndataPointSet, b->ndataPointSet);
  for (int i = 0; i < a->ndataPointSet; i++)
    expectSamePointSet(&a->dataPointSet[i], &b->dataPointSet[i], "dataPointSet");
  EXPECT_EQ(a->maskImageFlag, b->maskImageFlag);
  expectSameImage(a->maskImage, b->maskImage, "maskImage");
  EXPECT_EQ(a->trainValueRangeExtensionMax, b->trainValueRangeExtensionMax);
  EXPECT_EQ(a->normalizingType, b->normalizingType);
  expectSameArray(a->rescalingMode, b->rescalingMode, nvar, "rescalingMode");
  expectSameArray(a->rescalingTargetMin, b->rescalingTargetMin, nvar, "rescalingTargetMin");
  expectSameArray(a->rescalingTargetMax, b->rescalingTargetMax, nvar, "rescalingTargetMax");
  expectSameArray(a->rescalingTargetMean, b->rescalingTargetMean, nvar, "rescalingTargetMean");
  expectSameArray(a->rescalingTargetLength, b->rescalingTargetLength, nvar, "rescalingTargetLength");
  expectSameArray(a->relativeDistanceFlag, b->relativeDistanceFlag, nvar, "relativeDistanceFlag");
  expectSameArray(a->distanceType, b->distanceType, nvar, "distanceType");
  // The power is read just for variables whose type is 3 in a: with types {0, 3}, entry 1 is
  // compared and entry 0 may differ.
  for (int i = 0; i < nvar; i++)
    if (a->distanceType[i] == 3) {
      EXPECT_EQ(a->powerLpDistance[i], b->powerLpDistance[i]);
    }
  expectSameArray(a->conditioningWeightFactor, b->conditioningWeightFactor, nvar, "conditioningWeightFactor");
}

// Training images, transforms, neighbourhoods, path, probability constraints, pyramids,
// tolerance and post-processing of two records of type R.
template <class R>
void expectSameSimulationSettings(const R *a, const R *b) {
  const int nvar = a->nvar, nti = a->ntrainImage;
  ASSERT_EQ(nvar, b->nvar);
  ASSERT_EQ(nti, b->ntrainImage);
  expectSameArray(a->simGridAsTiFlag, b->simGridAsTiFlag, nti, "simGridAsTiFlag");
  // A flagged entry has its image skipped: with flags {0, 1}, only trainImage[0] is compared.
  for (int i = 0; i < nti; i++)
    if (!a->simGridAsTiFlag[i]) expectSameImage(&a->trainImage[i], &b->trainImage[i], "trainImage");
  expectSameImage(a->pdfTrainImage, b->pdfTrainImage, "pdfTrainImage");

  EXPECT_EQ(a->homothetyUsage, b->homothetyUsage);
  EXPECT_EQ(a->homothetyXRatioImageFlag, b->homothetyXRatioImageFlag);
  EXPECT_EQ(a->homothetyYRatioImageFlag, b->homothetyYRatioImageFlag);
  EXPECT_EQ(a->homothetyZRatioImageFlag, b->homothetyZRatioImageFlag);
  // The usage doubles as the number of values: 2 compares both bounds of a range such as {0.8,
  // 1.25}, 1 a single ratio, and 0 just whether the pointers are both null.
  expectSameArray(a->homothetyXRatioValue, b->homothetyXRatioValue, a->homothetyUsage, "homothetyX");
  expectSameArray(a->homothetyYRatioValue, b->homothetyYRatioValue, a->homothetyUsage, "homothetyY");
  expectSameArray(a->homothetyZRatioValue, b->homothetyZRatioValue, a->homothetyUsage, "homothetyZ");
  // Ratios can come as values or as an image, so both forms are compared; the form left null in
  // both records passes at once.
  expectSameImage(a->homothetyXRatioImage, b->homothetyXRatioImage, "homothetyXImage");
  expectSameImage(a->homothetyYRatioImage, b->homothetyYRatioImage, "homothetyYImage");
  expectSameImage(a->homothetyZRatioImage, b->homothetyZRatioImage, "homothetyZImage");
  EXPECT_EQ(a->rotationUsage, b->rotationUsage);
  EXPECT_EQ(a->rotationAzimuthImageFlag, b->rotationAzimuthImageFlag);
  EXPECT_EQ(a->rotationDipImageFlag, b->rotationDipImageFlag);
  EXPECT_EQ(a->rotationPlungeImageFlag, b->rotationPlungeImageFlag);
  // The count again follows the usage, so a range of angles has its lower and upper bound
  // compared.
  expectSameArray(a->rotationAzimuthValue, b->rotationAzimuthValue, a->rotationUsage, "azimuth");
  expectSameArray(a->rotationDipValue, b->rotationDipValue, a->rotationUsage, "dip");
  expectSameArray(a->rotationPlungeValue, b->rotationPlungeValue, a->rotationUsage, "plunge");
  expectSameImage(a->rotationAzimuthImage, b->rotationAzimuthImage, "azimuthImage");
  expectSameImage(a->rotationDipImage, b->rotationDipImage, "dipImage");
  expectSameImage(a->rotationPlungeImage, b->rotationPlungeImage, "plungeImage");

  for (int i = 0; i < nvar; i++) {
    const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = a->searchNeighborhoodParameters[i],
                                            &q = b->searchNeighborhoodParameters[i];
    // The fields are joined in one condition, so a failure prints the variable's index and the
    // expression, not the values that differ.
    EXPECT_TRUE(p.radiusMode == q.radiusMode && p.rx == q.rx && p.ry == q.ry && p.rz == q.rz) << i;
    EXPECT_TRUE(p.anisotropyRatioMode == q.anisotropyRatioMode && p.ax == q.ax && p.ay == q.ay && p.az == q.az) << i;
    EXPECT_TRUE(p.rotationFlag == q.rotationFlag && p.angle1 == q.angle1 && p.angle2 == q.angle2 &&
                p.angle3 == q.angle3 && p.power == q.power)
        << i;
  }
  expectSameArray(a->nneighboringNode, b->nneighboringNode, nvar, "nneighboringNode");
  expectSameArray(a->maxPropInequalityNode, b->maxPropInequalityNode, nvar, "maxPropInequalityNode");
  expectSameArray(a->neighboringNodeDensity, b->neighboringNodeDensity, nvar, "neighboringNodeDensity");

  // Both pointers are dereferenced without a null check, so each record must hold its path
  // parameters.
  const ZARN_SIMANDPATHPARAMETERS *sa = a->simAndPathParameters, *sb = b->simAndPathParameters;
  EXPECT_EQ(sa->simType, sb->simType);
  EXPECT_EQ(sa->pathType, sb->pathType);
  EXPECT_EQ(sa->strength, sb->strength);
  EXPECT_EQ(sa->pow, sb->pow);
  // Fatal because this length sizes the comparison that follows.
  ASSERT_EQ(sa->unilateralOrderLength, sb->unilateralOrderLength);
  expectSameArray(sa->unilateralOrder, sb->unilateralOrder, sa->unilateralOrderLength, "unilateralOrder");
  expectSameArray(a->distanceThreshold, b->distanceThreshold, nvar, "distanceThreshold");

  for (int i = 0; i < nvar; i++) {
    const ZARN_SOFTPROBABILITY &p = a->softProbability[i], &q = b->softProbability[i];
    EXPECT_EQ(p.probabilityConstraintUsage, q.probabilityConstraintUsage);
    expectSameClasses(p.classOfValues, q.classOfValues, "probability classes");
    // Without classes the count is 0, and globalPdf is then checked only for being null in both or
    // in neither.
    const int nclass = p.classOfValues != nullptr ? p.classOfValues->nclass : 0;
    expectSameArray(p.globalPdf, q.globalPdf, nclass, "globalPdf");
    expectSameImage(p.localPdfImage, q.localPdfImage, "localPdfImage");
    // A single value held through a pointer, hence the count of 1; null in both records passes.
    expectSameArray(p.localPdfSupportRadius, q.localPdfSupportRadius, 1, "localPdfSupportRadius");
    EXPECT_EQ(p.localCurrentPdfComputation, q.localCurrentPdfComputation);
    EXPECT_EQ(p.comparingPdfMethod, q.comparingPdfMethod);
    EXPECT_EQ(p.rejectionMode, q.rejectionMode);
    EXPECT_EQ(p.deactivationDistance, q.deactivationDistance);
    EXPECT_EQ(p.probabilityConstraintThresholdType, q.probabilityConstraintThresholdType);
    EXPECT_EQ(p.constantThreshold, q.constantThreshold);
    expectSameArray(p.dynamicThresholdParameters, q.dynamicThresholdParameters, ZARN_NDYNAMICTHRESHOLDPARAMETERS,
                    "dynamicThresholdParameters");

    const ZARN_PYRAMIDPARAMETERS &r = a->pyramidParameters[i], &s = b->pyramidParameters[i];
    ASSERT_EQ(r.nlevel, s.nlevel);
    // With no level for this variable, the type, classes and output flags are left out of the
    // comparison.
    if (r.nlevel > 0) {
      EXPECT_EQ(r.pyramidType, s.pyramidType);
      expectSameClasses(r.classOfValues, s.classOfValues, "pyramid classes");
      expectSameArray(r.outputLevelFlag, s.outputLevelFlag, r.nlevel, "outputLevelFlag");
    }
  }
  // Sized by training image, not by variable, as is the post-processing scan fraction further
  // down.
  expectSameArray(a->maxScanFraction, b->maxScanFraction, nti, "maxScanFraction");

  const ZARN_PYRAMIDGENERALPARAMETERS *ga = a->pyramidGeneralParameters, *gb = b->pyramidGeneralParameters;
  const int n = ga->npyramidLevel;
  ASSERT_EQ(n, gb->npyramidLevel);
  if (n > 0) {
    EXPECT_EQ(ga->pyramidSimulationMode, gb->pyramidSimulationMode);
    expectSameArray(ga->kx, gb->kx, n, "kx");
    expectSameArray(ga->ky, gb->ky, n, "ky");
    expectSameArray(ga->kz, gb->kz, n, "kz");
    // The mode sets the length of the two factor arrays: for n = 2 levels, 3 entries in the
    // one-by-one mode and 9 in the others. The scan factors have n + 1 entries, here 3, in every
    // mode.
    const int m = ga->pyramidSimulationMode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE ? n + 1 : 4 * n + 1;
    expectSameArray(ga->factorNneighboringNode, gb->factorNneighboringNode, m, "factorNneighboringNode");
    expectSameArray(ga->factorDistanceThreshold, gb->factorDistanceThreshold, m, "factorDistanceThreshold");
    expectSameArray(ga->factorMaxScanFraction, gb->factorMaxScanFraction, n + 1, "factorMaxScanFraction");
  }

  EXPECT_EQ(a->tolerance, b->tolerance);
  ASSERT_EQ(a->npostProcessingPathMax, b->npostProcessingPathMax);
  // With no post-processing path these settings are ignored, so records may differ in them, even
  // in which arrays are null, and still pass.
  if (a->npostProcessingPathMax != 0) {
    expectSameArray(a->postProcessingNneighboringNode, b->postProcessingNneighboringNode, nvar, "ppNneighbor");
    expectSameArray(a->postProcessingNeighboringNodeDensity, b->postProcessingNeighboringNodeDensity, nvar,
                    "ppDensity");
    expectSameArray(a->postProcessingDistanceThreshold, b->postProcessingDistanceThreshold, nvar, "ppThreshold");
    expectSameArray(a->postProcessingMaxScanFraction, b->postProcessingMaxScanFraction, nti, "ppScan");
    EXPECT_EQ(a->postProcessingTolerance, b->postProcessingTolerance);
  }
}

}  // namespace ztest

#endif
