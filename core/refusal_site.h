/* The field behind a refusal: the check that refuses an input records, on the calling thread,
   which field of the record it looked at and what it found there, so that a caller can say more
   than the code's text. */
#ifndef ZARN_REFUSAL_SITE_H
#define ZARN_REFUSAL_SITE_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* 1 when the last refusal recorded on this thread has code `code`, with "<field> <what it held>"
   in text (size bytes, cut at a character boundary), such as "simImage.grid.nx is 0" or
   "trainImage[0].grid is not set (NULL)", the field named from the record the refusing call was
   given; 0, and text empty, otherwise. */
ZARN_API int ZARNRefusalField(int code, char *text, int size);
/* Forgets the refusal recorded on this thread. */
ZARN_API void ZARNClearRefusalField(void);

/* The same record written by a check built outside the library, such as the library's count
   checks that the Python module runs on the records it hands over: opens scope `name` (element
   `index` of it when index >= 0) over the fields recorded until it is closed, closes the last
   scope opened, and records that the check of `field` under the open scopes refused with code,
   the field holding `what` ("is 0"). The last gives code. */
ZARN_API void ZARNOpenRefusalScope(const char *name, long long index);
ZARN_API void ZARNCloseRefusalScope(void);
ZARN_API int ZARNRecordRefusalField(int code, const char *field, const char *what);

ZARN_EXTERN_C_END

#endif
