// Validation of the simulation input: refusals in the order of the checks and on their channel,
// warnings, and what validation completes in the input.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "refusal_names.hpp"
#include "sim_input_fixture.hpp"
#include "siminput/zarn_siminput.h"

using ztest::arrayOf;
using ztest::filledArray;
using ztest::GridShape;
using ztest::nameTable;
using ztest::newImage;
using ztest::SimInputFixture;
using ztest::textOf;

namespace {

// What one validation gives back. A refusal sets one of the two codes and leaves the other 0:
// error for a fault in the input, ret for a failure on the system channel, which a path separator
// in simName also uses. Both are 0 when the input is accepted, with or without warnings.
struct Outcome {
  int ret;
  int error;
  std::vector<int> warnings;
};

// Validates with a monitor that records the warnings (serial form, or OpenMP with nth threads).
Outcome validate(ZARN_SIMINPUT *in, int nth = 0) {
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  Outcome o;
  // A start value that no test expects, so a validation that forgets to write the error code
  // cannot pass as an accepted input.
  o.error = 12345;
  // Zero threads selects the serial form; another count goes to the OpenMP form, with the same
  // arguments otherwise.
  o.ret = nth == 0 ? ZARNValidateSimInput(in, &pm, ZARNUpdateProgressMonitor0, &o.error)
                   : ZARNOMPValidateSimInput(in, &pm, ZARNUpdateProgressMonitor0, &o.error, nth);
  // The first nwarningNumber entries of the monitor's list are copied in the order they were
  // raised, as the monitor ends with this function.
  o.warnings.assign(pm.warningNumberList, pm.warningNumberList + pm.nwarningNumber);
  return o;
}

void replaceText(char **field, const std::string &s) {
  // The field owns its text, so the old one is released before the new pointer overwrites it.
  ZARNFree(*field);
  *field = textOf(s);
}

void setHomothetyValues(ZARN_SIMINPUT *in, int usage, real lo, real hi) {
  // All three axes get values, because a case that spoils one axis needs the other two to be
  // valid. Two values are stored for either usage: the bounds lo and hi for usage 2, while usage 1
  // needs only the first.
  in->homothetyUsage = usage;
  // The addresses of the fields are collected, not the pointers in them, so that the loop can
  // replace what each field points to.
  real **values[3] = {&in->homothetyXRatioValue, &in->homothetyYRatioValue, &in->homothetyZRatioValue};
  for (real **v : values) {
    ZARNFree(*v);
    *v = arrayOf<real>({lo, hi});
  }
}

// A second training image on the simulation grid flagged as the grid itself.
void addSimGridAsTi(SimInputFixture &fx) {
  // The null entry makes the grid the second training image, so ntrainImage is 2. That in turn
  // calls for a pdf image with two variables on the 5 x 4 simulation grid, 0.5 + 0.5 = 1 at each
  // of its 20 nodes; without it the input would be refused for the pdf and not for the fault a
  // case adds.
  ZARN_IMAGE *ti = newImage({8, 6, 1}, {"v0"}, 1.0);
  fx.setTrainImages({ti, nullptr});
  fx.in.pdfTrainImage = newImage({5, 4, 1}, {"p0", "p1"}, 0.5);
}

TEST(ValidateSimInput, AcceptsTheFixtureAndCompletesItsRadii) {
  SimInputFixture fx;
  // The ratios are to be derived from the radii in this mode, so the caller sets no ax, ay or az.
  fx.in.searchNeighborhoodParameters[0].anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS;
  Outcome o = validate(&fx.in);
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.error, 0);
  EXPECT_TRUE(o.warnings.empty());
  const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = fx.in.searchNeighborhoodParameters[0];
  // Validation writes into the record it checks. These values are its results, and code that runs
  // after it can read them there.
  EXPECT_EQ(p.rx, 2.0);
  EXPECT_EQ(p.az, 1e-6);
  EXPECT_EQ(p.rotationFlag, FALSE);
}

TEST(ValidateSimInput, ArgumentsMissing) {
  // Starting from 1 shows that the code is overwritten in the calls below, by -40 as well as by 0.
  int error = 1;
  // A missing input is an input error, so the return value stays 0.
  EXPECT_EQ(ZARNValidateSimInput(NULL, NULL, NULL, &error), 0);
  EXPECT_EQ(error, -40);
  SimInputFixture fx;
  // With no place to put an input error, the missing pointer itself can only be told through the
  // return value.
  EXPECT_EQ(ZARNValidateSimInput(&fx.in, NULL, NULL, NULL), -20);
  // Without a monitor the checks still run, warnings are skipped.
  fx.in.outputVarFlag[0] = FALSE;
  EXPECT_EQ(ZARNValidateSimInput(&fx.in, NULL, NULL, &error), 0);
  EXPECT_EQ(error, 0);
}

// A probability constraint of variable 0 by a local pdf image of one class, img.
void setLocalPdf(SimInputFixture &f, ZARN_IMAGE *img) {
  // Usage 3 takes the probabilities from an image with one variable per class, here one class from
  // 0 to 3. The image passed in must have as many variables as there are classes, and the input
  // owns it from here on.
  ZARN_SOFTPROBABILITY *sp = &f.in.softProbability[0];
  sp->probabilityConstraintUsage = 3;
  // In order: the number of classes, the intervals per class, and for each class its lower and its
  // upper bounds. Each inner array is allocated separately, since the record releases them one by
  // one.
  ZARN_CLASSOFVALUES cls = {1, arrayOf<int>({1}), arrayOf<real *>({arrayOf<real>({0.0})}),
                            arrayOf<real *>({arrayOf<real>({3.0})})};
  // The record is copied with its pointers, so a fill count above 1 would leave several entries
  // owning the same inner arrays. It stays at 1, which fits an input of one variable.
  sp->classOfValues = filledArray(1, cls);
  sp->localPdfImage = img;
}

// A connectivity constraint of variable 0 on the training image, its labels named `label`.
void setConnectivity(SimInputFixture &f, const char *label) {
  // The caller picks the label: a name such as "label" gives a valid constraint, while "v0" is the
  // name of a simulated variable and is refused with -2105.
  ZARN_CONNECTIVITY *c = &f.in.connectivity[0];
  c->connectivityConstraintUsage = 1;
  ZARN_CLASSOFVALUES cls = {1, arrayOf<int>({1}), arrayOf<real *>({arrayOf<real>({0.0})}),
                            arrayOf<real *>({arrayOf<real>({1.0})})};
  c->classOfValues = filledArray(1, cls);
  c->varName = textOf(label);
  // The training image itself serves as the reference, so no separate reference image has to be
  // supplied.
  c->tiAsRefFlag = TRUE;
}

// Block data of variable 0, made continuous: one block of node (1, 1, 0) holding value.
void setBlock(SimInputFixture &f, real value) {
  // The type matters: with a normalisation that is not linear, block data is refused for a
  // continuous variable but only warned about for a categorical one.
  f.in.distanceType[0] = 1;
  ZARN_BLOCKDATA *b = &f.in.blockData[0];
  b->blockDataUsage = 1;
  b->nblock = 1;
  b->nnode = arrayOf<int>({1});
  // The coordinates are kept as one row per block, each row as long as that block's nnode. On the
  // 5 x 4 grid node (1, 1, 0) is cell 1 + 1 * 5 = 6, the cell that the mask case below switches
  // off.
  b->ix = arrayOf<int *>({arrayOf<int>({1})});
  b->iy = arrayOf<int *>({arrayOf<int>({1})});
  b->iz = arrayOf<int *>({arrayOf<int>({0})});
  b->value = arrayOf<real>({value});
  b->tolerance = arrayOf<real>({0.0});
  // The block is active over the whole range of proportions, from 0 to 1.
  b->activatePropMin = arrayOf<real>({0.0});
  b->activatePropMax = arrayOf<real>({1.0});
}

// Post-processing of one path, its neighbourhood that of the simulation, with the given tolerance.
void postProcessing(SimInputFixture &f, real tolerance) {
  // Once the path count is above 0 the arrays below are required. Their single entries fit a
  // fixture with one variable and one training image; a larger fixture needs longer arrays.
  f.in.npostProcessingPathMax = 1;
  f.in.postProcessingNneighboringNode = filledArray(1, 12);
  f.in.postProcessingNeighboringNodeDensity = filledArray(1, 1.0);
  f.in.postProcessingDistanceThreshold = filledArray(1, 0.05);
  f.in.postProcessingMaxScanFraction = filledArray(1, 0.5);
  f.in.postProcessingTolerance = tolerance;
}

// One level of pyramid of the given type over variable 0.
void oneLevelPyramid(SimInputFixture &f, ZARN_PYRAMIDTYPE type) {
  // The number of levels is stored twice, for the run and per variable, and the run's must equal
  // the largest of the variables'. Setting only the variable's is the case refused with -3655.
  ztest::oneLevelGeneral(f.in.pyramidGeneralParameters);
  f.in.pyramidParameters[0].nlevel = 1;
  f.in.pyramidParameters[0].pyramidType = type;
}

// One level of pyramid over variable 0, whose reduction steps along x are left out.
void pyramidWithoutKx(SimInputFixture &f) {
  // The pyramid is made complete first, so that the absent steps are its only fault.
  oneLevelPyramid(f, PYRAMID_CATEGORICAL_AUTO);
  ZARNFree(f.in.pyramidGeneralParameters->kx);
  // The pointer is cleared after the release, so that validation sees an absent array and the
  // input does not free it a second time.
  f.in.pyramidGeneralParameters->kx = NULL;
}

// One change to a valid fixture and the outcome it must give. In a refusal one of ret and error is
// nonzero; a case with both 0 is meant to be accepted and leaves field null.
struct InvalidCase {
  const char *what;
  std::function<void(SimInputFixture &)> mutate;
  int ret;    // system failure channel
  int error;  // input error channel
  const char *field = nullptr;  // what the refusal names
};

// One broken field per case, in the order validation checks them.
const std::vector<InvalidCase> &invalidCases() {
  // The table is built once and shared by two tests. Its last entry must stay the fault that
  // validation meets last, because StopsAtTheFirstFailureInCheckOrder adds that entry to each of
  // the others.
  static const std::vector<InvalidCase> cases = {
      {"simName NULL", [](SimInputFixture &f) { ZARNFree(f.in.simName), f.in.simName = NULL; }, 0, -1839,
       "simName is not set (NULL)"},
      {"simName of 256 characters", [](SimInputFixture &f) { replaceText(&f.in.simName, std::string(256, 'a')); }, 0, -1840,
       "simName is longer than 255 characters"},
      {"simName with a slash", [](SimInputFixture &f) { replaceText(&f.in.simName, "a/b"); }, -1841, 0,
       "simName holds '/', a path separator"},
      {"simName with a backslash", [](SimInputFixture &f) { replaceText(&f.in.simName, "a\\b"); }, -1841, 0,
       "simName holds '\\', a path separator"},
      {"simImage NULL", [](SimInputFixture &f) { ZARNFreeImage(f.in.simImage), ZARNFree(f.in.simImage), f.in.simImage = NULL; }, 0, -20,
       "simImage is not set (NULL)"},
      {"simImage without variable", [](SimInputFixture &f) { f.in.simImage->nvar = 0; }, 0, -629, "simImage.nvar is 0"},
      {"simImage name leaving no room for the suffix",
       [](SimInputFixture &f) { memset(f.in.simImage->varName[0], 'a', 246), f.in.simImage->varName[0][246] = '\0'; }, 0, -623,
       "simImage.varName[0] is 246 characters long, above 245"},
      {"image with more variables than nvar",
       [](SimInputFixture &f) {
         // Two releases are needed: the first frees what the image holds, the second the image
         // record itself. The new image keeps the 5 x 4 grid and has one variable more than nvar.
         ZARNFreeImage(f.in.simImage), ZARNFree(f.in.simImage);
         f.in.simImage = newImage({5, 4, 1}, {"v0", "v1"}, ZARN_MISSING_VALUE);
       },
       0, -645, "nvar is 1, not simImage.nvar (2)"},
      {"outputVarFlag NULL", [](SimInputFixture &f) { ZARNFree(f.in.outputVarFlag), f.in.outputVarFlag = NULL; }, 0, -20,
       "outputVarFlag is not set (NULL)"},
      {"format without %", [](SimInputFixture &f) { f.in.formatStringVar = nameTable({"abc"}, 32); }, 0, -648,
       "formatStringVar[0] is \"abc\", not a single numeric conversion"},
      {"format of a string", [](SimInputFixture &f) { f.in.formatStringVar = nameTable({"%s"}, 32); }, 0, -648,
       "formatStringVar[0] is \"%s\", not a single numeric conversion"},
      {"format list", [](SimInputFixture &f) { f.in.formatStringVar = nameTable({"%g;%s"}, 32); }, 0, -648,
       "formatStringVar[0] is \"%g;%s\", not a single numeric conversion"},
      {"format table with an empty entry",
       [](SimInputFixture &f) { f.in.formatStringVar = filledArray<char *>(1, nullptr); }, 0, -648,
       "formatStringVar[0] is not set (NULL)"},
      {"outputSimJob 4", [](SimInputFixture &f) { f.in.outputSimJob = (ZARN_OUTPUTSIMJOB)4; }, 0, -651,
       "outputSimJob is 4"},
      {"job file names NULL", [](SimInputFixture &f) { f.in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE; }, 0, -20,
       "outputSimImageFileName is not set (NULL)"},
      {"per-variable name of 508 characters",
       [](SimInputFixture &f) {
         // 508 characters are within the limit of 511 on their own; the name is refused because
         // the variable's name is still to be added to it.
         f.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_VARIABLE;
         f.in.outputSimImageFileName = nameTable({std::string(508, 'n')}, ZARN_FILENAME_LENGTH);
       },
       0, -652,
       "outputSimImageFileName[0] is 508 characters long: with the name of simImage variable 0 it exceeds 511"},
      {"per-realization name of 496 characters",
       [](SimInputFixture &f) {
         // The limit of 511 counts the realization suffix too. 496 characters are one too many, as
         // 495 pass in LimitsThatPass.
         f.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
         f.in.outputSimImageFileName = nameTable({std::string(496, 'n')}, ZARN_FILENAME_LENGTH);
       },
       0, -652, "outputSimImageFileName[0] is 496 characters long: with the realization suffix it exceeds 511"},
      {"error map name of 496 characters",
       [](SimInputFixture &f) { f.in.outputErrorFlag = TRUE, f.in.outputErrorFileName = textOf(std::string(496, 'e')); }, 0, -596,
       "outputErrorFileName is 496 characters long: with the realization suffix it exceeds 511"},
      {"report name of 512 characters",
       [](SimInputFixture &f) { f.in.outputReportFlag = TRUE, f.in.outputReportFileName = textOf(std::string(512, 'r')); }, 0, -653,
       "outputReportFileName is 512 characters long, above 511"},
      {"mask value 0.5",
       [](SimInputFixture &f) { f.in.maskImageFlag = TRUE, f.in.maskImage = newImage({5, 4, 1}, {"m"}, 1.0), f.in.maskImage->var[3] = 0.5; },
       0, -1903, "maskImage.var[3] is 0.5, not 0 or 1"},
      {"mask on another grid",
       [](SimInputFixture &f) { f.in.maskImageFlag = TRUE, f.in.maskImage = newImage({5, 4, 2}, {"m"}, 1.0); }, 0, -1901,
       "maskImage.grid.nz is 2, not 1 as in the simulation grid"},
      {"no training image", [](SimInputFixture &f) { f.setTrainImages({}); }, 0, -656, "ntrainImage is 0, below 1"},
      {"101 training images", [](SimInputFixture &f) { f.setTrainImages(std::vector<ZARN_IMAGE *>(101, nullptr)); }, 0,
       -657, "ntrainImage is 101, above 100"},
      {"training image with two variables",
       [](SimInputFixture &f) { f.setTrainImages({newImage({8, 6, 1}, {"a", "b"}, 0.0)}); }, 0, -655,
       "trainImage[0].nvar is 2, not nvar (1)"},
      {"simulation grid flagged twice",
       [](SimInputFixture &f) { f.setTrainImages({nullptr, nullptr}), f.in.pdfTrainImage = newImage({5, 4, 1}, {"p0", "p1"}, 0.5); }, 0,
       -654, "simGridAsTiFlag is set for 2 training images"},
      {"two grid flags, then an invalid image",
       [](SimInputFixture &f) { f.setTrainImages({nullptr, nullptr, newImage({8, 6, 1}, {"a", "b"}, 0.0)}); }, 0, -655,
       "trainImage[2].nvar is 2, not nvar (1)"},
      {"pdf of training images summing to 1.0001",
       [](SimInputFixture &f) {
         addSimGridAsTi(f);
         // Values are stored variable after variable, 20 nodes each, so 20 + 7 is node 7 of the
         // second training image. The sum there becomes 0.5 + 0.5001 = 1.0001.
         f.in.pdfTrainImage->var[20 + 7] = 0.5001;
       },
       0, -1654, "pdfTrainImage.var sums to 1.0001 over the training images at node 7, not 1"},
      {"pdf of one variable for two training images",
       [](SimInputFixture &f) {
         // The null entry counts as a training image, so there are two of them for a pdf image
         // with one variable.
         f.setTrainImages({newImage({8, 6, 1}, {"v0"}, 1.0), nullptr});
         f.in.pdfTrainImage = newImage({5, 4, 1}, {"p0"}, 1.0);
       },
       0, -1651, "pdfTrainImage.nvar is 1, not ntrainImage (2)"},
      {"data image NULL", [](SimInputFixture &f) { f.in.ndataImage = 1; }, 0, -20, "dataImage is not set (NULL)"},
      {"data point set NULL", [](SimInputFixture &f) { f.in.ndataPointSet = 1; }, 0, -20,
       "dataPointSet is not set (NULL)"},
      {"homothety usage 3", [](SimInputFixture &f) { f.in.homothetyUsage = 3; }, 0, -1701, "homothetyUsage is 3"},
      {"homothety lower bound 0.05", [](SimInputFixture &f) { setHomothetyValues(&f.in, 2, 0.05, 2.0); }, 0, -1709,
       "homothetyXRatioValue[0] is 0.05, below 0.1"},
      {"homothety bounds inverted", [](SimInputFixture &f) { setHomothetyValues(&f.in, 2, 2.0, 1.0); }, 0, -1715,
       "homothetyXRatioValue[1] is 1, below the lower bound 2"},
      {"homothety NaN ratio", [](SimInputFixture &f) { setHomothetyValues(&f.in, 1, NAN, NAN); }, 0, -1709,
       "homothetyXRatioValue[0] is nan"},
      {"homothety values NULL", [](SimInputFixture &f) { f.in.homothetyUsage = 1; }, 0, -20,
       "homothetyXRatioValue is not set (NULL)"},
      {"homothety image missing at a simulated cell",
       [](SimInputFixture &f) {
         // Valid values come first for the three axes. The flag then makes the x ratio come from
         // the image, so the refusal names the image and not the value.
         setHomothetyValues(&f.in, 1, 1.0, 1.0);
         f.in.homothetyXRatioImageFlag = TRUE;
         f.in.homothetyXRatioImage = newImage({5, 4, 1}, {"h"}, 2.0);
         // No mask is set, so each cell is simulated and cell 7 needs a ratio. Under a mask that
         // leaves the cell out, a missing value would be accepted.
         f.in.homothetyXRatioImage->var[7] = ZARN_MISSING_VALUE;
       },
       0, -1720, "homothetyXRatioImage.var[7] is -9999999, the missing value, at a simulated cell"},
      {"homothety image with two variables for usage 1",
       [](SimInputFixture &f) {
         setHomothetyValues(&f.in, 1, 1.0, 1.0);
         f.in.homothetyZRatioImageFlag = TRUE;
         // An image has as many variables as the usage has values per node: one ratio for usage 1,
         // a lower and an upper bound for usage 2.
         f.in.homothetyZRatioImage = newImage({5, 4, 1}, {"lo", "hi"}, 2.0);
       },
       0, -1708, "homothetyZRatioImage.nvar is 2, not homothetyUsage (1)"},
      {"homothety image bounds inverted at a cell",
       [](SimInputFixture &f) {
         setHomothetyValues(&f.in, 2, 1.0, 1.0);
         f.in.homothetyXRatioImageFlag = TRUE;
         f.in.homothetyXRatioImage = newImage({5, 4, 1}, {"lo", "hi"}, 2.0);
         // Cell 27 is 20 + 7, the upper bound at node 7. It is 1.5 while the lower bound in cell 7
         // is 2; at the other nodes both are 2, which is allowed.
         f.in.homothetyXRatioImage->var[20 + 7] = 1.5;
       },
       0, -1715, "homothetyXRatioImage.var[27] is 1.5, below the lower bound 2 of var[7]"},
      {"rotation usage 3", [](SimInputFixture &f) { f.in.rotationUsage = 3; }, 0, -1801, "rotationUsage is 3"},
      {"rotation azimuth missing",
       [](SimInputFixture &f) {
         // Usage 1 takes one value per angle. Dip and plunge are valid, so that the azimuth is the
         // only fault.
         f.in.rotationUsage = 1;
         f.in.rotationAzimuthValue = arrayOf<real>({ZARN_MISSING_VALUE});
         f.in.rotationDipValue = arrayOf<real>({0.0});
         f.in.rotationPlungeValue = arrayOf<real>({0.0});
       },
       0, -1825, "rotationAzimuthValue[0] is -9999999, the missing value"},
      {"normalizingType 3", [](SimInputFixture &f) { f.in.normalizingType = (ZARN_NORMALIZINGTYPE)3; }, 0, -1155,
       "normalizingType is 3"},
      {"distance type 5", [](SimInputFixture &f) { f.in.distanceType[0] = 5; }, 0, -667, "distanceType[0] is 5"},
      {"L-p inverse not filled",
       [](SimInputFixture &f) { f.in.distanceType[0] = 3, f.in.powerLpDistance[0] = 2.0, f.in.powerLpDistanceInv[0] = 0.0; }, 0, -669,
       "powerLpDistanceInv[0] is 0, not 1/2"},
      {"training-image range with the grid as training image",
       [](SimInputFixture &f) {
         // The helper also supplies a valid pdf image, which leaves the radius mode as the only
         // conflict with the grid being a training image.
         addSimGridAsTi(f);
         f.in.searchNeighborhoodParameters[0].radiusMode = SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT;
       },
       0, -689,
       "searchNeighborhoodParameters[0].radiusMode is 1, a training-image range, with the simulation grid as a "
       "training image"},
      {"radius mode 8", [](SimInputFixture &f) { f.in.searchNeighborhoodParameters[0].radiusMode = 8; }, 0, -686,
       "searchNeighborhoodParameters[0].radiusMode is 8"},
      {"nneighboringNode 0", [](SimInputFixture &f) { f.in.nneighboringNode[0] = 0; }, 0, -663,
       "nneighboringNode[0] is 0, below 1"},
      {"neighboringNodeDensity NaN", [](SimInputFixture &f) { f.in.neighboringNodeDensity[0] = NAN; }, 0, -665,
       "neighboringNodeDensity[0] is nan"},
      {"min-max rescaling of a categorical variable",
       [](SimInputFixture &f) { f.in.rescalingMode[0] = RESCALING_MIN_MAX; }, 0, -2131,
       "rescalingMode[0] is 1 (min-max), for a categorical variable (distanceType 0)"},
      {"conditioning weight 0", [](SimInputFixture &f) { f.in.conditioningWeightFactor[0] = 0.0; }, 0, -670,
       "conditioningWeightFactor[0] is 0, not a finite positive number"},
      {"path type 6", [](SimInputFixture &f) { f.in.simAndPathParameters->pathType = 6; }, 0, -706,
       "simAndPathParameters.pathType is 6"},
      {"distance threshold 2", [](SimInputFixture &f) { f.in.distanceThreshold[0] = 2.0; }, 0, -673,
       "distanceThreshold[0] is 2, above 1"},
      {"local pdf on another grid",
       [](SimInputFixture &f) {
         // Written out and not left to setLocalPdf, but with the same class. The image has two
         // layers against the one of the simulation grid, and its variable count is right, so the
         // grid is what gets refused.
         ZARN_SOFTPROBABILITY *sp = &f.in.softProbability[0];
         sp->probabilityConstraintUsage = 3;
         ZARN_CLASSOFVALUES cls = {1, arrayOf<int>({1}), arrayOf<real *>({arrayOf<real>({0.0})}),
                                   arrayOf<real *>({arrayOf<real>({3.0})})};
         sp->classOfValues = filledArray(1, cls);
         sp->localPdfImage = newImage({5, 4, 2}, {"c0"}, 1.0);
       },
       0, -1945, "softProbability[0].localPdfImage.grid.nz is 2, not 1 as in the simulation grid"},
      {"probability constraint of a variable with a relative distance",
       [](SimInputFixture &f) {
         setLocalPdf(f, newImage({5, 4, 1}, {"c0"}, 1.0));
         // The constraint itself is complete and valid; the relative distance alone makes it
         // unacceptable. Type 1 makes the variable continuous.
         f.in.distanceType[0] = 1, f.in.relativeDistanceFlag[0] = TRUE;
       },
       0, -1943,
       "softProbability[0].probabilityConstraintUsage is 3, for a variable simulated with a relative distance"},
      {"probability constraint with a node density of 0.5",
       [](SimInputFixture &f) {
         setLocalPdf(f, newImage({5, 4, 1}, {"c0"}, 1.0));
         // A density of 0.5 is not refused for itself: the code is that of its combination with a
         // probability constraint, which requires 1.
         f.in.neighboringNodeDensity[0] = 0.5;
       },
       0, -1944, "softProbability[0].probabilityConstraintUsage is 3, with neighboringNodeDensity[0] 0.5, not 1"},
      {"connectivity label variable named as a simulated one", [](SimInputFixture &f) { setConnectivity(f, "v0"); }, 0,
       -2105, "connectivity[0].varName is \"v0\", the name of a simulated variable"},
      {"connectivity of a variable with a relative distance",
       [](SimInputFixture &f) {
         // A label that is no simulated name gets past the name check of the case above, so the
         // relative distance is what is refused.
         setConnectivity(f, "label");
         f.in.distanceType[0] = 1, f.in.relativeDistanceFlag[0] = TRUE;
       },
       0, -2107, "connectivity[0].connectivityConstraintUsage is 1, for a variable simulated with a relative distance"},
      {"connectivity with two training images",
       [](SimInputFixture &f) { addSimGridAsTi(f), setConnectivity(f, "label"); }, 0, -2108,
       "ntrainImage is 2, with the connectivity constraint of variable 0"},
      {"probability constraints NULL", [](SimInputFixture &f) { ZARNFree(f.in.softProbability), f.in.softProbability = NULL; }, 0, -20,
       "softProbability is not set (NULL)"},
      {"block data of a normal-score variable",
       [](SimInputFixture &f) { setBlock(f, 0.5), f.in.normalizingType = NORMALIZING_NORMAL; }, 0, -3055,
       "blockData[0].blockDataUsage is 1, with normalizingType 2, not linear"},
      {"block data on a masked node",
       [](SimInputFixture &f) {
         f.in.maskImageFlag = TRUE;
         f.in.maskImage = newImage({5, 4, 1}, {"m"}, 1.0);
         // Cell 6 is 1 + 1 * 5, the node (1, 1, 0) that setBlock uses. Masking another cell would
         // leave the block valid.
         f.in.maskImage->var[6] = 0.0;
         setBlock(f, 0.5);
       },
       0, -3067, "blockData[0].ix[0][0] is 1, with iy 1 and iz 0 a node that the mask leaves out"},
      {"block value missing", [](SimInputFixture &f) { setBlock(f, ZARN_MISSING_VALUE); }, 0, -3071,
       "blockData[0].value[0] is -9999999, the missing value"},
      {"scan fraction 5 without per-node transform",
       [](SimInputFixture &f) { setHomothetyValues(&f.in, 1, 1.0, 1.0), f.in.maxScanFraction[0] = 5.0; }, 0, -675,
       "maxScanFraction[0] is 5, above 1"},
      {"tolerance 101", [](SimInputFixture &f) { f.in.tolerance = 101.0; }, 0, -677, "tolerance is 101, above 100"},
      {"101 post-processing paths", [](SimInputFixture &f) { f.in.npostProcessingPathMax = 101; }, 0, -1662,
       "npostProcessingPathMax is 101, above 100"},
      {"post-processing arrays NULL", [](SimInputFixture &f) { f.in.npostProcessingPathMax = 1; }, 0, -20,
       "postProcessingNneighboringNode is not set (NULL)"},
      {"post-processing tolerance -1", [](SimInputFixture &f) { postProcessing(f, -1.0); }, 0, -1676,
       "postProcessingTolerance is -1, below 0"},
      {"post-processing tolerance 101", [](SimInputFixture &f) { postProcessing(f, 101.0); }, 0, -1677,
       "postProcessingTolerance is 101, above 100"},
      {"pyramid levels of the variables and the run differ",
       [](SimInputFixture &f) { f.in.pyramidParameters[0].nlevel = 1, f.in.pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO; },
       0, -3655, "pyramidGeneralParameters.npyramidLevel is 0, not the largest nlevel of pyramidParameters (1)"},
      {"continuous pyramid of a categorical variable",
       [](SimInputFixture &f) { oneLevelPyramid(f, PYRAMID_CONTINUOUS); }, 0, -3658,
       "pyramidParameters[0].pyramidType is 1 (continuous), for a categorical variable (distanceType 0)"},
      {"categorical pyramid of a continuous variable",
       [](SimInputFixture &f) { oneLevelPyramid(f, PYRAMID_CATEGORICAL_AUTO), f.in.distanceType[0] = 1; }, 0, -3657,
       "pyramidParameters[0].pyramidType is 2 (categorical), for a continuous variable (distanceType 1)"},
      {"data in the pyramid without pyramid", [](SimInputFixture &f) { f.in.ndataImageInPyramid = 1; }, 0, -3668,
       "ndataImageInPyramid is 1, without pyramid levels"},
      {"pyramid data images NULL",
       [](SimInputFixture &f) { oneLevelPyramid(f, PYRAMID_CATEGORICAL_AUTO), f.in.ndataImageInPyramid = 1; }, 0, -20,
       "dataImageInPyramid is not set (NULL)"},
      {"pyramid data point sets NULL",
       [](SimInputFixture &f) { oneLevelPyramid(f, PYRAMID_CATEGORICAL_AUTO), f.in.ndataPointSetInPyramid = 1; }, 0,
       -20, "dataPointSetInPyramid is not set (NULL)"},
      {"1000001 realizations", [](SimInputFixture &f) { f.in.nrealization = 1000001; }, 0, -678,
       "nrealization is 1000001, above 1000000"},
  };
  return cases;
}

TEST(ValidateSimInput, RefusesEachInvalidInputWithItsCodeAndChannel) {
  for (const InvalidCase &c : invalidCases()) {
    // A new fixture for each case keeps one broken field from reaching the next case.
    SimInputFixture fx;
    c.mutate(fx);
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.ret, c.ret) << c.what;
    EXPECT_EQ(o.error, c.error) << c.what;
    // The code handed over is the nonzero one of the pair, so the path separators, refused through
    // ret, are looked up like the rest.
    EXPECT_TRUE(ztest::namesField(c.error != 0 ? c.error : c.ret, c.field)) << c.what;
  }
}

TEST(ValidateSimInput, StopsAtTheFirstFailureInCheckOrder) {
  // With the realization count, checked last, broken too, every case still reports its own code.
  const auto &cases = invalidCases();
  // The reference stays valid because the table is static.
  const InvalidCase &last = cases.back();
  // The last entry is left out, as it would only be paired with itself. Each case is thus set
  // against the final check alone; faults that lie closer together are paired in
  // TwoFaultsNameTheFirstTheValidationMeets.
  for (size_t i = 0; i + 1 < cases.size(); i++) {
    SimInputFixture fx;
    last.mutate(fx);
    cases[i].mutate(fx);
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.ret, cases[i].ret) << cases[i].what;
    EXPECT_EQ(o.error, cases[i].error) << cases[i].what;
  }
}

// Settings that are not numbers, or whose sums overflow, are refused with the code of the
// setting, by both forms; a negative realization count likewise, while zero still passes.
TEST(ValidateSimInput, NonFiniteSettingsAndNegativeCounts) {
  // The lambdas that use inf capture it by value, hence [=] in their cases. NAN is a macro and
  // needs no capture.
  const double inf = INFINITY;
  // Min-max rescaling of a categorical variable is refused with -2131, so the rescaling cases
  // first make the variable continuous to get as far as their targets.
  auto continuous = [](SimInputFixture &f) { f.in.distanceType[0] = 1; };
  // Some cases use finite numbers whose result is not. With ny = 4, oy = 1.7e308 and sy = 1e307,
  // the far end is 1.7e308 + 4e307 = 2.1e308, above the largest double of about 1.8e308. Likewise
  // nx * sx is 5 * 1e308.
  const std::vector<InvalidCase> cases = {
      {"weight power NaN", [](SimInputFixture &f) { f.in.searchNeighborhoodParameters[0].power = NAN; }, 0, -690,
       "searchNeighborhoodParameters[0].power is nan"},
      {"weight power inf", [=](SimInputFixture &f) { f.in.searchNeighborhoodParameters[0].power = inf; }, 0, -690,
       "searchNeighborhoodParameters[0].power is inf"},
      {"weight power -inf", [=](SimInputFixture &f) { f.in.searchNeighborhoodParameters[0].power = -inf; }, 0, -690,
       "searchNeighborhoodParameters[0].power is -inf"},
      {"neighbourhood dip NaN", [](SimInputFixture &f) { f.in.searchNeighborhoodParameters[0].angle2 = NAN; }, 0, -671,
       "searchNeighborhoodParameters[0].angle2 is nan"},
      {"manual anisotropy ratio inf",
       [=](SimInputFixture &f) {
         // In manual mode the three ratios are taken as given, so ax and az are set to valid
         // values and ay is left as the only fault.
         ZARN_SEARCHNEIGHBORHOODPARAMETERS *p = &f.in.searchNeighborhoodParameters[0];
         p->anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL;
         p->ax = 1.0, p->ay = inf, p->az = 1.0;
       },
       0, -684, "searchNeighborhoodParameters[0].ay is inf"},
      {"grid origin NaN", [](SimInputFixture &f) { f.in.simImage->grid->ox = NAN; }, 0, -617,
       "simImage.grid.ox is nan"},
      {"grid origin -inf", [=](SimInputFixture &f) { f.in.simImage->grid->oz = -inf; }, 0, -619,
       "simImage.grid.oz is -inf"},
      {"grid far end overflowing", [](SimInputFixture &f) { f.in.simImage->grid->oy = 1.7e308, f.in.simImage->grid->sy = 1e307; },
       0, -618, "simImage.grid.oy is 1.7e+308, and oy + ny*sy is not finite"},
      {"cell size inf", [=](SimInputFixture &f) { f.in.simImage->grid->sy = inf; }, 0, -615,
       "simImage.grid.sy is inf, and ny*sy is not finite"},
      {"grid extent overflowing", [](SimInputFixture &f) { f.in.simImage->grid->sx = 1e308; }, 0, -614,
       "simImage.grid.sx is 1e+308, and nx*sx is not finite"},
      {"training-image grid origin NaN", [](SimInputFixture &f) { f.in.trainImage[0].grid->oy = NAN; }, 0, -618,
       "trainImage[0].grid.oy is nan"},
      {"range extension NaN", [](SimInputFixture &f) { f.in.trainValueRangeExtensionMax = NAN; }, 0, -1151,
       "trainValueRangeExtensionMax is nan"},
      {"range extension -inf", [=](SimInputFixture &f) { f.in.trainValueRangeExtensionMax = -inf; }, 0, -1151,
       "trainValueRangeExtensionMax is -inf"},
      {"rotation azimuth NaN",
       [](SimInputFixture &f) {
         // A comparison with NaN is false, so a check written as "outside the range" would let it
         // through. The refusal shares its code, -1825, with the missing value.
         f.in.rotationUsage = 1;
         f.in.rotationAzimuthValue = arrayOf<real>({NAN});
         f.in.rotationDipValue = arrayOf<real>({0.0});
         f.in.rotationPlungeValue = arrayOf<real>({0.0});
       },
       0, -1825, "rotationAzimuthValue[0] is nan"},
      {"rotation plunge upper bound inf",
       [=](SimInputFixture &f) {
         f.in.rotationUsage = 2;
         f.in.rotationAzimuthValue = arrayOf<real>({0.0, 1.0});
         f.in.rotationDipValue = arrayOf<real>({0.0, 1.0});
         // An infinite upper bound is not below its lower bound of 0, so the order of the bounds
         // alone would accept it. The refusal names entry 1, the upper one.
         f.in.rotationPlungeValue = arrayOf<real>({0.0, inf});
       },
       0, -1827, "rotationPlungeValue[1] is inf"},
      {"L-p power inf",
       [=](SimInputFixture &f) {
         // The inverse agrees with the power here, since 1 / inf is 0. The refusal must therefore
         // come from the power itself, with -668 and not the -669 of the inverse.
         f.in.distanceType[0] = 3, f.in.powerLpDistance[0] = inf, f.in.powerLpDistanceInv[0] = 0.0;
       },
       0, -668, "powerLpDistance[0] is inf, not a finite positive number"},
      {"L-p inverse NaN",
       [](SimInputFixture &f) { f.in.distanceType[0] = 3, f.in.powerLpDistance[0] = 2.0, f.in.powerLpDistanceInv[0] = NAN; },
       0, -669, "powerLpDistanceInv[0] is nan, not 1/2"},
      {"rescaling targets -1e308 and 1e308",
       [=](SimInputFixture &f) {
         continuous(f);
         f.in.rescalingMode[0] = RESCALING_MIN_MAX;
         // Each target is finite and they are in order, but the length 1e308 - (-1e308) = 2e308
         // overflows to infinity.
         f.in.rescalingTargetMin[0] = -1e308, f.in.rescalingTargetMax[0] = 1e308;
       },
       0, -2137,
       "rescalingTargetMax[0] is 1e+308, with rescalingTargetMin[0] -1e+308: no finite interval of length 1e-08 or "
       "more"},
      {"rescaling target max inf",
       [=](SimInputFixture &f) {
         continuous(f);
         f.in.rescalingMode[0] = RESCALING_MIN_MAX;
         // The lower target is an ordinary 0, so the infinite length comes from the upper target
         // alone.
         f.in.rescalingTargetMin[0] = 0.0, f.in.rescalingTargetMax[0] = inf;
       },
       0, -2137,
       "rescalingTargetMax[0] is inf, with rescalingTargetMin[0] 0: no finite interval of length 1e-08 or more"},
      {"rescaling mean 1e308 with length 1e308",
       [=](SimInputFixture &f) {
         continuous(f);
         f.in.rescalingMode[0] = RESCALING_MEAN_LENGTH;
         // Both settings are finite, and it is their sum, 2e308, that overflows.
         f.in.rescalingTargetMean[0] = 1e308, f.in.rescalingTargetLength[0] = 1e308;
       },
       0, -2138, "rescalingTargetMean[0] is 1e+308, with rescalingTargetLength[0] 1e+308: no finite interval"},
      {"rescaling mean NaN",
       [=](SimInputFixture &f) {
         continuous(f);
         f.in.rescalingMode[0] = RESCALING_MEAN_LENGTH;
         // The length is valid, so the refusal is due to the mean. Its code is the same as for the
         // overflowing sum above.
         f.in.rescalingTargetMean[0] = NAN, f.in.rescalingTargetLength[0] = 1.0;
       },
       0, -2138, "rescalingTargetMean[0] is nan, with rescalingTargetLength[0] 1: no finite interval"},
      {"conditioning weight inf", [=](SimInputFixture &f) { f.in.conditioningWeightFactor[0] = inf; }, 0, -670,
       "conditioningWeightFactor[0] is inf, not a finite positive number"},
      {"-1 realizations", [](SimInputFixture &f) { f.in.nrealization = -1; }, 0, -679, "nrealization is -1, below 0"},
      {"INT_MIN realizations", [](SimInputFixture &f) { f.in.nrealization = INT_MIN; }, 0, -679,
       "nrealization is -2147483648, below 0"},
      {"0 realizations", [](SimInputFixture &f) { f.in.nrealization = 0; }, 0, 0},
      {"finite rescaling targets still pass",
       [=](SimInputFixture &f) {
         continuous(f);
         f.in.rescalingMode[0] = RESCALING_MEAN_LENGTH;
         // The counterpart of the refusals above: values of 1e300 are huge, but their sums stay
         // finite, so size alone is no reason to refuse them.
         f.in.rescalingTargetMean[0] = -1e300, f.in.rescalingTargetLength[0] = 1e300;
       },
       0, 0},
  };
  for (const InvalidCase &c : cases)
    for (int nth : {0, 2}) {
      // Validation may write into the input, so the serial and the two-thread run each get a
      // fixture of their own and must give the same codes.
      SimInputFixture fx;
      c.mutate(fx);
      Outcome o = validate(&fx.in, nth);
      EXPECT_EQ(o.ret, c.ret) << c.what << " nth " << nth;
      EXPECT_EQ(o.error, c.error) << c.what << " nth " << nth;
      // Accepted cases have no refusal to look up. The refusals in this table all use the error
      // channel, which is why c.error is passed directly.
      if (c.field != nullptr) {
        EXPECT_TRUE(ztest::namesField(c.error, c.field)) << c.what << " nth " << nth;
      }
    }
}

// Takes the values of an image away, as a caller that releases them would.
void dropValues(ZARN_IMAGE *img) {
  // Only the values go; the grid and the variable names stay, so the image is valid up to the
  // check of its values.
  ZARNFree(img->var);
  // Clearing the pointer marks the values as absent and keeps the input from freeing them again.
  img->var = NULL;
}

// Two faults in one input: the refusal is the first fault the validation meets, and it names
// that field, a wrong value as well as an absent one, with its code; the local pdf image of a
// probability constraint is entered too.
TEST(ValidateSimInput, TwoFaultsNameTheFirstTheValidationMeets) {
  // The fault that validation meets first, the one it would meet later, and the code and text of
  // the first. No return code is kept, as these refusals all leave it 0.
  struct TwoFaults {
    const char *what;
    std::function<void(SimInputFixture &)> first, second;
    int error;
    const char *field;
  };
  // Removes the grid record and clears its pointer. The code for this, -611, is also that of a
  // grid with nx 0, so the field text is what tells the two apart.
  auto noGrid = [](ZARN_IMAGE *img) {
    ZARNFree(img->grid);
    img->grid = NULL;
  };
  // The constraint has to be switched on before the values are dropped, as validation enters the
  // local pdf image on account of its usage.
  auto localPdfWithoutValues = [](SimInputFixture &f) {
    setLocalPdf(f, newImage({5, 4, 1}, {"c0"}, 1.0));
    dropValues(f.in.softProbability[0].localPdfImage);
  };
  // Several pairs need the text as well as the code: a training image and a local pdf image
  // without values both give -625, and only the named field shows which of them was met first.
  const std::vector<TwoFaults> cases = {
      {"simulation grid nx 0, then a training image without grid",
       [](SimInputFixture &f) { f.in.simImage->grid->nx = 0; },
       [=](SimInputFixture &f) { noGrid(&f.in.trainImage[0]); }, -611, "simImage.grid.nx is 0"},
      {"a training image without grid, then a distance threshold of 2",
       [=](SimInputFixture &f) { noGrid(&f.in.trainImage[0]); },
       [](SimInputFixture &f) { f.in.distanceThreshold[0] = 2; }, -611, "trainImage[0].grid is not set (NULL)"},
      {"a training image without values, then a local pdf image without values",
       [](SimInputFixture &f) { dropValues(&f.in.trainImage[0]); }, localPdfWithoutValues, -625,
       "trainImage[0].var is not set (NULL)"},
      {"a pyramid without its steps along x, then data in the pyramid left out",
       pyramidWithoutKx, [](SimInputFixture &f) { f.in.ndataImageInPyramid = 1; }, -3624,
       "pyramidGeneralParameters.kx is not set (NULL)"},
      {"nvar below the simulation image's, then no training image",
       [](SimInputFixture &f) {
         // The replacement has two variables against an nvar of 1. This is met before the empty
         // list of training images that the second fault leaves.
         ZARNFreeImage(f.in.simImage), ZARNFree(f.in.simImage);
         f.in.simImage = newImage({5, 4, 1}, {"v0", "v1"}, ZARN_MISSING_VALUE);
       },
       [](SimInputFixture &f) { f.setTrainImages({}); }, -645, "nvar is 1, not simImage.nvar (2)"},
      {"a distance threshold of 2, then no probability constraints",
       [](SimInputFixture &f) { f.in.distanceThreshold[0] = 2; },
       [](SimInputFixture &f) { ZARNFree(f.in.softProbability), f.in.softProbability = NULL; }, -673,
       "distanceThreshold[0] is 2, above 1"},
      {"no neighbour, then no conditioning weights",
       [](SimInputFixture &f) { f.in.nneighboringNode[0] = 0; },
       [](SimInputFixture &f) { ZARNFree(f.in.conditioningWeightFactor), f.in.conditioningWeightFactor = NULL; }, -663,
       "nneighboringNode[0] is 0, below 1"},
      {"no distance thresholds, then a tolerance of -1",
       [](SimInputFixture &f) { ZARNFree(f.in.distanceThreshold), f.in.distanceThreshold = NULL; },
       [](SimInputFixture &f) { f.in.tolerance = -1; }, -20, "distanceThreshold is not set (NULL)"},
      {"a local pdf image without values, then a tolerance of -1", localPdfWithoutValues,
       [](SimInputFixture &f) { f.in.tolerance = -1; }, -625, "softProbability[0].localPdfImage.var is not set (NULL)"},
      {"a local pdf image on another grid, then a negative realization count",
       [](SimInputFixture &f) { setLocalPdf(f, newImage({5, 4, 2}, {"c0"}, 1.0)); },
       [](SimInputFixture &f) { f.in.nrealization = -1; }, -1945,
       "softProbability[0].localPdfImage.grid.nz is 2, not 1 as in the simulation grid"},
  };
  for (const TwoFaults &c : cases) {
    SCOPED_TRACE(c.what);
    for (int nth : {0, 2}) {
      SimInputFixture fx;
      // The later fault is made first, so the outcome follows the order of the checks and not the
      // order in which the input was spoiled.
      c.second(fx);
      c.first(fx);
      Outcome o = validate(&fx.in, nth);
      EXPECT_EQ(o.ret, 0);
      EXPECT_EQ(o.error, c.error);
      EXPECT_TRUE(ztest::namesField(c.error, c.field));
    }
  }
}

TEST(ValidateSimInput, VariableCountLimit) {
  // The fixture is built with 101 variables throughout, so nvar agrees with the simulation image
  // and the count itself is refused, not the mismatch of -645. The grid has just four nodes, as
  // the count is all that matters.
  SimInputFixture fx({2, 2, 1}, 101);
  EXPECT_EQ(validate(&fx.in).error, -646);
}

TEST(ValidateSimInput, LimitsThatPass) {
  // Most entries sit just inside a limit that invalidCases() crosses: 255 characters against 256,
  // 1000000 realizations against 1000001. A scan fraction of 5 passes with homothety usage 2,
  // while usage 1 with fixed values refuses it with -675. Failures are reported by position,
  // counted from 0.
  const std::vector<std::function<void(SimInputFixture &)>> accepted = {
      [](SimInputFixture &f) { replaceText(&f.in.simName, std::string(255, 'a')); },
      [](SimInputFixture &f) {
        f.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
        // 495 is the longest name that passes: 496 is refused, so the realization suffix is
        // counted as 16 characters and 495 + 16 = 511.
        f.in.outputSimImageFileName = nameTable({std::string(495, 'n')}, ZARN_FILENAME_LENGTH);
      },
      [](SimInputFixture &f) { f.in.formatStringVar = nameTable({"%.3f"}, 32); },
      [](SimInputFixture &f) { f.in.formatStringVar = nameTable({"%5d"}, 32); },
      [](SimInputFixture &f) { setHomothetyValues(&f.in, 1, 10.0, 10.0); },
      [](SimInputFixture &f) {
        f.in.rotationUsage = 1;
        // Two full turns are accepted, so an angle need not be brought into one turn by the
        // caller.
        f.in.rotationAzimuthValue = arrayOf<real>({720.0});
        f.in.rotationDipValue = arrayOf<real>({0.0});
        f.in.rotationPlungeValue = arrayOf<real>({0.0});
      },
      [](SimInputFixture &f) { f.in.distanceType[0] = 3, f.in.powerLpDistance[0] = 2.0, f.in.powerLpDistanceInv[0] = 0.5; },
      [](SimInputFixture &f) { setHomothetyValues(&f.in, 2, 1.0, 1.0), f.in.maxScanFraction[0] = 5.0; },
      [](SimInputFixture &f) {
        addSimGridAsTi(f);
        // The sum at node 7 is 1.000005. A deviation of 5e-6 is within the tolerance, where the
        // 1e-4 of the refused case is not.
        f.in.pdfTrainImage->var[20 + 7] = 0.500005;
      },
      [](SimInputFixture &f) { f.in.nrealization = 1000000; },
      [](SimInputFixture &f) { f.in.nrealization = 0; },
  };
  for (size_t i = 0; i < accepted.size(); i++) {
    SimInputFixture fx;
    accepted[i](fx);
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.ret, 0) << "case " << i;
    EXPECT_EQ(o.error, 0) << "case " << i;
  }
}

TEST(ValidateSimInput, WarningsLetValidationGoOn) {
  {
    SimInputFixture fx;
    // The only variable is not output, which is worth a warning but no refusal.
    fx.in.outputVarFlag[0] = FALSE;
    fx.in.nneighboringNode[0] = 0;  // checked long after the warning
    Outcome o = validate(&fx.in);
    // Both outcomes are kept: the later refusal does not remove the warning raised before it.
    EXPECT_EQ(o.error, -663);
    EXPECT_EQ(o.warnings, std::vector<int>({85}));
  }
  {
    SimInputFixture fx;
    fx.in.maskImageFlag = TRUE;
    // The mask has valid values, but it leaves out the whole grid. That is accepted with a
    // warning.
    fx.in.maskImage = newImage({5, 4, 1}, {"m"}, 0.0);
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.warnings, std::vector<int>({90}));
  }
  {
    // Data variables: a bound of a simulated variable is matched, an unknown name warns once.
    SimInputFixture fx({5, 4, 1}, 2);
    fx.in.ndataImage = 2;
    // The slots start out zeroed, and moveImage then transfers each new image into its slot of the
    // array.
    fx.in.dataImage = filledArray(2, ZARN_IMAGE());
    ztest::moveImage(&fx.in.dataImage[0], newImage({5, 4, 1}, {"v1_min", "v0"}, ZARN_MISSING_VALUE));
    // Neither name belongs to v0 or v1, yet the image adds just one warning for the two of them.
    // The names of the first image match: v0 directly and v1_min as a bound of v1.
    ztest::moveImage(&fx.in.dataImage[1], newImage({5, 4, 1}, {"perm", "other"}, ZARN_MISSING_VALUE));
    fx.in.ndataPointSet = 1;
    fx.in.dataPointSet = filledArray(1, ZARN_POINTSET());
    ZARNInitPointSet(&fx.in.dataPointSet[0]);
    // The point set has no points, which is accepted. v0_max matches v0 as its bound; x_min has
    // the form of a bound, but there is no variable x, which gives the other warning.
    ztest::allocPointSet(&fx.in.dataPointSet[0], 0, {"v0_max", "x_min"});
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.warnings, std::vector<int>({144, 143}));
  }
  {
    // Block data on a categorical variable with a non-linear normalisation: a warning, no refusal.
    SimInputFixture fx;
    // Set up by hand because setBlock makes the variable continuous, and there the same
    // normalisation is refused with -3055. Here distanceType keeps the fixture's categorical
    // value.
    fx.in.normalizingType = NORMALIZING_NORMAL;
    ZARN_BLOCKDATA *b = &fx.in.blockData[0];
    b->blockDataUsage = 1;
    b->nblock = 1;
    b->nnode = arrayOf<int>({1});
    b->ix = arrayOf<int *>({arrayOf<int>({0})});
    b->iy = arrayOf<int *>({arrayOf<int>({0})});
    b->iz = arrayOf<int *>({arrayOf<int>({0})});
    b->value = arrayOf<real>({1.0});
    b->tolerance = arrayOf<real>({0.0});
    b->activatePropMin = arrayOf<real>({0.0});
    b->activatePropMax = arrayOf<real>({1.0});
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.warnings, std::vector<int>({150}));
  }
}

// Callback that stops the run at its first call.
int stopAtWarning(ZARN_PROGRESSMONITOR *) { return -77; }

TEST(ValidateSimInput, SystemFailuresComeBackAsTheReturnValue) {
  {
    SimInputFixture fx;
    // This setting raises a warning, and the warning is what brings validation to call the
    // callback.
    fx.in.outputVarFlag[0] = FALSE;
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    // The callback's own value comes back unchanged as the return value, so a caller can recognise
    // its own stop.
    EXPECT_EQ(ZARNValidateSimInput(&fx.in, &pm, stopAtWarning, &error), -77);
    // The error code is reset from 1 to 0: a stopped run says nothing against the input.
    EXPECT_EQ(error, 0);
  }
  {
    SimInputFixture fx;
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    // The input has no fault and raises no warning, so the abort flag alone has to end the
    // validation.
    pm.abortedJobFlag = TRUE;
    int error = 1;
    EXPECT_EQ(ZARNValidateSimInput(&fx.in, &pm, ZARNUpdateProgressMonitor0, &error), -1000);
    EXPECT_EQ(error, 0);
  }
}

TEST(ValidateSimInput, CompletesMaskedTransformCellsAndLocalPdfs) {
  SimInputFixture fx({5, 4, 1}, 1);
  fx.in.maskImageFlag = TRUE;
  fx.in.maskImage = newImage({5, 4, 1}, {"m"}, 1.0);
  // Node 2 is left out of the simulation; the remaining 19 nodes are still checked.
  fx.in.maskImage->var[2] = 0.0;
  fx.in.homothetyUsage = 2;
  fx.in.homothetyXRatioImageFlag = TRUE;
  fx.in.homothetyXRatioImage = newImage({5, 4, 1}, {"lo", "hi"}, 1.0);
  // As a lower bound, 50 lies above the upper bound of 1, which would be refused at a simulated
  // cell.
  fx.in.homothetyXRatioImage->var[2] = 50.0;  // masked: not checked, made missing
  fx.in.homothetyYRatioValue = arrayOf<real>({1.0, 1.0});
  fx.in.homothetyZRatioValue = arrayOf<real>({1.0, 1.0});
  fx.in.maxScanFraction[0] = 1.0;
  ZARN_SOFTPROBABILITY *sp = &fx.in.softProbability[0];
  sp->probabilityConstraintUsage = 3;
  // Two classes with one interval each, from 0 to 1 and from 1 to 2, so the local pdf image needs
  // two variables.
  ZARN_CLASSOFVALUES cls = {2, arrayOf<int>({1, 1}), arrayOf<real *>({arrayOf<real>({0.0}), arrayOf<real>({1.0})}),
                            arrayOf<real *>({arrayOf<real>({1.0}), arrayOf<real>({2.0})})};
  sp->classOfValues = filledArray(1, cls);
  sp->localPdfImage = newImage({5, 4, 1}, {"c0", "c1"}, 0.5);
  // The pointer goes to the image's own values, not to a copy, so the checks below see what
  // validation writes there.
  real *pdf = sp->localPdfImage->var;
  // Class 1 at node 0. The sum is 0.5 + 0.5049 = 1.0049, near enough to 1 to be rescaled rather
  // than refused.
  pdf[20 + 0] = 0.5049;
  Outcome o = validate(&fx.in);
  // ASSERT, because the completed values below mean nothing if the input was refused.
  ASSERT_EQ(o.ret, 0);
  ASSERT_EQ(o.error, 0);
  EXPECT_EQ(fx.in.homothetyXRatioImage->var[2], ZARN_MISSING_VALUE);
  // Both variables of the masked node become missing, the upper bound too, although its value of 1
  // was in order.
  EXPECT_EQ(fx.in.homothetyXRatioImage->var[20 + 2], ZARN_MISSING_VALUE);
  // The comparison is exact, so the expected value repeats the arithmetic: multiply by the
  // reciprocal of the sum. Dividing by the sum can differ in the last bit.
  EXPECT_EQ(pdf[0], 0.5 * (1.0 / (0.5 + 0.5049)));
  EXPECT_EQ(pdf[20], 0.5049 * (1.0 / (0.5 + 0.5049)));
  // The sum at node 1 is exactly 1, so its values stay as they were.
  EXPECT_EQ(pdf[1], 0.5);

  // Far from 1, or partly missing, or negative: refused and left as it was.
  const struct {
    real p0, p1;
    int error;
    const char *field;
  } cells[] = {
      {0.5, 0.52, -1948, "softProbability[0].localPdfImage.var sums to 1.02 over the classes at node 4, not 1"},
      {ZARN_MISSING_VALUE, 0.3, -1942,
       "softProbability[0].localPdfImage.var[24] is 0.3, at node 4 where class 0 is missing"},
      {0.5, -0.1, -1946, "softProbability[0].localPdfImage.var[24] is -0.1, below 0"},
      {0.5, ZARN_MISSING_VALUE, -1942,
       "softProbability[0].localPdfImage.var[24] is -9999999, the missing value, at node 4 where class 0 is not"}};
  for (const auto &c : cells) {
    // Node 4 is tried in each round, class 0 in cell 4 and class 1 in cell 20 + 4 = 24. Both are
    // overwritten in each round, so one input can serve all the rounds.
    pdf[4] = c.p0;
    pdf[20 + 4] = c.p1;
    o = validate(&fx.in);
    EXPECT_EQ(o.error, c.error);
    EXPECT_TRUE(ztest::namesField(c.error, c.field));
    // A refused node is not rescaled: its first value is still the one written above.
    EXPECT_EQ(pdf[4], c.p0);
  }
}

TEST(ValidateSimInput, RevalidationKeepsTheCompletedValues) {
  // Validating a validated input again leaves its completed values as they are.
  SimInputFixture fx({100, 100, 1}, 1, {300, 300, 1});
  fx.in.searchNeighborhoodParameters[0].radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
  // A radius of 500 is far beyond a grid of 100 x 100 nodes and a training image of 300 x 300. The
  // first validation warns about it and changes the record so that the second has nothing to warn
  // about.
  fx.in.searchNeighborhoodParameters[0].rx = 500.0;
  Outcome first = validate(&fx.in);
  // A copy taken between the two runs, as the second validation works on the same record.
  const ZARN_SEARCHNEIGHBORHOODPARAMETERS once = fx.in.searchNeighborhoodParameters[0];
  Outcome second = validate(&fx.in);
  EXPECT_EQ(first.warnings, std::vector<int>({25}));
  EXPECT_TRUE(second.warnings.empty());
  // Comparing the bytes covers the whole record at once, so a field added to it later is covered
  // as well.
  EXPECT_EQ(memcmp(&once, &fx.in.searchNeighborhoodParameters[0], sizeof(once)), 0);
}

}  // namespace
