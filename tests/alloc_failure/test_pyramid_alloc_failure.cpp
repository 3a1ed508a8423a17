// Allocation failures of the all-levels simulators, serial and threaded: failing allocation k,
// for every k of a run, returns that allocation's code with nothing left allocated, every
// argument as it was (values, statuses, paths, level sequence, maps) and no report line; a job
// found aborted at the start ends after the first allocation.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "core/error_codes.hpp"
#include "tests/alloc_failure/alloc_wrap.hpp"
#include "tests/pyramid/all_levels_fixture.hpp"

namespace {

using ztest::TwoLevels;
namespace alloc = ztest::alloc;

struct Form {
  const char *name;
  int nth;  // 0: serial
  bool drawn, vector;
};
const Form kForms[] = {
    {"serial, fixed lags", 0, false, false},
    {"serial, drawn rotation, vector path", 0, true, true},
    {"1 thread, fixed lags, vector path", 1, false, true},
    {"4 threads, fixed lags", 4, false, false},
    {"4 threads, drawn rotation", 4, true, false},
    {"4 threads, drawn rotation, vector path", 4, true, true},
};

// Two levels with post-processing and a report, in the form f, the calls counted.
void setUp(TwoLevels &t, const Form &f) {
  t.al.nth = f.nth;
  t.setForm(f.vector, f.drawn);
  t.al.beforeCall = alloc::start;
  t.al.afterCall = alloc::stop;
}

// Expects every argument of the last call of t to be as the call found it.
void expectUntouched(TwoLevels &t, const std::vector<std::vector<real>> &data) {
  const std::vector<int> *status[2] = {&t.status0, &t.status1};
  ztest::KernelFixture *lv[2] = {&t.f0, &t.f1};
  for (int l = 0; l < 2; l++) {
    SCOPED_TRACE(testing::Message() << "level " << l);
    EXPECT_EQ(lv[l]->status, *status[l]);
    EXPECT_EQ(lv[l]->path, lv[l]->pathOrder);
    // the values of data nodes, the others uninformed as the call found them
    EXPECT_EQ(lv[l]->values(), data[l]);
  }
  EXPECT_EQ(t.al.lastSeq, t.al.seq);
  for (int k = 0; k < 3; k++)
    for (real x : ztest::contentOf(t.maps[k])) ASSERT_EQ(x, -1.0) << "map " << k;
}

TEST(AllLevelsAllocationFailure, EveryAllocationFailsCleanly) {
  for (const Form &f : kForms) {
    SCOPED_TRACE(f.name);
    TwoLevels t;
    setUp(t, f);
    std::vector<std::vector<real>> data;
    for (ztest::KernelFixture *lv : {&t.f0, &t.f1}) {
      std::vector<real> v = lv->values();
      for (size_t k = 0; k < v.size(); k++)
        if (lv->status[k] != 0) v[k] = ZARN_MISSING_VALUE;
      data.push_back(v);
    }
    alloc::prepare(0);
    FILE *report = tmpfile();
    ASSERT_EQ(t.run(41, report, f.drawn), 0);
    fclose(report);
    const long total = alloc::count();
    EXPECT_EQ(alloc::held(), 0);
    ASSERT_GT(total, 10);
    for (long k = 1; k <= total; k++) {
      SCOPED_TRACE(testing::Message() << "allocation " << k << " of " << total);
      alloc::prepare(k);
      report = tmpfile();
      const int code = t.run(41, report, f.drawn);
      const long reportBytes = ftell(report);
      fclose(report);
      ASSERT_NE(alloc::failCode(), 0);
      ASSERT_EQ(code, alloc::failCode());
      ASSERT_EQ(alloc::held(), 0);
      EXPECT_EQ(reportBytes, 0);
      expectUntouched(t, data);
      if (HasFailure()) return;
    }
  }
}

TEST(AllLevelsAllocationFailure, AnAbortedJobEndsAfterTheFirstAllocation) {
  for (const Form &f : kForms) {
    SCOPED_TRACE(f.name);
    TwoLevels t;
    setUp(t, f);
    t.al.abortBefore = true;
    alloc::prepare(0);
    EXPECT_EQ(t.run(41, nullptr, f.drawn), -zarn::codes::kErrAbortedJob);
    EXPECT_EQ(alloc::count(), 1);
    EXPECT_EQ(alloc::held(), 0);
  }
}

}  // namespace
