// Counts of the cross-section input held against the arrays they count, with the block sizes kept
// as the Python module keeps them: the validation, the printers, the exporter and the core refuse
// a count raised above its array with the code of its field.
#include <gtest/gtest.h>

#include <functional>

#include "test_folders.hpp"
#include "xsim/xsim_driver.h"
#include "xsim/xsim_input_validate.h"
#include "xsim_fixture.hpp"

namespace {

using ztest::filledArray;

struct KeepSizes {
  KeepSizes() { ZARNKeepBlockSizes(); }
};

// The fixture's input with a point set of two points and a manual path of two sections.
struct Counted : KeepSizes {
  Counted() {
    ZARN_XSIMINPUT &in = f.in;
    in.ndataPointSet = 1;
    in.dataPointSet = ztest::newPointSet(2);
    EXPECT_NE(in.dataPointSet, nullptr);
    f.setManualPath({0, 3}, {0, 0});
  }
  ztest::XSimInputFixture f;
};

const struct {
  const char *field;
  std::function<int *(ZARN_XSIMINPUT &)> count;
  int value;
  int code;
  int coreCode;  // the core first holds nvar against the simulation image's
} kCases[] = {
    {"nvar", [](ZARN_XSIMINPUT &in) { return &in.nvar; }, 2, -645, -20},
    {"ndataPointSet", [](ZARN_XSIMINPUT &in) { return &in.ndataPointSet; }, 2, -635, -635},
    {"point-set npoint", [](ZARN_XSIMINPUT &in) { return &in.dataPointSet->npoint; }, 29, -630, -630},
    {"point-set nvar", [](ZARN_XSIMINPUT &in) { return &in.dataPointSet->nvar; }, 3, -642, -642},
    {"nsection", [](ZARN_XSIMINPUT &in) { return &in.XSectionParameters->nsection; }, 5, -15012, -15012},
    {"sub-input ntrainImage", [](ZARN_XSIMINPUT &in) { return &in.XSubSimInput_xy->ntrainImage; }, 7, -657, -657},
    {"sub-input nvar", [](ZARN_XSIMINPUT &in) { return &in.XSubSimInput_z->nvar; }, 2, -15002, -15002},
    {"sub-input training-image nxyzv", [](ZARN_XSIMINPUT &in) { return &in.XSubSimInput_z->trainImage->nxyzv; },
     100000, -626, -626},
};

TEST(XSimInputCounts, ACountAboveItsArrayIsRefusedEverywhere) {
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.field);
    Counted k;
    ZARN_XSIMINPUT &in = k.f.in;
    int *count = c.count(in);
    const int kept = *count;
    *count = c.value;

    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    EXPECT_EQ(ZARNValidateXSimInput(&in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, c.code);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ZARNPrintXSimInput(&in, (char *)"", f), c.code);
    EXPECT_EQ(ftell(f), 0) << "nothing printed";
    fclose(f);
    ztest::TempFolder dir("xcounts_export");
    EXPECT_EQ(ZARNExportXSimInput(&in, dir.path.c_str(), "run", "\n", 1), c.code);
    EXPECT_TRUE(dir.files().empty());
    ZARN_XSIMOUTPUT out;
    ZARNInitXSimOutput(&out);
    EXPECT_EQ(ZARNXSimCore(&in, &out, nullptr, &pm, nullptr), c.coreCode);
    EXPECT_EQ(ZARNOMPXSimCore(&in, &out, nullptr, &pm, nullptr, 2), c.coreCode);
    ZARNFreeXSimOutput(&out);

    *count = kept;
  }
}

// A sub-input's pyramid of more levels than the library builds is refused by the core at once.
TEST(XSimInputCounts, CoreRefusesAHugeSubInputLevelCount) {
  Counted k;
  ZARN_PYRAMIDGENERALPARAMETERS *g = k.f.in.XSubSimInput_z->pyramidGeneralParameters;
  g->npyramidLevel = 1 << 30;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  EXPECT_EQ(ZARNOMPXSimCore(&k.f.in, &out, nullptr, &pm, nullptr, 2), -3622);
  ZARNFreeXSimOutput(&out);
  g->npyramidLevel = 0;
}

// The input of the cases is valid as made.
TEST(XSimInputCounts, TheCountsAsMadePass) {
  Counted k;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 1;
  EXPECT_EQ(ZARNValidateXSimInput(&k.f.in, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, 0);
}

}  // namespace

namespace {

// The z sub-input's probability constraint of usage 1 on two unit classes whose upper bounds
// are released: the whole table (row < 0) or the row of one class.
void classesWithoutUpperBounds(ZARN_XSUBSIMINPUT &sub, int row) {
  ZARN_SOFTPROBABILITY &p = sub.softProbability[0];
  p.probabilityConstraintUsage = 1;
  p.classOfValues = ztest::unitClasses();
  p.globalPdf = filledArray(2, 0.5);
  p.constantThreshold = 0.1;
  ZARN_CLASSOFVALUES *c = p.classOfValues;
  for (int k = 0; k < c->nclass; k++)
    if (row < 0 || k == row) {
      ZARNFree(c->intervalSup[k]);
      c->intervalSup[k] = nullptr;
    }
  if (row < 0) {
    ZARNFree(c->intervalSup);
    c->intervalSup = nullptr;
  }
}

// A section block whose classes lack their upper bounds is refused with the validation's code
// before a file is opened or a line written; the printers refuse a missing row.
TEST(XSimInputRows, ExportersRefuseMissingRowsWithTheValidationsCode) {
  for (int row : {-1, 1}) {
    SCOPED_TRACE(row);
    ztest::XSimInputFixture f;
    classesWithoutUpperBounds(*f.in.XSubSimInput_z, row);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    EXPECT_EQ(ZARNValidateXSimInput(&f.in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, -4049);
    ztest::TempFolder dir("xrows_export");
    EXPECT_EQ(ZARNExportXSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), -4049);
    EXPECT_TRUE(dir.files().empty());
    FILE *out = tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ZARNExportXSubSimInput(f.in.XSubSimInput_z, dir.path.c_str(), "run", "\n", 1, out), -4049);
    EXPECT_EQ(ftell(out), 0) << "nothing written";
    const int printCode = row < 0 ? 0 : -4049;  // an absent table prints as not allocated
    EXPECT_EQ(ZARNPrintXSimInput(&f.in, (char *)"", out), printCode);
    EXPECT_EQ(ZARNPrintXSubSimInput(f.in.XSubSimInput_z, (char *)"", out), printCode);
    if (printCode != 0) {
      EXPECT_EQ(ftell(out), 0) << "nothing printed";
    }
    fclose(out);
    EXPECT_TRUE(dir.files().empty());
  }
}

// A manual path whose sections are counted but not listed is refused with the validation's code
// instead of being written as a path of no section.
TEST(XSimInputRows, ExporterRefusesAManualPathWithoutItsLists) {
  ztest::XSimInputFixture f;
  f.setManualPath({0, 3}, {0, 0});
  ZARN_XSECTIONPARAMETERS *p = f.in.XSectionParameters;
  int *kept = p->sectionLoc;
  p->sectionLoc = nullptr;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 1;
  EXPECT_EQ(ZARNValidateXSimInput(&f.in, &pm, nullptr, &error), 0);
  ztest::TempFolder dir("xrows_export");
  EXPECT_EQ(ZARNExportXSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), error);
  EXPECT_LT(error, 0);
  EXPECT_TRUE(dir.files().empty());
  p->sectionLoc = kept;
}

// A section block the mode uses that lacks a member is refused before the input file is opened.
TEST(XSimInputRows, ExporterRefusesAnIncompleteBlockBeforeWriting) {
  ztest::XSimInputFixture f;
  ZARN_XSUBSIMINPUT *z = f.in.XSubSimInput_z;
  real *kept = z->distanceThreshold;
  z->distanceThreshold = nullptr;
  ztest::TempFolder dir("xrows_export");
  EXPECT_EQ(ZARNExportXSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), -20);
  EXPECT_TRUE(dir.files().empty());
  z->distanceThreshold = kept;
}

}  // namespace
