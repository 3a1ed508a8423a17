// The level simulators conditioned to a neighbouring level: the simulated level handed to the
// serial or the OpenMP frame of the node core as for a single level, its data event of two
// parts: the simulated level, gathered first, and the conditioning level, scored first, its
// window worked out from the level maps. The OpenMP frame gives each thread its own parts.
#include <memory>
#include <new>

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "nodecore/event_parts.hpp"
#include "nodecore/omp_frame.hpp"
#include "pyramid/level_sim_internal.hpp"
#include "pyramid/level_window.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

namespace zarn::detail::pyramid {

namespace {

// Why a conditioned call is refused before any work: a missing input, a missing image, then the
// skip counts of both levels, in this order, the last failing skip test giving the code.
int refusalCode(const ZARN_SIMINPUT *simInput, const ZARN_IMAGE *simImage, int nskipPath, int nskipCheck,
                const ZARN_IMAGE *condImage, int condNskipPath, int condNskipCheck) {
  if (simInput == nullptr) return -kErrSimInputNull;
  if (simImage == nullptr || condImage == nullptr) return -kErrMemoryNotAllocated;
  const int nvar = simImage->nvar, condNvar = condImage->nvar;
  int code = 0;
  if (nskipPath < 0 || nskipPath >= nvar) code = -kErrPyramidSimulationSingleLevelInvalidPath;
  if (nskipCheck < 0 || nskipCheck > nskipPath) code = -kErrPyramidSimulationSingleLevelInvalidCheck;
  if (condNskipPath < 0 || condNskipPath >= condNvar) code = -kErrPyramidSimulationSingleLevelInvalidPath;
  if (condNskipCheck < 0 || condNskipCheck > condNskipPath) code = -kErrPyramidSimulationSingleLevelInvalidCheck;
  return code;
}

// A proportion of inequality nodes outside [0, 1] for a checked variable.
int proportionCode(const double *prop, int from, int nvar) {
  for (int v = from; v < nvar; v++) {
    if (!(prop[v] >= 0.0)) return -kErrInvalidMaximalProportionNodesInequalitySmall;
    if (prop[v] > 1.0) return -kErrInvalidMaximalProportionNodesInequalityLarge;
  }
  return 0;
}

// The reduction factor and the training-image shifts of the conditioning level along axis a.
inline int factorOf(const CondLevel &c, int a) { return a == 0 ? c.kx : a == 1 ? c.ky : c.kz; }
inline const int *tiShiftOf(const CondLevel &c, int a) {
  return a == 0 ? c.tiShiftX : a == 1 ? c.tiShiftY : c.tiShiftZ;
}

// Parts of the data event of a conditioned level: the simulated level, then the conditioning one.
constexpr int kSimPart = 0, kCondPart = 1;

// The two parts of one thread's data event: their contexts, nodes and events, and the scratch
// of its scan. The scan writes the counterparts of every candidate and the limits of the
// events, so each thread's set sits on cache lines of its own: sets packed side by side made
// the threads of one call fight over those lines and slowed them below one thread.
struct alignas(64) PartSet {
  CoreContext cx[2];
  Node nd[2];
  Event ev[2];
  int cand[2];
  int fit[12];
};

// Window of the candidates of training image nd.t where both parts fit, axis by axis.
bool condWindow(const void *data, const EventParts &parts, const CoreContext &cx, const Node &nd, const Event &se,
                int first[3], int width[3]) {
  const CondLevel &c = *static_cast<const CondLevel *>(data);
  const int t = nd.t;
  const TiView &S = cx.ti[t], &P = parts.cx[kCondPart].ti[t];
  const Event &pe = parts.ev[kCondPart];
  const int nS[3] = {S.nx, S.ny, S.nz}, nP[3] = {P.nx, P.ny, P.nz};
  const LagRange sl[3] = {{se.xmin, se.xmax}, {se.ymin, se.ymax}, {se.zmin, se.zmax}};
  const LagRange pl[3] = {{pe.xmin, pe.xmax}, {pe.ymin, pe.ymax}, {pe.zmin, pe.zmax}};
  for (int a = 0; a < 3; a++) {
    // a shift moves the images apart only along an axis that is reduced
    const int k = factorOf(c, a), shift = k >= 2 ? tiShiftOf(c, a)[t] : 0;
    const TiWindow w = c.finer ? levelWindowCondToFine(nS[a], sl[a], nP[a], pl[a], k, shift)
                               : levelWindowCondToCoarse(nS[a], sl[a], nP[a], pl[a], k, shift);
    if (w.empty()) return false;
    first[a] = w.first;
    width[a] = w.width();
  }
  return true;
}

// The counterpart of the node in the conditioning level, through the node map.
void condLocate(const void *data, EventParts &parts, const Node &nd) {
  const CondLevel &c = *static_cast<const CondLevel *>(data);
  placeNode(parts.cx[kCondPart].grid, c.nodeMap[nd.i], parts.nd[kCondPart]);
}

// Arrays of the conditioning level a call reads, and its settings: -20 for a missing one,
// the code of a neighbour count below 1 or of a proportion outside [0, 1].
int checkCondLevel(const CondLevel &c, int nti, bool drawnTransform, int transformMode) {
  if (c.trainImage == nullptr || c.simImage->grid == nullptr || c.simImage->var == nullptr || c.nodeMap == nullptr ||
      c.tiNodeMap == nullptr || c.distanceType == nullptr || c.relativeDistanceFlag == nullptr ||
      c.powerLpDistance == nullptr || c.powerLpDistanceInv == nullptr || c.distanceThreshold == nullptr ||
      c.nneighboringNode == nullptr || c.neighboringNodeDensity == nullptr || c.conditioningWeightFactor == nullptr ||
      c.nodeStatus == nullptr || c.searchNeighborhood == nullptr || c.neighborOffset == nullptr ||
      c.neighborStart == nullptr || c.neighborhoodIndex == nullptr || c.searchNeighborhoodWeightUnifFlag == nullptr ||
      c.tiMissingCount == nullptr || (c.inequalityDataFlag && (c.ineqMin == nullptr || c.ineqMax == nullptr)) ||
      (!drawnTransform && transformMode == 0 && c.neighborOffsetTI == nullptr))
    return -kErrMemoryNotAllocated;
  const int nvar = c.simImage->nvar;
  if (!drawnTransform)
    for (int a = 0; a < 3; a++)
      if (factorOf(c, a) >= 2 && tiShiftOf(c, a) == nullptr) return -kErrMemoryNotAllocated;
  for (int t = 0; t < nti; t++) {
    const ZARN_IMAGE &T = c.trainImage[t];
    if (T.grid == nullptr || T.var == nullptr || T.nvar != nvar || c.tiMissingCount[t] == nullptr ||
        c.tiNodeMap[t] == nullptr)
      return -kErrMemoryNotAllocated;
  }
  for (int v = c.nskipCheck; v < nvar; v++)
    if (c.nneighboringNode[v] < 1) return -kErrInvalidMaximalNumberNeighboringNodesSmall;
  return c.maxPropInequalityNode != nullptr ? proportionCode(c.maxPropInequalityNode, c.nskipCheck, nvar) : 0;
}

// Simulates the level of arguments a and settings ls with the conditioning level c as the
// other part of its data events: by the serial frame, or in the OpenMP form by the OpenMP frame with
// its nth (checked) threads, each thread with its own parts (contexts, nodes, slots and scratch) over
// the same conditioning level, images and settings.
int simConditioned(SimForm form, const KernelArgs &a, const LevelSettings &ls, const CondLevel &c,
                   const WalkProgress &progress) {
  int err;
  if ((err = drawnRangeCode(form, ls.homothetyUsage, ls.rotationUsage)) != 0) return err;
  if ((err = checkCoreArgs(a, ls, form.transforms)) != 0) return err;
  if ((err = checkLevel(a, ls)) != 0) return err;
  if ((err = proportionCode(ls.maxPropInequalityNode, ls.nskipCheck, a.simImage->nvar)) != 0) return err;
  const int transformMode = (ls.homothetyUsage != 0) + 2 * (ls.rotationUsage != 0);
  if ((err = checkCondLevel(c, ls.ntrainImage, form.transforms, transformMode)) != 0) return err;

  const int nti = ls.ntrainImage, nvar = c.simImage->nvar;
  const ZARN_GRID *g = c.simImage->grid;
  const int nsets = form.threads();
  // a count below 1 is refused before the call; said here too, so that the compiler knows the
  // count of the arrays below positive
  if (nsets < 1) return -kErrInvalidNumberThreadsLessEqual;
  int64_t capacity = 0;
  for (int v = c.nskipCheck; v < nvar; v++) capacity += c.nneighboringNode[v];
  WorkArray<TiView> ti;
  WorkArray<VarSettings> var;
  WorkArray<real> invThreshold;
  WorkArray<const int *> tiMap;
  // per set of parts (one per thread): the buffers of the conditioning level's event, and its
  // parts on cache lines of their own
  std::unique_ptr<EventBuffers[]> buf(new (std::nothrow) EventBuffers[nsets]);
  std::unique_ptr<PartSet[]> sets(new (std::nothrow) PartSet[nsets]);
  std::unique_ptr<EventParts[]> parts(new (std::nothrow) EventParts[nsets]);
  if (!buf || !sets || !parts) return -kErrMemoryAllocationMalloc;
  for (int s = 0; s < nsets; s++) {
    if ((err = buf[s].alloc(nvar, capacity, &sets[s].ev[kCondPart])) != 0) return err;
    if (int e = aborted(a.progressMonitor)) return e;
  }
  if ((err = ti.allocCount(nti)) != 0 || (err = var.allocCount(nvar)) != 0 ||
      (err = invThreshold.allocCount(nvar)) != 0 || (err = tiMap.allocCount((int64_t)nti * 2)) != 0)
    return err;
  if (int e = aborted(a.progressMonitor)) return e;

  for (int t = 0; t < nti; t++) ti[t] = tiViewOf(c.trainImage[t], c.tiMissingCount[t]);
  for (int v = 0; v < nvar; v++) {
    VarSettings &vs = var[v];
    vs = VarSettings{};
    invThreshold[v] = 0.0;
    if (v < c.nskipCheck) continue;
    vs.distanceType = c.distanceType[v];
    vs.relative = c.relativeDistanceFlag[v] != 0;
    vs.power = c.powerLpDistance[v];
    vs.powerInv = c.powerLpDistanceInv[v];
    vs.conditioningWeight = c.conditioningWeightFactor[v];
    vs.maxPropIneq = c.maxPropInequalityNode != nullptr ? c.maxPropInequalityNode[v] : 1.0;
    invThreshold[v] = 1.0 / c.distanceThreshold[v];
  }
  ImageCopies copies;
  if ((err = copies.make(c.trainImage, ti.get(), nti, nvar, var.get())) != 0) return err;
  PassParams partPp[2];
  PassParams &ppc = partPp[kCondPart];
  ppc.nneighboringNode = c.nneighboringNode;
  ppc.neighboringNodeDensity = c.neighboringNodeDensity;
  ppc.invThreshold = invThreshold.get();
  ppc.mainPath = true;
  for (int t = 0; t < nti; t++) {
    tiMap[2 * t + kSimPart] = nullptr;
    tiMap[2 * t + kCondPart] = c.tiNodeMap[t];
  }
  // the simulated level draws its neighbours first; the conditioning level's error comes first
  static const int gatherOrder[2] = {kSimPart, kCondPart}, errorOrder[2] = {kCondPart, kSimPart};
  for (int s = 0; s < nsets; s++) {
    // the conditioning level is only read: its context has no claims
    CoreContext &pc = sets[s].cx[kCondPart];
    pc.grid = SimGridView{c.simImage->var, c.nodeStatus, g->nx, g->ny, g->nz, g->nxy, g->nxyz, nvar};
    pc.grid.nskipPath = c.nskipPath;
    pc.grid.nskipCheck = c.nskipCheck;
    pc.nb = NeighbourhoodView{c.searchNeighborhood, c.neighborOffset,    c.neighborOffsetTI,
                              c.neighborStart,      c.neighborhoodIndex, c.searchNeighborhoodWeightUnifFlag};
    pc.ti = ti.get();
    pc.nti = nti;
    pc.var = var.get();
    pc.inequality = c.inequalityDataFlag != 0;
    pc.ineqMin = c.ineqMin;
    pc.ineqMax = c.ineqMax;
    pc.pm = a.progressMonitor;
    pc.cb = a.progressCallback;
    EventParts &p = parts[s];
    p.n = 2;
    p.simulated = kSimPart;
    p.cx = sets[s].cx;
    p.pp = partPp;
    p.nd = sets[s].nd;
    p.ev = sets[s].ev;
    p.gatherOrder = gatherOrder;
    p.errorOrder = errorOrder;
    p.tiMap = tiMap.get();
    p.tiMapStride = 2;
    p.locateNode = condLocate;
    p.locateData = &c;
    p.window = condWindow;
    p.windowData = &c;
    p.cand = sets[s].cand;
    p.fit = sets[s].fit;
  }
  OmpRun run;
  run.threadParts = parts.get();
  return runGridFrame(form, a, &ls, progress, run);
}

// The arguments a and settings ls of the simulated level, past the refusals: its head, the
// thread count unless the caller checked it (countChecked), then the rest; 0 or the first code.
int condLevelArgs(SimForm form, bool countChecked, KernelArgs &a, LevelSettings &ls, const SingleLevelArgs &level) {
  if (int e = levelHeadCode(level)) return e;
  if (int e = countChecked ? 0 : threadCountCode(form.threads())) return e;
  return levelArgsPastHead(a, ls, level);
}

// The two conditioned simulators, the thread count checked unless countChecked.
int condToCoarse(SimForm form, const CondToCoarseArgs &p, bool countChecked) {
  const SingleLevelArgs &level = p.level;
  int err;
  if ((err = refusalCode(level.simInput, level.simImage, level.nskipPath, level.nskipCheck, p.cond.simImage,
                         p.cond.nskipPath, p.cond.nskipCheck)) != 0)
    return err;
  KernelArgs a;
  LevelSettings ls;
  if ((err = condLevelArgs(form, countChecked, a, ls, level)) != 0) return err;
  CondLevel c = p.cond;
  c.finer = false;
  // the coarser level has no inequality data
  c.maxPropInequalityNode = nullptr;
  c.inequalityDataFlag = FALSE;
  return simConditioned(form, a, ls, c, WalkProgress{level.nnodeDone, level.nnodeTotal});
}

int condToFine(SimForm form, const CondToFineArgs &p, bool countChecked) {
  int err;
  if ((err = refusalCode(p.level.simInput, p.level.simImage, p.level.nskipPath, p.level.nskipCheck, p.cond.simImage,
                         p.cond.nskipPath, p.cond.nskipCheck)) != 0)
    return err;
  // the simulated level has no inequality data: every proportion passes
  WorkArray<double> noProportion;
  if ((err = noProportion.allocCount(p.level.simImage->nvar)) != 0) return err;
  for (int v = 0; v < p.level.simImage->nvar; v++) noProportion[v] = 1.0;
  // nor output maps
  SingleLevelArgs level = p.level;
  level.errorImage = level.tiGridNodeIndexImage = level.tiIndexImage = nullptr;
  level.maxPropInequalityNode = noProportion.get();
  level.inequalityDataFlag = FALSE;
  level.ineqMin = level.ineqMax = nullptr;
  KernelArgs a;
  LevelSettings ls;
  if ((err = condLevelArgs(form, countChecked, a, ls, level)) != 0) return err;
  ls.flagRule = FlagCodec::kStepA;
  CondLevel c = p.cond;
  c.finer = true;
  // without a proportion array every checked variable of the conditioning level is refused
  if (c.maxPropInequalityNode == nullptr) return -kErrMemoryNotAllocated;
  return simConditioned(form, a, ls, c, WalkProgress{level.nnodeDone, level.nnodeTotal});
}

}  // namespace

int simCondToCoarse(SimForm form, const CondToCoarseArgs &p) { return condToCoarse(form, p, true); }
int simCondToFine(SimForm form, const CondToFineArgs &p) { return condToFine(form, p, true); }
int exportedCondToCoarse(SimForm form, const CondToCoarseArgs &p) { return condToCoarse(form, p, false); }
int exportedCondToFine(SimForm form, const CondToFineArgs &p) { return condToFine(form, p, false); }

// The exported lists into the records of the names below, entry by entry as their pairing
// tables name them.
CondToCoarseArgs condToCoarseOf(ZARN_PARAMS(ZARN_LEVEL_COND_TO_COARSE)) {
  CondToCoarseArgs r{};
  ZARN_FILL_PAIRS(r.level, ZARN_LEVEL_HEAD_PAIRS);
  ZARN_FILL_PAIRS(r.cond, ZARN_LEVEL_COND_COARSE_PAIRS);
  ZARN_FILL_PAIRS(r.level, ZARN_LEVEL_TAIL_PAIRS);
  return r;
}

CondToFineArgs condToFineOf(ZARN_PARAMS(ZARN_LEVEL_COND_TO_FINE)) {
  CondToFineArgs r{};
  ZARN_FILL_PAIRS(r.level, ZARN_LEVEL_COND_FINE_LEVEL_PAIRS);
  ZARN_FILL_PAIRS(r.cond, ZARN_LEVEL_COND_FINE_PAIRS);
  ZARN_FILL_PAIRS(r.level, ZARN_LEVEL_TAIL_PAIRS);
  return r;
}

}  // namespace zarn::detail::pyramid

using zarn::detail::SimForm;
using zarn::detail::pyramid::condToCoarseOf;
using zarn::detail::pyramid::condToFineOf;
using zarn::detail::pyramid::exportedCondToCoarse;
using zarn::detail::pyramid::exportedCondToFine;

extern "C" int ZARNSimPyramidLevelCondToCoarse(ZARN_PARAMS(ZARN_LEVEL_COND_TO_COARSE)) {
  zarn::detail::RefusalCall call;
  return exportedCondToCoarse(SimForm::serial(false), condToCoarseOf(ZARN_ARGS(ZARN_LEVEL_COND_TO_COARSE)));
}

extern "C" int ZARNSimPyramidLevelCondToCoarseWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_COND_TO_COARSE)) {
  zarn::detail::RefusalCall call;
  return exportedCondToCoarse(SimForm::serial(true), condToCoarseOf(ZARN_ARGS(ZARN_LEVEL_COND_TO_COARSE)));
}

extern "C" int ZARNSimPyramidLevelCondToFine(ZARN_PARAMS(ZARN_LEVEL_COND_TO_FINE)) {
  zarn::detail::RefusalCall call;
  return exportedCondToFine(SimForm::serial(false), condToFineOf(ZARN_ARGS(ZARN_LEVEL_COND_TO_FINE)));
}

extern "C" int ZARNSimPyramidLevelCondToFineWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_COND_TO_FINE)) {
  zarn::detail::RefusalCall call;
  return exportedCondToFine(SimForm::serial(true), condToFineOf(ZARN_ARGS(ZARN_LEVEL_COND_TO_FINE)));
}
