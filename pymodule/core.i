/* Core records and services: grid, image and progress monitor with their class hooks, the
   warning texts, and the progress callbacks. The parallel image-variable transforms are used only
   inside the engine and stay C-only. */

%ignore ZARNOMPTransformLinearImageVar;
%ignore ZARNOMPTransformExplicitImageVar;
%ignore ZARNGetErrorMessage;

%include "core/grid.h"
ZARN_CLASS_HOOKS(zarn_grid)
%include "core/image.h"
ZARN_CLASS_HOOKS(zarn_image)
ZARN_RECORD_ARRAY(ZARN_IMAGE, ZARN_IMAGE_array, ZARNInitImage)
ZARN_TYPED_ARRAY(ZARN_IMAGE *, ZARN_IMAGEp_array)
ZARN_ALLOCATORS(ZARN_IMAGE)
%include "core/progress.h"
ZARN_CLASS_HOOKS(zarn_progressMonitor)
ZARN_ALLOCATORS(ZARN_PROGRESSMONITOR)
%include "core/messages.h"

/* Progress callbacks as pointer constants; the callback argument of a run takes only these. */
%constant int (*ZARNUpdateProgressMonitor0_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor0;
%constant int (*ZARNUpdateProgressMonitor1_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor1;
%constant int (*ZARNUpdateProgressMonitor2_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor2;
%constant int (*ZARNUpdateProgressMonitor3_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor3;
%constant int (*ZARNUpdateProgressMonitor4_ptr)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor4;
