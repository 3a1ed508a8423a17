// The tools that take a grid by its sizes refuse one whose node count (or value count) goes
// beyond what the library counts in an int, with -610, before they touch the caller's arrays:
// a 2^16 x 2^16 x 2^16 grid comes with arrays of one element here.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "core/zarn_core.h"
#include "neighbourhood/zarn_neighbourhood.h"

namespace {

struct Tool {
  const char *name;
  std::function<int(int, int, int)> call;  // the tool on a grid of the given sizes
};

TEST(NodeCountLimit, ToolsRefuseGridsBeyondTheLargestInt) {
  int path[1] = {0}, status[1] = {1}, order[3] = {1, 2, 3}, mask[1] = {0}, cat[1] = {0}, idx[1] = {0};
  real v[1] = {0.0}, out[1] = {0.0}, w[3] = {1.0, 1.0, 1.0}, r[3] = {0.0, 0.0, 0.0};
  int *catList[1] = {cat};
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  const std::vector<Tool> tools = {
      {"PathUnilateral3D", [&](int x, int y, int z) { return ZARNPathUnilateral3D(1, path, x, y, z, order, &rc); }},
      {"PathDistancePdfRandom",
       [&](int x, int y, int z) { return ZARNPathDistancePdfRandom(1, path, status, x, y, z, 1, 1, 1, 1, 0, &rc); }},
      {"OMPPathDistanceSumSortRandom",
       [&](int x, int y, int z) {
         return ZARNOMPPathDistanceSumSortRandom(1, path, status, x, y, z, 1, 1, 1, 1, 1, 0, &rc, 2);
       }},
      {"VectorPathDistanceSortRandom",
       [&](int x, int y, int z) {
         return ZARNVectorPathDistanceSortRandom(1, path, status, x, y, z, 1, 1, 1, 1, 0, &rc);
       }},
      {"MovingBoxSum",
       [&](int x, int y, int z) { return ZARNMovingBoxSum(x, y, z, 1, 1, 1, 1, w, w, w, v, out, 0.5); }},
      {"OMPMovingBoxSum",
       [&](int x, int y, int z) { return ZARNOMPMovingBoxSum(x, y, z, 1, 1, 1, 1, w, w, w, v, out, 0.5, 2); }},
      {"ComputeVariogramRangeApprox",
       [&](int x, int y, int z) { return ZARNComputeVariogramRangeApprox(x, y, z, v, 0.05, &r[0], &r[1], &r[2]); }},
      {"OMPComputeVariogramRangeApprox",
       [&](int x, int y, int z) {
         return ZARNOMPComputeVariogramRangeApprox(x, y, z, v, 0.05, &r[0], &r[1], &r[2], 2);
       }},
      {"PyramidExpand",
       [&](int x, int y, int z) {
         return ZARNPyramidExpand(v, 1, 1, 1, 2, 2, 2, w, w, w, x, y, z, out, nullptr, 0.0);
       }},
      {"DistanceEuclidean", [&](int x, int y, int z) { return ZARNDistanceEuclidean(x, y, z, 1, 1, 1, 0, mask, out); }},
      {"OMPDistanceEuclidean",
       [&](int x, int y, int z) { return ZARNOMPDistanceEuclidean(x, y, z, 1, 1, 1, 0, mask, out, 2); }},
      {"UpdateTransitionMatrix",
       [&](int x, int y, int z) { return ZARNUpdateTransitionMatrix(x, y, z, cat, nullptr, 0, 0, 0); }},
      {"GetNImageOneVarNewValueIndexOrder",
       [&](int x, int y, int z) {
         return ZARNGetNImageOneVarNewValueIndexOrder(1, &x, &y, &z, 1, catList, idx, idx, 1, 0, 0);
       }},
      {"ComputeDistanceConnectivity6InGeobody",
       [&](int x, int y, int z) { return ZARNComputeDistanceConnectivity6InGeobody(x, y, z, cat, 1, 1, idx, cat); }},
      {"ComputePathInDistanceMapGeobody26",
       [&](int x, int y, int z) { return ZARNComputePathInDistanceMapGeobody26(x, y, z, cat, 0, path, idx, &rc); }},
  };
  const int big = 1 << 16;
  for (const Tool &t : tools) {
    EXPECT_EQ(t.call(big, big, big), -610) << t.name << " 2^16 x 2^16 x 2^16";
    EXPECT_EQ(t.call(big, big, 2), -610) << t.name << " 2^16 x 2^16 x 2";
  }
}

// Two variables over a grid just within the node limit still hold too many values.
TEST(NodeCountLimit, ValueCountCountsTheVariables) {
  int path[1] = {0}, status[2] = {1, 1}, order[4] = {1, 2, 3, 4};
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  EXPECT_EQ(ZARNPathDistancePdfRandom(1, path, status, 1 << 15, 1 << 15, 1, 2, 1, 1, 1, 0, &rc), -610);
  EXPECT_EQ(ZARNPathUnilateral4D(1, path, 1 << 15, 1 << 15, 1, 2, order, &rc), -610);
}

}  // namespace
