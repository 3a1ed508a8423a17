// The generator's draws for the library's own callers, whose context is always given: the same
// draws as ZARNIntRand and ZARNRandomizeListOfInt, without an entry's work around them (the
// check of the context and the record's guard), which the engine would pay at every node.
#ifndef ZARN_CORE_RANDOM_DRAW_HPP
#define ZARN_CORE_RANDOM_DRAW_HPP

#include "core/random.h"

namespace zarn::detail {

// An integer in [0, n) from the next draw of rc, reseeded first as ZARNIntRand reseeds it.
int intRand(int seed, int n, ZARN_RANDCONTEXT *rc);
// Shuffles list[0..n) in place by the draws of rc, as ZARNRandomizeListOfInt does.
void shuffleInts(int n, int *list, ZARN_RANDCONTEXT *rc);

}  // namespace zarn::detail

#endif
