/* Chief header of the search neighbourhoods, the moving average over one, and the simulation
   paths. */
#ifndef ZARN_NEIGHBOURHOOD_H
#define ZARN_NEIGHBOURHOOD_H

#include "core/zarn_core.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "neighbourhood/paths.h"
#include "neighbourhood/neighborhood_average.h"

#endif
