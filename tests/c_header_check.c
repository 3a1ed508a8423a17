/* Compiled as C: every public header must stay plain C. */
#include "core/zarn_core.h"
#include "sim/zarn_sim.h"
#include "xsim/zarn_xsim.h"

int main(void) {
  ZARN_IMAGE img;
  ZARN_XSECTIONPARAMETERS xsec;
  int (*kernel)() = (int (*)())ZARNSimOneReal;
  ZARNInitImage(&img);
  ZARNInitXSectionParameters(&xsec);
  return img.nvar + xsec.nsection + (kernel == 0);
}
