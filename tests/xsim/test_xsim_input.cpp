// Cross-section records: init and release of every record, what the release skips, and the
// printed records against reference texts.
#include <gtest/gtest.h>

#include <string>

#include "siminput/siminput_test_util.hpp"
#include "xsim_fixture.hpp"

using ztest::arrayOf;
using ztest::filledArray;
using ztest::printed;
using ztest::XSimInputFixture;

namespace {

// Each record starts as garbage, is initialised, spot-checked and released without having owned
// memory. The second half passes null to Init, Free and Print and expects the code -20, so callers
// get an error value and not a crash.
TEST(XSimRecords, InitThenFreeOfEveryRecordReleasesNothingAndRefusesNull) {
  ZARN_XSIMINPUT in;
  ZARN_XSUBSIMINPUT sub;
  ZARN_XSIMOUTPUT out;
  // With 0x5a in every byte the pointer members start non-null. One that Init failed to clear
  // would reach Free as a wild pointer, which stack memory that happened to be zero could hide.
  memset(&in, 0x5a, sizeof in);
  memset(&sub, 0x5a, sizeof sub);
  memset(&out, 0x5a, sizeof out);
  EXPECT_EQ(ZARNInitXSimInput(&in), 0);
  EXPECT_EQ(ZARNInitXSubSimInput(&sub), 0);
  EXPECT_EQ(ZARNInitXSimOutput(&out), 0);
  EXPECT_EQ(in.simImage, nullptr);
  EXPECT_EQ(in.XSubSimInput_x, nullptr);
  EXPECT_EQ(in.outputSimJob, OUTPUT_SIM_NO_FILE);
  EXPECT_EQ(sub.sectionType, 0);
  EXPECT_EQ(out.outputSectionStepFileName, nullptr);
  EXPECT_EQ(ZARNFreeXSimInput(&in), 0);
  EXPECT_EQ(ZARNFreeXSubSimInput(&sub), 0);
  EXPECT_EQ(ZARNFreeXSimOutput(&out), 0);

  EXPECT_EQ(ZARNInitXSimInput(nullptr), -20);
  EXPECT_EQ(ZARNInitXSubSimInput(nullptr), -20);
  EXPECT_EQ(ZARNInitXSimOutput(nullptr), -20);
  EXPECT_EQ(ZARNFreeXSimInput(nullptr), -20);
  EXPECT_EQ(ZARNFreeXSubSimInput(nullptr), -20);
  EXPECT_EQ(ZARNFreeXSimOutput(nullptr), -20);
  EXPECT_EQ(ZARNPrintXSimInput(nullptr, (char *)"", stdout), -20);
  EXPECT_EQ(ZARNPrintXSubSimInput(nullptr, (char *)"", stdout), -20);
  EXPECT_EQ(ZARNPrintXSimOutput(nullptr, (char *)"", stdout), -20);
}

// There is no assertion here: the test passes when the release gets through. The middle one of
// three training images is flagged as standing for the simulation grid, so the release must free
// entries 0 and 2 and leave the contents of entry 1 alone.
TEST(XSimRecords, FreeSkipsTrainingImagesStandingForTheGrid) {
  ZARN_XSUBSIMINPUT *s = ztest::newSubInput(0);
  ZARNFreeImage(&s->trainImage[0]);
  ZARNFree(s->trainImage);
  ZARNFree(s->simGridAsTiFlag);
  s->ntrainImage = 3;
  s->trainImage = filledArray(3, ZARN_IMAGE());
  s->simGridAsTiFlag = arrayOf<BOOLEAN>({FALSE, TRUE, FALSE});
  ztest::moveImage(&s->trainImage[0], ztest::newImage({3, 2, 1}, {"v0"}, 1.0));
  ztest::moveImage(&s->trainImage[2], ztest::newImage({3, 2, 1}, {"v0"}, 2.0));
  // The flagged entry points at what the record does not own: releasing it would be a fault.
  static ZARN_GRID notOwned;
  // Both pointers lead to static storage, which never came from the allocator. Freeing either
  // would be undefined behaviour, normally an abort, so the test depends on the flag being looked
  // at before the image.
  s->trainImage[1].grid = &notOwned;
  s->trainImage[1].var = (real *)&notOwned;
  ztest::deleteSubInput(s);
}

// Two releases are exercised: the input when fx goes out of scope at the inner brace, which makes
// no assertion of its own, and then an output record whose Free must return 0.
TEST(XSimRecords, FreeOfAWholeInputReleasesSubInputsAndOutputName) {
  {
    XSimInputFixture fx;  // xy and z sub-inputs, section parameters, every array
    fx.in.dataImage = filledArray(2, ZARN_IMAGE());
    fx.in.ndataImage = 2;
    ztest::moveImage(&fx.in.dataImage[0], ztest::newImage({10, 8, 6}, {"v0"}, 1.0));
    ztest::moveImage(&fx.in.dataImage[1], ztest::newImage({10, 8, 6}, {"v0"}, 1.0));
    fx.in.maskImage = ztest::newImage({10, 8, 6}, {"mask"}, 1.0);  // released whatever its flag
    fx.in.outputSectionStepFileName = ztest::textOf("step");
  }
  // The record lives on the stack, so its Free may release what the members point to but not the
  // record itself.
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  out.originalVarIndex = arrayOf<int>({0});
  out.outputSimImage = ztest::newImage({2, 2, 1}, {"v0"}, 0.0);
  out.outputSectionStepFileName = ztest::textOf("steps");
  EXPECT_EQ(ZARNFreeXSimOutput(&out), 0);
}

// A sub-input whose members need no nested print: one variable, one training image standing
// for the grid, homothety values, rotation bounds and manual post-processing.
ZARN_XSUBSIMINPUT *plainSubInput(int sectionType) {
  // The record is on the heap and belongs to the caller, who passes it to deleteSubInput or hands
  // it to an input. Init runs first, so members not set here, such as
  // searchNeighborhoodParameters, keep the state it gave them, and the reference text shows their
  // headings with nothing below.
  ZARN_XSUBSIMINPUT *s = filledArray(1, ZARN_XSUBSIMINPUT());
  ZARNInitXSubSimInput(s);
  s->sectionType = sectionType;
  s->nvar = 1;
  s->ntrainImage = 1;
  // With the flag set, the print writes one fixed line in place of the image, so the image is
  // initialised but needs no grid or values.
  s->simGridAsTiFlag = arrayOf<BOOLEAN>({TRUE});
  s->trainImage = filledArray(1, ZARN_IMAGE());
  ZARNInitImage(&s->trainImage[0]);
  s->homothetyUsage = 1;
  s->homothetyXRatioValue = arrayOf<real>({1.5});
  s->homothetyYRatioValue = arrayOf<real>({2.0});
  s->homothetyZRatioValue = arrayOf<real>({0.5});
  s->rotationUsage = 2;
  s->rotationAzimuthValue = arrayOf<real>({-10.0, 10.0});
  s->rotationDipValue = arrayOf<real>({0.0, 0.0});
  s->rotationPlungeValue = arrayOf<real>({1.0, 2.0});
  // Each array from here on has one entry, for one variable and one training image. The two scan
  // fraction arrays are indexed by training image, the others by variable.
  s->nneighboringNode = arrayOf<int>({24});
  s->maxPropInequalityNode = arrayOf<double>({0.25});
  s->neighboringNodeDensity = arrayOf<double>({1.0});
  s->distanceThreshold = arrayOf<real>({0.05});
  s->maxScanFraction = arrayOf<double>({0.5});
  s->tolerance = 0.1;
  s->npostProcessingPathMax = 1;
  s->postProcessingNneighboringNode = arrayOf<int>({6});
  s->postProcessingNeighboringNodeDensity = arrayOf<double>({1.0});
  s->postProcessingDistanceThreshold = arrayOf<real>({0.02});
  s->postProcessingMaxScanFraction = arrayOf<double>({0.2});
  s->postProcessingTolerance = 0.0;
  return s;
}

// The prefix P: opens each line that is not blank, and values listed under a heading sit three
// blanks further in. Number formats differ by member: ratios and angles have three decimals,
// thresholds and scan fractions six, and 0.25 for the inequality proportion reads 2.50000000E-01.
// The comparison is exact, so a change of spacing in the print must be made here too.
const char *const kPlainSubInputText =
    "P:sectionType: 3 (z section (1D))\n\nP:nvar:   1\n\nP:ntrainImage:   1\n\n"
    "P:simGridAsTiFlag   0: 1\n\n"
    "P:trainImage   0:\nP:simulation grid is set as training image\n\n"
    "P:homothetyUsage: 1\n"
    "P:homothetyXRatioImageFlag: 0\nP:   homothetyXRatioValue:    1.500\n"
    "P:homothetyYRatioImageFlag: 0\nP:   homothetyYRatioValue:    2.000\n"
    "P:homothetyZRatioImageFlag: 0\nP:   homothetyZRatioValue:    0.500\n\n"
    "P:rotationUsage: 2\n"
    "P:rotationAzimuthImageFlag: 0\nP:   rotationAzimuthValue:  -10.000   10.000\n"
    "P:rotationDipImageFlag: 0\nP:   rotationDipValue:    0.000    0.000\n"
    "P:rotationPlungeImageFlag: 0\nP:   rotationPlungeValue:    1.000    2.000\n\n"
    "P:searchNeighborhoodParameters:\n\n"
    "P:nneighboringNode:\nP:   nneighboringNode for variable   0:   24\n\n"
    "P:maxPropInequalityNode:\nP:   maxPropInequalityNode for variable   0: 2.50000000E-01\n\n"
    "P:neighboringNodeDensity:\nP:   neighboringNodeDensity for variable   0: 1.00000000E+00\n\n"
    "P:simAndPathParameters:\n\n"
    "P:distanceThreshold:\nP:   distanceThreshold for variable   0:       0.050000\n\n"
    "P:softProbability:\n\n"
    "P:maxScanFraction:\nP:   maxScanFraction for training image   0:       0.500000\n\n"
    "P:pyramidGeneralParameters:\n\n"
    "P:pyramidParameters:\n\n"
    "P:tolerance:       0.100000\n\n"
    "P:npostProcessingPathMax:   1\n\n"
    "P:postProcessingNneighboringNode:\nP:   postProcessingNneighboringNode for variable   0:    6\n"
    "P:postProcessingNeighboringNodeDensity:\n"
    "P:   postProcessingNeighboringNodeDensity for variable   0: 1.00000000E+00\n"
    "P:postProcessingDistanceThreshold:\nP:   postProcessingDistanceThreshold for variable   0:       0.020000\n"
    "P:postProcessingMaxScanFraction:\n"
    "P:   postProcessingMaxScanFraction for training image   0:       0.200000\n"
    "\nP:postProcessingTolerance:       0.000000\n\n";

TEST(XSimRecords, SubInputPrintEqualsReferenceText) {
  ZARN_XSUBSIMINPUT *s = plainSubInput(3);
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintXSubSimInput(s, (char *)"P:", f), 0); }),
            kPlainSubInputText);

  // No post-processing: nothing after its count but the empty line; an unknown type says so.
  s->npostProcessingPathMax = 0;
  // Named section types run from 0 to 5, so 7 must be labelled as unknown, and the print must
  // still go on to its end.
  s->sectionType = 7;
  const std::string text = printed([&](FILE *f) { ZARNPrintXSubSimInput(s, (char *)"", f); });
  EXPECT_EQ(text.substr(0, 26), "sectionType: 7 (unknown)\n\n");
  // The last 30 characters are the count line with one line break before it and two after. The
  // post-processing arrays are still allocated, so it is the zero count alone that keeps them out.
  EXPECT_EQ(text.substr(text.size() - 30), "\nnpostProcessingPathMax:   0\n\n");
  ztest::deleteSubInput(s);
}

TEST(XSimRecords, OutputPrintEqualsReferenceText) {
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintXSimOutput(&out, (char *)"", f), 0); }),
            "nreal: 0\n\nnvarSimPerReal: 0\n\n"
            "originalVarIndex:\n   UNUSED (NOT ALLOCATED)\n\n"
            "outputSimImage:\n   UNUSED (NOT ALLOCATED)\n\n"
            "nvarSectionType: 0\n\n"
            "outputSectionTypeImage:\n   UNUSED (NOT ALLOCATED)\n"
            "nvarSectionStep: 0\n\n"
            "outputSectionStepImage:\n   UNUSED (NOT ALLOCATED)\n");
  out.nreal = 1;
  out.nvarSimPerReal = 1;
  out.originalVarIndex = arrayOf<int>({0});
  out.outputSimImage = ztest::newImage({2, 1, 1}, {"v0"}, 3.0);
  // The image is first printed by itself, with the three-blank prefix it gets inside the record.
  // The test then depends on where the image appears and not on how ZARNPrintImage formats it.
  const std::string image = printed([&](FILE *f) { ZARNPrintImage(out.outputSimImage, (char *)"   ", f); });
  const std::string text = printed([&](FILE *f) { ZARNPrintXSimOutput(&out, (char *)"", f); });
  EXPECT_NE(text.find("originalVarIndex:\n   originalVarIndex for output variable   0: 0\n\noutputSimImage:\n" +
                      image + "\nnvarSectionType"),
            std::string::npos);
  ZARNFreeXSimOutput(&out);
}

// The global print: the fixed lines, the nested prints with the sub-prefix (the section
// parameters spell a z line with two blanks, the sub-input with one), output names by flag.
TEST(XSimRecords, InputPrintEqualsReferenceText) {
  // A member that already holds a block is freed before its pointer is overwritten, and the
  // replacements are heap blocks too, because they are released together with the rest of the
  // fixture's input.
  XSimInputFixture fx({4, 3, 2});
  ZARN_XSIMINPUT &in = fx.in;
  // After the table is freed its pointer must be null, both for the print to report it as not
  // allocated and to keep a later release from freeing it twice.
  ZARNFreeArray2D((void **)in.formatStringVar);
  in.formatStringVar = nullptr;
  ZARNFree(in.outputVarFlag);
  // ZARNFreeImage releases what the image holds and ZARNFree the image structure itself, so both
  // calls are needed, in this order.
  ZARNFreeImage(in.simImage);
  ZARNFree(in.simImage);
  in.simImage = ztest::newImage({4, 3, 2}, {"a", "b", "c"}, 0.0);
  in.nvar = 3;
  // Two of three variables are written, so the name table has two entries. The print must count
  // flagged variables to find a name: variable 2 takes entry 1, which is "second".
  in.outputVarFlag = arrayOf<BOOLEAN>({TRUE, FALSE, TRUE});
  in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_VARIABLE;
  in.outputSimImageFileName = ztest::nameTable({"first", "second"}, 512);
  in.outputSectionTypeFlag = TRUE;
  in.outputSectionStepFlag = TRUE;
  in.outputSectionStepFileName = ztest::textOf("steps");
  ZARN_XSECTIONPARAMETERS *p = in.XSectionParameters;
  p->XSectionPathMode = SECTION_PATH_MANUAL;
  p->nsection = 1;
  p->sectionType = arrayOf<int>({3});
  p->sectionLoc = arrayOf<int>({5});
  ztest::deleteSubInput(in.XSubSimInput_z);
  in.XSubSimInput_z = plainSubInput(3);
  // Arrays per variable for three variables.
  ZARN_RESCALINGMODE *modes = filledArray(3, RESCALING_NONE);
  modes[1] = RESCALING_MIN_MAX;
  ZARNFree(in.rescalingMode);
  in.rescalingMode = modes;
  // The table holds the addresses of the record's pointer members, so the loop can free each old
  // array and store the new one in the record itself. The shared values bring out the formats: 2.5
  // prints as 2.5 for the rescaling targets and as 2.5000 for the conditioning weight.
  real **reals[5] = {&in.rescalingTargetMin, &in.rescalingTargetMax, &in.rescalingTargetMean,
                     &in.rescalingTargetLength, &in.conditioningWeightFactor};
  for (real **r : reals) {
    ZARNFree(*r);
    *r = arrayOf<real>({1.0, 2.5, 3.0});
  }
  ZARNFree(in.relativeDistanceFlag);
  in.relativeDistanceFlag = arrayOf<BOOLEAN>({FALSE, TRUE, FALSE});
  ZARNFree(in.distanceType);
  in.distanceType = arrayOf<int>({0, 1, 3});
  ZARNFree(in.powerLpDistance);
  in.powerLpDistance = arrayOf<double>({1.0, 1.0, 2.0});
  ZARNFree(in.powerLpDistanceInv);
  in.powerLpDistanceInv = arrayOf<double>({1.0, 1.0, 0.5});

  // Each nested part is printed alone with the prefix that the global print passes down, its own >
  // plus three blanks. These texts are spliced into the expected string, so the literal lines
  // there belong to the global print itself.
  const std::string image = printed([&](FILE *f) { ZARNPrintImage(in.simImage, (char *)">   ", f); });
  const std::string sections = printed([&](FILE *f) { ZARNPrintXSectionParameters(p, 4, 3, (char *)">   ", f); });
  const std::string xy = printed([&](FILE *f) { ZARNPrintXSubSimInput(in.XSubSimInput_xy, (char *)">   ", f); });
  const std::string z = printed([&](FILE *f) { ZARNPrintXSubSimInput(in.XSubSimInput_z, (char *)">   ", f); });
  // Blocks appear in the order xy, xz, yz, z, y, x, and an absent one leaves its heading and a
  // blank line. The simulation name, seed, seed increment and realization count are those the
  // fixture supplies.
  const std::string expected =
      ">consoleAppFlag: 0\n\n>simName: xsim\n\n>simImage:\n" + image + "\n>nvar: 3\n\n" +
      ">outputVarFlag:\n>   outputVarFlag for variable   0: 1\n>   outputVarFlag for variable   1: 0\n"
      ">   outputVarFlag for variable   2: 1\n\n"
      ">formatStringVar:\n>   UNUSED (NOT ALLOCATED)\n\n"
      ">outputSimJob: OUTPUT_SIM_ONE_FILE_PER_VARIABLE\n"
      ">   outputSimImageFileName   0 (for variable   0): first\n"
      ">   outputSimImageFileName   1 (for variable   2): second\n\n"
      ">outputSectionTypeFlag: 1\n>outputSectionTypeFileName:\n\n"
      ">outputSectionStepFlag: 1\n>outputSectionStepFileName: steps\n\n"
      ">outputReportFlag: 0\n\n"
      ">ndataImage:   0\n\n>ndataPointSet:   0\n\n>maskImageFlag: 0\n\n"
      ">trainValueRangeExtensionMax:       0.000000\n\n>normalizingType: NORMALIZING_LINEAR\n\n"
      ">rescalingMode:\n>   rescalingMode for variable   0: RESCALING_NONE\n"
      ">   rescalingMode for variable   1: RESCALING_MIN_MAX\n>   rescalingMode for variable   2: RESCALING_NONE\n\n"
      ">rescalingTargetMin:\n>   rescalingTargetMin for variable      0 : 1\n"
      ">   rescalingTargetMin for variable      1 : 2.5\n>   rescalingTargetMin for variable      2 : 3\n\n"
      ">rescalingTargetMax:\n>   rescalingTargetMax for variable      0 : 1\n"
      ">   rescalingTargetMax for variable      1 : 2.5\n>   rescalingTargetMax for variable      2 : 3\n\n"
      ">rescalingTargetMean:\n>   rescalingTargetMean for variable     0 : 1\n"
      ">   rescalingTargetMean for variable     1 : 2.5\n>   rescalingTargetMean for variable     2 : 3\n\n"
      ">rescalingTargetLength:\n>   rescalingTargetLength for variable   0 : 1\n"
      ">   rescalingTargetLength for variable   1 : 2.5\n>   rescalingTargetLength for variable   2 : 3\n\n"
      ">relativeDistanceFlag:\n>   relativeDistanceFlag for variable    0 : 0\n"
      ">   relativeDistanceFlag for variable    1 : 1\n>   relativeDistanceFlag for variable    2 : 0\n\n"
      ">distanceType:\n>   distanceType for variable            0 : 0\n"
      ">   distanceType for variable            1 : 1\n>   distanceType for variable            2 : 3\n\n"
      ">powerLpDistance:\n>   powerLpDistance for variable         0 :   1.000000\n"
      ">   powerLpDistance for variable         1 :   1.000000\n>   powerLpDistance for variable         2 :   2.000000\n\n"
      ">powerLpDistanceInv:\n>   powerLpDistanceInv for variable      0 :   1.000000\n"
      ">   powerLpDistanceInv for variable      1 :   1.000000\n>   powerLpDistanceInv for variable      2 :   0.500000\n\n"
      ">conditioningWeightFactor\n>   conditioningWeightFactor for variable   0: 1.0000\n"
      ">   conditioningWeightFactor for variable   1: 2.5000\n>   conditioningWeightFactor for variable   2: 3.0000\n\n"
      ">XSectionParameters:\n" + sections + "\n" +
      ">XSubSimInput_xy:\n" + xy + "\n>XSubSimInput_xz:\n\n>XSubSimInput_yz:\n\n>XSubSimInput_z:\n" + z +
      "\n>XSubSimInput_y:\n\n>XSubSimInput_x:\n\n"
      ">seed         :        444\n>seedIncrement:          1\n\n>nrealization: 1\n";
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintXSimInput(&in, (char *)">", f), 0); }), expected);
  // The nested texts were matched above only against the same print functions, so their wording is
  // checked here against literals. The 38 characters for z run through the blank line to the next
  // prefix.
  EXPECT_NE(sections.find("(z section  (1D))"), std::string::npos);
  EXPECT_EQ(z.substr(0, 38), ">   sectionType: 3 (z section (1D))\n\n>");
  // A sub-input printed from the global record has its nested records indented by six blanks.
  EXPECT_NE(xy.find("\n>      "), std::string::npos);
}

}  // namespace
