// The record of a refused field between calls of the simulation entries, through the C
// interface: a validation, a run, an export, the cross-section validation and a sub-input
// validated alone, each refused with a named field, then passing, or refusing without naming
// one, leave nothing of the first refusal to read. The block sizes are kept, so that a sub-input
// of more variables than its arrays hold is refused by its count check, which names its slot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/refusal_site.hpp"
#include "entry/zarn_entry.h"
#include "pyramid/level_sim_fixture.hpp"
#include "entry/sim_run.hpp"
#include "refusal_field.hpp"
#include "sim/sim_kernel_fixture.hpp"
#include "siminput/sim_input_fixture.hpp"
#include "test_folders.hpp"
#include "xsim/xsim_fixture.hpp"

namespace {

using ztest::refusalField;

int silent(ZARN_PROGRESSMONITOR *) { return 0; }

// The input error of a validation of the form ZARNValidateX(..., pm, callback, int *error), or
// its result when it fails as a call.
int inputError(const std::function<int(ZARN_PROGRESSMONITOR *, int *)> &validate) {
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 0;
  const int r = validate(&pm, &error);
  return r != 0 ? r : error;
}

TEST(RefusalRecordOfEntries, APassingCallOrOneRefusedWithoutAFieldLeavesNothingOfAnEarlierRefusal) {
  ZARNKeepBlockSizes();
  ztest::SimInputFixture good, unnamed, longer;
  ZARNFree(unnamed.in.simName);
  unnamed.in.simName = nullptr;
  longer.in.trainImage[0].nxyzv += 1;
  ztest::XSimInputFixture parent, wider;
  wider.in.XSubSimInput_z->nvar = 2;
  ztest::TempFolder folder("zarn_refusal_record");
  const char *dir = folder.path.c_str();
  const std::vector<ztest::RefusalFamily> families = {
      {"simulation-input validation",
       [&] { return inputError([&](auto *pm, int *e) { return ZARNValidateSimInput(&unnamed.in, pm, silent, e); }); },
       [&] { return inputError([&](auto *pm, int *e) { return ZARNValidateSimInput(&good.in, pm, silent, e); }); },
       [] { return inputError([](auto *pm, int *e) { return ZARNValidateSimInput(nullptr, pm, silent, e); }); },
       -1839, "simName is not set (NULL)", -40},
      {"run", [&] { return ztest::runOnOneThread(&unnamed.in); }, [&] { return ztest::runOnOneThread(&good.in); }, [] { return ztest::runOnOneThread(nullptr); },
       -1839, "simName is not set (NULL)", -40},
      {"export", [&] { return ZARNExportSimInput(&longer.in, dir, "longer", "\n", 1); },
       [&] { return ZARNExportSimInput(&good.in, dir, "good", "\n", 1); },
       [&] { return ZARNExportSimInput(&good.in, dir, "a/b", "\n", 1); }, -626,
       "trainImage[0].var holds 48 entries, fewer than nxyzv (49)", -7101},
      {"cross-section validation",
       [&] { return inputError([&](auto *pm, int *e) { return ZARNValidateXSimInput(&wider.in, pm, silent, e); }); },
       [&] { return inputError([&](auto *pm, int *e) { return ZARNValidateXSimInput(&parent.in, pm, silent, e); }); },
       [] { return inputError([](auto *pm, int *e) { return ZARNValidateXSimInput(nullptr, pm, silent, e); }); },
       -15002, "XSubSimInput_z.searchNeighborhoodParameters holds 1 entry, fewer than nvar (2)", -41},
  };
  for (const ztest::RefusalFamily &f : families) ztest::expectEachCallForgetsTheLast(f);
}

// A kernel and a level simulator refused without a field (a path not given, a thread count of
// 0), after a refusal that named one under the same code or another, leave nothing of it.
TEST(RefusalRecordOfEntries, AKernelOrALevelSimulatorRefusedWithoutAFieldLeavesNothingOfAnEarlierRefusal) {
  ZARNKeepBlockSizes();
  ztest::SimInputFixture unnamed;
  ZARNFree(unnamed.in.simName);
  unnamed.in.simName = nullptr;
  ztest::LevelCase c;
  c.f.setGrid({6, 6, 1}, 1, 4, 0.25, 1.0);
  c.f.addTrainingImage({9, 9, 1}, ztest::noise(81, 3, 2));
  c.f.finish(2);
  c.addMaps();
  int done = 0;
  auto refused = [&] {
    return inputError([&](auto *pm, int *e) { return ZARNValidateSimInput(&unnamed.in, pm, silent, e); });
  };
  auto kernel = [&](bool withPath) {
    zarn::detail::sim::KernelArgs a = c.f.args(4);
    if (!withPath) a.path = nullptr;
    return a.pass(ZARNSimOneReal);
  };
  const std::vector<ztest::RefusalFamily> families = {
      {"kernel", refused, [&] { return kernel(true); }, [&] { return kernel(false); }, -1839,
       "simName is not set (NULL)", -20},
      {"level simulator", refused, [&] { return c.runLevel(3, &done, 30).code; },
       [&] { return c.runLevel(3, &done, 30, 0, 0, 0).code; }, -1839, "simName is not set (NULL)", -99},
  };
  for (const ztest::RefusalFamily &f : families) ztest::expectEachCallForgetsTheLast(f);
}

TEST(RefusalRecordOfEntries, ASubInputValidatedAloneIsRefusedInTheOrderOfItsChecks) {
  ZARNKeepBlockSizes();
  ztest::XSimInputFixture parent;
  ZARN_XSUBSIMINPUT *z = parent.in.XSubSimInput_z;
  auto alone = [&] {
    return inputError([&](auto *pm, int *e) { return ZARNValidateXSubSimInput(z, &parent.in, pm, silent, e); });
  };
  ASSERT_EQ(alone(), 0);
  z->nvar = 2;
  // its own count, named from the sub-input
  EXPECT_EQ(alone(), -15002);
  EXPECT_EQ(refusalField(-15002), "searchNeighborhoodParameters holds 1 entry, fewer than nvar (2)");
  // the parent first: what it lacks, then the counts of what is read of it
  ZARN_IMAGE *sim = parent.in.simImage;
  parent.in.simImage = nullptr;
  EXPECT_EQ(alone(), -20);
  EXPECT_EQ(refusalField(-20), "zarn_XSimInput.simImage is not set (NULL)");
  parent.in.simImage = sim;
  z->nvar = 1;
  parent.in.nvar = 2;
  EXPECT_EQ(alone(), -645);
  EXPECT_EQ(refusalField(-645), "zarn_XSimInput.outputVarFlag holds 1 entry, fewer than nvar (2)");
  parent.in.nvar = 1;
  EXPECT_EQ(alone(), 0);
  EXPECT_EQ(refusalField(-645), "<none>");
}

}  // namespace
