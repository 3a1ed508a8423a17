/* The simulation entry points, serial and OpenMP: special input, report file, validation, and
   the run of the single-grid or the pyramid driver on a private work copy of the input. */
#ifndef ZARN_SIM_ENTRY_H
#define ZARN_SIM_ENTRY_H

#include "core/zarn_types.h"
#include "core/progress.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

ZARN_EXTERN_C_BEGIN

/* Runs a multiple-point simulation in the calling thread: validates and completes the input,
   writes the report file when asked, simulates every realization, fills the output record
   (cleared by ZARNInitSimOutput) unless the run is a console run, and writes the image files
   the input asks for. The run works on a private copy of what it changes (simulation image,
   transformed training images, data sets, transform images and values, rescaled classes and
   block values), so the input record leaves the run as validation completed it and a second
   run of it gives the same realizations. One special input returns a stored picture instead.
   Returns 0 or a negative code; -40 when simInput, simOutput or progressMonitor is NULL. A NULL
   callback runs silently. */
ZARN_API int ZARNSim(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput,
                     ZARN_PROGRESSMONITOR *progressMonitor,
                     int (*callback)(ZARN_PROGRESSMONITOR *));

/* The OpenMP twin of ZARNSim with nth threads: besides its codes, -99 when nth < 1, -98 above 1024, and the
   warnings 100, 111 and 115 (in this order, once each) where the result may differ from the
   serial one; a non-zero callback return on a warning ends the call with that value. */
#define ZARN_COUNTS_CHECKED_ZARNOMPSim
ZARN_API int ZARNOMPSim(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput,
                        ZARN_PROGRESSMONITOR *progressMonitor,
                        int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

ZARN_EXTERN_C_END

#endif
