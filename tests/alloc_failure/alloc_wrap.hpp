// Allocation failures on demand: the test executable is linked with the library's allocators,
// frees and the C++ operators new and delete wrapped (-Wl,--wrap), so that between start() and
// stop() every allocation is counted, the one chosen by prepare() fails as the allocator fails
// when memory is exhausted, and every block still held is known.
#ifndef ZARN_TESTS_ALLOC_WRAP_HPP
#define ZARN_TESTS_ALLOC_WRAP_HPP

namespace ztest::alloc {

// The allocation that fails in the next counted window: the k-th (from 1), or none for k = 0.
void prepare(long k);
// Opens the counted window.
void start();
// Closes it.
void stop();
// Allocations made in the last window (the failing one included).
long count();
// Blocks allocated in the last window and not released since.
long held();
// The code the failing allocator reported: that of ZARNMalloc (and of the array forms and the
// operators new, which the library maps to it) or that of ZARNRealloc; 0 when none failed.
int failCode();

}  // namespace ztest::alloc

#endif
