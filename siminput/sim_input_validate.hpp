// The validation of a simulation input in the form of the run that asks for it, for the entry
// points, which check the thread count themselves.
#ifndef ZARN_SIM_INPUT_VALIDATE_HPP
#define ZARN_SIM_INPUT_VALIDATE_HPP

#include "core/forms.hpp"
#include "core/progress.h"
#include "siminput/sim_input.h"

namespace zarn::detail {

// ZARNValidateSimInput, or ZARNOMPValidateSimInput on the form's (checked) thread count.
int validateSimInput(ZARN_SIMINPUT *in, ZARN_PROGRESSMONITOR *pm, int (*cb)(ZARN_PROGRESSMONITOR *), int *error,
                     SimForm form);

}  // namespace zarn::detail

#endif
