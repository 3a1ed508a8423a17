// Thread counts outside 1 .. 1024 are refused by every OpenMP form of the analysis tools with
// the tool's code, before any argument is read and before the runtime is asked for a team.
#include <gtest/gtest.h>

#include <limits.h>

#include <functional>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "test_images.hpp"

namespace {

struct Form {
  const char *name;
  int code;
  std::function<int(int)> call;  // the form with nth, every other argument empty
};

const int kBadCounts[] = {0, -1, INT_MIN, 1025, 1 << 20, INT_MAX};

// The code of a refused count: the forms that answer a count below 1 with -99 answer one above
// 1024 with -98, whose text names the limit; the other forms keep one code for both.
int refusal(const Form &f, int nth) { return f.code == -99 && nth > 1024 ? -98 : f.code; }

void expectRefused(const std::vector<Form> &forms) {
  for (const Form &f : forms)
    for (int nth : kBadCounts) EXPECT_EQ(f.call(nth), refusal(f, nth)) << f.name << " nth " << nth;
}

TEST(ThreadCounts, FormsWithPerThreadBuffersRefuseWithTheAllocationCode) {
  ZARN_IMAGE *none = nullptr;
  expectRefused({
      {"UpdateTransitionMatrix", -3,
       [](int n) { return ZARNOMPUpdateTransitionMatrix(1, 1, 1, nullptr, nullptr, 1, 1, 1, n); }},
      {"ConnectivityGlobalIndicator", -3,
       [&](int n) { return ZARNOMPImageConnectivityGlobalIndicator(none, 0, nullptr, nullptr, nullptr, nullptr, n); }},
      {"ConnectivityEulerNumber", -3,
       [&](int n) { return ZARNOMPImageConnectivityEulerNumber(none, 0, nullptr, n); }},
      {"Connectivity6GlobalIndicatorCurve", -3,
       [&](int n) {
         return ZARNOMPImageConnectivity6GlobalIndicatorCurve(none, 1, 0, 1, nullptr, nullptr, nullptr, 0, n);
       }},
      {"Connectivity6EulerNumberCurve", -3,
       [&](int n) {
         return ZARNOMPImageConnectivity6EulerNumberCurve(none, 1, 0, 1, nullptr, nullptr, nullptr, 0, n);
       }},
      {"MaxGeobody26SizeCurve", -3,
       [&](int n) {
         return ZARNOMPImageMaxGeobody26SizeCurve(none, 1, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, n);
       }},
      {"DistanceL1Connectivity18GlobalIndicatorCurve", -3,
       [&](int n) {
         return ZARNOMPImageDistanceL1Connectivity18GlobalIndicatorCurve(none, 1, nullptr, nullptr, nullptr,
                                                                          nullptr, 0, n);
       }},
      {"ImageDistanceEuclidean", -3, [&](int n) { return ZARNOMPImageDistanceEuclidean(none, none, n); }},
      {"ImageDistanceL1Sign", -3, [&](int n) { return ZARNOMPImageDistanceL1Sign(none, none, n); }},
      {"DistanceEuclidean", -3,
       [](int n) { return ZARNOMPDistanceEuclidean(1, 1, 1, 1, 1, 1, 1, nullptr, nullptr, n); }},
      {"KMeans", -3,
       [](int n) {
         return ZARNOMPKMeans(1, 1, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              0, 1, 1, 0, nullptr, n);
       }},
      // Its per-thread count matrices are three-dimensional arrays, refused with their code.
      {"GetImageOneVarNewValueIndexOrder", -9,
       [](int n) {
         return ZARNOMPGetImageOneVarNewValueIndexOrder(1, 1, 1, 1, nullptr, nullptr, nullptr, 1, 1, 1, n);
       }},
  });
  real r[3];
  for (int nth : kBadCounts)
    EXPECT_EQ(ZARNOMPComputeVariogramRangeApprox(1, 1, 1, r, 0.05, &r[0], &r[1], &r[2], nth), -3) << nth;
}

TEST(ThreadCounts, OtherFormsRefuseWithTheThreadCountCode) {
  ZARN_IMAGE *none = nullptr;
  expectRefused({
      {"ImagePyramidReduce", -99,
       [&](int n) { return ZARNOMPImagePyramidReduce(none, none, 2, 2, 2, -1, -1, -1, 0, n); }},
      {"PyramidExpand", -99,
       [](int n) {
         return ZARNOMPPyramidExpand(nullptr, 1, 1, 1, 2, 2, 2, nullptr, nullptr, nullptr, 2, 2, 2, nullptr,
                                     nullptr, 0, n);
       }},
      {"ImageIndicator", -99,
       [&](int n) { return ZARNOMPImageIndicator(none, none, 0, 0, 1, nullptr, nullptr, 0, 0, nullptr, n); }},
      {"ImageDilate", -99,
       [&](int n) { return ZARNOMPImageDilate(none, none, 1, nullptr, nullptr, nullptr, 1, 0, n); }},
      {"TransformLinearVector", -99, [](int n) { return ZARNOMPTransformLinearVector(nullptr, 5, 1, 0, n); }},
      {"MovingBoxSum", -99,
       [](int n) {
         return ZARNOMPMovingBoxSum(1, 1, 1, 1, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0.8, n);
       }},
  });
  // The lag statistics check their request first.
  ztest::OwnedImage in;
  ASSERT_EQ(ztest::allocImage(&in.img, ztest::GridShape{3, 1, 1}, 1), 0);
  ztest::fillIndexValues(&in.img);
  for (int nth : kBadCounts) {
    ztest::OwnedImage out;
    EXPECT_EQ(ZARNOMPImageVariogram(&in.img, &out.img, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, FALSE, nth),
              nth < 1 ? -99 : -98)
        << nth;
    EXPECT_EQ(out.img.grid, nullptr);
  }
}

}  // namespace
