// Section parameters: reading, validation, printing, copying and release.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_images.hpp"
#include "core/refusal_site.h"
#include "xsim/zarn_xsim.h"

namespace {

// Exercises the section-parameter record through the library's init, read, validate, print, copy
// and free calls, comparing return codes, field values and printed text with fixed expectations. A
// small owner type clears the record on construction and releases it on destruction, so a test can
// stop at a failed assertion without leaking its lists. Paths are written as pairs of section type
// and location, which the owner turns into the record's two parallel lists and back for
// comparison. Table-driven tests build a new record for each row, so no list or field passes from
// one row to the next.
typedef std::vector<std::pair<int, int>> Entries;

// A section-parameter record cleared on construction and released on destruction.
struct Params {
  ZARN_XSECTIONPARAMETERS p;
  Params() { ZARNInitXSectionParameters(&p); }
  ~Params() { ZARNFreeXSectionParameters(&p); }
  Params(const Params &) = delete;
  Params &operator=(const Params &) = delete;
  // Sets a manual path of the given entries.
  void setPath(const Entries &e) {
    // Releases the lists of an earlier path before new ones are attached. Mode, path mode,
    // spacings and flag must survive this release: the print and copy tests set them first and
    // expect them unchanged afterwards.
    ZARNFreeXSectionParameters(&p);
    int err;
    p.nsection = (int)e.size();
    // The lists come from the library's allocator because the destructor hands them to the
    // library's own release.
    p.sectionType = (int *)ZARNMalloc(e.size(), sizeof(int), &err);
    p.sectionLoc = (int *)ZARNMalloc(e.size(), sizeof(int), &err);
    for (size_t k = 0; k < e.size(); k++) {
      p.sectionType[k] = e[k].first;
      p.sectionLoc[k] = e[k].second;
    }
  }
  Entries entries() const {
    Entries e;
    // A count of zero or below gives an empty result without touching the lists. A positive count
    // needs both lists to hold that many values.
    for (int k = 0; k < p.nsection; k++) e.push_back({p.sectionType[k], p.sectionLoc[k]});
    return e;
  }
};

// Feeds the text to the reader through a stream that lives only for this call and returns the
// reader's code unchanged.
int readText(ZARN_XSECTIONPARAMETERS *p, const std::string &text) {
  ztest::TextStream s(text);
  return ZARNReadXSectionParameters(p, s.f);
}

TEST(XSectionParametersInit, ClearsEveryField) {
  ZARN_XSECTIONPARAMETERS p;
  // Fills the record with a nonzero pattern first, so that a field the init call forgets shows up
  // as garbage instead of passing as zero.
  memset(&p, 0x5a, sizeof p);
  ZARNInitXSectionParameters(&p);
  EXPECT_EQ(p.XSectionMode, SECTION_XY_XZ_YZ);
  EXPECT_EQ(p.XSectionPathMode, SECTION_PATH_RANDOM);
  EXPECT_EQ(p.minSpaceX, 0.0);
  EXPECT_EQ(p.minSpaceY, 0.0);
  EXPECT_EQ(p.minSpaceZ, 0.0);
  EXPECT_EQ(p.balancedFillingFlag, 0);
  EXPECT_EQ(p.nsection, 0);
  EXPECT_EQ(p.sectionType, nullptr);
  EXPECT_EQ(p.sectionLoc, nullptr);
  ZARNFreeXSectionParameters(&p);
  // Release and init must both accept a null record; the test only needs these two calls to
  // return.
  ZARNFreeXSectionParameters(NULL);
  ZARNInitXSectionParameters(NULL);
}

struct ReadCase {
  const char *text;
  int code;
};

TEST(XSectionParametersRead, CodeOfEachItem) {
  // A word of 300 characters tests tokens far longer than any keyword. Both strings are named
  // variables because the table keeps only their character pointers, which must stay valid until
  // the loop ends.
  const std::string longWord(300, 'S');
  const std::string longMode = "SECTION_X_Y " + longWord;
  const ReadCase cases[] = {
      {"", -15120},
      {"// only a comment\n", -15120},
      {"SECTION_XYZ SECTION_PATH_RANDOM", -15120},
      {"section_x_y SECTION_PATH_RANDOM", -15120},
      {longWord.c_str(), -15120},
      {"SECTION_X_Y", -15121},
      {"SECTION_X_Y SECTION_PATH_RANDOMLY", -15121},
      {longMode.c_str(), -15121},
      {"SECTION_X_Y SECTION_PATH_RANDOM", 0},
      {"SECTION_X_Y SECTION_PATH_POW_2", 0},
      {"SECTION_X_Y SECTION_PATH_SUBDIV", -15124},
      {"SECTION_X_Y SECTION_PATH_SUBDIV x", -15124},
      {"SECTION_X_Y SECTION_PATH_SUBDIV 1 y", -15125},
      {"SECTION_X_Y SECTION_PATH_SUBDIV 1 2", -15126},
      {"SECTION_X_Y SECTION_PATH_SUBDIV 1 2 3", -15127},
      {"SECTION_X_Y SECTION_PATH_SUBDIV 2 2 2 3", -15127},
      {"SECTION_X_Y SECTION_PATH_SUBDIV 2 2 2 -1", -15127},
      {"SECTION_X_Y SECTION_PATH_SUBDIV 2 2 2 1", 0},
      {"SECTION_X_Y SECTION_PATH_MANUAL", -15122},
      {"SECTION_X_Y SECTION_PATH_MANUAL n", -15122},
      {"SECTION_X_Y SECTION_PATH_MANUAL 99999999999", -15122},
      {"SECTION_X_Y SECTION_PATH_MANUAL 0", 0},
      {"SECTION_X_Y SECTION_PATH_MANUAL -4", 0},
      {"SECTION_X_Y SECTION_PATH_MANUAL 2 5 0", -15123},
      {"SECTION_X_Y SECTION_PATH_MANUAL 2 5 0 4", -15123},
      {"SECTION_X_Y SECTION_PATH_MANUAL 2 5 0 4 x", -15123},
      {"SECTION_X_Y SECTION_PATH_MANUAL 2 5 /* c */ 0 4 1", -15123},
      {"SECTION_X_Y SECTION_PATH_MANUAL 2 5 // c\n 0 4 1", -15123},
      {"SECTION_X_Y SECTION_PATH_MANUAL 2 5 0 /* c */ 4 1", 0},
      {"SECTION_X_Y SECTION_PATH_MANUAL 2 5\n0 4 1", 0},
      // A large count announced by a short file fails on the missing pairs.
      {"SECTION_X_Y SECTION_PATH_MANUAL 2000000000 5 0", -15123},
      {"/*a*/ SECTION_X_Y // b\n SECTION_PATH_SUBDIV /**/ 1.5 // c\n 2 /* d */ 3 1", 0},
  };
  for (const ReadCase &c : cases) {
    Params p;
    EXPECT_EQ(readText(&p.p, c.text), c.code) << c.text;
    // Whatever was read, the record prints and releases cleanly.
    EXPECT_FALSE(ztest::printedBy([&](FILE *f) { ZARNPrintXSectionParameters(&p.p, 4, 4, (char *)"", f); }).empty());
  }
}

TEST(XSectionParametersRead, FillsTheFieldsOfItsPathMode) {
  Params manual;
  // The three pairs run over a line break, which counts as plain white space: 3 0, then 0 5 and 3
  // 11 on the next line.
  ASSERT_EQ(readText(&manual.p, "SECTION_Z_XY // the line\nSECTION_PATH_MANUAL 3\n3 0\n0 5 3 11\n"), 0);
  EXPECT_EQ(manual.p.XSectionMode, SECTION_Z_XY);
  EXPECT_EQ(manual.p.XSectionPathMode, SECTION_PATH_MANUAL);
  EXPECT_EQ(manual.entries(), (Entries{{3, 0}, {0, 5}, {3, 11}}));
  EXPECT_EQ(manual.p.minSpaceX, 0.0);

  Params subdiv;
  subdiv.p.nsection = 0;
  // The reader stores the negative spacing as it stands. Replacing it by a range taken from
  // training images is left to the path builder.
  ASSERT_EQ(readText(&subdiv.p, "SECTION_YZ_X SECTION_PATH_SUBDIV 2.5 -1 0 1"), 0);
  EXPECT_EQ(subdiv.p.XSectionMode, SECTION_YZ_X);
  EXPECT_EQ(subdiv.p.XSectionPathMode, SECTION_PATH_SUBDIV);
  EXPECT_EQ(subdiv.p.minSpaceX, 2.5);
  EXPECT_EQ(subdiv.p.minSpaceY, -1.0);
  EXPECT_EQ(subdiv.p.minSpaceZ, 0.0);
  EXPECT_EQ(subdiv.p.balancedFillingFlag, 1);
  EXPECT_EQ(subdiv.p.sectionType, nullptr);

  // Fields the path mode does not read keep their values.
  Params random;
  random.p.minSpaceY = 7.0;
  ASSERT_EQ(readText(&random.p, "SECTION_Y_Z SECTION_PATH_RANDOM"), 0);
  EXPECT_EQ(random.p.XSectionMode, SECTION_Y_Z);
  EXPECT_EQ(random.p.minSpaceY, 7.0);

  // A failing manual list stays in the record, whole, for Free.
  Params partial;
  // Three pairs are announced and only two follow. The count stays 3 and the pair that was never
  // read is 0 0, so the lists match their count even after the failure.
  ASSERT_EQ(readText(&partial.p, "SECTION_X_Y SECTION_PATH_MANUAL 3 5 2 4 1"), -15123);
  EXPECT_EQ(partial.entries(), (Entries{{5, 2}, {4, 1}, {0, 0}}));
}

// The count is kept apart from the entries so that a row can make them disagree, such as a count
// of 2 without lists or lists with a count of 0. The modes are plain integers so that a row can
// hold values outside the enumerations.
struct ValidateCase {
  int mode, pathMode, nsection;
  Entries entries;
  int code;
  const char *field = "";  // what the refusal names
};

// The code of each check, and the field its refusal names.
TEST(XSectionParametersValidate, CodeOfEachCheck) {
  // This grid gives each section type a different number of sections: 2 xy, 3 xz, 4 yz, 4*3 = 12
  // z, 4*2 = 8 y and 3*2 = 6 x. A check that used the wrong type's limit would therefore show.
  const int nx = 4, ny = 3, nz = 2;
  // For a manual path the last digit of the code is the section type: -15020 to -15025 for a
  // location out of range, -15030 to -15035 for a type the mode does not use. A type outside 0 to
  // 5 gives -15013. In the last row entry 0 passes, entry 1 has y location 99 against 8 sections
  // and gives -15024, and the foreign type in entry 2 is not reported.
  const ValidateCase cases[] = {
      {SECTION_XY_XZ_YZ, SECTION_PATH_RANDOM, 0, {}, 0},
      {SECTION_Z_Y, SECTION_PATH_SUBDIV, 0, {}, 0},
      {-1, SECTION_PATH_RANDOM, 0, {}, -15010, "XSectionMode is -1"},
      {30, SECTION_PATH_MANUAL, 0, {}, -15010, "XSectionMode is 30"},
      {SECTION_X_Y, 4, 0, {}, -15011, "XSectionPathMode is 4"},
      {SECTION_X_Y, -1, 0, {}, -15011, "XSectionPathMode is -1"},
      // A computed mode holding a path is refused.
      {SECTION_X_Y, SECTION_PATH_SUBDIV, 3, {}, -15012,
       "nsection is 3, with a computed path mode (XSectionPathMode 2)"},
      {SECTION_X_Y, SECTION_PATH_RANDOM, 1, {{5, 0}}, -15012,
       "nsection is 1, with a computed path mode (XSectionPathMode 0)"},
      {SECTION_X_Y, SECTION_PATH_POW_2, 0, {{5, 0}}, -15012,
       "sectionType is set, with a computed path mode (XSectionPathMode 1)"},
      {SECTION_X_Y, SECTION_PATH_MANUAL, 0, {}, 0},
      {SECTION_X_Y, SECTION_PATH_MANUAL, -2, {}, 0},
      {SECTION_X_Y, SECTION_PATH_MANUAL, 2, {}, -15012, "sectionType is not set (NULL)"},
      {SECTION_X_Y_Z, SECTION_PATH_MANUAL, 3, {{3, 0}, {4, 7}, {5, 5}}, 0},
      {SECTION_X_Y_Z, SECTION_PATH_MANUAL, 1, {{6, 0}}, -15013, "sectionType[0] is 6"},
      {SECTION_X_Y_Z, SECTION_PATH_MANUAL, 1, {{-1, 0}}, -15013, "sectionType[0] is -1"},
      {SECTION_X_Y_Z, SECTION_PATH_MANUAL, 1, {{3, nx * ny}}, -15023,
       "sectionLoc[0] is 12, outside the 12 z sections of the grid"},
      {SECTION_X_Y_Z, SECTION_PATH_MANUAL, 1, {{3, nx * ny - 1}}, 0},
      {SECTION_X_Y_Z, SECTION_PATH_MANUAL, 1, {{4, nx * nz}}, -15024,
       "sectionLoc[0] is 8, outside the 8 y sections of the grid"},
      {SECTION_X_Y_Z, SECTION_PATH_MANUAL, 1, {{5, ny * nz}}, -15025,
       "sectionLoc[0] is 6, outside the 6 x sections of the grid"},
      {SECTION_X_Y_Z, SECTION_PATH_MANUAL, 1, {{5, -1}}, -15025,
       "sectionLoc[0] is -1, outside the 6 x sections of the grid"},
      {SECTION_XY_XZ_YZ, SECTION_PATH_MANUAL, 3, {{0, nz - 1}, {1, ny - 1}, {2, nx - 1}}, 0},
      {SECTION_XY_XZ_YZ, SECTION_PATH_MANUAL, 1, {{0, nz}}, -15020,
       "sectionLoc[0] is 2, outside the 2 xy sections of the grid"},
      {SECTION_XY_XZ_YZ, SECTION_PATH_MANUAL, 1, {{1, ny}}, -15021,
       "sectionLoc[0] is 3, outside the 3 xz sections of the grid"},
      {SECTION_XY_XZ_YZ, SECTION_PATH_MANUAL, 1, {{2, nx}}, -15022,
       "sectionLoc[0] is 4, outside the 4 yz sections of the grid"},
      {SECTION_XY_XZ, SECTION_PATH_MANUAL, 2, {{0, 0}, {2, 0}}, -15032,
       "sectionType[1] is 2 (yz), a type that XSectionMode 6 (SECTION_XY_XZ) does not alternate"},
      {SECTION_X_Y, SECTION_PATH_MANUAL, 1, {{0, 0}}, -15030,
       "sectionType[0] is 0 (xy), a type that XSectionMode 24 (SECTION_X_Y) does not alternate"},
      {SECTION_XY_YZ, SECTION_PATH_MANUAL, 1, {{1, 0}}, -15031,
       "sectionType[0] is 1 (xz), a type that XSectionMode 8 (SECTION_XY_YZ) does not alternate"},
      {SECTION_XY_Z, SECTION_PATH_MANUAL, 1, {{4, 0}}, -15034,
       "sectionType[0] is 4 (y), a type that XSectionMode 12 (SECTION_XY_Z) does not alternate"},
      {SECTION_YZ_X, SECTION_PATH_MANUAL, 1, {{3, 0}}, -15033,
       "sectionType[0] is 3 (z), a type that XSectionMode 16 (SECTION_YZ_X) does not alternate"},
      {SECTION_Y_Z, SECTION_PATH_MANUAL, 1, {{5, 0}}, -15035,
       "sectionType[0] is 5 (x), a type that XSectionMode 28 (SECTION_Y_Z) does not alternate"},
      // The first failing entry names the code.
      {SECTION_X_Y, SECTION_PATH_MANUAL, 3, {{5, 0}, {4, 99}, {0, 0}}, -15024,
       "sectionLoc[1] is 99, outside the 8 y sections of the grid"},
  };
  for (const ValidateCase &c : cases) {
    Params p;
    if (!c.entries.empty()) p.setPath(c.entries);
    p.p.XSectionMode = (ZARN_XSECTIONMODE)c.mode;
    p.p.XSectionPathMode = (ZARN_XSECTIONPATHMODE)c.pathMode;
    // Must come after setPath, which sets the count from the number of entries and would overwrite
    // the row's own value.
    p.p.nsection = c.nsection;
    // Starts from a value that no row expects, so a passing validation has to write 0 itself. The
    // return value stays 0 even for a refused record, as the verdict travels through this
    // variable.
    int err = 12345;
    EXPECT_EQ(ZARNValidateXSectionParameters(&p.p, nx, ny, nz, &err), 0);
    EXPECT_EQ(err, c.code) << "mode " << c.mode << " path mode " << c.pathMode << " nsection " << c.nsection;
    char named[512];
    // Rows that pass expect an empty text here, which also shows that the refusal of an earlier
    // row is no longer reported.
    ZARNRefusalField(err, named, sizeof named);
    EXPECT_STREQ(named, c.field);
  }
  int err = 0;
  EXPECT_EQ(ZARNValidateXSectionParameters(NULL, nx, ny, nz, &err), 0);
  EXPECT_EQ(err, -15015);
  Params p;
  // Without a place to write the verdict, the call reports the problem through its return value
  // instead.
  EXPECT_EQ(ZARNValidateXSectionParameters(&p.p, nx, ny, nz, NULL), -20);
}

TEST(XSectionParametersPrint, MatchesReferenceText) {
  Params p;
  p.p.XSectionMode = SECTION_X_Y_Z;
  p.p.XSectionPathMode = SECTION_PATH_MANUAL;
  p.p.minSpaceX = 2.5;
  p.p.minSpaceY = -1.0;
  p.p.minSpaceZ = 12345.678901;
  p.p.balancedFillingFlag = 1;
  // Types 7 and -1 name no section, so the printer must label them unknown and leave out the grid
  // indices.
  p.setPath({{0, 1}, {3, 7}, {4, 13}, {5, 5}, {7, 2}, {-1, 0}});
  // The sizes 5 and 3 are nx and ny, which split a line's location into two indices. For z, 7 = 2
  // + 5*1 gives (2, 1); for y, 13 = 3 + 5*2 gives (3, 2); for x the divisor is ny, so 5 = 2 + 3*1
  // gives (2, 1). Plane sections print the location alone.
  const std::string text =
      ztest::printedBy([&](FILE *f) { EXPECT_EQ(ZARNPrintXSectionParameters(&p.p, 5, 3, (char *)"# ", f), 0); });
  EXPECT_EQ(text,
            "# XSection mode: SECTION_X_Y_Z\n"
            "\n"
            "# XSection path mode: SECTION_PATH_MANUAL\n"
            "\n"
            "# minSpaceX:     2.5000\n"
            "# minSpaceY:    -1.0000\n"
            "# minSpaceZ: 12345.6789\n"
            "\n"
            "# balancedFillingFlag: 1\n"
            "\n"
            "# nsection: 6\n"
            "\n"
            "# sectionType and sectionIndexX, sectionIndexY, sectionIndexZ:\n"
            "#        0: type: 0 (xy section (2D)) location:     1\n"
            "#        1: type: 3 (z section  (1D)) location:     7 (  2,   1)\n"
            "#        2: type: 4 (y section  (1D)) location:    13 (  3,   2)\n"
            "#        3: type: 5 (x section  (1D)) location:     5 (  2,   1)\n"
            "#        4: type: 7 (unknown) location:     2\n"
            "#        5: type: -1 (unknown) location:     0\n");

  Params unknown;
  // Valid modes run from 0 to 29, so 35 has no name. The null prefix used below must print the
  // same as an empty one.
  unknown.p.XSectionMode = (ZARN_XSECTIONMODE)35;
  unknown.p.XSectionPathMode = (ZARN_XSECTIONPATHMODE)-1;
  EXPECT_EQ(ztest::printedBy([&](FILE *f) { ZARNPrintXSectionParameters(&unknown.p, 5, 3, NULL, f); }),
            "XSection mode: UNKNOWN\n\nXSection path mode: UNKNOWN\n\nminSpaceX:     0.0000\n"
            "minSpaceY:     0.0000\nminSpaceZ:     0.0000\n\nbalancedFillingFlag: 0\n\nnsection: 0\n");
  // Listed in the order of the enumeration, since the loop uses each index as the path mode's
  // value.
  const char *const pathName[] = {"SECTION_PATH_RANDOM", "SECTION_PATH_POW_2", "SECTION_PATH_SUBDIV",
                                  "SECTION_PATH_MANUAL"};
  for (int m = 0; m < 4; m++) {
    unknown.p.XSectionPathMode = (ZARN_XSECTIONPATHMODE)m;
    const std::string s = ztest::printedBy([&](FILE *f) { ZARNPrintXSectionParameters(&unknown.p, 5, 3, NULL, f); });
    EXPECT_NE(s.find(std::string("XSection path mode: ") + pathName[m] + "\n"), std::string::npos);
  }
  EXPECT_EQ(ZARNPrintXSectionParameters(NULL, 5, 3, (char *)"", stdout), -15015);
  EXPECT_EQ(ZARNPrintXSectionParameters(&p.p, 5, 3, (char *)"", NULL), -20);
}

TEST(XSectionParametersPrint, WritesBackWhatReadTakes) {
  // Every mode name printed is a keyword the reader takes back.
  for (int mode = 0; mode < 30; mode++) {
    Params p;
    p.p.XSectionMode = (ZARN_XSECTIONMODE)mode;
    const std::string s = ztest::printedBy([&](FILE *f) { ZARNPrintXSectionParameters(&p.p, 1, 1, NULL, f); });
    // The label "XSection mode: " is 15 characters long, so this cuts out the keyword between it
    // and the end of the first line.
    const std::string name = s.substr(15, s.find('\n') - 15);
    Params q;
    // This path mode needs no further items, so the keyword alone decides whether the read
    // succeeds.
    EXPECT_EQ(readText(&q.p, name + " SECTION_PATH_POW_2"), 0) << name;
    EXPECT_EQ(q.p.XSectionMode, mode);
  }
}

TEST(XSectionParametersCopy, DuplicatesFieldsAndLists) {
  Params src;
  src.p.XSectionMode = SECTION_Z_X;
  src.p.XSectionPathMode = SECTION_PATH_MANUAL;
  src.p.minSpaceX = 1.5;
  src.p.minSpaceY = 2.5;
  src.p.minSpaceZ = -3.0;
  src.p.balancedFillingFlag = 1;
  src.setPath({{3, 4}, {5, 1}});
  Params dst;
  ASSERT_EQ(ZARNCopyXSectionParameters(&dst.p, &src.p), 0);
  EXPECT_EQ(dst.p.XSectionMode, SECTION_Z_X);
  EXPECT_EQ(dst.p.XSectionPathMode, SECTION_PATH_MANUAL);
  EXPECT_EQ(dst.p.minSpaceX, 1.5);
  EXPECT_EQ(dst.p.minSpaceY, 2.5);
  EXPECT_EQ(dst.p.minSpaceZ, -3.0);
  EXPECT_EQ(dst.p.balancedFillingFlag, 1);
  EXPECT_EQ(dst.entries(), src.entries());
  // The copy needs lists of its own: with shared ones, both destructors would release the same
  // memory.
  EXPECT_NE(dst.p.sectionType, src.p.sectionType);
  EXPECT_NE(dst.p.sectionLoc, src.p.sectionLoc);

  // Without a path the lists of the cleared copy stay empty.
  Params none, copy;
  ASSERT_EQ(ZARNCopyXSectionParameters(&copy.p, &none.p), 0);
  EXPECT_EQ(copy.p.nsection, 0);
  EXPECT_EQ(copy.p.sectionType, nullptr);
  EXPECT_EQ(ZARNCopyXSectionParameters(NULL, &src.p), -15015);
  EXPECT_EQ(ZARNCopyXSectionParameters(&copy.p, NULL), -15015);
}

}  // namespace
