// Internal C++ helper: the standard normal cumulative table shared by the normal-score helpers
// and the kriging engine.
#ifndef ZARN_NORMAL_TABLE_HPP
#define ZARN_NORMAL_TABLE_HPP

#include "core/zarn_types.h"

namespace zarn::detail {

// kNormalTable[k] = Phi(0.005 k), k = 0 .. 1499, rounded to 15 decimal places; strictly
// increasing from 0.5 to 0.999999999999967.
constexpr int kNormalTableSize = 1500;
constexpr real kNormalTableStep = 0.005;
extern const real kNormalTable[kNormalTableSize];

}  // namespace zarn::detail

#endif
