// Interval indicators in image, vector and OpenMP forms, over one node loop whose interval
// tests are fixed at compile time for each combination of the three flags.
#include "analysis/indicator.h"

#include <stdint.h>
#include <stdio.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/zarn_constants.h"
#include "analysis/neighbours.hpp"

using namespace zarn::codes;

namespace {

using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;

// Class test with the strictness of the bounds and the complement flag fixed. A value counts
// once however many intervals hold it, so the intervals are or-ed without branches.
template <bool StrictInf, bool StrictSup, bool Complement>
struct IntervalClass {
  int nint;
  const real *inf, *sup;
  bool operator()(real v) const {
    bool in = false;
    for (int j = 0; j < nint; j++) {
      bool lo = StrictInf ? v > inf[j] : v >= inf[j];
      bool hi = StrictSup ? v < sup[j] : v <= sup[j];
      in |= lo & hi;
    }
    return in != Complement;
  }
};

// A negative number of intervals selects nothing, with or without the complement flag.
struct EmptyClass {
  bool operator()(real) const { return false; }
};

// Writes the indicator of nodes [lo, hi) and returns the number of nodes set to 1.
template <class T, class Class>
int64_t indicatorRange(const real *v, T *out, int64_t lo, int64_t hi, Class inClass) {
  int64_t count = 0;
  for (int64_t i = lo; i < hi; i++) {
    const real x = v[i];
    const bool missing = x == ZARN_MISSING_VALUE;
    const bool selected = !missing & inClass(x);
    out[i] = missing ? (T)ZARN_MISSING_VALUE : (T)selected;
    count += selected;
  }
  return count;
}

// Calls run(class) with the class test of the given flags.
template <class Run>
int64_t withClass(BOOLEAN complementFlag, int nint, const real *inf, const real *sup,
                  BOOLEAN strictInf, BOOLEAN strictSup, Run run) {
  if (nint < 0) return run(EmptyClass{});
  int mode = (strictInf ? 4 : 0) | (strictSup ? 2 : 0) | (complementFlag ? 1 : 0);
  switch (mode) {
    case 0: return run(IntervalClass<false, false, false>{nint, inf, sup});
    case 1: return run(IntervalClass<false, false, true>{nint, inf, sup});
    case 2: return run(IntervalClass<false, true, false>{nint, inf, sup});
    case 3: return run(IntervalClass<false, true, true>{nint, inf, sup});
    case 4: return run(IntervalClass<true, false, false>{nint, inf, sup});
    case 5: return run(IntervalClass<true, false, true>{nint, inf, sup});
    case 6: return run(IntervalClass<true, true, false>{nint, inf, sup});
    default: return run(IntervalClass<true, true, true>{nint, inf, sup});
  }
}

// Indicator of the whole variable over the blocks of the split, the counts of the blocks
// added in thread order.
template <class T, class Split>
int indicatorAll(ZARN_IMAGE *in, T *out, int iv, BOOLEAN complementFlag, int nint, real *inf,
                 real *sup, BOOLEAN strictInf, BOOLEAN strictSup, int *ncell, const Split &split) {
  const int64_t nxyz = in->grid->nxyz;
  const real *v = in->var + (int64_t)iv * nxyz;
  zarn::detail::ThreadSlots<int64_t> part;
  int err = part.alloc(split.threads(), 0);
  if (err) return err;
  int64_t count = withClass(complementFlag, nint, inf, sup, strictInf, strictSup, [&](auto cls) {
    return zarn::detail::orderedReduce(
        split, part, nxyz, (int64_t)0,
        [&](int64_t lo, int64_t hi) { return indicatorRange(v, out, lo, hi, cls); },
        [](int64_t a, int64_t b) { return a + b; });
  });
  *ncell = (int)count;
  return 0;
}

bool badVarIndex(const ZARN_IMAGE *in, int iv) { return iv < 0 || iv >= in->nvar; }

// -20 when a record or array the call reads or writes is missing.
int missingArgument(const ZARN_IMAGE *in, int nint, const real *inf, const real *sup,
                    const int *ncell) {
  bool bad = zarn::detail::geobody::unreadable(in) || ncell == nullptr ||
             (nint > 0 && (inf == nullptr || sup == nullptr));
  return bad ? -kErrMemoryNotAllocated : 0;
}

int missingOutput(const ZARN_IMAGE *in, const ZARN_IMAGE *out) {
  return out == nullptr || in->varName == nullptr ? -kErrMemoryNotAllocated : 0;
}

// Image form of the indicator, serial or OpenMP after the split policy.
template <class Split>
int indicatorImage(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag, int nint,
                   real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup, int *ncell,
                   Split split) {
  int err = missingArgument(in, nint, inf, sup, ncell);
  if (err) return err;
  if (badVarIndex(in, iv)) return -kErrIndexVariableOutRange;
  if ((err = missingOutput(in, out))) return err;
  err = zarn::detail::geobody::prepareOneVariableOutput(in, out, iv, ZARN_SUFFIX_FOR_INDICATOR);
  if (err) return err;
  return indicatorAll(in, out->var, iv, complementFlag, nint, inf, sup, strictInf, strictSup,
                      ncell, split);
}

}  // namespace

extern "C" {

int ZARNImageIndicator(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                       int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                       int *ncell) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return indicatorImage(in, out, iv, complementFlag, nint, inf, sup, strictInf, strictSup, ncell,
                        SerialSplit{});
}

int ZARNImageIndicatorVector(ZARN_IMAGE *in, int *indicator, int iv, BOOLEAN complementFlag,
                             int nint, real *inf, real *sup, BOOLEAN strictInf,
                             BOOLEAN strictSup, int *ncell) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  int err = missingArgument(in, nint, inf, sup, ncell);
  if (err) return err;
  if (indicator == nullptr) return -kErrMemoryNotAllocated;
  if (badVarIndex(in, iv)) return -kErrIndexVariableOutRange;
  return indicatorAll(in, indicator, iv, complementFlag, nint, inf, sup, strictInf, strictSup,
                      ncell, SerialSplit{});
}

int ZARNOMPImageIndicator(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                          int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                          int *ncell, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return indicatorImage(in, out, iv, complementFlag, nint, inf, sup, strictInf, strictSup, ncell,
                        OmpSplit{nth});
}

}  // extern "C"
