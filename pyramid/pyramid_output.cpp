// Pyramid-level output: the delivered level variables, their file images and the output record.
#include <string.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "pyramid/pyramid_internal.hpp"
#include "pyramid/pyramid_prepare.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

using zarn::detail::checked;

// Allocates a cleared image record into *slot and then its members: nvar variables on grid g.
int newLevelImage(ZARN_IMAGE **slot, ZARN_GRID *g, int nvar) {
  // The record is placed in *slot before its members are allocated, so after a later failure the
  // caller can still reach the partly built image.
  int err;
  ZARN_IMAGE *img = (ZARN_IMAGE *)ZARNMalloc(1, sizeof(ZARN_IMAGE), &err);
  if (err) return err;
  ZARNInitImage(img);
  *slot = img;
  if ((err = ZARNMallocImage(img, g->nxyz, nvar))) return err;
  if ((err = ZARNCopyGrid(img->grid, g))) return err;
  img->nvar = nvar;
  img->nxyzv = nvar * g->nxyz;
  return 0;
}

// n row pointers, all NULL, released with their rows.
struct Rows {
  int **r = nullptr;
  int n = 0;
  // A row freed earlier has to be reset to NULL in r, as is done for a level that delivers
  // nothing, or it would be freed twice here.
  ~Rows() {
    if (r == nullptr) return;
    for (int i = 0; i < n; i++) ZARNFree(r[i]);
    ZARNFree(r);
  }
  // n is set after r exists and the rows are cleared at once, so an early return never makes the
  // destructor read undefined pointers.
  int alloc(int count) {
    int err;
    r = (int **)ZARNMalloc((size_t)count, sizeof(int *), &err);
    if (err) return err;
    n = count;
    for (int i = 0; i < n; i++) r[i] = nullptr;
    return 0;
  }
};

// A copy of c ints into *slot.
int copyRow(int **slot, const int *src, int c) {
  int err;
  int *p = (int *)ZARNMalloc((size_t)c, sizeof(int), &err);
  if (err) return err;
  memcpy(p, src, sizeof(int) * c);
  *slot = p;
  return 0;
}

}  // namespace

extern "C" {

// First lists the delivered variables of each level, with their original variable and their rank
// within it kept in the local orig and pidx. Then it makes the file images if files are written,
// and last, outside a console run, fills simOutput from these lists. The local rows are released
// on return, so the record gets copies of them. originalVarIndex must hold the variables of one
// original side by side, as ZARNSimComputePyramidNvar lays them out.
int ZARNSimPrepareOutputForPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput,
                                   int *nOutVar, int **outVarIndex, ZARN_IMAGE **fileImage,
                                   int *nvarLevel, int **originalVarIndex, ZARN_IMAGE **simLevel,
                                   ZARN_PROGRESSMONITOR *progressMonitor,
                                   int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  ZARN_SIMINPUT *in = simInput;
  // fileImage may be NULL when no file is written, and simOutput may be NULL in a console run.
  if (in == NULL || in->pyramidGeneralParameters == NULL || in->pyramidParameters == NULL ||
      nOutVar == NULL || outVarIndex == NULL || nvarLevel == NULL || originalVarIndex == NULL ||
      simLevel == NULL || (!in->consoleAppFlag && simOutput == NULL) ||
      (enumValue(in->outputSimJob) != OUTPUT_SIM_NO_FILE && fileImage == NULL))
    return -kErrMemoryNotAllocated;
  ZARN_PROGRESSMONITOR *pm = progressMonitor;
  const int n = in->pyramidGeneralParameters->npyramidLevel;
  const ZARN_PYRAMIDPARAMETERS *pp = in->pyramidParameters;
  if (n < 1) return 0;
  int err;
  Rows orig, pidx;
  if ((err = checked(orig.alloc(n), pm)) || (err = checked(pidx.alloc(n), pm))) return err;
  for (int l = 1; l <= n; l++) {
    const int nv = nvarLevel[l], i = l - 1;
    nOutVar[i] = 0;
    outVarIndex[i] = nullptr;
    // The three lists are allocated for all variables of the level, because the number delivered
    // is known after the scan, and are cut to length later.
    int *idx = (int *)ZARNMalloc((size_t)nv, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    outVarIndex[i] = idx;
    int *o = (int *)ZARNMalloc((size_t)nv, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    orig.r[i] = o;
    int *pj = (int *)ZARNMalloc((size_t)nv, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    pidx.r[i] = pj;
    int c = 0, j = 0;
    for (int u = 0; u < nv; u++) {
      const int iv = originalVarIndex[l][u];
      // j restarts at 0 when the original variable changes: a row 0, 0, 1 gives the ranks 0, 1, 0.
      // It is updated for undelivered variables too, so it does not depend on the output flags.
      j = (u == 0 || iv != originalVarIndex[l][u - 1]) ? 0 : j + 1;
      if (l <= pp[iv].nlevel && pp[iv].outputLevelFlag != NULL && pp[iv].outputLevelFlag[l - 1]) {
        idx[c] = u;
        o[c] = iv;
        pj[c] = j;
        c++;
      }
    }
    nOutVar[i] = c;
    // The slots are reset together with the rows, so neither the caller nor the local Rows keeps a
    // pointer to freed memory.
    if (c == 0) {
      ZARNFree(idx);
      outVarIndex[i] = nullptr;
      ZARNFree(o);
      orig.r[i] = nullptr;
      ZARNFree(pj);
      pidx.r[i] = nullptr;
      continue;
    }
    err = 0;
    outVarIndex[i] = (int *)ZARNRealloc(idx, (size_t)c, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    orig.r[i] = (int *)ZARNRealloc(o, (size_t)c, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    pidx.r[i] = (int *)ZARNRealloc(pj, (size_t)c, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
  }
  if (enumValue(in->outputSimJob) != OUTPUT_SIM_NO_FILE)
    for (int l = 1; l <= n; l++) {
      fileImage[l - 1] = nullptr;
      // A level that delivers nothing keeps a NULL image.
      if (nOutVar[l - 1] > 0 &&
          (err = checked(newLevelImage(&fileImage[l - 1], simLevel[l]->grid, nOutVar[l - 1]), pm)))
        return err;
    }
  if (in->consoleAppFlag) return 0;

  ZARN_SIMOUTPUT *out = simOutput;
  out->npyramidLevel = n;
  int *cnt = (int *)ZARNMalloc((size_t)n, sizeof(int), &err);
  if ((err = checked(err, pm))) return err;
  out->nvarSimPerRealPyramidLevel = cnt;
  memcpy(cnt, nOutVar, sizeof(int) * n);
  int **ro = (int **)ZARNMalloc((size_t)n, sizeof(int *), &err);
  if ((err = checked(err, pm))) return err;
  // The entries are cleared before the array is attached to the record, so a failure in a later
  // allocation leaves NULL there and not undefined pointers.
  for (int i = 0; i < n; i++) ro[i] = nullptr;
  out->originalVarIndexPyramidLevel = ro;
  int **rp = (int **)ZARNMalloc((size_t)n, sizeof(int *), &err);
  if ((err = checked(err, pm))) return err;
  for (int i = 0; i < n; i++) rp[i] = nullptr;
  out->pyramidIndexOfOriginalVarPyramidLevel = rp;
  for (int i = 0; i < n; i++) {
    if (nOutVar[i] == 0) continue;
    if ((err = checked(copyRow(&ro[i], orig.r[i], nOutVar[i]), pm))) return err;
    if ((err = checked(copyRow(&rp[i], pidx.r[i], nOutVar[i]), pm))) return err;
  }
  ZARN_IMAGE **oi = (ZARN_IMAGE **)ZARNMalloc((size_t)n, sizeof(ZARN_IMAGE *), &err);
  if ((err = checked(err, pm))) return err;
  for (int i = 0; i < n; i++) oi[i] = nullptr;
  out->outputSimImagePyramidLevel = oi;
  for (int i = 0; i < n; i++) {
    if (nOutVar[i] == 0) continue;
    if ((err = checked(newLevelImage(&oi[i], simLevel[i + 1]->grid, nOutVar[i] * out->nreal), pm)))
      return err;
  }
  return 0;
}

}  // extern "C"
