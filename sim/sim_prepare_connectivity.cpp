// Connectivity label maps of a simulation run: geobody labels per class in the reference or
// training images, and the simulation-grid label and class-id maps of the pattern check.
#include <stdint.h>

#include "analysis/geobody.h"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "sim/sim_connectivity.h"
#include "sim/sim_connectivity_internal.hpp"
#include "sim/sim_export_args.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;

namespace zarn::detail::simconnect {

// Labels connected bodies of value classes in the training or reference images, and sets up
// per-node label and class-id maps on the simulation grid. A class is a set of half-open
// intervals, and the first class holding a value wins here, with -1 when none does. The reference
// entry point stores one label array and one table of class offsets for each constrained variable
// and image. The simulation entry point allocates the two maps and lists the free nodes;
// startLabelMaps then writes starting values into maps of this kind from the data groups and that
// list.
int classOfValue(const ZARN_CLASSOFVALUES *cv, real x) {
  for (int c = 0; c < cv->nclass; c++)
    for (int j = 0; j < cv->ninterval[c]; j++)
      if (cv->intervalInf[c][j] <= x && x < cv->intervalSup[c][j]) return c;
  return -1;
}

// Tests class c alone, so where intervals of two classes overlap, a value can be in both here
// while classOfValue reports only the lower index. The upper bound is excluded.
bool inClass(const ZARN_CLASSOFVALUES *cv, int c, real x) {
  for (int j = 0; j < cv->ninterval[c]; j++)
    if (cv->intervalInf[c][j] <= x && x < cv->intervalSup[c][j]) return true;
  return false;
}

void startLabelMaps(const ZARN_SIMINPUT *in, int nxyz, const LabelMaps &m) {
  for (int v = 0; v < in->nvar; v++) m.simLabelMax[v] = m.dataLabelMax[v];
  for (int v = 0; v < in->nvar; v++) {
    if (in->connectivity[v].connectivityConstraintUsage != 3) continue;
    int *lab = m.simLabelMap[v], *cls = m.simClassIdMap[v];
    // Every node starts at -1 in both maps, which wipes earlier content. Group nodes then take
    // their group's label and class, and free nodes take label 0 but keep class -1, so a label of
    // -1 marks a node that is neither.
    for (int i = 0; i < nxyz; i++) lab[i] = cls[i] = -1;
    for (int g = 0; g < m.ngroup[v]; g++)
      for (int j = m.groupStart[v][g]; j < m.groupStart[v][g + 1]; j++) {
        lab[m.groupNode[v][j]] = m.groupLabel[v][g];
        cls[m.groupNode[v][j]] = m.groupClass[v][g];
      }
    for (int k = 0; k < m.freeNodeCount[v]; k++) lab[m.freeNodeList[v][k]] = 0;
  }
}

}  // namespace zarn::detail::simconnect

namespace {

using zarn::detail::enumValue;
using zarn::detail::WorkArray;
using zarn::detail::simconnect::classOfValue;

typedef int (*LabelFunction)(ZARN_IMAGE *, int *, int, BOOLEAN, int, real *, real *, BOOLEAN, BOOLEAN, int *);

// The choice is between 6, 18 and 26 neighbours; a type other than the first two gets 26.
LabelFunction labelFunction(int type) {
  switch (type) {
    case CONNECT_FACE: return ZARNImageGeobody6Vector;
    case CONNECT_FACE_EDGE: return ZARNImageGeobody18Vector;
    default: return ZARNImageGeobody26Vector;
  }
}

// Labels the geobodies of the flagged classes of variable iv of img into label (nxyz ints)
// and their label offsets into start (nclass + 1 ints); a node in two classes keeps the label
// of the later one.
int labelClasses(ZARN_IMAGE *img, int iv, const ZARN_CONNECTIVITY &conn, const BOOLEAN *classGroupFlag, int *label,
                 int *start) {
  const ZARN_CLASSOFVALUES *cv = conn.classOfValues;
  const int64_t nxyz = img->grid->nxyz;
  for (int64_t i = 0; i < nxyz; i++) label[i] = 0;
  // Label 0 is kept for nodes outside the flagged classes, so numbering begins at 1. Class c owns
  // labels start[c] to start[c + 1] - 1.
  start[0] = 1;
  WorkArray<int> work;
  int err;
  if ((err = work.allocCount(nxyz))) return err;
  const LabelFunction fn = labelFunction(enumValue(conn.connectivityType));
  for (int c = 0; c < cv->nclass; c++) {
    // Set before the flag test, so that a skipped class gets an empty range and the next class
    // still finds its offset.
    start[c + 1] = start[c];
    if (!classGroupFlag[c]) continue;
    int ng = 0;
    if ((err = fn(img, work.get(), iv, FALSE, cv->ninterval[c], cv->intervalInf[c], cv->intervalSup[c], FALSE, TRUE,
                  &ng)))
      return err;
    // Shifts the class's own numbering behind the labels already given out. If class 0 has 3
    // bodies, start[1] is 4, and body 2 of class 1 becomes 2 - 1 + 4 = 5.
    for (int64_t i = 0; i < nxyz; i++)
      if (work[i] != 0) label[i] = work[i] - 1 + start[c];
    start[c + 1] = start[c] + ng;
  }
  return 0;
}

// Allocates label and start for img and labels its variable iv.
int labelImage(ZARN_IMAGE *img, int iv, const ZARN_CONNECTIVITY &conn, const BOOLEAN *classGroupFlag, int **label,
               int **start) {
  if (img == nullptr || img->grid == nullptr || img->var == nullptr) return -kErrMemoryNotAllocated;
  if (iv < 0 || iv >= img->nvar) return -kErrIndexVariableOutRange;
  int err = 0;
  *label = (int *)ZARNMalloc((size_t)img->grid->nxyz, sizeof(int), &err);
  if (err) return err;
  *start = (int *)ZARNMalloc((size_t)conn.classOfValues->nclass + 1, sizeof(int), &err);
  if (err) return err;
  // Both arrays already sit in the caller's slots and are not freed here when labelling fails, so
  // the caller still has to release them.
  return labelClasses(img, iv, conn, classGroupFlag, *label, *start);
}

}  // namespace

extern "C" {

int ZARNSimPrepareConnectivityRefImage(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, BOOLEAN **classGroupFlag,
                                       int **refLabel, int **refClassLabelStart, int ***tiRefLabel,
                                       int ***tiRefClassLabelStart, ZARN_PROGRESSMONITOR *monitor,
                                       int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  (void)monitor;
  (void)callback;
  if (simInput == nullptr || simInput->connectivity == nullptr || classGroupFlag == nullptr)
    return -kErrMemoryNotAllocated;
  int err;
  for (int v = 0; v < simInput->nvar; v++) {
    const ZARN_CONNECTIVITY &conn = simInput->connectivity[v];
    if (conn.connectivityConstraintUsage == 0) continue;
    if (conn.classOfValues == nullptr || classGroupFlag[v] == nullptr) return -kErrMemoryNotAllocated;
    // With the flag set, variable v is labelled in each training image; otherwise variable 0 of
    // the variable's own reference image is used. Only the output arrays of the chosen branch need
    // to be non-null.
    if (conn.tiAsRefFlag) {
      if (trainImage == nullptr || tiRefLabel == nullptr || tiRefClassLabelStart == nullptr)
        return -kErrMemoryNotAllocated;
      for (int t = 0; t < simInput->ntrainImage; t++) {
        if (tiRefLabel[t] == nullptr || tiRefClassLabelStart[t] == nullptr) return -kErrMemoryNotAllocated;
        if ((err = labelImage(&trainImage[t], v, conn, classGroupFlag[v], &tiRefLabel[t][v],
                              &tiRefClassLabelStart[t][v])))
          return err;
      }
    } else {
      if (refLabel == nullptr || refClassLabelStart == nullptr) return -kErrMemoryNotAllocated;
      if ((err = labelImage(conn.refConnectivityImage, 0, conn, classGroupFlag[v], &refLabel[v],
                            &refClassLabelStart[v])))
        return err;
    }
  }
  return 0;
}

int ZARNSimPrepareConnectivitySimImage(ZARN_PARAMS(ZARN_SIM_PREPARE_CONNECTIVITY_IMAGE)) {
  zarn::detail::RefusalCall call;
  (void)monitor;
  (void)callback;
  if (simInput == nullptr || simInput->connectivity == nullptr || simImage == nullptr || simImage->grid == nullptr ||
      simImage->var == nullptr || ngroup == nullptr || groupStart == nullptr || groupNode == nullptr ||
      groupLabel == nullptr || classGroupFlag == nullptr || nodeStatus == nullptr || connectDataLabelMax == nullptr ||
      connectFreeNodeCount == nullptr || connectFreeNodeList == nullptr || connectSimLabelMap == nullptr ||
      connectSimClassIdMap == nullptr)
    return -kErrMemoryNotAllocated;
  const int nxyz = simImage->grid->nxyz;
  int err = 0;
  for (int v = 0; v < simInput->nvar; v++) {
    const ZARN_CONNECTIVITY &conn = simInput->connectivity[v];
    // Only usage 3 gets maps and a free-node list; for other variables the output slots are left
    // untouched.
    if (conn.connectivityConstraintUsage != 3) continue;
    if (conn.classOfValues == nullptr || classGroupFlag[v] == nullptr) return -kErrMemoryNotAllocated;
    connectSimLabelMap[v] = (int *)ZARNMalloc((size_t)nxyz, sizeof(int), &err);
    if (err) return err;
    connectSimClassIdMap[v] = (int *)ZARNMalloc((size_t)nxyz, sizeof(int), &err);
    if (err) return err;
    // The two new maps serve as scratch space first: the class-id map flags group nodes and the
    // label map collects free nodes. They still hold this scratch on return, so they must be reset
    // before being read as maps.
    int *marked = connectSimClassIdMap[v], *list = connectSimLabelMap[v];
    for (int i = 0; i < nxyz; i++) marked[i] = 0;
    // Stays 0 when the variable has no groups.
    int maxLabel = 0;
    for (int g = 0; g < ngroup[v]; g++) {
      if (groupLabel[v][g] > maxLabel) maxLabel = groupLabel[v][g];
      for (int j = groupStart[v][g]; j < groupStart[v][g + 1]; j++) marked[groupNode[v][j]] = 1;
    }
    connectDataLabelMax[v] = maxLabel;
    // Values are stored variable after variable. The product is widened because it can pass the
    // int range: v = 2 with 1.5e9 nodes gives 3e9.
    const int *status = nodeStatus + (int64_t)v * nxyz;
    const real *val = simImage->var + (int64_t)v * nxyz;
    int count = 0;
    for (int i = 0; i < nxyz; i++) {
      if (status[i] != 0 || marked[i]) continue;
      const int c = classOfValue(conn.classOfValues, val[i]);
      // A free node has status 0, belongs to no group, and has a value in no class or in an
      // unflagged one. The list cannot overrun the map, since count never exceeds i.
      if (c < 0 || !classGroupFlag[v][c]) list[count++] = i;
    }
    connectFreeNodeCount[v] = count;
    // An empty list allocates nothing and leaves the list pointer as the caller set it, so the
    // count must be checked first.
    if (count == 0) continue;
    connectFreeNodeList[v] = (int *)ZARNMalloc((size_t)count, sizeof(int), &err);
    if (err) return err;
    // The list needs its own storage because startLabelMaps reads it while overwriting the label
    // map.
    for (int k = 0; k < count; k++) connectFreeNodeList[v][k] = list[k];
  }
  return 0;
}

}  // extern "C"
