/* Dilation, erosion and distance maps: Python offers the OpenMP forms; the serial forms, the
   brute-force maps and the map by dilation stay C-only. */
%{
#include "analysis/morphology.h"
#include "analysis/distance_map.h"
%}

%ignore ZARNImageDilate;
%ignore ZARNImageErode;
%ignore ZARNImageDistanceEuclidean;
%ignore ZARNImageDistanceL1;
%ignore ZARNImageDistanceEuclideanBruteForce;
%ignore ZARNImageDistanceL1BruteForce;
%ignore ZARNImageDistanceEuclideanSign;
%ignore ZARNImageDistanceL1Sign;
%ignore ZARNImageDistanceByDilation;

%include "analysis/morphology.h"
%include "analysis/distance_map.h"
