// The simulation entry, which prints its input into the report before it validates it, refuses
// an input whose block-data row is shorter than its count without reading past the row.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "entry/sim_entry.h"
#include "siminput/sim_input_fixture.hpp"
#include "test_folders.hpp"

namespace {

using ztest::filledArray;

struct KeepSizes {
  KeepSizes() { ZARNKeepBlockSizes(); }
};

// The report of a run holds the printed input before the validation: a block-data row shorter
// than its count is refused by the printer, serial and with threads.
TEST(SimEntryReport, PrintsNothingPastARowBeforeItValidates) {
  KeepSizes keep;
  ztest::TempFolder dir("sim_entry_report");
  for (int nth : {0, 2}) {
    SCOPED_TRACE(nth);
    ztest::SimInputFixture f;
    ZARN_SIMINPUT &in = f.in;
    in.outputReportFlag = TRUE;
    in.outputReportFileName = ztest::textOf(dir.path + "/report.txt");
    ZARN_BLOCKDATA &b = in.blockData[0];
    b.blockDataUsage = 1;
    b.nblock = 1;
    b.nnode = filledArray(1, 4);
    for (int ***rows : {&b.ix, &b.iy, &b.iz}) *rows = filledArray<int *>(1, filledArray(2, 0));
    b.value = filledArray(1, 1.0);
    b.tolerance = filledArray(1, 0.1);
    b.activatePropMin = filledArray(1, 0.0);
    b.activatePropMax = filledArray(1, 1.0);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    ZARN_SIMOUTPUT out;
    ZARNInitSimOutput(&out);
    EXPECT_EQ(nth == 0 ? ZARNSim(&in, &out, &pm, nullptr) : ZARNOMPSim(&in, &out, &pm, nullptr, nth), -2942);
    ZARNFreeSimOutput(&out);
  }
}

}  // namespace
