/* Image files: grid text, VTK legacy ASCII, PGM P2 and PPM P3 (chosen by a
   file type), and the binary format. Every function works on a stream that
   the caller opened and closes. */
#ifndef ZARN_IMAGE_IO_H
#define ZARN_IMAGE_IO_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

ZARN_API int ZARNReadImage(ZARN_IMAGE *img, int fileType, FILE *f);
ZARN_API int ZARNWriteImage(ZARN_IMAGE *img, char *formatList, int fileType, FILE *f);
ZARN_API int ZARNReadImageGslibBinary(ZARN_IMAGE *img, FILE *f);
ZARN_API int ZARNWriteImageGslibBinary(ZARN_IMAGE *img, FILE *f);

ZARN_EXTERN_C_END

#endif
