// Internal helpers shared by the prints of the cross-section records and their text forms.
#ifndef ZARN_XSIM_RECORDS_HPP
#define ZARN_XSIM_RECORDS_HPP

namespace zarn::detail {

// The label of a section type on a record's first line, "(unknown)" outside 0 to 5.
const char *sectionTypeLabel(int type);
// Keywords of the output job, the normalizing type and the rescaling mode, "unknown" outside.
const char *outputSimJobKeyword(int job);
const char *normalizingKeyword(int type);
const char *rescalingKeyword(int mode);

}  // namespace zarn::detail

#endif
