// Writer of the image text files: grid text, VTK legacy ASCII, PGM P2, PPM P3.
#include "core/error_codes.hpp"
#include "core/image_io.h"

#include <stdint.h>

#include <new>
#include <vector>

#include "core/arguments.hpp"
#include "core/c_guard.hpp"
#include "core/text_stream.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::finishTextWrite;
using zarn::detail::guarded;
using zarn::detail::kNoValidFormat;
using zarn::detail::kTextStreamWriteError;
using zarn::detail::parseFormatList;
using zarn::detail::ValueFormat;

// Header reals are written with 17 significant digits so that they read back exactly.
int writeHeader(const ZARN_IMAGE *img, int fileType, FILE *f) {
  // Nothing is checked here: a fileType outside 0 to 3 would write no header and still return 0,
  // so writeImage has to refuse it first.
  const ZARN_GRID *g = img->grid;
  int r = 0;
  switch (fileType) {
    case 0:
      r |= fprintf(f, "%d %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", g->nx, g->ny, g->nz, g->sx, g->sy, g->sz,
                   g->ox, g->oy, g->oz);
      r |= fprintf(f, "%d\n", img->nvar);
      // The precision caps how many characters are read from each name at ZARN_VARNAME_LENGTH - 1.
      for (int iv = 0; iv < img->nvar; ++iv) r |= fprintf(f, "%.*s\n", ZARN_VARNAME_LENGTH - 1, img->varName[iv]);
      break;
    case 1:
      r |= fprintf(f, "# vtk DataFile Version %3.1f\n", ZARN_VTK_VERSION_NUMBER);
      r |= fprintf(f, "Image\n");
      r |= fprintf(f, "ASCII\n");
      r |= fprintf(f, "DATASET STRUCTURED_POINTS\n");
      r |= fprintf(f, "DIMENSIONS %d %d %d\n", g->nx, g->ny, g->nz);
      r |= fprintf(f, "ORIGIN %.17g %.17g %.17g\n", g->ox, g->oy, g->oz);
      r |= fprintf(f, "SPACING %.17g %.17g %.17g\n", g->sx, g->sy, g->sz);
      r |= fprintf(f, "POINT_DATA %d\n", g->nxyz);
      r |= fprintf(f, "SCALARS ");
      // The names are joined with slashes so that several variables form one data name after
      // SCALARS: a and b give "a/b".
      for (int iv = 0; iv < img->nvar; ++iv) r |= fprintf(f, iv + 1 < img->nvar ? "%.*s/" : "%.*s", ZARN_VARNAME_LENGTH - 1, img->varName[iv]);
      r |= fprintf(f, " float");
      r |= fprintf(f, " %d\n", img->nvar);
      r |= fprintf(f, "LOOKUP_TABLE default\n");
      break;
    case 2:
    case 3:
      r |= fprintf(f, fileType == 2 ? "P2\n" : "P3\n");
      // The size line of these formats holds only width and height, so the full grid (counts,
      // spacings, origin) travels in a comment line that image readers skip.
      r |= fprintf(f, fileType == 2 ? "# PGM: %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n"
                                    : "# PPM: %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n",
                   g->nx, g->ny, g->nz, g->sx, g->sy, g->sz, g->ox, g->oy, g->oz);
      r |= fprintf(f, "%d %d\n", g->nx, g->ny);
      r |= fprintf(f, "255\n");
      break;
  }
  // fprintf returns a negative number on failure, and OR keeps the sign bit once it is set: 12 |
  // -1 is still negative after any later success.
  return r < 0 ? kTextStreamWriteError : 0;
}

// One line per node, the variables in order separated by one blank.
int writeValues(const ZARN_IMAGE *img, const std::vector<ValueFormat> &formats, FILE *f) {
  const int64_t nxyz = img->grid->nxyz;
  if (img->nvar < 1) return 0;
  const real *var = img->var;
  // Variables lie one after the other in var: with 100 nodes, variable 2 at node 5 is var[205].
  // The 64-bit nxyz keeps the product from being computed in int.
  return zarn::detail::writeRows(f, nxyz, formats, [&](int64_t j, int iv) { return var[iv * nxyz + j]; });
}

// All refusals, the format list included, come before writeHeader, so a refused call puts nothing
// into f. An error during writing can leave a partial file behind.
int writeImage(ZARN_IMAGE *img, const char *formatList, int fileType, FILE *f) {
  if (int err = zarn::detail::checkImage(img)) return err;
  if (fileType < 0 || fileType > 3) return -kErrWritingImageUnknownFormat;
  if (fileType == 2) {
    if (img->nvar != 1) return -kErrWritingInvalidNumberVariablePgm;
    if (img->grid->nz != 1) return -kErrWritingNot2DImagePgm;
  } else if (fileType == 3) {
    if (img->nvar != 3) return -kErrWritingInvalidNumberVariablePpm;
    if (img->grid->nz != 1) return -kErrWritingNot2DImagePpm;
  } else if (fileType == 1 && img->nvar < 1) {
    // A VTK header cannot announce zero components.
    return kNoValidFormat;
  }
  std::vector<ValueFormat> formats;
  // Without variables the format list is not looked at, and formats stays empty. Only file type 0
  // gets this far with none, and it then writes a header alone.
  if (img->nvar >= 1) {
    int err = parseFormatList(formatList, img->nvar, &formats);
    if (err) return err;
  }
  if (f == nullptr) return kTextStreamWriteError;
  int err = writeHeader(img, fileType, f);
  if (err) return err;
  err = writeValues(img, formats, f);
  if (err) return err;
  return finishTextWrite(f);
}

}  // namespace

extern "C" {

int ZARNWriteImage(ZARN_IMAGE *img, char *formatList, int fileType, FILE *f) {
  zarn::detail::RefusalCall call;
  // The vector of formats can throw when memory runs out, and an exception must not cross the C
  // interface; the first argument is the code returned in that case.
  return guarded(-kErrMemoryAllocationMalloc, [&] { return writeImage(img, formatList, fileType, f); });
}

}  // extern "C"
