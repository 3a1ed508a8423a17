/* Text-input helpers: comment skipping and fixed-width number text. */
#ifndef ZARN_TEXTIO_H
#define ZARN_TEXTIO_H

#include <stdio.h>
#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

ZARN_API int ZARNSkipComments(FILE *f);
ZARN_API char ZARNDigitToChar(int d);
ZARN_API void ZARNIntToString(int value, char *buf, int width);

ZARN_EXTERN_C_END

#endif
