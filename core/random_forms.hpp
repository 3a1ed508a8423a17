// The two forms of the generator's seeding, for the tests that hold them against each other:
// the baseline one and the one in vector lanes, which the generator takes where the processor
// has them. Both leave the same state, bit for bit.
#ifndef ZARN_CORE_RANDOM_FORMS_HPP
#define ZARN_CORE_RANDOM_FORMS_HPP

#include "core/random.h"

namespace zarn::detail {

// Whether the form runs here (the baseline form always does).
bool seedFormAvailable(bool wide);
// Reseeds rc with seed in the given form, as a reseeding draw does before it draws.
void reseedInForm(int seed, bool wide, ZARN_RANDCONTEXT *rc);

}  // namespace zarn::detail

#endif
