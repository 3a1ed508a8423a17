/* Builds a small two-facies image, validates it, prints its header and one error text. */
#include <stdio.h>
#include <string.h>

#include "core/zarn_core.h"

int main(void) {
  ZARN_IMAGE img;
  int err, ix, iy;

  ZARNInitImage(&img);
  err = ZARNMallocImage(&img, 8 * 6, 1);
  if (err) {
    fputs(ZARNGetErrorMessage(-err), stderr);
    ZARNFreeImage(&img);
    return 1;
  }
  img.grid->nx = 8; img.grid->ny = 6; img.grid->nz = 1;
  img.grid->sx = img.grid->sy = img.grid->sz = 1.0;
  img.grid->nxy = 48; img.grid->nxyz = 48;
  img.nvar = 1;
  img.nxyzv = 48;
  strcpy(img.varName[0], "facies");
  for (iy = 0; iy < 6; iy++)
    for (ix = 0; ix < 8; ix++) img.var[ix + 8 * iy] = (iy == 2 || iy == 3) ? 1.0 : 0.0;

  ZARNValidateImage(&img, 0, &err);
  printf("validation: %s", err ? ZARNGetErrorMessage(-err) : "ok\n");
  ZARNPrintImage(&img, "", stdout);
  for (iy = 5; iy >= 0; iy--) {
    for (ix = 0; ix < 8; ix++) putchar(img.var[ix + 8 * iy] > 0.5 ? '#' : '.');
    putchar('\n');
  }
  /* The message lookup: the fixed text of the code a failing function returns, here -1. */
  printf("message lookup, the text of code -1: %s", ZARNGetErrorMessage(1));
  ZARNFreeImage(&img);
  return 0;
}
