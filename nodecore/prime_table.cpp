// The table of primes the scan strides are drawn from.
#include "nodecore/scan_window.hpp"

namespace zarn::detail::sim {

const int kPrimeTable[10000] = {
#include "nodecore/prime_table.inc"
};

}  // namespace zarn::detail::sim
