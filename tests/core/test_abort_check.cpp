// The abort test of a run's steps: the monitor's flag as -1000, a call's own code first.
#include <gtest/gtest.h>

#include "core/abort_check.hpp"
#include "core/progress.h"

namespace {

using zarn::detail::aborted;
using zarn::detail::checked;

TEST(AbortCheck, FlagGivesMinusThousandAfterTheCallsOwnCode) {
  ZARN_PROGRESSMONITOR idle{}, stopped{};
  stopped.abortedJobFlag = TRUE;
  const struct {
    const ZARN_PROGRESSMONITOR *pm;
    int err, abortedCode, checkedCode;
  } cases[] = {
      {nullptr, 0, 0, 0},        {nullptr, -3, 0, -3},         {&idle, 0, 0, 0},
      {&idle, -120, 0, -120},    {&stopped, 0, -1000, -1000},  {&stopped, -1, -1000, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(aborted(c.pm), c.abortedCode) << c.err;
    EXPECT_EQ(checked(c.err, c.pm), c.checkedCode) << c.err;
  }
}

}  // namespace
