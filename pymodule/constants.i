/* Module constants: published straight from the library headers, the same ones the C library is
   built from (the warning texts are the macros of the generated warning table). */
%include "core/zarn_types.h"
%include "core/zarn_constants.h"
%include "core/zarn_warning_texts.h"

ZARN_TYPED_ARRAY(ZARN_RESCALINGMODE, ZARN_RESCALINGMODE_array)
ZARN_ALLOCATORS(ZARN_RESCALINGMODE)
