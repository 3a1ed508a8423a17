// The default rule of the per-level factors of a pyramid, shared by the conversion of a text
// input (a factor array left to its rule) and the exporter (which writes the factors an import
// will hold).
#ifndef ZARN_PYRAMID_DEFAULT_FACTORS_HPP
#define ZARN_PYRAMID_DEFAULT_FACTORS_HPP

#include "core/zarn_types.h"

namespace zarn::detail {

enum class PyramidFactors { neighbours, threshold, scan };

// Fills a, of the entries the factor array holds for n levels in simulation mode `mode`, with
// the factors of the default rule; kx, ky, kz are the reduction steps (scan fractions only).
void defaultPyramidFactors(PyramidFactors which, int n, int mode, const int *kx, const int *ky, const int *kz,
                           real *a);

}  // namespace zarn::detail

#endif
