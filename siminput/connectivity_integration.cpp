// Integration of data images and data point sets into the simulation image that also fills
// the connected-component label arrays of the connectivity constraints.
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "core/arguments.hpp"
#include "core/data_integration.h"
#include "core/error_codes.hpp"
#include "core/point_placement.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "siminput/connectivity.h"

using namespace zarn::codes;

namespace {

using zarn::detail::WorkArray;

constexpr int kIgnored = -1;

bool informed(real v) { return v != ZARN_MISSING_VALUE; }

// The label carried by a data value: the value truncated toward zero, kept in the int range.
int labelOf(real v) {
  if (v != v) return 0;
  if (v >= (real)INT_MAX) return INT_MAX;
  if (v <= (real)INT_MIN) return INT_MIN;
  return (int)v;
}

// Maps each of the n data variables: j for the simulated variable j of the same name, nvar + k
// for the label variable of variable k (a used constraint whose varName is that name), or
// kIgnored. Returns 0 or unmatchedCode.
int mapVariables(int n, char **names, const ZARN_CONNECTIVITY *conn, const ZARN_IMAGE *sim, int allowUnmatched,
                 int unmatchedCode, int *map, int *nunmatched) {
  const int nvar = sim->nvar;
  for (int iv = 0; iv < n; iv++) {
    const char *name = names[iv];
    map[iv] = kIgnored;
    for (int j = 0; j < nvar && map[iv] == kIgnored; j++)
      if (strncmp(sim->varName[j], name, ZARN_VARNAME_LENGTH) == 0) map[iv] = j;
    for (int k = 0; conn != NULL && k < nvar && map[iv] == kIgnored; k++)
      if (conn[k].connectivityConstraintUsage != 0 && conn[k].varName != NULL &&
          strncmp(conn[k].varName, name, ZARN_VARNAME_LENGTH) == 0)
        map[iv] = nvar + k;
    if (map[iv] != kIgnored) continue;
    if (allowUnmatched == 0) return unmatchedCode;
    (*nunmatched)++;
  }
  return 0;
}

// Writes v into an entry that counts as empty when it equals `empty`; an entry already set is
// a conflict settled by the conflict mode (0 refuses with conflictCode, 1 keeps, 2 replaces).
template <class T>
int writeNodeByNode(T *entry, T v, T empty, int conflictMode, int conflictCode, int *nconflict) {
  if (*entry == empty) {
    *entry = v;
    return 0;
  }
  switch (conflictMode) {
    case 0: return conflictCode;
    case 1: (*nconflict)++; return 0;
    case 2: (*nconflict)++; *entry = v; return 0;
    default: return 0;
  }
}

// The label array of map entry k (k >= nvar), or NULL when the caller did not provide it.
int *labelArray(int **label, int k, int nvar) { return label != NULL ? label[k - nvar] : NULL; }

}  // namespace

extern "C" {

int ZARNImageToImageWithConnectivityLabel(ZARN_IMAGE *data, ZARN_CONNECTIVITY *conn, ZARN_IMAGE *sim, int **label,
                                          int allowUnmatched, int conflictMode, int *nunmatched, int *nconflict,
                                          BOOLEAN nodeByNode) {
  zarn::detail::RefusalCall call;
  if (data == NULL || sim == NULL || nunmatched == NULL || nconflict == NULL || data->grid == NULL ||
      sim->grid == NULL)
    return -kErrMemoryNotAllocated;
  if (int bad = zarn::detail::checkImages(data, sim)) return bad;
  *nunmatched = 0;
  *nconflict = 0;
  const ZARN_GRID *gd = data->grid, *gs = sim->grid;
  if (gd->nx != gs->nx || gd->ny != gs->ny || gd->nz != gs->nz)
    return -kErrDataImageSimulationGridInvalidGrid;

  WorkArray<int> map;
  int err = map.allocCount(data->nvar);
  if (err) return err;
  err = mapVariables(data->nvar, data->varName, conn, sim, allowUnmatched,
                     -kErrDataImageSimulationGridInvalidVariable, map.get(), nunmatched);
  if (err) return err;

  // Values of the simulated variables are merged as by the plain image integration; it passes
  // over the label variables, which are written below.
  int ignored, valueConflicts = 0;
  err = ZARNImageToImage(data, sim, NULL, NULL, 1, conflictMode, &ignored, &valueConflicts, nodeByNode);
  *nconflict += valueConflicts;
  if (err) return err;

  const int64_t n = gs->nxyz;
  const int nvar = sim->nvar;
  for (int iv = 0; iv < data->nvar; iv++) {
    if (map[iv] < nvar) continue;
    int *lab = labelArray(label, map[iv], nvar);
    if (lab == NULL) return -kErrMemoryNotAllocated;
    const real *v = data->var + (int64_t)iv * n;
    for (int64_t i = 0; i < n; i++) {
      if (!informed(v[i])) continue;
      if (!nodeByNode) {
        lab[i] = labelOf(v[i]);
        continue;
      }
      err = writeNodeByNode(&lab[i], labelOf(v[i]), -1, conflictMode,
                            -kErrConnectivityConstraintDataImageSimulation, nconflict);
      if (err) return err;
    }
  }
  return 0;
}

int ZARNPointSetToImageWithConnectivityLabel(ZARN_POINTSET *ps, ZARN_CONNECTIVITY *conn, ZARN_IMAGE *sim,
                                             int **label, int allowUnmatched, int locationMode, int conflictMode,
                                             int *nunmatched, int *nskipped, int *nconflict) {
  zarn::detail::RefusalCall call;
  if (ps == NULL || sim == NULL || nunmatched == NULL || nskipped == NULL || nconflict == NULL ||
      sim->grid == NULL)
    return -kErrMemoryNotAllocated;
  if (int bad = zarn::detail::checkPointSet(ps)) return bad;
  if (int bad = zarn::detail::checkImage(sim)) return bad;
  *nunmatched = 0;
  *nskipped = 0;
  *nconflict = 0;
  WorkArray<int> map;
  int err = map.allocCount(ps->nvar);
  if (err) return err;
  err = mapVariables(ps->nvar, ps->varName, conn, sim, allowUnmatched, -kErrPointSetCanNotIntegratedVariable,
                     map.get(), nunmatched);
  if (err) return err;
  bool any = false;
  for (int iv = 0; iv < ps->nvar; iv++) any = any || map[iv] != kIgnored;
  const int np = ps->npoint;
  if (!any || np <= 0) return 0;

  const int nvar = sim->nvar;
  for (int iv = 0; iv < ps->nvar; iv++)
    if (map[iv] >= nvar && labelArray(label, map[iv], nvar) == NULL) return -kErrMemoryNotAllocated;

  const int64_t n = sim->grid->nxyz;
  // Location mode 2 keeps only the points within 1e-5 of their node centre.
  auto offCentre = [](real d2) { return d2 >= 1e-5 * 1e-5; };
  auto place = [&](int ip, int64_t node) {
    for (int iv = 0; iv < ps->nvar; iv++) {
      const int k = map[iv];
      const real v = ps->var[(int64_t)iv * np + ip];
      if (k == kIgnored || !informed(v)) continue;
      if (k < nvar)
        err = writeNodeByNode(&sim->var[(int64_t)k * n + node], v, (real)ZARN_MISSING_VALUE, conflictMode,
                              -kErrPointSetCanNotIntegratedMoreOne, nconflict);
      else
        err = writeNodeByNode(&labelArray(label, k, nvar)[node], labelOf(v), -1, conflictMode,
                              -kErrConnectivityConstraintPointSetCan, nconflict);
      if (err) return err;
    }
    return 0;
  };
  return zarn::detail::placePoints(ps, sim->grid, locationMode, nskipped, offCentre, place);
}

}  // extern "C"
