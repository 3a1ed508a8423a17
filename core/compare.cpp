// Comparators for qsort (ascending) and lexicographic vector comparisons.
#include "core/compare.h"

namespace {

// Comparing instead of subtracting keeps the result right where a difference would overflow, as
// for INT_MIN against 1.
template <typename T>
int ascending(T a, T b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;  // equal, or unordered (NaN)
}

}  // namespace

extern "C" {

int ZARNCmpInt(const void *a, const void *b) {
  return ascending(*(const int *)a, *(const int *)b);
}

int ZARNCmpReal(const void *a, const void *b) {
  return ascending(*(const real *)a, *(const real *)b);
}

// Looks at the value alone, so entries with equal values compare equal whatever their info, and
// qsort may leave them in either order.
int ZARNCmpInfoDouValue(const void *a, const void *b) {
  return ascending(((const ZARN_INFOREALVALUE *)a)->value, ((const ZARN_INFOREALVALUE *)b)->value);
}

int ZARNCmpInfoReaValue(const void *a, const void *b) { return ZARNCmpInfoDouValue(a, b); }

int ZARNCmpInfoIntValue(const void *a, const void *b) {
  return ascending(((const ZARN_INFOINTVALUE *)a)->value, ((const ZARN_INFOINTVALUE *)b)->value);
}

int ZARNCmpInfoIntValueAll(const void *a, const void *b) {
  const ZARN_INFOINTVALUE *p = (const ZARN_INFOINTVALUE *)a;
  const ZARN_INFOINTVALUE *q = (const ZARN_INFOINTVALUE *)b;
  // The info decides and the value only breaks ties: (1, 9) sorts before (2, 0), which sorts
  // before (2, 5).
  int c = ascending(p->info, q->info);
  return c != 0 ? c : ascending(p->value, q->value);
}

int ZARNCmpVectorOfClassId(const classIdType *v1, const classIdType *v2, int n) {
  // A NULL vector ranks below a present one and equals another NULL; with n at or below 0 neither
  // pointer is read.
  if (n > 0 && (v1 == NULL || v2 == NULL)) return v1 == v2 ? 0 : (v1 == NULL ? -1 : 1);
  for (int i = 0; i < n; i++) {
    // Class ids are ordered as signed bytes, so 0xFF counts as -1 and ranks below 0.
    int c = ascending((signed char)v1[i], (signed char)v2[i]);
    if (c != 0) return c;
  }
  return 0;
}

int ZARNCmpVectorOfReal(const real *v1, const real *v2, int n) {
  if (n > 0 && (v1 == NULL || v2 == NULL)) return v1 == v2 ? 0 : (v1 == NULL ? -1 : 1);
  for (int i = 0; i < n; i++) {
    int c = ascending(v1[i], v2[i]);
    if (c != 0) return c;
  }
  return 0;
}

}  // extern "C"
