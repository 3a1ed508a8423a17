// Internal entry of the cross-section core, in the form of the exported caller, that can also
// measure how the time of each section step splits between the engine and the step's own work.
#ifndef ZARN_XSIM_CORE_INTERNAL_HPP
#define ZARN_XSIM_CORE_INTERNAL_HPP

#include <stdint.h>
#include <stdio.h>

#include "core/forms.hpp"
#include "core/progress.h"
#include "xsim/xsim_input.h"

namespace zarn::detail {

// Wall-clock seconds of all section steps of a run: in the engine runs, and in the rest of the
// steps (building, filling and releasing the step input, merging, maps).
struct XSimStepClock {
  double engineSeconds = 0.0;
  double outsideSeconds = 0.0;
  int64_t steps = 0;
};

// Gives the cleared image img nvar variables on a copy of grid, values left to the caller.
int allocImageOnGrid(ZARN_IMAGE *img, ZARN_GRID *grid, int nvar);
// A new image record of nvar variables on a copy of grid, owned by *dst even when a later
// allocation fails; values missing when asked, left to the caller otherwise.
int newImageOnGrid(ZARN_IMAGE **dst, ZARN_GRID *grid, int nvar, bool missing);

int xsimCore(ZARN_XSIMINPUT *in, ZARN_XSIMOUTPUT *out, FILE *report, ZARN_PROGRESSMONITOR *pm,
             int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form, XSimStepClock *clock);

}  // namespace zarn::detail

#endif
