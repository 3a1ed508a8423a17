/* Search neighbourhoods with the OpenMP moving average over one, simulation-and-path
   parameters and the serial path builders, with the OpenMP raw-grid distance transform. The
   OpenMP path builders and the serial distance transform are used only inside the engine and
   stay C-only, as does the serial moving average. */
%{
#include "analysis/distance_transform.h"
#include "neighbourhood/zarn_neighbourhood.h"
%}

%ignore ZARNDistanceEuclidean;
%include "analysis/distance_transform.h"

%include "neighbourhood/search_neighborhood.h"
ZARN_CLASS_HOOKS(zarn_searchNeighborhoodParameters)
ZARN_CLASS_HOOKS(zarn_searchNeighborhood)
ZARN_ALLOCATORS(ZARN_SEARCHNEIGHBORHOODPARAMETERS)
ZARN_RECORD_ARRAY(ZARN_SEARCHNEIGHBORHOODPARAMETERS, ZARN_SEARCHNEIGHBORHOODPARAMETERS_array,
                  ZARNInitSearchNeighborhoodParameters)

%ignore ZARNMovingSearchNeighborhoodAverageImage;
%include "neighbourhood/neighborhood_average.h"

%include "neighbourhood/sim_and_path_parameters.h"
ZARN_CLASS_HOOKS(zarn_simAndPathParameters)
ZARN_ALLOCATORS(ZARN_SIMANDPATHPARAMETERS)

%ignore ZARNOMPPathDistancePdfRandom;
%ignore ZARNOMPPathDistanceSortRandom;
%ignore ZARNOMPPathDistanceSumPdfRandom;
%ignore ZARNOMPPathDistanceSumSortRandom;
%ignore ZARNOMPVectorPathDistancePdfRandom;
%ignore ZARNOMPVectorPathDistanceSortRandom;
%ignore ZARNOMPVectorPathDistanceSumPdfRandom;
%ignore ZARNOMPVectorPathDistanceSumSortRandom;
%include "neighbourhood/paths.h"
