// The arguments of an all-levels simulator call over kernel fixtures, one per level, with the
// node maps between levels built by the pyramid rule; and two small levels to run it on.
#ifndef ZARN_TESTS_PYRAMID_ALL_LEVELS_FIXTURE_HPP
#define ZARN_TESTS_PYRAMID_ALL_LEVELS_FIXTURE_HPP

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "pyramid/level_sim_all_internal.hpp"
#include "pyramid/pyramid_internal.hpp"
#include "pyramid/pyramid_level_sim.h"
#include "tests/pyramid/level_fixture.hpp"

namespace ztest {

// Coarse counterpart of fine position i along an axis of factor k and shift s.
inline int coarseOf(int i, int k, int s) { return k < 2 ? i : zarn::detail::nearestTowardZero((double)(i - s) / k); }
inline int fineOf(int c, int k, int s) { return k < 2 ? c : s + k * c; }
inline int clampTo(int i, int n) { return std::min(std::max(i, 0), n - 1); }


// Node maps between two grids of sizes a (fine) and b (coarse), per axis factor k and shift s:
// fine to coarse by the nearest coarse node (held inside the coarse grid), coarse to fine.
inline void nodeMaps(const int a[3], const int b[3], const int k[3], const int s[3], std::vector<int> &toCoarse,
              std::vector<int> &toFine) {
  toCoarse.assign((size_t)a[0] * a[1] * a[2], 0);
  toFine.assign((size_t)b[0] * b[1] * b[2], 0);
  for (int z = 0; z < a[2]; z++)
    for (int y = 0; y < a[1]; y++)
      for (int x = 0; x < a[0]; x++) {
        const int cx = clampTo(coarseOf(x, k[0], s[0]), b[0]), cy = clampTo(coarseOf(y, k[1], s[1]), b[1]),
                  cz = clampTo(coarseOf(z, k[2], s[2]), b[2]);
        toCoarse[x + a[0] * (y + a[1] * z)] = cx + b[0] * (cy + b[1] * cz);
      }
  for (int z = 0; z < b[2]; z++)
    for (int y = 0; y < b[1]; y++)
      for (int x = 0; x < b[0]; x++) {
        const int fx = clampTo(fineOf(x, k[0], s[0]), a[0]), fy = clampTo(fineOf(y, k[1], s[1]), a[1]),
                  fz = clampTo(fineOf(z, k[2], s[2]), a[2]);
        toFine[x + b[0] * (y + b[1] * z)] = fx + a[0] * (fy + a[1] * fz);
      }
}

// The arguments of an all-levels call over kernel fixtures, one per level (level 0 first), each
// with one or more training images of the same count; factor[step][axis] reduces level step
// into step + 1.
struct AllLevels {
  std::vector<KernelFixture *> lv;
  std::vector<std::array<int, 3>> factor;
  ZARN_PYRAMIDGENERALPARAMETERS pgp{};
  std::vector<int> kx, ky, kz;
  std::vector<std::vector<int>> simToCoarse, simToFine;
  std::vector<std::vector<std::vector<int>>> tiToCoarse, tiToFine;  // [step][ti]
  std::vector<std::vector<int *>> tiToCoarsePtr, tiToFinePtr;
  std::vector<std::vector<int>> tiShift[3];  // [step][ti]
  std::vector<int *> tiShiftPtr[3];
  std::vector<int *> simToCoarsePtr, simToFinePtr;
  std::vector<int **> tiToCoarseRows, tiToFineRows;
  std::vector<int> seq, seqVector;
  std::vector<int> postMax;
  ZARN_PROGRESSMONITOR pm;
  std::vector<real> lo, hi;
  std::vector<real *> loRow, hiRow;
  bool inequality = false;
  bool abortBefore = false;  // the job is found aborted at the start
  bool dropUnread = false;   // the image offsets and shifts a drawn transform never reads are NULL
  int (*callback)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor0;
  int nth = 0;                  // 0: the serial simulator, else the threaded one given nth threads
  // with nth threads, called by a thread with each position of the main sequence it claims
  void (*claimedHook)(int t, int pos) = nullptr;
  BOOLEAN simGridAsTi = FALSE;  // the flag that a training image is the simulation grid
  // called right before and right after the simulator, with nothing allocated in between
  void (*beforeCall)() = nullptr;
  void (*afterCall)() = nullptr;

  // The call over the mixed level f alone (24 x 20 nodes, two variables, as buildMixedLevel
  // makes it) with its bounds: per variable rows of lower and upper bounds in lower and upper.
  void mixedLevel(KernelFixture &f, bool withBounds, const std::vector<real> &lower, const std::vector<real> &upper) {
    lv = {&f};
    inequality = withBounds;
    lo = lower;
    hi = upper;
    loRow = {lo.data(), lo.data() + 480};
    hiRow = {hi.data(), hi.data() + 480};
    finish(1);
  }

  // Maps, factors and shifts from the levels' grids; the sequences shuffled with seqSeed.
  void finish(unsigned seqSeed) {
    const int n = (int)lv.size();
    kx.clear(); ky.clear(); kz.clear();
    for (int j = 0; j + 1 < n; j++) {
      kx.push_back(factor[j][0]); ky.push_back(factor[j][1]); kz.push_back(factor[j][2]);
    }
    pgp.npyramidLevel = n - 1;
    pgp.kx = kx.data(); pgp.ky = ky.data(); pgp.kz = kz.data();
    const int nti = (int)lv[0]->ti.size();
    simToCoarse.assign(n, {}); simToFine.assign(n, {});
    tiToCoarse.assign(n, std::vector<std::vector<int>>(nti)); tiToFine = tiToCoarse;
    for (int a = 0; a < 3; a++) tiShift[a].assign(n, std::vector<int>(nti, 0));
    for (int j = 0; j + 1 < n; j++) {
      const ZARN_GRID *f = lv[j]->sim.img.grid, *c = lv[j + 1]->sim.img.grid;
      const int a[3] = {f->nx, f->ny, f->nz}, b[3] = {c->nx, c->ny, c->nz};
      int s[3];
      for (int ax = 0; ax < 3; ax++) {
        int m;
        ZARNPyramidReduceDimension(a[ax], factor[j][ax], &m, &s[ax]);
        if (factor[j][ax] < 2) s[ax] = 0;
      }
      nodeMaps(a, b, factor[j].data(), s, simToCoarse[j], simToFine[j]);
      for (int t = 0; t < nti; t++) {
        const ZARN_GRID *tf = lv[j]->ti[t].grid, *tc = lv[j + 1]->ti[t].grid;
        const int ta[3] = {tf->nx, tf->ny, tf->nz}, tb[3] = {tc->nx, tc->ny, tc->nz};
        int ts[3];
        for (int ax = 0; ax < 3; ax++) {
          int m;
          ZARNPyramidReduceDimension(ta[ax], factor[j][ax], &m, &ts[ax]);
          if (factor[j][ax] < 2) ts[ax] = 0;
          tiShift[ax][j][t] = ts[ax];
        }
        nodeMaps(ta, tb, factor[j].data(), ts, tiToCoarse[j][t], tiToFine[j][t]);
      }
    }
    simToCoarsePtr.clear(); simToFinePtr.clear(); tiToCoarsePtr.assign(n, {}); tiToFinePtr.assign(n, {});
    for (int j = 0; j < n; j++) {
      simToCoarsePtr.push_back(simToCoarse[j].data());
      simToFinePtr.push_back(simToFine[j].data());
      for (int t = 0; t < nti; t++) {
        tiToCoarsePtr[j].push_back(tiToCoarse[j][t].data());
        tiToFinePtr[j].push_back(tiToFine[j][t].data());
      }
    }
    tiToCoarseRows.clear(); tiToFineRows.clear();
    for (int j = 0; j < n; j++) {
      tiToCoarseRows.push_back(tiToCoarsePtr[j].data());
      tiToFineRows.push_back(tiToFinePtr[j].data());
    }
    for (int a = 0; a < 3; a++) {
      tiShiftPtr[a].clear();
      for (int j = 0; j < n; j++) tiShiftPtr[a].push_back(tiShift[a][j].data());
    }
    std::mt19937 gen(seqSeed);
    seq.clear(); seqVector.clear();
    for (int l = 0; l < n; l++) {
      seq.insert(seq.end(), lv[l]->path.size() - lv[l]->pathStart, l);
      seqVector.insert(seqVector.end(), lv[l]->vectorPath.size() - lv[l]->vectorPathStart, l);
    }
    std::shuffle(seq.begin(), seq.end(), gen);
    std::shuffle(seqVector.begin(), seqVector.end(), gen);
    postMax.assign(n, lv[0]->in.npostProcessingPathMax);
  }

  // Restores every level's path, clears its simulated values and runs with seed.
  int run(int seed, FILE *report, bool drawn) {
    const int n = (int)lv.size();
    KernelFixture &f0 = *lv[0];
    std::vector<ZARN_IMAGE *> ti, sim, pdf;
    std::vector<int *> dt, nn, ppnn, status, path, vpath, offset, start, nbIndex;
    std::vector<BOOLEAN *> rel, unif;
    std::vector<double *> pw, pwi, ms, ppms, dens, ppdens, mp;
    std::vector<real *> thr, ppthr, cwf, dmean;
    std::vector<real **> tiMean;
    std::vector<int **> offTi, missing;
    std::vector<int *> nodeMissing;
    std::vector<BOOLEAN **> nodeMissingFlag;
    std::vector<int> npath, pstart, nvpath, vpstart;
    std::vector<ZARN_SEARCHNEIGHBORHOOD *> sn;
    for (KernelFixture *f : lv) {
      f->path = f->pathOrder;
      for (int k = 0; k < f->sim.img.nxyzv; k++)
        if (f->status[k] != 0) f->sim.img.var[k] = ZARN_MISSING_VALUE;
      ti.push_back(f->ti.data()); sim.push_back(&f->sim.img); pdf.push_back(f->ti.size() > 1 ? &f->pdf.img : nullptr);
      dt.push_back(f->distanceType.data()); rel.push_back(f->relative.data());
      pw.push_back(f->power.data()); pwi.push_back(f->powerInv.data());
      ms.push_back(f->maxScan.data()); ppms.push_back(f->ppMaxScan.data());
      thr.push_back(f->threshold.data()); ppthr.push_back(f->ppThreshold.data());
      nn.push_back(f->nneigh.data()); ppnn.push_back(f->ppNneigh.data());
      dens.push_back(f->density.data()); ppdens.push_back(f->ppDensity.data());
      cwf.push_back(f->cwf.data()); mp.push_back(f->maxProp.data());
      status.push_back(f->status.data());
      npath.push_back((int)f->path.size()); path.push_back(f->path.data()); pstart.push_back(f->pathStart);
      nvpath.push_back((int)f->vectorPath.size()); vpath.push_back(f->vectorPath.data());
      vpstart.push_back(f->vectorPathStart);
      sn.push_back(&f->sn); offset.push_back(f->offset.data()); offTi.push_back(f->offsetTiPtr.data());
      start.push_back(f->start.data()); nbIndex.push_back(f->nbIndex.data()); unif.push_back(f->unifFlagStorage);
      dmean.push_back(f->dataMean.data()); tiMean.push_back(f->tiMean.data()); missing.push_back(f->missingPtr.data());
      nodeMissing.push_back(f->nodeMissingCount.data()); nodeMissingFlag.push_back(f->nodeMissingPtr.data());
    }
    std::vector<int> seqRun = seq, seqVectorRun = seqVector;
    ZARNInitProgressMonitor(&pm);
    pm.nrealization = 1;
    pm.abortedJobFlag = abortBefore;
    f0.in.pyramidGeneralParameters = &pgp;
    real *h[3], *a[3];
    for (int k = 0; k < 3; k++) {
      h[k] = f0.in.homothetyUsage == 2 ? f0.hRange[k] : &f0.hValue[k];
      a[k] = f0.in.rotationUsage == 2 ? f0.angleRange[k] : &f0.angleValue[k];
    }
    auto *ompSim = drawn ? ZARNOMPSimPyramidAllLevelOneByOneWithVariableTransform : ZARNOMPSimPyramidAllLevelOneByOne;
    auto *serialSim = drawn ? ZARNSimPyramidAllLevelOneByOneWithVariableTransform : ZARNSimPyramidAllLevelOneByOne;
    // the serial form, or the threaded one with the thread count appended
    auto sim_ = [&](auto... args) {
      if (nth != 0 && claimedHook != nullptr)
        return zarn::detail::pyramid::simAllLevels(zarn::detail::SimForm::omp(drawn, nth),
                                                   zarn::detail::pyramid::AllLevelArgs::of(args...),
                                                   zarn::detail::sim::WalkSeams{claimedHook});
      return nth != 0 ? ompSim(args..., nth) : serialSim(args...);
    };
    if (beforeCall != nullptr) beforeCall();
    const int code = sim_(
        &f0.in, ti.data(), sim.data(), f0.errorImage, f0.tiNodeImage, f0.tiIndexImage, pdf.data(), nullptr, nullptr,
        nullptr, h[0], h[1], h[2], nullptr, nullptr, nullptr, a[0], a[1], a[2], postMax.data(), dt.data(), rel.data(),
        pw.data(), pwi.data(), ms.data(), ppms.data(), thr.data(), ppthr.data(), nn.data(), ppnn.data(), dens.data(),
        ppdens.data(), cwf.data(), mp.data(), status.data(), inequality, inequality ? loRow.data() : nullptr,
        inequality ? hiRow.data() : nullptr, npath.data(), path.data(), pstart.data(), nvpath.data(), vpath.data(),
        vpstart.data(), (int)seqRun.size(), (int)seqVectorRun.size(), seqRun.data(), seqVectorRun.data(), 1, sn.data(),
        nullptr, offset.data(), dropUnread ? nullptr : offTi.data(), start.data(), nbIndex.data(), unif.data(), dmean.data(), tiMean.data(),
        missing.data(), nodeMissing.data(), nodeMissingFlag.data(), nullptr, nullptr, nullptr,
        n > 1 ? simToCoarsePtr.data() : nullptr, n > 1 ? simToFinePtr.data() : nullptr, dropUnread ? nullptr : tiShiftPtr[0].data(),
        dropUnread ? nullptr : tiShiftPtr[1].data(), dropUnread ? nullptr : tiShiftPtr[2].data(), n > 1 ? tiToCoarseRows.data() : nullptr,
        n > 1 ? tiToFineRows.data() : nullptr, simGridAsTi, nullptr, seed, report, &pm, callback);
    if (afterCall != nullptr) afterCall();
    lastSeq = seqRun;
    f0.in.pyramidGeneralParameters = nullptr;
    return code;
  }
  std::vector<int> lastSeq;  // the one-by-one level sequence as the last run left it
};

inline std::vector<real> contentOf(const OwnedImage &m) { return std::vector<real>(m.img.var, m.img.var + m.img.nxyzv); }
inline void clear(OwnedImage *maps) {
  for (int k = 0; k < 3; k++) std::fill(maps[k].img.var, maps[k].img.var + maps[k].img.nxyzv, -1.0);
}

// Level 0: a 16 x 12 grid with data at every 13th node, one categorical variable, a 30 x 24
// training image of three categories; level 1: both reduced by 2 along x and y, the data
// carried to the coarse node, the image subsampled; two post-processing paths.
struct TwoLevels {
  KernelFixture f0, f1;
  OwnedImage maps[3];
  AllLevels al;

  explicit TwoLevels(int radius0 = 3, int radius1 = 2) {
    f0.setGrid({16, 12, 1}, 1, 6, 0.2, 0.4);
    const std::vector<real> ti0 = ztest::noise(30 * 24, 3, 17);
    f0.addTrainingImage({30, 24, 1}, ti0);
    for (int i = 0; i < 192; i += 13) f0.sim.img.var[i] = (i / 13) % 3;
    int n1x, n1y, s1x, s1y, t1x, t1y;
    ZARNPyramidReduceDimension(16, 2, &n1x, &s1x);
    ZARNPyramidReduceDimension(12, 2, &n1y, &s1y);
    ZARNPyramidReduceDimension(30, 2, &t1x, &s1x);
    ZARNPyramidReduceDimension(24, 2, &t1y, &s1y);
    f1.setGrid({n1x, n1y, 1}, 1, 4, 0.3, 0.5);
    std::vector<real> ti1((size_t)t1x * t1y);
    for (int y = 0; y < t1y; y++)
      for (int x = 0; x < t1x; x++)
        ti1[x + t1x * y] = ti0[clampTo(s1x + 2 * x, 30) + 30 * clampTo(s1y + 2 * y, 24)];
    f1.addTrainingImage({t1x, t1y, 1}, ti1);
    for (int i = 0; i < n1x * n1y; i += 7) f1.sim.img.var[i] = (i / 7) % 3;
    f0.finish(radius0, 5);
    f1.finish(radius1, 6);
    f0.in.npostProcessingPathMax = 2;
    f0.in.tolerance = 0.02;
    f0.in.postProcessingTolerance = 0.02;
    f0.ppNneigh = {8};
    f1.ppNneigh = {5};
    status0 = f0.status;
    status1 = f1.status;
    for (int k = 0; k < 3; k++) ztest::allocImage(&maps[k].img, {16, 12, 1}, 1);
    f0.errorImage = &maps[0].img;
    f0.tiNodeImage = &maps[1].img;
    f0.tiIndexImage = &maps[2].img;
    al.lv = {&f0, &f1};
    al.factor = {{2, 2, 1}};
    al.finish(23);
  }
  // Both levels on the variable-vector path when vector; the rotation of level 0 drawn in a
  // range of width 0.6 from -0.3 when drawnRotation.
  void setForm(bool vector, bool drawnRotation) {
    if (vector) {
      f0.spp.simType = SIM_VARIABLE_VECTOR;
      f1.spp.simType = SIM_VARIABLE_VECTOR;
    }
    if (drawnRotation) {
      f0.in.rotationUsage = 2;
      f0.angleRange[0][0] = -0.3;
      f0.angleRange[0][1] = 0.6;
    }
  }
  // Expects nothing of level 0 simulated: every entry the data leave to simulate still missing.
  void expectNothingSimulated() const {
    for (int k = 0; k < f0.sim.img.nxyzv; k++) {
      if (status0[k] != 0) {
        EXPECT_EQ(f0.sim.img.var[k], ZARN_MISSING_VALUE) << "entry " << k;
      }
    }
  }
  int run(int seed, FILE *report = nullptr, bool drawn = false) {
    clear(maps);
    f0.status = status0;
    f1.status = status1;
    return al.run(seed, report, drawn);
  }
  std::vector<int> status0, status1;  // as the level data leave them
};

// A level sequence that does not match the level paths, and what is wrong with it.
struct BadSequence {
  const char *what;
  std::vector<int> seq;
};

// The matching sequence seq of two levels made not to match: one entry too many or too few, a
// level that does not exist, a negative level, a level given for another.
inline std::vector<BadSequence> badSequences(const std::vector<int> &seq) {
  return {
      {"one entry too many", [&] { auto s = seq; s.push_back(1); return s; }()},
      {"one entry too few", [&] { auto s = seq; s.pop_back(); return s; }()},
      {"a level that does not exist", [&] { auto s = seq; s[3] = 2; return s; }()},
      {"a negative level", [&] { auto s = seq; s[0] = -1; return s; }()},
      {"a level given for another", [&] {
         auto s = seq;
         *std::find(s.begin(), s.end(), 1) = 0;
         return s;
       }()},
  };
}

// Two small levels whose every node scores 0 at its first candidate (one-category training
// images) and is flagged (a negative tolerance), level 0 post-processed twice: the run whose
// report the suites compare.
struct FlaggedTwoLevels {
  KernelFixture f0, f1;
  AllLevels al;

  FlaggedTwoLevels() {
    f0.setGrid({4, 4, 1}, 1, 1, 0.5, 1.0);
    f0.addTrainingImage({6, 6, 1}, std::vector<real>(36, 0.0));
    f0.sim.img.var[5] = 0.0;
    f1.setGrid({2, 2, 1}, 1, 1, 0.5, 1.0);
    f1.addTrainingImage({3, 3, 1}, std::vector<real>(9, 0.0));
    f0.finish(1, 5);
    f1.finish(1, 6);
    f0.in.npostProcessingPathMax = 2;
    f0.in.tolerance = -1.0;
    f0.in.postProcessingTolerance = -1.0;
    al.lv = {&f0, &f1};
    al.factor = {{2, 2, 1}};
    al.finish(9);
  }
};

// A random pyramid of nlevel levels over kernel fixtures: level 0 of grid size g and training-
// image size t; each coarser level reduced by the factors reduce(g, t) draws (it reduces g and t
// in place), some of its values fixed every `stride` nodes, training-image noise from seedBase,
// a neighbourhood radius drawn from radiusLo to 6; level 0 post-processed twice, homothety drawn
// when drawn. The sequences are shuffled with the trial number.
struct RandomPyramid {
  std::vector<std::unique_ptr<KernelFixture>> lv;
  AllLevels al;

  template <class Uniform, class Reduce>
  RandomPyramid(int trial, int nlevel, std::array<int, 3> g, std::array<int, 3> t, bool drawn, bool vector,
                int radiusLo, int stride, int seedBase, Uniform uniform, Reduce reduce) {
    std::vector<std::array<int, 3>> factor;
    for (int l = 0; l < nlevel; l++) {
      if (l > 0) factor.push_back(reduce(g, t));
      auto f = std::make_unique<KernelFixture>();
      f->setGrid({g[0], g[1], g[2]}, 1, uniform(radiusLo, 6), 0.3, 0.5);
      f->addTrainingImage({t[0], t[1], t[2]}, noise(t[0] * t[1] * t[2], 3, seedBase + trial * 7 + l));
      for (int i = l; i < g[0] * g[1] * g[2]; i += stride) f->sim.img.var[i] = i % 3;
      f->spp.simType = vector ? SIM_VARIABLE_VECTOR : SIM_ONE_BY_ONE;
      f->finish(uniform(1, 3), 5 + l);
      f->ppNneigh = {uniform(1, 8)};
      lv.push_back(std::move(f));
    }
    KernelFixture &f0 = *lv[0];
    f0.in.npostProcessingPathMax = 2;
    f0.in.tolerance = 0.05;
    f0.in.postProcessingTolerance = 0.05;
    if (drawn) {
      f0.in.homothetyUsage = 2;
      for (int a = 0; a < 3; a++) {
        f0.hRange[a][0] = -0.4;
        f0.hRange[a][1] = 0.8;
      }
    }
    for (auto &f : lv) al.lv.push_back(f.get());
    al.factor = factor;
    al.finish(trial);
  }
};

}  // namespace ztest

#endif
