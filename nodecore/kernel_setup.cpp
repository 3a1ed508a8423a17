// The set-up every kernel shares.
#include "nodecore/kernel_setup.hpp"

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"

using namespace zarn::codes;

namespace zarn::detail::sim {

// The null test has to come first: settingsOf reads simType through simAndPathParameters, so
// building the settings from an input without it would dereference a null pointer.
int checkKernelArgs(const KernelArgs &a, bool drawnTransform) {
  if (a.simInput->simAndPathParameters == nullptr) return -kErrMemoryNotAllocated;
  return checkCoreArgs(a, settingsOf(*a.simInput), drawnTransform);
}

// Tests only the pointers themselves. What the arrays hold per image, such as the grid or missing
// counts of training image t, is tested in fill, and so are arrays needed only by some variables,
// such as the means for a relative distance.
int checkCoreArgs(const KernelArgs &a, const LevelSettings &ls, bool drawnTransform) {
  if (a.trainImage == nullptr || a.simImage == nullptr || a.simImage->grid == nullptr || a.simImage->var == nullptr ||
      a.nodeStatus == nullptr || a.path == nullptr || a.searchNeighborhood == nullptr || a.neighborOffset == nullptr ||
      a.neighborStart == nullptr || a.neighborhoodIndex == nullptr || a.searchNeighborhoodWeightUnifFlag == nullptr ||
      a.tiMissingCount == nullptr || a.progressMonitor == nullptr)
    return -kErrMemoryNotAllocated;
  // The flags of the simulation grid as training image, the pdf image and the block data are left
  // out of this test because they may be null: fill reads a null flag array or block data as
  // "none", and asks for the pdf image only with several training images.
  if (ls.distanceType == nullptr || ls.relativeDistanceFlag == nullptr || ls.powerLpDistance == nullptr ||
      ls.powerLpDistanceInv == nullptr || ls.distanceThreshold == nullptr || ls.nneighboringNode == nullptr ||
      ls.neighboringNodeDensity == nullptr || ls.conditioningWeightFactor == nullptr ||
      ls.maxPropInequalityNode == nullptr || ls.maxScanFraction == nullptr)
    return -kErrMemoryNotAllocated;
  // These arrays are read by eventCapacity and beginPass only for post-processing, so a run with a
  // path maximum of 0 may leave them null.
  if (ls.npostProcessingPathMax != 0 &&
      (ls.postProcessingDistanceThreshold == nullptr || ls.postProcessingNneighboringNode == nullptr ||
       ls.postProcessingNeighboringNodeDensity == nullptr || ls.postProcessingMaxScanFraction == nullptr))
    return -kErrMemoryNotAllocated;
  // Bit 0 stands for homothety and bit 1 for rotation: 0 is neither, 1 homothety alone, 2 rotation
  // alone, 3 both. Only mode 0 without drawn transforms needs the ready-made image offsets tested
  // below.
  const int transformMode = (ls.homothetyUsage != 0) + 2 * (ls.rotationUsage != 0);
  // the node counts of the training images are measured for variable-vector runs only
  if ((ls.vectorPath && (a.vectorPath == nullptr || a.tiNodeMissingCount == nullptr)) ||
      (!drawnTransform && transformMode == 0 && a.neighborOffsetTI == nullptr) ||
      (a.inequalityDataFlag && (a.ineqMin == nullptr || a.ineqMax == nullptr)))
    return -kErrMemoryNotAllocated;
  return 0;
}

// Copies the array pointers, not the arrays, so the result is valid only as long as the arrays of
// the input. nskipPath, nskipCheck and flagRule keep their defaults: no variable is skipped and
// the statuses follow the grid rule.
LevelSettings settingsOf(const ZARN_SIMINPUT &in) {
  LevelSettings ls;
  ls.ntrainImage = in.ntrainImage;
  ls.simGridAsTiFlag = in.simGridAsTiFlag;
  ls.pdfTrainImage = in.pdfTrainImage;
  ls.vectorPath = in.simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  ls.homothetyUsage = in.homothetyUsage;
  ls.rotationUsage = in.rotationUsage;
  // Gathers the separately named flags in the order x, y, z and azimuth, dip, plunge, which must
  // match the order of the image and value arrays that fill indexes with the same k.
  const BOOLEAN h[3] = {in.homothetyXRatioImageFlag, in.homothetyYRatioImageFlag, in.homothetyZRatioImageFlag};
  const BOOLEAN r[3] = {in.rotationAzimuthImageFlag, in.rotationDipImageFlag, in.rotationPlungeImageFlag};
  for (int k = 0; k < 3; k++) {
    ls.homothetyImageFlag[k] = h[k];
    ls.rotationImageFlag[k] = r[k];
  }
  ls.distanceType = in.distanceType;
  ls.relativeDistanceFlag = in.relativeDistanceFlag;
  ls.powerLpDistance = in.powerLpDistance;
  ls.powerLpDistanceInv = in.powerLpDistanceInv;
  ls.distanceThreshold = in.distanceThreshold;
  ls.postProcessingDistanceThreshold = in.postProcessingDistanceThreshold;
  ls.nneighboringNode = in.nneighboringNode;
  ls.postProcessingNneighboringNode = in.postProcessingNneighboringNode;
  ls.neighboringNodeDensity = in.neighboringNodeDensity;
  ls.postProcessingNeighboringNodeDensity = in.postProcessingNeighboringNodeDensity;
  ls.conditioningWeightFactor = in.conditioningWeightFactor;
  ls.maxPropInequalityNode = in.maxPropInequalityNode;
  ls.blockData = in.blockData;
  ls.maxScanFraction = in.maxScanFraction;
  ls.postProcessingMaxScanFraction = in.postProcessingMaxScanFraction;
  ls.npostProcessingPathMax = in.npostProcessingPathMax;
  ls.tolerance = in.tolerance;
  ls.postProcessingTolerance = in.postProcessingTolerance;
  return ls;
}

// Takes the larger of the two counts per variable before summing, so one event buffer serves both
// kinds of pass. With main counts 12 and 5 and post-processing counts 8 and 10 it gives 12 + 10 =
// 22, where the passes alone need 17 and 18. Relies on ls, nvar and post, hence on begin.
int64_t KernelSetup::eventCapacity(const KernelArgs &a) const {
  int64_t capacity = 0;
  for (int v = ls.nskipCheck; v < nvar; v++) {
    int n = ls.nneighboringNode[v];
    if (post && ls.postProcessingNneighboringNode[v] > n) n = ls.postProcessingNneighboringNode[v];
    capacity += n;
  }
  return capacity;
}

// Must run before the other methods, which take their sizes and settings from the fields set here.
// It reads through simImage and its grid without testing them, so the arguments have to be checked
// beforehand.
void KernelSetup::begin(const KernelArgs &a, const LevelSettings &settings) {
  ls = settings;
  vectorMain = ls.vectorPath;
  transformMode = (ls.homothetyUsage != 0) + 2 * (ls.rotationUsage != 0);
  nvar = a.simImage->nvar;
  nxyz = a.simImage->grid->nxyz;
  // The cast comes before the product so that it is computed in 64 bits. With 3 variables, 1 of
  // them skipped by the path, and 1000 nodes, there are 2000 entries.
  nstatus = (int64_t)(nvar - ls.nskipPath) * nxyz;
  nti = ls.ntrainImage;
  post = ls.npostProcessingPathMax != 0;
  mainPath = vectorMain ? a.vectorPath : a.path;
  mainLength = vectorMain ? a.vectorPathLength : a.pathLength;
  mainStart = vectorMain ? a.vectorPathStart : a.pathStart;
  // Positions before mainStart are not counted: a length of 1000 starting at 200 leaves 800 nodes
  // and a step of 0.00125. The test below avoids a division by zero when nothing is left.
  nodeCount = mainLength - mainStart;
  step = nodeCount > 0 ? 1.0 / nodeCount : 0.0;
}

// Stops at the first failure and returns its code. The statistics are allocated under the same
// condition, a report, as restartStats uses to reset them.
int KernelSetup::alloc(const KernelArgs &a) {
  int err;
  if ((err = ti.allocCount(nti)) != 0 || (err = var.allocCount(nvar)) != 0 || (err = invThreshold.allocCount(nvar)) != 0 ||
      (err = scanLimit.alloc(nti, nvar)) != 0)
    return err;
  if (int e = aborted(a.progressMonitor)) return e;
  if (a.report != nullptr && (err = statsStore.alloc(nti, stats)) != 0) return err;
  return 0;
}

// Works in three stages, each building on the one before: float copies, byte codes of the
// categorical copies, then bitmaps of the codes. Each stage sizes one buffer for all images and
// cuts it up with a moving pointer, so the sizing and the advances must agree. The views of ti
// must already hold nxyz and isSimGrid, and vs the distance types.
int ImageCopies::make(const ZARN_IMAGE *image, TiView *ti, int nti, int nvar, const VarSettings *vs) {
  const bool lanes = scanLaneForm() != LaneForm::kScalar;
  // the lanes read every distance but the L-p one; the serial loop only the tight categorical
  // scan; every categorical variable is coded from its copy
  auto copied = [&](int v) {
    // Type 0 is copied in every form, types 1, 2 and 4 only when the scan runs in lanes, and any
    // other type not at all.
    const int type = vs[v].distanceType;
    return type == 0 || (lanes && (type == 1 || type == 2 || type == 4));
  };
  // Room is counted for every variable, copied or not: two images of 100 and 50 nodes with 3
  // variables take 300 + 150 = 450 floats.
  int64_t total = 0;
  for (int t = 0; t < nti; t++)
    if (!ti[t].isSimGrid) total += (int64_t)nvar * ti[t].nxyz;
  bool anyCopied = false;
  for (int v = 0; v < nvar; v++) anyCopied = anyCopied || copied(v);
  if (total == 0 || !anyCopied) return 0;
  int err;
  if ((err = value.allocCount(total)) != 0 || (err = var.allocCount((int64_t)nti * nvar)) != 0) return err;
  float *next = value.get();
  for (int t = 0; t < nti; t++) {
    TiView &tv = ti[t];
    if (tv.isSimGrid) continue;
    for (int v = 0; v < nvar; v++) {
      const real *src = image[t].var + (size_t)v * tv.nxyz;
      // Starts false for a variable that no scan reads, which skips the loop and leaves a null
      // entry. Otherwise the loop ends at the first value that a float can't hold exactly; the
      // part already written stays in the buffer but nothing points to it.
      bool exact = copied(v);
      for (int i = 0; i < tv.nxyz && exact; i++) {
        exact = fitsFloatExactly(src[i]);
        if (exact) next[i] = (float)src[i];
      }
      var[(size_t)t * nvar + v] = exact ? next : nullptr;
      // Advances after a rejected variable too, in step with the count in total; the next variable
      // then starts at its own slot.
      next += tv.nxyz;
    }
    tv.valFloat = var.get() + (size_t)t * nvar;
  }
  // byte codes of the exact copies, for the scan of a single variable in rows of codes and the
  // counting on their bitmaps, for the errors in lanes whose rows count a term of any variable,
  // and for the categorical term beside others whose long scans are counted (every form: the
  // serial loop counts long scans too)
  if ((err = code.allocCount(total + (int64_t)nti * nvar * kCodePadding)) != 0 ||
      (err = codeValue.allocCount((int64_t)nti * nvar * kMaxCodes)) != 0 ||
      (err = codes.allocCount((int64_t)nti * nvar)) != 0)
    return err;
  uint8_t *at = code.get();
  for (int t = 0; t < nti; t++) {
    TiView &tv = ti[t];
    if (tv.isSimGrid) continue;
    for (int v = 0; v < nvar; v++) {
      // One index for var, codes and the value tables: image t is the row, variable v the column.
      // Rows of simulation-grid images exist but are skipped by all loops here.
      const size_t q = (size_t)t * nvar + v;
      CategoryCodes &c = codes[q];
      c = CategoryCodes{};
      real *values = codeValue.get() + q * kMaxCodes;
      // Codes are made only from an exact float copy. If there is none or the coding fails, c.code
      // keeps the default just assigned, and the bitmap loops below pass over entries whose code
      // is null.
      if (var[q] != nullptr && vs[v].distanceType == 0 &&
          makeCategoryCodes(var[q], tv.nxyz, at, values, &c.count, c.miss)) {
        c.code = at;
        c.value = values;
      }
      // Each slot has its own padding after the nodes, which the allocation counts as kCodePadding
      // for each image and variable.
      at += tv.nxyz + kCodePadding;
    }
    tv.codes = codes.get() + (size_t)t * nvar;
  }
  // the bitmaps of the codes, made once for the counting of long scans: of a single variable,
  // or of a categorical term beside others (the finest level of mode 2)
  int64_t words = 0;
  // First pass, which only adds up the words so that one allocation holds all bitmaps. A variable
  // with 3 codes takes 4 bitmaps. The condition must stay the exact opposite of the skip in the
  // second pass, or the bitmaps would overrun the buffer.
  for (int t = 0; t < nti; t++)
    for (int v = 0; !ti[t].isSimGrid && v < nvar; v++) {
      const CategoryCodes &c = codes[(size_t)t * nvar + v];
      if (c.code != nullptr && c.count <= kMaxBitmapCodes) words += codeBitmapWords(ti[t].nxyz) * (c.count + 1);
    }
  if (words == 0) return 0;
  if ((err = bitmap.allocCount(words)) != 0) return err;
  uint64_t *map = bitmap.get();
  for (int t = 0; t < nti; t++)
    for (int v = 0; !ti[t].isSimGrid && v < nvar; v++) {
      CategoryCodes &c = codes[(size_t)t * nvar + v];
      if (c.code == nullptr || c.count > kMaxBitmapCodes) continue;
      makeCodeBitmaps(c.code, ti[t].nxyz, c.count, map);
      c.bitmaps.bits = map;
      c.bitmaps.words = codeBitmapWords(ti[t].nxyz);
      c.bitmaps.count = c.count;
      map += c.bitmaps.words * (c.count + 1);
    }
  return 0;
}

// Needs begin and alloc first. The context receives raw pointers to arrays owned by this object
// and by the caller, so both must outlive the use of cx. A non-zero return can leave cx partly
// filled.
int KernelSetup::fill(const KernelArgs &a, bool drawnTransform, CoreContext &cx) {
  for (int t = 0; t < nti; t++) {
    const ZARN_IMAGE &T = a.trainImage[t];
    if (T.grid == nullptr || T.var == nullptr || a.tiMissingCount[t] == nullptr) return -kErrMemoryNotAllocated;
    TiView &tv = ti[t];
    tv = tiViewOf(T, a.tiMissingCount[t]);
    tv.nodeMissingCount = a.tiNodeMissingCount != nullptr ? a.tiNodeMissingCount[t] : 0;
    tv.nodeMissingFlag = a.tiNodeMissingFlag != nullptr ? a.tiNodeMissingFlag[t] : nullptr;
    tv.isSimGrid = ls.simGridAsTiFlag != nullptr && ls.simGridAsTiFlag[t];
    // A null flag array is accepted when the image has no missing node, or off the variable-vector
    // path.
    if (vectorMain && tv.nodeMissingCount > 0 && tv.nodeMissingFlag == nullptr) return -kErrMemoryNotAllocated;
  }
  for (int v = 0; v < nvar; v++) {
    VarSettings &vs = var[v];
    vs = VarSettings{};
    if (v < ls.nskipCheck) continue;  // never read
    vs.distanceType = ls.distanceType[v];
    vs.relative = ls.relativeDistanceFlag[v] != 0;
    vs.power = ls.powerLpDistance[v];
    vs.powerInv = ls.powerLpDistanceInv[v];
    vs.conditioningWeight = ls.conditioningWeightFactor[v];
    vs.maxPropIneq = ls.maxPropInequalityNode[v];
    vs.blockData = ls.blockData != nullptr && ls.blockData[v].blockDataUsage != 0;
    // The means are required only once a checked variable uses a relative distance, and the block
    // arrays below only when that variable has block data as well.
    if (vs.relative && (a.tiMean == nullptr || a.dataMean == nullptr)) return -kErrMemoryNotAllocated;
    if (vs.relative && vs.blockData &&
        (a.blockTarget == nullptr || a.blockNodeStart == nullptr || a.blockNodeList == nullptr))
      return -kErrMemoryNotAllocated;
  }
  int err;
  // Has to follow both loops above: it reads the sizes and simulation-grid marks of the views and
  // the distance types of the settings.
  if ((err = copies.make(a.trainImage, ti.get(), nti, nvar, var.get())) != 0) return err;
  if (int e = aborted(a.progressMonitor)) return e;

  const ZARN_GRID *sg = a.simImage->grid;
  cx.grid = SimGridView{a.simImage->var, a.nodeStatus, sg->nx, sg->ny, sg->nz, sg->nxy, nxyz, nvar};
  cx.grid.nskipPath = ls.nskipPath;
  cx.grid.nskipCheck = ls.nskipCheck;
  cx.grid.codec = FlagCodec{ls.flagRule};
  cx.ti = ti.get();
  cx.nti = nti;
  cx.pdfTrainImage = ls.pdfTrainImage;
  // With a single training image there is no choice between images to weight, so the pdf image may
  // be null.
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
  const ZARN_IMAGE *hImg[3] = {a.hxImage, a.hyImage, a.hzImage};
  const real *hVal[3] = {a.hxValue, a.hyValue, a.hzValue};
  const BOOLEAN *hFlag = ls.homothetyImageFlag;
  const ZARN_IMAGE *aImg[3] = {a.azimuthImage, a.dipImage, a.plungeImage};
  const real *aVal[3] = {a.azimuthValue, a.dipValue, a.plungeValue};
  const BOOLEAN *aFlag = ls.rotationImageFlag;
  // a range holds two numbers: two image variables
  const int hCount = drawnTransform && ls.homothetyUsage == 2 ? 2 : 1;
  const int aCount = drawnTransform && ls.rotationUsage == 2 ? 2 : 1;
  for (int k = 0; k < 3; k++) {
    if (transformMode & 1) {
      // Each axis has one source: an image with enough variables when its flag is set, else an
      // array of values. A null hImage entry therefore marks an axis read from hValue.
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
  // The output images are optional; a null map stands for one that was not asked for.
  maps.error = a.errorImage != nullptr ? a.errorImage->var : nullptr;
  maps.tiNode = a.tiGridNodeIndexImage != nullptr ? a.tiGridNodeIndexImage->var : nullptr;
  maps.tiIndex = a.tiIndexImage != nullptr ? a.tiIndexImage->var : nullptr;
  return 0;
}

// The reference returned by beginPass can be dropped because it is to the same member pass.
const PassParams &KernelSetup::mainPass(const KernelArgs &a) {
  beginPass(false);
  restartStats(a);
  return pass;
}

// Call only when post is true, since the post-processing arrays are checked only then. The
// statistics are not reset here, unlike in mainPass; a caller that wants them per pass calls
// restartStats.
const PassParams &KernelSetup::postPass() { return beginPass(true); }

// Rewrites invThreshold, scanLimit and pass in place, so a reference kept from an earlier pass
// shows the new settings. One pass must be finished before the next is begun.
const PassParams &KernelSetup::beginPass(bool postProcessing) {
  const real *threshold = postProcessing ? ls.postProcessingDistanceThreshold : ls.distanceThreshold;
  // Stored as reciprocals, a threshold of 0.05 becoming 20, so that an error can be scaled by a
  // product. Entries of unchecked variables are not written.
  for (int v = ls.nskipCheck; v < nvar; v++) invThreshold[v] = 1.0 / threshold[v];
  setScanLimits(scanLimit.get(), ti.get(), nti, nvar,
                postProcessing ? ls.postProcessingMaxScanFraction : ls.maxScanFraction);
  // Starting from the defaults clears the warning codes of an earlier post-processing pass, which
  // a main pass does not set itself.
  pass = PassParams{};
  pass.nneighboringNode = postProcessing ? ls.postProcessingNneighboringNode : ls.nneighboringNode;
  pass.neighboringNodeDensity = postProcessing ? ls.postProcessingNeighboringNodeDensity : ls.neighboringNodeDensity;
  pass.invThreshold = invThreshold.get();
  pass.scanLimit = scanLimit.get();
  pass.tolerance = postProcessing ? ls.postProcessingTolerance : ls.tolerance;
  pass.mainPath = !postProcessing;
  if (postProcessing) {
    pass.warnEmptyWindow = 39;
    pass.warnNoCandidate = 21;
    pass.warnBounds = 71;
  }
  return pass;
}

// Sets up only the terms whose flag is set and stops at the first failure. The settings of a term
// are tested only when it is used, so an input without constraints may leave them null. cx should
// already be filled, as each init receives it.
int initConstraintTerms(ConstraintTerms &terms, const KernelArgs &a, const CoreContext &cx, const Event &ev) {
  const ZARN_SIMINPUT *in = a.simInput;
  int err;
  if (a.probabilityConstraintUsed) {
    if (in->softProbability == nullptr) return -kErrMemoryNotAllocated;
    const ProbabilityArrays pa{a.softProbTiClassMap,      a.softProbTiPdf,          a.softProbSimClassMap,
                               a.softProbSimClassCount,   a.softProbSimCount,       a.softProbOptLowerWidth,
                               a.softProbOptUpperWidth,   a.softProbOptLowerWidthMap, a.softProbOptUpperWidthMap};
    if ((err = terms.get<ProbabilityTerm>().init(cx, in->softProbability, pa)) != 0) return err;
  }
  // Unlike the probability term, the block and connectivity terms also receive the event, which
  // must be the one the node core will use with them.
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
