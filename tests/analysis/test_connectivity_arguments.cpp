// Every connectivity tool refuses a missing record or array with -20 instead of crashing (a
// Python caller may pass None for any pointer).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "connectivity_reference.hpp"

namespace {

using testref::OutImage;
using testref::TestImage;

// Collects calls that each lack one needed record or array, runs them in one loop and expects -20
// from each. The other arguments point to real storage, so the code can be traced to the one that
// is absent. Blank records count as missing too, because they carry no grid or values. Serial and
// OpenMP forms are mixed in the table, and the text beside each call names it when an expectation
// fails. The last checks cover the opposite side: null arrays are accepted when their length is 0.
TEST(ConnectivityArguments, MissingRecordsAndArraysAreRefused) {
  TestImage in(3, 2, 1);
  in.set({1, 0, 1, 1, 0, 2});
  ZARN_IMAGE blank;  // owns nothing: no grid, no values
  ZARNInitImage(&blank);
  OutImage out;
  // Room for two thresholds matches the n = 2 passed to the curve calls, so the only fault in
  // those calls is the null argument or the blank image.
  real inf = 1, sup = 1, t[2], g[2];
  int ncell, ng, lab[6], e, k[2], *sizes = nullptr, *ex = nullptr, path[4], len, i1, i2;
  int geo[6] = {1, 1, 1, 1, 1, 1}, src = 0, dist[6] = {0, 1, 2, 3, 4, 5};
  double gamma;
  ZARN_RANDCONTEXT ctx;
  // The context is set up so that the path call without a length has no second reason to be
  // refused.
  ZARNInitRandContext(&ctx);
  // The lambdas capture the locals by reference and run later in the loop below, so the table must
  // not outlive the variables declared above it.
  const std::vector<std::pair<const char *, std::function<int()>>> calls = {
      {"indicator, no input", [&] { return ZARNImageIndicator(nullptr, &out.img, 0, 0, 1, &inf, &sup, 0, 0, &ncell); }},
      {"indicator, blank input", [&] { return ZARNOMPImageIndicator(&blank, &out.img, 0, 0, 1, &inf, &sup, 0, 0, &ncell, 2); }},
      {"indicator, no output", [&] { return ZARNOMPImageIndicator(&in.img, nullptr, 0, 0, 1, &inf, &sup, 0, 0, &ncell, 2); }},
      {"indicator, no bounds", [&] { return ZARNImageIndicator(&in.img, &out.img, 0, 0, 1, nullptr, &sup, 0, 0, &ncell); }},
      {"indicator, no count", [&] { return ZARNImageIndicatorVector(&in.img, lab, 0, 0, 1, &inf, &sup, 0, 0, nullptr); }},
      {"indicator, no vector", [&] { return ZARNImageIndicatorVector(&in.img, nullptr, 0, 0, 1, &inf, &sup, 0, 0, &ncell); }},
      {"labelling, no output", [&] { return ZARNImageGeobody18(&in.img, nullptr, 0, 0, 1, &inf, &sup, 0, 0, &ng); }},
      {"labelling, no count", [&] { return ZARNImageGeobody26Vector(&in.img, lab, 0, 0, 1, &inf, &sup, 0, 0, nullptr); }},
      {"labelling, no labels", [&] { return ZARNImageGeobody6Vector(&in.img, nullptr, 0, 0, 1, &inf, &sup, 0, 0, &ng); }},
      {"sizes, no size array", [&] { return ZARNImageGeobodySize(&in.img, &ng, nullptr, &ex, &ex, &ex); }},
      {"distances, no geobody", [&] { return ZARNComputeDistanceConnectivity6InGeobody(3, 2, 1, nullptr, 6, 1, &src, dist); }},
      {"distances, no sources", [&] { return ZARNComputeDistanceConnectivity18InGeobody(3, 2, 1, geo, 6, 1, nullptr, dist); }},
      {"path, no random context", [&] { return ZARNComputePathInDistanceMapGeobody26(3, 2, 1, dist, 5, path, &len, nullptr); }},
      {"path, no length", [&] { return ZARNComputePathInDistanceMapGeobody6(3, 2, 1, dist, 5, path, nullptr, &ctx); }},
      {"join, no index", [&] { return ZARNJoinTwoPathInGeobody6(3, 2, 1, path, path, 1, 1, nullptr, &i2); }},
      {"global indicator, no size pointer", [&] { return ZARNOMPImageConnectivityGlobalIndicator(&in.img, 0, &ncell, &ng, nullptr, &gamma, 2); }},
      {"global indicator, blank input", [&] { return ZARNImageConnectivityGlobalIndicator(&blank, 0, &ncell, &ng, &sizes, &gamma); }},
      {"Euler number, no result", [&] { return ZARNOMPImageConnectivityEulerNumber(&in.img, 0, nullptr, 2); }},
      {"Euler number, no input", [&] { return ZARNImageConnectivityEulerNumber(nullptr, 0, &e); }},
      {"Gamma curve, no complement array", [&] { return ZARNOMPImageConnectivity18GlobalIndicatorCurve(&in.img, 2, 0, 1, t, g, nullptr, 0, 2); }},
      {"Euler curve, no thresholds", [&] { return ZARNImageConnectivity6EulerNumberCurve(&in.img, 2, 0, 1, nullptr, k, k, 0); }},
      {"size curve, no extent array", [&] { return ZARNOMPImageMaxGeobody26SizeCurve(&in.img, 2, 0, 1, t, k, k, nullptr, k, 0, 2); }},
      {"size curve, blank input", [&] { return ZARNImageMaxGeobody6SizeCurve(&blank, 2, 0, 1, t, k, k, k, k, 0); }},
  };
  for (const auto &c : calls) EXPECT_EQ(c.second(), -20) << c.first;
  // The global indicator received the address of sizes together with a blank image; the pointer is
  // still null, so the refused call stored no array there.
  EXPECT_EQ(sizes, nullptr);
  // With no threshold, the curves write nothing and need no array.
  EXPECT_EQ(ZARNImageConnectivity6EulerNumberCurve(&in.img, 0, 0, 1, nullptr, nullptr, nullptr, 0), 0);
  // Empty paths may be given as missing arrays.
  EXPECT_EQ(ZARNJoinTwoPathInGeobody18(3, 2, 1, nullptr, path, 0, 1, &i1, &i2), 0);
  // i1 had no value before the call, so -1 shows that the tool itself reports "no meeting point"
  // for an empty path.
  EXPECT_EQ(i1, -1);
}

}  // namespace
