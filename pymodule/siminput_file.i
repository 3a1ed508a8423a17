/* The text input file of a simulation: the text-form record with its reader and print, the
   loader and importer, the exporter, and the pointer cell through which the importer hands
   back the new input. */
%{
#include "siminput/sim_input_ascii.h"
%}

%include "cpointer.i"

%include "siminput/sim_input_ascii.h"
ZARN_CLASS_HOOKS(zarn_simInputASCII)
%pointer_functions(ZARN_SIMINPUT *, ZARN_SIMINPUTp);
