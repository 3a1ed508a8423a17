/* The _tovrik module: multiple-point simulation and image analysis.

   One .i per subsystem, included below. After the %include of a header that declares records,
   ZARN_CLASS_HOOKS(tag) gives each record its two class hooks; typed arrays and allocators are
   made with ZARN_TYPED_ARRAY and ZARN_ALLOCATORS (conventions.i). The build orders the method
   table as entry_order.txt lays out; an entry not placed there comes last. */
%module tovrik

/* Every entry carries its signature, argument names and types, as its docstring: help() on a
   module function shows how to call it. */
%feature("autodoc", "1");

%{
#define SWIG_FILE_WITH_INIT
#include "core/zarn_core.h"
%}

/* Initialisation: the progress-callback constants (core.i) are installed first, then NumPy's C
   interface is imported, then cvar is made, then the constants are registered. */
%include "numpy.i"
%init %{
  import_array();
  /* From here on the library keeps the size of each block it gives: the helpers check their
     copies against it. */
  ZARNKeepBlockSizes();
%}

%include "typemaps.i"
%include "conventions.i"
%include "class_hooks.i"

/* C standard output, read-only, for the Print and Write functions, and the file functions. */
%{
#include <stdio.h>
%}
%immutable;
FILE *stdout;
%mutable;
FILE *fopen(const char *filename, const char *mode);
int fclose(FILE *fileToClose);

%include "constants.i"
%include "core.i"
%include "core_io.i"
%include "analysis_distance.i"
%include "analysis_connectivity.i"
%include "analysis_stats.i"
%include "stats_numeric.i"
%include "analysis_pyramid.i"
%include "neighbourhood.i"
%include "siminput_records.i"
%include "siminput_sim.i"
%include "siminput_file.i"
%include "pyramid.i"
%include "sim.i"
%include "xsim.i"
%include "helpers.i"
