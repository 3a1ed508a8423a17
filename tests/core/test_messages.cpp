// Error and warning texts: fixed texts, the unknown fallbacks, layout and completeness of both tables.
#include "core/error_codes.hpp"
#include "core/messages.h"
#include "core/zarn_warning_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both constants are std::string, so comparing one with the C string a lookup returns compares
// characters. With plain char pointers, the == and != in the scans below would compare addresses
// instead.
const std::string kErrorUnknown = "ERROR: unknown\n";
const std::string kWarningUnknown = "WARNING: unknown\n";

struct Entry {
  int code;
  const char *text;
};

// The generated tables themselves, compiled here a second time to inspect their order.
const Entry kErrorTable[] = {
#include "core/error_table.inc"
};
const Entry kWarningTable[] = {
#include "core/warning_table.inc"
};

// Lowest code, highest code and number of codes of each family listed with texts.
struct Family {
  // Both ends are inclusive. The count can be smaller than the span: {1, 20, 13} covers twenty
  // codes, of which thirteen have a text.
  int lo, hi, count;
};
// The ranges ascend without overlapping, so no code is counted twice, and the counts add up to
// 899. A new text needs its family's count raised, lo or hi moved if it falls outside, and the 899
// changed in all three checks below.
const Family kErrorFamilies[] = {
    {1, 20, 13},         {25, 27, 3},         {30, 30, 1},         {40, 52, 5},
    {98, 99, 2},         {100, 137, 20},      {150, 195, 20},      {540, 565, 12},
    {595, 600, 6},       {601, 610, 10},      {611, 628, 18},      {629, 657, 24},
    {663, 692, 30},      {705, 710, 6},       {711, 719, 9},       {720, 777, 50},
    {778, 980, 137},     {999, 999, 1},       {1000, 1000, 1},     {1016, 1021, 6},
    {1025, 1059, 28},    {1061, 1061, 1},     {1100, 1155, 3},     {1650, 1677, 17},
    {1701, 1727, 22},    {1801, 1841, 22},    {1901, 1904, 4},     {1920, 2000, 34},
    {2001, 2026, 19},    {2091, 2119, 24},    {2120, 2142, 14},    {2200, 2207, 5},
    {2920, 3075, 23},    {3501, 3519, 18},    {3590, 3696, 72},    {3703, 3705, 3},
    {4035, 4049, 13},    {4260, 4260, 1},     {4400, 4402, 3},     {5200, 5203, 4},
    {7100, 7101, 2},     {15001, 15045, 29},  {15113, 15145, 22},  {60001, 60030, 4},
    {71000, 71025, 6},   {71046, 71127, 47},  {71250, 71267, 5},   {71610, 71698, 74},
    {86201, 86211, 5},   {99910, 99910, 1},
};

// Families given by range only: no text, every code falls back to the unknown text.
const Family kUnlistedRanges[] = {
    {500, 500, 1},       {3999, 4033, 31},    {4050, 4250, 110},   {4410, 4413, 3},
    {5000, 5175, 95},    {5554, 6750, 200},   {6800, 6938, 53},    {8001, 8102, 12},
    {10001, 10060, 42},  {70001, 70561, 64},  {71520, 71598, 29},  {80061, 80460, 79},
    {85252, 85600, 2},   {86001, 86002, 2},   {86101, 86102, 2},   {99900, 99900, 1},
};

// Highest code scanned; above every code of both tables.
constexpr int kScanMax = 100000;

// "<kind> NNNNN: <message>\n" with the code's own five digits, a non-empty message and one newline.
void expectLayout(const char *kind, int code, const char *text) {
  // The longest prefix the scans could build, "WARNING 100000: ", has sixteen characters. %05d
  // pads with zeros, so 601 becomes "00601".
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%s %05d: ", kind, code);
  const size_t plen = std::strlen(prefix);
  const size_t len = std::strlen(text);
  // At least one message character and the newline must follow the prefix: "ERROR 00020: " has 13
  // characters, so the text needs 15. The assertion also keeps text[len - 1] in range. A failure
  // leaves this helper only, and the caller's scan goes on.
  ASSERT_GT(len, plen + 1) << code;
  EXPECT_EQ(0, std::strncmp(text, prefix, plen)) << code << ": " << text;
  EXPECT_EQ('\n', text[len - 1]) << code;
  // strchr finds the first newline; when that is also the last character, the text holds no other.
  EXPECT_EQ(text + len - 1, std::strchr(text, '\n')) << code << ": newline inside the text";
}

// The expected texts are typed out here. The table-driven tests further down compare the lookup
// with the table itself, so a changed wording would pass there and fail only here.
TEST(ErrorMessages, FixedTexts) {
  const struct {
    int code;
    const char *text;
  } cases[] = {
      {1, "ERROR 00001: memory allocation (malloc)\n"},
      {20, "ERROR 00020: memory not allocated\n"},
      {601, "ERROR 00601: invalid grid (nx)\n"},
      {1000, "ERROR 01000: aborted job\n"},
      // Escaped quotes and backslashes.
      {870, "ERROR 00870: reading error, input ASCII (\"END\" expected)\n"},
      {1841, "ERROR 01841: invalid simulation name (character '/', '\\' forbidden)\n"},
      {15130,
       "ERROR 15130: reading error, input ASCII, key word for parameters of section invalid "
       "(\"PARAMETERS_SECTION_<section_orientation>\" expected)\n"},
      {71110,
       "ERROR 71110: invalid number of category (ncategory must be greater than or equal to 2 for "
       "multi-category case, or 1 for \"binary\" case: (\"unique category value\", 0))\n"},
      // Doubled blanks kept as they are.
      {2113, "ERROR 02113: reading error, connectivity ASCII  (varName too long)\n"},
      {71071,
       "ERROR 71071:  estimation with unique search neigbhorhood (Halvorn, searchRadiusRelative is -1) "
       "not compatible with non stationary covariance model\n"},
      {99910,
       "ERROR 99910: local probability constraint based on rejection not compatible with the "
       "parallelization of the scan of the training image (partA)\n"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.text, ZARNGetErrorMessage(c.code)) << c.code;
}

// The lookup does not drop a sign: 601 and 1000 have texts, -601 and -1000 do not.
TEST(ErrorMessages, UnknownCodes) {
  // Besides zero, negatives and the int extremes, the list takes gaps inside families (13, 101),
  // gaps between them (21, 97, 1001) and both neighbours of 99910.
  for (int code : {0, -1, -601, -1000, 13, 21, 97, 101, 1001, 99909, 99911, INT_MIN, INT_MAX})
    EXPECT_EQ(kErrorUnknown, ZARNGetErrorMessage(code)) << code;
  // ASSERT ends the test at the first wrong code, which avoids a flood of failures from one bad
  // range.
  for (const Family &r : kUnlistedRanges)
    for (int code = r.lo; code <= r.hi; ++code)
      ASSERT_EQ(kErrorUnknown, ZARNGetErrorMessage(code)) << code;
}

// Every code the lookup knows, scanned over the whole code space, against the family list.
TEST(ErrorMessages, EveryListedCodeHasItsOwnText) {
  int total = 0;
  for (const Family &f : kErrorFamilies) {
    int n = 0;
    for (int code = f.lo; code <= f.hi; ++code) {
      const char *text = ZARNGetErrorMessage(code);
      // A gap inside a family is no error by itself; it shows up through the count compared after
      // the loop.
      if (kErrorUnknown == text) continue;
      ++n;
      expectLayout("ERROR", code, text);
    }
    EXPECT_EQ(f.count, n) << "family " << f.lo << "-" << f.hi;
    // Both ends must have a text. Otherwise a range wider than its family would still give the
    // right count.
    EXPECT_NE(kErrorUnknown, ZARNGetErrorMessage(f.lo));
    EXPECT_NE(kErrorUnknown, ZARNGetErrorMessage(f.hi));
    total += n;
  }
  EXPECT_EQ(899, total);

  // The loop above sees only codes inside the families. This scan covers -10 to 100000, and
  // because the families are disjoint, an equal total means that no text lies outside them.
  int known = 0;
  for (int code = -10; code <= kScanMax; ++code)
    if (kErrorUnknown != ZARNGetErrorMessage(code)) ++known;
  EXPECT_EQ(899, known) << "codes outside the listed families";
}

TEST(ErrorMessages, TableSortedWithUniqueCodes) {
  const size_t n = sizeof kErrorTable / sizeof kErrorTable[0];
  ASSERT_EQ(899u, n);
  // Strictly less rejects a duplicate code as well as a wrong order.
  for (size_t i = 1; i < n; ++i) EXPECT_LT(kErrorTable[i - 1].code, kErrorTable[i].code) << i;
  // Compares contents, since the table included in this test is a separate copy whose strings may
  // have other addresses.
  for (const Entry &e : kErrorTable) EXPECT_STREQ(e.text, ZARNGetErrorMessage(e.code));
}

TEST(WarningMessages, FixedTexts) {
  const struct {
    int code;
    const char *text;
  } cases[] = {
      {1,
       "WARNING 00001: a conditioning data value (categorical variable) does not belong to the set "
       "of training image values\n"},
      {26, "WARNING 00026: search neighborhood: radius in y-direction has been reduced\n"},
      {27, "WARNING 00027: search neighborhood: radius in z-direction has been reduced\n"},
      {49, "WARNING 00049: fail to find connection for one edge\n"},
      {1015,
       "WARNING 01015: parameters for x section ignored (not needed according with respect to "
       "simulation section mode)\n"},
      {5044,
       "WARNING 05044: conditioning variable(s) has(have) been ignored from \"ugrid data image\" "
       "(not a simulation variable!)\n"},
      {8001, "WARNING 08001: CUDA device is in emulation mode.\n"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.text, ZARNGetWarningMessage(c.code)) << c.code;
  // Takes the negative of a known code (-26), codes directly after known ones (1016 after 1015,
  // 8002 after 8001) and the int extremes.
  for (int code : {0, -20, -26, 4, 5, 47, 1016, 2000, 8002, INT_MIN, INT_MAX})
    EXPECT_EQ(kWarningUnknown, ZARNGetWarningMessage(code)) << code;
}

// The digits in each constant's name are the code it is looked up by, which ties the header to the
// lookup.
TEST(WarningMessages, ModuleConstantsAreTheTexts) {
  EXPECT_STREQ(ZARN_WARNING_MSG_00026, ZARNGetWarningMessage(26));
  EXPECT_STREQ(ZARN_WARNING_MSG_01015, ZARNGetWarningMessage(1015));
  EXPECT_STREQ(ZARN_WARNING_MSG_05045, ZARNGetWarningMessage(5045));
}

// Warnings have no family list. The table supplies 95 distinct codes that must return their own
// texts, and the scan must find exactly 95, so a known code missing from the table would raise the
// second count. A new warning changes both numbers.
TEST(WarningMessages, EveryListedCodeHasItsOwnText) {
  const size_t n = sizeof kWarningTable / sizeof kWarningTable[0];
  ASSERT_EQ(95u, n);
  for (size_t i = 1; i < n; ++i) EXPECT_LT(kWarningTable[i - 1].code, kWarningTable[i].code) << i;
  for (const Entry &e : kWarningTable) EXPECT_STREQ(e.text, ZARNGetWarningMessage(e.code));

  int known = 0;
  for (int code = -10; code <= kScanMax; ++code) {
    const char *text = ZARNGetWarningMessage(code);
    if (kWarningUnknown == text) continue;
    ++known;
    expectLayout("WARNING", code, text);
  }
  EXPECT_EQ(95, known);
}

// The named codes are the codes of the texts they are named after.
TEST(MessageCodes, NamesMatchTheirTexts) {
  // Each expected text carries its number, so renumbering a constant without its text fails:
  // kErrInvalidGridNx has to stay 601 to reach "ERROR 00601".
  const struct {
    int code;
    const char *text;
  } kCases[] = {
      {zarn::kErrMemoryAllocationMalloc, "ERROR 00001: memory allocation (malloc)\n"},
      {zarn::kErrMemoryNotAllocated, "ERROR 00020: memory not allocated\n"},
      {zarn::kErrSimInputNull, "ERROR 00040: simInput is NULL\n"},
      {zarn::kErrInvalidGridNx, "ERROR 00601: invalid grid (nx)\n"},
  };
  for (const auto &c : kCases) EXPECT_STREQ(c.text, ZARNGetErrorMessage(c.code));
  // Three things must agree here: the named code, the text constant and the lookup's answer.
  EXPECT_STREQ(ZARN_WARNING_MSG_00025, ZARNGetWarningMessage(zarn::kWarnSearchNeighborhoodRadiusXDirection));
}

}  // namespace
