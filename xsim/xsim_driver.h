/* The entry points of a cross-section simulation, serial and OpenMP, and the core they run
   after validation: the 3-D grid is filled realization by realization, step after step along
   the section path, each step a one-realization simulation of its sections. */
#ifndef ZARN_XSIM_DRIVER_H
#define ZARN_XSIM_DRIVER_H

#include <stdio.h>

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "xsim/xsim_input.h"

ZARN_EXTERN_C_BEGIN

/* Runs a cross-section simulation in the calling thread: writes the report file when asked,
   validates and completes the input, fills the output record (cleared by ZARNInitXSimOutput)
   unless the run is a console run, and writes the files the input asks for. The input keeps
   the merged conditioning data in simImage. One special input returns a stored picture
   instead. Returns 0 or a negative code; -41 when xSimInput is NULL, -20 when the monitor is
   NULL. */
ZARN_API int ZARNXSim(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, ZARN_PROGRESSMONITOR *progressMonitor,
                      int (*callback)(ZARN_PROGRESSMONITOR *));

/* The OpenMP twin of ZARNXSim with nth threads: besides its codes, -99 or -98 for a thread
   count outside 1 to 1024, and warning 111 when a section type has a global probability constraint
   (the result then differs from the serial one). A section type with pyramid levels runs its
   steps on the OpenMP pyramid driver with the same realizations as ZARNXSim. */
#define ZARN_COUNTS_CHECKED_ZARNOMPXSim
ZARN_API int ZARNOMPXSim(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput,
                         ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

/* Simulates the realizations of a validated cross-section input: merges the conditioning data
   into simImage, then for each realization runs the section steps along the section path,
   stores the realization and the section maps in the output record and the files. Writes its
   lines to report when it is not NULL. A computed section path is cleared before it returns.
   Returns 0 or a negative code: -41 for a NULL input, -20 for a NULL monitor, a NULL output
   record in a run that is not a console run, or a missing member the run needs, -679 for
   nrealization below 1, -15015 without section parameters, -15040 to -15045 when a section
   type of the path has no sub-input, or the code of a failed step. A section type whose
   sub-input has pyramid levels runs its steps on the serial pyramid driver, the others on the
   single-grid one; a missing reduction step or per-level factor array of such a sub-input gives
   -20. */
ZARN_API int ZARNXSimCore(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, FILE *report,
                          ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *));

/* The OpenMP twin of ZARNXSimCore: the engines (ZARNOMPSimStandard, or ZARNOMPSimPyramid for a
   section type with pyramid levels), the path builder and the node loops of the core run with
   nth threads; -99 or -98 for a thread count outside 1 to 1024. */
#define ZARN_COUNTS_CHECKED_ZARNOMPXSimCore
ZARN_API int ZARNOMPXSimCore(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, FILE *report,
                             ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

/* Allocates the output selection (*nout variables whose outputVarFlag is set, their indices in
   *outIndex), the *nfileImage images that gather the realizations for the files of
   outputSimJob, the section-type map (when outputSectionTypeFlag is set, else NULL) and the
   section-step map, and, unless the run is a console run, the images of the output record.
   Returns 0, an allocation code or -1000. */
ZARN_API int ZARNXSimPrepareOutput(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, int *nout,
                                   int **outIndex, int *nfileImage, ZARN_IMAGE **fileImage,
                                   ZARN_IMAGE **sectionTypeImage, ZARN_IMAGE **sectionStepImage,
                                   ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *));

/* Writes the version line of a cross-section report between two star lines: serial, or OpenMP
   with nth threads when ompFlag is TRUE. Returns 0. */
ZARN_API int ZARNPrintVersionX(char *version, char *buildNumber, BOOLEAN ompFlag, int nth, FILE *f);

/* Writes the framed notice banner of the cross-section simulation. Returns 0. */
ZARN_API int ZARNPrintPreambleTovrikX(FILE *f);

ZARN_EXTERN_C_END

#endif
