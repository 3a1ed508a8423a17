// The pyramid driver as the entry points call it, on an input they have validated.
#ifndef ZARN_PYRAMID_ENTRY_HPP
#define ZARN_PYRAMID_ENTRY_HPP

#include <stdio.h>

#include "core/forms.hpp"
#include "core/progress.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

namespace zarn::detail::pyrdrv {

// The driver body shared by both forms on the library's level simulators, on an input that
// passed the full validation.
int runValidatedPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                        ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form);

}  // namespace zarn::detail::pyrdrv

#endif
