// Counts of the sub-records and of the text form held against their arrays, with the block sizes
// kept as the Python module keeps them: each row of a two-level table by its own count, the
// stand-alone printers, writers and copies as well as the input-level entries, the text-form
// name tables in the converter and the printer; and every Free after a refused count releases
// what the arrays hold and reads nothing past them.
#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <string>

#include "input_file_util.hpp"
#include "refusal_field.hpp"
#include "sim_input_fixture.hpp"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_input_validate.h"
#include "siminput/zarn_siminput.h"
#include "test_folders.hpp"

namespace {

using ztest::filledArray;
using ztest::refusalField;

struct KeepSizes {
  KeepSizes() { ZARNKeepBlockSizes(); }
};

using ztest::printedBytes;

// Two blocks of the 5 x 4 grid: node (0, 0) and nodes (1, 0), (2, 0).
void fillBlocks(ZARN_BLOCKDATA *b) {
  ZARNInitBlockData(b);
  b->blockDataUsage = 1;
  b->nblock = 2;
  b->nnode = ztest::arrayOf({1, 2});
  const int x[2][2] = {{0, 0}, {1, 2}};
  for (int ***rows : {&b->ix, &b->iy, &b->iz}) {
    *rows = filledArray<int *>(2, nullptr);
    for (int k = 0; k < 2; k++) {
      (*rows)[k] = filledArray(k + 1, 0);
      if (rows == &b->ix)
        for (int j = 0; j <= k; j++) (*rows)[k][j] = x[k][j];
    }
  }
  b->value = filledArray(2, 1.0);
  b->tolerance = filledArray(2, 0.1);
  b->activatePropMin = filledArray(2, 0.0);
  b->activatePropMax = filledArray(2, 1.0);
}

// Two classes, [0, 1[ and [1, 2[ u [3, 4[.
void fillClasses(ZARN_CLASSOFVALUES *c) {
  c->nclass = 2;
  c->ninterval = ztest::arrayOf({1, 2});
  c->intervalInf = filledArray<real *>(2, nullptr);
  c->intervalSup = filledArray<real *>(2, nullptr);
  c->intervalInf[0] = ztest::arrayOf<real>({0.0});
  c->intervalSup[0] = ztest::arrayOf<real>({1.0});
  c->intervalInf[1] = ztest::arrayOf<real>({1.0, 3.0});
  c->intervalSup[1] = ztest::arrayOf<real>({2.0, 4.0});
}

ZARN_CLASSOFVALUES *newClasses() {
  ZARN_CLASSOFVALUES *c = filledArray(1, ZARN_CLASSOFVALUES());
  fillClasses(c);
  return c;
}

// Replaces the row *row by a new one of n entries.
template <class T>
void shortenRow(T **row, int n, T value) {
  ZARNFree(*row);
  *row = filledArray(n, value);
}

// A spoiled record, its code and the field the refusal names in the record itself.
struct Case {
  const char *name;
  std::function<void()> spoil;
  int code;
  const char *named = "<none>";
};

TEST(RecordCounts, BlockDataCountsAndRowsInEveryEntry) {
  KeepSizes keep;
  ZARN_BLOCKDATA b;
  const Case cases[] = {
      {"as made", [] {}, 0},
      {"nblock above its arrays", [&] { b.nblock = 3; }, -2941, "nnode holds 2 entries, fewer than nblock (3)"},
      {"nnode[1] above its rows", [&] { b.nnode[1] = 3; }, -2942, "ix[1] holds 2 entries, fewer than nnode[1] (3)"},
      {"an iy row shorter than its count", [&] { shortenRow(&b.iy[1], 1, 1); }, -2942,
       "iy[1] holds 1 entry, fewer than nnode[1] (2)"},
      {"an iz row shorter than its count", [&] { shortenRow(&b.iz[1], 1, 0); }, -2942,
       "iz[1] holds 1 entry, fewer than nnode[1] (2)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fillBlocks(&b);
    c.spoil();
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    ZARNClearRefusalField();
    EXPECT_EQ(ZARNValidateBlockData(&b, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, c.code);
    EXPECT_EQ(refusalField(c.code), c.named);
    auto print = printedBytes([&](FILE *f) { return ZARNPrintBlockData(&b, "", f); });
    auto write = printedBytes([&](FILE *f) { return ZARNWriteBlockData(&b, f); });
    EXPECT_EQ(print.first, c.code);
    EXPECT_EQ(write.first, c.code);
    EXPECT_EQ(print.second > 0, c.code == 0) << "printed only when the counts hold";
    EXPECT_EQ(write.second > 0, c.code == 0) << "written only when the counts hold";

    // the same record in a simulation input, which prints before it validates
    ztest::SimInputFixture f;
    ZARNFreeBlockData(&f.in.blockData[0]);
    f.in.blockData[0] = b;
    EXPECT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, c.code);
    if (c.code != 0) {
      EXPECT_EQ(refusalField(c.code), std::string("blockData[0].") + c.named);
    }
    EXPECT_EQ(printedBytes([&](FILE *out) { return ZARNPrintSimInput(&f.in, "", out); }).first, c.code);
    // the fixture releases the record, spoiled as it is
  }
}

TEST(RecordCounts, ClassCountsAndRowsInEveryEntry) {
  KeepSizes keep;
  ZARN_CLASSOFVALUES *c = nullptr;
  const Case cases[] = {
      {"as made", [] {}, 0},
      {"nclass above its arrays", [&] { c->nclass = 3; }, -4042, "ninterval holds 2 entries, fewer than nclass (3)"},
      {"ninterval[1] above its rows", [&] { c->ninterval[1] = 3; }, -4044,
       "intervalInf[1] holds 2 entries, fewer than ninterval[1] (3)"},
      {"an upper-bound row shorter than its count", [&] { shortenRow<real>(&c->intervalSup[1], 1, 2.0); }, -4044,
       "intervalSup[1] holds 1 entry, fewer than ninterval[1] (2)"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    c = newClasses();
    k.spoil();
    int error = 1;
    ZARNClearRefusalField();
    EXPECT_EQ(ZARNValidateClassOfValues(c, &error), 0);
    EXPECT_EQ(error, k.code);
    EXPECT_EQ(refusalField(k.code), k.named);
    auto print = printedBytes([&](FILE *f) { return ZARNPrintClassOfValues(c, "", f); });
    EXPECT_EQ(print.first, k.code);
    EXPECT_EQ(print.second > 0, k.code == 0) << "printed only when the counts hold";
    ZARN_CLASSOFVALUES copy;
    ZARNInitClassOfValues(&copy);
    EXPECT_EQ(ZARNCopyClassOfValues(&copy, c), k.code);
    ZARNFreeClassOfValues(&copy);

    // the classes of a probability constraint, of a connectivity constraint and of a pyramid,
    // each printed on its own and in a simulation input
    ztest::SimInputFixture f;
    ZARN_SOFTPROBABILITY &p = f.in.softProbability[0];
    p.classOfValues = c;
    EXPECT_EQ(printedBytes([&](FILE *out) { return ZARNPrintSoftProbability(&p, "", out); }).first, k.code);
    EXPECT_EQ(printedBytes([&](FILE *out) { return ZARNPrintSimInput(&f.in, "", out); }).first, k.code);
    p.classOfValues = nullptr;
    ZARN_CONNECTIVITY &conn = f.in.connectivity[0];
    conn.classOfValues = c;
    EXPECT_EQ(printedBytes([&](FILE *out) { return ZARNPrintConnectivity(&conn, "", out); }).first, k.code);
    EXPECT_EQ(printedBytes([&](FILE *out) { return ZARNPrintSimInput(&f.in, "", out); }).first, k.code);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    EXPECT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, k.code);
    if (k.code != 0) {
      EXPECT_EQ(refusalField(k.code), std::string("connectivity[0].classOfValues.") + k.named);
    }
    conn.classOfValues = nullptr;
    ZARN_PYRAMIDPARAMETERS &pyr = f.in.pyramidParameters[0];
    pyr.classOfValues = c;
    EXPECT_EQ(printedBytes([&](FILE *out) { return ZARNPrintPyramidParameters(&pyr, "", out); }).first, k.code);
    // the fixture releases the classes with the pyramid record, spoiled as they are
  }
}

TEST(RecordCounts, ProbabilityArraysOfFixedLengthInItsPrinter) {
  KeepSizes keep;
  ZARN_SOFTPROBABILITY p;
  const Case cases[] = {
      {"as made", [] {}, 0},
      {"a global pdf shorter than the classes", [&] { shortenRow<real>(&p.globalPdf, 1, 1.0); }, -1922,
       "globalPdf holds 1 entry, fewer than classOfValues.nclass (2)"},
      {"fewer dynamic threshold parameters than the set",
       [&] { shortenRow<real>(&p.dynamicThresholdParameters, 3, 0.0); }, -1985,
       "dynamicThresholdParameters holds 3 entries, fewer than 7"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZARNInitSoftProbability(&p);
    p.probabilityConstraintUsage = 1;
    p.classOfValues = newClasses();
    p.globalPdf = filledArray(2, 0.5);
    p.localPdfSupportRadius = filledArray(1, 1.0);
    p.dynamicThresholdParameters = filledArray(ZARN_NDYNAMICTHRESHOLDPARAMETERS, 0.0);
    c.spoil();
    ZARNClearRefusalField();
    auto print = printedBytes([&](FILE *f) { return ZARNPrintSoftProbability(&p, "", f); });
    EXPECT_EQ(print.first, c.code);
    EXPECT_EQ(refusalField(c.code), c.named);
    EXPECT_EQ(print.second > 0, c.code == 0) << "printed only when the counts hold";
    ZARNFreeSoftProbability(&p);
  }
}

// Gives the input one 5 x 4 data image of v0, all missing, and the array of one point set ps.
void addData(ZARN_SIMINPUT &in, ZARN_POINTSET *ps) {
  in.ndataImage = 1;
  in.dataImage = filledArray(1, ZARN_IMAGE());
  ztest::moveImage(in.dataImage, ztest::newImage({5, 4, 1}, {"v0"}, ZARN_MISSING_VALUE));
  in.ndataPointSet = 1;
  in.dataPointSet = ps;
}

// The input of the text-form cases: one variable, one training image, one data image and one
// point set, each in the pyramid too, and a pyramid of two levels.
struct Exported : KeepSizes {
  Exported() {
    ZARN_SIMINPUT &in = f.in;
    addData(in, ztest::newPointSet(1));
    EXPECT_NE(in.dataPointSet, nullptr);
    if (in.dataPointSet != nullptr) in.dataPointSet->x[0] = -10.0;
    in.ndataImageInPyramid = 1;
    in.dataImageInPyramid = filledArray(1, ZARN_IMAGE());
    ztest::moveImage(in.dataImageInPyramid, ztest::newImage({3, 2, 1}, {"v0_lev001"}, ZARN_MISSING_VALUE));
    in.ndataPointSetInPyramid = 1;
    in.dataPointSetInPyramid = filledArray(1, ZARN_POINTSET());
    ZARNInitPointSet(in.dataPointSetInPyramid);
    EXPECT_EQ(ZARNCopyPointSet(in.dataPointSetInPyramid, in.dataPointSet), 0);
    ZARN_PYRAMIDGENERALPARAMETERS *g = in.pyramidGeneralParameters;
    g->npyramidLevel = 2;
    g->kx = filledArray(2, 2);
    g->ky = filledArray(2, 2);
    g->kz = filledArray(2, 0);
    g->pyramidSimulationMode = PYRAMID_SIM_HIERARCHICAL;
    g->factorNneighboringNode = filledArray(9, 1.0);
    g->factorDistanceThreshold = filledArray(9, 1.0);
    g->factorMaxScanFraction = filledArray(3, 1.0);
    in.pyramidParameters[0].nlevel = 2;
    in.pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO;
    in.pyramidParameters[0].outputLevelFlag = filledArray<BOOLEAN>(2, FALSE);
    EXPECT_EQ(ZARNExportSimInput(&in, dir.path.c_str(), "run", "\n", 0), 0);
  }
  // Reads the exported text file into the cleared record a.
  void read(ZARN_SIMINPUTASCII *a) {
    FILE *file = fopen((dir.path + "/run.in").c_str(), "r");
    ASSERT_NE(file, nullptr);
    ZARNInitSimInputASCII(a);
    EXPECT_EQ(ZARNReadSimInputASCII(a, file), 0);
    fclose(file);
  }
  ztest::TempFolder dir{"record_counts"};
  ztest::SimInputFixture f;
};

TEST(RecordCounts, TextFormCountsAboveTheirNameTables) {
  Exported e;
  ZARN_SIMINPUTASCII a;
  const Case cases[] = {
      {"as made", [] {}, 0},
      {"nsimVar above the variable names", [&] { a.nsimVar = 2; }, -645},
      {"ntrainImage above the training-image names", [&] { a.ntrainImage = 5; }, -657},
      {"ndataImageFile above the data-image names", [&] { a.ndataImageFile = 4; }, -634},
      {"ndataPointSetFile above the point-set names", [&] { a.ndataPointSetFile = 2; }, -635},
      {"ndataImageInPyramidFile above the names", [&] { a.ndataImageInPyramidFile = 3; }, -636},
      {"ndataPointSetInPyramidFile above the names", [&] { a.ndataPointSetInPyramidFile = 3; }, -637},
      {"npyramidLevel above the steps", [&] { a.pyramidGeneralParametersASCII->npyramidLevel = 3; }, -3622},
      {"nlevel above the output flags", [&] { a.pyramidParameters[0].nlevel = 3; }, -3631},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    e.read(&a);
    c.spoil();
    auto print = printedBytes([&](FILE *f) { return ZARNPrintSimInputASCII(&a, "", f); });
    EXPECT_EQ(print.first, c.code);
    EXPECT_EQ(print.second > 0, c.code == 0) << "printed only when the counts hold";
    if (c.code != 0) {
      ZARN_SIMINPUT in;
      ZARNInitSimInput(&in);
      EXPECT_EQ(ZARNSimInputASCIIToSimInput(&a, &in), c.code);
      EXPECT_EQ(in.simImage, nullptr) << "nothing loaded";
      ZARNFreeSimInput(&in);
    }
    // released with its count as raised
    ZARNFreeSimInputASCII(&a);
  }
}

// A huge count of files with no table of names: the converter refuses the first file, which has
// no name, before it makes the records the count asks for.
TEST(RecordCounts, TextFormHugeCountWithoutItsNames) {
  Exported e;
  // the converter opens the files the text names, beside it
  ztest::WorkingDir here(e.dir.path);
  ZARN_SIMINPUTASCII a;
  auto drop = [](char ***names) {
    ZARNFreeArray2D((void **)*names);
    *names = nullptr;
  };
  const struct {
    const char *name;
    std::function<void()> spoil;
    int code;
    std::function<const void *(const ZARN_SIMINPUT &)> made;
  } cases[] = {
      {"ntrainImage",
       [&] {
         drop(&a.trainImageFileName);
         ZARNFree(a.maxScanFraction);
         a.maxScanFraction = nullptr;
         a.ntrainImage = 1 << 30;
       },
       -112, [](const ZARN_SIMINPUT &in) -> const void * { return in.trainImage; }},
      {"ndataImageFile", [&] { drop(&a.dataImageFileName), a.ndataImageFile = 1 << 30; }, -111,
       [](const ZARN_SIMINPUT &in) -> const void * { return in.dataImage; }},
      {"ndataPointSetFile", [&] { drop(&a.dataPointSetFileName), a.ndataPointSetFile = 1 << 30; }, -123,
       [](const ZARN_SIMINPUT &in) -> const void * { return in.dataPointSet; }},
      {"ndataImageInPyramidFile", [&] { drop(&a.dataImageInPyramidFileName), a.ndataImageInPyramidFile = 1 << 30; },
       -111, [](const ZARN_SIMINPUT &in) -> const void * { return in.dataImageInPyramid; }},
      {"ndataPointSetInPyramidFile",
       [&] { drop(&a.dataPointSetInPyramidFileName), a.ndataPointSetInPyramidFile = 1 << 30; }, -123,
       [](const ZARN_SIMINPUT &in) -> const void * { return in.dataPointSetInPyramid; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    e.read(&a);
    c.spoil();
    ZARN_SIMINPUT in;
    ZARNInitSimInput(&in);
    EXPECT_EQ(ZARNSimInputASCIIToSimInput(&a, &in), c.code);
    EXPECT_EQ(c.made(in), nullptr) << "no records made";
    ZARNFreeSimInput(&in);
    ZARNFreeSimInputASCII(&a);
  }
}

// A Free after an entry has refused a count releases the records the arrays hold, no more.
TEST(RecordCounts, FreeAfterARefusedCount) {
  const struct {
    const char *name;
    std::function<void(ZARN_SIMINPUT &)> spoil;
    int code;
    const char *named;  // the field the refusal names, with the path of its record in the input
  } cases[] = {
      {"ndataPointSet above its sets", [](ZARN_SIMINPUT &in) { in.ndataPointSet = 2; }, -635,
       "dataPointSet holds 1 entry, fewer than ndataPointSet (2)"},
      {"ndataImage above its images", [](ZARN_SIMINPUT &in) { in.ndataImage = 3; }, -634,
       "dataImage holds 1 entry, fewer than ndataImage (3)"},
      {"ntrainImage above its images", [](ZARN_SIMINPUT &in) { in.ntrainImage = 4; }, -657,
       "simGridAsTiFlag holds 1 entry, fewer than ntrainImage (4)"},
      {"nvar above the per-variable records", [](ZARN_SIMINPUT &in) { in.nvar = 3; }, -645,
       "outputVarFlag holds 1 entry, fewer than nvar (3)"},
      {"nblock above its blocks",
       [](ZARN_SIMINPUT &in) {
         fillBlocks(&in.blockData[0]);
         in.blockData[0].nblock = 6;
       },
       -2941, "blockData[0].nnode holds 2 entries, fewer than nblock (6)"},
      {"nclass above its classes",
       [](ZARN_SIMINPUT &in) {
         in.connectivity[0].classOfValues = newClasses();
         in.connectivity[0].classOfValues->nclass = 5;
       },
       -4042, "connectivity[0].classOfValues.ninterval holds 2 entries, fewer than nclass (5)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    KeepSizes keep;
    ztest::SimInputFixture f;
    ZARN_SIMINPUT &in = f.in;
    ZARN_POINTSET *empty = filledArray(1, ZARN_POINTSET());
    ZARNInitPointSet(empty);
    addData(in, empty);
    c.spoil(in);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    EXPECT_EQ(ZARNValidateSimInput(&in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, c.code);
    EXPECT_EQ(refusalField(c.code), c.named);
    ZARNFreeSimInput(&in);
    EXPECT_EQ(in.nvar, 0) << "left empty";
    // the fixture's Free then finds nothing to release
  }
}

TEST(RecordCounts, SimOutputLevelTablesInItsPrinter) {
  KeepSizes keep;
  ZARN_SIMOUTPUT out;
  const Case cases[] = {
      {"as made", [] {}, 0},
      {"nvarSimPerReal above the indices", [&] { out.nvarSimPerReal = 3; }, -20,
       "originalVarIndex holds 1 entry, fewer than nvarSimPerReal (3)"},
      {"npyramidLevel above the level tables", [&] { out.npyramidLevel = 2; }, -20,
       "nvarSimPerRealPyramidLevel holds 1 entry, fewer than npyramidLevel (2)"},
      {"a level row shorter than its count", [&] { out.nvarSimPerRealPyramidLevel[0] = 4; }, -20,
       "originalVarIndexPyramidLevel[0] holds 1 entry, fewer than nvarSimPerRealPyramidLevel[0] (4)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZARNInitSimOutput(&out);
    out.nreal = 1;
    out.nvarSimPerReal = 1;
    out.originalVarIndex = filledArray(1, 0);
    out.npyramidLevel = 1;
    out.nvarSimPerRealPyramidLevel = filledArray(1, 1);
    out.originalVarIndexPyramidLevel = filledArray<int *>(1, filledArray(1, 0));
    out.pyramidIndexOfOriginalVarPyramidLevel = filledArray<int *>(1, filledArray(1, 0));
    out.outputSimImagePyramidLevel = filledArray<ZARN_IMAGE *>(1, nullptr);
    c.spoil();
    ZARNClearRefusalField();
    auto print = printedBytes([&](FILE *f) { return ZARNPrintSimOutput(&out, "", f); });
    EXPECT_EQ(print.first, c.code);
    EXPECT_EQ(refusalField(c.code), c.named);
    EXPECT_EQ(print.second > 0, c.code == 0) << "printed only when the counts hold";
    ZARNFreeSimOutput(&out);
  }
}

}  // namespace
