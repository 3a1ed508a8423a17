// The guard at the C boundary: an exported function runs its body through it, so that nothing
// thrown inside ever leaves the library.
#ifndef ZARN_C_GUARD_HPP
#define ZARN_C_GUARD_HPP

namespace zarn::detail {

// The code body() returns; an exception escaping it, std::bad_alloc or any other, gives the
// function's failCode instead.
template <class Body>
int guarded(int failCode, Body &&body) noexcept {
  try {
    return body();
  } catch (...) {
    return failCode;
  }
}

}  // namespace zarn::detail

#endif
