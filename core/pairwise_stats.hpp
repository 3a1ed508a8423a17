// Internal C++ helper: pairwise statistics of nvar variables stored variable-major, npos values
// each (the nodes of an image or the points of a point set).
#ifndef ZARN_PAIRWISE_STATS_HPP
#define ZARN_PAIRWISE_STATS_HPP

#include <stdint.h>

#include "core/zarn_types.h"

namespace zarn::detail {

// n[i][j]: positions where both i and j are informed; min, max and mean per variable; cov[i][j]
// the covariance over the positions where both are informed (divisor max(1, n - 1)). A variable
// without informed values keeps min 1e25, max -1e25, mean 0 and zero counts and covariances.
void pairwiseStats(int nvar, int64_t npos, const real *var, int **n, double *min, double *max,
                   double *mean, double **cov);

}  // namespace zarn::detail

#endif
