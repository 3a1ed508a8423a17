/* The text input file of a simulation: the text-form record with its reader and print, the
   loader and importer, and the exporter. The importer hands back the new input through the
   ZARN_SIMINPUTp pointer cell of siminput_sim.i. */
%{
#include "siminput/sim_input_ascii.h"
%}

ZARN_FLAG_ARRAY_FIELDS
%include "siminput/sim_input_ascii.h"
ZARN_END_FLAG_ARRAY_FIELDS
ZARN_CLASS_HOOKS(zarn_simInputASCII)
