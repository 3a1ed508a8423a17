// The entry points of the cross-section simulation, serial and OpenMP: special input, report
// file, validation, warning 111 and the core; and the version line and banner of its reports.
#include <stdio.h>
#include <time.h>

#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/text_stream.hpp"
#include "core/zarn_constants.h"
#include "sim/sim_entry_shared.hpp"
#include "siminput/version.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsim_core_internal.hpp"
#include "xsim/xsim_driver.h"
#include "xsim/xsim_input_validate.hpp"

using namespace zarn::codes;
using namespace zarn::detail;

namespace {

// Seven framed lines of 80 characters: three '=' at each end, the text between.
const char kPreambleX[] =
    "\n" ZARN_SEPARATION_LINE_EQUAL
    "===                                                                          ===\n"
    "===  X-TOVRIK - cross-section simulation: a three-dimensional grid filled    ===\n"
    "===  from simulated two-dimensional sections and one-dimensional lines.      ===\n"
    "===                                                                          ===\n"
    "===  Provided as is, without warranty of any kind.                           ===\n"
    "===  Check the results of every simulation before you rely on them.          ===\n"
    "===                                                                          ===\n"
    ZARN_SEPARATION_LINE_EQUAL "\n";

// Whether a present sub-input has a variable with a global probability constraint.
bool anyGlobalProbability(const ZARN_XSIMINPUT *in) {
  for (int t = 0; t < kNSectionType; t++) {
    const ZARN_XSUBSIMINPUT *s = subInputOf(*in, t);
    if (s == nullptr || s->softProbability == nullptr) continue;
    for (int v = 0; v < s->nvar; v++)
      if (s->softProbability[v].probabilityConstraintUsage == 1) return true;
  }
  return false;
}

// The run after the report file is open (or not asked for), in the form of the entry point.
int validateAndSimulate(ZARN_XSIMINPUT *in, ZARN_XSIMOUTPUT *out, FILE *report, ZARN_PROGRESSMONITOR *pm,
                        int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form) {
  int err;
  if (report != nullptr) {
    if ((err = ZARNPrintVersionX((char *)ZARN_X_VERSION_NUMBER, (char *)ZARN_X_BUILD_NUMBER,
                                 form.parallel ? TRUE : FALSE, form.nth, report)))
      return err;
    fputs(ZARN_SEPARATION_LINE_EQUAL, report);
    fputs("XSimInput:\n", report);
    if ((err = ZARNPrintXSimInput(in, (char *)"   ", report))) return err;
    fputs(ZARN_SEPARATION_LINE_EQUAL, report);
  }
  int inputError = 0;
  err = validateXSimInput(in, pm, callback, &inputError, form);
  if (err) return err;
  if (inputError) return inputError;
  if (form.parallel && anyGlobalProbability(in)) {
    pm->warningNumber = kWarnReproducibilityGuaranteedWhenUsingMultiple;
    if (callback != nullptr && (err = callback(pm)) != 0) return err;
    pm->warningNumber = 0;
  }
  const clock_t t0 = clock();
  if ((err = xsimCore(in, out, report, pm, callback, form, nullptr))) return err;
  if (report != nullptr) writeClosingBlock(report, (double)(clock() - t0) / CLOCKS_PER_SEC, pm);
  return 0;
}

// Both entry points: the special input, the progress name, the thread count, the report file.
int simulateX(ZARN_XSIMINPUT *in, ZARN_XSIMOUTPUT *out, ZARN_PROGRESSMONITOR *pm,
              int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form) {
  if (in == nullptr) return -kErrXSimInputNull;
  if (specialInput(in)) {
    if (out == nullptr) return -kErrMemoryNotAllocated;
    return storedPicture(out);
  }
  if (pm == nullptr) return -kErrMemoryNotAllocated;
  snprintf(pm->progressName, sizeof pm->progressName, "%s", "X-Tovrik progress... ");
  if (int e = form.parallel ? threadCountCode(form.nth) : 0) return e;
  FILE *report = nullptr;
  if (in->outputReportFlag) {
    if (in->outputReportFileName == nullptr)
      return refuse(-kErrFileOutputCanNotOpened, "outputReportFileName", kNotSet);
    report = fopen(in->outputReportFileName, "w");
    if (report == nullptr)
      return refuse(-kErrFileOutputCanNotOpened, "outputReportFileName",
                    "is \"%.300s\", a file that cannot be opened for writing", in->outputReportFileName);
  }
  int err = validateAndSimulate(in, out, report, pm, callback, form);
  if (report != nullptr) {
    // a report that could not be written in full fails the run, unless it failed already
    const bool failed = ferror(report) != 0;
    if (fclose(report) != 0 || failed) err = err != 0 ? err : kTextStreamWriteError;
  }
  return err;
}

}  // namespace

extern "C" {

int ZARNXSim(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, ZARN_PROGRESSMONITOR *progressMonitor,
             int (*callback)(ZARN_PROGRESSMONITOR *)) {
  RefusalCall call;
  return simulateX(xSimInput, xSimOutput, progressMonitor, callback, SimForm::serial(false));
}

int ZARNOMPXSim(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, ZARN_PROGRESSMONITOR *progressMonitor,
                int (*callback)(ZARN_PROGRESSMONITOR *), int nth) {
  RefusalCall call;
  return simulateX(xSimInput, xSimOutput, progressMonitor, callback, SimForm::omp(false, nth));
}

int ZARNPrintVersionX(char *version, char *buildNumber, BOOLEAN ompFlag, int nth, FILE *f) {
  RefusalCall call;
  return printVersionLine("X-TOVRIK", version, buildNumber, ompFlag, nth, f);
}

int ZARNPrintPreambleTovrikX(FILE *f) {
  RefusalCall call;
  if (f != nullptr) fputs(kPreambleX, f);
  return 0;
}

}  // extern "C"
