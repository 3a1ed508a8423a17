// Internal C++ bodies shared by the serial preparation steps of a simulation run and their
// OpenMP twins: each body is written once against a small policy (how values are transformed,
// how a range of nodes is split among threads) and instantiated for both forms.
#ifndef ZARN_SIM_PREPARE_FORMS_HPP
#define ZARN_SIM_PREPARE_FORMS_HPP

#include <omp.h>
#include <stdint.h>

#include "core/image.h"
#include "core/numeric.h"
#include "core/parallel.hpp"
#include "core/progress.h"
#include "core/random.h"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "sim/sim_export_args.hpp"
#include "sim/sim_prepare_internal.hpp"
#include "siminput/sim_input.h"

namespace zarn::detail {

// Value transforms of images and bound arrays on the calling thread.
struct SerialValueTransforms {
  int linearImage(ZARN_IMAGE *img, int iv, real a, real b) const {
    return ZARNTransformLinearImageVar(img, iv, a, b);
  }
  int explicitImage(ZARN_IMAGE *img, int iv, int n, real *x, real *y) const {
    return ZARNTransformExplicitImageVar(img, iv, n, x, y);
  }
  int linearVector(real *x, int n, real a, real b) const {
    return ZARNTransformLinearVector(x, n, a, b);
  }
  int explicitVector(real *x, int n, int m, real *from, real *to) const {
    return ZARNTransformExplicitVector(x, n, m, from, to);
  }
};

// The same transforms, each in one parallel region of nth threads.
struct OmpValueTransforms {
  int nth;
  int linearImage(ZARN_IMAGE *img, int iv, real a, real b) const {
    return ZARNOMPTransformLinearImageVar(img, iv, a, b, nth);
  }
  int explicitImage(ZARN_IMAGE *img, int iv, int n, real *x, real *y) const {
    return ZARNOMPTransformExplicitImageVar(img, iv, n, x, y, nth);
  }
  int linearVector(real *x, int n, real a, real b) const {
    return ZARNOMPTransformLinearVector(x, n, a, b, nth);
  }
  int explicitVector(real *x, int n, int m, real *from, real *to) const {
    return ZARNOMPTransformExplicitVector(x, n, m, from, to, nth);
  }
};

// Data preparation (checks, working units, means and standard deviations) with the value
// transforms of tr; instantiated for SerialValueTransforms and OmpValueTransforms.
template <class Transforms>
int prepareSimData(const Transforms &tr, const simdrv::PrepareDataArgs &a);

// Homothety and rotation images turned in place into their working form, one split of the
// nodes per image; instantiated for SerialSplit and OmpSplit.
template <class Split>
void transformHomothetyImages(const Split &split, int usage, ZARN_IMAGE *mask, ZARN_IMAGE *x,
                              ZARN_IMAGE *y, ZARN_IMAGE *z);
template <class Split>
void transformRotationImages(const Split &split, int usage, ZARN_IMAGE *mask, ZARN_IMAGE *x,
                             ZARN_IMAGE *y, ZARN_IMAGE *z);

// Work space of the spread of one block in one training image: the offsets of its nodes and
// the means and deviations of its windows, grown as needed. A locked work space allocates and
// releases inside the critical section Memory, as every allocation of a parallel region does.
class BlockSpreadWork {
 public:
  WorkArray<int> offset;
  WorkArray<real> mean, sd;

  explicit BlockSpreadWork(bool locked = false) : locked_(locked) {}
  // Room for the nodes of the largest block.
  int prepare(int64_t maxNode) {
    return locking([&] { return offset.allocCount(maxNode); });
  }
  // Room for n windows.
  int reserve(int64_t n) {
    if (n <= capacity_) return 0;
    return locking([&] {
      int err;
      if ((err = mean.allocCount(n)) || (err = sd.allocCount(n))) return err;
      capacity_ = n;
      return 0;
    });
  }
  void release() {
    locking([&] {
      offset.reset();
      mean.reset();
      sd.reset();
      capacity_ = 0;
      return 0;
    });
  }

 private:
  template <class F>
  int locking(F f) {
    if (!locked_) return f();
    int err;
#pragma omp critical(Memory)
    err = f();
    return err;
  }
  bool locked_;
  int64_t capacity_ = 0;
};

// Result of the spread of one block that fell back on the training image's deviation and the
// even split of the tolerance (vanishing weights in the serial form, or equal window means).
constexpr int kSpreadFellBack = 1;

// The training image t and the block b whose spread failed (-1 while none did).
struct SpreadAt {
  int t = -1, b = -1;
};

// Serial spreads of the block data: training image after training image, block after block,
// on one random context; a fall-back (weight sum below 1e-20, or equal window means) issues
// warning 160 once per variable.
struct SerialBlockSpreads {
  static constexpr real kMinWeightSum = 1e-20;
  static constexpr bool kFallBack = true;
  ZARN_PROGRESSMONITOR *pm;
  ProgressCallback cb;
  ZARN_RANDCONTEXT *rc;
  BlockSpreadWork *work;

  int abortedInside(const ZARN_PROGRESSMONITOR *m) const { return aborted(m); }
  // alloc(t) prepares the outputs of training image t; spread(t, b, work, rc) treats block b.
  // A failed spread is returned with its place in *at.
  template <class Alloc, class Spread>
  int spreads(int nti, int nblock, int maxNode, Alloc alloc, Spread spread, SpreadAt *at) const {
    int err;
    if ((err = work->prepare(maxNode))) return err;  // every block of the variable fits
    if ((err = aborted(pm))) return err;
    bool warned = false;
    for (int t = 0; t < nti; t++) {
      if ((err = alloc(t))) return err;
      for (int b = 0; b < nblock; b++) {
        if ((err = spread(t, b, *work, rc)) < 0) {
          *at = SpreadAt{t, b};
          return err;
        }
        if (err == kSpreadFellBack && !warned) {
          warned = true;
          if ((err = issueWarning(pm, cb, kWarnTargetValueBlockDataCould))) return err;
        }
      }
    }
    return 0;
  }
};

// OpenMP spreads of the block data: the outputs of every training image first, then one region
// of nth threads, each taking a contiguous run of blocks (of the team it was granted) and every
// training image for each, with its own random context and work space. A vanishing weight sum
// (below 1e-10) is error -3075 and equal window means fall back silently; a thread that meets
// an error keeps it in its slot, with its place, and takes no further block, and the call
// returns the smallest slot (the first thread's of equal ones) with its place.
struct OmpBlockSpreads {
  static constexpr real kMinWeightSum = 1e-10;
  static constexpr bool kFallBack = false;
  int nth;
  ZARN_RANDCONTEXT *rc;  // nth contexts
  int *slot;             // nth results, cleared by the caller
  SpreadAt *place;       // nth places of the results, cleared by the caller

  int abortedInside(const ZARN_PROGRESSMONITOR *) const { return 0; }
  template <class Alloc, class Spread>
  int spreads(int nti, int nblock, int maxNode, Alloc alloc, Spread spread, SpreadAt *at) const {
    int err;
    for (int t = 0; t < nti; t++)
      if ((err = alloc(t))) return err;
    OmpSplit{nth}(nblock, [&](int64_t lo, int64_t hi, int f) {
      BlockSpreadWork work(true);
      int e = work.prepare(maxNode);
      for (int64_t b = lo; b < hi && e == 0; b++)
        for (int t = 0; t < nti && e == 0; t++) {
          const int r = spread(t, (int)b, work, &rc[f]);
          // a fall-back is no failure, and the twin issues no warning
          if (r < 0) {
            e = r;
            place[f] = SpreadAt{t, (int)b};
          }
        }
      if (e != 0) slot[f] = e;
      work.release();
    });
    int worst = 0;
    for (int f = 0; f < nth; f++)
      if (slot[f] < worst) worst = slot[f], *at = place[f];
    return worst;
  }
};

// Block-data preparation (tables, targets and tolerances, then the spreads in the given form);
// instantiated for SerialBlockSpreads and OmpBlockSpreads.
template <class Form>
int prepareBlockData(const Form &form, const simdrv::BlockDataArgs &a);

// Probability-constraint preparation (class maps and proportions, then the optimal target
// intervals over the classes, table entries and nodes dealt by the split); instantiated for
// SerialSplit and OmpSplit.
template <class Split>
int prepareSoftProbability(const Split &split, const simdrv::SoftProbabilityArgs &a);

}  // namespace zarn::detail

#endif
