// The set-up the single-grid kernels share.
#include "sim/kernel_setup.hpp"

#include "core/error_codes.hpp"

using namespace zarn::codes;

namespace zarn::detail::sim {

// Turns the raw arguments of one kernel call into the checked settings, views and buffers that a
// single-grid simulation pass reads. The order matters: begin sets the counts that alloc sizes its
// buffers from, fill writes into those buffers and links them to the core context, and mainPass
// and then postPass derive the limits of each pass. Both passes share the same threshold and
// scan-limit buffers. Functions that can fail return 0 or an error code, and the context borrows
// its pointers, so the setup and the arguments must outlive it.
int checkKernelArgs(const KernelArgs &a, bool drawnTransform) {
  if (a.trainImage == nullptr || a.simImage == nullptr || a.simImage->grid == nullptr || a.simImage->var == nullptr ||
      a.nodeStatus == nullptr || a.path == nullptr || a.searchNeighborhood == nullptr || a.neighborOffset == nullptr ||
      a.neighborStart == nullptr || a.neighborhoodIndex == nullptr || a.searchNeighborhoodWeightUnifFlag == nullptr ||
      a.tiMissingCount == nullptr || a.progressMonitor == nullptr || a.simInput->simAndPathParameters == nullptr)
    return -kErrMemoryNotAllocated;
  const ZARN_SIMINPUT *in = a.simInput;
  const bool vectorMain = in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  // Bit 1 stands for homothety and bit 2 for rotation, whatever the non-zero usage value. A
  // homothety usage of 2 with a rotation usage of 1 gives 3.
  const int transformMode = (in->homothetyUsage != 0) + 2 * (in->rotationUsage != 0);
  // the node counts of the training images are measured for variable-vector runs only
  if ((vectorMain && (a.vectorPath == nullptr || a.tiNodeMissingCount == nullptr)) ||
      (!drawnTransform && transformMode == 0 && a.neighborOffsetTI == nullptr) ||
      (a.inequalityDataFlag && (a.ineqMin == nullptr || a.ineqMax == nullptr)))
    return -kErrMemoryNotAllocated;
  return 0;
}

int progressResult(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int done, double step) {
  // A realization count of 0 or less is taken as 1, which avoids a division by zero below.
  const int nreal = pm->nrealization > 0 ? pm->nrealization : 1;
  // Overall progress in whole percent, rounded down. With done = 50, step = 0.01, current
  // realization 1 and 4 realizations, (0.5 + 1) * 100 / 4 = 37.5 gives 37.
  const int q = (int)(((double)done * step + pm->currentRealization) * 100.0 / nreal);
  // The callback runs when the percentage has grown, not at each node. Its result is handed back
  // to the caller; without a callback the result is 0.
  if (pm->allRealizationProgress >= q) return 0;
  pm->allRealizationProgress = q;
  return cb != nullptr ? cb(pm) : 0;
}

// Adds up, per variable, the larger of the main and post-processing neighbour counts, so one event
// buffer fits both passes. Counts of 10 and 20 against 15 and 5 give 15 + 20 = 35. Needs nvar and
// post from begin.
int KernelSetup::eventCapacity(const KernelArgs &a) const {
  int64_t capacity = 0;
  for (int v = 0; v < nvar; v++) {
    int n = a.simInput->nneighboringNode[v];
    if (post && a.simInput->postProcessingNneighboringNode[v] > n) n = a.simInput->postProcessingNneighboringNode[v];
    capacity += n;
  }
  return (int)capacity;
}

void KernelSetup::begin(const KernelArgs &a) {
  const ZARN_SIMINPUT *in = a.simInput;
  vectorMain = in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  transformMode = (in->homothetyUsage != 0) + 2 * (in->rotationUsage != 0);
  nvar = a.simImage->nvar;
  nxyz = a.simImage->grid->nxyz;
  nti = in->ntrainImage;
  post = in->npostProcessingPathMax != 0;
  mainPath = vectorMain ? a.vectorPath : a.path;
  mainLength = vectorMain ? a.vectorPathLength : a.pathLength;
  mainStart = vectorMain ? a.vectorPathStart : a.pathStart;
  // Entries before mainStart are not counted as work for this pass.
  nodeCount = mainLength - mainStart;
  // Share of one node in the pass, as progressResult expects it: 250 nodes give 0.004. An empty
  // path gives 0 instead of a division by zero.
  step = nodeCount > 0 ? 1.0 / nodeCount : 0.0;
}

int KernelSetup::alloc(const KernelArgs &a) {
  int err;
  // The chain stops at the first failed allocation and leaves its code in err. The sizes come from
  // begin, which must have run.
  if ((err = ti.allocCount(nti)) != 0 || (err = var.allocCount(nvar)) != 0 || (err = invThreshold.allocCount(nvar)) != 0 ||
      (err = scanLimit.alloc(nti, nvar)) != 0)
    return err;
  if (a.progressMonitor->abortedJobFlag) return -kErrAbortedJob;
  // The statistics arrays, one entry per training image, are needed for a report alone. stats
  // points into buffers owned by this object and is valid as long as they are.
  if (a.report != nullptr) {
    if ((err = nsim.allocCount(nti)) || (err = nmarg.allocCount(nti)) || (err = nabove.allocCount(nti)) ||
        (err = scanMin.allocCount(nti)) || (err = scanMax.allocCount(nti)) || (err = errMin.allocCount(nti)) ||
        (err = errMax.allocCount(nti)) || (err = errSum.allocCount(nti)) || (err = scanSum.allocCount(nti)))
      return err;
    stats = PassStats{nsim.get(),   nmarg.get(),  nabove.get(), scanMin.get(), scanMax.get(),
                      errMin.get(), errMax.get(), errSum.get(), scanSum.get(), true};
  }
  return 0;
}

// Single-precision copies of the images that are not the simulation grid, for the tight scan
// of a single categorical variable, when every value converts exactly; NULL otherwise.
int KernelSetup::makeFloatCopies(const ZARN_IMAGE *trainImage) {
  // From here on nvar is 1, so the loops over v run once and the offsets built from v are 0.
  if (nvar != 1) return 0;
  int64_t total = 0;
  for (int t = 0; t < nti; t++)
    if (!ti[t].isSimGrid) total += (int64_t)nvar * ti[t].nxyz;
  bool anyCategorical = false;
  for (int v = 0; v < nvar; v++) anyCategorical = anyCategorical || var[v].distanceType == 0;
  if (total == 0 || !anyCategorical) return 0;
  int err;
  // One block holds the copies of all eligible images, and a second table holds one pointer per
  // image and variable.
  if ((err = tiFloat.allocCount(total)) != 0 || (err = tiFloatVar.allocCount((int64_t)nti * nvar)) != 0) return err;
  float *next = tiFloat.get();
  for (int t = 0; t < nti; t++) {
    TiView &tv = ti[t];
    if (tv.isSimGrid) continue;
    for (int v = 0; v < nvar; v++) {
      const real *src = trainImage[t].var + (size_t)v * tv.nxyz;
      bool exact = var[v].distanceType == 0;
      // Stops at the first value that a float cannot hold exactly. What has been copied by then
      // stays in the block, but no pointer refers to it.
      for (int i = 0; i < tv.nxyz && exact; i++) {
        exact = fitsFloatExactly(src[i]);
        if (exact) next[i] = (float)src[i];
      }
      // A null entry marks an image without an exact copy.
      tiFloatVar[(size_t)t * nvar + v] = exact ? next : nullptr;
      // Moves on by a full image even when the copy was given up, which keeps the layout in step
      // with the size summed in total.
      next += tv.nxyz;
    }
    tv.valFloat = tiFloatVar.get() + (size_t)t * nvar;
  }
  return 0;
}

// Needs begin and alloc first, since it writes into ti and var. An error can leave the context
// partly filled, so it must not be used then.
int KernelSetup::fill(const KernelArgs &a, bool drawnTransform, CoreContext &cx) {
  const ZARN_SIMINPUT *in = a.simInput;
  for (int t = 0; t < nti; t++) {
    const ZARN_IMAGE &T = a.trainImage[t];
    if (T.grid == nullptr || T.var == nullptr || a.tiMissingCount[t] == nullptr) return -kErrMemoryNotAllocated;
    TiView &tv = ti[t];
    // Starts from default values, so nothing remains from an earlier fill.
    tv = TiView{};
    tv.val = T.var;
    tv.nx = T.grid->nx;
    tv.ny = T.grid->ny;
    tv.nz = T.grid->nz;
    tv.nxy = T.grid->nxy;
    tv.nxyz = T.grid->nxyz;
    tv.missingCount = a.tiMissingCount[t];
    tv.nodeMissingCount = a.tiNodeMissingCount != nullptr ? a.tiNodeMissingCount[t] : 0;
    tv.nodeMissingFlag = a.tiNodeMissingFlag != nullptr ? a.tiNodeMissingFlag[t] : nullptr;
    tv.isSimGrid = in->simGridAsTiFlag != nullptr && in->simGridAsTiFlag[t];
    // The flags are required in a variable-vector run when the image has nodes with missing
    // values; with a count of 0 they may be null.
    if (vectorMain && tv.nodeMissingCount > 0 && tv.nodeMissingFlag == nullptr) return -kErrMemoryNotAllocated;
  }
  for (int v = 0; v < nvar; v++) {
    VarSettings &vs = var[v];
    vs = VarSettings{};
    vs.distanceType = in->distanceType[v];
    vs.relative = in->relativeDistanceFlag[v] != 0;
    vs.power = in->powerLpDistance[v];
    vs.powerInv = in->powerLpDistanceInv[v];
    vs.conditioningWeight = in->conditioningWeightFactor[v];
    vs.maxPropIneq = in->maxPropInequalityNode[v];
    vs.blockData = in->blockData != nullptr && in->blockData[v].blockDataUsage != 0;
    // Relative distances need the means of both the training images and the data. Combined with
    // block data they also need the block targets and node lists.
    if (vs.relative && (a.tiMean == nullptr || a.dataMean == nullptr)) return -kErrMemoryNotAllocated;
    if (vs.relative && vs.blockData &&
        (a.blockTarget == nullptr || a.blockNodeStart == nullptr || a.blockNodeList == nullptr))
      return -kErrMemoryNotAllocated;
  }
  int err;
  if ((err = makeFloatCopies(a.trainImage)) != 0) return err;
  // Looks at the abort flag again after the float copies, which may have gone through whole
  // images.
  if (a.progressMonitor->abortedJobFlag) return -kErrAbortedJob;

  const ZARN_GRID *sg = a.simImage->grid;
  cx.grid = SimGridView{a.simImage->var, a.nodeStatus, sg->nx, sg->ny, sg->nz, sg->nxy, nxyz, nvar};
  cx.ti = ti.get();
  cx.nti = nti;
  cx.pdfTrainImage = in->pdfTrainImage;
  // With several training images the pdf image is required; with one it may be null.
  if (nti > 1 && (cx.pdfTrainImage == nullptr || cx.pdfTrainImage->var == nullptr)) return -kErrMemoryNotAllocated;
  cx.nb = NeighbourhoodView{a.searchNeighborhood, a.neighborOffset,    a.neighborOffsetTI,
                            a.neighborStart,      a.neighborhoodIndex, a.searchNeighborhoodWeightUnifFlag};
  cx.var = var.get();
  cx.block = BlockView{a.blockTarget, a.blockNodeStart, a.blockNodeList};
  cx.dataMean = a.dataMean;
  cx.tiMean = a.tiMean;
  cx.inequality = a.inequalityDataFlag != 0;
  cx.ineqMin = a.ineqMin;
  cx.ineqMax = a.ineqMax;
  cx.vectorPath = vectorMain;
  cx.pm = a.progressMonitor;
  cx.cb = a.progressCallback;
  cx.transformMode = transformMode;
  // The tables put the x, y, z ratios and the azimuth, dip, plunge angles in the order of k, so
  // one loop can check and link them. Images, values and flags must keep the same order.
  const ZARN_IMAGE *hImg[3] = {a.hxImage, a.hyImage, a.hzImage};
  const real *hVal[3] = {a.hxValue, a.hyValue, a.hzValue};
  const BOOLEAN hFlag[3] = {in->homothetyXRatioImageFlag, in->homothetyYRatioImageFlag, in->homothetyZRatioImageFlag};
  const ZARN_IMAGE *aImg[3] = {a.azimuthImage, a.dipImage, a.plungeImage};
  const real *aVal[3] = {a.azimuthValue, a.dipValue, a.plungeValue};
  const BOOLEAN aFlag[3] = {in->rotationAzimuthImageFlag, in->rotationDipImageFlag, in->rotationPlungeImageFlag};
  // a range holds two numbers: two image variables
  const int hCount = drawnTransform && in->homothetyUsage == 2 ? 2 : 1;
  const int aCount = drawnTransform && in->rotationUsage == 2 ? 2 : 1;
  for (int k = 0; k < 3; k++) {
    if (transformMode & 1) {
      // The conditional applies to the whole test: with the image flag set, an image with at least
      // hCount variables is required, otherwise the value pointer is.
      if (hFlag[k] ? hImg[k] == nullptr || hImg[k]->nvar < hCount : hVal[k] == nullptr) return -kErrMemoryNotAllocated;
      cx.hImage[k] = hFlag[k] ? hImg[k] : nullptr;
      cx.hValue[k] = hVal[k];
    }
    if (transformMode & 2) {
      if (aFlag[k] ? aImg[k] == nullptr || aImg[k]->nvar < aCount : aVal[k] == nullptr) return -kErrMemoryNotAllocated;
      cx.angleImage[k] = aFlag[k] ? aImg[k] : nullptr;
      cx.angleValue[k] = aVal[k];
    }
  }
  // These output maps are optional; a null pointer means that the map was not supplied.
  maps.error = a.errorImage != nullptr ? a.errorImage->var : nullptr;
  maps.tiNode = a.tiGridNodeIndexImage != nullptr ? a.tiGridNodeIndexImage->var : nullptr;
  maps.tiIndex = a.tiIndexImage != nullptr ? a.tiIndexImage->var : nullptr;
  return 0;
}

PassParams KernelSetup::mainPass(const KernelArgs &a) {
  const ZARN_SIMINPUT *in = a.simInput;
  // Stores reciprocals, so a threshold of 0.05 becomes 20.
  for (int v = 0; v < nvar; v++) invThreshold[v] = 1.0 / in->distanceThreshold[v];
  setScanLimits(scanLimit.get(), ti.get(), nti, nvar, in->maxScanFraction);
  // Called for the main pass and not in postPass.
  restartStats(a);
  PassParams pp;
  pp.nneigh = in->nneighboringNode;
  pp.density = in->neighboringNodeDensity;
  pp.invThreshold = invThreshold.get();
  pp.scanLimit = scanLimit.get();
  pp.tolerance = in->tolerance;
  pp.mainPath = true;
  return pp;
}

// Overwrites the threshold and scan-limit buffers that the main parameters also point to. The main
// pass must therefore be finished before this call, and mainPass must be called again before
// another one.
PassParams KernelSetup::postPass(const KernelArgs &a, const PassParams &main) {
  const ZARN_SIMINPUT *in = a.simInput;
  for (int v = 0; v < nvar; v++) invThreshold[v] = 1.0 / in->postProcessingDistanceThreshold[v];
  setScanLimits(scanLimit.get(), ti.get(), nti, nvar, in->postProcessingMaxScanFraction);
  // The copy keeps the buffer pointers, which now lead to the post-processing values. Fields not
  // replaced below keep their main-pass setting.
  PassParams pp = main;
  pp.nneigh = in->postProcessingNneighboringNode;
  pp.density = in->postProcessingNeighboringNodeDensity;
  pp.tolerance = in->postProcessingTolerance;
  pp.mainPath = false;
  pp.warnEmptyWindow = 39;
  pp.warnNoCandidate = 21;
  pp.warnBounds = 71;
  return pp;
}

// Sets up the constraint terms whose flags are on and leaves the others untouched. The first error
// ends it, so later terms may not be set up. The context must already have been filled.
int initConstraintTerms(ConstraintTerms &terms, const KernelArgs &a, const CoreContext &cx, const Event &ev) {
  const ZARN_SIMINPUT *in = a.simInput;
  int err;
  if (a.probabilityConstraintUsed) {
    if (in->softProbability == nullptr) return -kErrMemoryNotAllocated;
    // The arrays are matched by position, so their order must follow the declaration of
    // ProbabilityArrays. The block arrays and labels below depend on order in the same way.
    const ProbabilityArrays pa{a.softProbTiClassMap,      a.softProbTiPdf,          a.softProbSimClassMap,
                               a.softProbSimClassCount,   a.softProbSimCount,       a.softProbOptLowerWidth,
                               a.softProbOptUpperWidth,   a.softProbOptLowerWidthMap, a.softProbOptUpperWidthMap};
    if ((err = terms.get<ProbabilityTerm>().init(cx, in->softProbability, pa)) != 0) return err;
  }
  if (a.blockDataUsed) {
    if (in->blockData == nullptr) return -kErrMemoryNotAllocated;
    const BlockArrays ba{a.blockTarget, a.blockTolLow,    a.blockTolHigh,  a.blockSum, a.blockCount,
                         a.blockNodeStart, a.blockNodeList, a.blockSD, a.tiSD};
    if ((err = terms.get<BlockDataTerm>().init(cx, ev, in->blockData, ba)) != 0) return err;
  }
  if (a.connectivityCheckUsed) {
    const ConnectivityLabels labels{a.tiRefLabel, a.tiRefClassLabelStart, a.connectSimLabelMax, a.connectSimLabelMap,
                                    a.connectSimClassIdMap};
    if ((err = terms.get<ConnectivityTerms>().init(in, cx, ev, labels)) != 0) return err;
  }
  return 0;
}

}  // namespace zarn::detail::sim
