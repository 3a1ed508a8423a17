// Section parameters: init, free, copy, print, read and validation.
#include <stdio.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "core/memory.h"
#include "siminput/siminput_io.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input_counts.hpp"

using namespace zarn::codes;

namespace {

using namespace zarn::detail;

// Code of a missing section-parameter record.
constexpr int kNoSectionParameters = -kErrXSimSectionParametersNull;

// Longest keyword of the block plus room to tell a longer word apart.
constexpr size_t kKeywordBuffer = 64;

// Pairs of a manual path allocated at once: a larger count grows the lists as pairs arrive, so
// a short file cannot ask for a huge allocation.
constexpr int64_t kManualPathChunk = 4096;

const char *sectionLabel(int t) {
  static const char *const label[kNSectionType] = {"(xy section (2D))", "(xz section (2D))", "(yz section (2D))",
                                                   "(z section  (1D))", "(y section  (1D))", "(x section  (1D))"};
  return t >= 0 && t < kNSectionType ? label[t] : "(unknown)";
}

// Grows the two lists of a manual path to n entries, new entries 0; the record always holds
// lists of p->nsection entries so that it prints and releases cleanly after a failure.
int growManualPath(ZARN_XSECTIONPARAMETERS *p, int n) {
  int err = 0;
  int *types = (int *)ZARNRealloc(p->sectionType, (size_t)n, sizeof(int), &err);
  if (err) return err;
  p->sectionType = types;
  int *locs = (int *)ZARNRealloc(p->sectionLoc, (size_t)n, sizeof(int), &err);
  if (err) return err;
  p->sectionLoc = locs;
  for (int k = p->nsection; k < n; k++) p->sectionType[k] = p->sectionLoc[k] = 0;
  p->nsection = n;
  return 0;
}

int readManualPath(ZARN_XSECTIONPARAMETERS *p, FILE *f) {
  int n;
  if (!readIntItem(f, &n)) return -kErrReadingInputAsciiNsection;
  p->nsection = n;
  if (n < 1) return 0;
  const int first = (int)(n < kManualPathChunk ? n : kManualPathChunk);
  int err;
  p->nsection = 0;
  p->sectionType = allocArray<int>(first, &err);
  if (err) return err;
  p->sectionLoc = allocArray<int>(first, &err);
  if (err) return err;
  for (int k = 0; k < first; k++) p->sectionType[k] = p->sectionLoc[k] = 0;
  p->nsection = first;
  for (int k = 0; k < n; k++) {
    if (k == p->nsection) {
      const int64_t next = 2 * (int64_t)k < n ? 2 * (int64_t)k : n;
      if ((err = growManualPath(p, (int)next)) != 0) return err;
    }
    // The two numbers of a pair are separated by blanks only: no comment between them.
    if (ZARNSkipComments(f) != 0 || !readIntToken(f, &p->sectionType[k]) || !readIntToken(f, &p->sectionLoc[k]))
      return -kErrReadingInputAsciiSectionType;
  }
  return 0;
}

// 0, or the code of the first setting of the section parameters that is invalid on an nx x ny
// x nz grid, recorded with its field: the modes, the lists a computed path starts without, the
// spacings of a subdivision, then each entry of a manual path.
int parametersRefusal(const ZARN_XSECTIONPARAMETERS &p, int nx, int ny, int nz) {
  const int mode = enumValue(p.XSectionMode);
  const int pathMode = enumValue(p.XSectionPathMode);
  if (mode < 0 || mode >= kNSectionMode)
    return refuse(-kErrXSimSectionParametersInvalidXMode, "XSectionMode", "is %d", mode);
  if (pathMode == SECTION_PATH_RANDOM || pathMode == SECTION_PATH_POW_2 || pathMode == SECTION_PATH_SUBDIV) {
    // A path the builder computes starts from empty lists.
    const char *const computed = "a computed path mode";
    if (p.nsection != 0)
      return refuse(-kErrXSimSectionParametersStructure, "nsection", "is %d, with %s (XSectionPathMode %d)",
                    p.nsection, computed, pathMode);
    if (p.sectionType != NULL)
      return refuse(-kErrXSimSectionParametersStructure, "sectionType", "is set, with %s (XSectionPathMode %d)",
                    computed, pathMode);
    if (p.sectionLoc != NULL)
      return refuse(-kErrXSimSectionParametersStructure, "sectionLoc", "is set, with %s (XSectionPathMode %d)",
                    computed, pathMode);
    // a NaN or huge spacing has no count of cells to subdivide by
    return pathMode == SECTION_PATH_SUBDIV ? spacingRefusal(&p) : 0;
  }
  if (pathMode != SECTION_PATH_MANUAL)
    return refuse(-kErrXSimSectionParametersInvalidXPath, "XSectionPathMode", "is %d", pathMode);
  if (p.nsection <= 0) return 0;
  // A manual path that announces entries must hold them.
  if (p.sectionType == NULL) return refuse(-kErrXSimSectionParametersStructure, "sectionType", kNotSet);
  if (p.sectionLoc == NULL) return refuse(-kErrXSimSectionParametersStructure, "sectionLoc", kNotSet);
  if (int e = recordCounts(p, Nulls::kept)) return e;
  for (int k = 0; k < p.nsection; k++) {
    const int t = p.sectionType[k];
    if (t < 0 || t >= kNSectionType)
      return refuse(-kErrXSimSectionParametersInvalidSectionType, {"sectionType", k}, "is %d", t);
    if (!sectionModeHasType(mode, t))
      return refuse(-kErrXSimSectionParametersInvalidSectionType0 - t, {"sectionType", k},
                    "is %d (%s), a type that XSectionMode %d (%s) does not alternate", t, kSectionTypeName[t], mode,
                    kSectionModeName[mode]);
    const int64_t n = sectionExtent(t, nx, ny, nz).n;
    if (p.sectionLoc[k] < 0 || p.sectionLoc[k] >= n)
      return refuse(-kErrXSimSectionParametersInvalidSectionLocationXy - t, {"sectionLoc", k},
                    "is %d, outside the %lld %s sections of the grid", p.sectionLoc[k], (long long)n,
                    kSectionTypeName[t]);
  }
  return 0;
}

}  // namespace

extern "C" {

void ZARNInitXSectionParameters(ZARN_XSECTIONPARAMETERS *p) {
  if (p == NULL) return;
  setEnumValue(&p->XSectionMode, SECTION_XY_XZ_YZ);
  setEnumValue(&p->XSectionPathMode, SECTION_PATH_RANDOM);
  p->minSpaceX = 0.0;
  p->minSpaceY = 0.0;
  p->minSpaceZ = 0.0;
  p->balancedFillingFlag = 0;
  p->nsection = 0;
  p->sectionType = NULL;
  p->sectionLoc = NULL;
}

void ZARNFreeXSectionParameters(ZARN_XSECTIONPARAMETERS *p) {
  if (p == NULL) return;
  ZARNFree(p->sectionType);
  ZARNFree(p->sectionLoc);
  // A freed record holds no section: a second Free finds nothing to release. The settings stay
  // for a path given again.
  p->nsection = 0;
  p->sectionType = NULL;
  p->sectionLoc = NULL;
}

int ZARNCopyXSectionParameters(ZARN_XSECTIONPARAMETERS *dst, ZARN_XSECTIONPARAMETERS *src) {
  RefusalCall call;
  if (dst == NULL || src == NULL) return kNoSectionParameters;
  if (int e = recordCounts(*src, Nulls::kept)) return e;
  setEnumValue(&dst->XSectionMode, enumValue(src->XSectionMode));
  setEnumValue(&dst->XSectionPathMode, enumValue(src->XSectionPathMode));
  dst->minSpaceX = src->minSpaceX;
  dst->minSpaceY = src->minSpaceY;
  dst->minSpaceZ = src->minSpaceZ;
  dst->balancedFillingFlag = src->balancedFillingFlag;
  dst->nsection = src->nsection;
  if (src->nsection > 0) {
    // A list the source lacks is lacking in the copy too.
    dst->sectionType = NULL;
    dst->sectionLoc = NULL;
    int err;
    if (src->sectionType != NULL && (err = copyArray(&dst->sectionType, src->sectionType, src->nsection)) != 0)
      return err;
    if (src->sectionLoc != NULL && (err = copyArray(&dst->sectionLoc, src->sectionLoc, src->nsection)) != 0)
      return err;
  }
  return 0;
}

int ZARNPrintXSectionParameters(ZARN_XSECTIONPARAMETERS *p, int nx, int ny, char *prefix, FILE *f) {
  RefusalCall call;
  if (p == NULL) return kNoSectionParameters;
  if (f == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*p, Nulls::kept)) return e;
  const char *pre = safePrefix(prefix);
  SubPrefix sub;
  int err = sub.make(pre);
  if (err) return err;

  const int mode = enumValue(p->XSectionMode);
  const int pathMode = enumValue(p->XSectionPathMode);
  fprintf(f, "%sXSection mode: ", pre);
  fprintf(f, "%s\n", mode >= 0 && mode < kNSectionMode ? kSectionModeName[mode] : "UNKNOWN");
  fprintf(f, "\n");
  fprintf(f, "%sXSection path mode: ", pre);
  fprintf(f, "%s\n", pathMode >= 0 && pathMode < kNSectionPathMode ? kSectionPathModeName[pathMode] : "UNKNOWN");
  fprintf(f, "\n");
  fprintf(f, "%sminSpaceX: %10.4lf\n", pre, p->minSpaceX);
  fprintf(f, "%sminSpaceY: %10.4lf\n", pre, p->minSpaceY);
  fprintf(f, "%sminSpaceZ: %10.4lf\n", pre, p->minSpaceZ);
  fprintf(f, "\n");
  fprintf(f, "%sbalancedFillingFlag: %d\n", pre, (int)p->balancedFillingFlag);
  fprintf(f, "\n");
  fprintf(f, "%snsection: %d\n", pre, p->nsection);
  if (p->nsection > 0) {
    fprintf(f, "\n");
    fprintf(f, "%ssectionType and sectionIndexX, sectionIndexY, sectionIndexZ:\n", pre);
    // A path whose lists are missing has no entries to show.
    if (p->sectionType != NULL && p->sectionLoc != NULL) {
      for (int k = 0; k < p->nsection; k++) {
        const int t = p->sectionType[k], loc = p->sectionLoc[k];
        const int m = t == 3 || t == 4 ? nx : ny;
        if (t >= 3 && t <= 5 && m > 0)
          fprintf(f, "%s%5d: type: %d %s location: %5d (%3d, %3d)\n", sub.get(), k, t, sectionLabel(t), loc,
                  loc % m, loc / m);
        else
          fprintf(f, "%s%5d: type: %d %s location: %5d\n", sub.get(), k, t, sectionLabel(t), loc);
      }
    }
  }
  return 0;
}

int ZARNReadXSectionParameters(ZARN_XSECTIONPARAMETERS *p, FILE *f) {
  RefusalCall call;
  if (p == NULL) return kNoSectionParameters;
  if (f == NULL) return -kErrMemoryNotAllocated;
  char word[kKeywordBuffer];
  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok) return -kErrReadingInputAsciiXSectionMode;
  const int mode = findKeyword(word, kSectionModeName, kNSectionMode);
  if (mode < 0) return -kErrReadingInputAsciiXSectionMode;
  setEnumValue(&p->XSectionMode, mode);

  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok) return -kErrReadingInputAsciiXSectionPath;
  const int pathMode = findKeyword(word, kSectionPathModeName, kNSectionPathMode);
  if (pathMode < 0) return -kErrReadingInputAsciiXSectionPath;
  setEnumValue(&p->XSectionPathMode, pathMode);

  if (pathMode == SECTION_PATH_SUBDIV) {
    if (!readRealItem(f, &p->minSpaceX)) return -kErrReadingInputAsciiMinSpaceX;
    if (!readRealItem(f, &p->minSpaceY)) return -kErrReadingInputAsciiMinSpaceY;
    if (!readRealItem(f, &p->minSpaceZ)) return -kErrReadingInputAsciiMinSpaceZ;
    int flag;
    if (!readIntItem(f, &flag) || (flag != 0 && flag != 1)) return -kErrReadingInputAsciiBalancedFilling;
    p->balancedFillingFlag = (BOOLEAN)flag;
  } else if (pathMode == SECTION_PATH_MANUAL) {
    return readManualPath(p, f);
  }
  return 0;
}

int ZARNValidateXSectionParameters(ZARN_XSECTIONPARAMETERS *p, int nx, int ny, int nz, int *inputError) {
  RefusalCall call;
  if (inputError == NULL) return -kErrMemoryNotAllocated;
  *inputError = p == NULL ? kNoSectionParameters : parametersRefusal(*p, nx, ny, nz);
  return 0;
}

}  // extern "C"
