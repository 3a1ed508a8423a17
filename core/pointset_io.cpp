// The point-set text file: counts, column names, then one row per point.
#include "core/error_codes.hpp"
#include "core/pointset.h"

#include <ctype.h>
#include <stdint.h>

#include <new>
#include <vector>

#include "core/arguments.hpp"
#include "core/c_guard.hpp"
#include "core/refusal_site.hpp"
#include "core/text_stream.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::finishTextWrite;
using zarn::detail::guarded;
using zarn::detail::kTextStreamWriteError;
using zarn::detail::parseFormatList;
using zarn::detail::sizeProductFits;
using zarn::detail::TokenReader;
using zarn::detail::ValueFormat;

// Reads into a record that must own no arrays on entry, since the allocation overwrites its
// pointers. After a failure past that allocation, ps keeps its arrays and the caller still has to
// free them.
int readPointSet(ZARN_POINTSET *ps, FILE *f) {
  if (ps == nullptr) return -kErrMemoryNotAllocated;
  if (f == nullptr) return -kErrReadingPointSetGslibFormatLine1;
  TokenReader in(f);
  int npoint, ncolumn;
  if (!in.readInt(&npoint) || npoint < 0) return -kErrReadingPointSetGslibFormatLine1;
  if (!in.readInt(&ncolumn)) return -kErrReadingPointSetGslibFormatLine2;
  // The first three columns are the coordinates, so a file of 5 columns has 2 variables.
  if (ncolumn < 3) return -kErrInvalidPointSetCoordinates;
  const int nvar = ncolumn - 3;
  if (nvar > ZARN_MAX_NVAR || !sizeProductFits(npoint, nvar)) return -kErrReadingPointSetGslibFormatLine2;

  // A stream too short for the names and values gets no arrays of points: the names are still
  // read, so that the reading fails where a full reading would.
  const bool room = in.canHold((int64_t)ncolumn + (int64_t)npoint * ncolumn);
  if (!room) npoint = 0;
  int err = ZARNMallocPointSet(ps, npoint, nvar);
  if (err) return err;
  // The allocation does not set the counts. A stream found too short stores 0 points here, which
  // agrees with the arrays it got.
  ps->npoint = npoint;
  ps->nvar = nvar;

  // Only the first letter of a coordinate name matters; the rest may be long.
  const char axis[3] = {'x', 'y', 'z'};
  for (int k = 0; k < 3; ++k) {
    char first;
    // The codes of the three axes are consecutive: y returns one less than x, and z two less. The
    // same holds for a wrong letter below, where upper case is accepted too.
    if (!in.readWordFirstChar(&first)) return -kErrReadingPointSetGslibFormatLine3 - k;
    if (tolower((unsigned char)first) != axis[k]) return -kErrInvalidPointSetNameX - k;
  }
  for (int iv = 0; iv < nvar; ++iv) {
    TokenReader::WordStatus w = in.readWord(ps->varName[iv], ZARN_VARNAME_LENGTH - 1);
    if (w == TokenReader::WordStatus::missing) return -kErrReadingPointSetGslibFormatVariable;
    if (w == TokenReader::WordStatus::tooLong) return -kErrReadingPointSetGslibFormatVariableTooLong;
  }
  // With npoint set to 0 the loop below would read no row and the function would report success.
  if (!room) return -kErrReadingPointSetInvalidNumber;
  for (int ip = 0; ip < npoint; ++ip) {
    if (!in.readReal(&ps->x[ip]) || !in.readReal(&ps->y[ip]) || !in.readReal(&ps->z[ip]))
      return -kErrReadingPointSetInvalidNumber;
    // The file runs point by point but var runs variable by variable, so one row is scattered with
    // stride npoint: with 4 points, variable 1 of point 2 lands in var[6]. The 64-bit index keeps
    // the product from overflowing int.
    for (int iv = 0; iv < nvar; ++iv)
      if (!in.readReal(&ps->var[(int64_t)iv * npoint + ip])) return -kErrReadingPointSetInvalidNumber;
  }
  return 0;
}

// Checks the record and both format lists before the first write, so a bad list leaves the stream
// untouched.
int writePointSet(ZARN_POINTSET *ps, char *coordFormatList, char *varFormatList, FILE *f) {
  if (int err = zarn::detail::checkPointSet(ps)) return err;
  std::vector<ValueFormat> coordFormats, varFormats;
  int err = parseFormatList(coordFormatList, 3, &coordFormats);
  if (err) return err;
  // Without variables varFormatList is not looked at and varFormats stays empty.
  if (ps->nvar >= 1) {
    err = parseFormatList(varFormatList, ps->nvar, &varFormats);
    if (err) return err;
  }
  if (f == nullptr) return kTextStreamWriteError;
  // A negative fprintf result has its sign bit set, and OR keeps that bit, so one test after the
  // header catches a failure in any of these calls.
  int r = 0;
  r |= fprintf(f, "%d\n", ps->npoint);
  r |= fprintf(f, "%d\n", ps->nvar + 3);
  r |= fprintf(f, "x\ny\nz\n");
  for (int iv = 0; iv < ps->nvar; ++iv) r |= fprintf(f, "%.*s\n", ZARN_VARNAME_LENGTH - 1, ps->varName[iv]);
  if (r < 0) return kTextStreamWriteError;
  // one line per point: its coordinates, then its variables
  std::vector<ValueFormat> formats(coordFormats);
  // Three coordinate formats come first, then one per variable, matching the column k below: k = 1
  // is y, k = 4 is variable 1.
  formats.insert(formats.end(), varFormats.begin(), varFormats.end());
  const int64_t npoint = ps->npoint;
  const real *coord[3] = {ps->x, ps->y, ps->z};
  const real *var = ps->var;
  err = zarn::detail::writeRows(f, npoint, formats, [&](int64_t ip, int k) {
    return k < 3 ? coord[k][ip] : var[(int64_t)(k - 3) * npoint + ip];
  });
  if (err) return err;
  return finishTextWrite(f);
}

}  // namespace

extern "C" {

int ZARNReadPointSet(ZARN_POINTSET *ps, FILE *f) {
  zarn::detail::RefusalCall call;
  return guarded(-kErrMemoryAllocationMalloc, [&] { return readPointSet(ps, f); });
}

int ZARNWritePointSet(ZARN_POINTSET *ps, char *coordFormatList, char *varFormatList, FILE *f) {
  zarn::detail::RefusalCall call;
  // The vectors in writePointSet can throw when memory runs out, and an exception must not reach a
  // C caller.
  return guarded(-kErrMemoryAllocationMalloc, [&] {
    return writePointSet(ps, coordFormatList, varFormatList, f);
  });
}

}  // extern "C"
