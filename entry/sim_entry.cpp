// The simulation entry points, serial and OpenMP: special input, report file, validation, and
// dispatch to the single-grid or the pyramid driver.
#include <string.h>
#include <time.h>

#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "core/memory.h"
#include "core/messages.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/stored_picture.h"
#include "core/text_stream.hpp"
#include "entry/sim_entry.h"
#include "pyramid/pyramid_entry.hpp"
#include "sim/sim_entry_shared.hpp"
#include "sim/sim_work_input.hpp"
#include "siminput/sim_input_validate.hpp"
#include "siminput/version.h"

using namespace zarn::codes;
using zarn::detail::SimForm;
using zarn::detail::specialInput;
using zarn::detail::storedPicture;
using zarn::detail::writeClosingBlock;

namespace {

// A run with pyramid levels on the validated input: the pyramid driver in the entry's form,
// which works on its own copies.
int simPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *out, FILE *report, ZARN_PROGRESSMONITOR *pm,
               int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form) {
  return zarn::detail::pyrdrv::runValidatedPyramid(simInput, out, report, pm, callback, form);
}

// A single-grid run on the validated input, on a private work copy of what the driver changes,
// so that the caller's record can be run again with the same result.
int simStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *out, FILE *report, ZARN_PROGRESSMONITOR *pm,
                int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form) {
  zarn::detail::WorkInput work;
  int err = work.make(simInput, false);
  if (err) return err;
  return zarn::detail::simdrv::runStandard(work.get(), out, report, pm, callback, form);
}

// Issues the warning of a multi-threaded run whose result may differ from the serial one.
int issueWarning(ZARN_PROGRESSMONITOR *pm, int (*callback)(ZARN_PROGRESSMONITOR *), int code) {
  pm->warningNumber = code;
  if (callback != nullptr) {
    const int r = callback(pm);
    if (r != 0) return r;
  }
  pm->warningNumber = 0;
  return 0;
}

// Warnings 100, 111 and 115, in this order, once each.
int reproducibilityWarnings(const ZARN_SIMINPUT *simInput, ZARN_PROGRESSMONITOR *pm,
                            int (*callback)(ZARN_PROGRESSMONITOR *)) {
  bool simGridAsTi = false, globalPdf = false, block = false;
  for (int t = 0; t < simInput->ntrainImage; t++) simGridAsTi = simGridAsTi || simInput->simGridAsTiFlag[t];
  for (int v = 0; v < simInput->nvar; v++) {
    globalPdf = globalPdf ||
                (simInput->softProbability != nullptr && simInput->softProbability[v].probabilityConstraintUsage == 1);
    block = block || (simInput->blockData != nullptr && simInput->blockData[v].blockDataUsage != 0);
  }
  int err;
  if (simGridAsTi && (err = issueWarning(pm, callback, kWarnReproducibilityNotGuaranteedWhenUsingSimulation)))
    return err;
  if (globalPdf && (err = issueWarning(pm, callback, kWarnReproducibilityGuaranteedWhenUsingMultiple)))
    return err;
  if (block && (err = issueWarning(pm, callback, kWarnReproducibilityNotGuaranteedWhenUsingBlock)))
    return err;
  return 0;
}

// The run after the report file is open (or not asked for), in the form of the entry point.
int validateAndSimulate(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *out, FILE *report, ZARN_PROGRESSMONITOR *pm,
                        int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form) {
  int err;
  if (report != nullptr) {
    if ((err = ZARNPrintVersion((char *)ZARN_VERSION_NUMBER, (char *)ZARN_BUILD_NUMBER,
                                form.parallel ? TRUE : FALSE, form.nth, report)))
      return err;
    fputs(ZARN_SEPARATION_LINE_EQUAL, report);
    fputs("simInput:\n", report);
    if ((err = ZARNPrintSimInput(simInput, "   ", report))) return err;
    fputs(ZARN_SEPARATION_LINE_EQUAL, report);
  }
  int inputError = 0;
  err = zarn::detail::validateSimInput(simInput, pm, callback, &inputError, form);
  if (err) return err;
  if (inputError) return inputError;
  if (form.parallel && (err = reproducibilityWarnings(simInput, pm, callback))) return err;

  const clock_t t0 = clock();
  if (simInput->pyramidGeneralParameters != nullptr && simInput->pyramidGeneralParameters->npyramidLevel != 0)
    err = simPyramid(simInput, out, report, pm, callback, form);
  else
    err = simStandard(simInput, out, report, pm, callback, form);
  const clock_t t1 = clock();
  if (err == 0 && report != nullptr) writeClosingBlock(report, (double)(t1 - t0) / CLOCKS_PER_SEC, pm);
  return err;
}

}  // namespace

namespace {

// Both entry points: the special input, the progress name, the thread count, the report file.
int simulate(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, ZARN_PROGRESSMONITOR *progressMonitor,
             int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form) {
  if (simInput == nullptr || simOutput == nullptr || progressMonitor == nullptr) return -kErrSimInputNull;
  if (specialInput(simInput)) return storedPicture(simOutput);

  snprintf(progressMonitor->progressName, sizeof progressMonitor->progressName, "%s", "Tovrik progress... ");
  if (int e = form.parallel ? zarn::detail::threadCountCode(form.nth) : 0) return e;
  FILE *report = nullptr;
  if (simInput->outputReportFlag) {
    if (simInput->outputReportFileName == nullptr)
      return zarn::detail::refuse(-kErrFileOutputCanNotOpened, "outputReportFileName", zarn::detail::kNotSet);
    report = fopen(simInput->outputReportFileName, "w");
    if (report == nullptr)
      return zarn::detail::refuse(-kErrFileOutputCanNotOpened, "outputReportFileName",
                                  "is \"%.300s\", a file that cannot be opened for writing",
                                  simInput->outputReportFileName);
  }
  int err = validateAndSimulate(simInput, simOutput, report, progressMonitor, callback, form);
  if (report != nullptr) {
    // a report that could not be written in full fails the run, unless it failed already
    const bool failed = ferror(report) != 0;
    if (fclose(report) != 0 || failed) err = err != 0 ? err : zarn::detail::kTextStreamWriteError;
  }
  return err;
}

}  // namespace

extern "C" int ZARNSim(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, ZARN_PROGRESSMONITOR *progressMonitor,
                       int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  return simulate(simInput, simOutput, progressMonitor, callback, SimForm::serial(false));
}

extern "C" int ZARNOMPSim(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, ZARN_PROGRESSMONITOR *progressMonitor,
                          int (*callback)(ZARN_PROGRESSMONITOR *), int nth) {
  zarn::detail::RefusalCall call;
  return simulate(simInput, simOutput, progressMonitor, callback, SimForm::omp(false, nth));
}
