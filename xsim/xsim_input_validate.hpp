// The validation of a cross-section input in the form of the run that asks for it, for the
// entry points, which check the thread count themselves; and the checks of the validation that
// read only, for the exporter, which writes what they pass.
#ifndef ZARN_XSIM_INPUT_VALIDATE_HPP
#define ZARN_XSIM_INPUT_VALIDATE_HPP

#include "core/forms.hpp"
#include "core/progress.h"
#include "xsim/xsim_input.h"

namespace zarn::detail {

// ZARNValidateXSimInput, or ZARNOMPValidateXSimInput on the form's (checked) thread count.
int validateXSimInput(ZARN_XSIMINPUT *in, ZARN_PROGRESSMONITOR *pm, int (*cb)(ZARN_PROGRESSMONITOR *), int *error,
                      SimForm form);

// The read-only checks, each in the validation's order of its own checks and named under the
// scopes open: 0, or the code of the refusal they recorded.

// The section parameters are there.
int checkSectionParametersSet(const ZARN_XSIMINPUT &in);
// Every slot that the section mode (a valid one) reads holds a sub-input.
int checkSlotsOfMode(const ZARN_XSIMINPUT &in);
// The sub-input in slot `slot` that the mode reads is of the slot's section type, or of none of
// the six (its own refusal); its fields named under the slot's scope, which the caller opens.
int checkSlotType(const ZARN_XSUBSIMINPUT &sub, int slot);
// A sub-input's section type is one of the six, and its nvar that of its cross-section input.
int checkSubInputHead(const ZARN_XSUBSIMINPUT &sub, const ZARN_XSIMINPUT &parent);
// A sub-input's training-image count lies within its bounds and the flags it counts are there:
// what is read of the sub-input by its count before its images are checked.
int checkSubInputTrainImageCount(const ZARN_XSUBSIMINPUT &sub);

}  // namespace zarn::detail

#endif
