// The count checks of the Python module, one entry per record type, over the library's count
// tables.
#include "xsim/record_counts_module_checks.h"

#include "core/refusal_site.hpp"
#include "neighbourhood/neighbourhood_counts.hpp"
#include "siminput/sim_output_counts.hpp"
#include "xsim/xsim_input_counts.hpp"

namespace zarn::detail {

// A progress monitor holds no counted array.
inline int recordCounts(const ZARN_PROGRESSMONITOR &, Nulls) { return 0; }

}  // namespace zarn::detail

extern "C" {

#define ZARN_MODULE_RECORD_COUNTS_(TAG, TYPE)                              \
  int ZARNModuleRecordCounts_##TAG(const TYPE *record) {                   \
    zarn::detail::RefusalCall call;                                        \
    if (record == nullptr) return 0;                                       \
    zarn::detail::FieldScope scope(#TAG);                                  \
    return zarn::detail::recordCounts(*record, zarn::detail::Nulls::kept); \
  }
ZARN_MODULE_RECORDS(ZARN_MODULE_RECORD_COUNTS_)
#undef ZARN_MODULE_RECORD_COUNTS_

}  // extern "C"
