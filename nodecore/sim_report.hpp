// The per-training-image statistics block the kernels write to the report.
#ifndef ZARN_NODECORE_SIM_REPORT_HPP
#define ZARN_NODECORE_SIM_REPORT_HPP

#include <stdio.h>

#include "nodecore/node_core.hpp"

namespace zarn::detail::sim {

// Starts the statistics of a pass: counters at 0, error minimum at 1e25, scan minimum at the
// size of each image.
void resetPassStats(PassStats &s, const TiView *ti, int nti);

// Writes the statistics block of the main path (postPath < 0) or of post-processing path
// postPath (from 0) out of npostPath; nodeCount is the number of path positions.
void writePassStats(FILE *f, const PassStats &s, const TiView *ti, int nti, int nodeCount, int flagged,
                    double cpuSeconds, int postPath, int npostPath);

// Writes the block of pyramid level `level` after the main path or a post-processing path: the
// level header, then the statistics with the lines of the nodes from the marginal in every pass.
void writeLevelPassStats(FILE *f, int level, const PassStats &s, const TiView *ti, int nti, int nodeCount,
                         int flagged, double cpuSeconds, bool mainPath);

}  // namespace zarn::detail::sim

#endif
