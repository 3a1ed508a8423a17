// Connectivity, Euler-number and largest-geobody curves over thresholds. The serial and
// OpenMP forms share the set-up and the per-threshold measure; the OpenMP form deals the
// thresholds cyclically, each thread labelling into its own buffers.
#include "analysis/connectivity_curves.h"

#include <stdint.h>
#include <stdio.h>

#include "analysis/connectivity_indicator.h"
#include "analysis/geobody.h"
#include "analysis/neighbours.hpp"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/forms.hpp"
#include "core/parallel.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;
using zarn::detail::SimForm;
using zarn::detail::ThreadErrors;
using zarn::detail::ThreadRows;
using zarn::detail::WorkArray;

// Turns a one-variable image into curves over n thresholds, where each threshold t defines a class
// of values between a lower bound and t. Every exported function wraps its arrays in Outputs and
// calls curves, which checks the input, sizes a Workspace and deals the thresholds out to one or
// more threads. For each threshold a Measure labels the geobodies into the buffers of its thread
// and reduces the labels to the figures of the chosen Family, written at index k. Threads share
// the image, the Workspace and the output arrays, and stay apart because each uses its own buffer
// slot and its own values of k. The Workspace must be allocated before a Measure is used and must
// outlive it.
enum class Family { Gamma, Euler, MaxSize };

// Common signature of the three vector labellings, so that Measure can hold one of them as a
// pointer and stay independent of the connectivity.
typedef int (*VectorLabelling)(ZARN_IMAGE *, int *, int, BOOLEAN, int, real *, real *, BOOLEAN,
                               BOOLEAN, int *);

// Every value other than 6 and 18 selects the 26 labelling, so an unexpected connectivity is not
// reported here.
VectorLabelling labellingOf(int connectivity) {
  return connectivity == 6 ? ZARNImageGeobody6Vector
                           : (connectivity == 18 ? ZARNImageGeobody18Vector
                                                 : ZARNImageGeobody26Vector);
}

// The returned text is a printf format with one int argument, the percentage; a new family needs
// its own line here or it prints the one for the largest geobody.
const char *progressLine(Family f) {
  switch (f) {
    case Family::Gamma: return "Computing Gamma curves: %3d %%\n";
    case Family::Euler: return "Computing Euler-number curves: %3d %%\n";
    default: return "Computing max geobody size curves: %3d %%\n";
  }
}

// Caller-owned result arrays, indexed by threshold. Only those of the requested family are set and
// the others stay null, so complete must be asked for the same family that is later measured. The
// order of the fields matters, because the helper functions further down fill them by position.
struct Outputs {
  real *threshold;
  real *gammaClass, *gammaComplement;
  int *eulerClass, *eulerComplement;
  int *maxSize, *maxExtentX, *maxExtentY, *maxExtentZ;

  // True when every array the family writes is given.
  bool complete(Family f) const {
    if (threshold == nullptr) return false;
    switch (f) {
      case Family::Gamma: return gammaClass != nullptr && gammaComplement != nullptr;
      case Family::Euler: return eulerClass != nullptr && eulerComplement != nullptr;
      default:
        return maxSize != nullptr && maxExtentX != nullptr && maxExtentY != nullptr &&
               maxExtentZ != nullptr;
    }
  }
};

// Work memory of nth labellers, allocated once per call and reused for every threshold.
struct Workspace {
  // Set by alloc; it decides which of the buffers below exist.
  Family family;
  int64_t nxyz = 0, nwork = 0;  // nwork bounds the number of geobodies in nxyz nodes
  // Number of slots. The destructor loops up to it, so in the Euler family it is set only once the
  // image array exists.
  int nth = 0;
  // The label rows have one entry per node, the size, low and high rows one entry per geobody.
  ThreadRows<int> label, size, low[3], high[3];  // one row per thread
  // Used by the Euler family only, one image per thread, since the Euler number is computed from
  // an image and not from a bare label vector.
  WorkArray<ZARN_IMAGE> image;

  // Releases what the labelling stored inside each image. The other families never allocate the
  // array, so the null test skips the loop for them.
  ~Workspace() {
    if (image.get() != nullptr)
      for (int t = 0; t < nth; t++) ZARNFreeImage(&image[t]);
  }

  // Allocates only what family f needs and returns 0 or an error code. After a failure the object
  // may be partly filled, and destroying it is still the way to release it.
  int alloc(Family f, int64_t n, int threads) {
    family = f;
    nxyz = n;
    // Two geobodies can't contain adjacent nodes, so at most every second node starts a new one,
    // as on a checkerboard. For 27 nodes this gives 27 / 2 + 1 = 14, which is exactly the
    // checkerboard count of a 3 x 3 x 3 grid.
    nwork = n / 2 + 1;
    if (threads < 1) return -kErrTryAllocateMemoryVectorHavingNumber;
    int err;
    if (f == Family::Euler) {
      if ((err = image.allocCount(threads))) return err;
      nth = threads;
      // All images are initialised before the next return, because the destructor will free each
      // of them.
      for (int t = 0; t < nth; t++) ZARNInitImage(&image[t]);
      // No row of length n is allocated in this family, so an empty grid has to be refused
      // explicitly.
      return n <= 0 ? -kErrTryAllocateMemoryVectorHavingNumber : 0;
    }
    nth = threads;
    if ((err = label.alloc(threads, n)) || (err = size.alloc(threads, nwork)))
      return err;
    // Bounding boxes are needed for the extents only; the Gamma family makes do with labels and
    // sizes.
    if (f == Family::MaxSize)
      for (int a = 0; a < 3; a++)
        if ((err = low[a].alloc(threads, nwork)) || (err = high[a].alloc(threads, nwork)))
          return err;
    return 0;
  }
};

// Per-threshold measures of thread t's labeller.
struct Measure {
  // Read by all threads at once and not written here.
  ZARN_IMAGE *in;
  Family family;
  // Used by the Gamma and MaxSize families; the Euler family calls the 6-connected image labelling
  // directly.
  VectorLabelling labelling;
  // Borrowed from curves. The pointer is const, yet the rows it hands out are written to, which
  // works because each thread asks only for its own slot.
  const Workspace *ws;
  Outputs out;

  // Gamma of the labels in `label` (ng geobodies).
  real gamma(const int *label, int *size, int ng) const {
    // An empty class counts as fully connected. Leaving here also keeps the division below from
    // having a zero denominator.
    if (ng == 0) return 1.0;
    for (int j = 0; j < ng; j++) size[j] = 0;
    int64_t ncell = 0;
    for (int64_t i = 0; i < ws->nxyz; i++)
      if (label[i] >= 1) {
        // Labels run from 1 to ng, hence the shift by one; nodes with a label below 1 lie outside
        // the class and count in neither total.
        size[label[i] - 1]++;
        ncell++;
      }
    // The result is the share of ordered node pairs of the class that lie in the same geobody.
    // Sizes 3 and 1 give (9 + 1) / 16 = 0.625, and a single geobody gives 1.
    real sum = 0.0;
    // Each size is converted before the multiplication, since the square of 50000 would already
    // overflow a 32-bit int.
    for (int j = 0; j < ng; j++) sum += (real)size[j] * (real)size[j];
    const real c = (real)ncell;
    return sum / (c * c);
  }

  // Labels the nodes between inf and t, or their complement, into label and stores the number of
  // geobodies in ng. The count is compared with nwork because callers index the size and box rows
  // with it.
  int labelVector(int *label, real inf, real t, BOOLEAN complement, int *ng) const {
    int err = labelling(in, label, 0, complement, 1, &inf, &t, FALSE, FALSE, ng);
    if (err) return err;
    return *ng > ws->nwork ? -kErrMemoryAllocationMalloc
                           : 0;  // cannot happen: the work arrays bound every labelling
  }

  // Stores in e the Euler number of the class or of its complement, using img as scratch. The
  // image must already be initialised, which Workspace::alloc ensures for the first call.
  int euler(ZARN_IMAGE *img, real inf, real t, BOOLEAN complement, int *e) const {
    // Drops the labels left by the previous threshold or by the previous side, so that reuse of
    // the slot doesn't leak them.
    ZARNFreeImage(img);
    ZARNInitImage(img);
    int ng;
    int err = ZARNImageGeobody6(in, img, 0, complement, 1, &inf, &t, FALSE, FALSE, &ng);
    if (err) return err;
    *e = 0;
    // Without any geobody the Euler number is 0 and the image is not examined.
    return ng >= 1 ? ZARNImageConnectivityEulerNumber(img, 0, e) : 0;
  }

  // Writes the four maxima of threshold k. A single pass over the nodes gathers the size and
  // bounding box of each geobody, and a pass over the geobodies then takes the maxima.
  int maxGeobody(int *label, int slot, real inf, real t, int k) const {
    int ng, err;
    if ((err = labelVector(label, inf, t, FALSE, &ng))) return err;
    // The outputs of k keep the zeros that curves stored before the thresholds were dealt out.
    if (ng == 0) return 0;
    int *size = ws->size.row(slot);
    int *low[3], *high[3];
    for (int a = 0; a < 3; a++) {
      low[a] = ws->low[a].row(slot);
      high[a] = ws->high[a].row(slot);
    }
    const ZARN_GRID *g = in->grid;
    const int n3[3] = {g->nx, g->ny, g->nz};
    for (int j = 0; j < ng; j++) {
      size[j] = 0;
      for (int a = 0; a < 3; a++) {
        // The starting box is inverted, with low beyond the last coordinate and high before the
        // first, so the first node of a geobody sets both ends.
        low[a][j] = n3[a];
        high[a][j] = -1;
      }
    }
    // The node index advances with x fastest, then y, then z, in step with the coordinates. It
    // must be incremented for skipped nodes too, which is why it sits in the loop header.
    int64_t i = 0;
    int c[3];
    for (c[2] = 0; c[2] < g->nz; c[2]++)
      for (c[1] = 0; c[1] < g->ny; c[1]++)
        for (c[0] = 0; c[0] < g->nx; c[0]++, i++) {
          if (label[i] < 1) continue;
          const int j = label[i] - 1;
          size[j]++;
          for (int a = 0; a < 3; a++) {
            if (c[a] < low[a][j]) low[a][j] = c[a];
            if (c[a] > high[a][j]) high[a][j] = c[a];
          }
        }
    // The four maxima are independent and may come from different geobodies. A body of 10 nodes
    // with x from 2 to 3 and another of 4 nodes with x from 2 to 5 give size 10 and x extent 4.
    int best[4] = {0, 0, 0, 0};
    for (int j = 0; j < ng; j++) {
      if (size[j] > best[0]) best[0] = size[j];
      for (int a = 0; a < 3; a++)
        if (high[a][j] - low[a][j] + 1 > best[a + 1]) best[a + 1] = high[a][j] - low[a][j] + 1;
    }
    out.maxSize[k] = best[0];
    out.maxExtentX[k] = best[1];
    out.maxExtentY[k] = best[2];
    out.maxExtentZ[k] = best[3];
    return 0;
  }

  // Measures of threshold k (value t) with the buffers of thread slot.
  int operator()(int k, real inf, real t, int slot) const {
    // Stored before any labelling, so the threshold is present even when the measure of k fails.
    out.threshold[k] = t;
    int err;
    if (family == Family::Euler) {
      ZARN_IMAGE *img = &ws->image[slot];
      int e;
      if ((err = euler(img, inf, t, FALSE, &e))) return err;
      out.eulerClass[k] = e;
      if ((err = euler(img, inf, t, TRUE, &e))) return err;
      out.eulerComplement[k] = e;
      return 0;
    }
    int *label = ws->label.row(slot);
    // This family measures the class alone; the complement is not labelled.
    if (family == Family::MaxSize) return maxGeobody(label, slot, inf, t, k);
    int ng;
    if ((err = labelVector(label, inf, t, FALSE, &ng))) return err;
    out.gammaClass[k] = gamma(label, ws->size.row(slot), ng);
    // The complement overwrites the label and size rows, so the class must be reduced to its gamma
    // before this call.
    if ((err = labelVector(label, inf, t, TRUE, &ng))) return err;
    out.gammaComplement[k] = gamma(label, ws->size.row(slot), ng);
    return 0;
  }
};

// Progress line with the percentage of threshold k when it exceeds the last one printed.
void progress(Family f, int n, int k, int *last) {
  // With n = 4 the thresholds 0 to 3 give 0, 25, 50 and 75. As k stays below n, 100 is left to
  // curves, and the line for 0 is not repeated because last starts at 0.
  int p = (int)((100.0 * (1.0 / n)) * k);
  if (p > *last) {
    printf(progressLine(f), p);
    *last = p;
  }
}

// Lower bound of the class: the smallest informed value minus 1.
real lowerBound(const ZARN_IMAGE *in) {
  // Stays the result if all values are missing, which makes the interval up to any finite
  // threshold empty.
  real low = ZARN_INFINITY;
  bool informed = false;
  for (int64_t i = 0; i < in->grid->nxyz; i++) {
    const real v = in->var[i];
    // The missing-value marker is not data and must not enter the minimum.
    if (v == ZARN_MISSING_VALUE) continue;
    informed = true;
    if (v < low) low = v;
  }
  // Subtracting 1 puts the bound below the data, so the smallest value itself falls inside the
  // class once the threshold reaches it.
  return informed ? low - 1.0 : ZARN_INFINITY;
}

// The serial form or the OpenMP form on the form's threads.
int curves(ZARN_IMAGE *in, int n, real t0, real step, Outputs out, BOOLEAN verbose, Family f,
           int connectivity, SimForm form) {
  // The grid and the values are read from here on, so this test has to come first.
  if (zarn::detail::geobody::unreadable(in)) return -kErrMemoryNotAllocated;
  if (in->nvar != 1) return -kErrNumberVariableNotEqualOne;
  // Null output arrays are accepted when there is no threshold to write.
  if (n >= 1 && !out.complete(f)) return -kErrMemoryNotAllocated;
  const real inf = lowerBound(in);
  // Lives until curves returns, past the end of the thread team, and frees its buffers on every
  // exit.
  Workspace ws;
  int err = ws.alloc(f, in->grid->nxyz, form.threads());
  if (err) return err;
  if (verbose) printf(progressLine(f), 0);
  if (f == Family::MaxSize && n >= 1)
    for (int k = 0; k < n; k++)
      out.maxSize[k] = out.maxExtentX[k] = out.maxExtentY[k] = out.maxExtentZ[k] = 0;
  // The call succeeds with nothing to compute, but only after the image checks and the allocation,
  // whose errors are still reported.
  if (n < 1) {
    if (verbose) printf(progressLine(f), 100);
    return 0;
  }
  const Measure measure{in, f, labellingOf(connectivity), &ws, out};
  int last = 0;
  // One error slot per thread, so failures can be recorded without locking.
  ThreadErrors error;
  if ((err = error.alloc(form.threads()))) return err;
  // Thresholds dealt cyclically. Each thread advances the threshold by the serial additions,
  // so threshold k has the serial value bit for bit.
  auto deal = [&](int tid, int nt) {
    real t = t0;
    int kt = 0;
    // With 3 threads, thread 1 takes k = 1, 4, 7 and so on. Neighbouring thresholds go to
    // different threads, and no k is handled twice.
    for (int k = tid; k < n; k += nt) {
      // Adds step once per skipped threshold. The product k * step would round differently and
      // make the result depend on the form used.
      for (; kt < k; kt++) t += step;
      // Only thread 0 prints and touches last, so the shared counter needs no lock. The percentage
      // follows its own position in the list, not the work finished by the others.
      if (verbose && tid == 0) progress(f, n, k, &last);
      // An error ends the loop of this thread only; the others go on with their thresholds, so
      // output arrays may be partly filled when an error is returned.
      if (error.set(tid, measure(k, inf, t, tid))) break;
    }
  };
  if (form.parallel)
    OmpSplit{form.nth}.team(deal);
  else
    SerialSplit().team(deal);
  // Read after the team has ended, when all slots are final; on an error the closing 100 % line is
  // not printed.
  if ((err = error.first())) return err;
  if (verbose && last < 100) printf(progressLine(f), 100);
  return 0;
}

// The initialisers follow the field order of Outputs. Neighbouring fields share a type, so a swap
// would compile and send results to the wrong array.
Outputs gammaOutputs(real *threshold, real *gammaClass, real *gammaComplement) {
  return Outputs{threshold, gammaClass, gammaComplement, nullptr, nullptr,
                 nullptr,   nullptr,    nullptr,         nullptr};
}

Outputs eulerOutputs(real *threshold, int *eulerClass, int *eulerComplement) {
  return Outputs{threshold, nullptr, nullptr, eulerClass, eulerComplement,
                 nullptr,   nullptr, nullptr, nullptr};
}

Outputs sizeOutputs(real *threshold, int *maxSize, int *maxExtentX, int *maxExtentY,
                    int *maxExtentZ) {
  return Outputs{threshold, nullptr,    nullptr,    nullptr,   nullptr,
                 maxSize,   maxExtentX, maxExtentY, maxExtentZ};
}

}  // namespace

extern "C" {

// The exported functions differ only in family, connectivity and form. Each opens a RefusalCall
// and checks the image before curves reads it.
int ZARNImageConnectivity6GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                               real *threshold, real *gammaClass,
                                               real *gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step, gammaOutputs(threshold, gammaClass, gammaComplement), verbose,
                Family::Gamma, 6, SimForm::serial(false));
}

int ZARNImageConnectivity18GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                real *threshold, real *gammaClass,
                                                real *gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step, gammaOutputs(threshold, gammaClass, gammaComplement), verbose,
                Family::Gamma, 18, SimForm::serial(false));
}

int ZARNImageConnectivity26GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                real *threshold, real *gammaClass,
                                                real *gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step, gammaOutputs(threshold, gammaClass, gammaComplement), verbose,
                Family::Gamma, 26, SimForm::serial(false));
}

// In the OpenMP forms the thread count is checked before the image, so its error is the one
// returned when both are wrong.
int ZARNOMPImageConnectivity6GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                  real *threshold, real *gammaClass,
                                                  real *gammaComplement, BOOLEAN verbose,
                                                  int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step, gammaOutputs(threshold, gammaClass, gammaComplement), verbose,
                Family::Gamma, 6, SimForm::omp(false, nth));
}

int ZARNOMPImageConnectivity18GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                   real *threshold, real *gammaClass,
                                                   real *gammaComplement, BOOLEAN verbose,
                                                   int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step, gammaOutputs(threshold, gammaClass, gammaComplement), verbose,
                Family::Gamma, 18, SimForm::omp(false, nth));
}

int ZARNOMPImageConnectivity26GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                   real *threshold, real *gammaClass,
                                                   real *gammaComplement, BOOLEAN verbose,
                                                   int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step, gammaOutputs(threshold, gammaClass, gammaComplement), verbose,
                Family::Gamma, 26, SimForm::omp(false, nth));
}

int ZARNImageConnectivity6EulerNumberCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                           real *threshold, int *eulerClass,
                                           int *eulerComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step, eulerOutputs(threshold, eulerClass, eulerComplement), verbose,
                Family::Euler, 6, SimForm::serial(false));
}

// The connectivity argument has no effect in this family, since Measure::euler always labels with
// 6 neighbours.
int ZARNOMPImageConnectivity6EulerNumberCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                              real *threshold, int *eulerClass,
                                              int *eulerComplement, BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step, eulerOutputs(threshold, eulerClass, eulerComplement), verbose,
                Family::Euler, 6, SimForm::omp(false, nth));
}

int ZARNImageMaxGeobody6SizeCurve(ZARN_IMAGE *in, int n, real t0, real step, real *threshold,
                                  int *maxSize, int *maxExtentX, int *maxExtentY,
                                  int *maxExtentZ, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step,
                sizeOutputs(threshold, maxSize, maxExtentX, maxExtentY, maxExtentZ), verbose,
                Family::MaxSize, 6, SimForm::serial(false));
}

int ZARNImageMaxGeobody18SizeCurve(ZARN_IMAGE *in, int n, real t0, real step, real *threshold,
                                   int *maxSize, int *maxExtentX, int *maxExtentY,
                                   int *maxExtentZ, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step,
                sizeOutputs(threshold, maxSize, maxExtentX, maxExtentY, maxExtentZ), verbose,
                Family::MaxSize, 18, SimForm::serial(false));
}

int ZARNImageMaxGeobody26SizeCurve(ZARN_IMAGE *in, int n, real t0, real step, real *threshold,
                                   int *maxSize, int *maxExtentX, int *maxExtentY,
                                   int *maxExtentZ, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step,
                sizeOutputs(threshold, maxSize, maxExtentX, maxExtentY, maxExtentZ), verbose,
                Family::MaxSize, 26, SimForm::serial(false));
}

// Each thread needs one label row and seven rows of per-geobody data here, the largest work memory
// of the three families, and it grows in proportion to nth.
int ZARNOMPImageMaxGeobody6SizeCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                     real *threshold, int *maxSize, int *maxExtentX,
                                     int *maxExtentY, int *maxExtentZ, BOOLEAN verbose,
                                     int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step,
                sizeOutputs(threshold, maxSize, maxExtentX, maxExtentY, maxExtentZ), verbose,
                Family::MaxSize, 6, SimForm::omp(false, nth));
}

int ZARNOMPImageMaxGeobody18SizeCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                      real *threshold, int *maxSize, int *maxExtentX,
                                      int *maxExtentY, int *maxExtentZ, BOOLEAN verbose,
                                      int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step,
                sizeOutputs(threshold, maxSize, maxExtentX, maxExtentY, maxExtentZ), verbose,
                Family::MaxSize, 18, SimForm::omp(false, nth));
}

int ZARNOMPImageMaxGeobody26SizeCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                      real *threshold, int *maxSize, int *maxExtentX,
                                      int *maxExtentY, int *maxExtentZ, BOOLEAN verbose,
                                      int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return curves(in, n, t0, step,
                sizeOutputs(threshold, maxSize, maxExtentX, maxExtentY, maxExtentZ), verbose,
                Family::MaxSize, 26, SimForm::omp(false, nth));
}

}  // extern "C"
