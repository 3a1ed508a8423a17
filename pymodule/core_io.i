/* Image and point-set files and the point-set record. */
%include "carrays.i"
%include "cmalloc.i"

/* The random context is known to Python only as an opaque pointer type; the
   generator and its draws are C-only. */
typedef struct zarn_randContext ZARN_RANDCONTEXT;

%include "core/image_io.h"
%include "core/pointset.h"

%array_functions(ZARN_POINTSET, ZARN_POINTSET_array);
%allocators(ZARN_POINTSET);
