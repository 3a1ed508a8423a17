// The binary image format: size bytes, grid, names and values in native byte order.
#include "core/error_codes.hpp"
#include "core/image_io.h"

#include <stdint.h>
#include <string.h>

#include "core/arguments.hpp"
#include "core/refusal_site.hpp"
#include "core/text_stream.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::sizeProductFits;

// Writes and reads an image as raw bytes: the sizes of int and real, three node counts, six reals,
// the variable count, the NUL-terminated names, then the values. Nothing in the stream labels a
// field, so the writer and the reader must keep the same order. The reader checks the counts and
// the length of the stream before it allocates, and a field that fails returns a negative code
// that tells where.
template <class T>
bool writeOne(const T &v, FILE *f) {
  return fwrite(&v, sizeof v, 1, f) == 1;
}

template <class T>
bool readOne(T *v, FILE *f) {
  return fread(v, sizeof *v, 1, f) == 1;
}

int writeBinary(ZARN_IMAGE *img, FILE *f) {
  // Checked before the stream is touched, so a refused image writes no bytes.
  if (int err = zarn::detail::checkImage(img)) return err;
  if (f == nullptr) return -kErrWhileWritingImageGslibBinarySizeInt;
  const ZARN_GRID *g = img->grid;
  if (!writeOne((unsigned char)sizeof(int), f)) return -kErrWhileWritingImageGslibBinarySizeInt;
  if (!writeOne((unsigned char)sizeof(real), f)) return -kErrWhileWritingImageGslibBinarySizeReal;
  const int sizes[3] = {g->nx, g->ny, g->nz};
  // The codes of the three sizes must be consecutive, since k is subtracted from the first: a
  // failure on nz returns a code two below that of nx. The six reals follow the same rule.
  for (int k = 0; k < 3; ++k)
    if (!writeOne(sizes[k], f)) return -kErrWhileWritingImageGslibBinaryNx - k;
  const real reals[6] = {g->sx, g->sy, g->sz, g->ox, g->oy, g->oz};
  for (int k = 0; k < 6; ++k)
    if (!writeOne(reals[k], f)) return -kErrWhileWritingImageGslibBinarySx - k;
  if (!writeOne(img->nvar, f)) return -kErrWhileWritingImageGslibBinaryNvar;
  for (int iv = 0; iv < img->nvar; ++iv) {
    // A row filled to its end is written as its first 255 characters.
    size_t len = strnlen(img->varName[iv], ZARN_VARNAME_LENGTH - 1);
    // The length leaves out the terminator, which is written separately; an empty name takes one
    // byte.
    if (fwrite(img->varName[iv], 1, len, f) != len || putc('\0', f) == EOF)
      return -kErrWhileWritingImageGslibBinaryVarName;
  }
  size_t n = img->nxyzv > 0 ? (size_t)img->nxyzv : 0;
  if (n > 0 && fwrite(img->var, sizeof(real), n, f) != n) return -kErrWhileWritingImageGslibBinaryVar;
  // Bytes still in the stream buffer must reach the system too.
  if (fflush(f) != 0 || ferror(f)) return -kErrWhileWritingImageGslibBinaryVar;
  return 0;
}

// One NUL-terminated variable name of at most ZARN_VARNAME_LENGTH - 1 characters.
int readName(char *name, FILE *f) {
  int k = 0;
  for (;;) {
    int c = getc(f);
    if (c == EOF) return -kErrWhileReadingImageGslibBinaryVarName;
    // At k = 255 only the terminator still has room, so a name of 255 characters passes and a
    // 256th character is refused before it is stored.
    if (k == ZARN_VARNAME_LENGTH - 1 && c != '\0') return -kErrReadingImageGslibFormatVariableTooLong;
    name[k++] = (char)c;
    if (c == '\0') return 0;
  }
}

int readBinary(ZARN_IMAGE *img, FILE *f) {
  if (img == nullptr) return -kErrMemoryNotAllocated;
  if (f == nullptr) return -kErrWhileReadingImageGslibBinarySizeInt;
  unsigned char sizeOfInt, sizeOfReal;
  // A stream written with another int size is refused here, as the later fields would be read at
  // the wrong width.
  if (!readOne(&sizeOfInt, f) || sizeOfInt != sizeof(int)) return -kErrWhileReadingImageGslibBinarySizeInt;
  if (!readOne(&sizeOfReal, f) || sizeOfReal != sizeof(real))
    return -kErrWhileReadingImageGslibBinarySizeReal;
  int nx, ny, nz;
  if (!readOne(&nx, f) || nx <= 0) return -kErrWhileReadingImageGslibBinaryNx;
  if (!readOne(&ny, f) || ny <= 0 || !sizeProductFits(nx, ny)) return -kErrWhileReadingImageGslibBinaryNy;
  if (!readOne(&nz, f) || nz <= 0 || !sizeProductFits((int64_t)nx * ny, nz))
    return -kErrWhileReadingImageGslibBinaryNz;
  int64_t nxyz = (int64_t)nx * ny * nz;
  real reals[6];
  for (int k = 0; k < 6; ++k)
    if (!readOne(&reals[k], f)) return -kErrWhileReadingImageGslibBinarySx - k;
  int nvar;
  // Zero variables is accepted: the stream may then end here, and the image gets a grid without
  // names or values.
  if (!readOne(&nvar, f) || nvar < 0 || nvar > ZARN_MAX_NVAR || !sizeProductFits(nxyz, nvar))
    return -kErrWhileReadingImageGslibBinaryNvar;

  // A stream too short for the names and values: nothing is allocated, and the reading fails
  // where a full reading would.
  if (!zarn::detail::streamCanHold(f, nvar + nxyz * nvar * (int64_t)sizeof(real))) {
    // The names are still walked, so that a missing or overlong name reports its own code ahead of
    // the missing values.
    char scratch[ZARN_VARNAME_LENGTH];
    for (int iv = 0; iv < nvar; ++iv) {
      int err = readName(scratch, f);
      if (err) return err;
    }
    return -kErrWhileReadingImageGslibBinaryVar;
  }
  // With nvar 0 this sets only img->grid, so img must come in initialised for varName and var to
  // be NULL.
  int err = ZARNMallocImage(img, (int)nxyz, nvar);
  if (err) return err;
  ZARN_GRID *g = img->grid;
  g->nx = nx;
  g->ny = ny;
  g->nz = nz;
  g->sx = reals[0];
  g->sy = reals[1];
  g->sz = reals[2];
  g->ox = reals[3];
  g->oy = reals[4];
  g->oz = reals[5];
  g->nxy = nx * ny;
  g->nxyz = (int)nxyz;
  img->nvar = nvar;
  img->nxyzv = (int)(nxyz * nvar);

  for (int iv = 0; iv < nvar; ++iv)
    if ((err = readName(img->varName[iv], f)) != 0) return err;
  size_t n = (size_t)img->nxyzv;
  if (n > 0 && fread(img->var, sizeof(real), n, f) != n) return -kErrWhileReadingImageGslibBinaryVar;
  return 0;
}

}  // namespace

extern "C" {

int ZARNWriteImageGslibBinary(ZARN_IMAGE *img, FILE *f) {
  zarn::detail::RefusalCall call;
  return writeBinary(img, f);
}

int ZARNReadImageGslibBinary(ZARN_IMAGE *img, FILE *f) {
  zarn::detail::RefusalCall call;
  return readBinary(img, f);
}

}  // extern "C"
