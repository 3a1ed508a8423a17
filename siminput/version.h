/* The version line that opens a simulation report, and the notice banner of the library. */
#ifndef ZARN_VERSION_H
#define ZARN_VERSION_H

#include <stdio.h>
#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* Writes the version line between two star lines: serial, or OpenMP with nth threads when
   ompFlag is TRUE. Returns 0. */
ZARN_API int ZARNPrintVersion(char *version, char *buildNumber, BOOLEAN ompFlag, int nth, FILE *f);
/* Writes the framed notice banner of the library. Returns 0. */
ZARN_API int ZARNPrintPreambleTovrik(FILE *f);

ZARN_EXTERN_C_END

#endif
