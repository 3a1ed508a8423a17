// The work structures of the per-realization driver, shared by its preparation and its
// realization loop, released together on every exit.
#ifndef ZARN_SIM_STANDARD_INTERNAL_HPP
#define ZARN_SIM_STANDARD_INTERNAL_HPP

#include <stdint.h>
#include <stdio.h>

#include "sim/sim_entry_shared.hpp"
#include "sim/sim_run_base.hpp"

namespace zarn::detail::simdrv {

// The work arrays of the probability constraints, with the copies of the counts every
// realization starts from.
struct ProbabilityWork {
  bool used = false;
  PointerGrid<int> tiClassMap;
  PointerGrid<real> tiPdf, lowerWidth, upperWidth, lowerWidthMap, upperWidthMap;
  PointerTable<int> simClassMap, simClassCount, savedClassCount;
  WorkArray<int> simCount, savedCount;
  int nti = 0, nvar = 0;
  ProbabilityWork() = default;
  ProbabilityWork(const ProbabilityWork &) = delete;
  ProbabilityWork &operator=(const ProbabilityWork &) = delete;
  // the class map of a training image that is the simulation grid is the grid's own map
  ~ProbabilityWork() {
    for (int t = 0; t < nti && tiClassMap.get() != nullptr; t++)
      for (int v = 0; v < nvar; v++)
        if (simClassMap.get() != nullptr && tiClassMap[t][v] == simClassMap[v]) tiClassMap[t][v] = nullptr;
  }
};

// The kernel argument each work array of the probability constraints gives, with the flag of
// their use (a pairing table, see core/arg_table.hpp).
#define ZARN_PROBABILITY_WORK_PAIRS(P, N, S) \
  P(probabilityConstraintUsed, used)         \
  ZARN_PROBABILITY_WORK_ARRAYS(P, N, S)
// The same without the flag: what the preparation of the probability constraints fills.
#define ZARN_PROBABILITY_WORK_ARRAYS(P, N, S) \
  P(softProbTiClassMap, tiClassMap)          \
  P(softProbTiPdf, tiPdf)                    \
  P(softProbSimClassMap, simClassMap)        \
  P(softProbSimClassCount, simClassCount)    \
  P(softProbSimCount, simCount)              \
  P(softProbOptLowerWidth, lowerWidth)       \
  P(softProbOptUpperWidth, upperWidth)       \
  P(softProbOptLowerWidthMap, lowerWidthMap) \
  P(softProbOptUpperWidthMap, upperWidthMap)

// The work arrays of the block data, with the copies of the sums and counts every realization
// starts from.
struct BlockWork {
  bool used = false;
  PointerTable<real> target, sum, savedSum;
  PointerTable<int> count, nodeStart, nodeList, savedCount;
  PointerGrid<real> tolLow, tolHigh, sd;
};
// The kernel argument each work array of the block data gives, with the flag of their use.
#define ZARN_BLOCK_WORK_PAIRS(P, N, S) \
  P(blockDataUsed, used)               \
  ZARN_BLOCK_WORK_ARRAYS(P, N, S)
// The same without the flag: what the preparation of the block data fills.
#define ZARN_BLOCK_WORK_ARRAYS(P, N, S) \
  P(blockTarget, target)               \
  P(blockTolLow, tolLow)               \
  P(blockTolHigh, tolHigh)             \
  P(blockSum, sum)                     \
  P(blockCount, count)                 \
  P(blockNodeStart, nodeStart)         \
  P(blockNodeList, nodeList)           \
  P(blockSD, sd)

// Everything one call of the per-realization driver owns beyond the simulation-grid structures.
struct StandardRun : RunBase {
  WorkArray<real> hardValue;

  // probability constraints and block data
  ProbabilityWork prob;
  BlockWork block;

  // paths
  WorkArray<int> path, vectorPath;
  int nNotSim = 0, nSim = 0, nNotSimVector = 0, nSimVector = 0;

  // names and outputs
  WorkArray2D<char> savedName;
  int nOutVar = 0, nFileImage = 0;
  int *outVarIndex = nullptr;
  ZARN_IMAGE *fileImage = nullptr;
  ImageHolder map[kMapCount];
  WorkArray<char> formatList;

  StandardRun() = default;
  ~StandardRun();
};

// The kernel of the run's form on the prepared work structures, for realization seed seedReal.
int runKernel(StandardRun &run, int seedReal);

// The checks a caller of the exported drivers gets, before anything is sized from the input:
// the counts against their arrays, then the members the driver reads. 0 when they pass.
int standardInputCode(const ZARN_SIMINPUT *simInput, const ZARN_SIMOUTPUT *simOutput, const FILE *report,
                      const ZARN_PROGRESSMONITOR *progressMonitor);


// The variable-transform kernel is taken when a ratio or an angle is drawn within a range.
inline bool variableTransform(const ZARN_SIMINPUT *in) {
  return in->homothetyUsage == 2 || in->rotationUsage == 2;
}

// Probability-constraint work arrays (before the normalisation of the data), with the check
// of the training-image proportions that rejection first divides by.
int prepareProbability(StandardRun &run);

// Block-data work arrays (after the normalisation of the data).
int prepareBlockData(StandardRun &run);

// The probability-constraint and block-data state of the conditioning data, before a realization.
int restartConstraints(StandardRun &run);
// Connectivity constraint in each realization: the status restored, then (before the work
// image is reset to the data) the joining paths and the label maps.
void restoreConnectivityStatus(StandardRun &run);
int startConnectivityRealization(StandardRun &run);

// Preparation of every work structure, with the parameter-details block of the report.
int prepareRun(StandardRun &run);

// The realizations, their output files, the gathered files and the output record.
int simulateRealizations(StandardRun &run);

}  // namespace zarn::detail::simdrv

#endif
