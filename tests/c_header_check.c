/* Compiled as C with -pedantic -Werror: every public chief header must stay plain C. The build
   lists the chief headers of all library folders in zarn_chief_headers.h. */
#include "zarn_chief_headers.h"

int main(void) {
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  return img.nvar;
}
