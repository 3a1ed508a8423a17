// Counts of the simulation input held against the arrays they count, with the block sizes kept as
// the Python module keeps them: a count raised above its array is refused by the validation, the
// printer, the exporter and the unvalidated drivers with the code of its field, before any array
// is read.
#include <gtest/gtest.h>

#include <limits.h>

#include <functional>

#include "pyramid/pyramid_driver.h"
#include "refusal_field.hpp"
#include "sim/sim_driver.h"
#include "sim_input_fixture.hpp"
#include "siminput_test_util.hpp"
#include "siminput/sim_input_validate.h"
#include "siminput/zarn_siminput.h"
#include "test_folders.hpp"

namespace {

using ztest::filledArray;
using ztest::refusalField;

// Fills the input's pyramid with n levels halving x and y, in the hierarchical mode with
// factors of their full length, and n output flags on its variable.
void addPyramid(ZARN_SIMINPUT &in, int n) {
  ZARN_PYRAMIDGENERALPARAMETERS *g = in.pyramidGeneralParameters;
  g->npyramidLevel = n;
  g->kx = filledArray(n, 2);
  g->ky = filledArray(n, 2);
  g->kz = filledArray(n, 0);
  g->pyramidSimulationMode = PYRAMID_SIM_HIERARCHICAL;
  g->factorNneighboringNode = filledArray(4 * n + 1, 1.0);
  g->factorDistanceThreshold = filledArray(4 * n + 1, 1.0);
  g->factorMaxScanFraction = filledArray(n + 1, 1.0);
  in.pyramidParameters[0].nlevel = n;
  in.pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO;
  in.pyramidParameters[0].outputLevelFlag = filledArray<BOOLEAN>(n, FALSE);
}

// An array of one point set of two points of variable v0, outside the grid.
ZARN_POINTSET *twoPoints() {
  ZARN_POINTSET *ps = ztest::newPointSet(2);
  EXPECT_NE(ps, nullptr);
  if (ps != nullptr) ps->x[0] = ps->x[1] = -10.0;
  return ps;
}

// Gives the input one data image, one data point set of two points and the same in the pyramid.
void addData(ZARN_SIMINPUT &in) {
  in.ndataImage = 1;
  in.dataImage = filledArray(1, ZARN_IMAGE());
  ztest::moveImage(in.dataImage, ztest::newImage({5, 4, 1}, {"v0"}, ZARN_MISSING_VALUE));
  in.ndataPointSet = 1;
  in.dataPointSet = twoPoints();
  in.ndataImageInPyramid = 1;
  in.dataImageInPyramid = filledArray(1, ZARN_IMAGE());
  ztest::moveImage(in.dataImageInPyramid, ztest::newImage({5, 4, 1}, {"v0"}, ZARN_MISSING_VALUE));
  in.ndataPointSetInPyramid = 1;
  in.dataPointSetInPyramid = twoPoints();
}

// A count, the value it is raised to, its code and the field the refusal names.
struct CountCase {
  const char *field;
  std::function<int *(ZARN_SIMINPUT &)> count;
  int value;
  int code;
  const char *named;
};

// The cases of one input of one variable, one training image, the data of addData and a pyramid
// of two levels: each count raised above the array it counts.
const CountCase kCases[] = {
    {"nvar", [](ZARN_SIMINPUT &in) { return &in.nvar; }, 2, -645, "outputVarFlag holds 1 entry, fewer than nvar (2)"},
    {"ntrainImage", [](ZARN_SIMINPUT &in) { return &in.ntrainImage; }, 3, -657,
     "simGridAsTiFlag holds 1 entry, fewer than ntrainImage (3)"},
    {"ndataImage", [](ZARN_SIMINPUT &in) { return &in.ndataImage; }, 4, -634,
     "dataImage holds 1 entry, fewer than ndataImage (4)"},
    {"ndataPointSet", [](ZARN_SIMINPUT &in) { return &in.ndataPointSet; }, 2, -635,
     "dataPointSet holds 1 entry, fewer than ndataPointSet (2)"},
    {"ndataImageInPyramid", [](ZARN_SIMINPUT &in) { return &in.ndataImageInPyramid; }, 3, -636,
     "dataImageInPyramid holds 1 entry, fewer than ndataImageInPyramid (3)"},
    {"ndataPointSetInPyramid", [](ZARN_SIMINPUT &in) { return &in.ndataPointSetInPyramid; }, 3, -637,
     "dataPointSetInPyramid holds 1 entry, fewer than ndataPointSetInPyramid (3)"},
    {"homothetyUsage 2 on one value",
     [](ZARN_SIMINPUT &in) {
       in.homothetyXRatioValue = filledArray(1, 1.0);
       return &in.homothetyUsage;
     },
     2, -1701, "homothetyXRatioValue holds 1 entry, fewer than 2"},
    // the counts of the records in the input's arrays, named from the input
    {"point-set npoint", [](ZARN_SIMINPUT &in) { return &in.dataPointSet->npoint; }, 29, -630,
     "dataPointSet[0].x holds 2 entries, fewer than npoint (29)"},
    {"point-set nvar", [](ZARN_SIMINPUT &in) { return &in.dataPointSet->nvar; }, 3, -642,
     "dataPointSet[0].varName holds 1 entry, fewer than nvar (3)"},
    {"training-image nxyzv", [](ZARN_SIMINPUT &in) { return &in.trainImage->nxyzv; }, 1000, -626,
     "trainImage[0].var holds 48 entries, fewer than nxyzv (1000)"},
    {"training-image nvar", [](ZARN_SIMINPUT &in) { return &in.trainImage->nvar; }, 2, -622,
     "trainImage[0].varName holds 1 entry, fewer than nvar (2)"},
    {"npyramidLevel", [](ZARN_SIMINPUT &in) { return &in.pyramidGeneralParameters->npyramidLevel; }, 3, -3622,
     "pyramidGeneralParameters.kx holds 2 entries, fewer than npyramidLevel (3)"},
    {"pyramid mode one-by-one read as hierarchical",
     [](ZARN_SIMINPUT &in) {
       ZARN_PYRAMIDGENERALPARAMETERS *g = in.pyramidGeneralParameters;
       ZARNFree(g->factorNneighboringNode);
       g->factorNneighboringNode = filledArray(3, 1.0);
       g->pyramidSimulationMode = PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE;
       return (int *)&g->pyramidSimulationMode;
     },
     PYRAMID_SIM_HIERARCHICAL, -3623, "pyramidGeneralParameters.factorNneighboringNode holds 3 entries, fewer than 9"},
    {"nlevel", [](ZARN_SIMINPUT &in) { return &in.pyramidParameters->nlevel; }, 3, -3631,
     "pyramidParameters[0].outputLevelFlag holds 2 entries, fewer than nlevel (3)"},
};

// Sizes kept from before the first block of the records that derive from it.
struct KeepSizes {
  KeepSizes() { ZARNKeepBlockSizes(); }
};

// The input of the cases.
struct Counted : KeepSizes {
  Counted() {
    addData(f.in);
    addPyramid(f.in, 2);
  }
  ztest::SimInputFixture f;
};

// Runs check on the input with the case's count raised, then sets the count back so that the
// input is released as it was made.
void withRaisedCount(const CountCase &c, const std::function<void(ZARN_SIMINPUT &)> &check) {
  Counted k;
  int *count = c.count(k.f.in);
  const int kept = *count;
  *count = c.value;
  check(k.f.in);
  *count = kept;
}

TEST(SimInputCounts, ValidationRefusesACountAboveItsArray) {
  for (const CountCase &c : kCases) {
    SCOPED_TRACE(c.field);
    withRaisedCount(c, [&](ZARN_SIMINPUT &in) {
      ZARN_PROGRESSMONITOR pm;
      ZARNInitProgressMonitor(&pm);
      int error = 1;
      EXPECT_EQ(ZARNValidateSimInput(&in, &pm, nullptr, &error), 0);
      EXPECT_EQ(error, c.code);
      EXPECT_EQ(refusalField(c.code), c.named);
    });
  }
}

TEST(SimInputCounts, PrinterAndExporterRefuseACountAboveItsArray) {
  for (const CountCase &c : kCases) {
    SCOPED_TRACE(c.field);
    withRaisedCount(c, [&](ZARN_SIMINPUT &in) {
      FILE *f = tmpfile();
      ASSERT_NE(f, nullptr);
      ZARNClearRefusalField();
      EXPECT_EQ(ZARNPrintSimInput(&in, "", f), c.code);
      EXPECT_EQ(refusalField(c.code), c.named);
      EXPECT_EQ(ftell(f), 0) << "nothing printed";
      fclose(f);
      ztest::TempFolder dir("counts_export");
      EXPECT_EQ(ZARNExportSimInput(&in, dir.path.c_str(), "run", "\n", 1), c.code);
      EXPECT_TRUE(dir.files().empty());
    });
  }
}

TEST(SimInputCounts, UnvalidatedDriversRefuseACountAboveItsArray) {
  for (const CountCase &c : kCases) {
    SCOPED_TRACE(c.field);
    withRaisedCount(c, [&](ZARN_SIMINPUT &in) {
      ZARN_PROGRESSMONITOR pm;
      ZARNInitProgressMonitor(&pm);
      ZARN_SIMOUTPUT out;
      ZARNInitSimOutput(&out);
      ZARNClearRefusalField();
      EXPECT_EQ(ZARNSimPyramid(&in, &out, nullptr, &pm, nullptr), c.code);
      EXPECT_EQ(refusalField(c.code), c.named);
      EXPECT_EQ(ZARNOMPSimPyramid(&in, &out, nullptr, &pm, nullptr, 2), c.code);
      EXPECT_EQ(ZARNSimStandard(&in, &out, nullptr, &pm, nullptr), c.code);
      EXPECT_EQ(ZARNOMPSimStandard(&in, &out, nullptr, &pm, nullptr, 2), c.code);
      ZARNFreeSimOutput(&out);
    });
  }
}

// A record of an array of records is named by its index; of two counts above their arrays the
// first the walk meets is named: the data of the run before the training images.
TEST(SimInputCounts, TheRecordOfACountIsNamedByItsIndexAndTheFirstFaultWins) {
  Counted k;
  ZARN_SIMINPUT &in = k.f.in;
  k.f.setTrainImages({ztest::newImage({8, 6, 1}, {"v0"}, 0.0), ztest::newImage({8, 6, 1}, {"v0"}, 0.0)});
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 1;
  in.trainImage[1].nvar = 2;
  EXPECT_EQ(ZARNValidateSimInput(&in, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, -622);
  EXPECT_EQ(refusalField(-622), "trainImage[1].varName holds 1 entry, fewer than nvar (2)");
  in.dataPointSet->nvar = 3;
  EXPECT_EQ(ZARNValidateSimInput(&in, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, -642);
  EXPECT_EQ(refusalField(-642), "dataPointSet[0].varName holds 1 entry, fewer than nvar (3)");
  in.dataPointSet->nvar = 1;
  in.trainImage[1].nvar = 1;
}

// A level count far above the library's is refused at once, arrays or none: the drivers would
// size their work from it.
TEST(SimInputCounts, DriversRefuseAHugeLevelCountAtOnce) {
  for (int n : {ZARN_PYRAMID_NLEVEL_MAX + 1, 1 << 30, INT_MAX}) {
    SCOPED_TRACE(n);
    Counted k;
    ZARN_PYRAMIDGENERALPARAMETERS *g = k.f.in.pyramidGeneralParameters;
    int *kx = g->kx;
    g->kx = nullptr;
    g->npyramidLevel = n;
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    ZARN_SIMOUTPUT out;
    ZARNInitSimOutput(&out);
    EXPECT_EQ(ZARNSimPyramid(&k.f.in, &out, nullptr, &pm, nullptr), -3622);
    EXPECT_EQ(ZARNOMPSimPyramid(&k.f.in, &out, nullptr, &pm, nullptr, 2), -3622);
    EXPECT_EQ(refusalField(-3622), "pyramidGeneralParameters.npyramidLevel is " + std::to_string(n) + ", above 10");
    g->npyramidLevel = 2;
    g->kx = kx;
  }
}

// Steps missing while levels are counted cannot be written: the exporter names the axis.
TEST(SimInputCounts, ExporterRefusesMissingSteps) {
  const struct {
    int axis;
    int code;
  } cases[] = {{0, -3624}, {1, -3626}, {2, -3628}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.axis);
    Counted k;
    ZARN_PYRAMIDGENERALPARAMETERS *g = k.f.in.pyramidGeneralParameters;
    int **steps[3] = {&g->kx, &g->ky, &g->kz};
    int *kept = *steps[c.axis];
    *steps[c.axis] = nullptr;
    ztest::TempFolder dir("counts_export");
    EXPECT_EQ(ZARNExportSimInput(&k.f.in, dir.path.c_str(), "run", "\n", 1), c.code);
    EXPECT_TRUE(dir.files().empty());
    *steps[c.axis] = kept;
  }
}

// The input of the cases, its counts as they are, is valid and prints.
TEST(SimInputCounts, TheCountsAsMadePass) {
  Counted k;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 1;
  EXPECT_EQ(ZARNValidateSimInput(&k.f.in, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, 0);
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ZARNPrintSimInput(&k.f.in, "", f), 0);
  fclose(f);
}

}  // namespace

namespace {

// A global pdf shorter than the classes it gives probabilities to.
TEST(SimInputCounts, GlobalPdfShorterThanItsClasses) {
  KeepSizes keep;
  ZARN_SOFTPROBABILITY p;
  ZARNInitSoftProbability(&p);
  p.probabilityConstraintUsage = 1;
  p.classOfValues = ztest::unitClasses();
  p.globalPdf = filledArray(2, 0.5);
  p.constantThreshold = 0.1;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 1;
  EXPECT_EQ(ZARNValidateSoftProbability(&p, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, 0);
  ZARNFree(p.globalPdf);
  p.globalPdf = filledArray(1, 1.0);
  EXPECT_EQ(ZARNValidateSoftProbability(&p, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, -1922);
  ZARNFreeSoftProbability(&p);
}

}  // namespace

namespace {

// A file per variable takes one name per flagged variable.
TEST(SimInputCounts, OneFileNamePerFlaggedVariable) {
  KeepSizes keep;
  ztest::SimInputFixture f({5, 4, 1}, 2);
  f.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_VARIABLE;
  f.in.outputSimImageFileName = ztest::nameTable({"one"}, ZARN_FILENAME_LENGTH);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 1;
  EXPECT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, -651);
  FILE *out = tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(ZARNPrintSimInput(&f.in, "", out), -651);
  fclose(out);
  // one of the two flagged: one name is enough
  f.in.outputVarFlag[1] = FALSE;
  EXPECT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, 0);
}

}  // namespace

namespace {

// Two unit classes with their bound table `which` (0 lower, 1 upper) released, or, with row
// >= 0, only that class's row of it.
ZARN_CLASSOFVALUES *classesMissing(int which, int row = -1) {
  ZARN_CLASSOFVALUES *c = ztest::unitClasses();
  real **&table = which == 0 ? c->intervalInf : c->intervalSup;
  for (int k = 0; k < c->nclass; k++)
    if (row < 0 || k == row) {
      ZARNFree(table[k]);
      table[k] = nullptr;
    }
  if (row < 0) {
    ZARNFree(table);
    table = nullptr;
  }
  return c;
}

void probabilityWith(ZARN_SIMINPUT &in, ZARN_CLASSOFVALUES *c) {
  ZARN_SOFTPROBABILITY &p = in.softProbability[0];
  p.probabilityConstraintUsage = 1;
  p.classOfValues = c;
  p.globalPdf = filledArray(2, 0.5);
  p.constantThreshold = 0.1;
}

struct RowCase {
  const char *what;
  std::function<void(ZARN_SIMINPUT &)> damage;
  int code;       // of the validation and the exporter
  int printCode;  // of the printer: absent tables print as not allocated
  const char *printNamed = "<none>";  // the field the printer's refusal names
};

// Row tables missing while their counts promise rows, in the records the exporter writes.
const RowCase kRowCases[] = {
    {"probability classes without intervalSup", [](ZARN_SIMINPUT &in) { probabilityWith(in, classesMissing(1)); },
     -4049, 0},
    {"probability classes without intervalInf", [](ZARN_SIMINPUT &in) { probabilityWith(in, classesMissing(0)); },
     -4048, 0},
    {"a probability class without its upper row",
     [](ZARN_SIMINPUT &in) { probabilityWith(in, classesMissing(1, 1)); }, -4049, -4049,
     "softProbability[0].classOfValues.intervalSup[1] is not set (NULL)"},
    {"a connectivity class without its lower row",
     [](ZARN_SIMINPUT &in) {
       ZARN_CONNECTIVITY &c = in.connectivity[0];
       c.connectivityConstraintUsage = 3;
       c.connectivityType = CONNECT_FACE;
       c.classOfValues = classesMissing(0, 0);
       c.varName = ztest::textOf("label");
       c.deactivationDistance = 1.0;
       c.threshold = 0.5;
     },
     -4048, -4048, "connectivity[0].classOfValues.intervalInf[0] is not set (NULL)"},
    {"a block without its y nodes",
     [](ZARN_SIMINPUT &in) {
       ZARN_BLOCKDATA &b = in.blockData[0];
       b.blockDataUsage = 1;
       b.nblock = 1;
       b.nnode = filledArray(1, 2);
       b.ix = filledArray<int *>(1, filledArray(2, 0));
       b.iy = filledArray<int *>(1, nullptr);
       b.iz = filledArray<int *>(1, filledArray(2, 0));
       b.value = filledArray(1, 1.0);
       b.tolerance = filledArray(1, 0.0);
       b.activatePropMin = filledArray(1, 0.0);
       b.activatePropMax = filledArray(1, 1.0);
     },
     -2942, 0},
    {"a homothety without its x ratio values",
     [](ZARN_SIMINPUT &in) {
       in.homothetyUsage = 1;
       in.homothetyYRatioValue = filledArray(1, 1.0);
       in.homothetyZRatioValue = filledArray(1, 1.0);
     },
     -20, 0},
    {"a custom pyramid class without its upper row",
     [](ZARN_SIMINPUT &in) {
       addPyramid(in, 1);
       in.pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_CUSTOM;
       in.pyramidParameters[0].classOfValues = classesMissing(1, 0);
     },
     -3649, -3649, "pyramidParameters[0].classOfValues.intervalSup[0] is not set (NULL)"},
};

// The exporter refuses each with the validation's code before it opens a file, and the printer
// before it prints a line where it would read the rows.
TEST(SimInputRows, ExporterAndPrinterRefuseMissingRowsWithTheValidationsCode) {
  for (const RowCase &c : kRowCases) {
    SCOPED_TRACE(c.what);
    ztest::SimInputFixture f;
    c.damage(f.in);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    EXPECT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, c.code);
    ztest::TempFolder dir("rows_export");
    EXPECT_EQ(ZARNExportSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), c.code);
    EXPECT_TRUE(dir.files().empty());
    FILE *out = tmpfile();
    ASSERT_NE(out, nullptr);
    ZARNClearRefusalField();
    EXPECT_EQ(ZARNPrintSimInput(&f.in, "", out), c.printCode);
    EXPECT_EQ(refusalField(c.printCode), c.printNamed);
    if (c.printCode != 0) EXPECT_EQ(ftell(out), 0) << "nothing printed";
    fclose(out);
  }
}

// The printers of the records that hold classes refuse a class without its upper row before
// they print a line, each with its validation's code; absent tables print as not allocated.
TEST(SimInputRows, RecordPrintersRefuseAClassWithoutItsRow) {
  ZARN_CLASSOFVALUES *c = classesMissing(1, 0);
  ZARN_SOFTPROBABILITY p;
  ZARNInitSoftProbability(&p);
  p.probabilityConstraintUsage = 1;
  p.classOfValues = c;
  ZARN_PYRAMIDPARAMETERS pp;
  ZARNInitPyramidParameters(&pp);
  pp.classOfValues = c;
  const struct {
    const char *what;
    std::function<int(FILE *)> print;
    int code;
    const char *named;
  } cases[] = {
      {"classes", [&](FILE *f) { return ZARNPrintClassOfValues(c, "", f); }, -4049, "intervalSup[0] is not set (NULL)"},
      {"probability constraint", [&](FILE *f) { return ZARNPrintSoftProbability(&p, "", f); }, -4049,
       "classOfValues.intervalSup[0] is not set (NULL)"},
      // the classes' code moved into the pyramid's range keeps the field
      {"pyramid of a variable", [&](FILE *f) { return ZARNPrintPyramidParameters(&pp, "", f); }, -3649,
       "classOfValues.intervalSup[0] is not set (NULL)"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    ZARNClearRefusalField();
    EXPECT_EQ(k.print(f), k.code);
    EXPECT_EQ(refusalField(k.code), k.named);
    EXPECT_EQ(ftell(f), 0) << "nothing printed";
    fclose(f);
  }
  pp.classOfValues = nullptr;
  ZARNFreeSoftProbability(&p);
  ZARN_CLASSOFVALUES *absent = classesMissing(1);
  EXPECT_NE(ztest::printed([&](FILE *f) { EXPECT_EQ(ZARNPrintClassOfValues(absent, "", f), 0); })
                .find("intervalSup: NOT ALLOCATED"),
            std::string::npos);
  ZARNFreeClassOfValues(absent);
  ZARNFree(absent);
}

// A constraint that is not written may hold what it likes: usage 0 exports.
TEST(SimInputRows, RowsOfARecordNotWrittenAreNotRead) {
  ztest::SimInputFixture f;
  probabilityWith(f.in, classesMissing(1));
  f.in.softProbability[0].probabilityConstraintUsage = 0;
  ztest::TempFolder dir("rows_export");
  EXPECT_EQ(ZARNExportSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), 0);
  EXPECT_FALSE(dir.files().empty());
}

}  // namespace

namespace {

// A data file its writer refuses is refused with the writer's code before the input file is
// opened: the data image at the levels of the pyramid, written last.
TEST(SimInputRows, ExporterRefusesAnUnwritableDataFileBeforeOpeningAny) {
  Counted k;
  ZARN_IMAGE *img = k.f.in.dataImageInPyramid;
  real *var = img->var;
  img->var = nullptr;
  FILE *out = tmpfile();
  ASSERT_NE(out, nullptr);
  const int code = ZARNWriteImage(img, (char *)"%g", 0, out);
  fclose(out);
  EXPECT_LT(code, 0);
  ztest::TempFolder dir("rows_export");
  EXPECT_EQ(ZARNExportSimInput(&k.f.in, dir.path.c_str(), "run", "\n", 1), code);
  EXPECT_TRUE(dir.files().empty());
  img->var = var;
}

}  // namespace
