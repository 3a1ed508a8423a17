// The check of every record type of the module (module_records.h): every count of the record
// held by the array it counts, rows of two-level tables by the row counts, and the same for
// every record it holds. Only arrays whose blocks are known (ZARNKeepBlockSizes) are measured;
// an array of unknown size passes. Header-only, built from the library's own count checks.
#ifndef ZARN_PY_RECORD_CHECKS_HPP
#define ZARN_PY_RECORD_CHECKS_HPP

#include "core/progress.h"
#include "neighbourhood/neighbourhood_counts.hpp"
#include "siminput/sim_output_counts.hpp"
#include "xsim/xsim_input_counts.hpp"

namespace zarn::detail {

// A progress monitor holds no counted array.
inline int recordCounts(const ZARN_PROGRESSMONITOR &, Nulls) { return 0; }

// 0 when r is NULL or every count of r and of the records it holds is held by its array; else
// the code (negative) of the first count that fails, the one the validation gives that field.
// Absent arrays are left to the function the record goes to. A record type without a count
// check does not compile.
template <class R>
int checkRecord(const R *r) {
  return r == nullptr ? 0 : recordCounts(*r, Nulls::kept);
}

}  // namespace zarn::detail

#endif
