// What a test plants in the walk of a kernel, passed in with the kernel's call like the walk's
// other policies: nothing of it is set outside tests.
#ifndef ZARN_NODECORE_WALK_SEAMS_HPP
#define ZARN_NODECORE_WALK_SEAMS_HPP

namespace zarn::detail::sim {

// Called, when given, by a thread of a walk with each position it has just claimed, before the
// node is simulated: a test holds a thread there as a crowded machine would.
using PositionHook = void (*)(int t, int pos);

struct WalkSeams {
  PositionHook claimedHook = nullptr;
  // every neighbourhood of the call indexed and every search that fits the rank buffer run by
  // the informed nodes, whatever it is expected to cost, so that small cases take that road
  bool informedEverywhere = false;
};

}  // namespace zarn::detail::sim

#endif
