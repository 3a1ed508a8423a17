// The flag rules of the node statuses: flagged forms, the start of a pass and the entries a
// post-processing path re-simulates, per rule, with and without inequality data.
#include <gtest/gtest.h>

#include "nodecore/core_views.hpp"

using zarn::detail::sim::FlagCodec;

namespace {

struct CodecCase {
  FlagCodec::Rule rule;
  bool inequality;
  int status;
  int flagged;      // flagged as an event neighbour, or a node off the main one-by-one path
  int flaggedSelf;  // the node itself on the main one-by-one path
  int normalised;
  bool resimulated;
};

const CodecCase kCases[] = {
    // single grid: 1 -> 5 always, bounds -k -> -k-4 with inequality data
    {FlagCodec::kGrid, false, 1, 5, 5, 1, false},
    {FlagCodec::kGrid, false, 5, 5, 5, 1, true},
    {FlagCodec::kGrid, false, 0, 0, 0, 0, false},
    {FlagCodec::kGrid, false, -1, -1, -1, -1, false},
    {FlagCodec::kGrid, true, -2, -6, -6, -2, false},
    {FlagCodec::kGrid, true, -7, -7, -7, -3, true},
    // a level: as the grid with inequality data, else 1 -> 2 and the node itself goes up by one
    {FlagCodec::kLevel, true, 1, 5, 5, 1, false},
    {FlagCodec::kLevel, true, -3, -7, -7, -3, false},
    {FlagCodec::kLevel, true, -5, -5, -5, -1, true},
    {FlagCodec::kLevel, true, 5, 5, 5, 1, true},
    {FlagCodec::kLevel, false, 1, 2, 2, 1, false},
    {FlagCodec::kLevel, false, 2, 2, 3, 1, true},
    {FlagCodec::kLevel, false, -1, -1, -1, -1, false},
    {FlagCodec::kLevel, false, 0, 0, 0, 0, false},
    // step A: -1 -> -2 only
    {FlagCodec::kStepA, false, -1, -2, -2, -1, false},
    {FlagCodec::kStepA, false, -2, -2, -2, -1, true},
    {FlagCodec::kStepA, true, 1, 1, 1, 1, false},
    {FlagCodec::kStepA, false, 0, 0, 0, 0, false},
    // a coarser level of the all-levels walk: 1 -> 2, every non-zero status starts as 1
    {FlagCodec::kCoarseLevel, false, 1, 2, 2, 1, false},
    {FlagCodec::kCoarseLevel, false, 2, 2, 2, 1, true},
    {FlagCodec::kCoarseLevel, false, -1, -1, -1, 1, false},
};

TEST(FlagCodec, RulesTable) {
  for (const CodecCase &c : kCases) {
    const FlagCodec codec{c.rule};
    SCOPED_TRACE(testing::Message() << "rule " << c.rule << " inequality " << c.inequality << " status " << c.status);
    EXPECT_EQ(codec.flagged(c.status, c.inequality, false), c.flagged);
    EXPECT_EQ(codec.flagged(c.status, c.inequality, true), c.flaggedSelf);
    EXPECT_EQ(codec.normalised(c.status, c.inequality), c.normalised);
    EXPECT_EQ(codec.resimulated(c.status, c.inequality), c.resimulated);
  }
}

// Every flagged form starts the next pass as the status it came from.
TEST(FlagCodec, FlaggedFormsNormaliseBack) {
  for (FlagCodec::Rule rule : {FlagCodec::kGrid, FlagCodec::kLevel, FlagCodec::kStepA, FlagCodec::kCoarseLevel})
    for (bool inequality : {false, true})
      for (int s = -3; s <= 1; s++) {
        const FlagCodec codec{rule};
        const int start = codec.normalised(s, inequality);
        const int f = codec.flagged(start, inequality, false);
        if (f != start) {
          EXPECT_TRUE(codec.resimulated(f, inequality)) << rule << " " << inequality << " " << s;
          EXPECT_EQ(codec.normalised(f, inequality), start) << rule << " " << inequality << " " << s;
        }
      }
}

}  // namespace
