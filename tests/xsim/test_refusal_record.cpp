// The record of the refused field across calls of the neighbourhood, cross-section and run
// entries: a call that passes, or that refuses without naming a field, leaves nothing of the
// refusal before it; a validation that another one runs keeps its caller's record.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>
#include <string>

#include "core/refusal_site.hpp"
#include "neighbourhood/neighborhood_average.h"
#include "neighbourhood/search_neighborhood.h"
#include "refusal_field.hpp"
#include "sim/driver_fixture.hpp"
#include "xsim/xsim_fixture.hpp"

namespace {

using ztest::refusalField;
using ztest::XSimInputFixture;

// The input error of a validation that returned 0, else what it returned.
int verdict(int ret, const int &inputError) { return ret != 0 ? ret : inputError; }

int validateSearch(ZARN_SEARCHNEIGHBORHOODPARAMETERS *p) {
  int err = 0;
  return verdict(ZARNValidateSearchNeighborhoodParameters(p, &err), err);
}

int validatePath(ZARN_SIMANDPATHPARAMETERS *p) {
  int err = 0;
  return verdict(ZARNValidateSimAndPathParameters(p, &err), err);
}

int validateSections(ZARN_XSECTIONPARAMETERS *p) {
  int err = 0;
  return verdict(ZARNValidateXSectionParameters(p, 10, 8, 6, &err), err);
}

int validateX(ZARN_XSIMINPUT *in) {
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int err = 0;
  return verdict(ZARNValidateXSimInput(in, &pm, ZARNUpdateProgressMonitor0, &err), err);
}

int validateSub(ZARN_XSUBSIMINPUT *sub, ZARN_XSIMINPUT *in) {
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int err = 0;
  return verdict(ZARNValidateXSubSimInput(sub, in, &pm, ZARNUpdateProgressMonitor0, &err), err);
}

// Cross-section runs, through the entry (validated) or the core, into one output record, which
// each run releases first: the record of a run's refusal is read before its output is released,
// a call of its own.
struct XRun {
  ZARN_XSIMOUTPUT out;
  XRun() { ZARNInitXSimOutput(&out); }
  ~XRun() { ZARNFreeXSimOutput(&out); }
  XRun(const XRun &) = delete;
  XRun &operator=(const XRun &) = delete;
  int operator()(ZARN_XSIMINPUT *in, bool core) {
    ZARNFreeXSimOutput(&out);
    ZARNInitXSimOutput(&out);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    return core ? ZARNXSimCore(in, &out, nullptr, &pm, ZARNUpdateProgressMonitor0)
                : ZARNXSim(in, &out, &pm, ZARNUpdateProgressMonitor0);
  }
};

int runSim(ZARN_SIMINPUT *in) {
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  const int code = ZARNOMPSim(in, &out, &pm, ZARNUpdateProgressMonitor0, 2);
  ZARNFreeSimOutput(&out);
  return code;
}

// A 3 x 2 image of one variable, a one-node neighbourhood, and the output image that each call
// makes anew.
struct Average {
  ZARN_IMAGE in, out;
  int zero = 0;
  real one = 1.0;
  ZARN_SEARCHNEIGHBORHOOD sn;
  Average() {
    ZARNInitImage(&in);
    ZARNInitImage(&out);
    ztest::allocImage(&in, {3, 2, 1}, {"v"});
    for (int i = 0; i < 6; i++) in.var[i] = i;
    memset(&sn, 0, sizeof sn);
    sn.size = 1;
    sn.ix = sn.iy = sn.iz = &zero;
    sn.weight = &one;
  }
  ~Average() {
    ZARNFreeImage(&in);
    ZARNFreeImage(&out);
  }
  int run(ZARN_SEARCHNEIGHBORHOOD *n) {
    ZARNFreeImage(&out);
    ZARNInitImage(&out);
    return ZARNMovingSearchNeighborhoodAverageImage(n, &in, &out, FALSE, 0.0, FALSE);
  }
};

// One family of entries: a call refused with a field, one that passes, and one refused
// without naming a field.
struct Family {
  const char *name;
  std::function<int()> refused, passes, refusedUnnamed;
};

}  // namespace

TEST(RefusalRecord, APassingCallOrAnUnnamedRefusalLeavesNothingOfTheLastRefusal) {
  ZARN_SEARCHNEIGHBORHOODPARAMETERS snp;
  ZARNInitSearchNeighborhoodParameters(&snp);
  ZARN_SIMANDPATHPARAMETERS spp;
  ZARNInitSimAndPathParameters(&spp);
  XSimInputFixture sections, x, sub, core;
  XRun runX;
  ztest::DriverRun sim(12, 10, 20, 20);
  sim.in().outputReportFileName = ztest::textOf("/nonexistent_folder_zarn/report.txt");
  Average avg;
  const int mode = 99;
  const Family families[] = {
      {"search-neighbourhood validation",
       [&] {
         snp.power = NAN;
         return validateSearch(&snp);
       },
       [&] {
         snp.power = 0.0;
         return validateSearch(&snp);
       },
       [&] { return validateSearch(nullptr); }},
      {"simulation-and-path validation",
       [&] {
         spp.simType = 7;
         return validatePath(&spp);
       },
       [&] {
         spp.simType = SIM_ONE_BY_ONE;
         return validatePath(&spp);
       },
       [&] { return validatePath(nullptr); }},
      {"section-parameter validation",
       [&] {
         memcpy(&sections.in.XSectionParameters->XSectionMode, &mode, sizeof mode);
         return validateSections(sections.in.XSectionParameters);
       },
       [&] {
         sections.in.XSectionParameters->XSectionMode = SECTION_XY_Z;
         return validateSections(sections.in.XSectionParameters);
       },
       [&] { return validateSections(nullptr); }},
      {"cross-section validation",
       [&] {
         x.in.nrealization = 0;
         return validateX(&x.in);
       },
       [&] {
         x.in.nrealization = 1;
         return validateX(&x.in);
       },
       [&] { return validateX(nullptr); }},
      {"sub-input validation",
       [&] {
         sub.in.XSubSimInput_xy->nvar = 2;
         return validateSub(sub.in.XSubSimInput_xy, &sub.in);
       },
       [&] {
         sub.in.XSubSimInput_xy->nvar = 1;
         return validateSub(sub.in.XSubSimInput_xy, &sub.in);
       },
       [&] { return validateSub(sub.in.XSubSimInput_xy, nullptr); }},
      {"cross-section run",
       [&] {
         x.in.nrealization = 0;
         return runX(&x.in, false);
       },
       [&] {
         x.in.nrealization = 1;
         return runX(&x.in, false);
       },
       [&] { return runX(nullptr, false); }},
      {"cross-section core",
       [&] {
         core.in.nrealization = 0;
         return runX(&core.in, true);
       },
       [&] {
         core.in.nrealization = 1;
         EXPECT_EQ(validateX(&core.in), 0);
         return runX(&core.in, true);
       },
       [&] { return runX(nullptr, true); }},
      {"simulation run",
       [&] {
         sim.in().outputReportFlag = TRUE;
         return runSim(&sim.in());
       },
       [&] {
         sim.in().outputReportFlag = FALSE;
         return runSim(&sim.in());
       },
       [&] { return runSim(nullptr); }},
      {"moving average over a neighbourhood",
       [&] {
         avg.in.grid->nx = -1;
         return avg.run(&avg.sn);
       },
       [&] {
         avg.in.grid->nx = 3;
         return avg.run(&avg.sn);
       },
       [&] {
         avg.in.grid->nx = 3;
         return avg.run(nullptr);
       }},
  };
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    const int code = f.refused();
    ASSERT_LT(code, 0);
    ASSERT_NE(refusalField(code), "<none>");
    ASSERT_EQ(f.passes(), 0);
    EXPECT_EQ(refusalField(code), "<none>");
    ASSERT_EQ(f.refused(), code);
    const int unnamed = f.refusedUnnamed();
    ASSERT_LT(unnamed, 0);
    EXPECT_EQ(refusalField(code), "<none>");
    EXPECT_EQ(refusalField(unnamed), "<none>");
    EXPECT_EQ(f.passes(), 0);  // and the records are left as they came
  }
}

// The section parameters validated inside the cross-section validation are named under its
// field; a validation that a caller's entry runs keeps that caller's record, where the same
// validation called alone starts a record of its own.
TEST(RefusalRecord, TheNestedSectionValidationKeepsItsCallersRecord) {
  XSimInputFixture f;
  const int mode = 99;
  memcpy(&f.in.XSectionParameters->XSectionMode, &mode, sizeof mode);
  EXPECT_EQ(validateX(&f.in), -15010);
  EXPECT_EQ(refusalField(-15010), "XSectionParameters.XSectionMode is 99");
  EXPECT_EQ(validateSections(f.in.XSectionParameters), -15010);
  EXPECT_EQ(refusalField(-15010), "XSectionMode is 99");

  f.in.XSectionParameters->XSectionMode = SECTION_XY_Z;
  {
    zarn::detail::RefusalCall caller;
    zarn::detail::refuse(-20, "simImage", zarn::detail::kNotSet);
    EXPECT_EQ(validateSections(f.in.XSectionParameters), 0);
    EXPECT_EQ(refusalField(-20), "simImage is not set (NULL)");
  }
  EXPECT_EQ(validateSections(f.in.XSectionParameters), 0);
  EXPECT_EQ(refusalField(-20), "<none>");
}
