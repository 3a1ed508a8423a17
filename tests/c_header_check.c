/* Compiled as C: every public header must stay plain C. */
#include "core/zarn_core.h"
#include "sim/zarn_sim.h"

int main(void) {
  ZARN_IMAGE img;
  int (*kernel)() = (int (*)())ZARNSimOneReal;
  ZARNInitImage(&img);
  return img.nvar + (kernel == 0);
}
