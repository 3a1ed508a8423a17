/* The per-realization drivers of the single-grid simulation, serial and OpenMP. */
#ifndef ZARN_SIM_DRIVER_H
#define ZARN_SIM_DRIVER_H

#include <stdio.h>

#include "core/zarn_types.h"
#include "core/progress.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

ZARN_EXTERN_C_BEGIN

/* Simulates the realizations of a validated single-grid input: prepares the work structures
   once, then for each realization reseeds, resets the work image to the conditioning data,
   orders the path, runs the kernel, back-transforms, writes the files and copies the result
   into the output record. Writes the parameter details and the kernel statistics to report
   when the input's outputReportFlag is TRUE (report is then an open stream, never closed
   here). The input is consumed: its simulation image is the work image (a training image that
   is the simulation grid becomes a copy of its record) and its data sets are released. A
   missing monitor, image, parameter record, report stream asked for or name of the
   realization files of the output job gives -20. */
ZARN_API int ZARNSimStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                             ZARN_PROGRESSMONITOR *progressMonitor,
                             int (*callback)(ZARN_PROGRESSMONITOR *));

/* The OpenMP twin of ZARNSimStandard: the same steps with the OpenMP helpers and kernel on nth
   threads, with the serial driver's result but where the entry point warns (a training image
   that is the simulation grid, a global probability constraint, block data). -99 when nth < 1. */
#define ZARN_COUNTS_CHECKED_ZARNOMPSimStandard
ZARN_API int ZARNOMPSimStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                                ZARN_PROGRESSMONITOR *progressMonitor,
                                int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

ZARN_EXTERN_C_END

#endif
