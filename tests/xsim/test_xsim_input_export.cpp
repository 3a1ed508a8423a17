// The exporters of the cross-section input write only what its importer reads back: a section
// block the mode reads that is missing, of another section type than its field or of another
// number of variables, and an item of the input or of a block the reader would refuse, are
// refused before anything is written, with the validation's code and the field named; a
// sub-input the mode does not read is left out of the file, which reads back without it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "core/refusal_site.h"
#include "refusal_field.hpp"
#include "siminput/input_file_util.hpp"
#include "test_folders.hpp"
#include "xsim/xsim_driver.h"
#include "xsim/xsim_input_validate.h"
#include "xsim_fixture.hpp"

namespace {

struct Case {
  const char *what;
  std::function<void(ztest::XSimInputFixture &)> damage;
  int code;           // of the exporter and of the validation
  const char *field;  // the refusal's field, as ZARNRefusalField gives it
  // Puts back what the release reads (a count of records), when the damage changed it.
  std::function<void(ztest::XSimInputFixture &)> repair = [](ztest::XSimInputFixture &) {};
};

// The fixture's mode SECTION_XY_Z reads the xy and z sub-inputs.
const Case kCases[] = {
    {"the xy sub-input missing", [](ztest::XSimInputFixture &f) { f.setSlot(0, nullptr); }, -15040,
     "XSubSimInput_xy is not set (NULL)"},
    {"an xy sub-input in the field of the z sections",
     [](ztest::XSimInputFixture &f) { f.setSlot(3, ztest::newSubInput(0)); }, -15001,
     "XSubSimInput_z.sectionType is 0 (xy), not the type of its slot (3, z)"},
    {"a z sub-input of no variable", [](ztest::XSimInputFixture &f) { f.in.XSubSimInput_z->nvar = 0; }, -15002,
     "XSubSimInput_z.nvar is 0, not the nvar of the cross-section input (1)", [](ztest::XSimInputFixture &f) { f.in.XSubSimInput_z->nvar = 1; }},
    {"section mode 99",
     [](ztest::XSimInputFixture &f) { f.in.XSectionParameters->XSectionMode = (ZARN_XSECTIONMODE)99; }, -15010,
     "XSectionParameters.XSectionMode is 99"},
    {"section path mode 9",
     [](ztest::XSimInputFixture &f) { f.in.XSectionParameters->XSectionPathMode = (ZARN_XSECTIONPATHMODE)9; }, -15011,
     "XSectionParameters.XSectionPathMode is 9"},
    {"simulation type 5 in the z block",
     [](ztest::XSimInputFixture &f) { f.in.XSubSimInput_z->simAndPathParameters->simType = 5; }, -705,
     "XSubSimInput_z.simAndPathParameters.simType is 5"},
    {"a probability constraint without classes in the xy block",
     [](ztest::XSimInputFixture &f) {
       ZARN_SOFTPROBABILITY &p = f.in.XSubSimInput_xy->softProbability[0];
       p.probabilityConstraintUsage = 1;
       p.globalPdf = ztest::filledArray(2, 0.5);
       p.constantThreshold = 0.1;
     },
     -1991, "XSubSimInput_xy.softProbability[0].classOfValues is not set (NULL)"},
    {"the z block without its distance thresholds",
     [](ztest::XSimInputFixture &f) {
       ZARNFree(f.in.XSubSimInput_z->distanceThreshold);
       f.in.XSubSimInput_z->distanceThreshold = nullptr;
     },
     -20, "XSubSimInput_z.distanceThreshold is not set (NULL)"},
    {"rescaling mode 4", [](ztest::XSimInputFixture &f) { f.in.rescalingMode[0] = (ZARN_RESCALINGMODE)4; }, -2130,
     "rescalingMode[0] is 4"},
    // two faults in different items: the first in the validation's order is the one named
    {"normalizing type 9, section mode 99",
     [](ztest::XSimInputFixture &f) {
       f.in.normalizingType = (ZARN_NORMALIZINGTYPE)9;
       f.in.XSectionParameters->XSectionMode = (ZARN_XSECTIONMODE)99;
     },
     -1155, "normalizingType is 9"},
    {"rescaling mode 4, simulation type 5 in the z block",
     [](ztest::XSimInputFixture &f) {
       f.in.rescalingMode[0] = (ZARN_RESCALINGMODE)4;
       f.in.XSubSimInput_z->simAndPathParameters->simType = 5;
     },
     -2130, "rescalingMode[0] is 4"},
    {"a manual section outside the grid", [](ztest::XSimInputFixture &f) { f.setManualPath({0, 3}, {2, 80}); }, -15023,
     "XSectionParameters.sectionLoc[1] is 80, outside the 80 z sections of the grid"},
    {"no realization", [](ztest::XSimInputFixture &f) { f.in.nrealization = 0; }, -679, "nrealization is 0, below 1"},
    {"a negative number of realizations", [](ztest::XSimInputFixture &f) { f.in.nrealization = -1; }, -679,
     "nrealization is -1, below 1"},
};

TEST(XSimInputExport, WhatTheReaderWouldRefuseIsRefusedWithTheValidationsCodeAndNamed) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    ztest::XSimInputFixture f;
    c.damage(f);
    ztest::TempFolder dir("xexport_refused");
    EXPECT_EQ(ZARNExportXSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), c.code);
    EXPECT_TRUE(dir.files().empty());
    char text[256];
    EXPECT_EQ(ZARNRefusalField(c.code, text, sizeof text), 1);
    EXPECT_STREQ(text, c.field);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    EXPECT_EQ(ZARNValidateXSimInput(&f.in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, c.code) << ZARNGetErrorMessage(-error);
    EXPECT_EQ(ZARNRefusalField(c.code, text, sizeof text), 1);
    EXPECT_STREQ(text, c.field);
    c.repair(f);
  }
}

// A block written alone names its fields from the sub-input; a section type outside the six has
// no keyword, and nothing is written.
TEST(XSimInputExport, ABlockWrittenAloneIsRefusedBeforeALine) {
  const struct {
    const char *what;
    void (*damage)(ZARN_XSUBSIMINPUT *s);
    int code;
    const char *field;
  } cases[] = {
      {"section type 7", [](ZARN_XSUBSIMINPUT *s) { s->sectionType = 7; }, -15001, "sectionType is 7"},
      {"path type -1", [](ZARN_XSUBSIMINPUT *s) { s->simAndPathParameters->pathType = -1; }, -706,
       "simAndPathParameters.pathType is -1"},
      {"no training image", [](ZARN_XSUBSIMINPUT *s) { s->ntrainImage = 0; }, -656, "ntrainImage is 0, below 1"},
      {"no variable", [](ZARN_XSUBSIMINPUT *s) { s->nvar = 0; }, -15002, "nvar is 0"},
      {"more variables than the library holds", [](ZARN_XSUBSIMINPUT *s) { s->nvar = 1000000; }, -15002,
       "nvar is 1000000, above 100"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    ZARN_XSUBSIMINPUT *s = ztest::newSubInput(3);
    k.damage(s);
    ztest::TempFolder dir("xexport_block");
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ZARNExportXSubSimInput(s, dir.path.c_str(), "run", "\n", 1, f), k.code);
    EXPECT_EQ(ftell(f), 0) << "nothing written";
    fclose(f);
    EXPECT_TRUE(dir.files().empty());
    char text[128];
    EXPECT_EQ(ZARNRefusalField(k.code, text, sizeof text), 1);
    EXPECT_STREQ(text, k.field);
    s->ntrainImage = s->nvar = 1;
    ztest::deleteSubInput(s);
  }
}

// A sub-input in a field the mode does not read is not written, whatever it holds: the file
// reads back, without it.
TEST(XSimInputExport, ASubInputTheModeDoesNotReadIsLeftOut) {
  ztest::XSimInputFixture f;
  f.setSlot(1, ztest::newSubInput(0));
  f.in.XSubSimInput_xz->simAndPathParameters->simType = 5;
  ztest::TempFolder dir("xexport_unread");
  ASSERT_EQ(ZARNExportXSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), 0);
  ZARN_XSIMINPUT *back = nullptr;
  {
    ztest::WorkingDir here(dir.path);
    ASSERT_EQ(ZARNImportXSimInput("run.in", &back), 0);
  }
  EXPECT_EQ(back->XSubSimInput_xz, nullptr);
  ASSERT_NE(back->XSubSimInput_z, nullptr);
  EXPECT_EQ(back->XSubSimInput_z->sectionType, 3);
  ZARNFreeXSimInput(back);
  ZARNFree(back);
}

}  // namespace

namespace {

// The arrays that the training-image count of a sub-input sizes, replaced by arrays of the
// caller's own of one entry each: the library knows no size of them, as when it keeps no sizes,
// so that only the bound of the count keeps a reader within them. The sub-input gets its own
// arrays and count back for its release.
struct CallerArrays {
  ZARN_XSUBSIMINPUT *sub = nullptr;
  BOOLEAN *flag = nullptr;
  ZARN_IMAGE *image = nullptr;
  double *scan = nullptr;
  int count = 0;
  std::vector<BOOLEAN> flags = std::vector<BOOLEAN>(1, FALSE);
  std::vector<ZARN_IMAGE> images = std::vector<ZARN_IMAGE>(1);
  std::vector<double> scans = std::vector<double>(1, 0.5);

  // Gives s the caller's arrays and the training-image count n.
  void give(ZARN_XSUBSIMINPUT *s, int n) {
    sub = s, flag = s->simGridAsTiFlag, image = s->trainImage, scan = s->maxScanFraction, count = s->ntrainImage;
    images[0] = image[0];  // the same image, still released with the sub-input's own array
    s->simGridAsTiFlag = flags.data(), s->trainImage = images.data(), s->maxScanFraction = scans.data();
    s->ntrainImage = n;
  }
  ~CallerArrays() {
    if (sub == nullptr) return;
    sub->simGridAsTiFlag = flag, sub->trainImage = image, sub->maxScanFraction = scan, sub->ntrainImage = count;
  }
};

// Releases the flags of a sub-input, as a caller that sets them to None would.
void dropFlags(ZARN_XSUBSIMINPUT *s) {
  ZARNFree(s->simGridAsTiFlag);
  s->simGridAsTiFlag = nullptr;
}

// What one entry gave: its code and the field its refusal names.
struct Verdict {
  int code;
  std::string field;
};

Verdict verdictOf(int code) { return {code, ztest::refusalField(code)}; }

// The validation, the runs, the cores and the exporter of the whole input on one table of
// sub-input faults, two faults among them: one code and one named field for all, the
// validation's. The sub-input validated and written alone names the same field from itself.
TEST(XSimInputExport, ValidationRunsAndExportersGiveOneVerdict) {
  struct Row {
    const char *what;
    std::function<void(ztest::XSimInputFixture &, CallerArrays &)> damage;
    int code;
    const char *field;  // from the xy sub-input
  };
  const Row rows[] = {
      {"ntrainImage 1000000 over arrays of one entry of unknown size",
       [](ztest::XSimInputFixture &f, CallerArrays &a) { a.give(f.in.XSubSimInput_xy, 1000000); }, -657,
       "ntrainImage is 1000000, above 100"},
      {"ntrainImage 0", [](ztest::XSimInputFixture &f, CallerArrays &a) { a.give(f.in.XSubSimInput_xy, 0); }, -656,
       "ntrainImage is 0, below 1"},
      {"simGridAsTiFlag None",
       [](ztest::XSimInputFixture &f, CallerArrays &) { dropFlags(f.in.XSubSimInput_xy); }, -20,
       "simGridAsTiFlag is not set (NULL)"},
      {"simGridAsTiFlag None, then ntrainImage 1000000 in the z sub-input",
       [](ztest::XSimInputFixture &f, CallerArrays &a) {
         dropFlags(f.in.XSubSimInput_xy);
         a.give(f.in.XSubSimInput_z, 1000000);
       },
       -20, "simGridAsTiFlag is not set (NULL)"},
      {"ntrainImage 1000000, then simGridAsTiFlag None in the z sub-input",
       [](ztest::XSimInputFixture &f, CallerArrays &a) {
         a.give(f.in.XSubSimInput_xy, 1000000);
         dropFlags(f.in.XSubSimInput_z);
       },
       -657, "ntrainImage is 1000000, above 100"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ztest::XSimInputFixture f;
    CallerArrays caller;
    row.damage(f, caller);
    const Verdict expected = {row.code, std::string("XSubSimInput_xy.") + row.field};

    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    EXPECT_EQ(ZARNValidateXSimInput(&f.in, &pm, nullptr, &error), 0);
    const Verdict validated = verdictOf(error);
    EXPECT_EQ(validated.code, expected.code);
    EXPECT_EQ(validated.field, expected.field);

    // the entry points, which validate, and the cores, which check what they read
    for (int k = 0; k < 4; k++) {
      SCOPED_TRACE(k);
      ZARN_XSIMOUTPUT out;
      ZARNInitXSimOutput(&out);
      ZARNInitProgressMonitor(&pm);
      int (*cb)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor0;
      const int code = k == 0   ? ZARNXSim(&f.in, &out, &pm, cb)
                       : k == 1 ? ZARNOMPXSim(&f.in, &out, &pm, cb, 2)
                       : k == 2 ? ZARNXSimCore(&f.in, &out, nullptr, &pm, cb)
                                : ZARNOMPXSimCore(&f.in, &out, nullptr, &pm, cb, 2);
      const Verdict ran = verdictOf(code);  // read before the release, a call of its own
      ZARNFreeXSimOutput(&out);
      EXPECT_EQ(ran.code, expected.code);
      EXPECT_EQ(ran.field, expected.field);
    }

    ztest::TempFolder dir("xexport_verdict");
    const Verdict exported = verdictOf(ZARNExportXSimInput(&f.in, dir.path.c_str(), "run", "\n", 1));
    EXPECT_EQ(exported.code, expected.code);
    EXPECT_EQ(exported.field, expected.field);
    EXPECT_TRUE(dir.files().empty());

    // alone, the first fault of the xy sub-input, named from it
    EXPECT_EQ(ZARNValidateXSubSimInput(f.in.XSubSimInput_xy, &f.in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, row.code);
    EXPECT_EQ(ztest::refusalField(error), row.field);
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    const int blockCode = ZARNExportXSubSimInput(f.in.XSubSimInput_xy, dir.path.c_str(), "run", "\n", 1, file);
    EXPECT_EQ(blockCode, row.code);
    EXPECT_EQ(ztest::refusalField(blockCode), row.field);
    EXPECT_EQ(ftell(file), 0) << "nothing written";
    fclose(file);
  }
}

}  // namespace
