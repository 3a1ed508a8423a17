// Internal C++ helpers of the cross-section simulation: section types, section modes and their
// keywords, the sub-inputs of a cross-section input by section type, and the extents of the
// sections of each type on a grid.
#ifndef ZARN_XSECTION_INTERNAL_HPP
#define ZARN_XSECTION_INTERNAL_HPP

#include <limits.h>
#include <stdint.h>
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input.h"

namespace zarn::detail {

constexpr int kNSectionType = 6;
constexpr int kNSectionMode = 30;
constexpr int kNSectionPathMode = 4;

// Grid axes along which sections are spread.
enum Axis { kAxisX = 0, kAxisY = 1, kAxisZ = 2, kNoAxis = -1 };

// Keywords of ZARN_XSECTIONMODE and ZARN_XSECTIONPATHMODE, by value.
extern const char *const kSectionModeName[kNSectionMode];
extern const char *const kSectionPathModeName[kNSectionPathMode];

// By section type: the field of the cross-section input that holds its sub-input
// ("XSubSimInput_xz"), and its short name ("xz").
extern const char *const kSubInputField[kNSectionType];
extern const char *const kSectionTypeName[kNSectionType];
// By section type, the keyword that opens its block in the text input file
// ("PARAMETERS_SECTION_XZ").
extern const char *const kBlockKeyword[kNSectionType];

// The fields of a cross-section input that hold its sub-inputs, by section type: the one list
// every walk over the sub-inputs reads.
inline constexpr ZARN_XSUBSIMINPUT *ZARN_XSIMINPUT::*kSubInputMember[kNSectionType] = {
    &ZARN_XSIMINPUT::XSubSimInput_xy, &ZARN_XSIMINPUT::XSubSimInput_xz, &ZARN_XSIMINPUT::XSubSimInput_yz,
    &ZARN_XSIMINPUT::XSubSimInput_z,  &ZARN_XSIMINPUT::XSubSimInput_y,  &ZARN_XSIMINPUT::XSubSimInput_x};

// The field that holds the sub-input of section type t (0 to 5), for who fills or releases it.
inline ZARN_XSUBSIMINPUT *&subInputSlot(ZARN_XSIMINPUT &in, int t) { return in.*kSubInputMember[t]; }

// The sub-input of section type t of in, NULL for a type outside the six.
inline ZARN_XSUBSIMINPUT *subInputOf(const ZARN_XSIMINPUT &in, int t) {
  return t >= 0 && t < kNSectionType ? in.*kSubInputMember[t] : nullptr;
}

// Whether a minimal spacing of the subdivision path gives a cell count: not NaN and not above
// what an int holds (a negative one, however large, asks for the training-image ranges).
inline bool usableSpacing(double m) { return m == m && m <= (double)INT_MAX; }

// 0, or the code of a subdivision path's first minimal spacing that gives no cell count, its
// field named.
int spacingRefusal(const ZARN_XSECTIONPARAMETERS *p);

// The section types of a mode in mode order; returns their count (2 or 3), 0 for an unknown mode.
int sectionModeTypes(int mode, int types[3]);

// Whether section type t takes part in mode.
bool sectionModeHasType(int mode, int t);

// First axis along which the sections of type t are spread (the only one for a plane), and the
// second one of a line (kNoAxis for a plane).
Axis sectionFirstAxis(int t);
Axis sectionSecondAxis(int t);

// Whether the sections of type t contain the whole of axis a.
bool sectionSpansAxis(int t, int a);

// Extents of the sections of one type on an nx x ny x nz grid: a location is i + b j with
// i < b and j < d; n = b d sections in all (d = 1 for a plane).
struct SectionExtent {
  int64_t n, b, d;
};
SectionExtent sectionExtent(int t, int64_t nx, int64_t ny, int64_t nz);

}  // namespace zarn::detail

#endif
