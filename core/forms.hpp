// The choice between a serial tool and its OpenMP twin by the thread count of a run: nth 0 is
// the serial form, nth >= 1 the OpenMP twin on nth threads. Both forms are called with the same
// arguments, the thread count last. A simulator takes its form as a SimForm.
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
  // The form of a run by its thread count: nth 0 serial, else OpenMP (formOf chooses by it).
  static SimForm ofRun(bool transforms, int nth) { return nth > 0 ? omp(transforms, nth) : serial(transforms); }
  // The threads the call runs on.
  int threads() const { return parallel ? nth : 1; }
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

// The form of tool S that a run takes: S itself for a serial run (nth 0), its OpenMP twin P
// otherwise, called with the run's thread count last. A serial tool that already takes a
// last integer it does not read gets the count there.
template <auto S, auto P>
auto formOf(int nth) {
  const bool parallel = SimForm::ofRun(false, nth).parallel;
  if constexpr (std::is_same_v<decltype(S), decltype(P)>) {
    return parallel ? P : S;
  } else {
    return parallel ? P : SerialForm<S>::call;
  }
}

}  // namespace zarn::detail

#endif
