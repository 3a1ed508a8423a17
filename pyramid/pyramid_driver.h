/* The drivers of multi-resolution (pyramid) simulation, serial and OpenMP. */
#ifndef ZARN_PYRAMID_DRIVER_H
#define ZARN_PYRAMID_DRIVER_H

#include <stdio.h>

#include "core/zarn_types.h"
#include "core/progress.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

ZARN_EXTERN_C_BEGIN

/* Runs the realizations of a validated input whose pyramid has at least one level: prepares
   the conditioning data, the training images and every level of the pyramid once, writes the
   pyramid report to report when the input's outputReportFlag is TRUE (report is then an open
   stream, never closed here), prepares the output record and the output images, then
   simulates every realization level by level, back-transforms level 0 and writes the
   realizations, the maps and the flagged levels ("<simName>_pyr_lev%03d_real%05d.gslib") as the
   outputs ask. The run works on private copies of what it changes, so the input record leaves
   it as it came. Returns 0 or a negative code: -3656 when the pyramid has no level, -3623 for an
   unknown pyramid simulation mode or one whose level simulators the library does not hold,
   -110 for a file that cannot be opened, -1000 when the job is aborted, or the code of the step
   that failed. A missing input gives -40; a missing monitor, image, parameter record, reduction
   step, per-level factor array, per-variable setting or name of the realization files of the
   output job gives -20. A report asked for but given as NULL is not written. */
ZARN_API int ZARNSimPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                            ZARN_PROGRESSMONITOR *progressMonitor,
                            int (*callback)(ZARN_PROGRESSMONITOR *));

/* The same run with nth threads (1 to 1024, else -99 or -98): the preparation helpers that have an
   OpenMP twin and the level simulators run on the threads, each level call with one thread per
   256 positions of its path, at most nth. The files, the output record and the report equal
   those of ZARNSimPyramid for every thread count, except in the cases that warnings 100, 111
   and 115 announce. */
#define ZARN_COUNTS_CHECKED_ZARNOMPSimPyramid
ZARN_API int ZARNOMPSimPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                               ZARN_PROGRESSMONITOR *progressMonitor,
                               int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

ZARN_EXTERN_C_END

#endif
