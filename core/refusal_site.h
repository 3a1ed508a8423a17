/* The field behind a refusal: the check that refuses an input records, on the calling thread,
   which field of the record it looked at and what it found there, so that a caller can say more
   than the code's text. */
#ifndef ZARN_REFUSAL_SITE_H
#define ZARN_REFUSAL_SITE_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* The record of the last outermost call on this thread (a call the caller made, not one the
   library made inside it): every exported function that returns int, save this one and those
   whose int is no code (the orderings of core/compare.h, ZARNFindLink), forgets what an earlier
   call recorded when it starts, so that a call that passes, or refuses without naming a field,
   leaves nothing to read; a release that returns a code is such a call. 1 when that call
   refused with code `code` and named the field: "<field> <what it held>" in text (size bytes,
   cut at a character boundary), such as "simImage.grid.nx is 0" or "trainImage[0].grid is not
   set (NULL)", the field named from the record the call was given; 0, and text empty,
   otherwise. */
ZARN_API int ZARNRefusalField(int code, char *text, int size);
/* Forgets the record of the last call on this thread. */
ZARN_API void ZARNClearRefusalField(void);

ZARN_EXTERN_C_END

#endif
