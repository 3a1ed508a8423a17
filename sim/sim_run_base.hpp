// The level-0 preparation shared by the single-grid and the pyramid drivers: the work
// structures of the simulation grid, and the steps that fill them, which each driver calls in
// its own order.
#ifndef ZARN_SIM_RUN_BASE_HPP
#define ZARN_SIM_RUN_BASE_HPP

#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include <string>

#include "core/arg_table.hpp"
#include "core/error_codes.hpp"
#include "core/forms.hpp"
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
// The kernel argument each work array of the connectivity check gives, with the flag of its use
// (a pairing table, see core/arg_table.hpp).
#define ZARN_CONNECTIVITY_WORK_PAIRS(P, N, S)   \
  P(connectivityCheckUsed, check)               \
  P(tiRefLabel, tiRefLabel)                     \
  P(tiRefClassLabelStart, tiRefClassLabelStart) \
  P(connectSimLabelMax, simLabelMax)            \
  P(connectSimLabelMap, simLabelMap)            \
  P(connectSimClassIdMap, simClassIdMap)

// Indices of the four output maps of a run, in the order their files are written.
enum MapKind { kMapPathIndex = 0, kMapError, kMapTiGridNodeIndex, kMapTiIndex, kMapCount };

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

// The structures of the simulation grid (level 0) that one driver call owns.
struct RunBase {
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

  // neighbourhoods
  int nsn = 0, nentry = 0;
  ZARN_SEARCHNEIGHBORHOOD *sn = nullptr;
  int *neighborStart = nullptr, *neighborOffset = nullptr, **neighborOffsetTI = nullptr;
  int *neighborhoodIndex = nullptr;
  BOOLEAN *searchNeighborhoodWeightUnifFlag = nullptr;

  RunBase() = default;
  RunBase(const RunBase &) = delete;
  RunBase &operator=(const RunBase &) = delete;
  ~RunBase();

  bool reporting() const { return in->outputReportFlag != 0; }

  // The form of the run's steps, given by the exported driver: the serial helpers and kernel,
  // or their OpenMP twins (the same results, but for the cases the entry point warns about).
  SimForm form = SimForm::serial(false);
  int linearImageVar(ZARN_IMAGE *img, int iv, real a, real b) const {
    return formOf<ZARNTransformLinearImageVar, ZARNOMPTransformLinearImageVar>(form)(img, iv, a, b, form.nth);
  }
  int explicitImageVar(ZARN_IMAGE *img, int iv, int n, real *x, real *y) const {
    return formOf<ZARNTransformExplicitImageVar, ZARNOMPTransformExplicitImageVar>(form)(img, iv, n, x, y,
                                                                                         form.nth);
  }
  int linearVector(real *x, int n, real a, real b) const {
    return formOf<ZARNTransformLinearVector, ZARNOMPTransformLinearVector>(form)(x, n, a, b, form.nth);
  }
};

// The kernel argument each transform source of a run gives: the images of level 0, and the
// values every level shares.
#define ZARN_RUN_TRANSFORM_IMAGE_PAIRS(P, N, S) \
  P(hxImage, hImage[0])                         \
  P(hyImage, hImage[1])                         \
  P(hzImage, hImage[2])                         \
  P(azimuthImage, aImage[0])                    \
  P(dipImage, aImage[1])                        \
  P(plungeImage, aImage[2])
#define ZARN_RUN_TRANSFORM_VALUE_PAIRS(P, N, S) \
  P(hxValue, hValue[0])                         \
  P(hyValue, hValue[1])                         \
  P(hzValue, hValue[2])                         \
  P(azimuthValue, aValue[0])                    \
  P(dipValue, aValue[1])                        \
  P(plungeValue, aValue[2])
// The kernel argument each neighbourhood array of level 0 gives.
#define ZARN_RUN_NEIGHBOURHOOD_PAIRS(P, N, S) \
  P(nsearchNeighborhood, nsn)                 \
  P(searchNeighborhood, sn)                   \
  P(neighborOffsetTotalSize, nentry)          \
  ZARN_ARGS_OFFSETS(S)

// The transform values of the run into the arguments a of a kernel or level simulator.
template <class Args>
void setTransformValues(Args &a, const RunBase &run) {
  ZARN_COPY_PAIRS(a, run, ZARN_RUN_TRANSFORM_VALUE_PAIRS);
}

// The output maps of the run (NULL where not wanted) into the arguments a of a kernel or
// level simulator.
template <class Args>
void setOutputMaps(Args &a, const ImageHolder *map) {
  a.errorImage = map[kMapError].img;
  a.tiGridNodeIndexImage = map[kMapTiGridNodeIndex].img;
  a.tiIndexImage = map[kMapTiIndex].img;
}

// The random context, report and progress of the run into the arguments a of a kernel or level
// simulator, for realization seed seedReal.
template <class Args>
void setRunTail(Args &a, const RunBase &run, int seedReal) {
  a.simGridAsTiAnyFlag = run.simGridAsTiAny ? TRUE : FALSE;
  a.randContext = run.rc.get();
  a.seedReal = seedReal;
  a.report = run.report;
  a.progressMonitor = run.pm;
  a.progressCallback = run.cb;
}

// The steps of the level-0 preparation, in the order both drivers call them (the single-grid
// driver adds its own between them). Each returns 0, the first failing code, or -1000 when the
// job is aborted after an allocation or a call.
// The sizes of the run from its input, and its random context.
int startRun(RunBase &run);
// The transform sources, and the training images that are the simulation grid, which take the
// simulation image's record (storage shared from then on).
void takeLevelZero(RunBase &run);
// The conditioning data merged into the simulation image (with their label groups when a
// variable has a connectivity constraint), the node status and the inequality bounds; then the
// input's data sets are released.
int integrateConditioning(RunBase &run);
// The measures of the training images.
int measureTrainImages(RunBase &run);
// The rescaling coefficients of the variables and the conditioning values, bounds, classes and
// block values brought into training-image units; then the connectivity reference labels.
int rescaleAndLabel(RunBase &run);
// The normalisation of the training images and the data into working units, with the means.
int normalizeData(RunBase &run);
// The search neighbourhoods of the simulation grid.
int buildNeighborhoods(RunBase &run);

// Connectivity constraint: the integration of the conditioning data with their label groups
// (sorted for usage 2) and the simulation-grid maps of usage 3; the reference labels; the
// groups in the report.
int integrateWithConnectivity(RunBase &run);
int prepareConnectivityLabels(RunBase &run);
void writeConnectivityGroups(const RunBase &run, int iv, FILE *f);
// Writes the conditioning block of variable iv in the report: its hard and inequality data among
// the nxyz node statuses of the variable, then its connectivity groups.
void writeConditioningOfVariable(const RunBase &run, int iv, const int *status, int64_t nxyz, FILE *f);


// The steps that end a realization in both drivers.
// a + b in int arithmetic that wraps instead of overflowing, as the generator's seeds do.
inline int wrappedSum(int a, int b) { return (int)((uint32_t)a + (uint32_t)b); }
// Copies the name and the values of variable sv of src into variable dv of dst (same node count),
// with up to nth threads for a large grid: the first writes of fresh output memory fault its
// pages in, which costs far more than the copy.
void copyVariable(ZARN_IMAGE *dst, int dv, const ZARN_IMAGE *src, int sv, int nth = 1);
// "<base>_real<r on 5 digits>.gslib", as long as it needs to be.
std::string realizationFileName(const char *base, int r);
// Whether the realization files of the input's output job have their names (a record built by
// hand, as from Python, may lack them; validation refuses that).
bool outputFileNamesPresent(const ZARN_SIMINPUT *in);
// -20, the refusal recorded with the field, when the input lacks the simulation image (with its
// values when withValues), the training images and their flags, or the path settings; else 0.
int absentRunMember(const ZARN_SIMINPUT *in, bool withValues);
// -20, recorded with the field, when a file name of the output job is missing; else 0.
int absentOutputFileName(const ZARN_SIMINPUT *in);
// Writes img to a new text file; the file is closed in every case, and a failed write or close
// gives its code (-110 when the file cannot be opened).
int writeImageFile(ZARN_IMAGE *img, const char *formatList, const char *fileName);
// Orders the n path entries from part (node indexes for variable vectors, else entries
// v * nxyz + node over nv variables of grid g) as the path type of spp asks; other path types
// keep the order they find. In the OpenMP form the distance-based builders compute their
// distances on its threads (the same paths).
int orderPathPart(const ZARN_SIMANDPATHPARAMETERS *spp, bool vector, int *part, int n, int *status,
                  const ZARN_GRID *g, int nv, ZARN_RANDCONTEXT *rc, SimForm form);
// Undoes the normalisation and the rescaling of the output variables that are not categorical:
// original variable v is variable offset + v of img.
int backTransform(const RunBase &run, ZARN_IMAGE *img, int offset);
// Names the variables of map kind (0 path index, 1 error, 2 TI grid node index, 3 TI index) for
// realization r: one per simulated variable node by node, a single one for variable vectors.
void nameMapVariables(ZARN_IMAGE *map, int kind, bool vector, int r);
// The CPU-time block of realization r of nreal in the report.
void writeCpuTime(FILE *report, int r, int nreal, clock_t t0, clock_t t1);
// Advances the progress by one realization; the callback's non-zero result ends the run, and
// an abort gives -1000.
int realizationDone(RunBase &run);

}  // namespace zarn::detail::simdrv

#endif
