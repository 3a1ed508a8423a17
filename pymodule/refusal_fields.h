/* The field behind a refusal whose text names none: the validation of a simulation input, of a
   cross-section input or of one of its sub-inputs gives -20 ("memory not allocated") for most
   absent arrays and records, and a few codes whose texts speak of a value ("too small", "less
   than zero", "invalid number of block(s)", "nxyzv <= 0") for others. These functions walk the
   record in the order of its validation and tell which field it found absent, so that the
   module's warning can name it; a cross-section run refused with -555 is told which section's
   training images lack a value of the data. */
#ifndef ZARN_PY_REFUSAL_FIELDS_H
#define ZARN_PY_REFUSAL_FIELDS_H

#include <stddef.h>

#include "core/zarn_types.h"
#include "siminput/sim_input.h"
#include "xsim/xsim_input.h"

ZARN_EXTERN_C_BEGIN

/* 1 when the validation of in gives code for an absent field: text (size bytes) receives
   "<record>.<field> is not set (NULL)", followed for a code other than -20 by ": absent, not a
   wrong value"; else 0 and text is left as it is. */
ZARN_API int zarn_refusal_field_sim(const ZARN_SIMINPUT *in, int code, char *text, size_t size);
ZARN_API int zarn_refusal_field_xsim(const ZARN_XSIMINPUT *in, int code, char *text, size_t size);
/* The same for the validation of sub-input sub against its parent. */
ZARN_API int zarn_refusal_field_xsub(const ZARN_XSUBSIMINPUT *sub, const ZARN_XSIMINPUT *parent, int code, char *text,
                                     size_t size);

/* 1 when a section of the validated cross-section input in has training images that lack a
   value of a categorical variable held by the conditioning data or by the training images of
   another section the mode alternates with (the cause of -555 in a run): text receives which
   section, variable and value; else 0. */
ZARN_API int zarn_missing_category_section(const ZARN_XSIMINPUT *in, char *text, size_t size);

ZARN_EXTERN_C_END

#endif
