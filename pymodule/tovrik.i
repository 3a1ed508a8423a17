/* The _tovrik module: multiple-point simulation and image analysis. */
%module tovrik

%{
#define SWIG_FILE_WITH_INIT
#include "core/zarn_core.h"
%}

%include "numpy.i"
%init %{
  import_array();
%}

%include "typemaps.i"
%include "constants.i"
%include "core.i"
%include "core_io.i"
%include "helpers.i"
%include "analysis_distance.i"
%include "analysis_connectivity.i"
%include "analysis_stats.i"
%include "stats_numeric.i"
%include "analysis_pyramid.i"
%include "neighbourhood.i"
%include "siminput_records.i"
%include "siminput_sim.i"
%include "pyramid.i"
%include "xsim.i"
