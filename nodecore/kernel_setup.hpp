// The set-up every kernel shares (the single-grid kernels, serial, OpenMP and with drawn
// transforms, and the pyramid level simulators): argument checks, the settings of the grid or
// level, the views of the images, the per-variable settings, the statistics, the
// single-precision copies, the context of the node core, the transform sources, the output
// maps, the pass parameters, the progress of a path position and the constraint terms.
#ifndef ZARN_NODECORE_KERNEL_SETUP_HPP
#define ZARN_NODECORE_KERNEL_SETUP_HPP

#include <stdio.h>

#include "core/arg_table.hpp"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "nodecore/constraint_terms.hpp"
#include "nodecore/node_core.hpp"
#include "nodecore/sim_report.hpp"
#include "siminput/sim_input.h"

// Groups of kernel arguments every simulator below the exported functions shares by name: the
// images of the grid or level, the transform sources, the statuses with the inequality data,
// the paths, the neighbourhoods and their offsets, the training-image measures (means, then
// missing counts), the random context and seed, and report and progress.
#define ZARN_ARGS_IMAGES(X)             \
  X(ZARN_SIMINPUT *, simInput)          \
  X(ZARN_IMAGE *, trainImage)           \
  X(ZARN_IMAGE *, simImage)             \
  X(ZARN_IMAGE *, errorImage)           \
  X(ZARN_IMAGE *, tiGridNodeIndexImage) \
  X(ZARN_IMAGE *, tiIndexImage)
#define ZARN_ARGS_TRANSFORMS(X) \
  X(ZARN_IMAGE *, hxImage)      \
  X(ZARN_IMAGE *, hyImage)      \
  X(ZARN_IMAGE *, hzImage)      \
  X(real *, hxValue)            \
  X(real *, hyValue)            \
  X(real *, hzValue)            \
  X(ZARN_IMAGE *, azimuthImage) \
  X(ZARN_IMAGE *, dipImage)     \
  X(ZARN_IMAGE *, plungeImage)  \
  X(real *, azimuthValue)       \
  X(real *, dipValue)           \
  X(real *, plungeValue)
#define ZARN_ARGS_STATUS(X)      \
  X(int *, nodeStatus)           \
  X(BOOLEAN, inequalityDataFlag) \
  X(real **, ineqMin)            \
  X(real **, ineqMax)
#define ZARN_ARGS_PATHS(X) \
  X(int, pathLength)       \
  X(int *, path)           \
  X(int, pathStart)        \
  X(int, vectorPathLength) \
  X(int *, vectorPath)     \
  X(int, vectorPathStart)
#define ZARN_ARGS_NEIGHBOURHOOD(X)                 \
  X(int, nsearchNeighborhood)                      \
  X(ZARN_SEARCHNEIGHBORHOOD *, searchNeighborhood) \
  X(int, neighborOffsetTotalSize)
#define ZARN_ARGS_OFFSETS(X)  \
  X(int *, neighborOffset)    \
  X(int **, neighborOffsetTI) \
  X(int *, neighborStart)     \
  X(int *, neighborhoodIndex) \
  X(BOOLEAN *, searchNeighborhoodWeightUnifFlag)
#define ZARN_ARGS_MEANS(X) \
  X(real *, dataMean)      \
  X(real **, tiMean)
#define ZARN_ARGS_MISSING(X)   \
  X(int **, tiMissingCount)    \
  X(int *, tiNodeMissingCount) \
  X(BOOLEAN **, tiNodeMissingFlag)
#define ZARN_ARGS_RANDOM(X)          \
  X(BOOLEAN, simGridAsTiAnyFlag)     \
  X(ZARN_RANDCONTEXT *, randContext) \
  X(int, seedReal)
#define ZARN_ARGS_REPORT(X)                  \
  X(FILE *, report)                          \
  X(ZARN_PROGRESSMONITOR *, progressMonitor) \
  X(zarn::detail::ProgressCallback, progressCallback)

// The constraint terms of the single-grid kernels: the probability constraints, the
// connectivity check and the block data, each with the flag of its use.
#define ZARN_ARGS_SOFT_PROBABILITY(X)   \
  X(int ***, softProbTiClassMap)        \
  X(real ***, softProbTiPdf)            \
  X(int **, softProbSimClassMap)        \
  X(int **, softProbSimClassCount)      \
  X(int *, softProbSimCount)            \
  X(real ***, softProbOptLowerWidth)    \
  X(real ***, softProbOptUpperWidth)    \
  X(real ***, softProbOptLowerWidthMap) \
  X(real ***, softProbOptUpperWidthMap)
#define ZARN_ARGS_CONNECTIVITY(X)   \
  X(BOOLEAN, connectivityCheckUsed) \
  X(int ***, tiRefLabel)            \
  X(int ***, tiRefClassLabelStart)  \
  X(int *, connectSimLabelMax)      \
  X(int **, connectSimLabelMap)     \
  X(int **, connectSimClassIdMap)
#define ZARN_ARGS_BLOCK_DATA(X) \
  X(BOOLEAN, blockDataUsed)     \
  X(real **, blockTarget)       \
  X(real ***, blockTolLow)      \
  X(real ***, blockTolHigh)     \
  X(real **, blockSum)          \
  X(int **, blockCount)         \
  X(int **, blockNodeStart)     \
  X(int **, blockNodeList)      \
  X(real ***, blockSD)

// The arguments of the single-grid kernels, in the order of their parameter lists: the images,
// transforms and probability flag; then, after the two of the global pdf synchronisation that
// the OpenMP kernels take there, the constraint terms, statuses, paths, neighbourhoods,
// training-image measures, random context, report and progress.
#define ZARN_KERNEL_ARGS_HEAD(X) \
  ZARN_ARGS_IMAGES(X)            \
  ZARN_ARGS_TRANSFORMS(X)        \
  X(BOOLEAN, probabilityConstraintUsed)
#define ZARN_KERNEL_ARGS_BODY(X) \
  ZARN_ARGS_SOFT_PROBABILITY(X)  \
  ZARN_ARGS_CONNECTIVITY(X)      \
  ZARN_ARGS_BLOCK_DATA(X)        \
  ZARN_ARGS_STATUS(X)            \
  ZARN_ARGS_PATHS(X)             \
  ZARN_ARGS_NEIGHBOURHOOD(X)     \
  ZARN_ARGS_OFFSETS(X)           \
  ZARN_ARGS_MEANS(X)             \
  X(real **, tiSD)               \
  ZARN_ARGS_MISSING(X)           \
  ZARN_ARGS_RANDOM(X)            \
  ZARN_ARGS_REPORT(X)
// The arguments of the serial kernels.
#define ZARN_KERNEL_ARGS(X) ZARN_KERNEL_ARGS_HEAD(X) ZARN_KERNEL_ARGS_BODY(X)
// Those only the OpenMP kernels take: the synchronisation points of the global probability
// constraint, and the scan-parallel positions and thread count.
#define ZARN_KERNEL_OMP_SYNC(X) X(BOOLEAN, globalPdfSyncFlag) X(int *, globalPdfSyncNodePath)
#define ZARN_KERNEL_OMP_TEAM(X) X(int, scanParallelCount) X(int, nth)
// The arguments of the OpenMP kernels.
#define ZARN_OMP_KERNEL_ARGS(X) \
  ZARN_KERNEL_ARGS_HEAD(X) ZARN_KERNEL_OMP_SYNC(X) ZARN_KERNEL_ARGS_BODY(X) ZARN_KERNEL_OMP_TEAM(X)

// The search settings of a grid or pyramid level, by the names of LevelSettings: the
// post-processing budget, the distance, the scan fractions, the step settings (threshold, count
// and density, each with its post-processing form) and the conditioning weights.
#define ZARN_LEVEL_DISTANCE(X)       \
  X(int *, distanceType)             \
  X(BOOLEAN *, relativeDistanceFlag) \
  X(double *, powerLpDistance)       \
  X(double *, powerLpDistanceInv)
#define ZARN_LEVEL_STEP(X)                   \
  X(real *, distanceThreshold)               \
  X(real *, postProcessingDistanceThreshold) \
  X(int *, nneighboringNode)                 \
  X(int *, postProcessingNneighboringNode)   \
  X(double *, neighboringNodeDensity)        \
  X(double *, postProcessingNeighboringNodeDensity)
#define ZARN_LEVEL_SEARCH(X)                 \
  X(int, npostProcessingPathMax)             \
  ZARN_LEVEL_DISTANCE(X)                     \
  X(double *, maxScanFraction)               \
  X(double *, postProcessingMaxScanFraction) \
  ZARN_LEVEL_STEP(X)                         \
  X(real *, conditioningWeightFactor)

namespace zarn::detail::sim {

// The arguments of the serial kernel, by name, as every single-grid kernel receives them.
struct KernelArgs {
  ZARN_ARG_RECORD(KernelArgs, ZARN_KERNEL_ARGS)
};

// The settings of the grid or pyramid level one kernel call simulates, each array indexed as
// the core reads it: per variable of the grid (only the checked variables are read) or per
// training image. A single-grid kernel takes them from the simulation input; a level
// simulator passes those of its level.
struct LevelSettings {
  int ntrainImage = 0;
  const BOOLEAN *simGridAsTiFlag = nullptr;
  const ZARN_IMAGE *pdfTrainImage = nullptr;
  bool vectorPath = false;  // the variable-vector path, else the one-by-one path
  int homothetyUsage = 0, rotationUsage = 0;
  BOOLEAN homothetyImageFlag[3] = {FALSE, FALSE, FALSE};  // x, y, z
  BOOLEAN rotationImageFlag[3] = {FALSE, FALSE, FALSE};   // azimuth, dip, plunge
  // per variable
  const int *distanceType = nullptr;
  const BOOLEAN *relativeDistanceFlag = nullptr;
  const double *powerLpDistance = nullptr, *powerLpDistanceInv = nullptr;
  const real *distanceThreshold = nullptr, *postProcessingDistanceThreshold = nullptr;
  const int *nneighboringNode = nullptr, *postProcessingNneighboringNode = nullptr;
  const double *neighboringNodeDensity = nullptr, *postProcessingNeighboringNodeDensity = nullptr;
  const real *conditioningWeightFactor = nullptr;
  const double *maxPropInequalityNode = nullptr;
  const ZARN_BLOCKDATA *blockData = nullptr;  // NULL: no variable has block data
  // per training image
  const double *maxScanFraction = nullptr, *postProcessingMaxScanFraction = nullptr;
  int npostProcessingPathMax = 0;
  real tolerance = 0.0, postProcessingTolerance = 0.0;
  // variables skipped by the path and by the data event, and the flag rule of the statuses
  int nskipPath = 0, nskipCheck = 0;
  FlagCodec::Rule flagRule = FlagCodec::kGrid;
};

// The settings of a single-grid kernel: those of the simulation input (its
// simAndPathParameters given).
LevelSettings settingsOf(const ZARN_SIMINPUT &in);

// NULL arguments a kernel needs: -20 when one is missing, else 0. A kernel drawing its
// transforms per candidate maps every lag itself and needs no image offsets.
int checkKernelArgs(const KernelArgs &a, bool drawnTransform);
// The same for the settings ls of a grid or level in place of those of the simulation input.
int checkCoreArgs(const KernelArgs &a, const LevelSettings &ls, bool drawnTransform);

// Whether some constraint term is used; a run without any keeps the scan of the plain core.
inline bool anyConstraintTerm(const KernelArgs &a) {
  return a.probabilityConstraintUsed || a.blockDataUsed || a.connectivityCheckUsed;
}

// Work space and views every kernel call sets up the same way, released on every exit.
// Single-precision copies and byte codes of training images, for the scans that read them: the
// tight scan of a single categorical variable, the scan in lanes and the counting of long scans.
struct ImageCopies {
  WorkArray<float> value;
  WorkArray<const float *> var;
  WorkArray<uint8_t> code;
  WorkArray<real> codeValue;
  WorkArray<CategoryCodes> codes;
  WorkArray<uint64_t> bitmap;

  // Copies variable v of each of the nti images that is not the simulation grid (view ti[t],
  // values image[t].var) into ti[t].valFloat[v] when a scan reads it (settings var[v]) or it is
  // categorical, and every value converts exactly, NULL otherwise; the byte codes of the
  // categorical copies (and their bitmaps) go to ti[t].codes[v]. 0 or an allocation code.
  int make(const ZARN_IMAGE *image, TiView *ti, int nti, int nvar, const VarSettings *var);
};

struct KernelSetup {
  WorkArray<TiView> ti;
  WorkArray<VarSettings> var;
  WorkArray<real> invThreshold;
  WorkArray2D<int> scanLimit;
  PassStatsStore statsStore;
  ImageCopies copies;
  PassStats stats;
  OutputMaps maps;
  // sizes and the main path in use (the variable-vector path, or the one-by-one path)
  bool vectorMain = false;
  int transformMode = 0;  // (homothety != 0) + 2 (rotation != 0)
  int nvar = 0, nxyz = 0, nti = 0;
  int64_t nstatus = 0;  // entries of the status array (path variables by nodes)
  bool post = false;  // post-processing paths follow the main path
  const int *mainPath = nullptr;
  int mainLength = 0, mainStart = 0, nodeCount = 0;
  double step = 0.0;  // 1 / nodeCount, 0 without a node to simulate

  LevelSettings ls;  // the settings the call simulates with
  PassParams pass;   // those of the pass under way, main or post-processing

  // Sizes and main path of the call, from checked arguments and the settings of the grid or
  // level (by default those of the simulation input).
  void begin(const KernelArgs &a, const LevelSettings &settings);
  void begin(const KernelArgs &a) { begin(a, settingsOf(*a.simInput)); }
  // The per-image and per-variable arrays, then the statistics (with a report); 0, an
  // allocation code or -1000 when the job is aborted.
  int alloc(const KernelArgs &a);
  // Event capacity: the largest event of the main and the post-processing paths, over the
  // checked variables.
  int64_t eventCapacity(const KernelArgs &a) const;
  // Views of the images, per-variable settings and single-precision copies, then the shared
  // fields of the context cx, the transform sources (drawnTransform: a range holds two image
  // variables) and the output maps; 0, -20 for a missing array, or -1000.
  int fill(const KernelArgs &a, bool drawnTransform, CoreContext &cx);
  // The pass of the main path begun: reciprocal thresholds, scan limits, statistics restarted;
  // its parameters.
  const PassParams &mainPass(const KernelArgs &a);
  // The pass of the post-processing paths begun; its parameters.
  const PassParams &postPass();
  // The pass of the main path (postProcessing false) or of the post-processing paths begun:
  // reciprocal thresholds, scan limits and parameters; its parameters.
  const PassParams &beginPass(bool postProcessing);
  // Statistics of a new pass, when a report is written.
  void restartStats(const KernelArgs &a) {
    if (a.report != nullptr) resetPassStats(stats, ti.get(), nti);
  }
};

// Initialises the constraint terms the run uses for the context cx and the event ev of the
// node core that will call them; 0, -20 for a missing array, or an allocation code.
int initConstraintTerms(ConstraintTerms &terms, const KernelArgs &a, const CoreContext &cx, const Event &ev);

}  // namespace zarn::detail::sim

#endif
