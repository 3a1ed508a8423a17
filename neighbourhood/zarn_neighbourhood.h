/* Chief header of the search neighbourhoods and simulation paths. */
#ifndef ZARN_NEIGHBOURHOOD_H
#define ZARN_NEIGHBOURHOOD_H

#include "core/zarn_core.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "neighbourhood/paths.h"

#endif
