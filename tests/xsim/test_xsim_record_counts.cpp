// Counts of the text forms of a cross-section input held against their name tables and arrays,
// with the block sizes kept as the Python module keeps them: the converter and the printers of
// the whole text and of one section block refuse a count above its array with the code of its
// field before they read, and the record is then released with its count as raised.
#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>

#include "siminput/input_file_util.hpp"
#include "test_folders.hpp"
#include "xsim/xsim_input_ascii.h"
#include "xsim_fixture.hpp"

namespace {

using ztest::filledArray;

struct KeepSizes {
  KeepSizes() { ZARNKeepBlockSizes(); }
};

// The fixture's input with a point set of one point and a manual path of two sections, written
// as a text input file.
struct Exported : KeepSizes {
  Exported() {
    ZARN_XSIMINPUT &in = f.in;
    in.ndataPointSet = 1;
    in.dataPointSet = ztest::newPointSet(1);
    EXPECT_NE(in.dataPointSet, nullptr);
    f.setManualPath({0, 3}, {0, 0});
    EXPECT_EQ(ZARNExportXSimInput(&in, dir.path.c_str(), "run", "\n", 0), 0);
  }
  // Reads the exported text file into the cleared record text.
  void read(ZARN_XSIMINPUTASCII *text) {
    FILE *file = fopen((dir.path + "/run.in").c_str(), "r");
    ASSERT_NE(file, nullptr);
    ZARNInitXSimInputASCII(text);
    EXPECT_EQ(ZARNReadXSimInputASCII(text, file), 0);
    fclose(file);
  }
  ztest::TempFolder dir{"xrecord_counts"};
  ztest::XSimInputFixture f;
};

TEST(XSimRecordCounts, TextFormCountsAboveTheirArrays) {
  Exported e;
  ZARN_XSIMINPUTASCII text;
  const struct {
    const char *name;
    std::function<ZARN_XSUBSIMINPUTASCII *()> spoil;  // the section block spoiled, if any
    int code;
  } cases[] = {
      {"as made", [] { return nullptr; }, 0},
      {"nsimVar above the variable names", [&] { return text.nsimVar = 2, nullptr; }, -645},
      {"ndataPointSetFile above the point-set names", [&] { return text.ndataPointSetFile = 2, nullptr; }, -635},
      {"nsection above the section path", [&] { return text.XSectionParameters->nsection = 5, nullptr; }, -15012},
      {"a block's ntrainImage above its names",
       [&] { return text.XSubSimInputASCII_xy->ntrainImage = 7, text.XSubSimInputASCII_xy; }, -657},
      {"a block's nsimVar above its per-variable arrays",
       [&] { return text.XSubSimInputASCII_z->nsimVar = 2, text.XSubSimInputASCII_z; }, -15002},
      {"a block's npyramidLevel above its steps",
       [&] {
         ZARN_PYRAMIDGENERALPARAMETERSASCII *g = text.XSubSimInputASCII_z->pyramidGeneralParametersASCII;
         for (int **k : {&g->kx, &g->ky, &g->kz}) {
           ZARNFree(*k);
           *k = filledArray(1, 2);
         }
         g->npyramidLevel = 2;
         return text.XSubSimInputASCII_z;
       },
       -3622},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    e.read(&text);
    ZARN_XSUBSIMINPUTASCII *block = c.spoil();
    auto whole = ztest::printedBytes([&](FILE *f) { return ZARNPrintXSimInputASCII(&text, (char *)"", f); });
    EXPECT_EQ(whole.first, c.code);
    EXPECT_EQ(whole.second > 0, c.code == 0) << "printed only when the counts hold";
    if (block != nullptr) {
      auto one = ztest::printedBytes([&](FILE *f) { return ZARNPrintXSubSimInputASCII(block, (char *)"", f); });
      EXPECT_EQ(one.first, c.code);
      EXPECT_EQ(one.second, 0);
      ZARN_XSUBSIMINPUT sub;
      ZARNInitXSubSimInput(&sub);
      EXPECT_EQ(ZARNXSubSimInputASCIIToXSubSimInput(block, &text, &sub, 2), c.code);
      EXPECT_EQ(sub.trainImage, nullptr) << "nothing loaded";
      ZARNFreeXSubSimInput(&sub);
    }
    if (c.code != 0) {
      ZARN_XSIMINPUT in;
      ZARNInitXSimInput(&in);
      EXPECT_EQ(ZARNXSimInputASCIIToXSimInput(&text, &in), c.code);
      EXPECT_EQ(in.simImage, nullptr) << "nothing loaded";
      ZARNFreeXSimInput(&in);
    }
    // released with its count as raised
    ZARNFreeXSimInputASCII(&text);
  }
}

// A huge count of files with no table of names: the converter refuses the first file, which has
// no name, before it makes the records the count asks for.
TEST(XSimRecordCounts, TextFormHugeCountWithoutItsNames) {
  Exported e;
  // the converter opens the files the text names, beside it
  ztest::WorkingDir here(e.dir.path);
  ZARN_XSIMINPUTASCII text;
  auto drop = [](char ***names) {
    ZARNFreeArray2D((void **)*names);
    *names = nullptr;
  };
  const struct {
    const char *name;
    std::function<void()> spoil;
    int code;
    std::function<const void *(const ZARN_XSIMINPUT &)> made;
  } cases[] = {
      {"ndataImageFile", [&] { drop(&text.dataImageFileName), text.ndataImageFile = 1 << 30; }, -111,
       [](const ZARN_XSIMINPUT &in) -> const void * { return in.dataImage; }},
      {"ndataPointSetFile", [&] { drop(&text.dataPointSetFileName), text.ndataPointSetFile = 1 << 30; }, -123,
       [](const ZARN_XSIMINPUT &in) -> const void * { return in.dataPointSet; }},
      {"a block's ntrainImage",
       [&] {
         ZARN_XSUBSIMINPUTASCII *b = text.XSubSimInputASCII_xy;
         drop(&b->trainImageFileName);
         ZARNFree(b->maxScanFraction);
         b->maxScanFraction = nullptr;
         b->ntrainImage = 1 << 30;
       },
       -112,
       [](const ZARN_XSIMINPUT &in) -> const void * {
         return in.XSubSimInput_xy != nullptr ? in.XSubSimInput_xy->trainImage : nullptr;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    e.read(&text);
    c.spoil();
    ZARN_XSIMINPUT in;
    ZARNInitXSimInput(&in);
    EXPECT_EQ(ZARNXSimInputASCIIToXSimInput(&text, &in), c.code);
    EXPECT_EQ(c.made(in), nullptr) << "no records made";
    ZARNFreeXSimInput(&in);
    ZARNFreeXSimInputASCII(&text);
  }
}

TEST(XSimRecordCounts, OutputIndicesInItsPrinter) {
  KeepSizes keep;
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    ZARN_XSIMOUTPUT out;
    ZARNInitXSimOutput(&out);
    out.nreal = 1;
    out.nvarSimPerReal = n;
    out.originalVarIndex = filledArray(1, 0);
    auto p = ztest::printedBytes([&](FILE *f) { return ZARNPrintXSimOutput(&out, (char *)"", f); });
    EXPECT_EQ(p.first, n == 1 ? 0 : -20);
    EXPECT_EQ(p.second > 0, n == 1);
    ZARNFreeXSimOutput(&out);
  }
}

}  // namespace
