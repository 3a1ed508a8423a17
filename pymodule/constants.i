/* Module constants: published straight from the library headers. */
%include "core/zarn_types.h"
%include "core/zarn_constants.h"
%include "core/zarn_warning_texts.h"
