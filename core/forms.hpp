// The form of a run, chosen once at the exported function that starts it: serial, or the
// OpenMP twin on nth threads. Every layer below takes it as a SimForm and picks a tool's form
// by it (formOf); both forms of a tool are called with the same arguments, the thread count last.
#ifndef ZARN_FORMS_HPP
#define ZARN_FORMS_HPP

#include <type_traits>

namespace zarn::detail {

// The form of a simulator call: serially or by the OpenMP frame on nth threads, and the plain
// simulator or its twin that draws homothety and rotation per candidate (transforms).
struct SimForm {
  bool parallel = false;
  bool transforms = false;
  int nth = 1;  // the thread count of the OpenMP form, checked by the simulator; 1 when serial

  static SimForm serial(bool transforms) { return SimForm{false, transforms, 1}; }
  static SimForm omp(bool transforms, int nth) { return SimForm{true, transforms, nth}; }
  // The threads the call runs on.
  int threads() const { return parallel ? nth : 1; }
  // The same form, the plain simulator or its twin drawing the transforms per candidate.
  SimForm withTransforms(bool t) const { return SimForm{parallel, t, nth}; }
  // The same form on a team of the given size (a serial form stays serial).
  SimForm onTeam(int team) const { return SimForm{parallel, transforms, parallel ? team : 1}; }
};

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

// The form of tool S that a run of the given form takes: S itself for a serial run, its OpenMP
// twin P otherwise, called with the form's thread count (form.nth) last. A serial tool that
// already takes a last integer it does not read gets the count there.
template <auto S, auto P>
auto formOf(SimForm form) {
  if constexpr (std::is_same_v<decltype(S), decltype(P)>) {
    return form.parallel ? P : S;
  } else {
    return form.parallel ? P : SerialForm<S>::call;
  }
}

}  // namespace zarn::detail

#endif
