// One check per record type of the library: every count of the record held by the array it
// counts, rows of two-level tables by the row counts, and the same for every record it holds.
// Only arrays whose blocks are known (ZARNKeepBlockSizes) are measured; an array of unknown
// size passes. Header-only, built from inline code and exported functions, so that a caller
// outside the library can check a record before it hands it over.
#ifndef ZARN_RECORD_CHECKS_HPP
#define ZARN_RECORD_CHECKS_HPP

#include "core/grid.h"
#include "core/image.h"
#include "core/pointset.h"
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

// 0 when r is NULL or every count of r and of the records it holds is held by its array; else
// the code (negative) of the first count that fails, the one the validation gives that field.
inline int checkRecord(const ZARN_GRID *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_IMAGE *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_POINTSET *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_SEARCHNEIGHBORHOODPARAMETERS *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_SEARCHNEIGHBORHOOD *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_SIMANDPATHPARAMETERS *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_CLASSOFVALUES *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_BLOCKDATA *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_BLOCKDATAASCII *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_CONNECTIVITY *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_CONNECTIVITYASCII *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_SOFTPROBABILITY *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_SOFTPROBABILITYASCII *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_PYRAMIDGENERALPARAMETERS *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_PYRAMIDGENERALPARAMETERSASCII *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_PYRAMIDPARAMETERS *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_SIMINPUT *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_SIMINPUTASCII *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_SIMOUTPUT *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_XSECTIONPARAMETERS *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_XSUBSIMINPUT *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_XSUBSIMINPUTASCII *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_XSIMINPUT *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_XSIMINPUTASCII *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }
inline int checkRecord(const ZARN_XSIMOUTPUT *r) { return r == nullptr ? 0 : recordCounts(*r, Nulls::kept); }

}  // namespace zarn::detail

#endif
