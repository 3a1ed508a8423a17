/* Compiled as C: every public header must stay plain C. */
#include "core/zarn_core.h"

int main(void) {
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  return img.nvar;
}
