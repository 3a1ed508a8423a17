// The array kernels, numeric helpers and thresholdings refuse a missing array or result with a
// negative code (a Python caller may pass None for any of them).
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "core/zarn_core.h"

namespace {

TEST(MissingArrays, KernelsAndHelpersAnswerWithCodes) {
  // A real array for the category-order call, which leaves its value array as the one null pointer
  // there.
  int ia[8] = {0};
  ZARN_RANDCONTEXT ctx;
  // The k-means call receives a context that is initialised, so its refusal has to come from the
  // null arrays and not from the random state.
  ZARNInitRandContext(&ctx);
  // Wrapping each call in a lambda gives functions with very different arguments one common type.
  // Sizes are small and nonzero, so a call cannot succeed simply because there was nothing to do.
  // The lambdas hold ia and ctx by reference and run in the loop below, while both are still
  // alive.
  const std::vector<std::pair<const char *, std::function<int()>>> calls = {
      {"pyramid weights", [&] { return ZARNPyramidWeight(2, nullptr, 0.5); }},
      {"reduced dimension", [&] { return ZARNPyramidReduceDimension(4, 1, nullptr, nullptr); }},
      {"expanded dimension", [&] { return ZARNPyramidExpandDimension(4, 1, nullptr); }},
      {"pyramid reduction", [&] { return ZARNPyramidReduce(nullptr, 2, 1, 1, 1, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 1, 1, 1, nullptr, nullptr, 0.1); }},
      {"box sum", [&] { return ZARNMovingBoxSum(2, 1, 1, 1, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0.5); }},
      {"Euclidean distance", [&] { return ZARNDistanceEuclidean(2, 1, 1, 1, 1, 1, 0, nullptr, nullptr); }},
      {"k-means", [&] { return ZARNKMeans(4, 1, 2, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1e-4, 10, 1, 0, &ctx); }},
      {"category order", [&] { return ZARNGetImageOneVarNewValueIndexOrder(2, 1, 1, 2, nullptr, ia, ia, 1, 1, 1); }},
      {"Otsu", [&] { return ZARNOtsuThresholding(4, nullptr, 2, nullptr, nullptr, 10, 1, 0, nullptr, 0); }},
      {"Otsu on categories", [&] { return ZARNOtsuThresholdingPreCateg(4, nullptr, 2, 2, nullptr, nullptr, 0); }},
      {"pdf thresholding", [&] { return ZARNPdfThresholding(4, nullptr, 2, nullptr, nullptr, nullptr); }},
      {"variogram range", [&] { return ZARNComputeVariogramRangeApprox(2, 1, 1, nullptr, 0.1, nullptr, nullptr, nullptr); }},
      {"interquartile range", [&] { return ZARNComputeIQRofReal(3, nullptr, nullptr); }},
      {"quantiles", [&] { return ZARNQuantileFromCdf(3, nullptr, nullptr, 2, nullptr, nullptr); }},
      {"confidence factors", [&] { return ZARNConfidenceNormal(2, nullptr, nullptr); }},
      {"rotation matrix", [&] { return ZARNComputeRotationMatrix(nullptr, 0, 0, 0); }},
      {"pdf to cdf", [&] { return ZARNPdfToCdf(2, nullptr, nullptr); }},
      {"vector transform", [&] { return ZARNOMPTransformExplicitVector(nullptr, 3, 2, nullptr, nullptr, 2); }},
      {"draw from pdf", [&] { return ZARNDrawIndexFromPdf(3, nullptr, nullptr, nullptr); }},
      {"weighted shuffle", [&] { return ZARNOMPRandomizeWeightedListOfInt(3, nullptr, nullptr, nullptr, 2); }},
      {"progress", [&] { return ZARNUpdateProgressMonitor2(nullptr); }},
  };
  // The sign alone is checked, so the exact code may differ between functions. EXPECT lets the
  // loop go on after a failure, and the label tells which call it was.
  for (const auto &c : calls) EXPECT_LT(c.second(), 0) << c.first;
  // Kept out of the table because its result is a real number; a negative value cannot be mistaken
  // for a draw.
  EXPECT_LT(ZARNDoubleRand(0, nullptr), 0.0);  // no context, no draw in [0, 1)
}

}  // namespace
