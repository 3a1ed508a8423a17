// The connectivity constraint in the per-realization driver: conditioning data with their
// label groups, reference labels, and the per-realization joining paths and label maps.
#include <stdint.h>
#include <string.h>

#include "sim/sim_export_args.hpp"
#include "sim/sim_connectivity.h"
#include "sim/sim_connectivity_internal.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_standard_internal.hpp"

namespace zarn::detail::simdrv {

// Prepares the connectivity constraint once per run, then gives each realization its joining paths
// and label maps. The shared state is run.connect, whose joining and check flags are settled here
// and steer the later steps. The reference labels are prepared from the class flags filled here,
// so this integration comes first. For each realization the node status is put back, then the
// joining paths are added, the constraint counts and the simulation path are redone from the
// enlarged data, and the label maps are started last.
int integrateWithConnectivity(RunBase &run) {
  ZARN_SIMINPUT *in = run.in;
  ConnectivityWork &cw = run.connect;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const int nvar = run.nvar;
  int err;
  cw.used = true;
  if ((err = checked(cw.ngroup.allocCount(nvar), pm))) return err;
  for (int v = 0; v < nvar; v++) cw.ngroup[v] = 0;
  // Each table holds one NULL entry per variable; whatever the integration stores there belongs to
  // the table, which releases it with ZARNFree.
  if ((err = cw.groupStart.alloc(nvar)) || (err = cw.groupNode.alloc(nvar)) || (err = cw.groupLabel.alloc(nvar)) ||
      (err = cw.groupClass.alloc(nvar)) || (err = cw.classGroupFlag.alloc(nvar)))
    return err;
  if ((err = aborted(pm))) return err;
  err = ZARNSimIntegrateConditioningDataWithConnectivity(
      in, run.sim, cw.ngroup.get(), cw.groupStart.get(), cw.groupNode.get(), cw.groupLabel.get(), cw.groupClass.get(),
      cw.classGroupFlag.get(), run.nodeStatus.get(), &run.ndata, pm, run.cb);
  if ((err = checked(err, pm))) return err;
  // the integration may drop a constraint whose data carry no label
  for (int v = 0; v < nvar; v++) {
    const int usage = in->connectivity[v].connectivityConstraintUsage;
    // Usages are gathered over the variables: 0, 2 and 3 for three variables set both flags, while
    // 0 everywhere leaves both false although used stays true.
    cw.joining = cw.joining || usage == 1 || usage == 2;
    cw.check = cw.check || usage == 3;
  }
  if (cw.joining) {
    err = ZARNSimConnectivitySortGroup(in, cw.ngroup.get(), cw.groupStart.get(), cw.groupNode.get(), pm, run.cb);
    if ((err = checked(err, pm))) return err;
    if ((err = checked(cw.initialStatus.allocCount(run.nxyzv), pm))) return err;
    // Taken before paths are joined, so it holds the conditioning data alone;
    // restoreConnectivityStatus copies it back, without which the path nodes of one realization
    // would stay data in the next.
    memcpy(cw.initialStatus.get(), run.nodeStatus.get(), sizeof(int) * (size_t)run.nxyzv);
  }
  if (cw.check) {
    if ((err = cw.dataLabelMax.allocCount(nvar)) || (err = cw.simLabelMax.allocCount(nvar)) ||
        (err = cw.freeNodeCount.allocCount(nvar)) || (err = cw.freeNodeList.alloc(nvar)) ||
        (err = cw.simLabelMap.alloc(nvar)) || (err = cw.simClassIdMap.alloc(nvar)))
      return err;
    if ((err = aborted(pm))) return err;
    for (int v = 0; v < nvar; v++) cw.dataLabelMax[v] = cw.simLabelMax[v] = cw.freeNodeCount[v] = 0;
    ConnectivityImageArgs a{};
    a.simInput = in;
    a.simImage = run.sim;
    a.ngroup = cw.ngroup.get();
    a.groupStart = cw.groupStart.get();
    a.groupNode = cw.groupNode.get();
    a.groupLabel = cw.groupLabel.get();
    a.classGroupFlag = cw.classGroupFlag.get();
    a.nodeStatus = run.nodeStatus.get();
    a.connectDataLabelMax = cw.dataLabelMax.get();
    a.connectFreeNodeCount = cw.freeNodeCount.get();
    a.connectFreeNodeList = cw.freeNodeList.get();
    a.connectSimLabelMap = cw.simLabelMap.get();
    a.connectSimClassIdMap = cw.simClassIdMap.get();
    a.monitor = pm;
    a.callback = run.cb;
    err = a.pass(ZARNSimPrepareConnectivitySimImage);
    if ((err = checked(err, pm))) return err;
  }
  return 0;
}

int prepareConnectivityLabels(RunBase &run) {
  ConnectivityWork &cw = run.connect;
  int err;
  // Entry [t][v] of the two-dimensional tables is cell t * nvar + v of one block: with 3
  // variables, image 2 and variable 1 give cell 7.
  if ((err = cw.refLabel.alloc(run.nvar)) || (err = cw.refClassLabelStart.alloc(run.nvar)) ||
      (err = cw.tiRefLabel.alloc(run.nti, run.nvar)) || (err = cw.tiRefClassLabelStart.alloc(run.nti, run.nvar)))
    return err;
  if ((err = aborted(run.pm))) return err;
  err = ZARNSimPrepareConnectivityRefImage(run.in, run.in->trainImage, cw.classGroupFlag.get(), cw.refLabel.get(),
                                           cw.refClassLabelStart.get(), cw.tiRefLabel.get(),
                                           cw.tiRefClassLabelStart.get(), run.pm, run.cb);
  return checked(err, run.pm);
}

void restoreConnectivityStatus(StandardRun &run) {
  // initialStatus is allocated only when joining is set, so the test also guards the copy.
  if (run.connect.joining)
    memcpy(run.nodeStatus.get(), run.connect.initialStatus.get(), sizeof(int) * (size_t)run.nxyzv);
}

int startConnectivityRealization(StandardRun &run) {
  ConnectivityWork &cw = run.connect;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  int err;
  if (cw.joining) {
    ConnectivityJoinArgs a{};
    a.simInput = run.in;
    a.trainImage = run.in->trainImage;
    a.simImage = run.sim;
    a.varIndexOffset = 0;
    ZARN_COPY_VIEWS(a, cw, ZARN_CONNECTIVITY_JOIN_WORK);
    a.nodeStatus = run.nodeStatus.get();
    a.randContext = run.rc.get();
    a.monitor = pm;
    a.callback = run.cb;
    err = a.pass(ZARNSimConnectivityAddConditioningData);
    if ((err = checked(err, pm))) return err;
    // The recount here and the path below depend on the joined nodes, so both must follow the
    // joining call; done earlier they would miss the nodes it adds.
    if ((err = restartConstraints(run))) return err;
    // the path nodes are data now
    err = ZARNSimPrepareSimulationPath(run.in, run.nodeStatus.get(), run.nxyzv, run.path.get(), &run.nNotSim,
                                       &run.nSim, run.nxyz, run.vectorPath.get(), &run.nNotSimVector,
                                       &run.nSimVector, pm, run.cb);
    if ((err = checked(err, pm))) return err;
  }
  if (cw.check) {
    simconnect::LabelMaps m{};
    ZARN_COPY_VIEWS(m, cw, ZARN_LABEL_MAPS);
    simconnect::startLabelMaps(run.in, run.nxyz, m);
  }
  return 0;
}

void writeConnectivityGroups(const RunBase &run, int iv, FILE *f) {
  const ConnectivityWork &cw = run.connect;
  // used is tested first, so the connectivity array is read only after an integration has run.
  if (!cw.used || run.in->connectivity[iv].connectivityConstraintUsage == 0) return;
  const char *p = "   ";
  fprintf(f, "%sNumber of group(s) of connected nodes: %8d\n", p, cw.ngroup[iv]);
  fprintf(f, "%s%s           #nodes  classId    label\n", p, p);
  // Sizes come from consecutive starts, so groupStart[iv] needs ngroup + 1 entries: starts 0, 4, 9
  // print 4 and 5 nodes.
  for (int g = 0; g < cw.ngroup[iv]; g++)
    fprintf(f, "%s%sGroup %2d:  %6d   %6d   %6d\n", p, p, g, cw.groupStart[iv][g + 1] - cw.groupStart[iv][g],
            cw.groupClass[iv][g], cw.groupLabel[iv][g]);
}

}  // namespace zarn::detail::simdrv
