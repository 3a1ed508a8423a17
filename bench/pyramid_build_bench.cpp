// Timing of the pyramid construction of a 300 x 300 x 40 grid with two training images and of
// the initial content of its levels, serial and with threads. The data are made here.
#include <omp.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <vector>

#include "bench/bench_common.hpp"
#include "pyramid/zarn_pyramid.h"

namespace {

// Makes a synthetic simulation input once, then times two library calls on it with 1, 2, 4 and 8
// threads, twice for each count, and prints the best times with the speed-up over one thread.
// Every repeat creates a new Levels object, whose constructor prepares level 0 from the shared
// input and leaves most other entries null. The construction must come first and the initial
// content second, because both work through the same tables. The destructor then releases what the
// tables hold before the next repeat. The helper below returns zero-filled memory, so counts start
// at 0 and pointers inside a new struct start as null.
template <class T>
T *block(size_t n) {
  int err;
  T *p = (T *)ZARNMalloc(n, sizeof(T), &err);
  memset((void *)p, 0, n * sizeof(T));
  return p;
}

// Initialises the image before allocating it, then sets the grid and size fields by hand to match
// the allocation. The values are left for the caller to fill, one variable after the other: node i
// of variable v is var[v * nxyz + i]. Names longer than the field are cut by snprintf.
void makeImage(ZARN_IMAGE *img, int nx, int ny, int nz, const std::vector<const char *> &names) {
  ZARNInitImage(img);
  const int nxyz = nx * ny * nz, nvar = (int)names.size();
  ZARNMallocImage(img, nxyz, nvar);
  ZARN_GRID *g = img->grid;
  g->nx = nx; g->ny = ny; g->nz = nz;
  g->sx = g->sy = g->sz = 1.0;
  g->ox = g->oy = g->oz = 0.0;
  g->nxy = nx * ny;
  g->nxyz = nxyz;
  img->nvar = nvar;
  img->nxyzv = nvar * nxyz;
  for (int v = 0; v < nvar; v++) snprintf(img->varName[v], ZARN_VARNAME_LENGTH, "%s", names[v]);
}

// The caller owns the result and must hand it to deleteImage, which releases the contents before
// the struct that points to them.
ZARN_IMAGE *copyOf(const ZARN_IMAGE *src) {
  ZARN_IMAGE *img = block<ZARN_IMAGE>(1);
  ZARNInitImage(img);
  ZARNCopyImage(img, const_cast<ZARN_IMAGE *>(src));
  return img;
}

void deleteImage(ZARN_IMAGE *img) {
  if (img == nullptr) return;
  ZARNFreeImage(img);
  ZARNFree(img);
}

// The per-level arrays of one construction, released at the end.
struct Levels {
  ZARN_SIMINPUT *in;
  int n, nti, nvar;
  std::vector<int> ncat = {3, 0}, nvarPyr = {0, 0}, nvarLevel, ninformed;
  std::vector<real> cats = {0.0, 1.0, 2.0};
  // This table, like tiShift, tiF2C and tiC2F below, holds pointers into other members. Copying a
  // Levels would leave them pointing into the source object and release the same arrays twice, and
  // resizing the row vectors would leave them dangling.
  std::vector<real *> catValue;
  std::vector<int *> orig, simF2C, simC2F, status;
  std::vector<real *> w[3], range, vmin, vmax, simMean;
  std::vector<ZARN_IMAGE *> tiLevel, simLevel, maskLevel, pdfLevel, hom[3], rot[3];
  std::vector<std::vector<int>> shiftRows[3];
  std::vector<int *> tiShift[3];
  std::vector<std::vector<int *>> f2cRows, c2fRows;
  std::vector<int **> tiF2C, tiC2F, tiMissing;
  std::vector<int *> tiNodeCount;
  std::vector<BOOLEAN **> tiNodeFlag;
  std::vector<real **> tiMean;
  std::vector<int> simShift[3];

  explicit Levels(ZARN_SIMINPUT *input) : in(input), n(input->pyramidGeneralParameters->npyramidLevel),
                                          nti(input->ntrainImage), nvar(input->nvar) {
    // L counts levels, including level 0, and S counts the steps between neighbouring levels. With
    // two pyramid levels L is 3 and S is 2, and a table of the wrong kind would be one entry too
    // short or too long.
    const size_t L = n + 1, S = n;
    nvarLevel.assign(L, 0);
    ninformed.assign(L, 0);
    catValue = {cats.data(), nullptr};
    orig.assign(L, nullptr);
    status.assign(L, nullptr);
    simF2C.assign(S, nullptr);
    simC2F.assign(S, nullptr);
    for (int a = 0; a < 3; a++) {
      w[a].assign(S, nullptr);
      hom[a].assign(L, nullptr);
      rot[a].assign(L, nullptr);
      shiftRows[a].assign(S, std::vector<int>(nti));
      // The library takes a plain int ** here, so each step gets a pointer to its row of nti
      // shifts. The rows are already at full size when their addresses are taken.
      for (auto &r : shiftRows[a]) tiShift[a].push_back(r.data());
      simShift[a].assign(S, 0);
    }
    range.assign(L, nullptr); vmin.assign(L, nullptr); vmax.assign(L, nullptr); simMean.assign(L, nullptr);
    tiLevel.assign(L, nullptr); simLevel.assign(L, nullptr); maskLevel.assign(L, nullptr); pdfLevel.assign(L, nullptr);
    f2cRows.assign(S, std::vector<int *>(nti, nullptr));
    c2fRows.assign(S, std::vector<int *>(nti, nullptr));
    for (size_t s = 0; s < S; s++) { tiF2C.push_back(f2cRows[s].data()); tiC2F.push_back(c2fRows[s].data()); }
    tiMissing.assign(L, nullptr); tiNodeCount.assign(L, nullptr); tiNodeFlag.assign(L, nullptr); tiMean.assign(L, nullptr);
    // Comes after the sizing above, since nvarLevel and orig are passed as bare pointers and need
    // their L entries in place. The same arrays go on to build and initial.
    ZARNSimComputePyramidNvar(in, ncat.data(), nvarPyr.data(), nvarLevel.data(), orig.data());
    simLevel[0] = copyOf(in->simImage);
    const int nxyz = in->simImage->grid->nxyz;
    status[0] = block<int>((size_t)nvar * nxyz);
    simMean[0] = block<real>(nvar);
    for (int i = 0; i < nvar * nxyz; i++) {
      // Status 1 marks a value still to be simulated and 0 an informed one, so ninformed[0] counts
      // values over both variables, not nodes. About one in a thousand of 7200000 is informed,
      // near 7200.
      status[0][i] = in->simImage->var[i] == ZARN_MISSING_VALUE ? 1 : 0;
      ninformed[0] += status[0][i] == 0;
    }
    int err;
    tiLevel[0] = block<ZARN_IMAGE>(nti);
    tiMissing[0] = (int **)ZARNMallocArray2D(nti, nvar, sizeof(int), &err);
    tiMean[0] = (real **)ZARNMallocArray2D(nti, nvar, sizeof(real), &err);
    for (int t = 0; t < nti; t++) {
      ZARNInitImage(&tiLevel[0][t]);
      ZARNCopyImage(&tiLevel[0][t], &in->trainImage[t]);
      for (int v = 0; v < nvar; v++) {
        // Zero holds because main fills every training value; training images with gaps would need
        // a real count here.
        tiMissing[0][t][v] = 0;
        ZARNGetImageOneVarValueMean(&tiLevel[0][t], v, &tiMean[0][t][v]);
      }
    }
    pdfLevel[0] = copyOf(in->pdfTrainImage);
  }
  ~Levels() {
    for (int l = 0; l <= n; l++) {
      // The check is needed because the loop indexes into the array, and a level that was not
      // reached is still null, for instance after a failed construction.
      if (tiLevel[l]) {
        for (int t = 0; t < nti; t++) ZARNFreeImage(&tiLevel[l][t]);
        ZARNFree(tiLevel[l]);
      }
      deleteImage(simLevel[l]);
      deleteImage(pdfLevel[l]);
      ZARNFree(orig[l]); ZARNFree(status[l]); ZARNFree(range[l]); ZARNFree(vmin[l]); ZARNFree(vmax[l]);
      ZARNFree(simMean[l]);
      ZARNFreeArray2D((void **)tiMissing[l]);
      ZARNFreeArray2D((void **)tiMean[l]);
    }
    for (int s = 0; s < n; s++) {
      for (int a = 0; a < 3; a++) ZARNFree(w[a][s]);
      // Only the per-image arrays are released. tiF2C[s] and tiC2F[s] themselves point into
      // f2cRows and c2fRows, which the vectors free.
      for (int t = 0; t < nti; t++) { ZARNFree(tiF2C[s][t]); ZARNFree(tiC2F[s][t]); }
      ZARNFree(simF2C[s]); ZARNFree(simC2F[s]);
    }
  }
  int build(int nth, ZARN_PROGRESSMONITOR *pm) {
    return ZARNOMPSimComputePyramid(
        in, ncat.data(), catValue.data(), nullptr, nullptr, nullptr, nvarPyr.data(), nvarLevel.data(), orig.data(),
        w[0].data(), w[1].data(), w[2].data(), tiLevel.data(), tiShift[0].data(), tiShift[1].data(),
        tiShift[2].data(), tiF2C.data(), tiC2F.data(), tiMissing.data(), tiNodeCount.data(), tiNodeFlag.data(),
        tiMean.data(), range.data(), vmin.data(), vmax.data(), simLevel.data(), simShift[0].data(),
        simShift[1].data(), simShift[2].data(), simF2C.data(), simC2F.data(), simMean.data(), status.data(),
        ninformed.data(), maskLevel.data(), pdfLevel.data(), hom[0].data(), hom[1].data(), hom[2].data(),
        rot[0].data(), rot[1].data(), rot[2].data(), TRUE, pm, ZARNUpdateProgressMonitor0, nth);
  }
  // Call after build on the same object: it receives the level images, weights and status tables
  // that were passed to build.
  int initial(int nth, ZARN_PROGRESSMONITOR *pm) {
    return ZARNOMPSimComputePyramidInitialSim(
        in, ncat.data(), catValue.data(), nullptr, nullptr, nvarPyr.data(), nvarLevel.data(), orig.data(),
        w[0].data(), w[1].data(), w[2].data(), simLevel.data(), simShift[0].data(), simShift[1].data(),
        simShift[2].data(), simMean.data(), status.data(), ninformed.data(), maskLevel.data(), pm,
        ZARNUpdateProgressMonitor0, nth);
  }
};

}  // namespace

int main() {
  const int nx = 300, ny = 300, nz = 40, nxyz = nx * ny * nz;
  ZARN_SIMINPUT in;
  ZARNInitSimInput(&in);
  in.nvar = 2;
  in.ntrainImage = 2;
  in.simImage = block<ZARN_IMAGE>(1);
  makeImage(in.simImage, nx, ny, nz, {"facies", "poro"});
  in.trainImage = block<ZARN_IMAGE>(2);
  in.simGridAsTiFlag = block<BOOLEAN>(2);
  in.pdfTrainImage = block<ZARN_IMAGE>(1);
  makeImage(in.pdfTrainImage, nx, ny, nz, {"p0", "p1"});
  // The fixed seed gives the same data on every run of a given build, so thread counts and repeats
  // are compared on equal input.
  std::mt19937 gen(3);
  std::uniform_real_distribution<real> u(0.0, 1.0);
  for (int t = 0; t < 2; t++) {
    makeImage(&in.trainImage[t], nx, ny, nz, {"facies", "poro"});
    for (int i = 0; i < nxyz; i++) {
      // Truncation turns a draw into category 0, 1 or 2, matching cats in Levels: 0.7 gives 2.1
      // and then 2. The second variable keeps the draw itself.
      in.trainImage[t].var[i] = (real)(int)(3 * u(gen));
      in.trainImage[t].var[nxyz + i] = u(gen);
    }
  }
  for (int i = 0; i < 2 * nxyz; i++) {
    // The first nxyz entries belong to facies and get category 1; the rest belong to poro and get
    // 0.5. Everything else is marked missing, which is what the status test in Levels looks for.
    in.simImage->var[i] = u(gen) < 0.001 ? (i < nxyz ? 1.0 : 0.5) : ZARN_MISSING_VALUE;
    // One map for each of the two training images, so the probabilities add up to 1 at every node.
    in.pdfTrainImage->var[i] = 0.5;
  }
  in.simAndPathParameters = block<ZARN_SIMANDPATHPARAMETERS>(1);
  ZARNInitSimAndPathParameters(in.simAndPathParameters);
  in.pyramidGeneralParameters = block<ZARN_PYRAMIDGENERALPARAMETERS>(1);
  ZARNInitPyramidGeneralParameters(in.pyramidGeneralParameters);
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in.pyramidGeneralParameters;
  gp->npyramidLevel = 2;
  gp->pyramidSimulationMode = PYRAMID_SIM_HIERARCHICAL;
  gp->kx = block<int>(2); gp->ky = block<int>(2); gp->kz = block<int>(2);
  for (int s = 0; s < 2; s++) gp->kx[s] = gp->ky[s] = gp->kz[s] = 2;
  in.pyramidParameters = block<ZARN_PYRAMIDPARAMETERS>(2);
  for (int v = 0; v < 2; v++) {
    ZARNInitPyramidParameters(&in.pyramidParameters[v]);
    // Equal to npyramidLevel above. The types chosen next also go with ncat in Levels: 3
    // categories for the first variable and 0 for the continuous one.
    in.pyramidParameters[v].nlevel = 2;
    in.pyramidParameters[v].pyramidType = v == 0 ? PYRAMID_CATEGORICAL_AUTO : PYRAMID_CONTINUOUS;
  }

  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  double t1 = 0.0;
  // 1 must stay first, because its best time becomes t1, the numerator of every speed-up. If t1 is
  // 4 s and 8 threads take 1 s, the line shows 4.00.
  for (int nth : {1, 2, 4, 8}) {
    double best = 1e30, bestInit = 1e30;
    for (int r = 0; r < 2; r++) {
      // Made anew for each repeat, as build stores its results in these tables. Its setup and its
      // release at the end of the iteration both fall outside the timed spans.
      Levels lv(&in);
      double t0 = omp_get_wtime();
      const int err = lv.build(nth, &pm);
      const double tb = omp_get_wtime() - t0;
      if (err) {
        printf("construction failed: %d\n", err);
        return 1;
      }
      t0 = omp_get_wtime();
      lv.initial(nth, &pm);
      const double ti = omp_get_wtime() - t0;
      // The two minima are kept apart, so the printed times may come from different repeats.
      if (tb < best) best = tb;
      if (ti < bestInit) bestInit = ti;
    }
    if (nth == 1) t1 = best;
    printf("pyramid construction %dx%dx%d, 2 training images, 2 levels: %d threads %.3f s (speed-up %.2f), "
           "initial content %.3f s\n",
           nx, ny, nz, nth, best, t1 / best, bestInit);
  }
  ZARNFreeSimInput(&in);
  return 0;
}
