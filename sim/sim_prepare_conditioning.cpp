// Integration of the conditioning data of a simulation run into the simulation image, with the
// inequality bounds or the connected-component label groups, and the node status.
#include <stdint.h>
#include <stdlib.h>

#include <initializer_list>

#include "core/compare.h"
#include "core/data_integration.h"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"

using namespace zarn::codes;

namespace {

using zarn::detail::aborted;
using zarn::detail::checked;
using zarn::detail::FieldScope;
using zarn::detail::informed;
using zarn::detail::issueWarning;
using zarn::detail::maskedOut;
using zarn::detail::NodeText;
using zarn::detail::ProgressCallback;
using zarn::detail::RealText;
using zarn::detail::refuse;
using zarn::detail::varNameOf;
using zarn::detail::WorkArray;

// Issues the warning when its condition holds.
inline int warnIf(bool cond, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int code) {
  return cond ? issueWarning(pm, cb, code) : 0;
}

// Merges the data images then the data point sets of the input, with their warnings; merge
// and mergePoints are the plain or the label-carrying integration calls.
template <class MergeImage, class MergePoints>
int mergeData(ZARN_SIMINPUT *in, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb,
              MergeImage mergeImage, MergePoints mergePoints) {
  int err;
  if (in->ndataImage > 0 && in->dataImage == NULL) return -kErrMemoryNotAllocated;
  if (in->ndataPointSet > 0 && in->dataPointSet == NULL) return -kErrMemoryNotAllocated;
  for (int k = 0; k < in->ndataImage; k++) {
    int nunmatched = 0, nconflict = 0;
    // The first image replaces the variables it carries whole; later ones add informed values.
    err = mergeImage(&in->dataImage[k], &nunmatched, &nconflict, (BOOLEAN)(k > 0));
    if ((err = checked(err, pm))) return err;
    if ((err = warnIf(nunmatched > 0, pm, cb, 44))) return err;
    if ((err = warnIf(nconflict > 0, pm, cb, 45))) return err;
  }
  for (int k = 0; k < in->ndataPointSet; k++) {
    int nunmatched = 0, nskipped = 0, nconflict = 0;
    err = mergePoints(&in->dataPointSet[k], &nunmatched, &nskipped, &nconflict);
    if ((err = checked(err, pm))) return err;
    if ((err = warnIf(nunmatched > 0, pm, cb, 43))) return err;
    if ((err = warnIf(nskipped > 0, pm, cb, 42))) return err;
    if ((err = warnIf(nconflict > 0, pm, cb, 41))) return err;
  }
  return 0;
}

// The mask values of a run that uses one, else NULL (through *mask); -20 when the mask is
// missing, -1901 when it does not cover the nodes of the simulation image.
int maskValues(const ZARN_SIMINPUT *in, const ZARN_IMAGE *sim, const real **mask) {
  *mask = NULL;
  if (!in->maskImageFlag) return 0;
  const ZARN_IMAGE *m = in->maskImage;
  if (m == NULL || m->var == NULL || m->grid == NULL) return -kErrMemoryNotAllocated;
  if (m->grid->nxyz != sim->grid->nxyz) return -kErrMaskGridImageSimulationGrid;
  *mask = m->var;
  return 0;
}

// Clears the values of every variable at masked nodes; true when an informed value was cleared.
bool clearMaskedValues(ZARN_IMAGE *img, const real *mask) {
  const int64_t nxyz = img->grid->nxyz;
  bool cleared = false;
  for (int iv = 0; iv < img->nvar; iv++) {
    real *v = img->var + iv * nxyz;
    for (int64_t i = 0; i < nxyz; i++)
      if (maskedOut(mask, i)) {
        cleared = cleared || informed(v[i]);
        v[i] = ZARN_MISSING_VALUE;
      }
  }
  return cleared;
}

// Status 1 for a missing value, 0 for an informed one; returns the number of 1s.
int64_t fillStatus(const ZARN_IMAGE *img, int *status) {
  int64_t nmissing = 0;
  const int64_t n = (int64_t)img->nvar * img->grid->nxyz;
  for (int64_t j = 0; j < n; j++) {
    status[j] = informed(img->var[j]) ? 0 : 1;
    nmissing += status[j];
  }
  return nmissing;
}

// Flags of the bounds removed or turned into data by the inequality pass.
struct BoundFlags {
  bool bothRemoved = false, minRemoved = false, maxRemoved = false, equalBounds = false;
};

// Checks the bounds of variable iv against its data and sets the statuses -1, -2, -3; a
// datum consistent with its bounds drops them, and equal bounds become a datum.
int inequalityPass(int iv, ZARN_IMAGE *img, real *lower, real *upper, int *status,
                   int64_t *nmissing, bool relative, BoundFlags *flags) {
  const int64_t nxyz = img->grid->nxyz;
  real *v = img->var + iv * nxyz;
  int *s = status + iv * nxyz;
  bool anyInequality = false;
  for (int64_t i = 0; i < nxyz; i++) {
    const bool hasMin = lower != NULL && informed(lower[i]);
    const bool hasMax = upper != NULL && informed(upper[i]);
    if (!hasMin && !hasMax) continue;
    if (hasMin && !hasMax) {
      const real m = lower[i];
      if (s[i] == 0) {
        if (v[i] < m) return -kErrInequalityConditioningDataHardDataLessMin;
        lower[i] = ZARN_MISSING_VALUE;
        flags->minRemoved = true;
      } else if (s[i] == 1) {
        s[i] = -1;
      }
    } else if (!hasMin && hasMax) {
      const real M = upper[i];
      if (s[i] == 0) {
        if (v[i] > M) return -kErrInequalityConditioningDataHardDataGreaterMax;
        upper[i] = ZARN_MISSING_VALUE;
        flags->maxRemoved = true;
      } else if (s[i] == 1) {
        s[i] = -2;
      }
    } else {
      const real m = lower[i], M = upper[i];
      if (M < m) return -kErrInequalityConditioningDataMinValue;
      if (s[i] == 0) {
        if (v[i] < m) return -kErrInequalityConditioningDataHardDataLessMin;
        if (v[i] > M) return -kErrInequalityConditioningDataHardDataGreaterMax;
        lower[i] = upper[i] = ZARN_MISSING_VALUE;
        flags->bothRemoved = true;
      } else if (s[i] == 1) {
        if (m == M) {
          v[i] = m;
          s[i] = 0;
          lower[i] = upper[i] = ZARN_MISSING_VALUE;
          (*nmissing)--;
          flags->equalBounds = true;
        } else {
          s[i] = -3;
        }
      }
    }
    anyInequality = anyInequality || s[i] < 0;
  }
  if (relative && anyInequality) return -kErrInequalityConditioningDataNotAllowed;
  return 0;
}

// Pairs (label, node) of the labelled data nodes of one variable, ascending by label then node.
typedef ZARN_INFOINTVALUE LabelNode;

// Index of the first class of values holding v (interval order within a class), or -1.
int classOf(const ZARN_CLASSOFVALUES *c, real v) {
  for (int k = 0; k < c->nclass; k++)
    for (int j = 0; j < c->ninterval[k]; j++)
      if (c->intervalInf[k][j] <= v && v < c->intervalSup[k][j]) return k;
  return -1;
}

// The label groups of the data nodes, per variable, with the flags of the classes that have one.
struct LabelGroups {
  int *ngroup;
  int **groupStart, **groupNode, **groupLabel, **groupClass;
  BOOLEAN **classGroupFlag;
};

// The label variable of the connectivity constraint c, for a refusal's text.
const char *labelName(const ZARN_CONNECTIVITY &c) { return c.varName != NULL ? c.varName : ""; }

// Gathers the labelled data nodes of variable iv into label groups (see the header); a label
// on a node without datum, a datum outside the classes and a label over two classes are
// refused with the constraint's field.
int buildGroups(int iv, ZARN_SIMINPUT *in, ZARN_IMAGE *img, const int *status, LabelNode *pairs,
                const LabelGroups &groups, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb) {
  int *ngroup = groups.ngroup;
  int **groupStart = groups.groupStart, **groupNode = groups.groupNode, **groupLabel = groups.groupLabel;
  int **groupClass = groups.groupClass;
  BOOLEAN **classGroupFlag = groups.classGroupFlag;
  const int64_t nxyz = img->grid->nxyz;
  const int *label = groupNode[iv];
  const ZARN_CONNECTIVITY &conn = in->connectivity[iv];
  int npair = 0;
  for (int64_t i = 0; i < nxyz; i++) {
    if (label[i] <= 0) continue;
    if (status[iv * nxyz + i] == 1) {
      FieldScope constraint("connectivity", iv);
      return refuse(-kErrConnectivityConstraintNodeSimulationGrid, "varName",
                    "is \"%.200s\", whose label %d at node %s comes with no datum of variable \"%.200s\"",
                    labelName(conn), label[i], NodeText(img->grid, i).s, varNameOf(img, iv));
    }
    pairs[npair].info = label[i];
    pairs[npair].value = (int)i;
    npair++;
  }
  int err;
  if (npair == 0) {
    in->connectivity[iv].connectivityConstraintUsage = 0;
    return issueWarning(pm, cb, kWarnConnectivityConstraintSetVariableBut);
  }
  qsort(pairs, (size_t)npair, sizeof(LabelNode), ZARNCmpInfoIntValueAll);
  int ng = 1;
  for (int j = 1; j < npair; j++) ng += pairs[j].info > pairs[j - 1].info ? 1 : 0;
  ngroup[iv] = ng;

  err = 0;
  int *nodes = (int *)ZARNRealloc(groupNode[iv], (size_t)npair, sizeof(int), &err);
  if (err) return err;  // the label map is still in groupNode[iv] for the caller to free
  groupNode[iv] = nodes;
  if ((err = aborted(pm))) return err;
  groupStart[iv] = (int *)ZARNMalloc((size_t)ng + 1, sizeof(int), &err);
  if ((err = checked(err, pm))) return err;
  groupLabel[iv] = (int *)ZARNMalloc((size_t)ng, sizeof(int), &err);
  if ((err = checked(err, pm))) return err;
  groupClass[iv] = (int *)ZARNMalloc((size_t)ng, sizeof(int), &err);
  if ((err = checked(err, pm))) return err;

  int *start = groupStart[iv], *lab = groupLabel[iv];
  for (int j = 0, g = -1; j < npair; j++) {
    if (j == 0 || pairs[j].info > pairs[j - 1].info) {
      g++;
      start[g] = j;
      lab[g] = pairs[j].info;
    }
    nodes[j] = pairs[j].value;
  }
  start[ng] = npair;

  const ZARN_CLASSOFVALUES *cv = in->connectivity[iv].classOfValues;
  const real *v = img->var + iv * nxyz;
  for (int g = 0; g < ng; g++)
    for (int j = start[g]; j < start[g + 1]; j++) {
      const int c = classOf(cv, v[nodes[j]]);
      if (c < 0) {
        FieldScope constraint("connectivity", iv);
        return refuse(-kErrConnectivityConstraintClassesInconsistentConditioning, "classOfValues",
                      "holds no class of the datum %s of variable \"%.200s\" at node %s, of label %d",
                      RealText(v[nodes[j]]).s, varNameOf(img, iv), NodeText(img->grid, nodes[j]).s, lab[g]);
      }
      if (j == start[g]) {
        groupClass[iv][g] = c;
        classGroupFlag[iv][c] = TRUE;
      } else if (c != groupClass[iv][g]) {
        FieldScope constraint("connectivity", iv);
        return refuse(-kErrConnectivityConstraintClassesInconsistentLabel, "varName",
                      "is \"%.200s\", whose label %d joins class %d at node %s and class %d at node %s",
                      labelName(conn), lab[g], groupClass[iv][g], NodeText(img->grid, nodes[start[g]]).s, c,
                      NodeText(img->grid, nodes[j]).s);
      }
    }
  return 0;
}

bool checkImage(const ZARN_IMAGE *img) {
  return img != NULL && img->grid != NULL && img->var != NULL && img->grid->nxyz > 0;
}

}  // namespace

extern "C" {

int ZARNSimIntegrateConditioningData(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage,
                                     real **ineqMin, real **ineqMax, int *nodeStatus, int *ndata,
                                     ZARN_PROGRESSMONITOR *monitor,
                                     int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  if (simInput == NULL || nodeStatus == NULL || ndata == NULL || !checkImage(simImage))
    return -kErrMemoryNotAllocated;
  *ndata = 0;
  // Bounds are read only when both arrays are given.
  if (ineqMin == NULL || ineqMax == NULL) ineqMin = ineqMax = NULL;
  ZARN_PROGRESSMONITOR *pm = monitor;
  int err = mergeData(
      simInput, pm, callback,
      [&](ZARN_IMAGE *d, int *nu, int *nc, BOOLEAN nodeByNode) {
        return ZARNImageToImage(d, simImage, ineqMin, ineqMax, 1, 2, nu, nc, nodeByNode);
      },
      [&](ZARN_POINTSET *p, int *nu, int *ns, int *nc) {
        return ZARNPointSetToImage(p, simImage, ineqMin, ineqMax, 1, 1, 2, nu, ns, nc);
      });
  if (err) return err;

  const int nvar = simImage->nvar;
  const int64_t nxyz = simImage->grid->nxyz;
  const real *mask;
  if ((err = maskValues(simInput, simImage, &mask))) return err;
  if (mask != NULL) {
    bool cleared = clearMaskedValues(simImage, mask);
    for (int iv = 0; iv < nvar && ineqMin != NULL; iv++)
      for (real *b : {ineqMin[iv], ineqMax[iv]}) {
        if (b == NULL) continue;
        for (int64_t i = 0; i < nxyz; i++)
          if (maskedOut(mask, i)) {
            cleared = cleared || informed(b[i]);
            b[i] = ZARN_MISSING_VALUE;
          }
      }
    if ((err = warnIf(cleared, pm, callback, 40))) return err;
  }

  int64_t nmissing = fillStatus(simImage, nodeStatus);
  if (ineqMin != NULL) {
    BoundFlags flags;
    for (int iv = 0; iv < nvar; iv++) {
      const bool relative =
          simInput->relativeDistanceFlag != NULL && simInput->relativeDistanceFlag[iv];
      err = inequalityPass(iv, simImage, ineqMin[iv], ineqMax[iv], nodeStatus, &nmissing,
                           relative, &flags);
      if (err) return err;
    }
    if ((err = warnIf(flags.bothRemoved, pm, callback, 60))) return err;
    if ((err = warnIf(flags.minRemoved, pm, callback, 61))) return err;
    if ((err = warnIf(flags.maxRemoved, pm, callback, 62))) return err;
    if ((err = warnIf(flags.equalBounds, pm, callback, 63))) return err;
  }
  *ndata = (int)((int64_t)nvar * nxyz - nmissing);
  return 0;
}

int ZARNSimIntegrateConditioningDataWithConnectivity(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage, int *ngroup, int **groupStart,
    int **groupNode, int **groupLabel, int **groupClass, BOOLEAN **classGroupFlag,
    int *nodeStatus, int *ndata, ZARN_PROGRESSMONITOR *monitor,
    int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  if (simInput == NULL || ngroup == NULL || groupStart == NULL || groupNode == NULL ||
      groupLabel == NULL || groupClass == NULL || classGroupFlag == NULL || nodeStatus == NULL ||
      ndata == NULL || !checkImage(simImage) || simInput->connectivity == NULL)
    return -kErrMemoryNotAllocated;
  ZARN_PROGRESSMONITOR *pm = monitor;
  ZARN_CONNECTIVITY *conn = simInput->connectivity;
  const int nvar = simImage->nvar;
  const int64_t nxyz = simImage->grid->nxyz;
  int err;
  *ndata = 0;

  // Label maps (-1 where no label is given) and class flags of the constrained variables.
  bool anyConstrained = false;
  for (int iv = 0; iv < nvar; iv++) {
    if (conn[iv].connectivityConstraintUsage == 0) continue;
    if (conn[iv].classOfValues == NULL) return -kErrMemoryNotAllocated;
    anyConstrained = true;
    ngroup[iv] = 0;
    groupNode[iv] = (int *)ZARNMalloc((size_t)nxyz, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    for (int64_t i = 0; i < nxyz; i++) groupNode[iv][i] = -1;
    const int nclass = conn[iv].classOfValues->nclass;
    if (nclass < 1) return -kErrTryAllocateMemoryVectorHavingNumber;
    classGroupFlag[iv] = (BOOLEAN *)ZARNMalloc((size_t)nclass, sizeof(BOOLEAN), &err);
    if ((err = checked(err, pm))) return err;
    for (int c = 0; c < nclass; c++) classGroupFlag[iv][c] = FALSE;
  }

  err = mergeData(
      simInput, pm, callback,
      [&](ZARN_IMAGE *d, int *nu, int *nc, BOOLEAN nodeByNode) {
        return ZARNImageToImageWithConnectivityLabel(d, conn, simImage, groupNode, 1, 2, nu, nc,
                                                     nodeByNode);
      },
      [&](ZARN_POINTSET *p, int *nu, int *ns, int *nc) {
        return ZARNPointSetToImageWithConnectivityLabel(p, conn, simImage, groupNode, 1, 1, 2, nu,
                                                        ns, nc);
      });
  if (err) return err;

  // Labels of 0 or below carry no constraint.
  for (int iv = 0; iv < nvar; iv++) {
    if (conn[iv].connectivityConstraintUsage == 0) continue;
    for (int64_t i = 0; i < nxyz; i++)
      if (groupNode[iv][i] < 0) groupNode[iv][i] = 0;
  }

  const real *mask;
  if ((err = maskValues(simInput, simImage, &mask))) return err;
  if (mask != NULL) {
    const bool cleared = clearMaskedValues(simImage, mask);
    bool labelCleared = false;
    for (int iv = 0; iv < nvar; iv++) {
      if (conn[iv].connectivityConstraintUsage == 0) continue;
      for (int64_t i = 0; i < nxyz; i++)
        if (maskedOut(mask, i)) {
          labelCleared = labelCleared || groupNode[iv][i] > 0;
          groupNode[iv][i] = 0;
        }
    }
    if ((err = warnIf(cleared, pm, callback, 40))) return err;
    if ((err = warnIf(labelCleared, pm, callback, 46))) return err;
  }

  const int64_t nmissing = fillStatus(simImage, nodeStatus);
  *ndata = (int)((int64_t)nvar * nxyz - nmissing);

  if (!anyConstrained) return 0;
  WorkArray<LabelNode> pairs;
  if ((err = checked(pairs.alloc((size_t)nxyz), pm))) return err;
  LabelGroups groups;
  groups.ngroup = ngroup;
  groups.groupStart = groupStart;
  groups.groupNode = groupNode;
  groups.groupLabel = groupLabel;
  groups.groupClass = groupClass;
  groups.classGroupFlag = classGroupFlag;
  for (int iv = 0; iv < nvar; iv++) {
    if (conn[iv].connectivityConstraintUsage == 0) continue;
    err = buildGroups(iv, simInput, simImage, nodeStatus, pairs.get(), groups, pm, callback);
    if (err) return err;
  }
  return 0;
}

}  // extern "C"
