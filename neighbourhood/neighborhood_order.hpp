// Internal C++ helper shared by the builders of search neighbourhoods: the ordering of the
// entries by distance with a random tie-break, their weights and their bounds.
#ifndef ZARN_NEIGHBORHOOD_ORDER_HPP
#define ZARN_NEIGHBORHOOD_ORDER_HPP

#include "core/random.h"
#include "neighbourhood/search_neighborhood.h"

namespace zarn::detail {

// Orders the sn->size entries of sn (centre first) by distance plus a noise of at most half the
// smallest gap between distinct distances, drawn from rc reseeded with 1; sets the weights
// (1 when power is 0, else the distance to the power, the centre taking
// 0.5 * min(ux, uy, uz)) and the bounds of the offsets. Returns 0 or an allocation code.
int orderAndWeighNeighborhood(ZARN_SEARCHNEIGHBORHOOD *sn, double ux, double uy, double uz,
                              double power, ZARN_RANDCONTEXT *rc);

}  // namespace zarn::detail

#endif
