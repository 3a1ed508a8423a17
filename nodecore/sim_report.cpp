// The per-training-image statistics block of the simulation report.
#include "nodecore/sim_report.hpp"

#include "core/zarn_constants.h"

namespace zarn::detail::sim {

namespace {

// Percentage of num in den as num x (100 x (1 / den)), the inverse taken as 0 when den < 1.
double percent(double num, double den) { return den >= 1.0 ? 100.0 * (1.0 / den) * num : 0.0; }

}  // namespace

// Each minimum starts at a value that a real sample can lower and each maximum at 0, so the first
// node recorded sets them without a special case. An image that simulates no node keeps these
// starting values, which is why the report must test the counts before printing them.
void resetPassStats(PassStats &s, const TiView *ti, int nti) {
  for (int t = 0; t < nti; t++) {
    s.nsim[t] = s.nmarg[t] = s.nabove[t] = 0;
    s.errMin[t] = ZARN_INFINITY;
    s.errMax[t] = s.errSum[t] = s.scanSum[t] = 0.0;
    s.scanMin[t] = ti[t].nxyz;
    s.scanMax[t] = 0;
  }
}

namespace {

// The training-image blocks and the totals of one pass; marginal: the lines of the nodes from
// the marginal are written (a single grid writes them for its main path only).
void writeStatsBlock(FILE *f, const PassStats &s, const TiView *ti, int nti, int nodeCount, int flagged,
                     double cpuSeconds, bool mainPath, bool marginal) {
  // These sums run over the images before any of them is skipped, and feed only the totals at the
  // end of the block.
  int sumMarg = 0, sumAbove = 0;
  for (int t = 0; t < nti; t++) {
    sumMarg += s.nmarg[t];
    sumAbove += s.nabove[t];
    fprintf(f, "%s", ZARN_SEPARATION_LINE_MINUS);
    fprintf(f, "Statistics on nodes simulated using training image %3d:\n", t);
    fprintf(f, "#sim. nodes                                 : %9d\n", s.nsim[t]);
    if (marginal) fprintf(f, "incl.: #nodes from marginal                 : %9d\n", s.nmarg[t]);
    // An image without simulated nodes ends here, after its zero counts are written; the scan mean
    // further down divides by nsim and relies on this.
    if (s.nsim[t] <= 0) continue;
    fprintf(f, "#sim. nodes above threshold                 : %9d              (%10.4f%% of sim. nodes)\n",
            s.nabove[t], percent(s.nabove[t], s.nsim[t]));
    if (marginal) {
      // The share is taken over the nodes that did not come from the marginal: with 200 simulated,
      // 50 of them from the marginal and 15 above the threshold, it is 100 * 15 / 150 = 10%. When
      // all came from the marginal, den is 0 and 0% is written.
      const int den = s.nsim[t] - s.nmarg[t];
      fprintf(f,
              "                                                                     (%10.4f%% of sim. nodes "
              "excluding nodes from marginal)\n",
              den != 0 ? 100.0 * s.nabove[t] / den : 0.0);
    }
    fprintf(f, "with error (relative excess from threshold):\n");
    // The mean divides by the count of nodes above the threshold, not by all simulated nodes. With
    // none above, errMin would still be infinite after a reset, so dashes stand in for the three
    // figures.
    if (s.nabove[t] > 0) {
      const double mean = (1.0 / s.nabove[t]) * s.errSum[t];
      fprintf(f, "error Min                                   : %22.8E (%10.4f%%)\n", s.errMin[t], 100.0 * s.errMin[t]);
      fprintf(f, "error Max                                   : %22.8E (%10.4f%%)\n", s.errMax[t], 100.0 * s.errMax[t]);
      fprintf(f, "error Mean                                  : %22.8E (%10.4f%%)\n", mean, 100.0 * mean);
    } else {
      fprintf(f, "error Min                                   : --\n");
      fprintf(f, "error Max                                   : --\n");
      fprintf(f, "error Mean                                  : --\n");
    }
    const int n = ti[t].nxyz;
    // With 4 nodes and a scanSum of 1000 the mean is 250 candidates, which is 2.5% of an image of
    // 10000 nodes.
    const double scanMean = (1.0 / s.nsim[t]) * s.scanSum[t];
    fprintf(f, "#scan it. Min                               : %9d              (%10.4f%% of TI)\n", s.scanMin[t],
            n != 0 ? s.scanMin[t] * 100.0 / n : 0.0);
    fprintf(f, "#scan it. Max                               : %9d              (%10.4f%% of TI)\n", s.scanMax[t],
            n != 0 ? s.scanMax[t] * 100.0 / n : 0.0);
    fprintf(f, "#scan it. Mean                              : %22.8E (%10.4f%% of TI)\n", scanMean,
            n != 0 ? scanMean * 100.0 / n : 0.0);
  }
  fprintf(f, "%s", ZARN_SEPARATION_LINE_MINUS);
  fprintf(f, "Statistics on all simulated nodes:\n");
  // The total is the caller's nodeCount, not a sum of nsim over the images, and the percentages
  // below are relative to it; percent gives 0 when it is below 1.
  fprintf(f, "#sim. nodes (tot.)            : %9d\n", nodeCount);
  if (marginal)
    fprintf(f, "incl.:#nodes (tot.) from marg.: %9d              (%10.4f%% of sim. nodes (tot.))\n", sumMarg,
            percent(sumMarg, nodeCount));
  fprintf(f, "#sim. nodes (tot.) ab. thresh.: %9d              (%10.4f%% of sim. nodes (tot.))\n", sumAbove,
          percent(sumAbove, nodeCount));
  fprintf(f, "#flagged nodes (for resimul.) : %9d\n", flagged);
  // The label is padded to 68 characters, so the time falls in the same column for both wordings.
  fprintf(f, "%-68s: %10.4E\n",
          mainPath ? "CPU time (sec) [current real / initial path]"
                   : "CPU time (sec) [current real / post-processing path]",
          cpuSeconds);
}

}  // namespace

// A negative postPath selects the main path, which gets no heading here. Otherwise postPath counts
// from 0 and is printed from 1: 0 with npostPath 2 reads "1 of 2".
void writePassStats(FILE *f, const PassStats &s, const TiView *ti, int nti, int nodeCount, int flagged,
                    double cpuSeconds, int postPath, int npostPath) {
  const bool mainPath = postPath < 0;
  if (!mainPath) {
    fprintf(f, "%s", ZARN_SEPARATION_LINE_PLUS);
    fprintf(f, "Post-processing path %3d of %3d:\n", postPath + 1, npostPath);
  }
  writeStatsBlock(f, s, ti, nti, nodeCount, flagged, cpuSeconds, mainPath, mainPath);
}

// Unlike writePassStats, this keeps the marginal lines for post-processing passes too; mainPath
// changes only the header and the CPU time label.
void writeLevelPassStats(FILE *f, int level, const PassStats &s, const TiView *ti, int nti, int nodeCount,
                         int flagged, double cpuSeconds, bool mainPath) {
  // the two spellings of the header are those the report has always had
  fprintf(f, mainPath ? "--- level %3d ---\n" : "--- level %3d---\n", level);
  writeStatsBlock(f, s, ti, nti, nodeCount, flagged, cpuSeconds, mainPath, true);
}

}  // namespace zarn::detail::sim
