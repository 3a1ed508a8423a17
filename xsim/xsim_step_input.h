/* The simulation inputs a cross-section run hands to the simulation engines: the start input,
   which serves the merge of the conditioning data only, and the input of one section step. */
#ifndef ZARN_XSIM_STEP_INPUT_H
#define ZARN_XSIM_STEP_INPUT_H

#include "core/zarn_types.h"
#include "siminput/sim_input.h"
#include "xsim/xsim_input.h"

ZARN_EXTERN_C_BEGIN

/* Fills the cleared simInput with the output, data, mask, distance, rescaling and seed settings
   of xSimInput, all shared: the record owns nothing and is released as it is. Returns 0; -41
   when xSimInput is NULL, -20 when simInput is. */
ZARN_API int ZARNXSimPrepareStartSimInput(ZARN_XSIMINPUT *xSimInput, ZARN_SIMINPUT *simInput);

/* Allocates the input of one section step of the type of xSubSimInput and stores it in
   *simInput: one realization, no file, no report, no connectivity constraint, no block data.
   It owns its copies of the simulation image, the training images and the homothety and
   rotation images and values, an empty data image and a mask, and shares every other setting
   with xSimInput and xSubSimInput, which must outlive it. Returns 0 or an allocation code
   (*simInput then unchanged); with a NULL xSubSimInput it returns 0 and builds nothing. */
ZARN_API int ZARNXSimPrepareSectionSimInput(ZARN_XSIMINPUT *xSimInput, ZARN_XSUBSIMINPUT *xSubSimInput,
                                            ZARN_SIMINPUT **simInput);

/* Releases what a step input owns, never what it shares, nor the record itself. NULL does
   nothing. */
ZARN_API void ZARNXSimFreeSectionSimInput(ZARN_SIMINPUT *simInput);

ZARN_EXTERN_C_END

#endif
