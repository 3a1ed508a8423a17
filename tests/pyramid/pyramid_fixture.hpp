// Test fixture of the pyramid construction and level preparation: a simulation input with its
// pyramid settings, the per-level arrays of one run released at the end, a callback that lists
// every warning in order, and a byte image of everything the construction wrote.
#ifndef ZARN_PYRAMID_FIXTURE_HPP
#define ZARN_PYRAMID_FIXTURE_HPP

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pyramid/zarn_pyramid.h"
#include "sim/prepare_fixture.hpp"

namespace ztest {

// Every warning issued through the callback, in order (tests run on one thread).
inline std::vector<int> &issuedWarnings() {
  // Being a local static of an inline function, the list is one object shared by all the test
  // sources that include this header. The constructor of PyramidRun empties it, so building a
  // second run also discards the warnings of the first.
  static std::vector<int> w;
  return w;
}
inline int recordWarning(ZARN_PROGRESSMONITOR *pm) {
  // A call with number 0 carries no warning and is left out, so the length of the list is the
  // number of warnings and not the number of callback calls.
  if (pm->warningNumber != 0) issuedWarnings().push_back(pm->warningNumber);
  return 0;
}

// A simulation input with pyramid settings: n reductions with the given factors and mode.
struct PyramidInput : SimInput {
  PyramidInput(const GridShape &g, const std::vector<std::string> &names, int nti = 1,
               GridShape tig = {0, 0, 0})
      : SimInput(g, names, nti, tig) {
    // One record per variable, set to the library defaults here, so a test calls variable() and
    // classes() only for what differs. The general record must exist before levels() writes to it.
    in.pyramidParameters = cArray<ZARN_PYRAMIDPARAMETERS>((size_t)in.nvar);
    for (int iv = 0; iv < in.nvar; iv++) ZARNInitPyramidParameters(&in.pyramidParameters[iv]);
    in.pyramidGeneralParameters = cArray<ZARN_PYRAMIDGENERALPARAMETERS>(1);
    ZARNInitPyramidGeneralParameters(in.pyramidGeneralParameters);
  }
  void levels(int n, std::vector<int> kx, std::vector<int> ky, std::vector<int> kz,
              ZARN_PYRAMIDSIMULATIONMODE mode = PYRAMID_SIM_HIERARCHICAL) {
    // Call this before a PyramidRun is made from the input: the run copies npyramidLevel once and
    // sizes its arrays by it. The three lists need at least n factors, since the code reads kx[s],
    // ky[s] and kz[s] for s from 0 to n - 1, and their lengths are not checked here.
    ZARN_PYRAMIDGENERALPARAMETERS *gp = in.pyramidGeneralParameters;
    gp->npyramidLevel = n;
    gp->kx = cArray<int>(kx);
    gp->ky = cArray<int>(ky);
    gp->kz = cArray<int>(kz);
    gp->pyramidSimulationMode = mode;
  }
  void variable(int iv, int nlevel, ZARN_PYRAMIDTYPE type) {
    in.pyramidParameters[iv].nlevel = nlevel;
    in.pyramidParameters[iv].pyramidType = type;
  }
  // Custom classes of variable iv, each a list of [inf, sup[ intervals.
  void classes(int iv, const std::vector<std::vector<std::pair<real, real>>> &cls) {
    ZARN_CLASSOFVALUES *cv = cArray<ZARN_CLASSOFVALUES>(1);
    ZARNInitClassOfValues(cv);
    // The intervals become ragged arrays, one row per class. With the classes {[0,1[, [2,3[} and
    // {[1,2[}, nclass is 2, ninterval is {2, 1}, intervalInf[0] is {0, 2}, intervalSup[0] is {1,
    // 3}, and the second class has the single bounds 1 and 2.
    const int n = (int)cls.size();
    cv->nclass = n;
    cv->ninterval = cArray<int>((size_t)n);
    cv->intervalInf = cArray<real *>((size_t)n);
    cv->intervalSup = cArray<real *>((size_t)n);
    for (int k = 0; k < n; k++) {
      cv->ninterval[k] = (int)cls[k].size();
      cv->intervalInf[k] = cArray<real>(cls[k].size());
      cv->intervalSup[k] = cArray<real>(cls[k].size());
      for (size_t i = 0; i < cls[k].size(); i++) {
        cv->intervalInf[k][i] = cls[k][i].first;
        cv->intervalSup[k][i] = cls[k][i].second;
      }
    }
    in.pyramidParameters[iv].classOfValues = cv;
  }
  // Data images in the pyramid on grid g, with the given variables, every value missing.
  void pyramidImages(const GridShape &g, const std::vector<std::vector<std::string>> &names) {
    in.ndataImageInPyramid = (int)names.size();
    in.dataImageInPyramid = cArray<ZARN_IMAGE>(names.size());
    for (size_t k = 0; k < names.size(); k++) {
      ZARNInitImage(&in.dataImageInPyramid[k]);
      allocImage(&in.dataImageInPyramid[k], g, names[k]);
      // nxyzv covers all variables of the image, so a test only has to write the nodes it wants
      // informed.
      for (int i = 0; i < in.dataImageInPyramid[k].nxyzv; i++) in.dataImageInPyramid[k].var[i] = kMiss;
    }
  }
  // Point sets in the pyramid, rows {x, y, z, values...}.
  void pyramidPoints(const std::vector<std::vector<std::string>> &names,
                     const std::vector<std::vector<std::vector<real>>> &rows) {
    in.ndataPointSetInPyramid = (int)names.size();
    in.dataPointSetInPyramid = cArray<ZARN_POINTSET>(names.size());
    for (size_t k = 0; k < names.size(); k++) {
      ZARN_POINTSET *ps = &in.dataPointSetInPyramid[k];
      ZARNInitPointSet(ps);
      // The number of points comes from the rows and the number of variables from the names, so a
      // row must hold 3 + nv numbers; a shorter one would be read past its end.
      const int np = (int)rows[k].size(), nv = (int)names[k].size();
      allocPointSet(ps, np, names[k]);
      for (int p = 0; p < np; p++) {
        ps->x[p] = rows[k][p][0];
        ps->y[p] = rows[k][p][1];
        ps->z[p] = rows[k][p][2];
        // Values are stored variable after variable, not point after point. With 4 points, value 1
        // of point 2 is read from rows[k][2][4] and goes to var[1 * 4 + 2], which is var[6].
        for (int v = 0; v < nv; v++) ps->var[(size_t)v * np + p] = rows[k][p][3 + v];
      }
    }
  }
};

// The per-level arrays of one run, level 0 filled from the input; everything is released at
// the end, the records shared by a training image that is the simulation grid once.
struct PyramidRun {
  // Borrowed, not owned. The destructor still reads its flags and path settings, so the input must
  // outlive the run.
  ZARN_SIMINPUT *in;
  // Declared ahead of the vectors because members are initialised in declaration order and the
  // constructor sizes nvarPyr, nvarLevel and ninformed from these.
  int n, nti, nvar;
  std::vector<int> ncat, nvarPyr, nvarLevel, ninformed;
  std::vector<std::vector<real>> catValueRows;
  std::vector<real *> catValue;
  std::vector<int *> orig;
  std::vector<real *> w[3];
  std::vector<ZARN_IMAGE *> tiLevel, simLevel, maskLevel, pdfLevel, hom[3], rot[3];
  // The rows own the storage and tiShift holds the bare pointers to them that the C interface
  // takes. Resizing a row afterwards would leave its pointer dangling; the same holds for
  // tiF2CRows with tiF2C and tiC2FRows with tiC2F.
  std::vector<std::vector<int>> tiShiftRows[3];
  std::vector<int *> tiShift[3];
  std::vector<std::vector<int *>> tiF2CRows, tiC2FRows;
  std::vector<int **> tiF2C, tiC2F;
  std::vector<int **> tiMissing;
  std::vector<int *> tiNodeMissingCount;
  std::vector<BOOLEAN **> tiNodeMissingFlag;
  std::vector<real **> tiMean;
  std::vector<real *> range, vmin, vmax, simMean;
  std::vector<int> simShift[3];
  std::vector<int *> simF2C, simC2F, status;
  // Category indices and ranks of the variables of rank type, set by the tests (else NULL).
  std::vector<int **> tiCategoryIndex;
  std::vector<int *> simCategoryIndex, categoryRank;
  // Set up once in the constructor, so a call of initial() after build() goes on with the record
  // that build() left.
  ZARN_PROGRESSMONITOR pm;
  // Return code of the variable count made in the constructor, kept for the tests to check; it
  // stays 0 when there is no reduction.
  int nvarCode = 0;

  // data() of an empty vector need not be null, so the null pointer is given explicitly for
  // category arrays that a test has not set.
  template <class T>
  static T *dataOrNull(std::vector<T> &v) { return v.empty() ? nullptr : v.data(); }

  // Level 0 from the input; ncategory per variable, category values for the automatic type.
  PyramidRun(ZARN_SIMINPUT *input, std::vector<int> ncategory, std::vector<std::vector<real>> cats = {})
      : in(input), n(input->pyramidGeneralParameters->npyramidLevel), nti(input->ntrainImage),
        nvar(input->nvar), ncat(ncategory), nvarPyr((size_t)nvar, -1), nvarLevel((size_t)n + 1, 0),
        ninformed((size_t)n + 1, 0), catValueRows(cats) {
    ZARNInitProgressMonitor(&pm);
    issuedWarnings().clear();
    // The pointers lead into the run's own copy of the category values, not into the argument. The
    // list may be shorter than nvar, in which case the remaining variables keep null, but it must
    // not be longer.
    catValue.assign((size_t)nvar, nullptr);
    for (size_t iv = 0; iv < catValueRows.size(); iv++)
      catValue[iv] = catValueRows[iv].empty() ? nullptr : catValueRows[iv].data();
    // L counts levels and S the steps between neighbouring levels: 3 reductions give levels 0 to 3
    // and steps 0 to 2. Arrays that describe a level have L entries, those that link two levels
    // have S.
    const size_t L = (size_t)n + 1, S = (size_t)n;
    orig.assign(L, nullptr);
    for (int a = 0; a < 3; a++) {
      w[a].assign(S, nullptr);
      hom[a].assign(L, nullptr);
      rot[a].assign(L, nullptr);
      tiShiftRows[a].assign(S, std::vector<int>((size_t)nti, -1));
      // The addresses are taken after assign has given the rows their final size, so they remain
      // valid for the life of the run.
      for (auto &r : tiShiftRows[a]) tiShift[a].push_back(r.data());
      simShift[a].assign(S, -1);
    }
    tiLevel.assign(L, nullptr);
    simLevel.assign(L, nullptr);
    maskLevel.assign(L, nullptr);
    pdfLevel.assign(L, nullptr);
    tiF2CRows.assign(S, std::vector<int *>((size_t)nti, nullptr));
    tiC2FRows.assign(S, std::vector<int *>((size_t)nti, nullptr));
    for (size_t s = 0; s < S; s++) {
      tiF2C.push_back(tiF2CRows[s].data());
      tiC2F.push_back(tiC2FRows[s].data());
    }
    tiMissing.assign(L, nullptr);
    tiNodeMissingCount.assign(L, nullptr);
    tiNodeMissingFlag.assign(L, nullptr);
    tiMean.assign(L, nullptr);
    range.assign(L, nullptr);
    vmin.assign(L, nullptr);
    vmax.assign(L, nullptr);
    simMean.assign(L, nullptr);
    simF2C.assign(S, nullptr);
    simC2F.assign(S, nullptr);
    status.assign(L, nullptr);
    // Without a reduction all level pointers stay null, even those of level 0. The destructor
    // copes with that, but nxyz(), simVar(), statusOf() and bytes() read simLevel[0] and must not
    // be called.
    if (n < 1) return;
    nvarCode = ZARNSimComputePyramidNvar(in, ncat.data(), nvarPyr.data(), nvarLevel.data(), orig.data());

    simLevel[0] = cArray<ZARN_IMAGE>(1);
    ZARNInitImage(simLevel[0]);
    // A deep copy, since the destructor frees the level images while the input keeps its own.
    ZARNCopyImage(simLevel[0], in->simImage);
    const int nxyz = in->simImage->grid->nxyz;
    status[0] = cArray<int>((size_t)nvar * nxyz);
    simMean[0] = cArray<real>((size_t)nvar);
    for (int iv = 0; iv < nvar; iv++) {
      // The mean is taken per variable and its return code is not kept.
      ZARNGetImageOneVarValueMean(simLevel[0], iv, &simMean[0][iv]);
      for (int i = 0; i < nxyz; i++) {
        // Status 0 marks an informed node and 1 a node to simulate. ninformed adds up over all
        // variables: with 10 nodes, 3 values in the first variable and 1 in the second, it becomes
        // 4 and 16 statuses are 1.
        const bool inf = simLevel[0]->var[(size_t)iv * nxyz + i] != kMiss;
        status[0][(size_t)iv * nxyz + i] = inf ? 0 : 1;
        ninformed[0] += inf;
      }
    }
    int err;
    tiLevel[0] = cArray<ZARN_IMAGE>((size_t)nti);
    tiMissing[0] = (int **)ZARNMallocArray2D((size_t)nti, (size_t)nvar, sizeof(int), &err);
    tiMean[0] = (real **)ZARNMallocArray2D((size_t)nti, (size_t)nvar, sizeof(real), &err);
    for (int t = 0; t < nti; t++) {
      ZARNInitImage(&tiLevel[0][t]);
      // A plain struct copy, so this training image and level 0 of the simulation share the same
      // grid and values. It therefore has to come after simLevel[0] is filled, and the destructor
      // must not free it a second time.
      if (in->simGridAsTiFlag[t]) tiLevel[0][t] = *simLevel[0];
      else ZARNCopyImage(&tiLevel[0][t], &in->trainImage[t]);
      const ZARN_IMAGE *ti = &tiLevel[0][t];
      for (int iv = 0; iv < nvar; iv++) {
        int c = 0;
        // The comparison adds 1 for a missing node and 0 otherwise; the count is kept per training
        // image and variable.
        for (int i = 0; i < ti->grid->nxyz; i++) c += ti->var[(size_t)iv * ti->grid->nxyz + i] == kMiss;
        tiMissing[0][t][iv] = c;
        ZARNGetImageOneVarValueMean(&tiLevel[0][t], iv, &tiMean[0][t][iv]);
      }
    }
    if (in->maskImageFlag) maskLevel[0] = copyOf(in->maskImage);
    // With a single training image there is nothing to choose between, so the pointer stays null.
    if (nti > 1) pdfLevel[0] = copyOf(in->pdfTrainImage);
    ZARN_IMAGE *homSrc[3] = {in->homothetyXRatioImage, in->homothetyYRatioImage, in->homothetyZRatioImage};
    ZARN_IMAGE *rotSrc[3] = {in->rotationAzimuthImage, in->rotationDipImage, in->rotationPlungeImage};
    for (int a = 0; a < 3; a++) {
      // An absent source image leaves a null entry, which deleteImage() and bytes() both accept.
      if (homSrc[a] != nullptr) hom[a][0] = copyOf(homSrc[a]);
      if (rotSrc[a] != nullptr) rot[a][0] = copyOf(rotSrc[a]);
    }
  }

  static ZARN_IMAGE *copyOf(ZARN_IMAGE *src) {
    // The record itself is allocated too, so deleteImage() has to free the contents first and then
    // the record.
    ZARN_IMAGE *img = cArray<ZARN_IMAGE>(1);
    ZARNInitImage(img);
    ZARNCopyImage(img, src);
    return img;
  }
  static void deleteImage(ZARN_IMAGE *img) {
    if (img == nullptr) return;
    ZARNFreeImage(img);
    ZARNFree(img);
  }

  ~PyramidRun() {
    const bool vec = in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
    for (int l = 0; l <= n; l++) {
      if (tiLevel[l] != nullptr) {
        // An image that is the simulation grid shares its memory with simLevel[l], which is
        // deleted below, so its contents are skipped here. The array of records belongs to the
        // training images alone and is freed in either case.
        for (int t = 0; t < nti; t++)
          if (!in->simGridAsTiFlag[t]) ZARNFreeImage(&tiLevel[l][t]);
        ZARNFree(tiLevel[l]);
      }
      deleteImage(simLevel[l]);
      deleteImage(maskLevel[l]);
      deleteImage(pdfLevel[l]);
      for (int a = 0; a < 3; a++) {
        deleteImage(hom[a][l]);
        deleteImage(rot[a][l]);
      }
      ZARNFree(orig[l]);
      ZARNFreeArray2D((void **)tiMissing[l]);
      ZARNFreeArray2D((void **)tiMean[l]);
      ZARNFree(tiNodeMissingCount[l]);
      // The outer array is tested before its rows are reached, and the flags are released only for
      // the variable-vector path.
      if (vec && tiNodeMissingFlag[l] != nullptr) {
        for (int t = 0; t < nti; t++) ZARNFree(tiNodeMissingFlag[l][t]);
        ZARNFree(tiNodeMissingFlag[l]);
      }
      ZARNFree(range[l]);
      ZARNFree(vmin[l]);
      ZARNFree(vmax[l]);
      ZARNFree(simMean[l]);
      ZARNFree(status[l]);
    }
    for (int s = 0; s < n; s++) {
      for (int a = 0; a < 3; a++) ZARNFree(w[a][s]);
      // For a training image that is the simulation grid, the node maps are left to the release of
      // simF2C and simC2F, so that shared maps are not freed twice.
      for (int t = 0; t < nti; t++)
        if (!in->simGridAsTiFlag[t]) {
          ZARNFree(tiF2C[s][t]);
          ZARNFree(tiC2F[s][t]);
        }
      ZARNFree(simF2C[s]);
      ZARNFree(simC2F[s]);
    }
  }
  // A copy would free the same arrays twice, and its row pointers would still lead into the
  // vectors of the source.
  PyramidRun(const PyramidRun &) = delete;
  PyramidRun &operator=(const PyramidRun &) = delete;

  // The construction, serial (nth = 0) or with nth threads.
  int build(int nth = 0, int (*cb)(ZARN_PROGRESSMONITOR *) = recordWarning) {
    // nth = 1 is not the serial case: it runs the OpenMP function with one thread. Both calls take
    // the same arguments in the same order, apart from nth at the end, so a change to one list has
    // to be made in the other.
    if (nth == 0)
      return ZARNSimComputePyramid(
          in, ncat.data(), catValue.data(), dataOrNull(tiCategoryIndex), dataOrNull(simCategoryIndex),
          dataOrNull(categoryRank), nvarPyr.data(), nvarLevel.data(),
          orig.data(), w[0].data(), w[1].data(), w[2].data(), tiLevel.data(), tiShift[0].data(),
          tiShift[1].data(), tiShift[2].data(), tiF2C.data(), tiC2F.data(), tiMissing.data(),
          tiNodeMissingCount.data(), tiNodeMissingFlag.data(), tiMean.data(), range.data(), vmin.data(),
          vmax.data(), simLevel.data(), simShift[0].data(), simShift[1].data(), simShift[2].data(),
          simF2C.data(), simC2F.data(), simMean.data(), status.data(), ninformed.data(),
          maskLevel.data(), pdfLevel.data(), hom[0].data(), hom[1].data(), hom[2].data(), rot[0].data(),
          rot[1].data(), rot[2].data(), TRUE, &pm, cb);
    return ZARNOMPSimComputePyramid(
        in, ncat.data(), catValue.data(), dataOrNull(tiCategoryIndex), dataOrNull(simCategoryIndex),
        dataOrNull(categoryRank), nvarPyr.data(), nvarLevel.data(),
        orig.data(), w[0].data(), w[1].data(), w[2].data(), tiLevel.data(), tiShift[0].data(),
        tiShift[1].data(), tiShift[2].data(), tiF2C.data(), tiC2F.data(), tiMissing.data(),
        tiNodeMissingCount.data(), tiNodeMissingFlag.data(), tiMean.data(), range.data(), vmin.data(),
        vmax.data(), simLevel.data(), simShift[0].data(), simShift[1].data(), simShift[2].data(),
        simF2C.data(), simC2F.data(), simMean.data(), status.data(), ninformed.data(), maskLevel.data(),
        pdfLevel.data(), hom[0].data(), hom[1].data(), hom[2].data(), rot[0].data(), rot[1].data(),
        rot[2].data(), TRUE, &pm, cb, nth);
  }

  // The initial content of the levels, serial (nth = 0) or with nth threads.
  int initial(int nth = 0) {
    // Here the callback is fixed, and its warnings are appended to those of an earlier build().
    // The training images, node maps and probability images are not passed.
    if (nth == 0)
      return ZARNSimComputePyramidInitialSim(
          in, ncat.data(), catValue.data(), dataOrNull(simCategoryIndex), dataOrNull(categoryRank), nvarPyr.data(), nvarLevel.data(), orig.data(),
          w[0].data(), w[1].data(), w[2].data(), simLevel.data(), simShift[0].data(), simShift[1].data(),
          simShift[2].data(), simMean.data(), status.data(), ninformed.data(), maskLevel.data(), &pm,
          recordWarning);
    return ZARNOMPSimComputePyramidInitialSim(
        in, ncat.data(), catValue.data(), dataOrNull(simCategoryIndex), dataOrNull(categoryRank), nvarPyr.data(), nvarLevel.data(), orig.data(),
        w[0].data(), w[1].data(), w[2].data(), simLevel.data(), simShift[0].data(), simShift[1].data(),
        simShift[2].data(), simMean.data(), status.data(), ninformed.data(), maskLevel.data(), &pm,
        recordWarning, nth);
  }

  int nxyz(int l) const { return simLevel[l]->grid->nxyz; }
  std::vector<real> simVar(int l, int v) const { return varOf(simLevel[l], v); }
  std::vector<int> statusOf(int l, int u) const {
    // Statuses are stored in blocks of one level's nodes, and u counts blocks, of which there are
    // nvarLevel[l]. On a level of 100 nodes, u = 1 gives entries 100 to 199.
    const int m = nxyz(l);
    return std::vector<int>(status[l] + (size_t)u * m, status[l] + (size_t)(u + 1) * m);
  }

  // Bytes of everything the construction wrote, for bit-for-bit comparisons.
  std::string bytes() const {
    // The text contains raw zero bytes, so compare it as a std::string and not through c_str().
    std::string s;
    auto put = [&](const void *p, size_t len) {
      // The marker keeps an array that was not allocated distinct from one that holds zeros.
      if (p == nullptr) s += "<null>";
      else s.append((const char *)p, len);
    };
    auto putImage = [&](const ZARN_IMAGE *img) {
      if (img == nullptr) { s += "<noimg>"; return; }
      const ZARN_GRID *g = img->grid;
      // Grid fields are copied one by one, since the bytes of the whole records would include
      // pointers, which differ between runs with equal results.
      const int gi[5] = {g->nx, g->ny, g->nz, g->nxy, g->nxyz};
      const real gr[6] = {g->sx, g->sy, g->sz, g->ox, g->oy, g->oz};
      put(gi, sizeof gi);
      put(gr, sizeof gr);
      put(&img->nvar, sizeof(int));
      // The separator keeps the names {ab, c} distinct from {a, bc}.
      for (int v = 0; v < img->nvar; v++) s += std::string(img->varName[v]) + "|";
      // Values are taken as bits, so 0.0 and -0.0 count as different, while two NaN of the same
      // pattern count as equal.
      put(img->var, sizeof(real) * img->nxyzv);
    };
    for (int l = 0; l <= n; l++) {
      // The per-variable arrays below follow the variables of this level's image, whose number is
      // not taken from nvar. The loop needs a completed build, as it reads the images and counts
      // of all levels without a test for null.
      const int nvi = simLevel[l]->nvar;
      putImage(simLevel[l]);
      putImage(maskLevel[l]);
      putImage(pdfLevel[l]);
      for (int a = 0; a < 3; a++) { putImage(hom[a][l]); putImage(rot[a][l]); }
      for (int t = 0; t < nti; t++) {
        putImage(&tiLevel[l][t]);
        put(tiMissing[l][t], sizeof(int) * tiLevel[l][t].nvar);
        put(tiMean[l][t], sizeof(real) * tiLevel[l][t].nvar);
        if (tiNodeMissingFlag[l] != nullptr && tiNodeMissingFlag[l][t] != nullptr)
          put(tiNodeMissingFlag[l][t], tiLevel[l][t].grid->nxyz);
      }
      if (tiNodeMissingCount[l] != nullptr) put(tiNodeMissingCount[l], sizeof(int) * nti);
      put(range[l], sizeof(real) * nvi);
      put(vmin[l], sizeof(real) * nvi);
      put(vmax[l], sizeof(real) * nvi);
      put(simMean[l], sizeof(real) * nvi);
      // The number of status blocks is nvarLevel[l], not nvi.
      put(status[l], sizeof(int) * nvarLevel[l] * nxyz(l));
      put(&ninformed[l], sizeof(int));
    }
    for (int s2 = 0; s2 < n; s2++) {
      for (int a = 0; a < 3; a++) {
        const int k = a == 0 ? in->pyramidGeneralParameters->kx[s2]
                             : (a == 1 ? in->pyramidGeneralParameters->ky[s2] : in->pyramidGeneralParameters->kz[s2]);
        // A factor k has k + 1 weights, so k = 2 takes three. With k = 0 nothing is added for the
        // weights, but the shifts below are still written.
        if (k > 0) put(w[a][s2], sizeof(real) * (k + 1));
        put(&simShift[a][s2], sizeof(int));
        put(tiShift[a][s2], sizeof(int) * nti);
      }
      // simF2C has one entry per node of level s2 and simC2F one per node of level s2 + 1, hence
      // the two sizes.
      put(simF2C[s2], sizeof(int) * nxyz(s2));
      put(simC2F[s2], sizeof(int) * nxyz(s2 + 1));
      for (int t = 0; t < nti; t++) {
        put(tiF2C[s2][t], sizeof(int) * tiLevel[s2][t].grid->nxyz);
        put(tiC2F[s2][t], sizeof(int) * tiLevel[s2 + 1][t].grid->nxyz);
      }
    }
    // The list is shared by all runs, so take bytes() of one run before constructing the next, or
    // its warnings are gone. The comma keeps 1, 12 distinct from 11, 2.
    for (int wn : issuedWarnings()) s += std::to_string(wn) + ",";
    return s;
  }
};

}  // namespace ztest

#endif
