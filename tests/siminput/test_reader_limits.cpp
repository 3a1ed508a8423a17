// Tiny sub-record files and block data files that announce huge counts fail with their reading
// code at once, without taking memory for entries the file does not hold; what was read prints
// and frees cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "memory_probe.hpp"
#include "siminput/zarn_siminput.h"
#include "siminput_test_util.hpp"

namespace {

using ztest::Owned;
using ztest::peakResidentMB;
using ztest::printed;
using ztest::TextFile;

// Reads text into a fresh record with read, prints it and frees it twice; gives the reading code.
template <class R, void (*Init)(R *), void (*Free)(R *)>
int readPrintFree(const std::string &text, int (*read)(R *, FILE *),
                  int (*print)(R *, const char *, FILE *)) {
  Owned<R, Init, Free> r;
  TextFile t(text);
  const int code = read(r.get(), t.f);
  std::string shown = printed([&](FILE *f) { EXPECT_EQ(print(r.get(), "", f), 0); });
  EXPECT_FALSE(shown.empty());
  Free(r.get());  // the owner frees once more: a second Free finds nothing
  return code;
}

int readBlockDataFile(ZARN_BLOCKDATA *b, FILE *f) {
  b->blockDataUsage = 1;
  return ZARNReadBlockDataIntern(&b->nblock, &b->nnode, &b->ix, &b->iy, &b->iz, &b->value, &b->tolerance,
                                 &b->activatePropMin, &b->activatePropMax, f);
}

int printClass(ZARN_CLASSOFVALUES *c, const char *p, FILE *f) { return ZARNPrintClassOfValues(c, p, f); }

TEST(ReaderLimits, HugeCountsInTinyFilesFailAtOnce) {
  const auto classes = [](const std::string &s) {
    return readPrintFree<ZARN_CLASSOFVALUES, ZARNInitClassOfValues, ZARNFreeClassOfValues>(
        s, ZARNReadClassOfValues, printClass);
  };
  const auto soft = [](const std::string &s) {
    return readPrintFree<ZARN_SOFTPROBABILITYASCII, ZARNInitSoftProbabilityASCII, ZARNFreeSoftProbabilityASCII>(
        s, ZARNReadSoftProbabilityASCII, ZARNPrintSoftProbabilityASCII);
  };
  const auto conn = [](const std::string &s) {
    return readPrintFree<ZARN_CONNECTIVITYASCII, ZARNInitConnectivityASCII, ZARNFreeConnectivityASCII>(
        s, ZARNReadConnectivityASCII, ZARNPrintConnectivityASCII);
  };
  const auto levels = [](const std::string &s) {
    return readPrintFree<ZARN_PYRAMIDPARAMETERS, ZARNInitPyramidParameters, ZARNFreePyramidParameters>(
        s, ZARNReadPyramidParameters, ZARNPrintPyramidParameters);
  };
  const auto general = [](const std::string &s) {
    return readPrintFree<ZARN_PYRAMIDGENERALPARAMETERSASCII, ZARNInitPyramidGeneralParametersASCII,
                         ZARNFreePyramidGeneralParametersASCII>(s, ZARNReadPyramidGeneralParametersASCII,
                                                                ZARNPrintPyramidGeneralParametersASCII);
  };
  const auto blocks = [](const std::string &s) {
    return readPrintFree<ZARN_BLOCKDATA, ZARNInitBlockData, ZARNFreeBlockData>(s, readBlockDataFile,
                                                                                ZARNPrintBlockData);
  };
  struct Case {
    const char *what;
    std::function<int()> run;
    int code;
  };
  const std::vector<Case> cases = {
      {"classes", [&] { return classes("50000000"); }, -4036},
      // A count the rest of the file cannot hold fails before its arrays are made, with the
      // code of the first item it announces.
      {"intervals", [&] { return classes("2 50000000 0.5"); }, -4037},
      {"intervals, file ends within a pair", [&] { return classes("1 3 0.5 0.6 0.7"); }, -4038},
      {"probability classes", [&] { return soft("1 50000000 1 0 1"); }, -4036},
      {"global pdf", [&] { return soft("1 1 1 0 1"); }, -930},
      {"dynamic threshold", [&] { return soft("2 1 1 0 1 pdf.txt 1.0 0 0 1.0 1 0.5"); }, -967},
      {"connectivity classes", [&] { return conn("1 CONNECT_FACE 50000000"); }, -4036},
      {"pyramid levels", [&] { return levels("50000000 PYRAMID_CONTINUOUS 1"); }, -3609},
      {"pyramid custom classes",
       [&] { return levels("3 PYRAMID_CATEGORICAL_CUSTOM 1 50000000"); }, -3615},
      {"general levels", [&] { return general("50000000 2 2"); }, -3602},
      {"general levels, file ends within a level", [&] { return general("2 2 2 2 2 2"); }, -3604},
      {"manual factors",
       [&] {
         return general("1 2 2 1 PYRAMID_SIM_HIERARCHICAL PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL 1 2");
       },
       -3595},
      {"block data, blocks", [&] { return blocks("50000000"); }, -2980},
      {"block data, nodes", [&] { return blocks("1 50000000 1.0 0.5 0 1 0 0"); }, -2980},
  };
  const long before = peakResidentMB();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(), c.code);
    EXPECT_LT(peakResidentMB() - before, ztest::kReaderMemoryBudgetMB);
  }
}

}  // namespace
