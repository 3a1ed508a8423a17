/* Text-input helpers: comment skipping and fixed-width number text. */
#ifndef ZARN_TEXTIO_H
#define ZARN_TEXTIO_H

#include <stdio.h>
#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

int ZARNSkipComments(FILE *f);
char ZARNDigitToChar(int d);
void ZARNIntToString(int value, char *buf, int width);

ZARN_EXTERN_C_END

#endif
