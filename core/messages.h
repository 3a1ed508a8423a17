/* Fixed texts of the error and warning codes. */
#ifndef ZARN_MESSAGES_H
#define ZARN_MESSAGES_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

ZARN_API const char *ZARNGetErrorMessage(int code);
ZARN_API const char *ZARNGetWarningMessage(int code);

ZARN_EXTERN_C_END

#endif
