// The parameter lists of the exported preparation helpers that the drivers call, as tables of
// (type, name), and the records that carry them by name: a driver fills a record field by field
// and passes it on in the order of the table.
#ifndef ZARN_SIM_EXPORT_ARGS_HPP
#define ZARN_SIM_EXPORT_ARGS_HPP

#include "core/arg_table.hpp"
#include "core/image.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/warn.hpp"
#include "core/zarn_types.h"
#include "neighbourhood/search_neighborhood.h"
#include "nodecore/kernel_setup.hpp"
#include "siminput/sim_input.h"

// The measures of the data and training images a run keeps, by the names of the arguments of
// ZARNSimPrepareData (a run holds them under the same names).
#define ZARN_RUN_DATA_MEASURES(X) \
  X(real **, ineqMin)             \
  X(real **, ineqMax)             \
  X(real *, tiValueRange)         \
  X(int *, nTiValue)              \
  X(real **, tiValue)             \
  X(real **, tiValueProp)         \
  X(real **, tiNormalizedValue)   \
  X(real **, tiMean)              \
  X(real **, tiSD)                \
  X(real *, dataMean)

// The work arrays of the joining of conditioning data by connecting paths, by the names of
// the arguments of ZARNSimConnectivityAddConditioningData (a run holds them under the same names).
#define ZARN_CONNECTIVITY_JOIN_WORK(X) \
  X(int **, refLabel)                  \
  X(int **, refClassLabelStart)        \
  X(int ***, tiRefLabel)               \
  X(int ***, tiRefClassLabelStart)     \
  X(int *, ngroup)                     \
  X(int **, groupStart)                \
  X(int **, groupNode)                 \
  X(int **, groupLabel)                \
  X(int **, groupClass)

// The outputs of the search neighbourhoods of a grid or of the levels.
#define ZARN_NEIGHBORHOOD_OUTPUTS(X)              \
  X(ZARN_SEARCHNEIGHBORHOOD **, sn)               \
  X(int *, nentry)                                \
  X(int **, neighborStart)                        \
  X(int **, neighborOffset)                       \
  X(int ***, neighborOffsetTI)                    \
  X(int **, neighborhoodIndex)                    \
  X(BOOLEAN **, searchNeighborhoodWeightUnifFlag)

// ZARNSimConnectivityAddConditioningData.
#define ZARN_CONNECTIVITY_JOIN(X)             \
  X(ZARN_SIMINPUT *, simInput)                \
  X(ZARN_IMAGE *, trainImage)                 \
  X(ZARN_IMAGE *, simImage)                   \
  X(int, varIndexOffset)                      \
  ZARN_CONNECTIVITY_JOIN_WORK(X)              \
  X(int *, nodeStatus)                        \
  X(ZARN_RANDCONTEXT *, randContext)          \
  X(ZARN_PROGRESSMONITOR *, monitor)          \
  X(zarn::detail::ProgressCallback, callback)

// ZARNSimPrepareData (its OpenMP twin takes the same list, then the thread count).
#define ZARN_SIM_PREPARE_DATA(X)              \
  X(ZARN_SIMINPUT *, simInput)                \
  X(ZARN_IMAGE *, trainImage)                 \
  X(ZARN_IMAGE *, simImage)                   \
  ZARN_RUN_DATA_MEASURES(X)                   \
  X(BOOLEAN, simGridAsTiUsed)                 \
  X(ZARN_PROGRESSMONITOR *, monitor)          \
  X(zarn::detail::ProgressCallback, callback)

// ZARNSimPrepareSoftProbability (its OpenMP twin takes the same list, then the thread count).
#define ZARN_SIM_PREPARE_SOFT_PROBABILITY(X)  \
  X(ZARN_SIMINPUT *, simInput)                \
  X(ZARN_IMAGE *, trainImage)                 \
  X(ZARN_IMAGE *, simImage)                   \
  ZARN_ARGS_SOFT_PROBABILITY(X)               \
  X(ZARN_PROGRESSMONITOR *, monitor)          \
  X(zarn::detail::ProgressCallback, callback)

// ZARNSimPrepareBlockData (its OpenMP twin takes the same list, then the thread count).
#define ZARN_SIM_PREPARE_BLOCK_DATA(X)        \
  X(ZARN_SIMINPUT *, simInput)                \
  X(ZARN_IMAGE *, trainImage)                 \
  X(ZARN_IMAGE *, simImage)                   \
  X(int *, nodeStatus)                        \
  X(real *, tiValueRange)                     \
  X(int *, nTiValue)                          \
  X(real **, tiValue)                         \
  X(real **, tiSD)                            \
  X(real **, blockTarget)                     \
  X(real ***, blockTolLow)                    \
  X(real ***, blockTolHigh)                   \
  X(real **, blockSum)                        \
  X(int **, blockCount)                       \
  X(int **, blockNodeStart)                   \
  X(int **, blockNodeList)                    \
  X(real ***, blockSD)                        \
  X(int, nsampleMax)                          \
  X(ZARN_PROGRESSMONITOR *, monitor)          \
  X(zarn::detail::ProgressCallback, callback) \
  X(int, ignored)

// ZARNSimPrepareSearchNeighborhood.
#define ZARN_SIM_PREPARE_NEIGHBORHOOD(X)          \
  X(ZARN_SIMINPUT *, simInput)                    \
  X(int *, nodeStatus)                            \
  X(int *, nsn)                                   \
  ZARN_NEIGHBORHOOD_OUTPUTS(X)                    \
  X(ZARN_RANDCONTEXT *, rc)                       \
  X(ZARN_PROGRESSMONITOR *, progressMonitor)      \
  X(zarn::detail::ProgressCallback, callback)

// ZARNSimPrepareConnectivitySimImage.
#define ZARN_SIM_PREPARE_CONNECTIVITY_IMAGE(X) \
  X(ZARN_SIMINPUT *, simInput)                 \
  X(ZARN_IMAGE *, simImage)                    \
  X(int *, ngroup)                             \
  X(int **, groupStart)                        \
  X(int **, groupNode)                         \
  X(int **, groupLabel)                        \
  X(BOOLEAN **, classGroupFlag)                \
  X(int *, nodeStatus)                         \
  X(int *, connectDataLabelMax)                \
  X(int *, connectFreeNodeCount)               \
  X(int **, connectFreeNodeList)               \
  X(int **, connectSimLabelMap)                \
  X(int **, connectSimClassIdMap)              \
  X(ZARN_PROGRESSMONITOR *, monitor)           \
  X(zarn::detail::ProgressCallback, callback)

// ZARNOMPSimPrepareData, whose parameters have other names than those of its serial twin.
#define ZARN_OMP_SIM_PREPARE_DATA(X)           \
  X(ZARN_SIMINPUT *, simInput)                 \
  X(ZARN_IMAGE *, trainImage)                  \
  X(ZARN_IMAGE *, simImage)                    \
  X(real **, inequalityMin)                    \
  X(real **, inequalityMax)                    \
  X(real *, tiRangeMax)                        \
  X(int *, ntiValue)                           \
  X(real **, tiValue)                          \
  X(real **, tiValuePdf)                       \
  X(real **, newTiValue)                       \
  X(real **, tiMean)                           \
  X(real **, tiSD)                             \
  X(real *, dataMean)                          \
  X(BOOLEAN, simGridAsTiUsedFlag)              \
  X(ZARN_PROGRESSMONITOR *, progressMonitor)   \
  X(zarn::detail::ProgressCallback, callback)  \
  X(int, nth)

// The fields of a PrepareDataArgs that take the parameters of ZARNOMPSimPrepareData.
#define ZARN_OMP_SIM_PREPARE_DATA_PAIRS(P, N, S) \
  P(simInput, simInput)                          \
  P(trainImage, trainImage)                      \
  P(simImage, simImage)                          \
  P(ineqMin, inequalityMin)                      \
  P(ineqMax, inequalityMax)                      \
  P(tiValueRange, tiRangeMax)                    \
  P(nTiValue, ntiValue)                          \
  P(tiValue, tiValue)                            \
  P(tiValueProp, tiValuePdf)                     \
  P(tiNormalizedValue, newTiValue)               \
  P(tiMean, tiMean)                              \
  P(tiSD, tiSD)                                  \
  P(dataMean, dataMean)                          \
  P(simGridAsTiUsed, simGridAsTiUsedFlag)        \
  P(monitor, progressMonitor)                    \
  P(callback, callback)                          \
  N(nth)

// ZARNOMPSimPrepareSoftProbability, whose parameters have other names than those of its
// serial twin.
#define ZARN_OMP_SIM_PREPARE_SOFT_PROBABILITY(X) \
  X(ZARN_SIMINPUT *, simInput)                   \
  X(ZARN_IMAGE *, trainImage)                    \
  X(ZARN_IMAGE *, simImage)                      \
  X(int ***, tiClassIndex)                       \
  X(real ***, tiClassPdf)                        \
  X(int **, simClassIndex)                       \
  X(int **, simClassCount)                       \
  X(int *, simClassTotal)                        \
  X(real ***, globalTargetLow)                   \
  X(real ***, globalTargetHigh)                  \
  X(real ***, localTargetLow)                    \
  X(real ***, localTargetHigh)                   \
  X(ZARN_PROGRESSMONITOR *, progressMonitor)     \
  X(zarn::detail::ProgressCallback, callback)    \
  X(int, nth)

// The fields of a SoftProbabilityArgs that take the parameters of
// ZARNOMPSimPrepareSoftProbability.
#define ZARN_OMP_SIM_PREPARE_SOFT_PROBABILITY_PAIRS(P, N, S) \
  P(simInput, simInput)                                      \
  P(trainImage, trainImage)                                  \
  P(simImage, simImage)                                      \
  P(softProbTiClassMap, tiClassIndex)                        \
  P(softProbTiPdf, tiClassPdf)                               \
  P(softProbSimClassMap, simClassIndex)                      \
  P(softProbSimClassCount, simClassCount)                    \
  P(softProbSimCount, simClassTotal)                         \
  P(softProbOptLowerWidth, globalTargetLow)                  \
  P(softProbOptUpperWidth, globalTargetHigh)                 \
  P(softProbOptLowerWidthMap, localTargetLow)                \
  P(softProbOptUpperWidthMap, localTargetHigh)               \
  P(monitor, progressMonitor)                                \
  P(callback, callback)                                      \
  N(nth)

// ZARNOMPSimPrepareBlockData, whose parameters have other names than those of its serial twin.
#define ZARN_OMP_SIM_PREPARE_BLOCK_DATA(X)    \
  X(ZARN_SIMINPUT *, simInput)                \
  X(ZARN_IMAGE *, trainImage)                 \
  X(ZARN_IMAGE *, simImage)                   \
  X(int *, nodeStatus)                        \
  X(real *, tiRangeMax)                       \
  X(int *, ntiValue)                          \
  X(real **, tiValue)                         \
  X(real **, tiSD)                            \
  X(real **, blockTargetValue)                \
  X(real ***, blockToleranceLow)              \
  X(real ***, blockToleranceHigh)             \
  X(real **, blockSum)                        \
  X(int **, blockCount)                       \
  X(int **, nodeBlockStart)                   \
  X(int **, nodeBlockIndex)                   \
  X(real ***, blockTiSD)                      \
  X(int, maxSampledRegion)                    \
  X(ZARN_PROGRESSMONITOR *, progressMonitor)  \
  X(zarn::detail::ProgressCallback, callback) \
  X(int, nth)

// The fields of a BlockDataArgs that take the parameters of ZARNOMPSimPrepareBlockData (the
// thread count goes to the spreads, not to the unread last field).
#define ZARN_OMP_SIM_PREPARE_BLOCK_DATA_PAIRS(P, N, S) \
  P(simInput, simInput)                                \
  P(trainImage, trainImage)                            \
  P(simImage, simImage)                                \
  P(nodeStatus, nodeStatus)                            \
  P(tiValueRange, tiRangeMax)                          \
  P(nTiValue, ntiValue)                                \
  P(tiValue, tiValue)                                  \
  P(tiSD, tiSD)                                        \
  P(blockTarget, blockTargetValue)                     \
  P(blockTolLow, blockToleranceLow)                    \
  P(blockTolHigh, blockToleranceHigh)                  \
  P(blockSum, blockSum)                                \
  P(blockCount, blockCount)                            \
  P(blockNodeStart, nodeBlockStart)                    \
  P(blockNodeList, nodeBlockIndex)                     \
  P(blockSD, blockTiSD)                                \
  P(nsampleMax, maxSampledRegion)                      \
  P(monitor, progressMonitor)                          \
  P(callback, callback)                                \
  N(nth)

namespace zarn::detail::simdrv {

struct ConnectivityJoinArgs {
  ZARN_ARG_RECORD(ConnectivityJoinArgs, ZARN_CONNECTIVITY_JOIN)
};
struct PrepareDataArgs {
  ZARN_ARG_RECORD(PrepareDataArgs, ZARN_SIM_PREPARE_DATA)
};
struct SoftProbabilityArgs {
  ZARN_ARG_RECORD(SoftProbabilityArgs, ZARN_SIM_PREPARE_SOFT_PROBABILITY)
};
struct BlockDataArgs {
  ZARN_ARG_RECORD(BlockDataArgs, ZARN_SIM_PREPARE_BLOCK_DATA)
};
struct NeighborhoodArgs {
  ZARN_ARG_RECORD(NeighborhoodArgs, ZARN_SIM_PREPARE_NEIGHBORHOOD)
};
struct ConnectivityImageArgs {
  ZARN_ARG_RECORD(ConnectivityImageArgs, ZARN_SIM_PREPARE_CONNECTIVITY_IMAGE)
};

// The records of the arguments of the OpenMP twins, under the names of their serial lists.
inline PrepareDataArgs ompPrepareDataArgs(ZARN_PARAMS(ZARN_OMP_SIM_PREPARE_DATA)) {
  PrepareDataArgs a{};
  ZARN_FILL_PAIRS(a, ZARN_OMP_SIM_PREPARE_DATA_PAIRS);
  return a;
}
inline SoftProbabilityArgs ompSoftProbabilityArgs(ZARN_PARAMS(ZARN_OMP_SIM_PREPARE_SOFT_PROBABILITY)) {
  SoftProbabilityArgs a{};
  ZARN_FILL_PAIRS(a, ZARN_OMP_SIM_PREPARE_SOFT_PROBABILITY_PAIRS);
  return a;
}
inline BlockDataArgs ompBlockDataArgs(ZARN_PARAMS(ZARN_OMP_SIM_PREPARE_BLOCK_DATA)) {
  BlockDataArgs a{};
  ZARN_FILL_PAIRS(a, ZARN_OMP_SIM_PREPARE_BLOCK_DATA_PAIRS);
  return a;
}

}  // namespace zarn::detail::simdrv

#endif
