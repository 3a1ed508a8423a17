// Classes of values: init, release, copy, print, reading from a text input file, linear
// transform of the bounds and validation.
#include "siminput/class_of_values.h"

#include <stdio.h>

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"
#include "siminput/class_of_values_counts.hpp"
#include "siminput/record_checks.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;

namespace {

// Refuses interval j of class i, [a, b[, as empty or (k >= 0) as overlapping interval l of
// class k < i, [lo, hi[; returns code.
int refuseInterval(int code, int i, int j, real a, real b, int k = -1, int l = -1, real lo = 0.0, real hi = 0.0) {
  FieldScope row("intervalInf", i);
  const RealText from(a), to(b);
  if (k < 0) return refuse(code, {"", j}, "is %s, not below intervalSup[%d][%d] (%s)", from.s, i, j, to.s);
  return refuse(code, {"", j}, "is %s: [%s, %s[ overlaps [%s, %s[, interval %d of class %d", from.s, from.s, to.s,
                RealText(lo).s, RealText(hi).s, l, k);
}

}  // namespace

// The read-only check of classes of values, which their validation gives as its verdict.
int zarn::detail::classOfValuesRefusal(const ZARN_CLASSOFVALUES &c) {
  if (c.nclass < ZARN_MIN_CLASS_OF_VALUES_NCLASS)
    return refuse(-kErrClassValuesInvalidNumberClassSmall, "nclass", "is %d", c.nclass);
  if (c.nclass > ZARN_MAX_CLASS_OF_VALUES_NCLASS)
    return refuse(-kErrClassValuesInvalidNumberClassLarge, "nclass", "is %d, above %d", c.nclass,
                  ZARN_MAX_CLASS_OF_VALUES_NCLASS);
  if (c.ninterval == NULL) return refuse(-kErrClassValuesNullPointerNinterval, "ninterval", kNotSet);
  if (c.intervalInf == NULL) return refuse(-kErrClassValuesNullPointerIntervalInf, "intervalInf", kNotSet);
  if (c.intervalSup == NULL) return refuse(-kErrClassValuesNullPointerIntervalSup, "intervalSup", kNotSet);
  if (int e = recordCounts(c, Nulls::refused)) return e;
  for (int i = 0; i < c.nclass; i++) {
    const int m = c.ninterval[i];
    if (m < ZARN_MIN_CLASS_OF_VALUES_NINTERVAL)
      return refuse(-kErrClassValuesInvalidNumberIntervalSmall, {"ninterval", i}, "is %d", m);
    if (m > ZARN_MAX_CLASS_OF_VALUES_NINTERVAL)
      return refuse(-kErrClassValuesInvalidNumberIntervalLarge, {"ninterval", i}, "is %d, above %d", m,
                    ZARN_MAX_CLASS_OF_VALUES_NINTERVAL);
    // A class without its bound arrays counts as a null bound pointer.
    if (c.intervalInf[i] == NULL) return refuse(-kErrClassValuesNullPointerIntervalInf, {"intervalInf", i}, kNotSet);
    if (c.intervalSup[i] == NULL) return refuse(-kErrClassValuesNullPointerIntervalSup, {"intervalSup", i}, kNotSet);
    for (int j = 0; j < m; j++) {
      const real a = c.intervalInf[i][j], b = c.intervalSup[i][j];
      // Written so that a NaN bound is refused too.
      if (!(a < b)) return refuseInterval(-kErrClassValuesInvalidIntervalLower, i, j, a, b);
      for (int k = 0; k < i; k++) {
        for (int l = 0; l < c.ninterval[k]; l++) {
          const real lo = a > c.intervalInf[k][l] ? a : c.intervalInf[k][l];
          const real hi = b < c.intervalSup[k][l] ? b : c.intervalSup[k][l];
          if (lo < hi)
            return refuseInterval(-kErrClassValuesInvalidIntervalOverlap, i, j, a, b, k, l, c.intervalInf[k][l],
                                  c.intervalSup[k][l]);
        }
      }
    }
  }
  return 0;
}

extern "C" {

void ZARNInitClassOfValues(ZARN_CLASSOFVALUES *c) {
  if (c == NULL) return;
  c->nclass = 0;
  c->ninterval = NULL;
  c->intervalInf = NULL;
  c->intervalSup = NULL;
}

void ZARNFreeClassOfValues(ZARN_CLASSOFVALUES *c) {
  if (c == NULL) return;
  release(&c->ninterval);
  for (real ***bounds : {&c->intervalInf, &c->intervalSup}) {
    if (*bounds == NULL) continue;
    const int64_t n = heldEntries(*bounds, c->nclass, sizeof(real *));
    for (int64_t i = 0; i < n; i++) ZARNFree((*bounds)[i]);
    release(bounds);
  }
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitClassOfValues(c);
}

int ZARNCopyClassOfValues(ZARN_CLASSOFVALUES *dst, ZARN_CLASSOFVALUES *src) {
  RefusalCall call;
  if (dst == NULL || src == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*src, Nulls::kept)) return e;
  dst->nclass = src->nclass;
  const int n = src->nclass;
  if (n <= 0 || src->ninterval == NULL) return 0;
  int err = copyArray(&dst->ninterval, src->ninterval, n);
  if (err) return err;
  // Both pointer arrays exist, cleared, before any class is copied, so a copy stopped by an
  // allocation failure can still be released.
  if (src->intervalInf != NULL) {
    dst->intervalInf = allocClearedArray<real *>(n, &err);
    if (err) return err;
  }
  if (src->intervalSup != NULL) {
    dst->intervalSup = allocClearedArray<real *>(n, &err);
    if (err) return err;
  }
  for (int pass = 0; pass < 2; pass++) {
    real **from = pass == 0 ? src->intervalInf : src->intervalSup;
    real **to = pass == 0 ? dst->intervalInf : dst->intervalSup;
    if (from == NULL) continue;
    for (int i = 0; i < n; i++) {
      if (from[i] == NULL) continue;
      err = copyArray(&to[i], from[i], src->ninterval[i]);
      if (err) return err;
    }
  }
  return 0;
}

int ZARNPrintClassOfValues(ZARN_CLASSOFVALUES *c, const char *prefix, FILE *f) {
  RefusalCall call;
  if (c == NULL || f == NULL) return -kErrMemoryNotAllocated;
  // Absent tables print as not allocated; a class without its bound rows is refused.
  if (int e = recordCounts(*c, Nulls::kept); e != 0 || (e = classRows(*c, Nulls::kept)) != 0) return e;
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  prefix = safePrefix(prefix);
  const char *s = sub.get();
  fprintf(f, "%snclass: %3d\n", prefix, c->nclass);
  if (c->nclass < 1 || c->ninterval == NULL || c->intervalInf == NULL || c->intervalSup == NULL) {
    if (c->nclass < 1 || c->ninterval == NULL) fprintf(f, "%sninterval: NOT ALLOCATED\n", s);
    if (c->nclass < 1 || c->intervalInf == NULL) fprintf(f, "%sintervalInf: NOT ALLOCATED\n", s);
    if (c->nclass < 1 || c->intervalSup == NULL) fprintf(f, "%sintervalSup: NOT ALLOCATED\n", s);
    return 0;
  }
  for (int i = 0; i < c->nclass; i++) {
    fprintf(f, "%sclass %3d: ninterval = %3d, class = ", s, i, c->ninterval[i]);
    if (c->intervalInf[i] != NULL && c->intervalSup[i] != NULL) {
      for (int j = 0; j < c->ninterval[i]; j++) {
        if (j > 0) fputs(" U ", f);
        fprintf(f, "[%10.6f, %10.6f[", c->intervalInf[i][j], c->intervalSup[i][j]);
      }
    }
    fputc('\n', f);
  }
  return 0;
}

int ZARNReadClassOfValues(ZARN_CLASSOFVALUES *c, FILE *f) {
  RefusalCall call;
  if (c == NULL || f == NULL) return -kErrMemoryNotAllocated;
  int n;
  if (!readIntItem(f, &n)) return -kErrReadingDefinitionClassValuesNclass;
  c->nclass = n;
  if (n <= 0) return -kErrReadingDefinitionClassValuesNclass;
  if (!streamCanHold(f, n)) return -kErrReadingDefinitionClassValuesNinterval;
  int err;
  c->ninterval = allocClearedArray<int>(n, &err);
  if (err) return err;
  c->intervalInf = allocClearedArray<real *>(n, &err);
  if (err) return err;
  c->intervalSup = allocClearedArray<real *>(n, &err);
  if (err) return err;
  // A file that ends early leaves the counts at the classes and intervals it began, so that
  // the partly read record prints and frees what it holds, not the counts it announced.
  for (int i = 0; i < n; i++) {
    int m;
    if (!readIntItem(f, &m)) { c->nclass = i; return -kErrReadingDefinitionClassValuesNinterval; }
    c->ninterval[i] = m;
    if (m <= 0) { c->nclass = i + 1; return -kErrReadingDefinitionClassValuesNinterval; }
    // A count the rest of the file cannot hold fails before its arrays are made.
    if (!streamCanHold(f, m)) {
      c->ninterval[i] = 0;
      c->nclass = i + 1;
      return -kErrReadingDefinitionClassValuesIntervalInf;
    }
    c->intervalInf[i] = allocClearedArray<real>(m, &err);
    if (!err) c->intervalSup[i] = allocClearedArray<real>(m, &err);
    if (err) { c->ninterval[i] = 0; c->nclass = i + 1; return err; }
    for (int j = 0; j < m; j++) {
      int code = 0;
      if (!readRealItem(f, &c->intervalInf[i][j])) code = -kErrReadingDefinitionClassValuesIntervalInf;
      else if (!readRealItem(f, &c->intervalSup[i][j])) code = -kErrReadingDefinitionClassValuesIntervalSup;
      if (code) {
        c->ninterval[i] = j + 1;
        c->nclass = i + 1;
        return code;
      }
    }
  }
  return 0;
}

int ZARNTransformLinearClassOfValues(ZARN_CLASSOFVALUES *c, real a, real b) {
  RefusalCall call;
  if (c == NULL) return -kErrMemoryNotAllocated;
  if (c->ninterval == NULL) return 0;
  for (real **bounds : {c->intervalInf, c->intervalSup}) {
    if (bounds == NULL) continue;
    for (int i = 0; i < c->nclass; i++) {
      if (bounds[i] == NULL) continue;
      for (int j = 0; j < c->ninterval[i]; j++) bounds[i][j] = a * bounds[i][j] + b;
    }
  }
  return 0;
}

int ZARNValidateClassOfValues(ZARN_CLASSOFVALUES *c, int *error) {
  RefusalCall call;
  if (c == NULL || error == NULL) return -kErrMemoryNotAllocated;
  *error = classOfValuesRefusal(*c);
  return 0;
}

}  // extern "C"
