// Section types and section modes of the cross-section simulation.
#include "xsim/xsection_internal.hpp"

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"

namespace zarn::detail {

// Indexed by mode number, in step with kModeTypes below: entry 12, SECTION_XY_Z, goes with {XY, Z,
// NONE}. A mode inserted or moved in one table alone would pair names with the wrong types.
const char *const kSectionModeName[kNSectionMode] = {
    "SECTION_XY_XZ_YZ", "SECTION_XY_YZ_XZ", "SECTION_XZ_XY_YZ", "SECTION_XZ_YZ_XY", "SECTION_YZ_XY_XZ",
    "SECTION_YZ_XZ_XY", "SECTION_XY_XZ",    "SECTION_XZ_XY",    "SECTION_XY_YZ",    "SECTION_YZ_XY",
    "SECTION_XZ_YZ",    "SECTION_YZ_XZ",    "SECTION_XY_Z",     "SECTION_Z_XY",     "SECTION_XZ_Y",
    "SECTION_Y_XZ",     "SECTION_YZ_X",     "SECTION_X_YZ",     "SECTION_X_Y_Z",    "SECTION_X_Z_Y",
    "SECTION_Y_X_Z",    "SECTION_Y_Z_X",    "SECTION_Z_X_Y",    "SECTION_Z_Y_X",    "SECTION_X_Y",
    "SECTION_Y_X",      "SECTION_X_Z",      "SECTION_Z_X",      "SECTION_Y_Z",      "SECTION_Z_Y"};

const char *const kSectionPathModeName[kNSectionPathMode] = {"SECTION_PATH_RANDOM", "SECTION_PATH_POW_2",
                                                             "SECTION_PATH_SUBDIV", "SECTION_PATH_MANUAL"};

// This table and the two after it are indexed by section type, so their entries keep the order of
// the enum below.
const char *const kSubInputField[kNSectionType] = {"XSubSimInput_xy", "XSubSimInput_xz", "XSubSimInput_yz",
                                                   "XSubSimInput_z",  "XSubSimInput_y",  "XSubSimInput_x"};
const char *const kSectionTypeName[kNSectionType] = {"xy", "xz", "yz", "z", "y", "x"};
const char *const kBlockKeyword[kNSectionType] = {"PARAMETERS_SECTION_XY", "PARAMETERS_SECTION_XZ",
                                                  "PARAMETERS_SECTION_YZ", "PARAMETERS_SECTION_Z",
                                                  "PARAMETERS_SECTION_Y",  "PARAMETERS_SECTION_X"};

namespace {

enum { XY = 0, XZ = 1, YZ = 2, Z = 3, Y = 4, X = 5, NONE = -1 };

// The types of each mode in mode order, as its name lists them.
const int kModeTypes[kNSectionMode][3] = {
    {XY, XZ, YZ}, {XY, YZ, XZ}, {XZ, XY, YZ}, {XZ, YZ, XY}, {YZ, XY, XZ}, {YZ, XZ, XY},
    {XY, XZ, NONE}, {XZ, XY, NONE}, {XY, YZ, NONE}, {YZ, XY, NONE}, {XZ, YZ, NONE}, {YZ, XZ, NONE},
    {XY, Z, NONE}, {Z, XY, NONE}, {XZ, Y, NONE}, {Y, XZ, NONE}, {YZ, X, NONE}, {X, YZ, NONE},
    {X, Y, Z}, {X, Z, Y}, {Y, X, Z}, {Y, Z, X}, {Z, X, Y}, {Z, Y, X},
    {X, Y, NONE}, {Y, X, NONE}, {X, Z, NONE}, {Z, X, NONE}, {Y, Z, NONE}, {Z, Y, NONE}};

// The first axis is the one whose index runs fastest in a location, so it must match the second
// member that sectionExtent returns, and the second axis the third. Planes have no second axis.
const Axis kFirstAxis[kNSectionType] = {kAxisZ, kAxisY, kAxisX, kAxisX, kAxisX, kAxisY};
const Axis kSecondAxis[kNSectionType] = {kNoAxis, kNoAxis, kNoAxis, kAxisY, kAxisZ, kAxisZ};

}  // namespace

// Returns how many types the mode has, with 0 standing for a mode out of range; entries of types
// past that count are left unset.
int sectionModeTypes(int mode, int types[3]) {
  if (mode < 0 || mode >= kNSectionMode) return 0;
  int n = 0;
  for (int k = 0; k < 3; k++)
    if (kModeTypes[mode][k] != NONE) types[n++] = kModeTypes[mode][k];
  return n;
}

bool sectionModeHasType(int mode, int t) {
  int types[3];
  const int n = sectionModeTypes(mode, types);
  for (int k = 0; k < n; k++)
    if (types[k] == t) return true;
  return false;
}

// An unknown type gives kNoAxis here, whereas from sectionSecondAxis the same value also marks a
// plane.
Axis sectionFirstAxis(int t) { return t >= 0 && t < kNSectionType ? kFirstAxis[t] : kNoAxis; }
Axis sectionSecondAxis(int t) { return t >= 0 && t < kNSectionType ? kSecondAxis[t] : kNoAxis; }

// An xy plane gives true for x and y, a z line for z alone. Only t is range-checked, so a must be
// one of the three axes.
bool sectionSpansAxis(int t, int a) {
  // A section contains exactly the axes it is not spread along.
  return t >= 0 && t < kNSectionType && a != kFirstAxis[t] && a != kSecondAxis[t];
}

// The total comes first, then the extents along the first and second axis. With nx = 4 and ny = 3,
// z lines give {12, 4, 3}, and column 1 of row 2 is location 1 + 4 * 2 = 9. The products are
// 64-bit so that computePath can compare their sum with INT_MAX before narrowing locations to int.
SectionExtent sectionExtent(int t, int64_t nx, int64_t ny, int64_t nz) {
  switch (t) {
    case XY: return {nz, nz, 1};
    case XZ: return {ny, ny, 1};
    case YZ: return {nx, nx, 1};
    case Z: return {nx * ny, nx, ny};
    case Y: return {nx * nz, nx, nz};
    case X: return {ny * nz, ny, nz};
    default: return {0, 0, 0};
  }
}

// Tests x, y, z in that order and reports the first unusable spacing, even if the mode spreads no
// section along that axis. p must not be null.
int spacingRefusal(const ZARN_XSECTIONPARAMETERS *p) {
  const struct {
    const char *name;
    double value;
  } spacing[3] = {{"minSpaceX", p->minSpaceX}, {"minSpaceY", p->minSpaceY}, {"minSpaceZ", p->minSpaceZ}};
  for (const auto &m : spacing)
    if (!usableSpacing(m.value))
      return refuse(-codes::kErrXSimSectionParametersInvalidMinimal, m.name, "is %s", RealText(m.value).s);
  return 0;
}

}  // namespace zarn::detail
