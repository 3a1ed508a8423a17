// The choice between a serial tool and its OpenMP twin by the thread count of a run: nth 0 is
// the serial form, nth >= 1 the OpenMP twin on nth threads. Both forms are called with the same
// arguments, the thread count last.
#ifndef ZARN_FORMS_HPP
#define ZARN_FORMS_HPP

#include <type_traits>

namespace zarn::detail {

// An argument list followed by the thread count of the call.
template <class F>
struct WithThreads;
template <class R, class... A>
struct WithThreads<R (*)(A...)> {
  typedef R (*type)(A..., int);
};

// The serial tool F where a thread count is passed: the count is dropped and F runs on the
// calling thread.
template <class Sig, Sig F>
struct SerialFormOf;
template <class R, class... A, R (*F)(A...)>
struct SerialFormOf<R (*)(A...), F> {
  static R call(A... a, int /*nth*/) { return F(a...); }
};
template <auto F>
using SerialForm = SerialFormOf<decltype(F), F>;

// The form of tool S that a run takes: S itself for a serial run (nth 0), its OpenMP twin P
// otherwise, called with the run's thread count last. A serial tool that already takes a
// last integer it does not read gets the count there.
template <auto S, auto P>
auto formOf(int nth) {
  if constexpr (std::is_same_v<decltype(S), decltype(P)>) {
    return nth > 0 ? P : S;
  } else {
    return nth > 0 ? P : SerialForm<S>::call;
  }
}

}  // namespace zarn::detail

#endif
