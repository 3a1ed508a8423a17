// The work context of the serial pyramid driver: the simulation-grid structures of the
// single-grid preparation, and the per-level, per-step, per-variable and output arrays of the
// pyramid, all empty at first and released together on every exit.
#ifndef ZARN_PYRAMID_DRIVER_INTERNAL_HPP
#define ZARN_PYRAMID_DRIVER_INTERNAL_HPP

#include <stdint.h>
#include <stdio.h>

#include "sim/sim_run_base.hpp"

namespace zarn::detail::pyrdrv {

using simdrv::PointerTable;
using simdrv::ProgressCallback;

// The threshold, neighbour-count and density arrays of one simulation step, one entry per level.
struct StepParameters {
  PointerTable<real> threshold;
  PointerTable<int> count;
  PointerTable<double> density;
  int alloc(int L) {
    int err;
    if ((err = threshold.alloc(L)) || (err = count.alloc(L)) || (err = density.alloc(L))) return err;
    return 0;
  }
  bool exists() const { return threshold.get() != nullptr; }
};

// Everything one call of the pyramid driver owns. The level-0 entries of the image arrays are
// the work input's records; every other entry belongs to the context.
struct PyramidRun : simdrv::RunBase {
  int n = 0;  // npyramidLevel; levels 0 .. n
  int mode = 0;
  bool varTransform = false, connectingPath = false, categoryOrder = false;

  WorkArray<int> npyramidVar;

  // per level (n + 1 entries)
  WorkArray<int> levNvar, levNdata, levNsnEntry;
  PointerTable<int> levOriginalVarIndex, levNodeStatus;
  PointerTable<real> levDataValue;
  WorkArray<ZARN_IMAGE *> levSimImage, levTrainImage, levPdfTrainImage, levMaskImage;
  WorkArray<ZARN_IMAGE *> levHomothety[3], levRotation[3];
  WorkArray<int **> levTiNmissing;
  PointerTable<int> levTiNnodeMissing;
  WorkArray<BOOLEAN **> levTiMissingFlag;
  WorkArray<real **> levTiMean;
  PointerTable<real> levTiValueRangeMax, levTiValueMin, levTiValueMax, levDataMean;
  WorkArray<ZARN_SEARCHNEIGHBORHOOD *> levSearchNeighborhood;
  PointerTable<int> levSnStart, levSnOffset, levSnIndexOfVar;
  WorkArray<int **> levSnTiOffset;
  PointerTable<BOOLEAN> levSnWeightUnifFlag;
  PointerTable<real> levConditioningWeightFactor;
  PointerTable<double> levMaxPropInequalityNode;
  WorkArray<int> levPathLength, levNpathInformed, levNpathStepA, levPathStepBStart, levNpathStepB;
  PointerTable<int> levPath;
  WorkArray<int> levVectorPathLength, levNvectorPathInformed, levNvectorPathStepA, levVectorPathStepBStart,
      levNvectorPathStepB;
  PointerTable<int> levVectorPath;

  // per reduction step (n entries)
  PointerTable<real> levWeight[3];
  WorkArray2D<int> levTiShift[3];
  WorkArray<int> levSimShift[3];
  simdrv::PointerGrid<int> levTiFineToCoarse, levTiCoarseToFine;  // a simulation-grid slot shares the grid's
  PointerTable<int> levSimFineToCoarse, levSimCoarseToFine;

  // per-level simulation parameters
  PointerTable<BOOLEAN> levRelativeDistanceFlag;
  PointerTable<int> levDistanceType;
  PointerTable<double> levPowerLpDistance, levPowerLpDistanceInv, levTiMaxScanFraction, levTiPpMaxScanFraction;
  WorkArray<int> levNpostProcessingPathMax;
  StepParameters stepAC, stepBC, stepAS, stepBS, ppStepAS, ppStepBS, allLevel, ppAllLevel;

  // category order of the variables of categorical-to-continuous pyramids
  PointerTable<int> categoryNewIndex, simCategoryIndex;
  simdrv::PointerGrid<int> tiCategoryIndex;  // a simulation-grid slot shares the grid's

  // set-up
  int nsimulationStep = 0;
  int *levelSequence = nullptr, *vectorLevelSequence = nullptr;
  int level0VarOffset = 0;
  PointerTable<char> levVarNameSaved;

  // outputs
  int nOutVar = 0, nFileImage = 0;
  int *outVarIndex = nullptr;
  ZARN_IMAGE *fileImage = nullptr;
  simdrv::ImageHolder map[4];
  WorkArray<int> levNoutputVar;
  PointerTable<int> levOutputVarIndex;
  WorkArray<ZARN_IMAGE *> levOutputImage;
  char outputFormatString[256] = {0};

  PyramidRun() = default;
  ~PyramidRun();

  int L() const { return n + 1; }
  bool simGridTi(int t) const { return in->simGridAsTiFlag[t] != 0; }
  // The offset of the level's own variables in its image: the expansion variables come first.
  int varOffset(int l) const {
    return (mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION && l < n) ? levNvar[l + 1] : 0;
  }
};

// The work context of the mode, empty; -3623 for an unknown mode.
int allocateContext(PyramidRun &run);
// Preparation of level 0 and of the original variables.
int prepareLevelZero(PyramidRun &run);
// The pyramid: variables, levels, transforms, neighbourhoods, paths and parameters.
int setUpPyramid(PyramidRun &run);
// The pyramid report.
int writePyramidReport(PyramidRun &run);
// The saved names and hard values of every level, the output record and images, and the
// format of the output files.
int prepareOutputs(PyramidRun &run);
// The realizations.
int simulateRealizations(PyramidRun &run);

}  // namespace zarn::detail::pyrdrv

#endif
