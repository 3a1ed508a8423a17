// Records filled by name from the records of a run: one entry of each per-level array, held in
// a work array the run owns, borrowed, or not given, and the arrays a run owns as their views.
#include <gtest/gtest.h>

#include "core/arg_table.hpp"
#include "core/work_array.hpp"

namespace {

using zarn::detail::WorkArray;

#define TEST_LEVEL_ARGS(X) \
  X(int *, offset)         \
  X(int, count)            \
  X(double *, weight)

// What a call takes of one level.
struct Level {
  ZARN_ARG_FIELDS(TEST_LEVEL_ARGS)
};
// The same arrays for every level: owned, borrowed, and (the weights) not given.
struct Tables {
  WorkArray<int *> offset;
  const int *count = nullptr;
  double **weight = nullptr;
};

TEST(ArgTable, EachLevelTakesItsEntryOfEveryTableByName) {
  int row0[2] = {1, 2}, row1[3] = {3, 4, 5};
  const int counts[2] = {2, 3};
  Tables t;
  ASSERT_EQ(t.offset.allocCount(2), 0);
  t.offset[0] = row0;
  t.offset[1] = row1;
  t.count = counts;
  struct Case {
    int level;
    int *offset;
    int count;
  } cases[] = {{0, row0, 2}, {1, row1, 3}};
  for (const Case &c : cases) {
    Level v{};
    double unused = 0.0;
    v.weight = &unused;
    ZARN_COPY_ARGS_AT(v, t, c.level, TEST_LEVEL_ARGS);
    EXPECT_EQ(v.offset, c.offset) << "level " << c.level;
    EXPECT_EQ(v.count, c.count) << "level " << c.level;
    // a table not given leaves every level's entry empty
    EXPECT_EQ(v.weight, nullptr) << "level " << c.level;
  }
}

TEST(ArgTable, OwnedArraysPassAsTheArraysTheyHold) {
  struct Owned {
    WorkArray<int> offset;
    int count = 4;
    double *weight = nullptr;
  } run;
  ASSERT_EQ(run.offset.allocCount(3), 0);
  Level v{};
  v.weight = reinterpret_cast<double *>(&v);
  ZARN_COPY_VIEWS(v, run, TEST_LEVEL_ARGS);
  EXPECT_EQ(v.offset, run.offset.get());
  EXPECT_EQ(v.count, 4);
  EXPECT_EQ(v.weight, nullptr);
}

}  // namespace
