/* Compiled as C: every public header must stay plain C. */
#include "core/zarn_core.h"
#include "sim/zarn_sim.h"
#include "xsim/zarn_xsim.h"
#include "pyramid/zarn_pyramid.h"

int main(void) {
  ZARN_IMAGE img;
  ZARN_XSECTIONPARAMETERS xsec;
  int (*kernel)() = (int (*)())ZARNSimOneReal;
  int (*pyramid)() = (int (*)())ZARNOMPSimComputePyramid;
  ZARNInitImage(&img);
  ZARNInitXSectionParameters(&xsec);
  return img.nvar + xsec.nsection + (kernel == 0) + (pyramid == 0);
}
