// Construction of the pyramid of a run, serial and OpenMP: one body over an executor.
#include <math.h>
#include <string.h>

#include <atomic>

#include "core/arg_table.hpp"
#include "core/error_codes.hpp"
#include "core/grid.h"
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

// The arguments of a construction call by name, so that one body serves both forms; the
// arrays of the three axes (x, y, z; azimuth, dip, plunge) also by axis.
struct PyramidArgs : ConstructionArgs {
  real **weight(int ax) const { return byAxis(ax, weightX, weightY, weightZ); }
  int **tiShift(int ax) const { return byAxis(ax, tiShiftX, tiShiftY, tiShiftZ); }
  int *simShift(int ax) const { return byAxis(ax, simShiftX, simShiftY, simShiftZ); }
  ZARN_IMAGE **homothetyLevel(int ax) const { return byAxis(ax, homothetyXLevel, homothetyYLevel, homothetyZLevel); }
  ZARN_IMAGE **rotationLevel(int ax) const {
    return byAxis(ax, rotationAzimuthLevel, rotationDipLevel, rotationPlungeLevel);
  }
};

// Reductions of the level variables, of their indicator and of the mask take redMin as their last
// argument, expansions take expMin, and the pdf, homothety and rotation images take auxMin.
const real redMin = ZARN_GAUSSIAN_PYRAMID_RED_TOTAL_WEIGHT_MIN;
const real expMin = ZARN_GAUSSIAN_PYRAMID_EXP_TOTAL_WEIGHT_MIN;
const real auxMin = 2e-10;

// Grid of the coarser level and the shifts of the step, from the finer grid and the factors.
int reduceGrid(const ZARN_GRID *gf, const int *k, ZARN_GRID *gc, int *shift) {
  // Node counts, cell sizes and shifts are worked out axis by axis in local arrays, so *gc is
  // written only after all three axes have been accepted. An error returns the code of the first
  // axis that fails and leaves *gc as it was.
  const int mf[3] = {gf->nx, gf->ny, gf->nz};
  const real sf[3] = {gf->sx, gf->sy, gf->sz};
  int mc[3];
  real sc[3];
  for (int a = 0; a < 3; a++) {
    const int err = ZARNPyramidReduceDimension(mf[a], k[a], &mc[a], &shift[a]);
    if (err) return err;
    // The axis keeps its extent m * s.
    sc[a] = mf[a] * sf[a] / mc[a];
  }
  // The origin is copied unchanged. The offset of the coarse nodes is carried by shift alone, so a
  // caller has to keep shift beside the grid. With 100 fine nodes of size 1.0 and 40 coarse nodes,
  // the cell size becomes 100 * 1.0 / 40 = 2.5.
  gc->nx = mc[0]; gc->ny = mc[1]; gc->nz = mc[2];
  gc->sx = sc[0]; gc->sy = sc[1]; gc->sz = sc[2];
  gc->ox = gf->ox; gc->oy = gf->oy; gc->oz = gf->oz;
  gc->nxy = mc[0] * mc[1];
  gc->nxyz = gc->nxy * mc[2];
  return 0;
}

// Allocates img (already cleared) on grid g with nvar variables.
int allocLevelImage(ZARN_IMAGE *img, const ZARN_GRID *g, int nvar) {
  int err = ZARNMallocImage(img, g->nxyz, nvar);
  if (err) return err;
  *img->grid = *g;
  // nvar counts all variables of the image, the leading expansion variables included, so nxyzv is
  // the full length of var.
  img->nvar = nvar;
  img->nxyzv = nvar * g->nxyz;
  return 0;
}

// Allocates one cleared image record into *slot.
int newImageRecord(ZARN_IMAGE **slot) {
  int err;
  ZARN_IMAGE *img = (ZARN_IMAGE *)ZARNMalloc(1, sizeof(ZARN_IMAGE), &err);
  if (err) return err;
  // The record is cleared before it is put in the slot, so a caller that finds a non-null slot
  // after an error finds an initialised image. On failure the slot is left untouched.
  ZARNInitImage(img);
  *slot = img;
  return 0;
}

// Coarse index of fine index i along an axis of factor k and shift s.
inline int fineToCoarseAxis(int i, int k, int s, int mc) {
  // A factor below 2 leaves the axis unreduced and the shift is ignored. Otherwise the nearest
  // coarse node is taken and clamped to the axis: with k = 3, s = 1 and mc = 3, fine index 4 gives
  // 3 / 3 = 1, while fine index 11 gives 10 / 3, rounded to 3 and clamped to 2.
  if (k < 2) return i;
  int c = nearestTowardZero((double)(i - s) / k);
  return c < 0 ? 0 : (c >= mc ? mc - 1 : c);
}

// Fills the fine-to-coarse and coarse-to-fine node maps of a step from per-axis tables, which
// the calling thread builds (table[a] holds the fine axis then the coarse axis of axis a).
template <class Exec>
int fillNodeMaps(const Exec &ex, const ZARN_GRID *gf, const ZARN_GRID *gc, const int *k,
                 const int *s, int *f2c, int *c2f) {
  const int mf[3] = {gf->nx, gf->ny, gf->nz}, mc[3] = {gc->nx, gc->ny, gc->nz};
  WorkArray<int> table[3];
  for (int a = 0; a < 3; a++) {
    // Tabulating each axis once costs mf + mc entries and spares a division and rounding per node
    // in the loops below. All allocations are done before the parallel loops start, so those have
    // no error to report.
    int err = table[a].alloc((size_t)mf[a] + mc[a]);
    if (err) return err;
    for (int i = 0; i < mf[a]; i++) table[a][i] = fineToCoarseAxis(i, k[a], s[a], mc[a]);
    // This undoes fineToCoarseAxis: with k = 3 and s = 1, coarse index 1 maps to fine index 4,
    // which maps back to 1. The coarse entries start at offset mf[a], behind the fine ones.
    for (int c = 0; c < mc[a]; c++) table[a][mf[a] + c] = k[a] >= 2 ? s[a] + k[a] * c : c;
  }
  const int *tx = table[0].get(), *ty = table[1].get(), *tz = table[2].get();
  // Each block starts from the coordinates of its first node and then steps along x.
  auto walk = [&](const ZARN_GRID *g, int64_t lo, int64_t hi, auto node) {
    if (lo >= hi) return;
    // The start coordinates let a thread begin in the middle of the grid. With nx = 4, ny = 3 and
    // lo = 17 the block starts at ix = 1, iy = 1, iz = 1, since 1 + 4 + 12 = 17.
    int ix = (int)(lo % g->nx), iy = (int)((lo / g->nx) % g->ny), iz = (int)(lo / g->nxy);
    for (int64_t i = lo; i < hi; i++) {
      node(i, ix, iy, iz);
      if (++ix == g->nx) {
        ix = 0;
        if (++iy == g->ny) {
          iy = 0;
          iz++;
        }
      }
    }
  };
  ex.loop(gf->nxyz, [&](int64_t lo, int64_t hi, int) {
    walk(gf, lo, hi, [&](int64_t i, int ix, int iy, int iz) {
      // The flat index is built with the strides of the target grid: coarse strides here, fine
      // strides in the loop below. Each node writes only its own entry, so the blocks need no
      // locking.
      f2c[i] = tx[ix] + gc->nx * ty[iy] + gc->nxy * tz[iz];
    });
  });
  ex.loop(gc->nxyz, [&](int64_t lo, int64_t hi, int) {
    walk(gc, lo, hi, [&](int64_t c, int cx, int cy, int cz) {
      c2f[c] = tx[mf[0] + cx] + gf->nx * ty[mf[1] + cy] + gf->nxy * tz[mf[2] + cz];
    });
  });
  return 0;
}

// Gives image img e new leading variables (values missing, names empty).
int widenImage(ZARN_IMAGE *img, int e) {
  const int64_t nxyz = img->grid->nxyz;
  const int nv = img->nvar;
  int err = 0;
  real *v = (real *)ZARNRealloc(img->var, (size_t)(nv + e) * nxyz, sizeof(real), &err);
  if (err) return err;
  // The new pointer is stored at once because the reallocation may have moved the block. An error
  // further down then still leaves img->var pointing at live memory.
  img->var = v;
  // The old values move up by e variables to free the front. Source and target overlap when e <
  // nv, hence memmove: with nv = 3 and e = 2, variables 0 to 2 move to 2 to 4 and share place 2.
  memmove(v + e * nxyz, v, sizeof(real) * nv * nxyz);
  for (int64_t i = 0; i < e * nxyz; i++) v[i] = ZARN_MISSING_VALUE;
  char **names = (char **)ZARNMallocArray2D((size_t)(nv + e), ZARN_VARNAME_LENGTH, 1, &err);
  if (err) return err;
  for (int i = 0; i < e; i++) names[i][0] = '\0';
  for (int i = 0; i < nv; i++) memcpy(names[e + i], img->varName[i], ZARN_VARNAME_LENGTH);
  // The old names are released only after they have been copied into the new table, behind the e
  // empty ones.
  ZARNFreeArray2D((void **)img->varName);
  img->varName = names;
  img->nvar = nv + e;
  img->nxyzv = img->nvar * (int)nxyz;
  return 0;
}

// Rebuilds rows x cols array *a as rows x (e + cols), the first e entries of each row fill.
template <class T>
int widenRows(T ***a, int rows, int cols, int e, T fill) {
  int err;
  T **b = (T **)ZARNMallocArray2D((size_t)rows, (size_t)(e + cols), sizeof(T), &err);
  if (err) return err;
  for (int r = 0; r < rows; r++) {
    for (int i = 0; i < e; i++) b[r][i] = fill;
    for (int i = 0; i < cols; i++) b[r][e + i] = (*a)[r][i];
  }
  // The old array is freed once its rows are copied. If the allocation above fails, *a still holds
  // the unwidened array.
  ZARNFreeArray2D((void **)*a);
  *a = b;
  return 0;
}

// Widens level 0 by e expansion variables (expansion mode).
int widenLevelZero(const PyramidArgs &a, int e) {
  ZARN_SIMINPUT *in = a.simInput;
  const int nti = in->ntrainImage, nvar = in->nvar;
  ZARN_PROGRESSMONITOR *pm = a.progressMonitor;
  int err;
  // The simulation image has to be widened before the loop over the training images, because
  // images that share its grid copy its record and would otherwise keep the pointers from before
  // the reallocation.
  if ((err = checked(widenImage(a.simLevel[0], e), pm))) return err;
  err = 0;
  real *m = (real *)ZARNRealloc(a.simMean[0], (size_t)(nvar + e), sizeof(real), &err);
  if ((err = checked(err, pm))) return err;
  a.simMean[0] = m;
  memmove(m + e, m, sizeof(real) * nvar);
  for (int i = 0; i < e; i++) m[i] = ZARN_MISSING_VALUE;
  for (int ti = 0; ti < nti; ti++) {
    if (in->simGridAsTiFlag != NULL && in->simGridAsTiFlag[ti]) {
      // This copies the record, not the values: the training image refers to the same var and
      // varName as the simulation image, so it must not be widened a second time.
      a.tiLevel[0][ti] = *a.simLevel[0];
    } else if ((err = checked(widenImage(&a.tiLevel[0][ti], e), pm))) {
      return err;
    }
  }
  // The new entries start with a missing count of 0 and a missing mean. For images with a grid of
  // their own, expandTrainImage replaces both while level 1 is built.
  if ((err = checked(widenRows<int>(&a.tiMissingCount[0], nti, nvar, e, 0), pm))) return err;
  return checked(widenRows<real>(&a.tiMean[0], nti, nvar, e, ZARN_MISSING_VALUE), pm);
}

// Index of each level variable of level l within the pyramid variables of its original variable.
inline int pyramidIndexOf(const int *orig, int u) {
  // Counts the equal neighbours just before u, so it relies on the pyramid variables of one
  // original variable being contiguous. With orig = {0, 0, 2, 2, 2}, u = 4 gives 2 and u = 2 gives
  // 0.
  int j = 0;
  while (u - j > 0 && orig[u - j - 1] == orig[u]) j++;
  return j;
}

// The construction of one run; Exec runs the element loops and the kernels.
template <class Exec>
class Builder {
 public:
  // Both arguments are held by reference and must outlive the builder. computePyramid keeps them
  // alive until run returns.
  Builder(const PyramidArgs &a, const Exec &ex) : a_(a), ex_(ex), in_(a.simInput) {}
  int run();

 private:
  const PyramidArgs &a_;
  const Exec &ex_;
  ZARN_SIMINPUT *in_;
  // l_ is the level being built, from level l_ - 1. eC_ and eF_ are the numbers of leading
  // expansion variables of the coarser and the finer image; buildLevel sets them, and the other
  // per-level methods use them as offsets.
  int n_ = 0, nti_ = 0, l_ = 0, eC_ = 0, eF_ = 0;
  bool expMode_ = false, vector_ = false;
  int k_[3] = {0, 0, 0};
  // Weights of the current step by axis, borrowed from the argument arrays. An entry is null where
  // the factor is not positive.
  real *w_[3] = {nullptr, nullptr, nullptr};
  // Scratch for mergePyramidData, allocated once in run for the largest point count and reused by
  // all levels and variables.
  WorkArray<int64_t> nodeOf_;

  // A level starts with one expansion variable for each level variable of the next coarser level,
  // followed by its own. With n_ = 2, nvarLevel[1] = 4 and nvarLevel[2] = 2, e(0) is 4, e(1) is 2
  // and e(2) is 0, so the image of level 1 holds 2 + 4 variables.
  int e(int l) const { return (expMode_ && l < n_) ? a_.nvarLevel[l + 1] : 0; }
  // Such a training image shares the records, maps and values of the simulation grid instead of
  // having its own.
  bool simGridTi(int ti) const { return in_->simGridAsTiFlag != NULL && in_->simGridAsTiFlag[ti]; }
  int check(int err) const { return checked(err, a_.progressMonitor); }
  int warn(int code) const { return issueWarning(a_.progressMonitor, a_.callback, code); }

  int buildLevel();
  int buildSimGrid();
  int buildTrainImage(int ti);
  int reduceLevelVariables(ZARN_IMAGE *fine, ZARN_IMAGE *coarse, int ti, real *wbuf);
  int expandTrainImage(int ti);
  int simMeansAndTiChecks();
  int incompleteNodes();
  int reduceAuxImages();
  int valueRanges();
};

// Builds the levels in increasing order, since each is reduced from the one before; level 0 comes
// from the caller. The first error ends the run, and whatever was allocated until then stays in
// the argument arrays.
template <class Exec>
int Builder<Exec>::run() {
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in_->pyramidGeneralParameters;
  n_ = gp->npyramidLevel;
  nti_ = in_->ntrainImage;
  expMode_ = enumValue(gp->pyramidSimulationMode) == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
  vector_ = in_->simAndPathParameters != NULL && in_->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  int err;
  if ((err = check(nodeOf_.alloc((size_t)maxPyramidPointCount(in_))))) return err;
  // The widening comes before the first level because the reductions and names of the original
  // variables address level 0 at offset e(0).
  if (expMode_ && (err = widenLevelZero(a_, e(0)))) return err;
  for (l_ = 1; l_ <= n_; l_++)
    if ((err = buildLevel())) return err;
  // The ranges come last: the expansion variables of a training image at level l are filled only
  // while level l + 1 is built.
  return valueRanges();
}

// Builds level l_ in an order the steps depend on: weights first, then the simulation grid, whose
// records some training images share, then the training images, then the means and missing counts
// over both, and last the auxiliary images, which need the level grid and mask.
template <class Exec>
int Builder<Exec>::buildLevel() {
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in_->pyramidGeneralParameters;
  const int s = l_ - 1;
  eC_ = e(l_);
  eF_ = e(l_ - 1);
  k_[0] = gp->kx[s]; k_[1] = gp->ky[s]; k_[2] = gp->kz[s];
  int err;
  // a factor that does not fit the finer simulation grid is refused before its k + 1 weights are
  // asked for (a factor near the int limit would ask for gigabytes)
  ZARN_GRID coarse;
  int shift[3];
  // Only the error code of this call is used. buildSimGrid computes the same grid and shifts again
  // and stores them.
  if ((err = reduceGrid(a_.simLevel[l_ - 1]->grid, k_, &coarse, shift))) return err;
  for (int ax = 0; ax < 3; ax++) {
    w_[ax] = nullptr;
    if (k_[ax] <= 0) continue;
    real *row = (real *)ZARNMalloc((size_t)k_[ax] + 1, sizeof(real), &err);
    if ((err = check(err))) return err;
    // The row belongs to the argument array from here on, before it is filled, and w_ only borrows
    // it.
    a_.weight(ax)[s] = row;
    ZARNPyramidWeight(k_[ax], row, -1.0);
    w_[ax] = row;
  }
  // setCoarseStatus gets the address of this counter for each variable, so it is set to zero once
  // per level. Without reduced simulation content nothing is added and it stays zero.
  a_.ninformed[l_] = 0;
  if (nti_ > 0) {
    ZARN_IMAGE *tis = (ZARN_IMAGE *)ZARNMalloc((size_t)nti_, sizeof(ZARN_IMAGE), &err);
    if ((err = check(err))) return err;
    // All records are cleared before the array is published in tiLevel, so a failure part way
    // through the images leaves no record uninitialised.
    for (int ti = 0; ti < nti_; ti++) ZARNInitImage(&tis[ti]);
    a_.tiLevel[l_] = tis;
  }
  if ((err = check(newImageRecord(&a_.simLevel[l_])))) return err;
  if ((err = buildSimGrid())) return err;
  for (int ti = nti_ - 1; ti >= 0; ti--)
    if ((err = buildTrainImage(ti))) return err;
  if ((err = simMeansAndTiChecks())) return err;
  // This step reads the missing counts that simMeansAndTiChecks has just stored, so the two calls
  // cannot be swapped.
  if (vector_ && (err = incompleteNodes())) return err;
  return reduceAuxImages();
}

// Allocates the simulation image of level l_, its node maps and its status array, and then, if
// reduceSimFlag is set, reduces the mask and the variables into them. The mask goes first because
// the data merge in reduceLevelVariables reads it.
template <class Exec>
int Builder<Exec>::buildSimGrid() {
  const int s = l_ - 1;
  ZARN_IMAGE *fine = a_.simLevel[l_ - 1], *coarse = a_.simLevel[l_];
  ZARN_GRID g;
  int shift[3], err;
  if ((err = reduceGrid(fine->grid, k_, &g, shift))) return err;
  for (int ax = 0; ax < 3; ax++) a_.simShift(ax)[s] = shift[ax];
  const int nv = a_.nvarLevel[l_];
  // Room is made for the expansion variables of this level too. They are set to missing and named
  // when the next coarser level is built.
  if ((err = check(allocLevelImage(coarse, &g, eC_ + nv)))) return err;
  const int64_t nf = fine->grid->nxyz, nc = g.nxyz;
  int *f2c = (int *)ZARNMalloc((size_t)nf, sizeof(int), &err);
  if ((err = check(err))) return err;
  a_.simFineToCoarse[s] = f2c;
  int *c2f = (int *)ZARNMalloc((size_t)nc, sizeof(int), &err);
  if ((err = check(err))) return err;
  a_.simCoarseToFine[s] = c2f;
  if ((err = check(fillNodeMaps(ex_, fine->grid, &g, k_, shift, f2c, c2f)))) return err;
  // The status covers only the nv level variables, so variable u starts at u * nc here but at (eC_
  // + u) * nc in the image.
  int *status = (int *)ZARNMalloc((size_t)nv * nc, sizeof(int), &err);
  if ((err = check(err))) return err;
  a_.nodeStatus[l_] = status;
  // Without reduced content the grid, the shifts and the maps still exist for the training images
  // that share them. The values are all missing and no mask level is made, which reduceAuxImages
  // allows for.
  if (!a_.reduceSimFlag) {
    fillMissing(ex_, coarse->var, (int64_t)coarse->nvar * nc);
    return 0;
  }
  WorkArray<real> wbuf;
  if ((err = check(wbuf.alloc((size_t)nc)))) return err;
  if (in_->maskImageFlag) {
    if ((err = check(newImageRecord(&a_.maskLevel[l_])))) return err;
    ZARN_IMAGE *mask = a_.maskLevel[l_];
    if ((err = check(allocLevelImage(mask, &g, 1)))) return err;
    if ((err = check(ex_.reduce(a_.maskLevel[l_ - 1]->var, fine->grid, k_, w_, shift, &g, mask->var,
                                wbuf.get(), redMin))))
      return err;
    real *mv = mask->var;
    ex_.loop(nc, [&](int64_t lo, int64_t hi, int) {
      // The reduced mask is brought back to 0 or 1, so a coarse node with any noticeable part
      // inside belongs to the mask: 0.25 becomes 1 and 0 stays 0. The next level is then reduced
      // from a binary mask again.
      for (int64_t j = lo; j < hi; j++) mv[j] = mv[j] >= 2e-10 ? 1.0 : 0.0;
    });
    if ((err = auxVarName(mask->varName[0], in_->maskImage->varName[0], l_))) return err;
  }
  if ((err = reduceLevelVariables(fine, coarse, -1, wbuf.get()))) return err;
  // The call works across the variables of a node, so it has to wait until reduceLevelVariables
  // has set the status of all of them.
  if (vector_) harmoniseVectorStatus(ex_, status, nv, nc);
  if (expMode_) {
    // The finer expansion variables are filled per realization by the driver.
    const int *orig = a_.originalVarIndex[l_];
    // In expansion mode eF_ equals the number of level variables of level l_, so u numbers both
    // the expansion variable of the finer image and the coarse variable it comes from. The name is
    // taken from level 0, behind its own e(0) expansion variables.
    for (int u = 0; u < eF_; u++) {
      fillMissing(ex_, fine->var + u * nf, nf);
      if ((err = expansionVarName(fine->varName[u], a_.simLevel[0]->varName[e(0) + orig[u]],
                                  pyramidIndexOf(orig, u), l_ - 1)))
        return err;
      a_.simMean[l_ - 1][u] = ZARN_MISSING_VALUE;
    }
  }
  return 0;
}

// Builds level l_ of one training image: grid, maps and reduced variables, and in expansion mode
// also the expansion back into level l_ - 1. An image on the simulation grid takes over the
// results of buildSimGrid, which must therefore have run.
template <class Exec>
int Builder<Exec>::buildTrainImage(int ti) {
  const int s = l_ - 1;
  if (simGridTi(ti)) {
    // The record and both maps are shared by pointer with the simulation level, so these arrays
    // have two references and must be released only once.
    a_.tiLevel[l_][ti] = *a_.simLevel[l_];
    for (int ax = 0; ax < 3; ax++) a_.tiShift(ax)[s][ti] = a_.simShift(ax)[s];
    a_.tiFineToCoarse[s][ti] = a_.simFineToCoarse[s];
    a_.tiCoarseToFine[s][ti] = a_.simCoarseToFine[s];
    // The expansion variables of a shared image are those of the simulation grid, which are still
    // missing at this point, so there is no mean to compute.
    for (int u = 0; u < eF_; u++) a_.tiMean[l_ - 1][ti][u] = ZARN_MISSING_VALUE;
    return 0;
  }
  ZARN_IMAGE *fine = &a_.tiLevel[l_ - 1][ti], *coarse = &a_.tiLevel[l_][ti];
  ZARN_GRID g;
  int shift[3], err;
  if ((err = reduceGrid(fine->grid, k_, &g, shift))) return err;
  for (int ax = 0; ax < 3; ax++) a_.tiShift(ax)[s][ti] = shift[ax];
  if ((err = check(allocLevelImage(coarse, &g, eC_ + a_.nvarLevel[l_])))) return err;
  int *f2c = (int *)ZARNMalloc((size_t)fine->grid->nxyz, sizeof(int), &err);
  if ((err = check(err))) return err;
  a_.tiFineToCoarse[s][ti] = f2c;
  int *c2f = (int *)ZARNMalloc((size_t)g.nxyz, sizeof(int), &err);
  if ((err = check(err))) return err;
  a_.tiCoarseToFine[s][ti] = c2f;
  if ((err = check(fillNodeMaps(ex_, fine->grid, &g, k_, shift, f2c, c2f)))) return err;
  WorkArray<real> wbuf;
  if ((err = check(wbuf.alloc((size_t)g.nxyz)))) return err;
  if ((err = reduceLevelVariables(fine, coarse, ti, wbuf.get()))) return err;
  return expMode_ ? expandTrainImage(ti) : 0;
}

// Reduces the level variables of image fine into coarse; for the simulation grid (ti = -1) each
// is followed by the data merge and its status.
template <class Exec>
int Builder<Exec>::reduceLevelVariables(ZARN_IMAGE *fine, ZARN_IMAGE *coarse, int ti, real *wbuf) {
  const bool sim = ti < 0;
  const ZARN_PYRAMIDPARAMETERS *pp = in_->pyramidParameters;
  const int nvar = in_->nvar, s = l_ - 1;
  const int64_t nf = fine->grid->nxyz, nc = coarse->grid->nxyz;
  int shift[3];
  for (int ax = 0; ax < 3; ax++) shift[ax] = sim ? a_.simShift(ax)[s] : a_.tiShift(ax)[s][ti];
  // Used only for the names, since the level names are formed from those of the original
  // variables.
  ZARN_IMAGE *level0 = sim ? a_.simLevel[0] : &a_.tiLevel[0][ti];
  const int e0 = e(0);
  const real *mask = (sim && in_->maskImageFlag) ? a_.maskLevel[l_]->var : nullptr;
  int err;
  WorkArray<real> src, ref, refOut, refW;
  if ((err = check(src.alloc((size_t)nf)))) return err;
  if (sim) {
    if ((err = check(ref.alloc((size_t)nf)))) return err;
    if ((err = check(refOut.alloc((size_t)nc)))) return err;
    if ((err = check(refW.alloc((size_t)nc)))) return err;
  }
  // u runs over the variables of the coarse level and uf over those of the finer one. They drift
  // apart when a variable stops: with 1 and 2 pyramid variables and nlevel 1 and 2, level 2 skips
  // the first variable, uf becomes 1, and u = 0, 1 read finer variables 1, 2.
  int u = 0, uf = 0;
  for (int iv = 0; iv < nvar; iv++) {
    const int np = a_.nvarPyr[iv];
    if (np == 0) continue;
    if (l_ >= 2 && pp[iv].nlevel < l_) {
      // A variable whose last level is l_ - 1 still takes up places in the finer image and must be
      // stepped over. One that stopped earlier has none there.
      if (pp[iv].nlevel == l_ - 1) uf += np;
      continue;
    }
    for (int j = 0; j < np; j++, u++) {
      const real *source;
      // Level 1 starts from the original values, from which pyramidSource derives the j-th pyramid
      // variable. Later levels reduce the variable already stored at the finer level, behind its
      // eF_ expansion variables.
      if (l_ == 1) {
        const int *ci = sim ? (a_.simCategoryIndex ? a_.simCategoryIndex[iv] : nullptr)
                            : (a_.tiCategoryIndex && a_.tiCategoryIndex[iv] ? a_.tiCategoryIndex[iv][ti] : nullptr);
        CategorySource c;
        if ((err = categorySourceOf(pp[iv], iv, a_.categoryValue, a_.categoryRank, ci, c))) return err;
        source = pyramidSource(ex_, &pp[iv], a_.ncategory[iv], c.value, c.index, c.rank, fine->var + (e0 + iv) * nf, nf,
                               j, src.get());
      } else {
        source = fine->var + (eF_ + uf + j) * nf;
      }
      real *dst = coarse->var + (eC_ + u) * nc;
      // The cast only fits the parameter type of the kernel. wbuf receives the weights of the
      // coarse nodes, which serve below as the default input of the status.
      if ((err = check(ex_.reduce(const_cast<real *>(source), fine->grid, k_, w_, shift, coarse->grid,
                                  dst, wbuf, redMin))))
        return err;
      if ((err = levelVarName(coarse->varName[eC_ + u], level0->varName[e0 + iv], j, l_))) return err;
      if (!sim) continue;
      // The merge comes before setCoarseStatus, so the status is taken from the values that
      // already include the data.
      if ((err = mergePyramidData(ex_, in_, coarse->varName[eC_ + u], coarse->grid, dst, mask,
                                  nodeOf_.get(), a_.progressMonitor, a_.callback)))
        return err;
      // The status looks at the informed weight, or at the reduced reference indicator of the
      // finer entries that are informed or near data.
      const real *q = wbuf;
      const int *fineStatus = nullptr;
      real *r = ref.get();
      if (l_ == 1 && enumValue(pp[iv].pyramidType) == PYRAMID_CONTINUOUS) {
        // The indicator is only written when it is reduced.
        const int *st0 = a_.nodeStatus[0] + (int64_t)iv * nf;
        const int64_t c = countOver(ex_, nf, [&](int64_t lo, int64_t hi) {
          int64_t cb = 0;
          for (int64_t i = lo; i < hi; i++) cb += st0[i] <= 0;
          return cb;
        });
        // The indicator is needed only if more entries have a status of 0 or less than are
        // informed. With 100 informed entries, a count of 100 keeps the weights in wbuf, while 130
        // means that 30 entries are merely near data and the indicator has to be reduced.
        if (a_.ninformed[0] < c) fineStatus = st0;
      } else if (l_ >= 2) {
        // The finer status array has no expansion variables, so the index is uf + j without eF_.
        fineStatus = a_.nodeStatus[l_ - 1] + (int64_t)(uf + j) * nf;
      }
      if (fineStatus != nullptr) {
        ex_.loop(nf, [&](int64_t lo, int64_t hi, int) {
          // Entries with a status of 0 or less count as 1, the others as 0. The reduced value is
          // thus positive only near such entries.
          for (int64_t i = lo; i < hi; i++) r[i] = fineStatus[i] <= 0 ? 1.0 : 0.0;
        });
        if ((err = check(ex_.reduce(ref.get(), fine->grid, k_, w_, shift, coarse->grid, refOut.get(),
                                    refW.get(), redMin))))
          return err;
        q = refOut.get();
      }
      setCoarseStatus(ex_, dst, q, nc, a_.nodeStatus[l_] + (int64_t)u * nc, &a_.ninformed[l_]);
    }
    // At level 1 the source is the original variable, selected by iv, so uf plays no part there.
    if (l_ >= 2) uf += np;
  }
  return 0;
}

// Expands the level variables of training image ti into the expansion variables of the finer level.
template <class Exec>
int Builder<Exec>::expandTrainImage(int ti) {
  ZARN_IMAGE *fine = &a_.tiLevel[l_ - 1][ti], *coarse = &a_.tiLevel[l_][ti];
  const ZARN_GRID *gf = fine->grid, *gc = coarse->grid;
  const int s = l_ - 1;
  const int sh[3] = {a_.tiShift(0)[s][ti], a_.tiShift(1)[s][ti], a_.tiShift(2)[s][ti]};
  const int mc[3] = {gc->nx, gc->ny, gc->nz};
  int b[3], err;
  for (int ax = 0; ax < 3; ax++)
    if ((err = ZARNPyramidExpandDimension(mc[ax], k_[ax], &b[ax]))) return err;
  // The block size depends only on the coarse grid and the factors, so one pair of buffers serves
  // all variables of the image.
  const int64_t nb = (int64_t)b[0] * b[1] * b[2], nf = gf->nxyz;
  WorkArray<real> block, bw;
  if ((err = check(block.alloc((size_t)nb))) || (err = check(bw.alloc((size_t)nb)))) return err;
  const int *orig = a_.originalVarIndex[l_];
  const int e0 = e(0);
  // The block never reaches past the finer grid; the bound only guards against a caller's grid.
  const int cx = b[0] < gf->nx - sh[0] ? b[0] : gf->nx - sh[0];
  const int cy = b[1] < gf->ny - sh[1] ? b[1] : gf->ny - sh[1];
  const int cz = b[2] < gf->nz - sh[2] ? b[2] : gf->nz - sh[2];
  for (int u = 0; u < eF_; u++) {
    // Coarse level variable u, behind the eC_ expansion variables of its own image, fills
    // expansion variable u at the front of the finer image.
    if ((err = check(ex_.expand(coarse->var + (eC_ + u) * gc->nxyz, gc, k_, w_, b[0], b[1], b[2],
                                block.get(), bw.get(), expMin))))
      return err;
    real *dst = fine->var + u * nf;
    fillMissing(ex_, dst, nf);
    // Block and grid differ in row length, so the copy goes row by row. With shift (1, 0, 0),
    // gf->nx = 10 and b[0] = 9, row y = 2 of the first layer is read from 18 and written to 1 + 20
    // = 21.
    for (int z = 0; z < cz; z++)
      for (int y = 0; y < cy; y++)
        memcpy(dst + sh[0] + (int64_t)gf->nx * (sh[1] + y) + (int64_t)gf->nxy * (sh[2] + z),
               block.get() + (int64_t)b[0] * y + (int64_t)b[0] * b[1] * z, sizeof(real) * cx);
    if ((err = expansionVarName(fine->varName[u], a_.tiLevel[0][ti].varName[e0 + orig[u]],
                                pyramidIndexOf(orig, u), l_ - 1)))
      return err;
    // Border nodes that the expansion does not reach stay missing and are counted as such.
    int missing = 0;
    for (int64_t i = 0; i < nf; i++) missing += dst[i] == ZARN_MISSING_VALUE;
    a_.tiMissingCount[l_ - 1][ti][u] = missing;
    if ((err = ZARNGetImageOneVarValueMean(fine, u, &a_.tiMean[l_ - 1][ti][u]))) return err;
  }
  return 0;
}

// Computes the means of level l_ for the simulation grid and the training images, counts missing
// values, and refuses an image with a variable that has no informed node. The threads only fill
// result slots; errors and warnings are decided afterwards by the calling thread, so they do not
// depend on the thread count.
template <class Exec>
int Builder<Exec>::simMeansAndTiChecks() {
  const int nv = a_.nvarLevel[l_], nvi = eC_ + nv;
  ZARN_IMAGE *sim = a_.simLevel[l_];
  int err;
  real *mean = (real *)ZARNMalloc((size_t)nvi, sizeof(real), &err);
  if ((err = check(err))) return err;
  a_.simMean[l_] = mean;
  // Entries that the team below does not compute keep this value: the expansion variables, and all
  // of them when the simulation grid was not reduced.
  for (int v = 0; v < nvi; v++) mean[v] = ZARN_MISSING_VALUE;
  // Each mean stays one sum in node order, taken whole by one thread: the threads share out
  // the variables of the grid and of the images, and the checks then follow the serial order.
  const int64_t nitem = nv + (int64_t)nti_ * nv;
  // At least one slot is requested, so the work arrays are not asked for zero elements when there
  // are no variables.
  const int64_t nslot = nitem > 0 ? nitem : 1;
  WorkArray<int> code, missing;
  WorkArray<real> tiMean;
  if ((err = check(code.allocCount(nslot))) || (err = check(missing.allocCount(nslot))) ||
      (err = check(tiMean.allocCount(nslot))))
    return err;
  ex_.team([&](int t, int nt) {
    cyclicItems(nitem, t, nt, [&](int64_t k) {
      code[k] = 0;
      if (k < nv) {
        if (a_.reduceSimFlag) code[k] = ZARNGetImageOneVarValueMean(sim, eC_ + (int)k, &mean[eC_ + k]);
        return;
      }
      // Items 0 to nv - 1 are the simulation variables, and the images follow one after another.
      // With nv = 3, item 7 gives 4 / 3 = 1 and 4 % 3 = 1, so image 1 and variable 1.
      const int ti = (int)((k - nv) / nv), u = (int)((k - nv) % nv);
      ZARN_IMAGE *img = &a_.tiLevel[l_][ti];
      const int64_t nc = img->grid->nxyz;
      const real *x = img->var + (eC_ + u) * nc;
      int c = 0;
      for (int64_t i = 0; i < nc; i++) c += x[i] == ZARN_MISSING_VALUE;
      missing[k] = c;
      // No mean is asked for when all nodes are missing, as that case is refused below, nor for a
      // shared image, which takes the mean of the simulation grid.
      if (c < nc && !simGridTi(ti)) code[k] = ZARNGetImageOneVarValueMean(img, eC_ + u, &tiMean[k]);
    });
  });
  for (int u = 0; u < nv; u++)
    if (code[u]) return code[u];
  if (nti_ < 1) return 0;
  int **count = (int **)ZARNMallocArray2D((size_t)nti_, (size_t)nvi, sizeof(int), &err);
  if ((err = check(err))) return err;
  a_.tiMissingCount[l_] = count;
  real **tmean = (real **)ZARNMallocArray2D((size_t)nti_, (size_t)nvi, sizeof(real), &err);
  if ((err = check(err))) return err;
  a_.tiMean[l_] = tmean;
  bool w210 = false, w212 = false;
  for (int ti = 0; ti < nti_; ti++) {
    const int64_t nc = a_.tiLevel[l_][ti].grid->nxyz;
    for (int v = 0; v < eC_; v++) {
      count[ti][v] = 0;
      tmean[ti][v] = ZARN_MISSING_VALUE;
    }
    for (int u = 0; u < nv; u++) {
      const int64_t k = nv + (int64_t)ti * nv + u;
      const int c = missing[k];
      count[ti][eC_ + u] = c;
      // This test comes before the code and mean of the item are read, because the mean was not
      // computed for such a variable.
      if (c == nc) return -kErrPyramidInvalidTrainingImageNoInformed;
      if (c > 0) w210 = true;
      if ((double)c / nc > ZARN_MAX_TRAIN_MISSING_VALUE_PROPORTION_FOR_WARNING) w212 = true;
      if (simGridTi(ti)) {
        tmean[ti][eC_ + u] = mean[eC_ + u];
      } else {
        if (code[k]) return code[k];
        tmean[ti][eC_ + u] = tiMean[k];
      }
    }
  }
  // The flags gather the findings of all images, so each warning is issued at most once per level,
  // and only if no image was refused.
  if (w210 && (err = warn(210))) return err;
  if (w212 && (err = warn(212))) return err;
  return 0;
}

// For vector simulation, flags the nodes of each training image at which at least one level
// variable is missing, and counts them. An image without missing values keeps a null flag array
// and a count of 0.
template <class Exec>
int Builder<Exec>::incompleteNodes() {
  if (nti_ < 1) return 0;
  const int nv = a_.nvarLevel[l_];
  int err;
  int *count = (int *)ZARNMalloc((size_t)nti_, sizeof(int), &err);
  if ((err = check(err))) return err;
  a_.tiNodeMissingCount[l_] = count;
  BOOLEAN **flags = (BOOLEAN **)ZARNMalloc((size_t)nti_, sizeof(BOOLEAN *), &err);
  if ((err = check(err))) return err;
  a_.tiNodeMissingFlag[l_] = flags;
  // All entries are set before the main loop, which can return early and would otherwise leave
  // pointers of later images undefined.
  for (int ti = 0; ti < nti_; ti++) {
    count[ti] = 0;
    flags[ti] = NULL;
  }
  bool w214 = false;
  for (int ti = 0; ti < nti_; ti++) {
    bool any = false;
    // The missing counts per variable decide whether the nodes have to be scanned at all.
    for (int u = 0; u < nv && !any; u++) any = a_.tiMissingCount[l_][ti][eC_ + u] != 0;
    if (!any) continue;
    ZARN_IMAGE *img = &a_.tiLevel[l_][ti];
    const int64_t nc = img->grid->nxyz;
    BOOLEAN *f = (BOOLEAN *)ZARNMalloc((size_t)nc, sizeof(BOOLEAN), &err);
    if ((err = check(err))) return err;
    flags[ti] = f;
    const int c = (int)countOver(ex_, nc, [&](int64_t lo, int64_t hi) {
      int64_t m = 0;
      for (int64_t i = lo; i < hi; i++) {
        f[i] = 0;
        for (int u = 0; u < nv; u++)
          if (img->var[(eC_ + u) * nc + i] == ZARN_MISSING_VALUE) {
            // One missing variable is enough, so a node adds at most 1 to the count however many
            // of its variables are missing.
            f[i] = 1;
            break;
          }
        m += f[i];
      }
      return m;
    });
    count[ti] = c;
    // This can happen even though every variable passed its own check: if one variable is missing
    // in the left half of the image and another in the right half, no node has both.
    if (c == nc) return -kErrPyramidInvalidTrainingImageNoNode;
    if ((double)c / nc > ZARN_MAX_TRAIN_MISSING_VALUE_PROPORTION_FOR_WARNING) w214 = true;
  }
  return w214 ? warn(214) : 0;
}

// Reduces the images that accompany the simulation grid to level l_: selection probabilities,
// homothety ratios and rotation angles. They use the weights and shifts of the simulation grid,
// and coarse nodes outside the level mask are set to missing.
template <class Exec>
int Builder<Exec>::reduceAuxImages() {
  const int s = l_ - 1;
  ZARN_IMAGE *simF = a_.simLevel[l_ - 1];
  const ZARN_GRID *gf = simF->grid, *gc = a_.simLevel[l_]->grid;
  const int64_t nf = gf->nxyz, nc = gc->nxyz;
  const int shift[3] = {a_.simShift(0)[s], a_.simShift(1)[s], a_.simShift(2)[s]};
  // Without the reduced content of the simulation grid no level mask exists.
  const bool masked = in_->maskImageFlag && a_.maskLevel[l_] != NULL;
  const real *maskC = masked ? a_.maskLevel[l_]->var : nullptr;
  const real *maskF = masked ? a_.maskLevel[l_ - 1]->var : nullptr;
  int err;
  WorkArray<real> wbuf;
  if ((err = check(wbuf.alloc((size_t)nc)))) return err;
  auto applyMask = [&](real *v) {
    // A null mask means that the grid is unmasked, and the values are left alone.
    if (maskC == nullptr) return;
    ex_.loop(nc, [&](int64_t lo, int64_t hi, int) {
      for (int64_t j = lo; j < hi; j++)
        if (maskC[j] == 0.0) v[j] = ZARN_MISSING_VALUE;
    });
  };
  // Reduces every variable of a finer auxiliary image into a new level image named after src.
  auto reduceAux = [&](ZARN_IMAGE *fine, ZARN_IMAGE **slot, const ZARN_IMAGE *names) -> int {
    int e2;
    // The level names come from the input image of the same variables.
    if (names == NULL || names->nvar < fine->nvar) return -kErrMemoryNotAllocated;
    if ((e2 = check(newImageRecord(slot)))) return e2;
    ZARN_IMAGE *img = *slot;
    if ((e2 = check(allocLevelImage(img, gc, fine->nvar)))) return e2;
    for (int v = 0; v < fine->nvar; v++) {
      if ((e2 = check(ex_.reduce(fine->var + v * nf, gf, k_, w_, shift, gc, img->var + v * nc,
                                 wbuf.get(), auxMin))))
        return e2;
      applyMask(img->var + v * nc);
      if ((e2 = auxVarName(img->varName[v], names->varName[v], l_))) return e2;
    }
    return 0;
  };
  // With a single training image there is nothing to select, so no probability image is used. Its
  // variables are indexed by training image in the check below.
  if (nti_ > 1) {
    if ((err = reduceAux(a_.pdfLevel[l_ - 1], &a_.pdfLevel[l_], in_->pdfTrainImage))) return err;
    const real *p = a_.pdfLevel[l_]->var;
    // Each block stops at its first bad node; the first block in order that has one gives the code.
    ThreadErrors bad;
    if ((err = check(bad.alloc(ex_.threads())))) return err;
    ex_.loop(nc, [&](int64_t lo, int64_t hi, int th) {
      for (int64_t j = lo; j < hi; j++) {
        // applyMask has set these nodes to missing, so their values are not probabilities and must
        // not be tested.
        if (maskC != nullptr && maskC[j] == 0.0) continue;
        real sum = 0.0;
        for (int t = 0; t < nti_; t++) {
          const real v = p[t * nc + j];
          if (v < 0.0) return (void)bad.set(th, -kErrPyramidInvalidValuePdfSelectionLess0);
          if (v > 1.0) return (void)bad.set(th, -kErrPyramidInvalidValuePdfSelectionGreater1);
          sum += v;
        }
        // The probabilities of a node must add up to 1 within 1e-5: 0.4 and 0.6 pass, while 0.4
        // and 0.5 are refused.
        if (fabs(sum - 1.0) > 1e-5) return (void)bad.set(th, -kErrPyramidInvalidPdfSelectionTraining);
      }
    });
    if ((err = bad.first())) return err;
  }
  ZARN_IMAGE *homNames[3] = {in_->homothetyXRatioImage, in_->homothetyYRatioImage, in_->homothetyZRatioImage};
  for (int ax = 0; ax < 3; ax++) {
    ZARN_IMAGE **lev = a_.homothetyLevel(ax);
    // An axis without a finer image is skipped, and its slot at this level is left as it is.
    if (lev == NULL || lev[l_ - 1] == NULL) continue;
    if ((err = reduceAux(lev[l_ - 1], &lev[l_], homNames[ax]))) return err;
  }
  ZARN_IMAGE *rotNames[3] = {in_->rotationAzimuthImage, in_->rotationDipImage, in_->rotationPlungeImage};
  WorkArray<real> cosF, sinF, cosC, sinC;
  for (int ax = 0; ax < 3; ax++) {
    ZARN_IMAGE **lev = a_.rotationLevel(ax);
    if (lev == NULL || lev[l_ - 1] == NULL) continue;
    // The four buffers are allocated at the first axis that has a rotation and are then reused by
    // the other axes.
    if (cosF.get() == nullptr) {
      if ((err = check(cosF.alloc((size_t)nf))) || (err = check(sinF.alloc((size_t)nf))) ||
          (err = check(cosC.alloc((size_t)nc))) || (err = check(sinC.alloc((size_t)nc))))
        return err;
    }
    ZARN_IMAGE *fine = lev[l_ - 1];
    if (rotNames[ax] == NULL || rotNames[ax]->nvar < fine->nvar) return -kErrMemoryNotAllocated;
    if ((err = check(newImageRecord(&lev[l_])))) return err;
    ZARN_IMAGE *img = lev[l_];
    if ((err = check(allocLevelImage(img, gc, fine->nvar)))) return err;
    for (int v = 0; v < fine->nvar; v++) {
      const real *ang = fine->var + v * nf;
      real *cf = cosF.get(), *sf = sinF.get(), *cc = cosC.get(), *sc = sinC.get();
      ex_.loop(nf, [&](int64_t lo, int64_t hi, int) {
        for (int64_t i = lo; i < hi; i++) {
          // Sine and cosine are marked missing together, so both reductions below see the same
          // informed nodes.
          if ((maskF != nullptr && maskF[i] == 0.0) || ang[i] == ZARN_MISSING_VALUE) {
            cf[i] = sf[i] = ZARN_MISSING_VALUE;
          } else {
            // Angles are averaged through cosine and sine because they wrap around. For 350 and 10
            // degrees with equal weights a plain mean gives 180, while the mean sine is 0 and the
            // mean cosine about 0.985, which gives 0.
            cf[i] = cos(ang[i] * 0.017453292519943295);
            sf[i] = sin(ang[i] * 0.017453292519943295);
          }
        }
      });
      if ((err = check(ex_.reduce(cf, gf, k_, w_, shift, gc, cc, wbuf.get(), auxMin)))) return err;
      if ((err = check(ex_.reduce(sf, gf, k_, w_, shift, gc, sc, wbuf.get(), auxMin)))) return err;
      real *out = img->var + v * nc;
      // atan2 returns the angle between -180 and 180 degrees once converted, so an angle given as
      // 350 comes back as -10. It depends only on the ratio and signs of the two means, so their
      // shortened length does not matter.
      ex_.loop(nc, [&](int64_t lo, int64_t hi, int) {
        for (int64_t j = lo; j < hi; j++)
          out[j] = (cc[j] == ZARN_MISSING_VALUE || sc[j] == ZARN_MISSING_VALUE)
                       ? ZARN_MISSING_VALUE
                       : atan2(sc[j], cc[j]) * 57.29577951308232;
      });
      applyMask(out);
      if ((err = auxVarName(img->varName[v], rotNames[ax]->varName[v], l_))) return err;
    }
  }
  return 0;
}

// Finds the minimum, the maximum and the range of every variable at every level over the training
// images. One pass scans the images in parallel into a slot per variable and image; a second,
// serial pass merges the slots.
template <class Exec>
int Builder<Exec>::valueRanges() {
  const int nvar = in_->nvar;
  int err;
  // The informed extremes of every variable of every level image, each image variable scanned
  // whole by one thread; the ranges are then merged in the serial order.
  struct Extremes {
    // lo and hi have a meaning only if any is true; otherwise the image has no informed value for
    // the variable, or the variable was not scanned.
    real lo, hi;
    bool any;
  };
  // The original variables of level 0, which sit behind its e(0) expansion variables, are not
  // scanned and get the range 1 from 0 to 1.
  auto fixed = [&](int l, int v) { return l == 0 && v >= e(0) && v < e(0) + nvar; };
  int64_t npair = 0;
  for (int l = 0; l <= n_; l++) npair += e(l) + a_.nvarLevel[l];
  const int64_t nscan = npair * nti_, nslot = nscan > 0 ? nscan : 1;
  WorkArray<int> pairLevel, pairVar;
  WorkArray<Extremes> ext;
  if ((err = check(pairLevel.allocCount(npair > 0 ? npair : 1))) ||
      (err = check(pairVar.allocCount(npair > 0 ? npair : 1))) || (err = check(ext.allocCount(nslot))))
    return err;
  // Numbers the pairs of level and variable. The merge loop below counts k in the same order, and
  // the two must stay in step.
  for (int l = 0, k = 0; l <= n_; l++)
    for (int v = 0; v < e(l) + a_.nvarLevel[l]; v++, k++) {
      pairLevel[k] = l;
      pairVar[k] = v;
    }
  ex_.team([&](int t, int nt) {
    cyclicItems(nscan, t, nt, [&](int64_t k) {
      // The images of one pair are adjacent: with nti_ = 3, item 7 belongs to pair 2 and image 1.
      const int l = pairLevel[k / nti_], v = pairVar[k / nti_], ti = (int)(k % nti_);
      real lo = 0.0, hi = 0.0;
      bool any = false;
      if (!fixed(l, v)) {
        const ZARN_IMAGE *img = &a_.tiLevel[l][ti];
        const int64_t nc = img->grid->nxyz;
        const real *x = img->var + v * nc;
        for (int64_t i = 0; i < nc; i++) {
          if (x[i] == ZARN_MISSING_VALUE) continue;
          // The first informed value sets both limits, so the starting zeros do not enter the
          // result.
          if (!any || x[i] < lo) lo = x[i];
          if (!any || x[i] > hi) hi = x[i];
          any = true;
        }
      }
      ext[k] = Extremes{lo, hi, any};
    });
  });
  for (int l = 0, k = 0; l <= n_; l++) {
    const int nvi = e(l) + a_.nvarLevel[l];
    real *r = (real *)ZARNMalloc((size_t)nvi, sizeof(real), &err);
    if ((err = check(err))) return err;
    a_.valueRange[l] = r;
    real *mn = (real *)ZARNMalloc((size_t)nvi, sizeof(real), &err);
    if ((err = check(err))) return err;
    a_.valueMin[l] = mn;
    real *mx = (real *)ZARNMalloc((size_t)nvi, sizeof(real), &err);
    if ((err = check(err))) return err;
    a_.valueMax[l] = mx;
    for (int v = 0; v < nvi; v++, k++) {
      if (fixed(l, v)) {
        r[v] = 1.0; mn[v] = 0.0; mx[v] = 1.0;
        continue;
      }
      // These starting values give way to the first informed image. A variable without one, as
      // when there are no training images, keeps a range of 0 and a minimum above its maximum.
      r[v] = 0.0; mn[v] = 1e25; mx[v] = -1e25;
      for (int ti = 0; ti < nti_; ti++) {
        const Extremes &x = ext[(int64_t)k * nti_ + ti];
        if (!x.any) continue;
        const real lo = x.lo, hi = x.hi;
        // The range is the largest spread within one image, not the maximum minus the minimum over
        // all. Images spanning 0 to 2 and 5 to 6 give a range of 2, with minimum 0 and maximum 6.
        if (hi - lo > r[v]) r[v] = hi - lo;
        if (lo < mn[v]) mn[v] = lo;
        if (hi > mx[v]) mx[v] = hi;
      }
    }
  }
  return 0;
}

// Checks the arguments the construction needs beyond the empty pyramid.
int checkArgs(const PyramidArgs &a) {
  // simInput and its general parameters are read without a test, so computePyramid must have
  // checked both before.
  ZARN_SIMINPUT *in = a.simInput;
  if (in->pyramidParameters == NULL || a.ncategory == NULL || a.nvarPyr == NULL ||
      a.nvarLevel == NULL || a.originalVarIndex == NULL || a.tiLevel == NULL ||
      a.tiFineToCoarse == NULL || a.tiCoarseToFine == NULL || a.tiMissingCount == NULL ||
      a.tiMean == NULL || a.valueRange == NULL || a.valueMin == NULL || a.valueMax == NULL ||
      a.simLevel == NULL || a.simLevel[0] == NULL || a.simFineToCoarse == NULL ||
      a.simCoarseToFine == NULL || a.simMean == NULL || a.nodeStatus == NULL ||
      a.ninformed == NULL)
    return -kErrMemoryNotAllocated;
  for (int ax = 0; ax < 3; ax++)
    if (a.weight(ax) == NULL || a.tiShift(ax) == NULL || a.simShift(ax) == NULL)
      return -kErrMemoryNotAllocated;
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in->pyramidGeneralParameters;
  if (gp->kx == NULL || gp->ky == NULL || gp->kz == NULL) return -kErrMemoryNotAllocated;
  // The remaining arrays are needed only under certain settings: at least one training image, a
  // mask, more than one training image, or vector simulation. Callers may pass null for them
  // otherwise.
  if (in->ntrainImage > 0 && (a.tiLevel[0] == NULL || in->trainImage == NULL)) return -kErrMemoryNotAllocated;
  if (in->maskImageFlag && (a.maskLevel == NULL || a.maskLevel[0] == NULL || in->maskImage == NULL))
    return -kErrMemoryNotAllocated;
  if (in->ntrainImage > 1 && (a.pdfLevel == NULL || a.pdfLevel[0] == NULL || in->pdfTrainImage == NULL))
    return -kErrMemoryNotAllocated;
  if (in->simAndPathParameters != NULL && in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR &&
      (a.tiNodeMissingCount == NULL || a.tiNodeMissingFlag == NULL))
    return -kErrMemoryNotAllocated;
  return 0;
}

template <class Split>
int computePyramid(const PyramidArgs &a, Split split) {
  if (a.simInput == NULL || a.simInput->pyramidGeneralParameters == NULL) return -kErrMemoryNotAllocated;
  // A run without pyramid levels succeeds here with nothing built, before checkArgs, so the level
  // arrays may be null in that case.
  if (a.simInput->pyramidGeneralParameters->npyramidLevel < 1) return 0;
  int err = checkArgs(a);
  if (err) return err;
  // the kernels of every level and image reuse one set of pass temporaries
  PyramidPassBuffers buffers;
  // The executor holds a pointer to buffers and the builder a reference to the executor, so the
  // three are declared in this order and live until run has returned.
  const PyramidExec<Split> ex{split, &buffers};
  Builder<PyramidExec<Split>> b(a, ex);
  return b.run();
}

}  // namespace

int zarn::detail::constructPyramid(const ConstructionArgs &a, SimForm form) {
  const PyramidArgs p{a};
  // The executor type is fixed here at compile time for each branch, so both forms run the same
  // builder code and differ only in how the loops are split.
  return form.parallel ? computePyramid(p, OmpSplit{form.nth}) : computePyramid(p, SerialSplit{});
}

extern "C" int ZARNSimComputePyramid(ZARN_PARAMS(ZARN_PYRAMID_CONSTRUCTION)) {
  // The object is declared first so that it lives through the whole construction and is destroyed
  // only after the result is known.
  zarn::detail::RefusalCall call;
  return computePyramid(PyramidArgs{ConstructionArgs::of(ZARN_ARGS(ZARN_PYRAMID_CONSTRUCTION))}, SerialSplit{});
}

extern "C" int ZARNOMPSimComputePyramid(ZARN_PARAMS(ZARN_PYRAMID_CONSTRUCTION), int nth) {
  zarn::detail::RefusalCall call;
  // A refused thread count returns before any of the construction arguments is looked at.
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return computePyramid(PyramidArgs{ConstructionArgs::of(ZARN_ARGS(ZARN_PYRAMID_CONSTRUCTION))}, OmpSplit{nth});
}
