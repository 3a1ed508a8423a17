/* Compiled as C: every public header must stay plain C. */
#include "core/zarn_core.h"
#include "siminput/zarn_siminput.h"
#include "sim/zarn_sim.h"
#include "xsim/zarn_xsim.h"

int main(void) {
  ZARN_IMAGE img;
  ZARN_XSECTIONPARAMETERS xsec;
  ZARN_SIMINPUTASCII ascii;
  int (*kernel)() = (int (*)())ZARNSimOneReal;
  ZARNInitImage(&img);
  ZARNInitSimInputASCII(&ascii);
  ZARNInitXSectionParameters(&xsec);
  return img.nvar + xsec.nsection + ascii.nsimVar + (kernel == 0);
}
