// Shared test helper: the peak resident memory of the test process, to show that a reader
// keeps memory in proportion to what a file holds.
#ifndef ZARN_MEMORY_PROBE_HPP
#define ZARN_MEMORY_PROBE_HPP

#include <sys/resource.h>

namespace ztest {

// Peak resident memory of the process so far, in megabytes.
inline long peakResidentMB() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;  // kilobytes on Linux
}

// Growth of the peak a reader may cause while failing on a tiny file that announces a huge count.
constexpr long kReaderMemoryBudgetMB = 100;

}  // namespace ztest

#endif
