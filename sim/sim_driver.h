/* The simulation entry points and their per-realization drivers, serial and OpenMP. */
#ifndef ZARN_SIM_DRIVER_H
#define ZARN_SIM_DRIVER_H

#include <stdio.h>

#include "core/zarn_types.h"
#include "core/progress.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

ZARN_EXTERN_C_BEGIN

/* Runs a multiple-point simulation in the calling thread: validates and completes the input,
   writes the report file when asked, simulates every realization, fills the output record
   (cleared by ZARNInitSimOutput) unless the run is a console run, and writes the image files
   the input asks for. The input is consumed: its simulation image is the work image and its
   data sets are released. One special input returns a stored picture instead. Returns 0 or a
   negative code; -40 when simInput, simOutput or progressMonitor is NULL. A NULL callback
   runs silently. */
ZARN_API int ZARNSim(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput,
                     ZARN_PROGRESSMONITOR *progressMonitor,
                     int (*callback)(ZARN_PROGRESSMONITOR *));

/* Simulates the realizations of a validated single-grid input: prepares the work structures
   once, then for each realization reseeds, resets the work image to the conditioning data,
   orders the path, runs the kernel, back-transforms, writes the files and copies the result
   into the output record. Writes the parameter details and the kernel statistics to report
   when the input's outputReportFlag is TRUE (report is then an open stream, never closed
   here). */
ZARN_API int ZARNSimStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                             ZARN_PROGRESSMONITOR *progressMonitor,
                             int (*callback)(ZARN_PROGRESSMONITOR *));

/* The OpenMP twin of ZARNSimStandard: the same steps with the OpenMP helpers and kernel on nth
   threads, with the serial driver's result but where the entry point warns (a training image
   that is the simulation grid, a global probability constraint, block data). -99 when nth < 1. */
ZARN_API int ZARNOMPSimStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                                ZARN_PROGRESSMONITOR *progressMonitor,
                                int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

/* The OpenMP twin of ZARNSim with nth threads: besides its codes, -99 when nth < 1, and the
   warnings 100, 111 and 115 (in this order, once each) where the result may differ from the
   serial one; a non-zero callback return on a warning ends the call with that value. */
ZARN_API int ZARNOMPSim(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput,
                        ZARN_PROGRESSMONITOR *progressMonitor,
                        int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

ZARN_EXTERN_C_END

#endif
