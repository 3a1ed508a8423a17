// Internal C++ helpers: pairwise statistics of nvar variables stored variable-major, npos values
// each (the nodes of an image or the points of a point set), and their part of the summary
// reports.
#ifndef ZARN_PAIRWISE_STATS_HPP
#define ZARN_PAIRWISE_STATS_HPP

#include <stdint.h>
#include <stdio.h>

#include "core/zarn_types.h"

namespace zarn::detail {

// n[i][j]: positions where both i and j are informed; min, max and mean per variable; cov[i][j]
// the covariance over the positions where both are informed (divisor max(1, n - 1)). A variable
// without informed values keeps min 1e25, max -1e25, mean 0 and zero counts and covariances.
void pairwiseStats(int nvar, int64_t npos, const real *var, int **n, double *min, double *max,
                   double *mean, double **cov);

// Prints the pair counts, the variable table and the covariance and correlation matrices of
// the summary reports, the blocks separated by a line holding only the prefix; where
// names the positions ("image", "point set").
void printPairwiseStats(FILE *f, const char *prefix, const char *where, int nvar, int *const *n,
                        const double *min, const double *max, const double *mean,
                        double *const *cov);

}  // namespace zarn::detail

#endif
