/* Connectivity constraint of a simulation run: geobody labels of the reference images and the
   simulation-grid label maps of the pattern check, and the joining paths laid through the
   reference geobodies between data nodes that carry the same label. */
#ifndef ZARN_SIM_CONNECTIVITY_H
#define ZARN_SIM_CONNECTIVITY_H

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "core/random.h"
#include "siminput/sim_input.h"

ZARN_EXTERN_C_BEGIN

/* Labels, per variable with a connectivity constraint, the geobodies of every class of values
   that holds a label group (classGroupFlag), class after class with consecutive labels from 1:
   in each training image (tiRefLabel[t][v], tiRefClassLabelStart[t][v]) when tiAsRefFlag is
   set, else in the reference image (refLabel[v], refClassLabelStart[v]). The class of label L
   is the c with start[c] <= L < start[c + 1]; 0 lies outside every labelled class. The caller
   owns (and frees) every array stored in the tables, also after a failure. */
ZARN_API int ZARNSimPrepareConnectivityRefImage(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage,
                                                BOOLEAN **classGroupFlag, int **refLabel,
                                                int **refClassLabelStart, int ***tiRefLabel,
                                                int ***tiRefClassLabelStart,
                                                ZARN_PROGRESSMONITOR *monitor,
                                                int (*callback)(ZARN_PROGRESSMONITOR *));

/* For every variable whose connectivity usage is 3: allocates its simulation-grid label map and
   class-id map, sets connectDataLabelMax[v] to its largest group label, and lists in
   connectFreeNodeList[v] (connectFreeNodeCount[v] nodes, ascending) the conditioning nodes
   without label whose value lies in no class holding a group. The caller owns (and frees)
   every array stored in the tables, also after a failure. */
ZARN_API int ZARNSimPrepareConnectivitySimImage(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage, int *ngroup, int **groupStart, int **groupNode,
    int **groupLabel, BOOLEAN **classGroupFlag, int *nodeStatus, int *connectDataLabelMax,
    int *connectFreeNodeCount, int **connectFreeNodeList, int **connectSimLabelMap,
    int **connectSimClassIdMap, ZARN_PROGRESSMONITOR *monitor,
    int (*callback)(ZARN_PROGRESSMONITOR *));

/* Reorders the nodes of every group of every variable whose connectivity usage is 2 into
   binding order: the closest pair first, then always the node nearest to those already
   ordered (step distances of the constraint's connectivity type, ties by position). */
ZARN_API int ZARNSimConnectivitySortGroup(ZARN_SIMINPUT *simInput, int *ngroup, int **groupStart,
                                          int **groupNode, ZARN_PROGRESSMONITOR *monitor,
                                          int (*callback)(ZARN_PROGRESSMONITOR *));

/* Joins the nodes of every label group of every variable whose connectivity usage is 1 or 2
   by paths drawn inside a reference geobody of the group's class slid over the simulation
   grid; the path nodes receive the reference values and become conditioning data (status 0).
   A datum met on a path keeps its value. Warning 50 or 51 for every node that could not be
   joined. Returns 0, a negative code, or the callback's non-zero result for a warning. */
ZARN_API int ZARNSimConnectivityAddConditioningData(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, int varIndexOffset,
    int **refLabel, int **refClassLabelStart, int ***tiRefLabel, int ***tiRefClassLabelStart,
    int *ngroup, int **groupStart, int **groupNode, int **groupLabel, int **groupClass,
    int *nodeStatus, ZARN_RANDCONTEXT *randContext, ZARN_PROGRESSMONITOR *monitor,
    int (*callback)(ZARN_PROGRESSMONITOR *));

ZARN_EXTERN_C_END

#endif
