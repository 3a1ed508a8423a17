/* Dilation, erosion, distance maps and distance-based connectivity curves: Python offers the
   OpenMP forms; the serial forms, the brute-force maps and the map by dilation stay C-only. */
%{
#include "analysis/morphology.h"
#include "analysis/distance_map.h"
#include "analysis/distance_curves.h"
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
%ignore ZARNImageDistanceEuclideanConnectivity6GlobalIndicatorCurve;
%ignore ZARNImageDistanceEuclideanConnectivity18GlobalIndicatorCurve;
%ignore ZARNImageDistanceEuclideanConnectivity26GlobalIndicatorCurve;
%ignore ZARNImageDistanceL1Connectivity6GlobalIndicatorCurve;
%ignore ZARNImageDistanceL1Connectivity18GlobalIndicatorCurve;
%ignore ZARNImageDistanceL1Connectivity26GlobalIndicatorCurve;

%include "analysis/morphology.h"
%include "analysis/distance_map.h"
%include "analysis/distance_curves.h"
