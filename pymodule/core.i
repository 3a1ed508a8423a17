/* Core records and services. */

/* C standard output, read-only, for the Print and Write functions. */
%{
#include <stdio.h>
%}
%immutable;
FILE *stdout;
%mutable;

FILE *fopen(const char *filename, const char *mode);
int fclose(FILE *f);

%include "core/grid.h"
%include "core/image.h"
%include "core/progress.h"
%ignore ZARNGetErrorMessage;
%include "core/messages.h"

/* Progress callbacks as pointer constants; the callback argument of a run takes only these. */
%constant int (*ZARNUpdateProgressMonitor0_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor0;
%constant int (*ZARNUpdateProgressMonitor1_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor1;
%constant int (*ZARNUpdateProgressMonitor2_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor2;
%constant int (*ZARNUpdateProgressMonitor3_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor3;
%constant int (*ZARNUpdateProgressMonitor4_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor4;
