// Internal C++ checks of the search-neighbourhood and simulation-and-path parameters, shared by
// their validations and by the writers of the text input files: each check reads its record
// only and gives 0 or the code of the first field it refuses, recorded with its name; what the
// validation completes in place is computed by a function the writers call as well.
#ifndef ZARN_NEIGHBOURHOOD_PARAMETER_CHECKS_HPP
#define ZARN_NEIGHBOURHOOD_PARAMETER_CHECKS_HPP

#include "core/zarn_types.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"

namespace zarn::detail {

// The radius mode with the manual radii, the anisotropy mode with the manual ratios, the angles
// and the power.
int searchNeighborhoodParametersCheck(const ZARN_SEARCHNEIGHBORHOODPARAMETERS &snp);

// The rotation flag a run reads: set when an angle is not 0, whatever the record's flag says.
BOOLEAN completedRotationFlag(const ZARN_SEARCHNEIGHBORHOODPARAMETERS &snp);

// Completes the parameters that passed their check: the rotation flag from the angles.
void completeSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp);

// The simulation and path types, the power and strength of the distance paths, the unilateral
// order.
int simAndPathParametersCheck(const ZARN_SIMANDPATHPARAMETERS &spp);

}  // namespace zarn::detail

#endif
