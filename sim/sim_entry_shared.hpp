// What the entry points of the simulation and of the cross-section simulation have in common:
// the one special input answered with the stored picture, the closing block of a report, and
// the single-grid driver body they hand a validated input.
#ifndef ZARN_SIM_ENTRY_SHARED_HPP
#define ZARN_SIM_ENTRY_SHARED_HPP

#include <stdio.h>

#include "core/forms.hpp"
#include "core/image.h"
#include "core/progress.h"
#include "core/zarn_types.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

namespace zarn::detail {

// Whether a request is the special input: seed 42, one realization, not a console run, and a
// 365 x 365 x 1 simulation grid of cells 1, 1, 0.1 at the origin.
bool specialInputOf(int seed, const ZARN_IMAGE *simImage, int nrealization, BOOLEAN consoleAppFlag);

// Fills the fields of an output record with one realization of one variable: the stored picture.
int storedPictureInto(int *nreal, int *nvarSimPerReal, int **originalVarIndex, ZARN_IMAGE **outputSimImage);

// The special-input test and the stored picture on any input and output record that holds these
// fields (the simulation and the cross-section records).
template <class Input>
bool specialInput(const Input *in) {
  return specialInputOf(in->seed, in->simImage, in->nrealization, in->consoleAppFlag);
}
template <class Output>
int storedPicture(Output *out) {
  return storedPictureInto(&out->nreal, &out->nvarSimPerReal, &out->originalVarIndex, &out->outputSimImage);
}

// The processor time and the list of warnings that end the report of a successful run.
void writeClosingBlock(FILE *f, double cpuSeconds, const ZARN_PROGRESSMONITOR *pm);

namespace simdrv {

// The single-grid driver body shared by both forms, on an input that passed the checks of the
// exported drivers or the full validation: preparation, then the realization loop.
int runStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form);

}  // namespace simdrv

}  // namespace zarn::detail

#endif
