// Simulation output record: init, release and print.
#include "siminput/sim_output.h"

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/sim_output_counts.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Releases the non-NULL rows of a table of n rows, then the row array.
void freeRows(int **rows, int n) {
  // A missing row array is not an error: a record that never ran a pyramid simply has nothing to
  // release here.
  if (rows == NULL) return;
  // The loop is bounded by what heldEntries returns for the array, not by n directly. The array
  // itself goes last because the loop still reads its entries.
  const int64_t held = heldEntries(rows, n, sizeof(int *));
  for (int64_t l = 0; l < held; l++) ZARNFree(rows[l]);
  ZARNFree(rows);
}

// One text for each absent array, row or image, so a NULL field still gets a line of its own under
// its heading.
const char kUnused[] = "UNUSED (NOT ALLOCATED)";

// An image behind prefix q, or the unused line.
int printImageOrUnused(ZARN_IMAGE *img, char *q, FILE *f) {
  // An absent image counts as success and returns 0, so callers go on with the next field. Only
  // the code of ZARNPrintImage can stop them.
  if (img == NULL) {
    fprintf(f, "%s%s\n", q, kUnused);
    return 0;
  }
  return ZARNPrintImage(img, q, f);
}

// One per-level index table: per level its heading behind S and its entries behind T.
void printLevelTable(FILE *f, const char *p, const char *s, const char *t, const char *name, int **rows,
                     int nlevel, const int *count) {
  fprintf(f, "%s%s:\n", p, name);
  if (rows == NULL) {
    fprintf(f, "%s%s\n", s, kUnused);
  } else {
    for (int l = 0; l < nlevel; l++) {
      // Row l belongs to pyramid level l + 1, so both numbers are shown: row 0 is headed as level
      // 1, row 1 as level 2.
      fprintf(f, "%s%s[%2d] (for level of index %3d):\n", s, name, l, l + 1);
      if (rows[l] == NULL) {
        fprintf(f, "%s%s\n", t, kUnused);
        continue;
      }
      // The length of a row is known only through count. Without it the heading of the level is
      // printed and no entry is read.
      const int n = count != NULL ? count[l] : 0;
      for (int j = 0; j < n; j++) fprintf(f, "%s%s[%2d][%2d]: %d\n", t, name, l, j, rows[l][j]);
    }
  }
  fputc('\n', f);
}

}  // namespace

extern "C" {

// Overwrites the pointers without releasing them, so it is meant for a new record or one whose
// arrays are already freed. It must run before the first Free or Print, which both act on the
// pointers they find.
void ZARNInitSimOutput(ZARN_SIMOUTPUT *out) {
  if (out == NULL) return;
  out->nreal = 0;
  out->nvarSimPerReal = 0;
  out->originalVarIndex = NULL;
  out->outputSimImage = NULL;
  out->npyramidLevel = 0;
  out->nvarSimPerRealPyramidLevel = NULL;
  out->originalVarIndexPyramidLevel = NULL;
  out->pyramidIndexOfOriginalVarPyramidLevel = NULL;
  out->outputSimImagePyramidLevel = NULL;
  out->nvarPathIndexPerReal = 0;
  out->outputPathIndexImage = NULL;
  out->nvarErrorPerReal = 0;
  out->outputErrorImage = NULL;
  out->nvarTiGridNodeIndexPerReal = 0;
  out->outputTiGridNodeIndexImage = NULL;
  out->nvarTiIndexPerReal = 0;
  out->outputTiIndexImage = NULL;
}

void ZARNFreeSimOutput(ZARN_SIMOUTPUT *out) {
  if (out == NULL) return;
  ZARNFree(out->originalVarIndex);
  // deleteRecord frees the members of the image through ZARNFreeImage and then the image record; a
  // NULL image is skipped.
  deleteRecord(out->outputSimImage, ZARNFreeImage);
  ZARNFree(out->nvarSimPerRealPyramidLevel);
  // npyramidLevel sizes this table and the two released after it, so it has to keep its value
  // until the closing Init resets it.
  freeRows(out->originalVarIndexPyramidLevel, out->npyramidLevel);
  freeRows(out->pyramidIndexOfOriginalVarPyramidLevel, out->npyramidLevel);
  if (out->outputSimImagePyramidLevel != NULL) {
    const int64_t held = heldEntries(out->outputSimImagePyramidLevel, out->npyramidLevel, sizeof(ZARN_IMAGE *));
    // Each entry is an image with members of its own, so freeRows, which frees plain blocks, would
    // not release them. Levels without output hold NULL and are passed over.
    for (int64_t l = 0; l < held; l++) deleteRecord(out->outputSimImagePyramidLevel[l], ZARNFreeImage);
    ZARNFree(out->outputSimImagePyramidLevel);
  }
  deleteRecord(out->outputPathIndexImage, ZARNFreeImage);
  deleteRecord(out->outputErrorImage, ZARNFreeImage);
  deleteRecord(out->outputTiGridNodeIndexImage, ZARNFreeImage);
  deleteRecord(out->outputTiIndexImage, ZARNFreeImage);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitSimOutput(out);
}

int ZARNPrintSimOutput(ZARN_SIMOUTPUT *out, const char *prefix, FILE *f) {
  RefusalCall call;
  if (out == NULL || f == NULL) return -kErrMemoryNotAllocated;
  // Runs before anything is printed: the loops below index the arrays by nvarSimPerReal and nlevel
  // with no further test than the one for NULL.
  if (int e = recordCounts(*out, Nulls::kept)) return e;
  SubPrefix sub, sub2;
  int err = sub.make(prefix);
  if (err) return err;
  // sub2 extends sub, so nesting grows by three blanks a step: prefix ">" gives s as ">" plus
  // three blanks and t as ">" plus six. Both texts belong to these locals and last until the
  // return.
  if ((err = sub2.make(sub.get())) != 0) return err;
  const char *p = safePrefix(prefix);
  char *s = sub.get(), *t = sub2.get();
  const int nlevel = out->npyramidLevel;

  fprintf(f, "%snreal: %d\n\n", p, out->nreal);
  fprintf(f, "%snvarSimPerReal: %d\n\n", p, out->nvarSimPerReal);
  fprintf(f, "%soriginalVarIndex:\n", p);
  if (out->originalVarIndex == NULL)
    fprintf(f, "%s%s\n", s, kUnused);
  else
    for (int j = 0; j < out->nvarSimPerReal; j++)
      fprintf(f, "%soriginalVarIndex for output variable %3d: %d\n", s, j, out->originalVarIndex[j]);
  fputc('\n', f);
  fprintf(f, "%soutputSimImage:\n", p);
  // A failing image print ends the whole print with its code, and the lines already written stay
  // in f.
  if ((err = printImageOrUnused(out->outputSimImage, s, f)) != 0) return err;
  fputc('\n', f);

  fprintf(f, "%snpyramidLevel: %d\n\n", p, nlevel);
  fprintf(f, "%snvarSimPerRealPyramidLevel:\n", p);
  if (out->nvarSimPerRealPyramidLevel == NULL)
    fprintf(f, "%s%s\n", s, kUnused);
  else
    for (int l = 0; l < nlevel; l++)
      fprintf(f, "%snvarSimPerRealPyramidLevel[%2d] (for level of index %3d): %d\n", s, l, l + 1,
              out->nvarSimPerRealPyramidLevel[l]);
  fputc('\n', f);
  // Both index tables take their row lengths from nvarSimPerRealPyramidLevel, so entry j of a
  // level describes the same output variable in each.
  printLevelTable(f, p, s, t, "originalVarIndexPyramidLevel", out->originalVarIndexPyramidLevel, nlevel,
                  out->nvarSimPerRealPyramidLevel);
  printLevelTable(f, p, s, t, "pyramidIndexOfOriginalVarPyramidLevel", out->pyramidIndexOfOriginalVarPyramidLevel,
                  nlevel, out->nvarSimPerRealPyramidLevel);

  fprintf(f, "%soutputSimImagePyramidLevel:\n", p);
  if (out->outputSimImagePyramidLevel == NULL) {
    fprintf(f, "%s%s\n", s, kUnused);
  } else {
    for (int l = 0; l < nlevel; l++) {
      fprintf(f, "%soutputSimImagePyramidLevel[%2d] (for level of index %3d):\n", s, l, l + 1);
      if ((err = printImageOrUnused(out->outputSimImagePyramidLevel[l], t, f)) != 0) return err;
    }
  }
  fputc('\n', f);

  struct Map {
    const char *name;
    int count;
    ZARN_IMAGE *image;
  };
  // The four optional maps differ only in name, count and image. The name completes both labels:
  // "Error" gives nvarErrorPerReal and outputErrorImage.
  const Map maps[4] = {{"PathIndex", out->nvarPathIndexPerReal, out->outputPathIndexImage},
                       {"Error", out->nvarErrorPerReal, out->outputErrorImage},
                       {"TiGridNodeIndex", out->nvarTiGridNodeIndexPerReal, out->outputTiGridNodeIndexImage},
                       {"TiIndex", out->nvarTiIndexPerReal, out->outputTiIndexImage}};
  for (int m = 0; m < 4; m++) {
    fprintf(f, "%snvar%sPerReal: %d\n\n", p, maps[m].name, maps[m].count);
    fprintf(f, "%soutput%sImage:\n", p, maps[m].name);
    if ((err = printImageOrUnused(maps[m].image, s, f)) != 0) return err;
    // The blank line separates maps, so none follows the last one.
    if (m < 3) fputc('\n', f);
  }
  return 0;
}

}  // extern "C"
