// Dilation and erosion of every variable of an image, serial and OpenMP forms over one body.
#include "analysis/morphology.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "analysis/morphology.hpp"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/work_array.hpp"

using namespace zarn::codes;

namespace {

using namespace zarn::detail;

// Progress of the passes: the percentage of (variable, pass, node) steps done, printed each
// time its integer part rises.
struct PassProgress {
  const char *line;
  // With nxyzv 2000, nxyz 1000 and 3 passes, factor is 100/6000; node 600 of variable 1 in pass 1
  // is step 4600, printed as 76.
  real factor;  // 100 / (max(niter, 1) * nxyzv)
  int64_t offset = 0;  // (iv * niter + it) * nxyz
  // A pointer, because morphPass takes the functor by value: the last printed percentage has to
  // outlive each copy and carry over between passes and variables.
  int *last;
  void operator()(int64_t j) const {
    int p = (int)((real)(offset + j) * factor);
    if (p > *last) {
      printf(line, p);
      *last = p;
    }
  }
};

// The caller must have checked in, since its grid is read here without a test. The rule alone
// separates dilation from erosion, and split alone separates serial from threaded runs.
template <class Rule, class Split>
int morphImage(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz, int niter,
               BOOLEAN verbose, const char *suffix, const char *line, Rule rule, Split split) {
  if (n > 0 && (dx == nullptr || dy == nullptr || dz == nullptr)) return -kErrMemoryNotAllocated;
  int err = mallocNamedOutput(in, out, suffix);
  if (err) return err;
  const ZARN_GRID &g = *in->grid;
  const int64_t nxyz = g.nxyz;

  WorkArray<int64_t> shift;
  if ((err = shift.alloc((size_t)(int64_t)n))) return err;
  WorkArray<real> work;
  // A single pass reads straight from the input; only a second one needs a snapshot of the
  // previous result.
  if (niter >= 2 && (err = work.alloc((size_t)nxyz))) return err;
  fillShifts(n, dx, dy, dz, g, shift.get(), split);
  const Element el(n, dx, dy, dz, shift.get(), g);

  int last = 0;
  if (verbose) printf(line, 0);
  // With at least one pass the first pass copies the input values as it goes.
  if (niter < 1)
    split((int64_t)in->nvar * nxyz, [&](int64_t lo, int64_t hi, int) {
      if (hi > lo) memcpy(out->var + lo, in->var + lo, (size_t)(hi - lo) * sizeof(real));
    });

  // Kept at 1 or more so that the factor below never divides by a zero pass count.
  const int64_t passes = niter > 1 ? niter : 1;
  PassProgress progress{line, 100.0 * (1.0 / ((real)passes * (real)in->nxyzv)), 0, &last};
  for (int iv = 0; iv < in->nvar && niter >= 1; iv++) {
    const real *src = in->var + iv * nxyz;
    real *cur = out->var + iv * nxyz;
    for (int it = 0; it < niter; it++) {
      progress.offset = ((int64_t)iv * niter + it) * nxyz;
      // Later passes run in place: a node takes its own old value from cur, while its neighbours
      // come from the snapshot in src, so a change cannot spread further within the same pass.
      const real *base = it == 0 ? src : cur;
      split(nxyz, [&](int64_t lo, int64_t hi, int t) {
        // One range reports, so last has a single writer.
        if (verbose && t == 0)
          morphPass(g, el, src, base, cur, lo, hi, rule, progress);
        else
          morphPass(g, el, src, base, cur, lo, hi, rule, NoProgress());
      });
      if (it < niter - 1) {
        memcpy(work.get(), cur, (size_t)nxyz * sizeof(real));
        src = work.get();
      }
    }
  }
  // The last step index is one below the total, so the passes normally stop at 99 or lower and 100
  // is printed here.
  if (verbose && last < 100) printf(line, 100);
  return 0;
}

const char kDilateLine[] = "Dilating image: %3d %%\n";
const char kErodeLine[] = "Eroding image: %3d %%\n";

}  // namespace

extern "C" {

// Values already non-zero are kept: with the single offset dx = 1 and two passes, the row 0 0 5
// becomes 0 1 5, then 1 1 5.
int ZARNImageDilate(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz,
                    int niter, BOOLEAN verbose) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return morphImage(in, out, n, dx, dy, dz, niter, verbose, ZARN_SUFFIX_FOR_DILATING,
                    kDilateLine, DilateRule{1.0}, SerialSplit());
}

// Missing values neither erode nor cause erosion, and offsets leaving the grid are skipped, so the
// border itself does not erode a node.
int ZARNImageErode(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz,
                   int niter, BOOLEAN verbose) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return morphImage(in, out, n, dx, dy, dz, niter, verbose, ZARN_SUFFIX_FOR_ERODING,
                    kErodeLine, ErodeRule(), SerialSplit());
}

int ZARNOMPImageDilate(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz,
                       int niter, BOOLEAN verbose, int nth) {
  RefusalCall call;
  // Tested before the image, so a bad thread count decides the code returned even when in is
  // refused too.
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return morphImage(in, out, n, dx, dy, dz, niter, verbose, ZARN_SUFFIX_FOR_DILATING,
                    kDilateLine, DilateRule{1.0}, OmpSplit{nth});
}

int ZARNOMPImageErode(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz,
                      int niter, BOOLEAN verbose, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return morphImage(in, out, n, dx, dy, dz, niter, verbose, ZARN_SUFFIX_FOR_ERODING,
                    kErodeLine, ErodeRule(), OmpSplit{nth});
}

}  // extern "C"
