// The interval of a given length whose mean under a normal law equals a target: shared by the
// probability-constraint and the block-data preparations.
#ifndef ZARN_SIM_OPTIMAL_INTERVAL_HPP
#define ZARN_SIM_OPTIMAL_INTERVAL_HPP

#include <math.h>

#include "core/zarn_types.h"

namespace zarn::detail::sim {

// Lower end, in normalised units z = (x - mu) / scale, of the interval [m, m + wn] over which
// the mean of z under the density exp(-z^2) equals a: the root of
// F(m) = sqrt(pi) a (erf(m) - erf(m + wn)) + exp(-m^2) - exp(-(m + wn)^2), found by bisection
// on [a - wn, a] down to a width of 1e-10 in the units of x.
inline real optimalIntervalRoot(real a, real wn, real scale) {
  real lo = a - wn, hi = a;
  const double steps = ceil((log(hi - lo) - log(1e-10 / scale)) / log(2.0));
  const int n = steps > 0.0 ? (steps < 4096.0 ? (int)steps : 4096) : 0;
  const real sqrtPi = sqrt(M_PI);
  real m = 0.5 * (lo + hi);
  for (int k = 0; k < n; k++) {
    m = (lo + hi) / 2.0;
    const real F = sqrtPi * a * (erf(m) - erf(m + wn)) + exp(-m * m) - exp(-(m + wn) * (m + wn));
    if (F < 0.0) lo = m;
    else if (F > 0.0) hi = m;
    else break;
  }
  return m;
}

// Part L of the interval of length w below target q for a normal law of mean mu and standard
// deviation sd (> 0): the interval is [q - L, q - L + w].
inline real optimalLowerWidth(real q, real mu, real sd, real w) {
  const real scale = sd * sqrt(2.0);
  const real a = (q - mu) / scale;
  const real m = optimalIntervalRoot(a, w / scale, scale);
  const real tau = mu + scale * m;
  return q - tau;
}

}  // namespace zarn::detail::sim

#endif
