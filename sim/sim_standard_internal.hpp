// The work structures of the per-realization driver, shared by its preparation and its
// realization loop, released together on every exit.
#ifndef ZARN_SIM_STANDARD_INTERNAL_HPP
#define ZARN_SIM_STANDARD_INTERNAL_HPP

#include <stdint.h>
#include <stdio.h>

#include "core/error_codes.hpp"
#include "core/image.h"
#include "core/memory.h"
#include "core/numeric.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/work_array.hpp"
#include "neighbourhood/search_neighborhood.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

namespace zarn::detail::simdrv {

typedef int (*ProgressCallback)(ZARN_PROGRESSMONITOR *);

// n pointers, NULL at first, each entry released with ZARNFree together with the table.
template <class T>
class PointerTable {
 public:
  PointerTable() = default;
  PointerTable(const PointerTable &) = delete;
  PointerTable &operator=(const PointerTable &) = delete;
  ~PointerTable() { reset(); }
  int alloc(int64_t n) {
    reset();
    int err = p_.allocCount(n);
    if (err) return err;
    n_ = n;
    for (int64_t i = 0; i < n; i++) p_[i] = nullptr;
    return 0;
  }
  void reset() {
    for (int64_t i = 0; i < n_; i++) ZARNFree(p_[i]);
    p_.reset();
    n_ = 0;
  }
  T **get() const { return p_.get(); }
  T *&operator[](size_t i) const { return p_[i]; }

 private:
  WorkArray<T *> p_;
  int64_t n_ = 0;
};

// d1 x d2 pointers, NULL at first, each entry released with ZARNFree together with the table.
template <class T>
class PointerGrid {
 public:
  PointerGrid() = default;
  PointerGrid(const PointerGrid &) = delete;
  PointerGrid &operator=(const PointerGrid &) = delete;
  ~PointerGrid() { reset(); }
  int alloc(int64_t d1, int64_t d2) {
    reset();
    if (d1 <= 0 || d2 <= 0) return -kErrTryAllocateMemoryVectorHavingNumber;
    int err = p_.alloc((size_t)d1, (size_t)d2);
    if (err) return err;
    d1_ = d1;
    d2_ = d2;
    for (int64_t i = 0; i < d1; i++)
      for (int64_t j = 0; j < d2; j++) p_[i][j] = nullptr;
    return 0;
  }
  void reset() {
    for (int64_t i = 0; i < d1_; i++)
      for (int64_t j = 0; j < d2_; j++) ZARNFree(p_[i][j]);
    p_.alloc(0, 0);
    d1_ = d2_ = 0;
  }
  T ***get() const { return p_.get(); }
  T **operator[](size_t i) const { return p_[i]; }

 private:
  WorkArray2D<T *> p_;
  int64_t d1_ = 0, d2_ = 0;
};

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

// The work arrays of the block data, with the copies of the sums and counts every realization
// starts from.
struct BlockWork {
  bool used = false;
  PointerTable<real> target, sum, savedSum;
  PointerTable<int> count, nodeStart, nodeList, savedCount;
  PointerGrid<real> tolLow, tolHigh, sd;
};

// A [d1][d2] table of pointers, NULL at first: rows over one PointerTable of d1 * d2 entries.
template <class T>
class PointerTable2D {
 public:
  int alloc(int d1, int d2) {
    int err;
    if ((err = cells_.alloc((int64_t)d1 * d2)) || (err = rows_.allocCount(d1))) return err;
    for (int i = 0; i < d1; i++) rows_[i] = cells_.get() + (int64_t)i * d2;
    return 0;
  }
  T ***get() const { return rows_.get(); }

 private:
  PointerTable<T> cells_;
  WorkArray<T **> rows_;
};

// Work structures of the connectivity constraint: label groups of the conditioning data, the
// reference labels, and the simulation-grid label maps of the pattern check.
struct ConnectivityWork {
  bool used = false;     // some variable has a connectivity constraint
  bool joining = false;  // some variable has usage 1 or 2
  bool check = false;    // some variable has usage 3
  WorkArray<int> ngroup;
  PointerTable<int> groupStart, groupNode, groupLabel, groupClass;
  PointerTable<BOOLEAN> classGroupFlag;
  WorkArray<int> initialStatus;
  PointerTable<int> refLabel, refClassLabelStart;
  PointerTable2D<int> tiRefLabel, tiRefClassLabelStart;
  WorkArray<int> dataLabelMax, simLabelMax, freeNodeCount;
  PointerTable<int> freeNodeList, simLabelMap, simClassIdMap;
};

// An image record of its own (ZARNMalloc), released with its members.
struct ImageHolder {
  ZARN_IMAGE *img = nullptr;
  ImageHolder() = default;
  ImageHolder(const ImageHolder &) = delete;
  ImageHolder &operator=(const ImageHolder &) = delete;
  ~ImageHolder() {
    ZARNFreeImage(img);
    ZARNFree(img);
  }
};

// Indices of the four maps, in the order their files are written.
enum MapKind { kMapPathIndex = 0, kMapError, kMapTiGridNodeIndex, kMapTiIndex, kMapCount };

// Everything one call of the per-realization driver owns.
struct StandardRun {
  ZARN_SIMINPUT *in = nullptr;
  ZARN_SIMOUTPUT *out = nullptr;
  FILE *report = nullptr;  // written to exactly when the input asks for a report
  ZARN_PROGRESSMONITOR *pm = nullptr;
  ProgressCallback cb = nullptr;

  ZARN_IMAGE *sim = nullptr;
  int nvar = 0, nti = 0, nxyz = 0, nxyzv = 0;
  bool vector = false;  // SIM_VARIABLE_VECTOR

  WorkArray<ZARN_RANDCONTEXT> rc;
  // homothety ratios and rotation angles (images and values) as the kernel reads them
  ZARN_IMAGE *hImage[3] = {nullptr, nullptr, nullptr};
  real *hValue[3] = {nullptr, nullptr, nullptr};
  ZARN_IMAGE *aImage[3] = {nullptr, nullptr, nullptr};
  real *aValue[3] = {nullptr, nullptr, nullptr};
  bool simGridAsTiAny = false;

  // conditioning
  WorkArray<int> nodeStatus;
  PointerTable<real> ineqMin, ineqMax;
  int ndata = 0;
  bool inequality = false;
  WorkArray<real> hardValue;

  ConnectivityWork connect;

  // training-image measures, working units
  WorkArray2D<int> tiMissingCount;
  WorkArray<int> tiNodeMissingCount;
  PointerTable<BOOLEAN> tiNodeMissingFlag;
  WorkArray<real> tiValueRange, tiValueMean;
  WorkArray<int> nTiValue;
  PointerTable<real> tiValue, tiValueProp;
  WorkArray<real> rescaleA, rescaleB;
  PointerTable<real> tiNormalizedValue;
  WorkArray2D<real> tiMean, tiSD;
  WorkArray<real> dataMean;

  // probability constraints and block data
  ProbabilityWork prob;
  BlockWork block;

  // neighbourhoods and paths
  int nsn = 0, nentry = 0;
  ZARN_SEARCHNEIGHBORHOOD *sn = nullptr;
  int *neighborStart = nullptr, *neighborOffset = nullptr, **neighborOffsetTI = nullptr;
  int *neighborhoodIndex = nullptr;
  BOOLEAN *weightUnifFlag = nullptr;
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
  StandardRun(const StandardRun &) = delete;
  StandardRun &operator=(const StandardRun &) = delete;
  ~StandardRun();

  bool reporting() const { return in->outputReportFlag != 0; }

  // The form of the run's steps: 0 calls the serial helpers and kernel, n > 0 their OpenMP
  // twins with n threads (the same results, but for the cases the entry point warns about).
  int nth = 0;
  bool parallel() const { return nth > 0; }
  int linearImageVar(ZARN_IMAGE *img, int iv, real a, real b) const {
    return parallel() ? ZARNOMPTransformLinearImageVar(img, iv, a, b, nth) : ZARNTransformLinearImageVar(img, iv, a, b);
  }
  int explicitImageVar(ZARN_IMAGE *img, int iv, int n, real *x, real *y) const {
    return parallel() ? ZARNOMPTransformExplicitImageVar(img, iv, n, x, y, nth)
                      : ZARNTransformExplicitImageVar(img, iv, n, x, y);
  }
  int linearVector(real *x, int n, real a, real b) const {
    return parallel() ? ZARNOMPTransformLinearVector(x, n, a, b, nth) : ZARNTransformLinearVector(x, n, a, b);
  }
};

// The kernel of the run's form on the prepared work structures, for realization seed seedReal.
int runKernel(StandardRun &run, int seedReal);

// The driver body shared by both forms: preparation, then the realization loop.
int runStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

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
// Connectivity constraint: the integration of the conditioning data with their label groups
// (sorted for usage 2) and the simulation-grid maps of usage 3; the reference labels; the
// joining paths and label maps of each realization (after the status is restored, before the
// work image is reset to the data); the groups in the report.
int integrateWithConnectivity(StandardRun &run);
int prepareConnectivityLabels(StandardRun &run);
void restoreConnectivityStatus(StandardRun &run);
int startConnectivityRealization(StandardRun &run);
void writeConnectivityGroups(const StandardRun &run, int iv, FILE *f);

// Preparation of every work structure, with the parameter-details block of the report.
int prepareRun(StandardRun &run);

// The realizations, their output files, the gathered files and the output record.
int simulateRealizations(StandardRun &run);

}  // namespace zarn::detail::simdrv

#endif
