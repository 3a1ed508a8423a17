// Pyramid parameter records: the text blocks, the default factors, copies, validation and
// prints.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "siminput/zarn_siminput.h"
#include "core/memory.h"
#include "refusal_field.hpp"
#include "siminput/sim_input_fixture.hpp"
#include "siminput_test_util.hpp"

using ztest::printed;
using ztest::refusalField;
using ztest::TextFile;

namespace {

using GeneralAscii = ztest::Owned<ZARN_PYRAMIDGENERALPARAMETERSASCII, ZARNInitPyramidGeneralParametersASCII,
                                  ZARNFreePyramidGeneralParametersASCII>;
using General =
    ztest::Owned<ZARN_PYRAMIDGENERALPARAMETERS, ZARNInitPyramidGeneralParameters, ZARNFreePyramidGeneralParameters>;
using PerVariable = ztest::Owned<ZARN_PYRAMIDPARAMETERS, ZARNInitPyramidParameters, ZARNFreePyramidParameters>;

// Returns the reader's own code, so the tests can check failures as well as successes. The stream
// ends with the function while the record stays with the caller.
int readGeneral(ZARN_PYRAMIDGENERALPARAMETERSASCII *a, const std::string &text) {
  TextFile t(text);
  return ZARNReadPyramidGeneralParametersASCII(a, t.f);
}

int readVariable(ZARN_PYRAMIDPARAMETERS *p, const std::string &text) {
  TextFile t(text);
  return ZARNReadPyramidParameters(p, t.f);
}

// Reads a general block and converts it.
void convert(const std::string &text, ZARN_PYRAMIDGENERALPARAMETERS *p) {
  // The text record is freed on return, so the factors in p have to be its own. A failed ASSERT
  // leaves this helper but not the calling test.
  GeneralAscii a;
  ASSERT_EQ(readGeneral(a.get(), text), 0) << text;
  ASSERT_EQ(ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters(a.get(), p), 0);
}

// Copying into a vector lets one comparison cover length and content and print both sides on
// failure. The caller must pass an n that the array really holds.
std::vector<real> values(const real *a, int n) { return std::vector<real>(a, a + n); }

// The leading blank lets these texts be appended straight to a mode name. The reader expects the
// three settings in a fixed order: neighbours, threshold, scan fraction.
const std::string kScanDefault = " PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_DEFAULT";
const std::string kDefaults =
    " PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT PYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT" + kScanDefault;

// With n levels, the hierarchical mode has 4n + 1 neighbour and threshold factors and n + 1 scan
// factors, hence 9 and 3 here. The first eight are four per level and the ninth belongs to the
// coarsest level.
TEST(PyramidGeneralParameters, DefaultFactorsOfTheWorkedExample) {
  General p;
  convert("2 // levels\n 2 2 1\n 2 2 1\n PYRAMID_SIM_HIERARCHICAL" + kDefaults, p.get());
  EXPECT_EQ(p->npyramidLevel, 2);
  EXPECT_EQ(p->pyramidSimulationMode, PYRAMID_SIM_HIERARCHICAL);
  EXPECT_EQ(values(p->factorNneighboringNode, 9),
            (std::vector<real>{0.5, 0.5, 1.0 / 12.0, 0.25, 0.5, 0.5, 1.0 / 6.0, 0.5, 1.0}));
  EXPECT_EQ(values(p->factorDistanceThreshold, 9), std::vector<real>(9, 1.0));
  // These fit the product of the reduction steps, 2 * 2 * 1 = 4 per level, held at 5: level 0 has
  // 1, level 1 has 4, and level 2 would have 16 and gets 5.
  EXPECT_EQ(values(p->factorMaxScanFraction, 3), (std::vector<real>{1.0, 4.0, 5.0}));
  // A step of level 1 along x and one of level 0 along z check that the triplets are split into
  // one array per axis.
  EXPECT_EQ(p->kx[1], 2);
  EXPECT_EQ(p->kz[0], 1);
}

TEST(PyramidGeneralParameters, DefaultFactorsOfTheOneByOneMode) {
  // The expected scan factor follows the product of the steps, with a step of 0 counting as 1 and
  // a ceiling of 5: "0 3 0" gives 3, while "3 3 3" would give 27 and gets 5.
  const struct {
    const char *steps;
    real scan;
  } cases[] = {{"2 2 1", 4.0}, {"0 1 1", 1.0}, {"3 3 3", 5.0}, {"0 3 0", 3.0}, {"5 1 0", 5.0}};
  for (const auto &k : cases) {
    General p;
    convert(std::string("1 ") + k.steps + " PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE" + kDefaults, p.get());
    // In this mode there is one factor for each level, the finest included, so one reduction makes
    // two factors. The neighbours are shared equally, 1/2 each.
    EXPECT_EQ(values(p->factorNneighboringNode, 2), (std::vector<real>{0.5, 0.5})) << k.steps;
    EXPECT_EQ(values(p->factorDistanceThreshold, 2), (std::vector<real>{1.0, 1.0}));
    EXPECT_EQ(values(p->factorMaxScanFraction, 2), (std::vector<real>{1.0, k.scan})) << k.steps;
  }
  General three;
  convert("2 1 1 1 2 2 2 PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE" + kDefaults, three.get());
  EXPECT_EQ(values(three->factorNneighboringNode, 3), std::vector<real>(3, 1.0 / 3.0));
  // The first reduction, 1 1 1, changes nothing, so level 1 keeps a factor of 1. The second
  // multiplies by 8, which is held at 5.
  EXPECT_EQ(values(three->factorMaxScanFraction, 3), (std::vector<real>{1.0, 1.0, 5.0}));
}

TEST(PyramidGeneralParameters, DefaultNeighbourFactorsOfOneLevel) {
  General p;
  convert("1 2 2 2 PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION" + kDefaults, p.get());
  // The expansion mode uses the same layout as the hierarchical one: four factors for the single
  // level and a last one for the coarsest.
  EXPECT_EQ(values(p->factorNneighboringNode, 5), (std::vector<real>{0.5, 0.5, 0.5 / 3.0, 0.5, 1.0}));
  EXPECT_EQ(values(p->factorMaxScanFraction, 2), (std::vector<real>{1.0, 5.0}));
}

TEST(PyramidGeneralParameters, ManualFactorsAreCopied) {
  General p;
  // The three settings are independent of each other: two are manual and the threshold stays on
  // its default. A manual list must hold the number of factors that the mode asks for, here 5 and
  // 2.
  convert("1 2 2 1 PYRAMID_SIM_HIERARCHICAL"
          " PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL 0.1 0.2 0.3 0.4 0.5"
          " PYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT"
          " PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_MANUAL 2 3",
          p.get());
  EXPECT_EQ(values(p->factorNneighboringNode, 5), (std::vector<real>{0.1, 0.2, 0.3, 0.4, 0.5}));
  EXPECT_EQ(values(p->factorDistanceThreshold, 5), std::vector<real>(5, 1.0));
  EXPECT_EQ(values(p->factorMaxScanFraction, 2), (std::vector<real>{2.0, 3.0}));
}

TEST(PyramidGeneralParameters, NoneModeReadsOnlyTheScanFactorsAndConvertsWithoutFactors) {
  GeneralAscii a;
  // With PYRAMID_SIM_NONE the text goes straight from the mode to the scan setting. The setting
  // mode 1 checked below stands for MANUAL.
  ASSERT_EQ(readGeneral(a.get(), "1 2 2 1 PYRAMID_SIM_NONE PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_MANUAL 1 2"), 0);
  EXPECT_EQ(a->factorNneighboringNode, nullptr);
  EXPECT_EQ(a->factorMaxScanFractionSettingMode, 1);
  General p;
  // The reduction steps survive the conversion, but the scan factors that were read, 1 and 2, do
  // not appear in the result.
  ASSERT_EQ(ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters(a.get(), p.get()), 0);
  EXPECT_EQ(p->npyramidLevel, 1);
  // The steps have to exist although no factor does, because the level count is 1.
  ASSERT_NE(p->kx, nullptr);
  EXPECT_EQ(p->factorNneighboringNode, nullptr);
  EXPECT_EQ(p->factorDistanceThreshold, nullptr);
  EXPECT_EQ(p->factorMaxScanFraction, nullptr);
}

TEST(PyramidGeneralParameters, ReadingErrorsGiveTheCodeOfTheItem) {
  // One complete level of steps with a closing blank, so that the mode name can follow directly.
  const std::string head = "1 2 2 1 ";
  // The first item that is missing or unreadable sets the code. "2 2 2 1 2" lacks the y step of
  // its second level and gives -3603, just as a missing y step of the first level does. Level
  // counts of 0 and below end the reading without an error.
  const struct {
    std::string text;
    int code;
  } cases[] = {
      {"0 everything after is ignored", 0},
      {"-2", 0},
      {"", -3600},
      {"x", -3600},
      {"1", -3602},
      {"1 2", -3603},
      {"1 2 2", -3604},
      {"2 2 2 1 2", -3603},
      {head, -3601},
      {head + "PYRAMID_SIM_FOO", -3601},
      {head + "pyramid_sim_none", -3601},
      {head + "PYRAMID_SIM_NONEX", -3601},
      {head + std::string(300, 'P'), -3601},
      {head + "PYRAMID_SIM_NONE", -3592},
      {head + "PYRAMID_SIM_NONE PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT", -3592},
      {head + "PYRAMID_SIM_NONE" + kScanDefault, 0},
      {head + "PYRAMID_SIM_NONE PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_MANUAL 1", -3597},
      {head + "PYRAMID_SIM_HIERARCHICAL", -3590},
      {head + "PYRAMID_SIM_HIERARCHICAL PYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT", -3590},
      {head + "PYRAMID_SIM_HIERARCHICAL PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL 1 2 3 4", -3595},
      {head + "PYRAMID_SIM_HIERARCHICAL PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT", -3591},
      {head + "PYRAMID_SIM_HIERARCHICAL PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT "
              "PYRAMID_THRESHOLD_ADAPTING_FACTOR_MANUAL 1 2 3 4 x",
       -3596},
      {head + "PYRAMID_SIM_HIERARCHICAL PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT "
              "PYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT",
       -3592},
      {head + "PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL 1 2 "
              "PYRAMID_THRESHOLD_ADAPTING_FACTOR_MANUAL 1 2 PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_MANUAL 1 2",
       0},
      {head + "PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE" + kDefaults, 0},
  };
  for (const auto &k : cases) {
    GeneralAscii a;
    // Each text gets a new record, so a partial read of one case leaves nothing behind for the
    // next.
    EXPECT_EQ(readGeneral(a.get(), k.text), k.code) << '"' << k.text << '"';
  }
}

TEST(PyramidGeneralParameters, Validation) {
  // Two levels with default factors give arrays of 2, 9 and 3 elements, which the indices used
  // below rely on.
  const std::string valid = "2 2 2 1 2 2 1 PYRAMID_SIM_HIERARCHICAL" + kDefaults;
  General p;
  convert(valid, p.get());
  int error;
  // the code, and the field the refusal names
  auto check = [&](int expected, const std::string &what) {
    // Starting from 1 means that a validator that does not write the error cannot pass for valid.
    error = 1;
    ZARNClearRefusalField();
    // The function returns 0 even when it refuses the record; the refusal is in the error argument
    // alone.
    EXPECT_EQ(ZARNValidatePyramidGeneralParameters(p.get(), NULL, NULL, &error), 0);
    EXPECT_EQ(error, expected) << what;
    // For a refusal, the second argument has to equal the text of the refused field. For a valid
    // record it is just a label for the failure message.
    if (expected != 0) {
      EXPECT_EQ(refusalField(expected), what);
    }
  };
  check(0, "valid");

  // The pointers lead into the arrays of p, so the tables must be built after the conversion has
  // allocated them and are of use only while those arrays stay in place.
  struct IntCase {
    int *field;
    int value;
    int code;
    const char *named;
  };
  // Each axis has one code for a negative step and another for a step above 5. Indices 0 and 1 are
  // both used, so a check that looked at the first level alone would be noticed.
  const IntCase steps[] = {{&p->kx[1], -1, -3624, "kx[1] is -1"},        {&p->kx[0], 6, -3625, "kx[0] is 6, above 5"},
                           {&p->ky[1], -1, -3626, "ky[1] is -1"},        {&p->ky[0], 6, -3627, "ky[0] is 6, above 5"},
                           {&p->kz[0], -1, -3628, "kz[0] is -1"},        {&p->kz[1], 6, -3629, "kz[1] is 6, above 5"}};
  for (const auto &k : steps) {
    // The value is put back after the check, so that a later case meets its own fault and not this
    // one.
    int saved = *k.field;
    *k.field = k.value;
    check(k.code, k.named);
    *k.field = saved;
  }
  struct RealCase {
    real *field;
    real value;
    int code;
    const char *named;
  };
  // The neighbour factors go from 1e-6 to 100 and the other two kinds from 1e-6 to 1e6. The upper
  // bounds are tested as valid for the neighbour and scan factors. A NaN gets the code of a value
  // that is too small.
  const RealCase factors[] = {
      {&p->factorNneighboringNode[8], 150.0, -3618, "factorNneighboringNode[8] is 150, above 100"},
      {&p->factorNneighboringNode[3], 0.0, -3617, "factorNneighboringNode[3] is 0, below 1e-06"},
      {&p->factorNneighboringNode[0], NAN, -3617, "factorNneighboringNode[0] is nan"},
      {&p->factorNneighboringNode[2], 100.0, 0, "a factor of 100"},
      {&p->factorDistanceThreshold[4], 1e-7, -3619, "factorDistanceThreshold[4] is 1e-07, below 1e-06"},
      {&p->factorDistanceThreshold[8], 2e6, -3620, "factorDistanceThreshold[8] is 2000000, above 1000000"},
      {&p->factorMaxScanFraction[0], 0.0, -3651, "factorMaxScanFraction[0] is 0, below 1e-06"},
      {&p->factorMaxScanFraction[2], 2e6, -3652, "factorMaxScanFraction[2] is 2000000, above 1000000"},
      {&p->factorMaxScanFraction[2], 1e6, 0, "a scan factor of 1e6"},
  };
  for (const auto &k : factors) {
    real saved = *k.field;
    *k.field = k.value;
    check(k.code, k.named);
    *k.field = saved;
  }
  // The neighbour factor of an index is checked before the threshold factor of that index.
  p->factorNneighboringNode[5] = 200.0;
  // Index 5 is now wrong in both arrays, and the neighbour factor of 200 is the one reported, with
  // -3618 and not the threshold's -3619.
  p->factorDistanceThreshold[5] = 0.0;
  check(-3618, "factorNneighboringNode[5] is 200, above 100");
  p->factorNneighboringNode[5] = 0.5;
  p->factorDistanceThreshold[5] = 1.0;

  // The values are written as bytes because 4 and -1 are outside the enumeration. The loop ends
  // with -1 in place, and the check after it depends on that.
  for (int mode : {0, 4, -1}) {
    memcpy(&p->pyramidSimulationMode, &mode, sizeof(int));
    check(-3623, "pyramidSimulationMode is " + std::to_string(mode));
  }
  // a wrong mode is met before the absent scan factors
  double *scan = p->factorMaxScanFraction;
  p->factorMaxScanFraction = NULL;
  check(-3623, "pyramidSimulationMode is -1");
  // The mode must be valid again before the next check, or -3623 would hide the refusal of the
  // missing scan factors.
  p->pyramidSimulationMode = PYRAMID_SIM_HIERARCHICAL;

  // A missing array gets the same code as a value that is too small; the text of the field tells
  // the two apart.
  check(-3651, "factorMaxScanFraction is not set (NULL)");
  p->factorMaxScanFraction = scan;
  int *ky = p->ky;
  // Arrays are set to NULL one at a time and put back, since the record still has to release them
  // at the end.
  p->ky = NULL;
  check(-3626, "ky is not set (NULL)");
  p->ky = ky;
  double *neighbours = p->factorNneighboringNode;
  p->factorNneighboringNode = NULL;
  check(-3617, "factorNneighboringNode is not set (NULL)");
  p->factorNneighboringNode = neighbours;

  p->npyramidLevel = -1;
  check(-3621, "npyramidLevel is -1");
  // The arrays hold two levels, yet the refusal names the count and no array element.
  p->npyramidLevel = 11;
  check(-3622, "npyramidLevel is 11, above 10");
  p->npyramidLevel = 0;
  check(0, "no pyramid");
  p->npyramidLevel = 2;
  // A valid verdict at the end shows that the changes made along the way have been undone.
  check(0, "restored");
}

TEST(PyramidGeneralParameters, CopyIsDeep) {
  General src;
  convert("2 2 2 1 2 2 1 PYRAMID_SIM_HIERARCHICAL" + kDefaults, src.get());
  General dst;
  ASSERT_EQ(ZARNCopyPyramidGeneralParameters(dst.get(), src.get()), 0);
  EXPECT_EQ(dst->npyramidLevel, 2);
  EXPECT_EQ(dst->pyramidSimulationMode, PYRAMID_SIM_HIERARCHICAL);
  // A different address shows that the array was duplicated. Sharing it would make both records
  // release the same memory.
  EXPECT_NE(dst->kx, src->kx);
  EXPECT_EQ(dst->ky[1], 2);
  EXPECT_EQ(values(dst->factorNneighboringNode, 9), values(src->factorNneighboringNode, 9));
  EXPECT_EQ(values(dst->factorDistanceThreshold, 9), values(src->factorDistanceThreshold, 9));
  EXPECT_EQ(values(dst->factorMaxScanFraction, 3), values(src->factorMaxScanFraction, 3));

  // An unknown mode copies the steps and no factor.
  src->pyramidSimulationMode = PYRAMID_SIM_NONE;
  General none;
  ASSERT_EQ(ZARNCopyPyramidGeneralParameters(none.get(), src.get()), 0);
  EXPECT_NE(none->kz, nullptr);
  EXPECT_EQ(none->factorMaxScanFraction, nullptr);

  General empty, emptyCopy;
  // With no levels there is nothing to allocate, and the copy succeeds with NULL arrays.
  ASSERT_EQ(ZARNCopyPyramidGeneralParameters(emptyCopy.get(), empty.get()), 0);
  EXPECT_EQ(emptyCopy->kx, nullptr);
}

TEST(PyramidGeneralParameters, PrintOfTheRecordAndItsTextForm) {
  General p;
  convert("2 2 2 1 2 2 1 PYRAMID_SIM_HIERARCHICAL" + kDefaults, p.get());
  // Factors are printed with three decimals, so 1/12 appears as 0.083 and 1/6 as 0.167. Each level
  // line shows its four factors in array order, and the coarsest level has its single last one.
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidGeneralParameters(p.get(), "* ", f), 0); }),
            "* npyramidLevel: 2\n"
            "* Reduction factors (kx, ky, kz):\n"
            "*    for level  0:  2,  2,  1\n"
            "*    for level  1:  2,  2,  1\n"
            "* Pyramid simulation mode (pyramidSimulationMode): PYRAMID_SIM_HIERARCHICAL\n"
            "* Pyramid factor for maximal number of neighboring nodes (factorNneighboringNode):\n"
            "*    ...for level  0: 0.500, 0.500 (a - cond / sim), 0.083, 0.250 (b - cond / sim)\n"
            "*    ...for level  1: 0.500, 0.500 (a - cond / sim), 0.167, 0.500 (b - cond / sim)\n"
            "*    ...for coarsest level ( 2): 1.000 (b)\n"
            "* Pyramid factor for distance threshold (factorDistanceThreshold):\n"
            "*    ...for level  0: 1.000, 1.000 (a - cond / sim), 1.000, 1.000 (b - cond / sim)\n"
            "*    ...for level  1: 1.000, 1.000 (a - cond / sim), 1.000, 1.000 (b - cond / sim)\n"
            "*    ...for coarsest level ( 2): 1.000 (b)\n"
            "* Pyramid factor for maximal scan fraction (factorMaxScanFraction):\n"
            "*    factor for pyramid level          0: 1.000\n"
            "*    factor for pyramid level          1: 4.000\n"
            "*    factor for pyramid level          2: 5.000\n"
            "\n");

  GeneralAscii a;
  // One manual setting among defaults shows the difference: the factors are printed after the
  // manual setting, while a default prints the name of its setting alone, as no factor exists
  // before the conversion.
  ASSERT_EQ(readGeneral(a.get(), "1 2 2 1 PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL "
                                 "0.25 0.75 PYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT" +
                                     kScanDefault),
            0);
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidGeneralParametersASCII(a.get(), "", f), 0); }),
            "npyramidLevel: 1\n"
            "Reduction factors (kx, ky, kz):\n"
            "   for level  0:  2,  2,  1\n"
            "Pyramid simulation mode (pyramidSimulationMode): PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE\n"
            "Setting mode for factor (factorNneighboringNodeSettingMode): PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL\n"
            "Pyramid factor for maximal number of neighboring nodes (factorNneighboringNode):\n"
            "   factor for pyramid level          0: 0.250\n"
            "   factor for pyramid level          1: 0.750\n"
            "Setting mode for factor (factorDistanceThresholdSettingMode): PYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT\n"
            "Setting mode for factor (factorMaxScanFractionSettingMode): "
            "PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_DEFAULT\n"
            "\n");

  General none;
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintPyramidGeneralParameters(none.get(), "", f); }),
            "npyramidLevel: 0 (no use of pyramid)\n"
            "Pyramid simulation mode (pyramidSimulationMode): PYRAMID_SIM_NONE\n"
            "\n");
}

// The print comes before validation in a run: a level count raised above the arrays it was
// given prints what they hold and never reads beyond, at most the largest valid count (10) of
// levels, and no more than the blocks hold when their sizes are kept.
TEST(PyramidGeneralParameters, PrintOfALevelCountAboveTheArraysItWasGiven) {
  const int nmax = ZARN_PYRAMID_NLEVEL_MAX;
  General p;
  p->npyramidLevel = nmax;
  p->pyramidSimulationMode = PYRAMID_SIM_HIERARCHICAL;
  // The arrays match ten levels: 10 steps per axis, 4 * 10 + 1 = 41 neighbour and threshold
  // factors, and 11 scan factors. They are handed to the record, which releases them.
  p->kx = ztest::filledArray(nmax, 2);
  p->ky = ztest::filledArray(nmax, 2);
  p->kz = ztest::filledArray(nmax, 1);
  p->factorNneighboringNode = ztest::filledArray(4 * nmax + 1, 0.5);
  p->factorDistanceThreshold = ztest::filledArray(4 * nmax + 1, (real)1.0);
  p->factorMaxScanFraction = ztest::filledArray(nmax + 1, 1.0);
  // The lambda refers to p, so each call prints the level count that is set at that moment.
  auto print = [&] {
    return printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidGeneralParameters(p.get(), "", f), 0); });
  };
  const std::string valid = print();
  for (int n : {nmax + 1, 1000, INT_MAX}) {
    p->npyramidLevel = n;
    std::string expected = valid;
    // Just the first line may change, from "npyramidLevel: 10" to 11, 1000 or the largest int. The
    // rest has to stay identical, which means that the print stops at ten levels whatever the
    // count says.
    expected.replace(0, expected.find('\n'), "npyramidLevel: " + std::to_string(n));
    EXPECT_EQ(print(), expected) << n;
  }

  PerVariable v;
  v->nlevel = nmax;
  v->pyramidType = PYRAMID_CONTINUOUS;
  v->outputLevelFlag = ztest::filledArray<BOOLEAN>(nmax, TRUE);
  const std::string flags = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidParameters(v.get(), "", f), 0); });
  // The same check for the record of one variable: 15 levels are announced, ten flags are held,
  // and ten are printed.
  v->nlevel = nmax + 5;
  std::string expected = flags;
  expected.replace(0, expected.find('\n'), "nlevel: " + std::to_string(nmax + 5));
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidParameters(v.get(), "", f), 0); }), expected);

  // With the sizes of the blocks kept, as the Python module keeps them, a count raised above the
  // arrays is refused with the code of a level count too large, and nothing is printed.
  ZARNKeepBlockSizes();
  // The record is built after the sizes began to be kept, so that the sizes of its blocks are
  // known when it is printed.
  General two;
  convert("2 2 2 1 2 2 1 PYRAMID_SIM_HIERARCHICAL" + kDefaults, two.get());
  EXPECT_NE(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidGeneralParameters(two.get(), "", f), 0); }), "");
  // Five is within the limit of ten but above the two levels allocated, so the limit alone would
  // not stop the print from reading too far.
  two->npyramidLevel = 5;
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidGeneralParameters(two.get(), "", f), -3622); }), "");
  PerVariable one;
  one->nlevel = 1;
  one->pyramidType = PYRAMID_CONTINUOUS;
  one->outputLevelFlag = ztest::filledArray<BOOLEAN>(1, TRUE);
  EXPECT_NE(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidParameters(one.get(), "", f), 0); }), "");
  one->nlevel = 4;
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidParameters(one.get(), "", f), -3631); }), "");
}

TEST(PyramidParameters, ReadingAndItsErrors) {
  // The flags have to be 0 or 1 and there must be one per level: 2, -1 and a missing second flag
  // all give -3609. The custom type reads its classes before the flags, with codes of its own for
  // the class count, the interval count and the two bounds.
  const struct {
    const char *text;
    int code;
  } cases[] = {
      {"0 ignored", 0},
      {"-1", 0},
      {"", -3610},
      {"a", -3610},
      {"1", -3611},
      {"1 PYRAMID_FOO", -3611},
      {"1 PYRAMID_CONTINUOUS", -3609},
      {"1 PYRAMID_CONTINUOUS 2", -3609},
      {"1 PYRAMID_CONTINUOUS -1", -3609},
      {"2 PYRAMID_CONTINUOUS 1", -3609},
      {"2 PYRAMID_CONTINUOUS 1 0", 0},
      {"1 PYRAMID_CATEGORICAL_CUSTOM", -3613},
      {"1 PYRAMID_CATEGORICAL_CUSTOM 0", -3613},
      {"1 PYRAMID_CATEGORICAL_CUSTOM 1 0", -3614},
      {"1 PYRAMID_CATEGORICAL_CUSTOM 1 1", -3615},
      {"1 PYRAMID_CATEGORICAL_CUSTOM 1 1 0", -3616},
      {"1 PYRAMID_CATEGORICAL_CUSTOM 1 1 0 1", -3609},
      {"1 PYRAMID_CATEGORICAL_CUSTOM 1 1 0 1 1", 0},
  };
  for (const auto &k : cases) {
    PerVariable p;
    EXPECT_EQ(readVariable(p.get(), k.text), k.code) << '"' << k.text << '"';
  }

  PerVariable p;
  ASSERT_EQ(readVariable(p.get(), "3 PYRAMID_CATEGORICAL_TO_CONTINUOUS 1 0 1"), 0);
  EXPECT_EQ(p->nlevel, 3);
  EXPECT_EQ(p->pyramidType, PYRAMID_CATEGORICAL_TO_CONTINUOUS);
  EXPECT_EQ(p->classOfValues, nullptr);
  // The flags are compared as bytes with an explicit length, because the 0 in the middle would end
  // an ordinary string.
  EXPECT_EQ(std::string(p->outputLevelFlag, 3), std::string("\1\0\1", 3));
}

// The error and the return value are kept apart: a refusal shows in the error, an aborted job in
// the return value.
int validateVariable(ZARN_PYRAMIDPARAMETERS *p, ZARN_PROGRESSMONITOR *pm = NULL, int *ret = NULL) {
  int error = 12345;
  int r = ZARNValidatePyramidParameters(p, pm, NULL, &error);
  if (ret != NULL) *ret = r;
  return error;
}

TEST(PyramidParameters, Validation) {
  // The record is freed when the lambda returns, and the refused field is read after that, so its
  // text must not depend on the record.
  auto readAndValidate = [](const std::string &text) {
    PerVariable p;
    EXPECT_EQ(readVariable(p.get(), text), 0) << text;
    ZARNClearRefusalField();
    return validateVariable(p.get());
  };
  // Reading accepts PYRAMID_NONE with two levels; it is validation that finds the two at odds.
  EXPECT_EQ(readAndValidate("2 PYRAMID_NONE 0 1"), -3633);
  EXPECT_EQ(refusalField(-3633), "pyramidType is 0 (PYRAMID_NONE), with nlevel 2");
  EXPECT_EQ(readAndValidate("2 PYRAMID_CATEGORICAL_AUTO 0 1"), 0);
  EXPECT_EQ(readAndValidate("0"), 0);
  // Eleven flags are given so that reading succeeds and the level count is what validation
  // refuses.
  EXPECT_EQ(readAndValidate("11 PYRAMID_CONTINUOUS 0 0 0 0 0 0 0 0 0 0 0"), -3631);
  EXPECT_EQ(refusalField(-3631), "nlevel is 11, above 10");
  // the classes' refusals keep their field under the pyramid's codes
  EXPECT_EQ(readAndValidate("1 PYRAMID_CATEGORICAL_CUSTOM 2 1 0 1.5 1 1 2 0"), -3646);
  // After the class count 2, "1 0 1.5" is [0, 1.5[ and "1 1 2" is [1, 2[, which share the part
  // from 1 to 1.5. The last 0 is the output flag.
  EXPECT_EQ(refusalField(-3646),
            "classOfValues.intervalInf[1][0] is 1: [1, 2[ overlaps [0, 1.5[, interval 0 of class 0");
  EXPECT_EQ(readAndValidate("1 PYRAMID_CATEGORICAL_CUSTOM 1 1 1 0 0"), -3645);
  EXPECT_EQ(refusalField(-3645), "classOfValues.intervalInf[0][0] is 1, not below intervalSup[0][0] (0)");
  // [0, 1[ and [1, 2[ touch without overlapping, since the upper bound is not part of an interval.
  EXPECT_EQ(readAndValidate("1 PYRAMID_CATEGORICAL_CUSTOM 2 1 0 1 1 1 2 0"), 0);

  std::string ten = "1 PYRAMID_CATEGORICAL_CUSTOM 10", eleven = "1 PYRAMID_CATEGORICAL_CUSTOM 11";
  for (int i = 0; i < 11; i++) {
    // Class i is the interval [i, i + 1[, so the classes do not overlap and their number is the
    // single thing that can be refused: ten pass, eleven do not.
    std::string cls = " 1 " + std::to_string(i) + " " + std::to_string(i + 1);
    if (i < 10) ten += cls;
    eleven += cls;
  }
  EXPECT_EQ(readAndValidate(ten + " 1"), 0);
  EXPECT_EQ(readAndValidate(eleven + " 1"), -3650);
  EXPECT_EQ(refusalField(-3650), "classOfValues.nclass is 11, above 10");

  PerVariable p;
  ASSERT_EQ(readVariable(p.get(), "1 PYRAMID_CATEGORICAL_CUSTOM 2 1 0 1 1 1 2 0"), 0);
  p->classOfValues->nclass = 0;
  EXPECT_EQ(validateVariable(p.get()), -3641);
  // The count has to be restored before the record is freed, so that it matches the classes that
  // were allocated.
  p->classOfValues->nclass = 2;
  real **sup = p->classOfValues->intervalSup;
  p->classOfValues->intervalSup = NULL;
  EXPECT_EQ(validateVariable(p.get()), -3649);
  EXPECT_EQ(refusalField(-3649), "classOfValues.intervalSup is not set (NULL)");
  p->classOfValues->intervalSup = sup;
  real *sup0 = sup[0];
  // A missing row has the same code as the missing table above; the index in the field's text
  // tells them apart.
  sup[0] = NULL;
  EXPECT_EQ(validateVariable(p.get()), -3649);
  EXPECT_EQ(refusalField(-3649), "classOfValues.intervalSup[0] is not set (NULL)");
  sup[0] = sup0;
  EXPECT_EQ(validateVariable(p.get()), 0);

  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  pm.abortedJobFlag = TRUE;
  int ret;
  validateVariable(p.get(), &pm, &ret);
  // The record is valid at this point, so the -1000 comes from the abort flag of the monitor.
  EXPECT_EQ(ret, -1000);

  ZARN_CLASSOFVALUES *c = p->classOfValues;
  p->classOfValues = NULL;
  EXPECT_EQ(validateVariable(p.get()), -3635);
  EXPECT_EQ(refusalField(-3635), "classOfValues is not set (NULL)");
  p->classOfValues = c;
  const int badType = 5;
  memcpy(&p->pyramidType, &badType, sizeof(int));
  EXPECT_EQ(validateVariable(p.get()), -3632);
  EXPECT_EQ(refusalField(-3632), "pyramidType is 5");
  // The wrong type 5 is still in place, so getting -3630 shows that the level count is checked
  // before the type.
  p->nlevel = -1;
  EXPECT_EQ(validateVariable(p.get()), -3630);
  EXPECT_EQ(refusalField(-3630), "nlevel is -1");
}

TEST(PyramidParameters, CopyAndPrint) {
  PerVariable src;
  // After the two classes, "0 1" are the output flags of the two levels.
  ASSERT_EQ(readVariable(src.get(), "2 PYRAMID_CATEGORICAL_CUSTOM 2 1 0 1 1 1 2 0 1"), 0);
  PerVariable dst;
  ASSERT_EQ(ZARNCopyPyramidParameters(dst.get(), src.get()), 0);
  EXPECT_EQ(dst->nlevel, 2);
  EXPECT_EQ(dst->pyramidType, PYRAMID_CATEGORICAL_CUSTOM);
  // The classes and the flags each need memory of their own, as both records release theirs at the
  // end.
  ASSERT_NE(dst->classOfValues, src->classOfValues);
  EXPECT_EQ(dst->classOfValues->intervalSup[1][0], 2.0);
  ASSERT_NE(dst->outputLevelFlag, src->outputLevelFlag);
  EXPECT_EQ(std::string(dst->outputLevelFlag, 2), std::string("\0\1", 2));

  // The copy is printed rather than the source, so this checks the copied content too. Flags are
  // numbered by level from 1, so the first element belongs to level 1.
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintPyramidParameters(dst.get(), "> ", f), 0); }),
            "> nlevel: 2\n"
            "\n"
            "> Pyramid type: PYRAMID_CATEGORICAL_CUSTOM\n"
            "\n"
            "> classOfValues:\n"
            ">    nclass:   2\n"
            ">       class   0: ninterval =   1, class = [  0.000000,   1.000000[\n"
            ">       class   1: ninterval =   1, class = [  1.000000,   2.000000[\n"
            "\n"
            "> outputLevelFlag:\n"
            ">    outputLevelFlag for level of index   1: 0\n"
            ">    outputLevelFlag for level of index   2: 1\n"
            "\n");

  PerVariable none;
  // Without levels the print ends after one line, with no blank line behind it, unlike the general
  // record.
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintPyramidParameters(none.get(), "", f); }),
            "nlevel: 0 (no use of pyramid)\n");
}

TEST(PyramidParameters, FreeIgnoresNull) {
  // There is nothing to assert: the test passes if the three calls return, and a dereferenced NULL
  // would end the program.
  ZARNFreePyramidParameters(NULL);
  ZARNFreePyramidGeneralParameters(NULL);
  ZARNFreePyramidGeneralParametersASCII(NULL);
}

}  // namespace
