// The guard at the C boundary: an exported function runs its body through it, so that nothing
// thrown inside ever leaves the library.
#ifndef ZARN_C_GUARD_HPP
#define ZARN_C_GUARD_HPP

namespace zarn::detail {

// What body() returns (a code, or a count); an exception escaping it, std::bad_alloc or any
// other, gives the function's failCode instead.
template <class T, class Body>
T guarded(T failCode, Body &&body) noexcept {
  try {
    return body();
  } catch (...) {
    return failCode;
  }
}

}  // namespace zarn::detail

#endif
