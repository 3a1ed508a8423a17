// Internal C++ helpers of the pyramid construction and of the initial content of the levels:
// the argument groups both take, the serial or block-parallel executor, level names, the indicator transforms, the data merge
// of the conditioning data given for the pyramid, and the node status of a coarse variable.
#ifndef ZARN_PYRAMID_INTERNAL_HPP
#define ZARN_PYRAMID_INTERNAL_HPP

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "analysis/pyramid_kernels.h"
#include "analysis/pyramid_pass_buffers.hpp"
#include "core/abort_check.hpp"
#include "core/arg_table.hpp"
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"
#include "sim/sim_export_args.hpp"
#include "siminput/sim_input.h"
#include "siminput/siminput_io.hpp"

// Argument groups of the construction and of the initial content, entries X(type, name): the
// weights of the three axes, the shifts of the simulation grid, the progress report.
#define ZARN_PYRAMID_WEIGHTS(X) X(real **, weightX) X(real **, weightY) X(real **, weightZ)
#define ZARN_PYRAMID_SIM_SHIFTS(X) X(int *, simShiftX) X(int *, simShiftY) X(int *, simShiftZ)
#define ZARN_PYRAMID_PROGRESS(X) \
  X(ZARN_PROGRESSMONITOR *, progressMonitor) X(zarn::detail::ProgressCallback, callback)

// The arguments of the split of the level paths, in the order of their parameter list.
#define ZARN_PYRAMID_PATH_SPLIT(X) \
  X(ZARN_SIMINPUT *, simInput)     \
  X(ZARN_IMAGE **, simLevel)       \
  X(ZARN_IMAGE **, maskLevel)      \
  X(int **, nodeStatus)            \
  X(int *, nvarLevel)              \
  X(int *, pathLength)             \
  X(int **, path)                  \
  X(int *, nNotSim)                \
  X(int *, nStepA)                 \
  X(int *, firstStepB)             \
  X(int *, nStepB)                 \
  X(int *, vectorPathLength)       \
  X(int **, vectorPath)            \
  X(int *, nNotSimVector)          \
  X(int *, nStepAVector)           \
  X(int *, firstStepBVector)       \
  X(int *, nStepBVector)           \
  X(int *, totalSim)               \
  X(int *, totalSimVector)         \
  X(int **, levelSequence)         \
  X(int **, levelSequenceVector)   \
  ZARN_PYRAMID_PROGRESS(X)

// The arguments of the per-level search parameters, in the order of their parameter list.
#define ZARN_PYRAMID_LEVEL_PARAMETERS(X)                     \
  X(ZARN_SIMINPUT *, simInput)                               \
  X(ZARN_IMAGE **, tiLevel)                                  \
  X(ZARN_IMAGE **, simLevel)                                 \
  X(int *, nvarLevel)                                        \
  X(int **, originalVarIndex)                                \
  X(real **, valueRange)                                     \
  X(real **, valueMin)                                       \
  X(real **, valueMax)                                       \
  X(int *, npostProcessingPath)                              \
  X(BOOLEAN **, relativeDistanceFlag)                        \
  X(int **, distanceType)                                    \
  X(double **, powerLpDistance)                              \
  X(double **, powerLpDistanceInv)                           \
  X(double **, maxScanFraction)                              \
  X(double **, postProcessingMaxScanFraction)                \
  X(real **, stepACondDistanceThreshold)                     \
  X(real **, stepBCondDistanceThreshold)                     \
  X(real **, stepASimDistanceThreshold)                      \
  X(real **, stepBSimDistanceThreshold)                      \
  X(real **, allLevelDistanceThreshold)                      \
  X(real **, postProcessingStepASimDistanceThreshold)        \
  X(real **, postProcessingStepBSimDistanceThreshold)        \
  X(real **, postProcessingAllLevelDistanceThreshold)        \
  X(int **, stepACondNneighboringNode)                       \
  X(int **, stepBCondNneighboringNode)                       \
  X(int **, stepASimNneighboringNode)                        \
  X(int **, stepBSimNneighboringNode)                        \
  X(int **, allLevelNneighboringNode)                        \
  X(int **, postProcessingStepASimNneighboringNode)          \
  X(int **, postProcessingStepBSimNneighboringNode)          \
  X(int **, postProcessingAllLevelNneighboringNode)          \
  X(double **, stepACondNeighboringNodeDensity)              \
  X(double **, stepBCondNeighboringNodeDensity)              \
  X(double **, stepASimNeighboringNodeDensity)               \
  X(double **, stepBSimNeighboringNodeDensity)               \
  X(double **, allLevelNeighboringNodeDensity)               \
  X(double **, postProcessingStepASimNeighboringNodeDensity) \
  X(double **, postProcessingStepBSimNeighboringNodeDensity) \
  X(double **, postProcessingAllLevelNeighboringNodeDensity) \
  ZARN_PYRAMID_PROGRESS(X)

// The arguments of a construction call, in the order of its parameter list.
#define ZARN_PYRAMID_CONSTRUCTION(X)                       \
  X(ZARN_SIMINPUT *, simInput)                             \
  X(int *, ncategory)                                      \
  X(real **, categoryValue)                                \
  X(int ***, tiCategoryIndex)                              \
  X(int **, simCategoryIndex)                              \
  X(int **, categoryRank)                                  \
  X(int *, nvarPyr)                                        \
  X(int *, nvarLevel)                                      \
  X(int **, originalVarIndex)                              \
  ZARN_PYRAMID_WEIGHTS(X)                                  \
  X(ZARN_IMAGE **, tiLevel)                                \
  X(int **, tiShiftX)                                      \
  X(int **, tiShiftY)                                      \
  X(int **, tiShiftZ)                                      \
  X(int ***, tiFineToCoarse)                               \
  X(int ***, tiCoarseToFine)                               \
  X(int ***, tiMissingCount)                               \
  X(int **, tiNodeMissingCount)                            \
  X(BOOLEAN ***, tiNodeMissingFlag)                        \
  X(real ***, tiMean)                                      \
  X(real **, valueRange)                                   \
  X(real **, valueMin)                                     \
  X(real **, valueMax)                                     \
  X(ZARN_IMAGE **, simLevel)                               \
  ZARN_PYRAMID_SIM_SHIFTS(X)                               \
  X(int **, simFineToCoarse)                               \
  X(int **, simCoarseToFine)                               \
  X(real **, simMean)                                      \
  X(int **, nodeStatus)                                    \
  X(int *, ninformed)                                      \
  X(ZARN_IMAGE **, maskLevel)                              \
  X(ZARN_IMAGE **, pdfLevel)                               \
  X(ZARN_IMAGE **, homothetyXLevel)                        \
  X(ZARN_IMAGE **, homothetyYLevel)                        \
  X(ZARN_IMAGE **, homothetyZLevel)                        \
  X(ZARN_IMAGE **, rotationAzimuthLevel)                   \
  X(ZARN_IMAGE **, rotationDipLevel)                       \
  X(ZARN_IMAGE **, rotationPlungeLevel)                    \
  X(BOOLEAN, reduceSimFlag)                                \
  ZARN_PYRAMID_PROGRESS(X)

// The arguments of the initial content of the levels, in the order of its parameter list.
#define ZARN_PYRAMID_INITIAL_SIM(X)  \
  X(ZARN_SIMINPUT *, simInput)       \
  X(int *, ncategory)                \
  X(real **, categoryValue)          \
  X(int **, simCategoryIndex)        \
  X(int **, categoryRank)            \
  X(int *, nvarPyr)                  \
  X(int *, nvarLevel)                \
  X(int **, originalVarIndex)        \
  ZARN_PYRAMID_WEIGHTS(X)            \
  X(ZARN_IMAGE **, simLevel)         \
  ZARN_PYRAMID_SIM_SHIFTS(X)         \
  X(real **, simMean)                \
  X(int **, nodeStatus)              \
  X(int *, ninformed)                \
  X(ZARN_IMAGE **, maskLevel)        \
  ZARN_PYRAMID_PROGRESS(X)

// The arguments of the search neighbourhoods of the levels, in the order of their parameter list.
#define ZARN_PYRAMID_NEIGHBORHOOD(X)              \
  X(ZARN_SIMINPUT *, simInput)                    \
  X(ZARN_IMAGE **, tiLevel)                       \
  X(ZARN_IMAGE **, simLevel)                      \
  X(int **, nodeStatus)                           \
  X(int *, nvarLevel)                             \
  X(int **, originalVarIndex)                     \
  X(int, nsn)                                     \
  ZARN_NEIGHBORHOOD_OUTPUTS(X)                    \
  X(real **, conditioningWeightFactor)            \
  X(double **, maxPropInequalityNode)             \
  X(ZARN_RANDCONTEXT *, randContext)              \
  X(ZARN_PROGRESSMONITOR *, progressMonitor)      \
  X(zarn::detail::ProgressCallback, callback)

namespace zarn::detail {

// The arguments of ZARNSimPrepareSimulationPathPyramid, by name.
struct PathSplitArgs {
  ZARN_ARG_RECORD(PathSplitArgs, ZARN_PYRAMID_PATH_SPLIT)
};
// The split of ZARNSimPrepareSimulationPathPyramid on arguments its checks have passed.
int splitLevelPaths(const PathSplitArgs &a);

// The arguments of a construction of the pyramid, by name.
struct ConstructionArgs {
  ZARN_ARG_RECORD(ConstructionArgs, ZARN_PYRAMID_CONSTRUCTION)
};
// The construction of ZARNSimComputePyramid or its OpenMP twin, by the form.
int constructPyramid(const ConstructionArgs &a, SimForm form);

// The arguments of the initial content of the levels, by name.
struct InitialContentArgs {
  ZARN_ARG_RECORD(InitialContentArgs, ZARN_PYRAMID_INITIAL_SIM)
};
// The initial content of ZARNSimComputePyramidInitialSim or its OpenMP twin, by the form.
int initialContent(const InitialContentArgs &a, SimForm form);

// The arguments of ZARNSimPrepareSearchNeighborhoodPyramid, by name.
struct LevelNeighborhoodArgs {
  ZARN_ARG_RECORD(LevelNeighborhoodArgs, ZARN_PYRAMID_NEIGHBORHOOD)
};

// The arguments of ZARNSimPrepareSimulationParametersPyramid, by name.
struct LevelParameterArgs {
  ZARN_ARG_RECORD(LevelParameterArgs, ZARN_PYRAMID_LEVEL_PARAMETERS)
};
// The parameters of ZARNSimPrepareSimulationParametersPyramid on arguments its checks have passed.
int prepareLevelParameters(const LevelParameterArgs &a);


// The one of x, y and z that stands for axis ax (0, 1 or 2), for the arrays given by axis.
template <class T>
T byAxis(int ax, T x, T y, T z) {
  return ax == 0 ? x : ax == 1 ? y : z;
}

// The form of the pyramid kernels for a split.
inline SimForm kernelForm(const SerialSplit &) { return SimForm::serial(false); }
inline SimForm kernelForm(const OmpSplit &s) { return SimForm::omp(false, s.nth); }

// Runs the element loops and the two pyramid kernels on the calling thread (Split =
// SerialSplit) or in regions of nth threads split into contiguous blocks (Split = OmpSplit).
// The kernels' pass temporaries stay in `buffers` from one call to the next when it is given.
template <class Split>
struct PyramidExec {
  Split split;
  PyramidPassBuffers *buffers = nullptr;
  template <class Body> void loop(int64_t n, Body body) const { split(n, body); }
  template <class Body> void team(Body body) const { split.team(body); }
  int threads() const { return split.threads(); }
  int reduce(real *in, const ZARN_GRID *gf, const int *k, real *const *w, const int *s,
             const ZARN_GRID *gc, real *out, real *weight, real minWeight) const {
    const PyramidAxis ax[3] = {
        {gf->nx, k[0], w[0], s[0], gc->nx}, {gf->ny, k[1], w[1], s[1], gc->ny}, {gf->nz, k[2], w[2], s[2], gc->nz}};
    return pyramidReduce(buffers, kernelForm(split), in, ax, out, weight, minWeight);
  }
  int expand(real *in, const ZARN_GRID *gc, const int *k, real *const *w, int nxo, int nyo,
             int nzo, real *out, real *weight, real minWeight) const {
    const PyramidAxis ax[3] = {{gc->nx, k[0], w[0], 0, nxo}, {gc->ny, k[1], w[1], 0, nyo}, {gc->nz, k[2], w[2], 0, nzo}};
    return pyramidExpand(buffers, kernelForm(split), in, ax, out, weight, minWeight);
  }
};

// Writes a level name into a row of ZARN_VARNAME_LENGTH characters; a name that would not fit
// gives -623 and leaves the row as an empty string.
inline int formatLevelName(char *row, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int len = vsnprintf(row, ZARN_VARNAME_LENGTH, fmt, ap);
  va_end(ap);
  if (len < 0 || len >= ZARN_VARNAME_LENGTH) {
    row[0] = '\0';
    return -kErrInvalidImageVariableNameToo;
  }
  return 0;
}
// "<name>_ind<j>_lev<l>": level variable j of an original variable at level l.
inline int levelVarName(char *row, const char *name, int j, int l) {
  return formatLevelName(row, "%s_ind%0*d_lev%0*d", name, 3, j, 3, l);
}
// "<name>_ind<j>_exp_lev<l>": expansion variable of level l.
inline int expansionVarName(char *row, const char *name, int j, int l) {
  return formatLevelName(row, "%s_ind%0*d_exp_lev%0*d", name, 3, j, 3, l);
}
// "<name>_lev<l>": reduced mask, pdf, homothety or rotation variable of level l.
inline int auxVarName(char *row, const char *name, int l) {
  return formatLevelName(row, "%s_lev%0*d", name, 3, l);
}

// Truncation of a real count toward zero, kept inside the int range (NaN gives 0).
inline int truncCount(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return (int)v;
}

// Nearest integer of t, an exact half going toward zero.
inline int nearestTowardZero(double t) {
  const double tr = (double)(int64_t)t;
  if (t - tr > 0.5) return (int)tr + 1;
  if (t - tr < -0.5) return (int)tr - 1;
  return (int)tr;
}

// Whether value v belongs to class j of a custom categorical pyramid.
inline bool inClass(const ZARN_CLASSOFVALUES *c, int j, real v) {
  for (int i = 0; i < c->ninterval[j]; i++)
    if (c->intervalInf[j][i] <= v && v < c->intervalSup[j][i]) return true;
  return false;
}

// The category arrays the step-0 source of a categorical pyramid reads.
struct CategorySource {
  const real *value = nullptr;  // automatic pyramid: the categories
  const int *index = nullptr;   // categorical to continuous: the category index of each node
  const int *rank = nullptr;    // and the rank of each category
};

// The category arrays of original variable iv that its pyramid type reads, with the category
// index of the grid being reduced (NULL when missing); -kErrMemoryNotAllocated when one is
// missing, else 0.
inline int categorySourceOf(const ZARN_PYRAMIDPARAMETERS &pp, int iv, real *const *categoryValue,
                            int *const *categoryRank, const int *categoryIndex, CategorySource &c) {
  c = CategorySource{};
  switch (enumValue(pp.pyramidType)) {
    case PYRAMID_CATEGORICAL_AUTO:
      if (categoryValue == nullptr || categoryValue[iv] == nullptr) return -codes::kErrMemoryNotAllocated;
      c.value = categoryValue[iv];
      return 0;
    case PYRAMID_CATEGORICAL_TO_CONTINUOUS:
      if (categoryRank == nullptr || categoryRank[iv] == nullptr || categoryIndex == nullptr)
        return -codes::kErrMemoryNotAllocated;
      c.index = categoryIndex;
      c.rank = categoryRank[iv];
      return 0;
    case PYRAMID_CATEGORICAL_CUSTOM:
      return pp.classOfValues == nullptr ? -codes::kErrMemoryNotAllocated : 0;
    default:
      return 0;
  }
}

// The step-0 source of pyramid variable j of an original variable, written into buf over the
// fine nodes: the category indicator, the class indicator or the scaled category rank. For a
// continuous variable src itself is the source and nothing is written.
template <class Exec>
const real *pyramidSource(const Exec &ex, const ZARN_PYRAMIDPARAMETERS *pp, int ncat,
                          const real *catValue, const int *catIndex, const int *rank,
                          const real *src, int64_t nxyz, int j, real *buf) {
  switch (enumValue(pp->pyramidType)) {
    case PYRAMID_CATEGORICAL_AUTO: {
      const real cv = catValue[j];
      ex.loop(nxyz, [&](int64_t lo, int64_t hi, int) {
        for (int64_t i = lo; i < hi; i++)
          buf[i] = src[i] == ZARN_MISSING_VALUE ? ZARN_MISSING_VALUE : (src[i] == cv ? 1.0 : 0.0);
      });
      return buf;
    }
    case PYRAMID_CATEGORICAL_CUSTOM: {
      const ZARN_CLASSOFVALUES *c = pp->classOfValues;
      ex.loop(nxyz, [&](int64_t lo, int64_t hi, int) {
        for (int64_t i = lo; i < hi; i++)
          buf[i] = src[i] == ZARN_MISSING_VALUE ? ZARN_MISSING_VALUE : (inClass(c, j, src[i]) ? 1.0 : 0.0);
      });
      return buf;
    }
    case PYRAMID_CATEGORICAL_TO_CONTINUOUS: {
      const real d = ncat > 2 ? 1.0 / (ncat - 1) : 1.0;
      ex.loop(nxyz, [&](int64_t lo, int64_t hi, int) {
        for (int64_t i = lo; i < hi; i++)
          buf[i] = catIndex[i] < 0 ? ZARN_MISSING_VALUE : rank[catIndex[i]] * d;
      });
      return buf;
    }
    default:
      return src;
  }
}

// Merges the data images and point sets given for the pyramid into coarse variable `val`
// (named `name`, on grid g), issuing warnings 75, 76, 77 and 78 as their conditions are met.
// mask is the level mask values or NULL; nodeOf is a work array of at least the largest
// point count. Returns 0, -155 for a data image of another nx, ny or nz, or a warning's code.
template <class Exec>
int mergePyramidData(const Exec &ex, ZARN_SIMINPUT *in, const char *name, ZARN_GRID *g, real *val,
                     const real *mask, int64_t *nodeOf, ZARN_PROGRESSMONITOR *pm,
                     ProgressCallback cb) {
  std::atomic<char> replaced{0}, masked{0}, outside{0}, replacedPoint{0};
  const int64_t nxyz = g->nxyz;
  for (int d = 0; d < in->ndataImageInPyramid; d++) {
    ZARN_IMAGE *di = &in->dataImageInPyramid[d];
    for (int v = 0; v < di->nvar; v++) {
      if (strcmp(di->varName[v], name) != 0) continue;
      const int c = ZARNCmpGrid(di->grid, g);
      if (c != 0 && c >= -3 && c <= 3) return -kErrDataImagePyramidInvalidGrid;
      const real *dv = di->var + (int64_t)v * nxyz;
      ex.loop(nxyz, [&](int64_t lo, int64_t hi, int) {
        bool rep = false, msk = false;
        for (int64_t j = lo; j < hi; j++) {
          if (dv[j] == ZARN_MISSING_VALUE) continue;
          if (mask != nullptr && mask[j] == 0.0) { msk = true; continue; }
          if (val[j] != ZARN_MISSING_VALUE) rep = true;
          val[j] = dv[j];
        }
        if (rep) replaced.store(1, std::memory_order_relaxed);
        if (msk) masked.store(1, std::memory_order_relaxed);
      });
    }
  }
  int err;
  if (in->ndataImageInPyramid > 0 && replaced.load() &&
      (err = issueWarning(pm, cb, kWarnConditioningDataPyramidDataImage)))
    return err;

  const double xmax = g->ox + g->nx * g->sx, ymax = g->oy + g->ny * g->sy, zmax = g->oz + g->nz * g->sz;
  for (int p = 0; p < in->ndataPointSetInPyramid; p++) {
    ZARN_POINTSET *ps = &in->dataPointSetInPyramid[p];
    for (int v = 0; v < ps->nvar; v++) {
      if (strcmp(ps->varName[v], name) != 0) continue;
      const real *pv = ps->var + (int64_t)v * ps->npoint;
      // The nodes are found by the threads; the writes then follow the point order on the
      // calling thread, so a later point in the same node keeps its value.
      ex.loop(ps->npoint, [&](int64_t lo, int64_t hi, int) {
        bool out = false;
        for (int64_t i = lo; i < hi; i++) {
          nodeOf[i] = -1;
          if (pv[i] == ZARN_MISSING_VALUE) continue;
          const double x = ps->x[i], y = ps->y[i], z = ps->z[i];
          if (!(x >= g->ox && x <= xmax && y >= g->oy && y <= ymax && z >= g->oz && z <= zmax)) {
            out = true;
            continue;
          }
          int ix = nearestTowardZero((x - (g->ox + g->sx / 2)) / g->sx);
          int iy = nearestTowardZero((y - (g->oy + g->sy / 2)) / g->sy);
          int iz = nearestTowardZero((z - (g->oz + g->sz / 2)) / g->sz);
          ix = ix < 0 ? 0 : (ix >= g->nx ? g->nx - 1 : ix);
          iy = iy < 0 ? 0 : (iy >= g->ny ? g->ny - 1 : iy);
          iz = iz < 0 ? 0 : (iz >= g->nz ? g->nz - 1 : iz);
          nodeOf[i] = ix + (int64_t)g->nx * iy + (int64_t)g->nx * g->ny * iz;
        }
        if (out) outside.store(1, std::memory_order_relaxed);
      });
      for (int i = 0; i < ps->npoint; i++) {
        const int64_t j = nodeOf[i];
        if (j < 0) continue;
        if (mask != nullptr && mask[j] == 0.0) { masked.store(1, std::memory_order_relaxed); continue; }
        if (val[j] != ZARN_MISSING_VALUE) replacedPoint.store(1, std::memory_order_relaxed);
        val[j] = pv[i];
      }
    }
  }
  if (in->ndataPointSetInPyramid > 0) {
    if (outside.load() && (err = issueWarning(pm, cb, kWarnConditioningDataPyramidPointSetIgnored)))
      return err;
    if (replacedPoint.load() && (err = issueWarning(pm, cb, kWarnConditioningDataPyramidPointSetReplaced)))
      return err;
  }
  if (masked.load() && (err = issueWarning(pm, cb, kWarnConditioningDataPyramidIgnoredNon))) return err;
  return 0;
}

// Largest point count of the point sets given for the pyramid (at least 1).
inline int64_t maxPyramidPointCount(const ZARN_SIMINPUT *in) {
  int64_t m = 1;
  for (int p = 0; p < in->ndataPointSetInPyramid; p++)
    if (in->dataPointSetInPyramid[p].npoint > m) m = in->dataPointSetInPyramid[p].npoint;
  return m;
}

// The sum of count(lo, hi) over the blocks of [0, n) that ex deals: a count of nodes, exact in
// any order of the blocks.
template <class Exec, class Count>
int64_t countOver(const Exec &ex, int64_t n, Count count) {
  std::atomic<int64_t> total{0};
  ex.loop(n, [&](int64_t lo, int64_t hi, int) { total.fetch_add(count(lo, hi), std::memory_order_relaxed); });
  return total.load();
}

// Status of coarse variable val over n nodes: 0 where informed (counted into *ninformed), else
// 1 where q < 2e-10 (a missing q included) and -1 otherwise.
template <class Exec>
void setCoarseStatus(const Exec &ex, const real *val, const real *q, int64_t n, int *status,
                     int *ninformed) {
  *ninformed += (int)countOver(ex, n, [&](int64_t lo, int64_t hi) {
    int64_t c = 0;
    for (int64_t j = lo; j < hi; j++) {
      if (val[j] != ZARN_MISSING_VALUE) {
        status[j] = 0;
        c++;
      } else {
        status[j] = (q[j] == ZARN_MISSING_VALUE || q[j] < 2e-10) ? 1 : -1;
      }
    }
    return c;
  });
}

// At every node where some of the nv level variables has status -1, each of them with status 1
// becomes -1 (variable-vector simulation).
template <class Exec>
void harmoniseVectorStatus(const Exec &ex, int *status, int nv, int64_t nxyz) {
  ex.loop(nxyz, [&](int64_t lo, int64_t hi, int) {
    for (int64_t j = lo; j < hi; j++) {
      bool near = false;
      for (int u = 0; u < nv && !near; u++) near = status[u * nxyz + j] == -1;
      if (!near) continue;
      for (int u = 0; u < nv; u++)
        if (status[u * nxyz + j] == 1) status[u * nxyz + j] = -1;
    }
  });
}

// Sets n values to the missing value.
template <class Exec>
void fillMissing(const Exec &ex, real *v, int64_t n) {
  ex.loop(n, [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = lo; i < hi; i++) v[i] = ZARN_MISSING_VALUE;
  });
}

}  // namespace zarn::detail

#endif
