/* Lag-grid statistics, connectivity functions and moving averages: Python offers the OpenMP
   forms; the serial forms stay C-only. */
%{
#include "analysis/lag_statistics.h"
#include "analysis/moving_average.h"
%}

%ignore ZARNImageVariogram;
%ignore ZARNImageCovariance;
%ignore ZARNImageCovarianceNotCentred;
%ignore ZARNImageCorrelogram;
%ignore ZARNImageTransiogram;
%ignore ZARNImageConnectivityFunction0;
%ignore ZARNImageConnectivityFunction1;
%ignore ZARNImageConnectivityFunction2;
%ignore ZARNMovingBoxSum;
%ignore ZARNMovingBoxAverageImage;

%include "analysis/lag_statistics.h"
%include "analysis/moving_average.h"
