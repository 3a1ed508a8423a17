// Readers of the image text files: grid text, VTK legacy ASCII, PGM P2, PPM P3.
#include "core/error_codes.hpp"
#include "core/image_io.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "core/c_guard.hpp"
#include "core/refusal_site.hpp"
#include "core/text_stream.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::guarded;
using zarn::detail::LineStatus;
using zarn::detail::readHeaderLine;
using zarn::detail::sizeProductFits;
using zarn::detail::TokenReader;

// Reads four text layouts into a newly allocated image. A Header gathers sizes, spacing, origin
// and variable count; once these are checked, allocate builds the image and readValues fills it.
// LineScanner parses single header lines, and a TokenReader then takes the rest of the stream, so
// the header lines must be consumed first. Spacing stays 1 and origin 0 where a layout gives none.
// A stream found too short is refused before allocation; a later failure leaves the arrays in the
// image for the caller to free.
struct Header {
  int nx = 0, ny = 0, nz = 0;
  real sx = 1.0, sy = 1.0, sz = 1.0;
  real ox = 0.0, oy = 0.0, oz = 0.0;
  int nvar = 0;
  // The cast widens the first factor, so the whole product, and any product with nvar built on it,
  // is computed in 64 bits.
  int64_t nxyz() const { return (int64_t)nx * ny * nz; }
};

// Conversions over one header line, in the manner of sscanf: each skips the
// blanks before it and the first that fails ends the scan.
class LineScanner {
 public:
  // Keeps only a pointer into the line, which must outlive the scanner and stay unchanged.
  explicit LineScanner(const char *line) : p_(line) {}
  bool word(std::string *out) {
    while (isBlank(*p_)) ++p_;
    const char *start = p_;
    while (*p_ != '\0' && !isBlank(*p_)) ++p_;
    // Reached with an empty word only at the end of the line; out is then left as it was.
    if (p_ == start) return false;
    out->assign(start, p_);
    return true;
  }
  // A failure changes neither the value nor the position, so the caller may try another conversion
  // at the same place.
  bool integer(int *v) {
    char *end;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    long x = strtol(p_, &end, 10);
    // ERANGE catches what overflows a long, the two comparisons what fits a long but not an int.
    // Text such as "12.5" passes as 12 and leaves ".5" for the next conversion.
    if (end == p_ || errno == ERANGE || x > INT_MAX || x < INT_MIN) return false;
    *v = (int)x;
    p_ = end;
    return true;
  }
  bool number(real *v) {
    char *end;
    double x = strtod(p_, &end);
    if (end == p_) return false;
    *v = x;
    p_ = end;
    return true;
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
  const char *p_;
};

// Grid sizes that describe a non-empty grid whose node and value counts fit in an int.
bool goodSizes(const Header &h, int nvar) {
  // The order matters: nx*ny is known to fit before it is multiplied by nz, and the node count
  // before it is multiplied by nvar. Callers that do not know nvar yet pass 1, which tests the
  // grid alone.
  return h.nx > 0 && h.ny > 0 && h.nz > 0 && sizeProductFits(h.nx, h.ny) &&
         sizeProductFits((int64_t)h.nx * h.ny, h.nz) && sizeProductFits(h.nxyz(), nvar);
}

// The sizes must already have passed goodSizes. Zero is allowed, for a grid text file that holds a
// bare grid; the VTK reader asks for at least one variable itself.
bool goodVarCount(const Header &h, int nvar) {
  return nvar >= 0 && nvar <= ZARN_MAX_NVAR && sizeProductFits(h.nxyz(), nvar);
}

// Narrows the counts to int without a test, so h must have passed goodSizes and goodVarCount.
int allocate(ZARN_IMAGE *img, const Header &h) {
  int err = ZARNMallocImage(img, (int)h.nxyz(), h.nvar);
  if (err) return err;
  ZARN_GRID *g = img->grid;
  g->nx = h.nx;
  g->ny = h.ny;
  g->nz = h.nz;
  g->sx = h.sx;
  g->sy = h.sy;
  g->sz = h.sz;
  g->ox = h.ox;
  g->oy = h.oy;
  g->oz = h.oz;
  g->nxy = h.nx * h.ny;
  g->nxyz = (int)h.nxyz();
  // The counts are set here because ZARNMallocImage does not set them, and readValues takes its
  // loop bounds from the image.
  img->nvar = h.nvar;
  img->nxyzv = (int)(h.nxyz() * h.nvar);
  return 0;
}

// Values node by node, the variables of a node in order, stored variable-major.
int readValues(ZARN_IMAGE *img, TokenReader &in) {
  if (img->nvar < 1) return 0;  // a grid without variables may be huge: no walk over its nodes
  int64_t nxyz = img->grid->nxyz;
  // The file order is transposed on the way in: with 100 nodes and 2 variables, the fourth number
  // has j = 1 and iv = 1 and goes to var[101].
  for (int64_t j = 0; j < nxyz; ++j)
    for (int iv = 0; iv < img->nvar; ++iv)
      if (!in.readReal(&img->var[iv * nxyz + j])) return -kErrReadingImageInvalidNumberEntries;
  return 0;
}

// To be called with a status other than ok: whatever is not missing is reported as too long.
int lineCode(LineStatus s, int missingCode, int tooLongCode) {
  return s == LineStatus::missing ? missingCode : tooLongCode;
}

// The variable names of a grid-text file, into names (or nowhere when it is null).
int readGslibNames(TokenReader &in, int nvar, char **names) {
  // Without a name table each word overwrites this buffer, and only the checks matter.
  char scratch[ZARN_VARNAME_LENGTH];
  for (int iv = 0; iv < nvar; ++iv) {
    TokenReader::WordStatus w = in.readWord(names ? names[iv] : scratch, ZARN_VARNAME_LENGTH - 1);
    if (w == TokenReader::WordStatus::missing) return -kErrReadingImageGslibFormatVariable;
    if (w == TokenReader::WordStatus::tooLong) return -kErrReadingImageGslibFormatVariableTooLong;
  }
  return 0;
}

int readGslib(ZARN_IMAGE *img, FILE *f) {
  char line[ZARN_LINE_LENGTH];
  LineStatus s = readHeaderLine(f, line, sizeof line);
  if (s != LineStatus::ok)
    return lineCode(s, -kErrReadingImageGslibFormatLine1Fgets, -kErrReadingImageGslibFormatLine1TooLong);
  Header h;
  LineScanner sc(line);
  int count = 0;
  int *sizes[3] = {&h.nx, &h.ny, &h.nz};
  real *reals[6] = {&h.sx, &h.sy, &h.sz, &h.ox, &h.oy, &h.oz};
  // Parsed numbers wait here until the count proves valid, so the defaults in h are replaced only
  // by complete triples.
  real r[6];
  while (count < 3 && sc.integer(sizes[count])) ++count;
  if (count == 3)
    while (count < 9 && sc.number(&r[count - 3])) ++count;
  // Spacing and origin are optional, but only as whole triples in that order: "10 10 1 2 2 2"
  // gives a count of 6, sets the spacing and leaves the origin at 0, while five numbers are
  // refused.
  if (count != 3 && count != 6 && count != 9) return -kErrReadingImageGslibFormatLine1;
  for (int k = 0; k < count - 3; ++k) *reals[k] = r[k];
  if (!goodSizes(h, 1)) return -kErrReadingImageGslibFormatLine1;

  TokenReader in(f);
  if (!in.readInt(&h.nvar) || !goodVarCount(h, h.nvar)) return -kErrReadingImageGslibFormatLine2;
  // A lower bound of one character for each name and value: 100 nodes with 2 variables need at
  // least 202.
  if (!in.canHold(h.nvar + h.nxyz() * h.nvar)) {
    // Too short for its names and values: nothing is allocated, and the reading fails where
    // a full reading would.
    int err = readGslibNames(in, h.nvar, nullptr);
    // When the names are all present, it is the values that fall short.
    return err ? err : -kErrReadingImageInvalidNumberEntries;
  }
  int err = allocate(img, h);
  if (err) return err;
  if ((err = readGslibNames(in, h.nvar, img->varName)) != 0) return err;
  return readValues(img, in);
}

// Takes ten header lines by position. Keywords are read but not compared, so the place of a line
// decides what its numbers mean.
int readVtk(ZARN_IMAGE *img, FILE *f) {
  char line[ZARN_LINE_LENGTH];
  LineStatus s;
  for (int k = 0; k < 4; ++k)
    if ((s = readHeaderLine(f, line, sizeof line)) != LineStatus::ok)
      return lineCode(s, -kErrReadingImageVtkFormatLine1Fgets, -kErrReadingImageVtkFormatLine1TooLong);

  Header h;
  std::string keyword;
  if ((s = readHeaderLine(f, line, sizeof line)) != LineStatus::ok)
    return lineCode(s, -kErrReadingImageVtkFormatLine5Fgets, -kErrReadingImageVtkFormatLine5TooLong);
  {
    LineScanner sc(line);
    if (!(sc.word(&keyword) && sc.integer(&h.nx) && sc.integer(&h.ny) && sc.integer(&h.nz)))
      return -kErrReadingImageVtkFormatLine5;
    if (!goodSizes(h, 1)) return -kErrReadingImageVtkFormatLine5;
  }
  if ((s = readHeaderLine(f, line, sizeof line)) != LineStatus::ok)
    return lineCode(s, -kErrReadingImageVtkFormatLine6Fgets, -kErrReadingImageVtkFormatLine6TooLong);
  {
    LineScanner sc(line);
    // The origin comes before the spacing here, the reverse of the grid text layout.
    if (!(sc.word(&keyword) && sc.number(&h.ox) && sc.number(&h.oy) && sc.number(&h.oz)))
      return -kErrReadingImageVtkFormatLine6;
  }
  if ((s = readHeaderLine(f, line, sizeof line)) != LineStatus::ok)
    return lineCode(s, -kErrReadingImageVtkFormatLine7Fgets, -kErrReadingImageVtkFormatLine7TooLong);
  {
    LineScanner sc(line);
    if (!(sc.word(&keyword) && sc.number(&h.sx) && sc.number(&h.sy) && sc.number(&h.sz)))
      return -kErrReadingImageVtkFormatLine7;
  }
  if ((s = readHeaderLine(f, line, sizeof line)) != LineStatus::ok)
    return lineCode(s, -kErrReadingImageVtkFormatLine8Fgets, -kErrReadingImageVtkFormatLine8TooLong);
  {
    LineScanner sc(line);
    int npoint;
    if (!(sc.word(&keyword) && sc.integer(&npoint))) return -kErrReadingImageVtkFormatLine8;
    // A point count that disagrees with the sizes is refused, since the number of values to read
    // follows from the sizes.
    if (npoint != h.nxyz()) return -kErrReadingImageVtkFormatLine8Invalid;
  }
  if ((s = readHeaderLine(f, line, sizeof line)) != LineStatus::ok)
    return lineCode(s, -kErrReadingImageVtkFormatLine9Fgets, -kErrReadingImageVtkFormatLine9TooLong);
  std::string names, dataType;
  {
    LineScanner sc(line);
    if (!(sc.word(&keyword) && sc.word(&names) && sc.word(&dataType))) return -kErrReadingImageVtkFormatLine9;
    int ncomponent;
    // The component count is optional: with none that can be read, the line describes a single
    // variable.
    h.nvar = sc.integer(&ncomponent) ? ncomponent : 1;
    if (h.nvar < 1 || !goodVarCount(h, h.nvar)) return -kErrReadingImageVtkFormatLine9;
  }
  // Names 0 .. nvar-2 end at the first nvar-1 slashes; the last is the rest.
  std::vector<std::string> varNames;
  // With nvar 2, "a/b/c" gives the names "a" and "b/c"; with nvar 3 it gives three names, and with
  // nvar 4 it is refused for want of a slash.
  size_t start = 0;
  for (int iv = 0; iv < h.nvar - 1; ++iv) {
    size_t slash = names.find('/', start);
    if (slash == std::string::npos) return -kErrReadingImageVtkFormatLine9Variable;
    varNames.push_back(names.substr(start, slash - start));
    start = slash + 1;
  }
  varNames.push_back(names.substr(start));
  // Checked before allocation, and needed by the copy further down, which writes each name with
  // its terminator into a row of fixed length.
  for (const std::string &name : varNames)
    if (name.size() > ZARN_VARNAME_LENGTH - 1) return -kErrReadingImageVtkFormatLine9VariableTooLong;
  // The tenth line is not interpreted, but it must be consumed so that the values start at the
  // next character.
  if ((s = readHeaderLine(f, line, sizeof line)) != LineStatus::ok)
    return lineCode(s, -kErrReadingImageVtkFormatLine10Fgets, -kErrReadingImageVtkFormatLine10TooLong);

  // A stream too short for the values fails before anything is allocated.
  if (!zarn::detail::streamCanHold(f, h.nxyz() * h.nvar)) return -kErrReadingImageInvalidNumberEntries;
  int err = allocate(img, h);
  if (err) return err;
  for (int iv = 0; iv < h.nvar; ++iv) memcpy(img->varName[iv], varNames[iv].c_str(), varNames[iv].size() + 1);
  TokenReader in(f);
  return readValues(img, in);
}

// PGM P2 (one variable) and PPM P3 (three variables) differ only in these.
struct NetpbmKind {
  // Compared with the whole first header line.
  const char *key;
  int nvar;
  // Only the first nvar entries are set; the others are null and must not be copied.
  const char *names[3];
  // Held already negated, so they are returned as they stand.
  int missingCode, tooLongCode, keyCode, dimensionCode;
};

const NetpbmKind kPgm = {"P2",
                         1,
                         {ZARN_NAME_FOR_PGM_VAR, nullptr, nullptr},
                         -kErrReadingImagePgmFormatLineFgets,
                         -kErrReadingImagePgmFormatLineTooLong,
                         -kErrReadingImagePgmFormatInvalid,
                         -kErrReadingImagePgmFormatDimension};
const NetpbmKind kPpm = {"P3",
                         3,
                         {ZARN_NAME_FOR_PPM_VAR0, ZARN_NAME_FOR_PPM_VAR1, ZARN_NAME_FOR_PPM_VAR2},
                         -kErrReadingImagePpmFormatLineFgets,
                         -kErrReadingImagePpmFormatLineTooLong,
                         -kErrReadingImagePpmFormatInvalid,
                         -kErrReadingImagePpmFormatDimension};

int readNetpbm(ZARN_IMAGE *img, FILE *f, const NetpbmKind &kind) {
  char line[ZARN_LINE_LENGTH];
  Header h;
  // All four lines must be present, though only the first (the key) and the third (the sizes) are
  // looked at.
  for (int k = 1; k <= 4; ++k) {
    LineStatus s = readHeaderLine(f, line, sizeof line);
    if (s != LineStatus::ok) return lineCode(s, kind.missingCode, kind.tooLongCode);
    if (k == 1 && strcmp(line, kind.key) != 0) return kind.keyCode;
    if (k == 3) {
      LineScanner sc(line);
      if (!(sc.integer(&h.nx) && sc.integer(&h.ny))) return kind.dimensionCode;
      // A picture is a grid one node thick, with the default spacing and origin of Header.
      h.nz = 1;
      if (!goodSizes(h, kind.nvar)) return kind.dimensionCode;
    }
  }
  h.nvar = kind.nvar;
  if (!zarn::detail::streamCanHold(f, h.nxyz() * h.nvar)) return -kErrReadingImageInvalidNumberEntries;
  int err = allocate(img, h);
  if (err) return err;
  // The copy has no length test, so the name constants must fit a row of ZARN_VARNAME_LENGTH with
  // their terminator.
  for (int iv = 0; iv < kind.nvar; ++iv) strcpy(img->varName[iv], kind.names[iv]);
  TokenReader in(f);
  return readValues(img, in);
}

}  // namespace

extern "C" {

int ZARNReadImage(ZARN_IMAGE *img, int fileType, FILE *f) {
  zarn::detail::RefusalCall call;
  if (img == nullptr) return -kErrMemoryNotAllocated;
  // The readers use std::string and std::vector, whose allocation can throw; the guard turns that
  // into a return code, so that no exception reaches a C caller.
  return guarded(-kErrMemoryAllocationMalloc, [&] {
    switch (fileType) {
      case 0:
        return readGslib(img, f);
      case 1:
        return readVtk(img, f);
      case 2:
        return readNetpbm(img, f, kPgm);
      case 3:
        return readNetpbm(img, f, kPpm);
      // Any other type is refused before the stream is read.
      default:
        return -kErrReadingImageUnknownFormat;
    }
  });
}

}  // extern "C"
