// Count of the pyramid variables of each original variable and of each level.
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "pyramid/pyramid_build.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

extern "C" {

// Works in two passes. The first sets nvarPyr for each original variable from its pyramid type,
// leaving 0 for a variable without levels. The second goes through the levels 1 to n, sums these
// counts over the variables whose nlevel reaches the level, and stores for each resulting level
// variable the original one it comes from. Level 0 is the identity map. With no pyramid level it
// returns 0 before it writes any output.
int ZARNSimComputePyramidNvar(ZARN_SIMINPUT *simInput, int *ncategory, int *nvarPyr,
                              int *nvarLevel, int **originalVarIndex) {
  zarn::detail::RefusalCall call;
  if (simInput == NULL || simInput->pyramidGeneralParameters == NULL) return -kErrMemoryNotAllocated;
  const int n = simInput->pyramidGeneralParameters->npyramidLevel;
  if (n <= 0) return 0;
  const int nvar = simInput->nvar;
  if (ncategory == NULL || nvarPyr == NULL || nvarLevel == NULL || originalVarIndex == NULL ||
      simInput->pyramidParameters == NULL)
    return -kErrMemoryNotAllocated;
  ZARN_PYRAMIDPARAMETERS *pp = simInput->pyramidParameters;
  for (int iv = 0; iv < nvar; iv++) {
    nvarPyr[iv] = 0;
    if (pp[iv].nlevel <= 0) continue;
    switch (enumValue(pp[iv].pyramidType)) {
      case PYRAMID_CONTINUOUS:
      case PYRAMID_CATEGORICAL_TO_CONTINUOUS:
        nvarPyr[iv] = 1;
        break;
      case PYRAMID_CATEGORICAL_AUTO:
        // A category count below 2 is taken as 2, so at least one variable results: 5 categories
        // give 4, a single category gives 1.
        nvarPyr[iv] = (ncategory[iv] > 2 ? ncategory[iv] : 2) - 1;
        break;
      case PYRAMID_CATEGORICAL_CUSTOM:
        if (pp[iv].classOfValues == NULL) return -kErrMemoryNotAllocated;
        nvarPyr[iv] = pp[iv].classOfValues->nclass;
        break;
      default:
        break;
    }
  }
  int err;
  nvarLevel[0] = nvar;
  int *row = (int *)ZARNMalloc((size_t)(nvar > 0 ? nvar : 0), sizeof(int), &err);
  if (err) return err;
  originalVarIndex[0] = row;
  for (int i = 0; i < nvar; i++) row[i] = i;
  for (int l = 1; l <= n; l++) {
    int sum = 0;
    for (int iv = 0; iv < nvar; iv++)
      if (pp[iv].nlevel >= l) sum += nvarPyr[iv];
    // This also keeps the allocation below from being made for zero elements.
    if (sum == 0) return -kErrPyramidNumberVariableLevelEqual;
    nvarLevel[l] = sum;
    row = (int *)ZARNMalloc((size_t)sum, sizeof(int), &err);
    if (err) return err;
    originalVarIndex[l] = row;
    // The level variables of one original variable stay next to each other: counts 2 and 1 give
    // the row 0, 0, 1.
    int u = 0;
    for (int iv = 0; iv < nvar; iv++)
      if (pp[iv].nlevel >= l)
        for (int j = 0; j < nvarPyr[iv]; j++) row[u++] = iv;
  }
  return 0;
}

}  // extern "C"
