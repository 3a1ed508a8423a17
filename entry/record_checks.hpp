// One check per record type of the library: every count of the record held by the array it
// counts, rows of two-level tables by the row counts, and the same for every record it holds.
// Only arrays whose blocks are known (ZARNKeepBlockSizes) are measured; an array of unknown
// size passes. Header-only, built from inline code and exported functions, so that a caller
// outside the library can check a record before it hands it over.
#ifndef ZARN_RECORD_CHECKS_HPP
#define ZARN_RECORD_CHECKS_HPP

#include "core/compare.h"
#include "core/grid.h"
#include "core/image.h"
#include "core/pointset.h"
#include "core/progress.h"
#include "core/random.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/block_data.h"
#include "siminput/class_of_values.h"
#include "siminput/connectivity.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/sim_input.h"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_output.h"
#include "siminput/soft_probability.h"
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input.h"
#include "xsim/xsim_input_ascii.h"
#include "neighbourhood/neighbourhood_counts.hpp"
#include "siminput/sim_output_counts.hpp"
#include "xsim/xsim_input_counts.hpp"

namespace zarn::detail {

// The check of a record the caller may not have (NULL passes); absent arrays are left to the
// function the record goes to.
template <class R>
int checkRecordOf(const R *r) {
  return r == nullptr ? 0 : recordCounts(*r, Nulls::kept);
}

// 0 when r is NULL or every count of r and of the records it holds is held by its array; else
// the code (negative) of the first count that fails, the one the validation gives that field.
inline int checkRecord(const ZARN_GRID *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_IMAGE *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_POINTSET *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_SEARCHNEIGHBORHOODPARAMETERS *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_SEARCHNEIGHBORHOOD *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_SIMANDPATHPARAMETERS *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_CLASSOFVALUES *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_BLOCKDATA *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_BLOCKDATAASCII *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_CONNECTIVITY *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_CONNECTIVITYASCII *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_SOFTPROBABILITY *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_SOFTPROBABILITYASCII *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_PYRAMIDGENERALPARAMETERS *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_PYRAMIDGENERALPARAMETERSASCII *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_PYRAMIDPARAMETERS *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_SIMINPUT *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_SIMINPUTASCII *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_SIMOUTPUT *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_XSECTIONPARAMETERS *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_XSUBSIMINPUT *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_XSUBSIMINPUTASCII *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_XSIMINPUT *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_XSIMINPUTASCII *r) { return checkRecordOf(r); }
inline int checkRecord(const ZARN_XSIMOUTPUT *r) { return checkRecordOf(r); }

// Records that hold no counted array: always 0, so that every record argument takes one check.
inline int checkRecord(const ZARN_PROGRESSMONITOR *) { return 0; }
inline int checkRecord(const ZARN_RANDCONTEXT *) { return 0; }
inline int checkRecord(const ZARN_INFOINTVALUE *) { return 0; }
inline int checkRecord(const ZARN_INFOREALVALUE *) { return 0; }

}  // namespace zarn::detail

#endif
