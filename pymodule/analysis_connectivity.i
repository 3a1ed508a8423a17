/* Interval indicators, the global connectivity indicator, the Euler number and the curves over
   thresholds: Python offers the OpenMP forms; the serial forms, the geobody labellings and
   sizes, and the distances and paths inside geobodies stay C-only. */
%{
#include "analysis/indicator.h"
#include "analysis/connectivity_indicator.h"
#include "analysis/connectivity_curves.h"
%}

%ignore ZARNImageIndicator;
%ignore ZARNImageIndicatorVector;
%ignore ZARNImageConnectivityGlobalIndicator;
%ignore ZARNImageConnectivityEulerNumber;
%ignore ZARNImageConnectivity6GlobalIndicatorCurve;
%ignore ZARNImageConnectivity18GlobalIndicatorCurve;
%ignore ZARNImageConnectivity26GlobalIndicatorCurve;
%ignore ZARNImageConnectivity6EulerNumberCurve;
%ignore ZARNImageMaxGeobody6SizeCurve;
%ignore ZARNImageMaxGeobody18SizeCurve;
%ignore ZARNImageMaxGeobody26SizeCurve;

%include "analysis/indicator.h"
%include "analysis/connectivity_indicator.h"
%include "analysis/connectivity_curves.h"
