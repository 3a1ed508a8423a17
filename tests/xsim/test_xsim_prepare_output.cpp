// The output preparation of a cross-section run: the output selection, the images that gather
// the realizations for the files of each output job, the section maps, the output record by path
// mode and console flag, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xsim/xsim_fixture.hpp"

using ztest::filledArray;

namespace {

// What one call hands out, released with the call's own free functions at the end.
struct Prepared {
  int nout = -1, nfile = -1;
  int *outIndex = nullptr;
  ZARN_IMAGE *fileImage = nullptr, *typeMap = nullptr, *stepMap = nullptr;
  Prepared() = default;
  Prepared(const Prepared &) = delete;
  Prepared &operator=(const Prepared &) = delete;
  ~Prepared() {
    ZARNFree(outIndex);
    for (int k = 0; fileImage != nullptr && k < nfile; k++) ZARNFreeImage(&fileImage[k]);
    ZARNFree(fileImage);
    for (ZARN_IMAGE *m : {typeMap, stepMap}) {
      ZARNFreeImage(m);
      ZARNFree(m);
    }
  }
};

// The 10 x 8 x 6 input of three variables, the first and the last put out, three realizations.
struct OutputInput : ztest::XSimInputFixture {
  OutputInput() {
    in.nvar = 3;
    ZARNFree(in.outputVarFlag);
    in.outputVarFlag = filledArray<BOOLEAN>(3, TRUE);
    in.outputVarFlag[1] = FALSE;
    in.nrealization = 3;
  }
};

TEST(XSimPrepareOutput, ImagesAndRecordPerOutputJobAndPathMode) {
  struct Case {
    int job;
    int nfile, nvarFile;
  };
  const Case jobs[] = {{OUTPUT_SIM_NO_FILE, 0, 0},
                       {OUTPUT_SIM_ALL_IN_ONE_FILE, 1, 6},
                       {OUTPUT_SIM_ONE_FILE_PER_VARIABLE, 2, 3},
                       {OUTPUT_SIM_ONE_FILE_PER_REALIZATION, 1, 2}};
  for (const Case &c : jobs)
    for (int pathMode : {SECTION_PATH_RANDOM, SECTION_PATH_POW_2})
      for (bool console : {false, true})
        for (bool typeFlag : {false, true}) {
          SCOPED_TRACE("job " + std::to_string(c.job) + ", path mode " + std::to_string(pathMode) +
                       (console ? ", console" : "") + (typeFlag ? ", section-type map" : ""));
          OutputInput f;
          f.in.outputSimJob = (ZARN_OUTPUTSIMJOB)c.job;
          f.in.XSectionParameters->XSectionPathMode = (ZARN_XSECTIONPATHMODE)pathMode;
          f.in.consoleAppFlag = console ? TRUE : FALSE;
          f.in.outputSectionTypeFlag = typeFlag ? TRUE : FALSE;
          f.in.outputSectionStepFlag = typeFlag ? FALSE : TRUE;
          ZARN_XSIMOUTPUT out;
          ZARNInitXSimOutput(&out);
          ZARN_PROGRESSMONITOR pm;
          ZARNInitProgressMonitor(&pm);
          Prepared p;
          ASSERT_EQ(ZARNXSimPrepareOutput(&f.in, &out, &p.nout, &p.outIndex, &p.nfile, &p.fileImage, &p.typeMap,
                                          &p.stepMap, &pm, ZARNUpdateProgressMonitor0),
                    0);
          ASSERT_EQ(p.nout, 2);
          EXPECT_EQ(std::vector<int>(p.outIndex, p.outIndex + 2), (std::vector<int>{0, 2}));
          ASSERT_EQ(p.nfile, c.nfile);
          EXPECT_EQ(p.fileImage == nullptr, c.nfile == 0);
          for (int k = 0; k < p.nfile; k++) {
            EXPECT_EQ(p.fileImage[k].nvar, c.nvarFile);
            EXPECT_EQ(p.fileImage[k].grid->nxyz, 480);
            EXPECT_EQ(p.fileImage[k].nxyzv, 480 * c.nvarFile);
          }
          // the working maps: the step map always, the type map when asked for, one variable each
          ASSERT_NE(p.stepMap, nullptr);
          EXPECT_EQ(p.stepMap->nvar, 1);
          EXPECT_EQ(p.typeMap != nullptr, typeFlag);
          if (typeFlag) {
            EXPECT_EQ(p.typeMap->nvar, 1);
          }
          // the record: untouched in a console run; else one map per realization on a random
          // path, one for all on a fixed path
          if (console) {
            EXPECT_EQ(out.outputSimImage, nullptr);
            EXPECT_EQ(out.nreal, 0);
          } else {
            const int nmap = pathMode == SECTION_PATH_RANDOM ? 3 : 1;
            EXPECT_EQ(out.nreal, 3);
            EXPECT_EQ(out.nvarSimPerReal, 2);
            ASSERT_NE(out.originalVarIndex, nullptr);
            EXPECT_EQ(std::vector<int>(out.originalVarIndex, out.originalVarIndex + 2), (std::vector<int>{0, 2}));
            ASSERT_NE(out.outputSimImage, nullptr);
            EXPECT_EQ(out.outputSimImage->nvar, 6);
            EXPECT_EQ(out.outputSectionTypeImage != nullptr, typeFlag);
            EXPECT_EQ(out.nvarSectionType, typeFlag ? nmap : 0);
            if (typeFlag) {
              EXPECT_EQ(out.outputSectionTypeImage->nvar, nmap);
            }
            EXPECT_EQ(out.outputSectionStepImage != nullptr, !typeFlag);
            EXPECT_EQ(out.nvarSectionStep, typeFlag ? 0 : nmap);
            if (!typeFlag) {
              EXPECT_EQ(out.outputSectionStepImage->nvar, nmap);
            }
          }
          ZARNFreeXSimOutput(&out);
        }
}

// Without an output variable nothing is selected, and the record holds images of no variable.
TEST(XSimPrepareOutput, NoOutputVariable) {
  OutputInput f;
  for (int v = 0; v < 3; v++) f.in.outputVarFlag[v] = FALSE;
  f.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_VARIABLE;
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  Prepared p;
  ASSERT_EQ(ZARNXSimPrepareOutput(&f.in, &out, &p.nout, &p.outIndex, &p.nfile, &p.fileImage, &p.typeMap, &p.stepMap,
                                  &pm, ZARNUpdateProgressMonitor0),
            0);
  EXPECT_EQ(p.nout, 0);
  EXPECT_EQ(p.outIndex, nullptr);
  EXPECT_EQ(p.nfile, 0);
  EXPECT_EQ(out.nvarSimPerReal, 0);
  EXPECT_EQ(out.originalVarIndex, nullptr);
  ZARNFreeXSimOutput(&out);
}

TEST(XSimPrepareOutput, Refusals) {
  struct Refusal {
    const char *name;
    int nullArgument;  // -1 none, else the position of the pointer given as NULL
    bool console, noFlags, aborted;
    int code;
  };
  const Refusal refusals[] = {
      {"no input", 0, false, false, false, -41},
      {"no output record", 1, false, false, false, -20},
      {"console run without a record", 1, true, false, false, 0},
      {"no count", 2, false, false, false, -20},
      {"no index list", 3, false, false, false, -20},
      {"no file count", 4, false, false, false, -20},
      {"no file images", 5, false, false, false, -20},
      {"no type map", 6, false, false, false, -20},
      {"no step map", 7, false, false, false, -20},
      {"no monitor", 8, false, false, false, -20},
      {"no output flags", -1, false, true, false, -20},
      {"aborted", -1, false, false, true, -1000},
  };
  for (const Refusal &r : refusals) {
    SCOPED_TRACE(r.name);
    OutputInput f;
    f.in.consoleAppFlag = r.console ? TRUE : FALSE;
    if (r.noFlags) {
      ZARNFree(f.in.outputVarFlag);
      f.in.outputVarFlag = nullptr;
    }
    ZARN_XSIMOUTPUT out;
    ZARNInitXSimOutput(&out);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    pm.abortedJobFlag = r.aborted ? TRUE : FALSE;
    Prepared p;
    const int a = r.nullArgument;
    const int err = ZARNXSimPrepareOutput(
        a == 0 ? nullptr : &f.in, a == 1 ? nullptr : &out, a == 2 ? nullptr : &p.nout, a == 3 ? nullptr : &p.outIndex,
        a == 4 ? nullptr : &p.nfile, a == 5 ? nullptr : &p.fileImage, a == 6 ? nullptr : &p.typeMap,
        a == 7 ? nullptr : &p.stepMap, a == 8 ? nullptr : &pm, ZARNUpdateProgressMonitor0);
    EXPECT_EQ(err, r.code);
    if (r.code != 0) {
      EXPECT_EQ(out.outputSimImage, nullptr);
    }
    ZARNFreeXSimOutput(&out);
  }
}

// An unvalidated realization count whose image variables (two per realization here) an int
// cannot count is refused with the allocation code, for every output job.
TEST(XSimPrepareOutput, RealizationsBeyondAnIntOfImageVariablesAreRefused) {
  for (int job : {OUTPUT_SIM_NO_FILE, OUTPUT_SIM_ALL_IN_ONE_FILE, OUTPUT_SIM_ONE_FILE_PER_REALIZATION}) {
    SCOPED_TRACE(job);
    OutputInput f;
    f.in.outputSimJob = (ZARN_OUTPUTSIMJOB)job;
    f.in.nrealization = 1 << 30;
    ZARN_XSIMOUTPUT out;
    ZARNInitXSimOutput(&out);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    Prepared p;
    EXPECT_EQ(ZARNXSimPrepareOutput(&f.in, &out, &p.nout, &p.outIndex, &p.nfile, &p.fileImage, &p.typeMap, &p.stepMap,
                                    &pm, ZARNUpdateProgressMonitor0),
              -1);
    EXPECT_EQ(out.outputSimImage, nullptr);
    ZARNFreeXSimOutput(&out);
  }
}

}  // namespace
