// Internal helpers shared by the prints of the cross-section records and their text forms; the
// keywords of the enumerations come from siminput/sim_input_shared.hpp.
#ifndef ZARN_XSIM_RECORDS_HPP
#define ZARN_XSIM_RECORDS_HPP

namespace zarn::detail {

// The label of a section type on a record's first line, "(unknown)" outside 0 to 5.
const char *sectionTypeLabel(int type);

}  // namespace zarn::detail

#endif
