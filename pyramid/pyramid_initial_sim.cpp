// Initial content of the pyramid levels of one realization, serial and OpenMP: one body over an
// executor.
#include "core/arg_table.hpp"
#include "core/error_codes.hpp"
#include "core/image_stats.h"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "pyramid/pyramid_build.h"
#include "pyramid/pyramid_internal.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;


namespace {

using namespace zarn::detail;

// The arguments of the initial content of the levels by name, so that one body serves both
// forms; the weights and shifts also by axis.
struct InitialArgs : InitialContentArgs {
  real **weight(int ax) const { return byAxis(ax, weightX, weightY, weightZ); }
  int *simShift(int ax) const { return byAxis(ax, simShiftX, simShiftY, simShiftZ); }
};

// Fills level l + 1 from level l.
template <class Exec>
int initialStep(const InitialArgs &a, const Exec &ex, int l, int n, bool expMode, bool vector,
                int64_t *nodeOf) {
  ZARN_SIMINPUT *in = a.simInput;
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in->pyramidGeneralParameters;
  const ZARN_PYRAMIDPARAMETERS *pp = in->pyramidParameters;
  ZARN_PROGRESSMONITOR *pm = a.progressMonitor;
  // In expansion mode, the image of each level below n starts with one slot per variable of the
  // next coarser level, and the level's own variables follow. With nvarLevel[1] = 3, original
  // variable 1 sits in slot 4 of level 0. Level n has no such slots, so its offset is 0.
  auto e = [&](int lev) { return (expMode && lev < n) ? a.nvarLevel[lev + 1] : 0; };
  const int eF = e(l), eC = e(l + 1), e0 = e(0);
  ZARN_IMAGE *fine = a.simLevel[l], *coarse = a.simLevel[l + 1];
  const int64_t nf = fine->grid->nxyz, nc = coarse->grid->nxyz;
  const int k[3] = {gp->kx[l], gp->ky[l], gp->kz[l]};
  real *w[3];
  // An axis whose factor is 0 gets a null weight pointer, and its weight entry is not read.
  for (int ax = 0; ax < 3; ax++) w[ax] = k[ax] > 0 ? a.weight(ax)[l] : nullptr;
  const int shift[3] = {a.simShift(0)[l], a.simShift(1)[l], a.simShift(2)[l]};
  const real *mask = in->maskImageFlag ? a.maskLevel[l + 1]->var : nullptr;
  int err;
  // setCoarseStatus adds to this count once per variable, so it must start at zero for the level.
  a.ninformed[l + 1] = 0;
  WorkArray<real> wbuf, src, refOut, refW;
  if ((err = checked(wbuf.alloc((size_t)nc), pm))) return err;
  // At l = 0 this buffer can hold the indicator or rank source. At higher levels the source is
  // read straight from the image, which leaves the buffer free for the status indicator.
  if ((err = checked(src.alloc((size_t)nf), pm))) return err;
  if (l >= 1) {
    if ((err = checked(refOut.alloc((size_t)nc), pm))) return err;
    if ((err = checked(refW.alloc((size_t)nc), pm))) return err;
  }
  // u numbers the variables written at level l + 1 and uf those read at level l, both without the
  // expansion offset. They drift apart once a variable's pyramid ends at level l.
  int u = 0, uf = 0;
  for (int iv = 0; iv < in->nvar; iv++) {
    const int np = a.nvarPyr[iv];
    if (np == 0) continue;
    // With l = 2, a variable of nlevel 2 still occupies slots at level 2, so uf steps over them
    // although nothing is reduced. One of nlevel 1 has no slots there and moves neither counter.
    if (l >= 1 && pp[iv].nlevel <= l) {
      if (pp[iv].nlevel == l) uf += np;
      continue;
    }
    for (int j = 0; j < np; j++, u++) {
      const real *source;
      if (l == 0) {
        // A null index is passed on as it is, because categorySourceOf refuses it only for the
        // categorical-to-continuous type.
        const int *ci = a.simCategoryIndex != nullptr ? a.simCategoryIndex[iv] : nullptr;
        CategorySource c;
        if ((err = categorySourceOf(pp[iv], iv, a.categoryValue, a.categoryRank, ci, c))) return err;
        source = pyramidSource(ex, &pp[iv], a.ncategory[iv], c.value, c.index, c.rank, fine->var + (e0 + iv) * nf, nf,
                               j, src.get());
      } else {
        source = fine->var + (eF + uf + j) * nf;
      }
      real *dst = coarse->var + (eC + u) * nc;
      if ((err = checked(ex.reduce(const_cast<real *>(source), fine->grid, k, w, shift,
                                       coarse->grid, dst, wbuf.get(),
                                       ZARN_GAUSSIAN_PYRAMID_RED_TOTAL_WEIGHT_MIN),
                             pm)))
        return err;
      // The merge has to precede setCoarseStatus, so that a node filled by given data counts as
      // informed.
      if ((err = mergePyramidData(ex, in, coarse->varName[eC + u], coarse->grid, dst, mask, nodeOf,
                                  pm, a.callback)))
        return err;
      // At l = 0 the weights left by the reduction tell whether an uninformed coarse node is near
      // data.
      const real *q = wbuf.get();
      if (l >= 1) {
        // Reference indicator of the finer entries that are informed or near data.
        const int *st = a.nodeStatus[l] + (int64_t)(uf + j) * nf;
        real *r = src.get();
        ex.loop(nf, [&](int64_t lo, int64_t hi, int) {
          for (int64_t i = lo; i < hi; i++) r[i] = st[i] < 1 ? 1.0 : 0.0;
        });
        // Reducing the indicator carries nearness upward: an uninformed coarse node gets status -1
        // where the result reaches 2e-10, even if the finer nodes around it were only near data
        // themselves.
        if ((err = checked(ex.reduce(r, fine->grid, k, w, shift, coarse->grid, refOut.get(),
                                         refW.get(), ZARN_GAUSSIAN_PYRAMID_RED_TOTAL_WEIGHT_MIN),
                               pm)))
          return err;
        q = refOut.get();
      }
      setCoarseStatus(ex, dst, q, nc, a.nodeStatus[l + 1] + (int64_t)u * nc, &a.ninformed[l + 1]);
    }
    if (l >= 1) uf += np;
  }
  const int nv = a.nvarLevel[l + 1];
  // This needs the statuses of all the level's variables, hence its place after the loop. Statuses
  // (-1, 1, 0) at a node become (-1, -1, 0), and the next step reads them in that form.
  if (vector) harmoniseVectorStatus(ex, a.nodeStatus[l + 1], nv, nc);
  // The expansion slots of level l hold no values yet, so they and their means are set to missing.
  // The reductions above read only the slots from eF on.
  if (expMode)
    for (int v = 0; v < eF; v++) {
      fillMissing(ex, fine->var + v * nf, nf);
      a.simMean[l][v] = ZARN_MISSING_VALUE;
    }
  // Each mean stays one sum in node order, taken whole by one thread.
  WorkArray<int> code;
  if ((err = checked(code.allocCount(nv > 0 ? nv : 1), pm))) return err;
  ex.team([&](int t, int nt) {
    cyclicItems(nv, t, nt, [&](int64_t v) {
      code[v] = ZARNGetImageOneVarValueMean(coarse, eC + (int)v, &a.simMean[l + 1][eC + v]);
    });
  });
  // Codes are examined in variable order after the team ends, so the code returned does not depend
  // on which thread failed first.
  for (int v = 0; v < nv; v++)
    if (code[v]) return code[v];
  return 0;
}

template <class Split>
int initialSim(const InitialArgs &a, Split split) {
  ZARN_SIMINPUT *in = a.simInput;
  if (in == NULL || in->pyramidGeneralParameters == NULL) return -kErrMemoryNotAllocated;
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in->pyramidGeneralParameters;
  const int n = gp->npyramidLevel;
  // Without levels the call succeeds before the arrays are checked, so they may be null.
  if (n < 1) return 0;
  if (in->pyramidParameters == NULL || a.ncategory == NULL || a.nvarPyr == NULL ||
      a.nvarLevel == NULL || a.simLevel == NULL || a.simMean == NULL || a.nodeStatus == NULL ||
      a.ninformed == NULL || gp->kx == NULL || gp->ky == NULL || gp->kz == NULL ||
      (in->maskImageFlag && a.maskLevel == NULL))
    return -kErrMemoryNotAllocated;
  for (int ax = 0; ax < 3; ax++)
    if (a.weight(ax) == NULL || a.simShift(ax) == NULL) return -kErrMemoryNotAllocated;
  // The status of level 0 may be null, since statuses of the finer level are read only from l = 1
  // on.
  for (int l = 0; l <= n; l++)
    if (a.simLevel[l] == NULL || a.simMean[l] == NULL || (l > 0 && a.nodeStatus[l] == NULL) ||
        (in->maskImageFlag && a.maskLevel[l] == NULL))
      return -kErrMemoryNotAllocated;
  const bool expMode = enumValue(gp->pyramidSimulationMode) == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
  const bool vector = in->simAndPathParameters != NULL && in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  // The pass temporaries and nodeOf are shared by all the steps; nodeOf is sized once for the
  // largest point set.
  PyramidPassBuffers buffers;
  const PyramidExec<Split> ex{split, &buffers};
  WorkArray<int64_t> nodeOf;
  int err;
  if ((err = checked(nodeOf.alloc((size_t)maxPyramidPointCount(in)), a.progressMonitor))) return err;
  // Levels must go from fine to coarse, as each step reads the values and statuses the previous
  // one wrote.
  for (int l = 0; l < n; l++)
    if ((err = initialStep(a, ex, l, n, expMode, vector, nodeOf.get()))) return err;
  return 0;
}

}  // namespace

int zarn::detail::initialContent(const InitialContentArgs &a, SimForm form) {
  // The thread count of the form is used as given here; only the exported OpenMP entry checks it.
  const InitialArgs p{a};
  return form.parallel ? initialSim(p, OmpSplit{form.nth}) : initialSim(p, SerialSplit{});
}

extern "C" int ZARNSimComputePyramidInitialSim(ZARN_PARAMS(ZARN_PYRAMID_INITIAL_SIM)) {
  zarn::detail::RefusalCall call;
  return initialSim(InitialArgs{InitialContentArgs::of(ZARN_ARGS(ZARN_PYRAMID_INITIAL_SIM))}, SerialSplit{});
}

extern "C" int ZARNOMPSimComputePyramidInitialSim(ZARN_PARAMS(ZARN_PYRAMID_INITIAL_SIM), int nth) {
  zarn::detail::RefusalCall call;
  // A refused thread count returns before any of the other arguments is read.
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return initialSim(InitialArgs{InitialContentArgs::of(ZARN_ARGS(ZARN_PYRAMID_INITIAL_SIM))}, OmpSplit{nth});
}
