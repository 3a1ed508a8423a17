// The arrays of the cross-section records and the counts that size them: the whole input takes
// the run-wide group of the simulation input, each section sub-input its simulation group, and
// the section parameters one type and one location per listed section.
#ifndef ZARN_XSIM_INPUT_COUNTS_HPP
#define ZARN_XSIM_INPUT_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "siminput/sim_input_counts.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsim_input.h"
#include "xsim/xsim_input_ascii.h"

#define ZARN_XSECTION_PARAMETERS_COUNTS(X, r)                                                                     \
  X((r).nsection, "nsection", (r).sectionType, "sectionType", zarn::codes::kErrXSimSectionParametersStructure, 0) \
  X((r).nsection, "nsection", (r).sectionLoc, "sectionLoc", zarn::codes::kErrXSimSectionParametersStructure, 0)

// The output of a cross-section run: the variable indices. It has no validation of its own: an
// array shorter than its count counts as not allocated.
#define ZARN_XSIM_OUTPUT_COUNTS(X, r)                                               \
  X((r).nvarSimPerReal, "nvarSimPerReal", (r).originalVarIndex, "originalVarIndex", \
    zarn::codes::kErrMemoryNotAllocated, 0)

namespace zarn::detail {

// A sub-input's nvar above its arrays has the code of an nvar that differs from its run's.
template <>
inline int nvarCountCode(const ZARN_XSUBSIMINPUT &) {
  return codes::kErrXSimSubSimNumber;
}

template <>
inline int nvarCountCode(const ZARN_XSUBSIMINPUTASCII &) {
  return codes::kErrXSimSubSimNumber;
}

// The text form of the whole input has no simulation image: its nsimVar gives the image the
// loader builds.
template <>
inline int nvarCountCode(const ZARN_XSIMINPUTASCII &r) {
  return r.nsimVar > ZARN_MAX_NSIMVAR ? codes::kErrInvalidNumberVariableNvarToo
                                      : codes::kErrInvalidNumberVariableNvarInconsistent;
}

inline int recordCounts(const ZARN_XSECTIONPARAMETERS &p, Nulls nulls) {
  return ZARN_CHECK_COUNTS(ZARN_XSECTION_PARAMETERS_COUNTS, p, nulls);
}

// 0, or the code of the first count of the sub-input, or of a record in its arrays, that its
// array does not hold.
inline int checkXSubSimInputCounts(const ZARN_XSUBSIMINPUT &sub, Nulls nulls) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_SIMULATION_COUNTS, sub, nulls)) return e;
  return checkSimulationRecordCounts(sub, nulls);
}

inline int recordCounts(const ZARN_XSUBSIMINPUT &sub, Nulls nulls) { return checkXSubSimInputCounts(sub, nulls); }

// The fields of the text form of the cross-section input that hold its section blocks, by
// section type.
inline constexpr const char *kSubBlockField[kNSectionType] = {"XSubSimInputASCII_xy", "XSubSimInputASCII_xz",
                                                               "XSubSimInputASCII_yz", "XSubSimInputASCII_z",
                                                               "XSubSimInputASCII_y",  "XSubSimInputASCII_x"};

// The first code of check over the records subs of the fields of the cross-section input named
// fields, by section type, each in the scope of its field ("XSubSimInput_xz.nvar"); absent ones
// are skipped.
template <class Sub, class Check>
int eachSlot(const Sub *const (&subs)[kNSectionType], const char *const (&fields)[kNSectionType], Check check) {
  for (int t = 0; t < kNSectionType; t++) {
    if (subs[t] == nullptr) continue;
    FieldScope slot(fields[t]);
    if (int e = check(*subs[t])) return e;
  }
  return 0;
}

// The same over the sub-inputs of in, and over the section blocks of its text form.
template <class Check>
int eachSubInput(const ZARN_XSIMINPUT &in, Check check) {
  const ZARN_XSUBSIMINPUT *subs[kNSectionType];
  for (int t = 0; t < kNSectionType; t++) subs[t] = subInputOf(in, t);
  return eachSlot(subs, kSubInputField, check);
}

template <class Check>
int eachSubInput(const ZARN_XSIMINPUTASCII &text, Check check) {
  const ZARN_XSUBSIMINPUTASCII *const subs[kNSectionType] = {
      text.XSubSimInputASCII_xy, text.XSubSimInputASCII_xz, text.XSubSimInputASCII_yz,
      text.XSubSimInputASCII_z,  text.XSubSimInputASCII_y,  text.XSubSimInputASCII_x};
  return eachSlot(subs, kSubBlockField, check);
}

// The same for the run-wide fields of the cross-section input and the records they hold: what a
// sub-input validated on its own reads of its parent.
inline int checkXSimRunCounts(const ZARN_XSIMINPUT &in, Nulls nulls) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_RUN_COUNTS, in, nulls)) return e;
  return checkRunRecordCounts(in, nulls);
}

// The same for the whole cross-section input, its section parameters and sub-inputs included.
inline int checkXSimInputCounts(const ZARN_XSIMINPUT &in, Nulls nulls) {
  int e;
  if ((e = checkXSimRunCounts(in, nulls)) != 0) return e;
  if ((e = fieldCounts("XSectionParameters", in.XSectionParameters, nulls)) != 0) return e;
  return eachSubInput(in, [&](const ZARN_XSUBSIMINPUT &sub) { return checkXSubSimInputCounts(sub, nulls); });
}

inline int recordCounts(const ZARN_XSIMINPUT &in, Nulls nulls) { return checkXSimInputCounts(in, nulls); }

// The text form of one section block.
inline int recordCounts(const ZARN_XSUBSIMINPUTASCII &sub, Nulls nulls) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_SIMULATION_ASCII_COUNTS, sub, nulls)) return e;
  return checkSimulationASCIIRecordCounts(sub, nulls);
}

// The text form of the whole input, its section parameters and blocks included.
inline int recordCounts(const ZARN_XSIMINPUTASCII &text, Nulls nulls) {
  int e;
  if ((e = ZARN_CHECK_COUNTS(ZARN_RUN_ASCII_COUNTS, text, nulls)) != 0) return e;
  if ((e = fieldCounts("XSectionParameters", text.XSectionParameters, nulls)) != 0) return e;
  return eachSubInput(text, [&](const ZARN_XSUBSIMINPUTASCII &sub) { return recordCounts(sub, nulls); });
}

// 0, or the code of the first bound row of the classes a printer of the cross-section input (its
// sub-inputs), or of a text form (its blocks), reads that is missing.
inline int printedRows(const ZARN_XSUBSIMINPUT &sub) { return printedSimulationRows(sub); }

inline int printedRows(const ZARN_XSIMINPUT &in) {
  return eachSubInput(in, [](const ZARN_XSUBSIMINPUT &sub) { return printedRows(sub); });
}

inline int printedRows(const ZARN_XSUBSIMINPUTASCII &sub) { return printedSimulationTextRows(sub); }

inline int printedRows(const ZARN_XSIMINPUTASCII &text) {
  return eachSubInput(text, [](const ZARN_XSUBSIMINPUTASCII &sub) { return printedRows(sub); });
}

inline int recordCounts(const ZARN_XSIMOUTPUT &out, Nulls nulls) {
  int e;
  if ((e = ZARN_CHECK_COUNTS(ZARN_XSIM_OUTPUT_COUNTS, out, nulls)) != 0) return e;
  if ((e = fieldCounts("outputSimImage", out.outputSimImage, nulls)) != 0) return e;
  if ((e = fieldCounts("outputSectionTypeImage", out.outputSectionTypeImage, nulls)) != 0) return e;
  return fieldCounts("outputSectionStepImage", out.outputSectionStepImage, nulls);
}

}  // namespace zarn::detail

#endif
