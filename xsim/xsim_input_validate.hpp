// The validation of a cross-section input in the form of the run that asks for it, for the
// entry points, which check the thread count themselves.
#ifndef ZARN_XSIM_INPUT_VALIDATE_HPP
#define ZARN_XSIM_INPUT_VALIDATE_HPP

#include "core/forms.hpp"
#include "core/progress.h"
#include "xsim/xsim_input.h"

namespace zarn::detail {

// ZARNValidateXSimInput, or ZARNOMPValidateXSimInput on the form's (checked) thread count.
int validateXSimInput(ZARN_XSIMINPUT *in, ZARN_PROGRESSMONITOR *pm, int (*cb)(ZARN_PROGRESSMONITOR *), int *error,
                      SimForm form);

}  // namespace zarn::detail

#endif
