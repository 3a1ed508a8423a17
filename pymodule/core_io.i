/* Image and point-set files and the point-set record. */

/* The random context is known to Python only as an opaque pointer type; the
   generator and its draws are C-only. */
typedef struct zarn_randContext ZARN_RANDCONTEXT;

%include "core/image_io.h"
%include "core/pointset.h"
ZARN_CLASS_HOOKS(zarn_pointSet)
ZARN_RECORD_ARRAY(ZARN_POINTSET, ZARN_POINTSET_array, ZARNInitPointSet)
ZARN_ALLOCATORS(ZARN_POINTSET)
