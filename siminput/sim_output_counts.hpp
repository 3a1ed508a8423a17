// The arrays of the simulation output and the counts that size them: the variable indices
// nvarSimPerReal, the per-level tables npyramidLevel (row l of an index table
// nvarSimPerRealPyramidLevel[l]). An output has no validation of its own: an array shorter
// than its count counts as not allocated.
#ifndef ZARN_SIM_OUTPUT_COUNTS_HPP
#define ZARN_SIM_OUTPUT_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image_counts.hpp"
#include "siminput/sim_output.h"

#define ZARN_SIM_OUTPUT_COUNTS(X, r)                                                                      \
  X((r).nvarSimPerReal, "nvarSimPerReal", (r).originalVarIndex, "originalVarIndex",                       \
    zarn::codes::kErrMemoryNotAllocated, 0)                                                               \
  X((r).npyramidLevel, "npyramidLevel", (r).nvarSimPerRealPyramidLevel, "nvarSimPerRealPyramidLevel",     \
    zarn::codes::kErrMemoryNotAllocated, 0)                                                               \
  X((r).npyramidLevel, "npyramidLevel", (r).originalVarIndexPyramidLevel, "originalVarIndexPyramidLevel", \
    zarn::codes::kErrMemoryNotAllocated, 0)                                                               \
  X((r).npyramidLevel, "npyramidLevel",                                                                   \
    (r).pyramidIndexOfOriginalVarPyramidLevel, "pyramidIndexOfOriginalVarPyramidLevel",                   \
    zarn::codes::kErrMemoryNotAllocated, 0)                                                               \
  X((r).npyramidLevel, "npyramidLevel", (r).outputSimImagePyramidLevel, "outputSimImagePyramidLevel",     \
    zarn::codes::kErrMemoryNotAllocated, 0)

namespace zarn::detail {

// 0, or the code of the first count of the output, of a row of its level tables or of one of
// its images that its array does not hold.
inline int recordCounts(const ZARN_SIMOUTPUT &out, Nulls nulls) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_SIM_OUTPUT_COUNTS, out, nulls)) return e;
  const int code = -codes::kErrMemoryNotAllocated;
  if (int e = checkRows(out.nvarSimPerRealPyramidLevel, out.originalVarIndexPyramidLevel, out.npyramidLevel, code,
                        "originalVarIndexPyramidLevel", "nvarSimPerRealPyramidLevel"))
    return e;
  if (int e = checkRows(out.nvarSimPerRealPyramidLevel, out.pyramidIndexOfOriginalVarPyramidLevel, out.npyramidLevel,
                        code, "pyramidIndexOfOriginalVarPyramidLevel", "nvarSimPerRealPyramidLevel"))
    return e;
  const struct {
    const char *name;
    const ZARN_IMAGE *image;
  } images[] = {{"outputSimImage", out.outputSimImage},
                {"outputPathIndexImage", out.outputPathIndexImage},
                {"outputErrorImage", out.outputErrorImage},
                {"outputTiGridNodeIndexImage", out.outputTiGridNodeIndexImage},
                {"outputTiIndexImage", out.outputTiIndexImage}};
  for (const auto &f : images)
    if (int e = fieldCounts(f.name, f.image, nulls)) return e;
  return eachCounted("outputSimImagePyramidLevel", out.outputSimImagePyramidLevel, out.npyramidLevel,
                     [&](const ZARN_IMAGE *img) { return recordCounts(img, nulls); });
}

}  // namespace zarn::detail

#endif
