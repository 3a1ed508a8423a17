// The arrays of the neighbourhood records and the counts that size them: the unilateral order
// of the simulation and path parameters, the offsets, distances and weights of a built search
// neighbourhood. A built neighbourhood has no validation of its own: an array shorter than its
// size counts as not allocated.
#ifndef ZARN_NEIGHBOURHOOD_COUNTS_HPP
#define ZARN_NEIGHBOURHOOD_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"

#define ZARN_SIM_AND_PATH_COUNTS(X, r)                                                          \
  X((r).unilateralOrderLength, "unilateralOrderLength", (r).unilateralOrder, "unilateralOrder", \
    zarn::codes::kErrInvalidSimulationPathParametersUnilateral, 0)

#define ZARN_SEARCH_NEIGHBORHOOD_COUNTS(X, r)                                           \
  X((r).size, "size", (r).ix, "ix", zarn::codes::kErrMemoryNotAllocated, 0)             \
  X((r).size, "size", (r).iy, "iy", zarn::codes::kErrMemoryNotAllocated, 0)             \
  X((r).size, "size", (r).iz, "iz", zarn::codes::kErrMemoryNotAllocated, 0)             \
  X((r).size, "size", (r).distance, "distance", zarn::codes::kErrMemoryNotAllocated, 0) \
  X((r).size, "size", (r).weight, "weight", zarn::codes::kErrMemoryNotAllocated, 0)

namespace zarn::detail {

// The search-neighbourhood parameters hold no arrays.
inline int recordCounts(const ZARN_SEARCHNEIGHBORHOODPARAMETERS &, Nulls) { return 0; }

inline int recordCounts(const ZARN_SEARCHNEIGHBORHOOD &sn, Nulls nulls) {
  return ZARN_CHECK_COUNTS(ZARN_SEARCH_NEIGHBORHOOD_COUNTS, sn, nulls);
}

inline int recordCounts(const ZARN_SIMANDPATHPARAMETERS &spp, Nulls nulls) {
  return ZARN_CHECK_COUNTS(ZARN_SIM_AND_PATH_COUNTS, spp, nulls);
}

}  // namespace zarn::detail

#endif
