// Validation of the cross-section input: refusals in the order of the checks, the sub-inputs a
// section mode needs and the warnings for the others, radii completed on the section grid, and
// the serial and OpenMP forms side by side.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "siminput/refusal_names.hpp"
#include "xsim_fixture.hpp"

using ztest::arrayOf;
using ztest::filledArray;
using ztest::oneLevelGeneral;
using ztest::GridShape;
using ztest::nameTable;
using ztest::newImage;
using ztest::newSubInput;
using ztest::textOf;
using ztest::XSimInputFixture;

namespace {

// A validation answers through two codes: ret is what the call returns, error is what it stores
// for a refused input. The warnings are those the monitor recorded, in the order they came.
struct Outcome {
  int ret;
  int error;
  std::vector<int> warnings;
};

// Runs the serial form when nth is 0 and otherwise the OpenMP form with nth threads, so one test
// body can cover both.
Outcome validate(ZARN_XSIMINPUT *in, int nth = 0) {
  ZARN_PROGRESSMONITOR pm;
  // A new monitor per call, so warnings of an earlier validation cannot leak into this one's list.
  ZARNInitProgressMonitor(&pm);
  Outcome o;
  // A value no test expects: if the validation did not store a code, the comparison with 0 or with
  // a refusal would fail.
  o.error = 12345;
  o.ret = nth == 0 ? ZARNValidateXSimInput(in, &pm, ZARNUpdateProgressMonitor0, &o.error)
                   : ZARNOMPValidateXSimInput(in, &pm, ZARNUpdateProgressMonitor0, &o.error, nth);
  // The monitor is local, so its list is copied out, up to the number of warnings recorded.
  o.warnings.assign(pm.warningNumberList, pm.warningNumberList + pm.nwarningNumber);
  return o;
}

// Releases the old text first; the field then owns a fresh copy and is freed with the input.
void replaceText(char **field, const std::string &s) {
  ZARNFree(*field);
  *field = textOf(s);
}

// Takes over img. The old image goes in two steps, its contents and then the structure.
void replaceSimImage(XSimInputFixture &f, ZARN_IMAGE *img) {
  ZARNFreeImage(f.in.simImage);
  ZARNFree(f.in.simImage);
  f.in.simImage = img;
}

// Stores the new mask without releasing an earlier one, so it is meant for an input that has no
// mask yet.
void setMask(XSimInputFixture &f, GridShape g, real value) {
  f.in.maskImageFlag = TRUE;
  f.in.maskImage = newImage(g, {"m"}, value);
}

// The xy sub-input with two training images and their pdf.
void twoTrainImages(XSimInputFixture &f, real p0, real p1) {
  // Every array with one entry per training image has to grow along with ntrainImage, so the
  // images, grid flags and scan fractions are released and built anew with length 2.
  ZARN_XSUBSIMINPUT *s = f.in.XSubSimInput_xy;
  ZARNFreeImage(&s->trainImage[0]);
  ZARNFree(s->trainImage);
  ZARNFree(s->simGridAsTiFlag);
  ZARNFree(s->maxScanFraction);
  s->ntrainImage = 2;
  s->trainImage = filledArray(2, ZARN_IMAGE());
  // The new image's contents move into the array element, which the sub-input then owns.
  for (int t = 0; t < 2; t++) ztest::moveImage(&s->trainImage[t], newImage({20, 20, 1}, {"v0"}, 1.0));
  s->simGridAsTiFlag = filledArray<BOOLEAN>(2, FALSE);
  s->maxScanFraction = filledArray(2, 0.5);
  s->pdfTrainImage = newImage({10, 8, 6}, {"p0", "p1"}, p0);
  // The grid has 10 * 8 * 6 = 480 nodes and the variables lie one after the other, so 0 to 479
  // hold p0 and 480 to 959 hold p1. This fits the default fixture grid alone. With 0.5 and 0.4999
  // the sum at every node is 0.9999.
  for (int i = 480; i < 960; i++) s->pdfTrainImage->var[i] = p1;
}

// A case starts from a valid fixture, breaks it through mutate, and states both codes: ret and
// error are separate because some refusals, such as a slash in simName, come back as the return
// value with error left at 0.
struct Case {
  const char *what;
  std::function<void(XSimInputFixture &)> mutate;
  int ret;
  int error;
  const char *field = nullptr;  // what the refusal names; for a sub-input, from the sub-input
};

// One broken field per case, in the order of the checks of the whole input.
const std::vector<Case> &globalCases() {
  // Built once and handed out by reference; the mutations hold no state, so the list can be run
  // for several forms.
  static const std::vector<Case> cases = {
      {"simName NULL", [](XSimInputFixture &f) { ZARNFree(f.in.simName), f.in.simName = NULL; }, 0, -1839,
       "simName is not set (NULL)"},
      {"simName of 256 characters", [](XSimInputFixture &f) { replaceText(&f.in.simName, std::string(256, 's')); }, 0, -1840,
       "simName is longer than 255 characters"},
      {"simName with a backslash", [](XSimInputFixture &f) { replaceText(&f.in.simName, "a\\b"); }, -1841, 0,
       "simName holds '\\', a path separator"},
      {"simName with a slash", [](XSimInputFixture &f) { replaceText(&f.in.simName, "a/b"); }, -1841, 0,
       "simName holds '/', a path separator"},
      {"simImage without variable", [](XSimInputFixture &f) { f.in.simImage->nvar = 0; }, 0, -629,
       "simImage.nvar is 0"},
      {"variable name of 246 characters",
       [](XSimInputFixture &f) { memset(f.in.simImage->varName[0], 'a', 246), f.in.simImage->varName[0][246] = '\0'; }, 0, -623,
       "simImage.varName[0] is 246 characters long, above 245"},
      // nvar above the per-variable arrays: named by the check of the counts where it knows the
      // arrays' sizes, by the check of nvar otherwise.
      {"nvar 2", [](XSimInputFixture &f) { f.in.nvar = 2; }, 0, -645},
      {"nvar 101",
       [](XSimInputFixture &f) {
         // The image gets 101 variables as well, so that nvar agrees with it and the refusal is
         // -646 and not the -645 of the case before.
         std::vector<std::string> names;
         for (int v = 0; v < 101; v++) names.push_back("v" + std::to_string(v));
         replaceSimImage(f, newImage({10, 8, 6}, names, 0.0));
         f.in.nvar = 101;
       },
       0, -646},
      {"format without %, console run", [](XSimInputFixture &f) { f.in.consoleAppFlag = TRUE, snprintf(f.in.formatStringVar[0], 128, "abc"); }, 0, -648,
       "formatStringVar[0] is \"abc\", not a single numeric conversion"},
      {"format list, not a console run", [](XSimInputFixture &f) { snprintf(f.in.formatStringVar[0], 128, "%%g;%%g"); }, 0, -648,
       "formatStringVar[0] is \"%g;%g\", not a single numeric conversion"},
      {"outputSimJob 4", [](XSimInputFixture &f) { f.in.outputSimJob = (ZARN_OUTPUTSIMJOB)4; }, 0, -651,
       "outputSimJob is 4"},
      {"one file of 512 characters",
       [](XSimInputFixture &f) {
         // A single file takes no suffix, so 511 characters is the limit and 512 is the first
         // length refused. The buffer of 600 leaves room for the name and its terminator.
         f.in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE;
         f.in.outputSimImageFileName = nameTable({std::string(512, 'n')}, 600);
       },
       0, -652, "outputSimImageFileName[0] is 512 characters long, above 511"},
      {"per-realization name of 496 characters",
       [](XSimInputFixture &f) {
         // The suffix takes up to 16 characters: 496 + 16 = 512, one above 511.
         f.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
         f.in.outputSimImageFileName = nameTable({std::string(496, 'n')}, 512);
       },
       0, -652,
       "outputSimImageFileName[0] is 496 characters long: with the realization suffix it exceeds 511"},
      {"section-type map name of 496 characters",
       [](XSimInputFixture &f) { f.in.outputSectionTypeFlag = TRUE, f.in.outputSectionTypeFileName = textOf(std::string(496, 't')); }, 0, -599,
       "outputSectionTypeFileName is 496 characters long: with the realization suffix it exceeds 511"},
      {"section-step map name of 496 characters",
       [](XSimInputFixture &f) { f.in.outputSectionStepFlag = TRUE, f.in.outputSectionStepFileName = textOf(std::string(496, 's')); }, 0, -600,
       "outputSectionStepFileName is 496 characters long: with the realization suffix it exceeds 511"},
      {"report name of 512 characters",
       [](XSimInputFixture &f) { f.in.outputReportFlag = TRUE, f.in.outputReportFileName = textOf(std::string(512, 'r')); }, 0, -653,
       "outputReportFileName is 512 characters long, above 511"},
      {"mask on another grid", [](XSimInputFixture &f) { setMask(f, {10, 8, 5}, 1.0); }, 0, -1901,
       "maskImage.grid.nz is 5, not 6 as in the simulation grid"},
      {"mask with two variables",
       [](XSimInputFixture &f) { f.in.maskImageFlag = TRUE, f.in.maskImage = newImage({10, 8, 6}, {"a", "b"}, 1.0); }, 0, -1902,
       "maskImage.nvar is 2, not 1"},
      {"mask value 0.5", [](XSimInputFixture &f) { setMask(f, {10, 8, 6}, 1.0), f.in.maskImage->var[7] = 0.5; }, 0, -1903,
       "maskImage.var[7] is 0.5, not 0 or 1"},
      {"data image on an invalid grid",
       [](XSimInputFixture &f) {
         // The image is built on a valid grid and nx is cleared afterwards, so the zero size is
         // the single thing wrong with it.
         f.in.ndataImage = 1;
         f.in.dataImage = filledArray(1, ZARN_IMAGE());
         ztest::moveImage(&f.in.dataImage[0], newImage({2, 2, 1}, {"v0"}, 1.0));
         f.in.dataImage[0].grid->nx = 0;
       },
       0, -611, "dataImage[0].grid.nx is 0"},
      {"range extension 11", [](XSimInputFixture &f) { f.in.trainValueRangeExtensionMax = 11.0; }, 0, -1151,
       "trainValueRangeExtensionMax is 11, above 10"},
      {"normalizing type 3", [](XSimInputFixture &f) { f.in.normalizingType = (ZARN_NORMALIZINGTYPE)3; }, 0, -1155,
       "normalizingType is 3"},
      {"distance type 5", [](XSimInputFixture &f) { f.in.distanceType[0] = 5; }, 0, -667, "distanceType[0] is 5"},
      {"relative categorical distance", [](XSimInputFixture &f) { f.in.relativeDistanceFlag[0] = TRUE; }, 0, -710,
       "relativeDistanceFlag[0] is set, for a categorical variable (distanceType 0)"},
      {"L-p power 0", [](XSimInputFixture &f) { f.in.distanceType[0] = 3, f.in.powerLpDistance[0] = 0.0; }, 0, -668,
       "powerLpDistance[0] is 0, not a finite positive number"},
      {"L-p inverse wrong", [](XSimInputFixture &f) { f.in.distanceType[0] = 3, f.in.powerLpDistance[0] = 2.0; }, 0, -669,
       "powerLpDistanceInv[0] is 1, not 1/2"},
      {"min-max rescaling of a categorical variable", [](XSimInputFixture &f) { f.in.rescalingMode[0] = RESCALING_MIN_MAX; }, 0, -2131,
       "rescalingMode[0] is 1 (min-max), for a categorical variable (distanceType 0)"},
      {"min-max rescaling with the grid as training image, before the sub-input's own refusal",
       [](XSimInputFixture &f) {
         // Two refusals are possible here, since a z sub-input may not use the grid as its
         // training image either (-15005). The rescaling check of the whole input comes first, so
         // -2141 is expected.
         f.in.distanceType[0] = 1, f.in.rescalingMode[0] = RESCALING_MIN_MAX;
         ZARNFreeImage(&f.in.XSubSimInput_z->trainImage[0]);
         // The released image is initialised again, so that the fixture can still free the array
         // element.
         ZARNInitImage(&f.in.XSubSimInput_z->trainImage[0]);
         f.in.XSubSimInput_z->simGridAsTiFlag[0] = TRUE;
       },
       0, -2141, "rescalingMode[0] is 1 (min-max), with the simulation grid as a training image"},
      {"mean-length rescaling without length",
       [](XSimInputFixture &f) { f.in.distanceType[0] = 1, f.in.rescalingMode[0] = RESCALING_MEAN_LENGTH; }, 0, -2138,
       "rescalingTargetLength[0] is 0, below 1e-08"},
      {"rescaling mode 3", [](XSimInputFixture &f) { f.in.rescalingMode[0] = (ZARN_RESCALINGMODE)3; }, 0, -2130,
       "rescalingMode[0] is 3"},
      {"weight 0", [](XSimInputFixture &f) { f.in.conditioningWeightFactor[0] = 0.0; }, 0, -670,
       "conditioningWeightFactor[0] is 0, not a finite positive number"},
      {"section parameters NULL",
       [](XSimInputFixture &f) { ZARNFreeXSectionParameters(f.in.XSectionParameters), ZARNFree(f.in.XSectionParameters), f.in.XSectionParameters = NULL; },
       0, -15015,
       "XSectionParameters is not set (NULL)"},
      {"section mode 30", [](XSimInputFixture &f) { f.in.XSectionParameters->XSectionMode = (ZARN_XSECTIONMODE)30; }, 0, -15010,
       "XSectionParameters.XSectionMode is 30"},
      {"needed z sub-input NULL", [](XSimInputFixture &f) { f.setSlot(3, NULL); }, 0, -15043,
       "XSubSimInput_z is not set (NULL)"},
      {"modes 18 to 23 report z before y and x",
       [](XSimInputFixture &f) { f.in.XSectionParameters->XSectionMode = SECTION_Y_X_Z, f.setSlot(3, NULL); }, 0, -15043,
       "XSubSimInput_z is not set (NULL)"},
      {"needed xz sub-input NULL", [](XSimInputFixture &f) { f.in.XSectionParameters->XSectionMode = SECTION_XY_XZ; }, 0, -15041,
       "XSubSimInput_xz is not set (NULL)"},
      {"an ignored sub-input that is invalid",
       [](XSimInputFixture &f) { f.setSlot(2, newSubInput(2)), f.in.XSubSimInput_yz->nneighboringNode[0] = 0; }, 0, -663,
       "XSubSimInput_yz.nneighboringNode[0] is 0, below 1"},
      {"the z slot holding an xy sub-input", [](XSimInputFixture &f) { f.in.XSubSimInput_z->sectionType = 0; }, 0, -15001,
       "XSubSimInput_z.sectionType is 0 (xy), not the type of its slot (3, z)"},
      {"the needed xz slot holding a yz sub-input, before the z slot is looked at",
       [](XSimInputFixture &f) {
         // Under SECTION_XY_XZ the xz slot is needed and the z slot is ignored. Both are broken,
         // and the wrong type in the needed one has to be reported first.
         f.in.XSectionParameters->XSectionMode = SECTION_XY_XZ;
         f.setSlot(1, newSubInput(2));
         f.in.XSubSimInput_z->nneighboringNode[0] = 0;
       },
       0, -15001, "XSubSimInput_xz.sectionType is 2 (yz), not the type of its slot (1, xz)"},
      {"nrealization 1000001", [](XSimInputFixture &f) { f.in.nrealization = 1000001; }, 0, -678,
       "nrealization is 1000001, above 1000000"},
      {"nrealization 0", [](XSimInputFixture &f) { f.in.nrealization = 0; }, 0, -679, "nrealization is 0, below 1"},
      {"nrealization -3", [](XSimInputFixture &f) { f.in.nrealization = -3; }, 0, -679, "nrealization is -3, below 1"},
  };
  return cases;
}

TEST(ValidateXSimInput, AcceptsTheFixture) {
  // The baseline of the other tests: the untouched fixture gives neither a refusal nor a warning,
  // so whatever they see comes from their own changes.
  XSimInputFixture fx;
  Outcome o = validate(&fx.in);
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.error, 0);
  EXPECT_TRUE(o.warnings.empty());
}

TEST(ValidateXSimInput, ArgumentsMissing) {
  int error = 1;
  // Without an input the call itself succeeds and the code is stored in error.
  EXPECT_EQ(ZARNValidateXSimInput(NULL, NULL, NULL, &error), 0);
  EXPECT_EQ(error, -41);
  XSimInputFixture fx;
  // With no place to store a code, the return value has to carry it.
  EXPECT_EQ(ZARNValidateXSimInput(&fx.in, NULL, NULL, NULL), -20);
  // A sub-input is validated against the whole input, for instance its simulation grid; a missing
  // whole input gives -41, a missing sub-input -20.
  EXPECT_EQ(ZARNValidateXSubSimInput(fx.in.XSubSimInput_xy, NULL, NULL, NULL, &error), 0);
  EXPECT_EQ(error, -41);
  EXPECT_EQ(ZARNValidateXSubSimInput(NULL, &fx.in, NULL, NULL, &error), 0);
  EXPECT_EQ(error, -20);
}

TEST(ValidateXSimInput, RefusesInTheOrderOfTheChecksInBothForms) {
  for (const Case &c : globalCases()) {
    SCOPED_TRACE(c.what);
    // 0 stands for the serial form and 3 for OpenMP with three threads.
    for (int nth : {0, 3}) {
      // A fresh fixture for each form, since the mutation breaks it and validation itself writes
      // into the input.
      XSimInputFixture fx;
      c.mutate(fx);
      Outcome o = validate(&fx.in, nth);
      EXPECT_EQ(o.ret, c.ret);
      EXPECT_EQ(o.error, c.error);
      // The refusal may lie in either code, so the non-zero one is used to look up the text.
      EXPECT_TRUE(ztest::namesField(c.error != 0 ? c.error : c.ret, c.field));
    }
  }
}

TEST(ValidateXSimInput, LimitsThatPass) {
  // Each entry is the last value on the good side of a limit in the list above, or a value whose
  // flag is off.
  const std::vector<std::pair<const char *, std::function<void(XSimInputFixture &)>>> cases = {
      {"per-realization name of 495 characters",
       [](XSimInputFixture &f) {
         // 495 + 16 = 511 characters, suffix included.
         f.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
         f.in.outputSimImageFileName = nameTable({std::string(495, 'n')}, 512);
       }},
      {"one file of 511 characters",
       [](XSimInputFixture &f) {
         // No suffix is added to a single file, so the name may fill the limit.
         f.in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE;
         f.in.outputSimImageFileName = nameTable({std::string(511, 'n')}, 512);
       }},
      {"map names of 495 characters",
       [](XSimInputFixture &f) {
         // Both section maps are written per realization and share the limit of 495.
         f.in.outputSectionTypeFlag = f.in.outputSectionStepFlag = TRUE;
         f.in.outputSectionTypeFileName = textOf(std::string(495, 't'));
         f.in.outputSectionStepFileName = textOf(std::string(495, 's'));
       }},
      {"report name of 511 characters",
       [](XSimInputFixture &f) { f.in.outputReportFlag = TRUE, f.in.outputReportFileName = textOf(std::string(511, 'r')); }},
      {"long report name without the flag", [](XSimInputFixture &f) { f.in.outputReportFileName = textOf(std::string(900, 'r')); }},
      {"variable name of 245 characters",
       [](XSimInputFixture &f) { memset(f.in.simImage->varName[0], 'a', 245), f.in.simImage->varName[0][245] = '\0'; }},
      {"nrealization 1000000", [](XSimInputFixture &f) { f.in.nrealization = 1000000; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    XSimInputFixture fx;
    c.second(fx);
    // The serial form alone is run here; validation has to reach its end with both codes at 0.
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.error, 0);
  }
}

TEST(ValidateXSimInput, WarningsLetValidationGoOn) {
  XSimInputFixture fx;
  // Five things are unusual in this input, none of them an error: the variable is not written out,
  // the mask is 0 everywhere, two data images and a point set name variables the simulation does
  // not have.
  fx.in.outputVarFlag[0] = FALSE;
  setMask(fx, {10, 8, 6}, 0.0);
  fx.in.ndataImage = 2;
  fx.in.dataImage = filledArray(2, ZARN_IMAGE());
  ztest::moveImage(&fx.in.dataImage[0], newImage({2, 2, 1}, {"unknown"}, 1.0));
  ztest::moveImage(&fx.in.dataImage[1], newImage({2, 2, 1}, {"other"}, 1.0));
  fx.in.ndataPointSet = 1;
  fx.in.dataPointSet = filledArray(1, ZARN_POINTSET());
  // The array element is initialised before its columns and points are allocated.
  ZARNInitPointSet(fx.in.dataPointSet);
  ztest::allocPointSet(fx.in.dataPointSet, 1, {"nope"});
  // The point's coordinates and value are filled in, which leaves its variable name as the unusual
  // part.
  fx.in.dataPointSet->x[0] = fx.in.dataPointSet->y[0] = fx.in.dataPointSet->z[0] = 0.5;
  fx.in.dataPointSet->var[0] = 1.0;
  Outcome o = validate(&fx.in);
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.error, 0);
  // Four numbers, in the order the validation meets them; the two data images with unknown names
  // do not make a number appear twice.
  EXPECT_EQ(o.warnings, (std::vector<int>{85, 90, 144, 143}));
}

// A sub-input the mode does not need is validated, then warned about with its slot's number.
TEST(ValidateXSimInput, IgnoredSubInputsWarnWithTheirSlot) {
  // given lists the slots that are filled, warnings the numbers expected for those the mode leaves
  // out: 1010 plus the slot. SECTION_Y_X reads slots 4 and 5, so a filled slot 3 gives 1013.
  struct ModeCase {
    int mode;
    std::vector<int> given, warnings;
  };
  const ModeCase cases[] = {
      {SECTION_XY_Z, {0, 3}, {}},
      {SECTION_XY_Z, {0, 2, 3}, {1012}},
      {SECTION_Y_X, {3, 4, 5}, {1013}},
      {SECTION_Y_Z, {3, 4, 5}, {1015}},
      {SECTION_X_Y, {0, 1, 2, 3, 4, 5}, {1010, 1011, 1012, 1013}},
      {SECTION_XY_YZ, {0, 1, 2, 3, 4, 5}, {1011, 1013, 1014, 1015}},
  };
  for (const ModeCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    XSimInputFixture fx;
    // The fixture comes with the xy and z slots filled; they are emptied so that the case alone
    // decides which slots are set.
    fx.setSlot(0, NULL);
    fx.setSlot(3, NULL);
    fx.in.XSectionParameters->XSectionMode = (ZARN_XSECTIONMODE)c.mode;
    // Sub-input k has section type k, which fits its slot, so a wrong type cannot interfere.
    for (int k : c.given) fx.setSlot(k, newSubInput(k));
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.error, 0);
    // The order counts as well: the warnings come with rising slot numbers.
    EXPECT_EQ(o.warnings, c.warnings);
  }
  // The ignored sub-input is completed all the same.
  XSimInputFixture fx;
  fx.setSlot(2, newSubInput(2, {20, 20, 1}, SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT));
  // The fixture's mode is SECTION_XY_Z, so the yz slot is ignored and yet its radii are filled in.
  EXPECT_EQ(validate(&fx.in).error, 0);
  EXPECT_EQ(fx.in.XSubSimInput_yz->searchNeighborhoodParameters[0].rx, 1e-5);
  // (20 - 1) / 2 = 9.5 from the training image is below 7 * sqrt(2), about 9.9, from the eight
  // nodes along y. Along z the image has one node, hence 0 in the next check.
  EXPECT_EQ(fx.in.XSubSimInput_yz->searchNeighborhoodParameters[0].ry, 9.5);
  EXPECT_EQ(fx.in.XSubSimInput_yz->searchNeighborhoodParameters[0].rz, 0.0);
}

// Takes the grid or the values of an image away, as a caller that releases them would.
void dropGrid(ZARN_IMAGE *img) {
  // The pointer is cleared after the release, so that neither the validation nor the fixture's
  // clean-up touches freed memory.
  ZARNFree(img->grid);
  img->grid = NULL;
}
// nvar stays as it is, so the image still claims values that are no longer there.
void dropValues(ZARN_IMAGE *img) {
  ZARNFree(img->var);
  img->var = NULL;
}

// Two faults in one input, in two records or two sub-inputs: the refusal is the first fault the
// validation meets, named under the record it lies in, a wrong value as well as an absent one.
TEST(ValidateXSimInput, TwoFaultsNameTheFirstTheValidationMeets) {
  // first is the fault that validation must report, second the one it would meet later. error and
  // field describe first alone.
  struct TwoFaults {
    const char *what;
    std::function<void(XSimInputFixture &)> first, second;
    int error;
    const char *field;
  };
  // A probability constraint of the z sub-input by a local pdf image without values.
  auto localPdfWithoutValues = [](XSimInputFixture &f) {
    ZARN_SOFTPROBABILITY *sp = f.in.XSubSimInput_z->softProbability;
    // Usage 3 takes its probabilities from an image on the simulation grid.
    sp->probabilityConstraintUsage = 3;
    // One class made of one interval, from 0 to 3.
    ZARN_CLASSOFVALUES cls = {1, arrayOf<int>({1}), arrayOf<real *>({arrayOf<real>({0.0})}),
                              arrayOf<real *>({arrayOf<real>({3.0})})};
    sp->classOfValues = filledArray(1, cls);
    // One class with probability 1 at every node is a correct pdf, so after the values are dropped
    // their absence is the only fault.
    sp->localPdfImage = newImage({10, 8, 6}, {"c0"}, 1.0);
    dropValues(sp->localPdfImage);
  };
  // One pyramid level in the xy sub-input, whose reduction steps along x are left out.
  auto pyramidWithoutKx = [](XSimInputFixture &f) {
    ZARN_PYRAMIDGENERALPARAMETERS *g = f.in.XSubSimInput_xy->pyramidGeneralParameters;
    // One general level also needs a variable with nlevel 1, set below; otherwise the refusal
    // would be the level mismatch -3655 and not the missing steps.
    oneLevelGeneral(g);
    ZARNFree(g->kx);
    g->kx = NULL;
    f.in.XSubSimInput_xy->pyramidParameters[0].nlevel = 1;
    f.in.XSubSimInput_xy->pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO;
  };
  const std::vector<TwoFaults> cases = {
      {"the simulation grid nx 0, then a training image without grid",
       [](XSimInputFixture &f) { f.in.simImage->grid->nx = 0; },
       [](XSimInputFixture &f) { dropGrid(&f.in.XSubSimInput_xy->trainImage[0]); }, -611, "simImage.grid.nx is 0"},
      {"a training image of the xy sub-input without grid, then one of the z sub-input",
       [](XSimInputFixture &f) { dropGrid(&f.in.XSubSimInput_xy->trainImage[0]); },
       [](XSimInputFixture &f) { dropGrid(&f.in.XSubSimInput_z->trainImage[0]); }, -611,
       "XSubSimInput_xy.trainImage[0].grid is not set (NULL)"},
      {"a training image without values, then a local pdf image without values",
       [](XSimInputFixture &f) { dropValues(&f.in.XSubSimInput_xy->trainImage[0]); }, localPdfWithoutValues, -625,
       "XSubSimInput_xy.trainImage[0].var is not set (NULL)"},
      {"a local pdf image without values, then no realization", localPdfWithoutValues,
       [](XSimInputFixture &f) { f.in.nrealization = 0; }, -625,
       "XSubSimInput_z.softProbability[0].localPdfImage.var is not set (NULL)"},
      {"a pyramid without its steps along x, then a z sub-input without neighbour", pyramidWithoutKx,
       [](XSimInputFixture &f) { f.in.XSubSimInput_z->nneighboringNode[0] = 0; }, -3624,
       "XSubSimInput_xy.pyramidGeneralParameters.kx is not set (NULL)"},
      {"a conditioning weight of 0, then the needed z sub-input left out",
       [](XSimInputFixture &f) { f.in.conditioningWeightFactor[0] = 0.0; },
       [](XSimInputFixture &f) { f.setSlot(3, NULL); }, -670,
       "conditioningWeightFactor[0] is 0, not a finite positive number"},
      {"the needed z sub-input left out, then no realization", [](XSimInputFixture &f) { f.setSlot(3, NULL); },
       [](XSimInputFixture &f) { f.in.nrealization = 0; }, -15043, "XSubSimInput_z is not set (NULL)"},
      {"a threshold of 2 in the xy sub-input, then a z sub-input without neighbours",
       [](XSimInputFixture &f) { f.in.XSubSimInput_xy->distanceThreshold[0] = 2.0; },
       [](XSimInputFixture &f) {
         // Freed and cleared, the array is absent and not merely wrong; the earlier fault in the
         // xy sub-input still has to win.
         ZARNFree(f.in.XSubSimInput_z->nneighboringNode);
         f.in.XSubSimInput_z->nneighboringNode = NULL;
       },
       -673, "XSubSimInput_xy.distanceThreshold[0] is 2, above 1"},
  };
  for (const TwoFaults &c : cases) {
    SCOPED_TRACE(c.what);
    for (int nth : {0, 2}) {
      XSimInputFixture fx;
      // The later fault is put in first, so the order of the changes cannot be what decides the
      // report.
      c.second(fx);
      c.first(fx);
      Outcome o = validate(&fx.in, nth);
      EXPECT_EQ(o.ret, 0);
      EXPECT_EQ(o.error, c.error);
      // The path in the text starts at the whole input, which tells an xy sub-input's image from
      // the same image of the z one.
      EXPECT_TRUE(ztest::namesField(c.error, c.field));
    }
  }
}

// In a slot the section mode reads, the sub-input must be of the slot's section type; a slot the
// mode ignores serves no step, so its sub-input is checked on its own section type, warned about
// and not refused, unless it is invalid in itself.
TEST(ValidateXSimInput, ASlotTheModeIgnoresIsNotHeldToItsType) {
  // The mode stays SECTION_XY_Z throughout, so slot 3 is needed while 2 and 5 are ignored.
  struct SlotCase {
    const char *what;
    int slot;
    // Builds the sub-input on demand: the fixture takes it over, and each of the two forms needs
    // its own.
    std::function<ZARN_XSUBSIMINPUT *()> sub;
    int error;
    std::vector<int> warnings;
    const char *field;
  };
  const std::vector<SlotCase> cases = {
      {"the needed z slot holding an xy sub-input", 3, [] { return newSubInput(0); }, -15001, {},
       "XSubSimInput_z.sectionType is 0 (xy), not the type of its slot (3, z)"},
      {"the ignored yz slot holding an xz sub-input", 2, [] { return newSubInput(1); }, 0, {1012}, "<none>"},
      {"the ignored x slot holding a z-line sub-input", 5, [] { return newSubInput(3); }, 0, {1015}, "<none>"},
      {"the ignored yz slot holding a sub-input of no section type", 2, [] { return newSubInput(6); }, -15001, {},
       "XSubSimInput_yz.sectionType is 6"},
      {"the ignored yz slot holding an invalid xz sub-input", 2,
       [] {
         // The type mismatch alone would be tolerated in an ignored slot; the neighbour count of 0
         // is a fault in itself and is refused.
         ZARN_XSUBSIMINPUT *s = newSubInput(1);
         s->nneighboringNode[0] = 0;
         return s;
       },
       -663, {}, "XSubSimInput_yz.nneighboringNode[0] is 0, below 1"},
  };
  for (const SlotCase &c : cases) {
    SCOPED_TRACE(c.what);
    for (int nth : {0, 2}) {
      XSimInputFixture fx;  // SECTION_XY_Z: the xy and z slots are read
      fx.setSlot(c.slot, c.sub());
      Outcome o = validate(&fx.in, nth);
      EXPECT_EQ(o.ret, 0);
      EXPECT_EQ(o.error, c.error);
      // A refused sub-input gives no warning, while a tolerated one gives the number of its slot:
      // 1012 for slot 2, 1015 for slot 5, whatever type it holds.
      EXPECT_EQ(o.warnings, c.warnings);
      EXPECT_EQ(ztest::refusalField(c.error), c.field);
    }
  }

  // The radii of an x-z sub-input are those of its own section type in either slot: along x
  // the x-z plane reaches half the training image (9.5), where a y-z plane would have 1e-5.
  auto radii = [](int mode, int slot) {
    // Validates the same kind of x-z sub-input in the given slot under the given mode and returns
    // its three completed radii by value, since the fixture ends with the call.
    XSimInputFixture fx;
    fx.in.XSectionParameters->XSectionMode = (ZARN_XSECTIONMODE)mode;
    fx.setSlot(slot, newSubInput(1, {20, 1, 20}, SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT));
    EXPECT_EQ(validate(&fx.in).error, 0);
    const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = fx.slot(slot)->searchNeighborhoodParameters[0];
    return std::vector<double>{p.rx, p.ry, p.rz};
  };
  // Slot 1 is read under SECTION_XY_XZ; slot 2 is ignored under SECTION_XY_Z.
  const std::vector<double> needed = radii(SECTION_XY_XZ, 1), ignored = radii(SECTION_XY_Z, 2);
  EXPECT_EQ(ignored, needed);
  // The section has ten nodes along x, whose bound 9 * sqrt(2), about 12.7, is above the (20 - 1)
  // / 2 of the image, so the image decides.
  EXPECT_EQ(ignored[0], 9.5);
}

// One broken field of the xy sub-input per case, in the order of the sub-input's checks.
TEST(ValidateXSubSimInput, RefusesInTheOrderOfTheChecks) {
  // Codes and field names are those of the sub-input; the loop below runs each case through the
  // whole input and through the sub-input alone.
  const std::vector<Case> cases = {
      {"section type 6", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->sectionType = 6; }, 0, -15001,
       "sectionType is 6"},
      // Named by the check of the counts where it knows the arrays' sizes.
      {"one variable more", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->nvar = 2; }, 0, -15002},
      {"no training image", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->ntrainImage = 0; }, 0, -656,
       "ntrainImage is 0, below 1"},
      {"grid flagged as training image, before the image is looked at",
       [](XSimInputFixture &f) {
         // The image is left empty as well, which would be a fault of its own without the flag;
         // the flag is refused first.
         ZARN_XSUBSIMINPUT *s = f.in.XSubSimInput_xy;
         ZARNFreeImage(&s->trainImage[0]);
         // Initialised after the release, so the later clean-up finds an empty image and not freed
         // pointers.
         ZARNInitImage(&s->trainImage[0]);
         s->simGridAsTiFlag[0] = TRUE;
       },
       0, -15005, "simGridAsTiFlag[0] is set"},
      {"training image with two variables",
       [](XSimInputFixture &f) {
         // The replacement image is consistent in itself; it differs from the sub-input in the
         // number of variables, 2 against 1.
         ZARN_XSUBSIMINPUT *s = f.in.XSubSimInput_xy;
         ZARNFreeImage(&s->trainImage[0]);
         ztest::moveImage(&s->trainImage[0], newImage({4, 4, 1}, {"a", "b"}, 0.0));
       },
       0, -655, "trainImage[0].nvar is 2, not nvar (1)"},
      {"pdf on another grid",
       [](XSimInputFixture &f) {
         // The probabilities are correct, 0.5 + 0.5, so the spacing changed on the next line is
         // the fault that is met.
         twoTrainImages(f, 0.5, 0.5);
         f.in.XSubSimInput_xy->pdfTrainImage->grid->sx = 2.0;
       },
       0, -1650, "pdfTrainImage.grid.sx is 2, not 1 as in the simulation grid"},
      {"pdf value below 0", [](XSimInputFixture &f) { twoTrainImages(f, -0.5, 1.5); }, 0, -1652,
       "pdfTrainImage.var[0] is -0.5, below 0"},
      {"pdf value above 1", [](XSimInputFixture &f) { twoTrainImages(f, 1.5, -0.5); }, 0, -1653,
       "pdfTrainImage.var[0] is 1.5, above 1"},
      {"pdf summing to 0.9999", [](XSimInputFixture &f) { twoTrainImages(f, 0.5, 0.4999); }, 0, -1654,
       "pdfTrainImage.var sums to 0.9999 over the training images at node 0, not 1"},
      {"homothety usage 3", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->homothetyUsage = 3; }, 0, -1701,
       "homothetyUsage is 3"},
      {"homothety y ratio 20",
       [](XSimInputFixture &f) {
         // Usage 1 needs a value on all three axes; x and z get the neutral ratio 1, so y alone is
         // out of range.
         ZARN_XSUBSIMINPUT *s = f.in.XSubSimInput_xy;
         s->homothetyUsage = 1;
         s->homothetyXRatioValue = arrayOf<real>({1.0});
         s->homothetyYRatioValue = arrayOf<real>({20.0});
         s->homothetyZRatioValue = arrayOf<real>({1.0});
       },
       0, -1713, "homothetyYRatioValue[0] is 20, above 10"},
      {"rotation dip bounds inverted",
       [](XSimInputFixture &f) {
         ZARN_XSUBSIMINPUT *s = f.in.XSubSimInput_xy;
         // With usage 2 the values come in pairs, lower bound then upper. The azimuth pair 0, 1 is
         // in order; the dip pair 2, 1 is not.
         s->rotationUsage = 2;
         s->rotationAzimuthValue = arrayOf<real>({0.0, 1.0});
         s->rotationDipValue = arrayOf<real>({2.0, 1.0});
         s->rotationPlungeValue = arrayOf<real>({0.0, 0.0});
       },
       0, -1816, "rotationDipValue[1] is 1, below the lower bound 2"},
      {"search neighbourhood with a negative radius",
       [](XSimInputFixture &f) { f.in.XSubSimInput_xy->searchNeighborhoodParameters[0].rx = -1.0; }, 0, -680,
       "searchNeighborhoodParameters[0].rx is -1"},
      {"no neighbour", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->nneighboringNode[0] = 0; }, 0, -663,
       "nneighboringNode[0] is 0, below 1"},
      {"1001 neighbours", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->nneighboringNode[0] = 1001; }, 0, -664,
       "nneighboringNode[0] is 1001, above 1000"},
      {"inequality proportion 1.5", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->maxPropInequalityNode[0] = 1.5; }, 0, -692,
       "maxPropInequalityNode[0] is 1.5, above 1"},
      {"density 0", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->neighboringNodeDensity[0] = 0.0; }, 0, -665,
       "neighboringNodeDensity[0] is 0, below 1e-06"},
      {"threshold 2", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->distanceThreshold[0] = 2.0; }, 0, -673,
       "distanceThreshold[0] is 2, above 1"},
      {"scan fraction 5 without transform drawn per node", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->maxScanFraction[0] = 5.0; }, 0, -675,
       "maxScanFraction[0] is 5, above 1"},
      {"tolerance -1", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->tolerance = -1.0; }, 0, -676,
       "tolerance is -1, below 0"},
      {"101 post-processing paths", [](XSimInputFixture &f) { f.in.XSubSimInput_xy->npostProcessingPathMax = 101; }, 0, -1662,
       "npostProcessingPathMax is 101, above 100"},
      {"post-processing density 0",
       [](XSimInputFixture &f) {
         ZARN_XSUBSIMINPUT *s = f.in.XSubSimInput_xy;
         // One path makes the post-processing arrays count; they are all supplied, and the density
         // is the first of them to be out of range.
         s->npostProcessingPathMax = 1;
         s->postProcessingNneighboringNode = arrayOf<int>({4});
         s->postProcessingNeighboringNodeDensity = arrayOf<double>({0.0});
         s->postProcessingDistanceThreshold = arrayOf<real>({0.1});
         s->postProcessingMaxScanFraction = arrayOf<double>({0.1});
       },
       0, -1665, "postProcessingNeighboringNodeDensity[0] is 0, below 1e-06"},
      {"pyramid levels that no variable has",
       [](XSimInputFixture &f) {
         // The general record announces one level while the only variable still has nlevel 0.
         oneLevelGeneral(f.in.XSubSimInput_xy->pyramidGeneralParameters);
       },
       0, -3655,
       "pyramidGeneralParameters.npyramidLevel is 1, not the largest nlevel of pyramidParameters (0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    XSimInputFixture fx;
    c.mutate(fx);
    Outcome o = validate(&fx.in);
    EXPECT_EQ(o.ret, c.ret);
    EXPECT_EQ(o.error, c.error);
    // Under the slot in the whole input, from the sub-input itself when it is validated alone.
    if (c.field != nullptr) {
      // Validated as part of the whole input, the field is named with its slot in front.
      EXPECT_TRUE(ztest::namesField(c.error, (std::string("XSubSimInput_xy.") + c.field).c_str()));
    }
    // The same broken fixture goes through the sub-input's own entry point, which has to give the
    // same codes but name the field without the slot. 1 is a start value that no case expects.
    int error = 1;
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    EXPECT_EQ(ZARNValidateXSubSimInput(fx.in.XSubSimInput_xy, &fx.in, &pm, ZARNUpdateProgressMonitor0, &error), c.ret);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(ztest::namesField(c.error, c.field));
    // Comes after the last validation of this turn: the fixture is about to be released, and
    // release has to go by the counts the arrays really have.
    fx.in.XSubSimInput_xy->nvar = 1;  // the per-variable arrays hold one entry
    if (fx.in.XSubSimInput_xy->ntrainImage < 1) fx.in.XSubSimInput_xy->ntrainImage = 1;  // its image is released
  }
}

TEST(ValidateXSubSimInput, PassesWhereThePartsAllow) {
  {
    XSimInputFixture fx;  // a node summing to 0.999995 passes; masked nodes are not looked at
    // The sum misses 1 by 0.000005 and passes, while 0.9999 in the refusals above misses it by
    // 0.0001 and does not.
    twoTrainImages(fx, 0.5, 0.499995);
    setMask(fx, {10, 8, 6}, 1.0);
    fx.in.maskImage->var[5] = 0.0;
    // 7 is far above 1 and would be refused at a node that is simulated, but node 5 has just been
    // masked out.
    fx.in.XSubSimInput_xy->pdfTrainImage->var[5] = 7.0;
    EXPECT_EQ(validate(&fx.in).error, 0);
  }
  {
    XSimInputFixture fx;  // one training image: the pdf is not looked at
    // Wrong grid and wrong value at once; with a single training image there is no choice between
    // images for a pdf to govern.
    fx.in.XSubSimInput_xy->pdfTrainImage = newImage({1, 1, 1}, {"p"}, 9.0);
    EXPECT_EQ(validate(&fx.in).error, 0);
  }
  {
    XSimInputFixture fx;  // a scan fraction of 5 with homothety drawn per node
    ZARN_XSUBSIMINPUT *s = fx.in.XSubSimInput_xy;
    // The refusals above reject the same 5 when no transform is drawn per node; here usage 2 draws
    // the ratios between two bounds and the larger fraction is allowed.
    s->maxScanFraction[0] = 5.0;
    s->homothetyUsage = 2;
    s->homothetyXRatioValue = arrayOf<real>({1.0, 2.0});
    s->homothetyYRatioValue = arrayOf<real>({1.0, 2.0});
    // Equal bounds are accepted as a range, here leaving z without scaling.
    s->homothetyZRatioValue = arrayOf<real>({1.0, 1.0});
    EXPECT_EQ(validate(&fx.in).error, 0);
  }
  {
    XSimInputFixture fx;  // no post-processing path: its parameters are not looked at
    // -5 would be out of range if there were a path to use it.
    fx.in.XSubSimInput_xy->postProcessingTolerance = -5.0;
    EXPECT_EQ(validate(&fx.in).error, 0);
  }
}

// Radii on the section grid: the large default of an xy section of a 100 x 50 x 1 grid, and a
// z line, whose default radii across the line are 1e-5.
TEST(ValidateXSubSimInput, RadiiOnTheSectionGrid) {
  // The grid is one layer thick, so an xy section is the whole grid and a z line is a single node.
  XSimInputFixture fx({100, 50, 1});
  fx.in.XSectionParameters->XSectionMode = SECTION_XY_Z;
  fx.setSlot(0, newSubInput(0, {200, 200, 1}, SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT));
  fx.setSlot(3, newSubInput(3, {200, 200, 1}, SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT));
  // The same input is validated three times in a row, serially and then with one and four threads,
  // so later runs also show that completed radii stay as they are.
  for (int nth : {0, 1, 4}) {
    SCOPED_TRACE(nth);
    Outcome o = validate(&fx.in, nth);
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.error, 0);
    const ZARN_SEARCHNEIGHBORHOODPARAMETERS &xy = fx.in.XSubSimInput_xy->searchNeighborhoodParameters[0];
    // Half the training image, (200 - 1) / 2 = 99.5, is smaller than 99 * sqrt(2), about 140, from
    // the 100 nodes along x.
    EXPECT_EQ(xy.rx, 99.5);
    // Along y the section decides: 49 * sqrt(2) is about 69.3, below the 99.5 of the training
    // image. The 1e-5 keeps a node at exactly that distance inside.
    EXPECT_EQ(xy.ry, 49.0 * sqrt(2.0) + 1e-5);
    EXPECT_EQ(xy.rz, 0.0);
    const ZARN_SEARCHNEIGHBORHOODPARAMETERS &z = fx.in.XSubSimInput_z->searchNeighborhoodParameters[0];
    // Across the line the section has one node, so 0 * sqrt(2) + 1e-5 is left.
    EXPECT_EQ(z.rx, 1e-5);
    EXPECT_EQ(z.ry, 1e-5);
    EXPECT_EQ(z.rz, 0.0);  // a z line of one node
  }
}

// Serial and OpenMP forms give the same codes and radii; a second validation gives the same
// radii again and none of the reduction warnings.
TEST(ValidateXSubSimInput, FormsAgreeAndASecondValidationChangesNothing) {
  // Fills a fixture with one sub-input whose radii come from its training image and one with
  // manual radii; called twice, so both forms start from equal inputs.
  auto build = [](XSimInputFixture &fx) {
    fx.setSlot(0, newSubInput(0, {20, 20, 1}, SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT));
    ZARN_XSUBSIMINPUT *z = newSubInput(3, {1, 1, 30});
    // Runs of five equal values along the line: nodes 0 to 4 hold 0, nodes 5 to 9 hold 1, and so
    // on.
    for (int i = 0; i < 30; i++) z->trainImage[0].var[i] = i / 5 % 2;
    z->searchNeighborhoodParameters[0].rx = 50.0;  // manual, larger than the line allows
    z->searchNeighborhoodParameters[0].ry = 0.0;
    // The line has six nodes, so 50 is far beyond its length.
    z->searchNeighborhoodParameters[0].rz = 50.0;
    // The ratios follow from the radii, so reducing a radius also changes what is derived from it.
    z->searchNeighborhoodParameters[0].anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS;
    fx.setSlot(3, z);
  };
  XSimInputFixture serial({10, 8, 6}), parallel({10, 8, 6});
  build(serial);
  build(parallel);
  Outcome a = validate(&serial.in), b = validate(&parallel.in, 3);
  EXPECT_EQ(a.ret, b.ret);
  EXPECT_EQ(a.error, b.error);
  EXPECT_EQ(a.error, 0);
  EXPECT_EQ(a.warnings, b.warnings);
  // Two radii are above what the line allows, rx and rz, and each gives its number; ry is 0 and
  // gives none.
  EXPECT_EQ(a.warnings, (std::vector<int>{25, 27}));
  for (int k : {0, 3}) {
    const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = serial.slot(k)->searchNeighborhoodParameters[0];
    const ZARN_SEARCHNEIGHBORHOODPARAMETERS &q = parallel.slot(k)->searchNeighborhoodParameters[0];
    // Compared with a small tolerance, since the two forms need not round alike.
    EXPECT_NEAR(p.rx, q.rx, 1e-9);
    EXPECT_NEAR(p.ry, q.ry, 1e-9);
    EXPECT_NEAR(p.rz, q.rz, 1e-9);
  }
  // A copy and not a reference: the second validation writes into the same record, and comparing
  // that record with itself would prove nothing.
  const ZARN_SEARCHNEIGHBORHOODPARAMETERS first = serial.in.XSubSimInput_z->searchNeighborhoodParameters[0];
  const ZARN_SEARCHNEIGHBORHOODPARAMETERS firstXY = serial.in.XSubSimInput_xy->searchNeighborhoodParameters[0];
  // The manual radii are cut to the extent of the line: one node across gives 0 + 1e-5, and six
  // nodes along z give 5 + 1e-5.
  EXPECT_EQ(first.rx, 1e-5);
  EXPECT_EQ(first.rz, 5.0 + 1e-5);
  // Completing the radii does not turn the mode into a manual one, so the input still says where
  // they came from.
  EXPECT_EQ(serial.in.XSubSimInput_xy->searchNeighborhoodParameters[0].radiusMode,
            SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT);
  Outcome again = validate(&serial.in);
  EXPECT_EQ(again.error, 0);
  // The radii now lie within the limits, so there is nothing left to reduce and to warn about.
  EXPECT_TRUE(again.warnings.empty());
  const ZARN_SEARCHNEIGHBORHOODPARAMETERS &second = serial.in.XSubSimInput_z->searchNeighborhoodParameters[0];
  EXPECT_EQ(second.rx, first.rx);
  EXPECT_EQ(second.rz, first.rz);
  // The anisotropy ratio was derived from the radii and has to be as stable as they are.
  EXPECT_EQ(second.ax, first.ax);
  EXPECT_EQ(serial.in.XSubSimInput_xy->searchNeighborhoodParameters[0].rx, firstXY.rx);
}

}  // namespace

namespace {

// Ends the validation through its result; -77 stands for any non-zero value a caller might return.
int stopAtWarning(ZARN_PROGRESSMONITOR *) { return -77; }

// Ends it the other way: the result is 0, and the flag in the monitor asks for the stop.
int abortAtWarning(ZARN_PROGRESSMONITOR *pm) {
  pm->abortedJobFlag = TRUE;
  return 0;
}

// A callback's non-zero result and an abort during a warning end the validation as its result.
TEST(ValidateXSimInput, CallbackResultAndAbortEndTheValidation) {
  // The same input is run with both callbacks; a fresh fixture and monitor keep the flag set by
  // the second from lingering.
  for (auto cb : {stopAtWarning, abortAtWarning}) {
    XSimInputFixture fx;
    fx.setSlot(5, newSubInput(5));  // ignored under SECTION_XY_Z: warning 1015
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    // A callback's own value is passed through unchanged, while an abort has the fixed result
    // -1000.
    EXPECT_EQ(ZARNValidateXSimInput(&fx.in, &pm, cb, &error), cb == stopAtWarning ? -77 : -1000);
    // Stored as 0 over the start value 1: being stopped is not a refusal of the input.
    EXPECT_EQ(error, 0);
    // The monitor still holds the number of the warning during which the validation was stopped.
    EXPECT_EQ(pm.warningNumber, 1015);
  }
}

}  // namespace
