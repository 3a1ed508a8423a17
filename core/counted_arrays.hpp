// Counts held against the arrays they count. Each record describes its arrays once, in a table
// of (count, array, count code, NULL code) entries beside the record (an X-macro TABLE(X, r) applying X to every
// entry of record r); the validation, the printers, the exporters and the unvalidated drivers
// walk that table with checkCounted before they read an array. The size of an array is known
// only for a block of the library's allocators while they keep sizes (ZARNKeepBlockSizes); an
// array of unknown size passes, so that a caller who keeps no sizes sees no change.
#ifndef ZARN_COUNTED_ARRAYS_HPP
#define ZARN_COUNTED_ARRAYS_HPP

#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "core/memory.h"
#include "core/refusal_site.hpp"

namespace zarn::detail {

// Whether a NULL array with a positive count is refused (exporters) or left to the caller's own
// checks (validation, printers).
enum class Nulls { kept, refused };

// One array of a record: the number of entries its count gives (in 64 bits), the array, the
// bytes of one entry, the code (negative) of a count the array does not hold, and the code of
// the array missing while the count is positive (0 when a NULL array is a valid setting); then
// the expressions of the array and of the count in the table ("(r).var", "(r).nxyzv"), which
// name them in the refusal.
struct CountedArray {
  int64_t count;
  const void *array;
  size_t entryBytes;
  int countCode;
  int nullCode;
  const char *arrayName = nullptr;
  const char *countName = nullptr;
};

// The refusals of the checks below are recorded through the C entries of the record of
// refusals (FieldScope, ZARNRecordRefusalField): the Python module builds the checks into itself
// to check the records it hands over, and its refusals reach the library's record that way too.

// The name a count or array expression of a table stands for: "(r).nxyzv" gives "nxyzv",
// "(int64_t)(r).npoint * (r).nvar" "npoint * nvar", "(r).classOfValues->nclass"
// "classOfValues.nclass", and so does "(r).classOfValues != nullptr ? (r).classOfValues->nclass
// : 0"; a count of another form (a call, a constant) gives "". False when the name does not fit
// in size bytes.
inline bool countExpressionName(const char *e, char *name, size_t size) noexcept {
  if (name == nullptr || size == 0) return false;
  name[0] = '\0';
  if (e == nullptr) return false;
  // A count read through a record the table's record may lack, "c ? x : 0", is the count x.
  const char *question = strstr(e, " ? "), *otherwise = strstr(e, " : 0");
  if (question != nullptr && otherwise != nullptr && otherwise > question && otherwise[4] == '\0') {
    const size_t n = (size_t)(otherwise - (question + 3));
    char branch[128];
    if (n >= sizeof branch) return false;
    memcpy(branch, question + 3, n);
    branch[n] = '\0';
    return countExpressionName(branch, name, size);
  }
  auto isNameCharacter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  size_t used = 0;
  auto put = [&](const char *s, size_t n) {
    if (used + n >= size) return false;
    memcpy(name + used, s, n);
    used += n;
    return true;
  };
  auto fail = [&] {
    name[0] = '\0';
    return false;
  };
  bool named = false;
  const char *s = e;
  while (*s != '\0') {
    // A widening for the product is no part of the name.
    if (strncmp(s, "(int64_t)", 9) == 0) {
      s += 9;
      continue;
    }
    if (*s == ' ' || *s == '*' || *s == '+') {
      if (!put(s, 1)) return fail();
      s++;
      continue;
    }
    // Anything but a field of the record, "(r).a" or "(r)->a", is no name.
    if (*s != '(') break;
    const char *close = strchr(s, ')');
    if (close == nullptr) break;
    s = close + 1;
    if (*s == '.') {
      s++;
    } else if (s[0] == '-' && s[1] == '>') {
      s += 2;
    } else {
      break;
    }
    // The field, and the fields of its record: "classOfValues->nclass" reads "classOfValues.nclass".
    for (;;) {
      const char *start = s;
      while (isNameCharacter(*s)) s++;
      if (s == start || !put(start, (size_t)(s - start))) return fail();
      size_t step = s[0] == '.' ? 1 : (s[0] == '-' && s[1] == '>') ? 2 : 0;
      if (step == 0 || !isNameCharacter(s[step])) break;
      if (!put(".", 1)) return fail();
      s += step;
    }
    named = true;
  }
  if (*s != '\0' || !named) return fail();
  name[used] = '\0';
  return true;
}

// "entries", or "entry" for one.
inline const char *entriesWord(int64_t n) { return n == 1 ? "entry" : "entries"; }

// Records that the array of the table entry named by expression is absent while its count is
// positive ("intervalInf is not set (NULL)"); returns code.
inline int noteAbsentArray(int code, const char *expression) noexcept {
  char field[128];
  countExpressionName(expression, field, sizeof field);
  return ZARNRecordRefusalField(code, field, "is not set (NULL)");
}

// Records the refusal of entry e, whose known block holds fewer entries than its count
// ("var holds 6 entries, fewer than nxyzv (8)"); returns its count code.
inline int noteShortArray(const CountedArray &e) noexcept {
  const int64_t held = (int64_t)(ZARNBlockBytes(e.array) / e.entryBytes);
  char field[128], count[128], what[256];
  countExpressionName(e.arrayName, field, sizeof field);
  if (countExpressionName(e.countName, count, sizeof count))
    snprintf(what, sizeof what, "holds %" PRId64 " %s, fewer than %s (%" PRId64 ")", held, entriesWord(held), count,
             e.count);
  else
    snprintf(what, sizeof what, "holds %" PRId64 " %s, fewer than %" PRId64, held, entriesWord(held), e.count);
  return ZARNRecordRefusalField(e.countCode, field, what);
}

// The same for row i of a two-level table, in scope rowsName[i]: "intervalInf[1] holds 1 entry,
// fewer than ninterval[1] (2)".
inline int noteShortRow(int code, const char *rowsName, const char *countsName, int64_t i, const void *row,
                        int64_t count, size_t entryBytes) noexcept {
  const int64_t held = (int64_t)(ZARNBlockBytes(row) / entryBytes);
  char what[256];
  if (countsName != nullptr && countsName[0] != '\0')
    snprintf(what, sizeof what, "holds %" PRId64 " %s, fewer than %s[%" PRId64 "] (%" PRId64 ")", held,
             entriesWord(held), countsName, i, count);
  else
    snprintf(what, sizeof what, "holds %" PRId64 " %s, fewer than %" PRId64, held, entriesWord(held), count);
  FieldScope scope(rowsName, i);
  return ZARNRecordRefusalField(code, "", what);
}

// Records that row i of the table rowsName is absent while its count is positive; returns
// code.
inline int noteAbsentRow(int code, const char *rowsName, int64_t i) noexcept {
  FieldScope scope(rowsName, i);
  return ZARNRecordRefusalField(code, "", "is not set (NULL)");
}

// True unless the block of the library's allocators that holds a is known and holds fewer than
// count entries of entryBytes bytes from a on.
inline bool blockHolds(const void *a, int64_t count, size_t entryBytes) {
  if (count <= 0 || a == nullptr) return true;
  const size_t bytes = ZARNBlockBytes(a);
  return bytes == 0 || (uint64_t)count <= bytes / entryBytes;
}

// 0, or the code of the first entry whose array is shorter than its count (or, with
// Nulls::refused, NULL while its count is positive and its entry has a NULL code), recorded
// with the array it names.
inline int checkCounted(std::initializer_list<CountedArray> table, Nulls nulls) {
  for (const CountedArray &e : table) {
    if (e.count <= 0) continue;
    if (e.array == nullptr) {
      if (nulls == Nulls::refused && e.nullCode != 0) return noteAbsentArray(e.nullCode, e.arrayName);
      continue;
    }
    if (!blockHolds(e.array, e.count, e.entryBytes)) return noteShortArray(e);
  }
  return 0;
}

// True when a lies in a block of the library's allocators that holds count entries of
// entryBytes bytes from a on: only then may a checker read the entries.
inline bool knownBlockHolds(const void *a, int64_t count, size_t entryBytes) {
  return a != nullptr && ZARNBlockBytes(a) != 0 && blockHolds(a, count, entryBytes);
}

// The first code of check over the n records of array a. Only an array whose block is known to
// hold the n records is walked: without sizes nothing is read.
template <class T, class Check>
int eachCounted(const T *a, int64_t n, Check check) {
  if (n <= 0 || !knownBlockHolds(a, n, sizeof(T))) return 0;
  for (int64_t i = 0; i < n; i++)
    if (int e = check(a[i])) return e;
  return 0;
}

// The same for the array of records in field `name` of the record walked: record i is checked
// in scope name[i], so that a refusal inside it names its path ("trainImage[1].varName").
template <class T, class Check>
int eachCounted(const char *name, const T *a, int64_t n, Check check) {
  if (n <= 0 || !knownBlockHolds(a, n, sizeof(T))) return 0;
  for (int64_t i = 0; i < n; i++) {
    FieldScope scope(name, i);
    if (int e = check(a[i])) return e;
  }
  return 0;
}

// The counts of the record in field `name` of the record walked (NULL passes), in the scope of
// that field: "simImage.var holds ...".
template <class T>
int fieldCounts(const char *name, const T *record, Nulls nulls) {
  if (record == nullptr) return 0;
  FieldScope scope(name);
  return recordCounts(*record, nulls);
}

// The rows of a two-level table: row i of rows holds counts[i] entries. 0, or code when a row
// whose block is known holds fewer; the n counts and row pointers are read only when their
// blocks are known to hold them. rowsName and countsName name the two fields in the refusal.
template <class T>
int checkRows(const int *counts, T *const *rows, int64_t n, int code, const char *rowsName = "",
              const char *countsName = "") {
  if (n <= 0 || !knownBlockHolds(counts, n, sizeof(int)) || !knownBlockHolds(rows, n, sizeof(T *))) return 0;
  for (int64_t i = 0; i < n; i++)
    if (!blockHolds(rows[i], counts[i], sizeof(T)))
      return noteShortRow(code, rowsName, countsName, i, rows[i], counts[i], sizeof(T));
  return 0;
}

// True when the n entries of array a may be read by a walker that reads them all the same: a
// is present and its block is not known to hold fewer.
inline bool walkable(const void *a, int64_t n, size_t entryBytes) {
  return n > 0 && a != nullptr && blockHolds(a, n, entryBytes);
}

// The first code of check over the n records of array a, as a writer walks them: unless the
// block of a is known to hold fewer (its count check names that), the records are read.
template <class T, class Check>
int eachWalked(const T *a, int64_t n, Check check) {
  if (!walkable(a, n, sizeof(T))) return 0;
  for (int64_t i = 0; i < n; i++)
    if (int e = check(a[i])) return e;
  return 0;
}

// The same for the array of records in field `name`, record i in scope name[i].
template <class T, class Check>
int eachWalked(const char *name, const T *a, int64_t n, Check check) {
  if (!walkable(a, n, sizeof(T))) return 0;
  for (int64_t i = 0; i < n; i++) {
    FieldScope scope(name, i);
    if (int e = check(a[i])) return e;
  }
  return 0;
}

// The rows a writer walks in a two-level table: nullCode when row i is NULL while counts[i]
// is positive, else 0. The counts and row pointers are read unless their blocks are known to
// hold fewer than n (a NULL table is the record's own checks' business). rowsName names the
// table in the refusal ("ix[3] is not set (NULL)").
template <class T>
int rowsPresent(const int *counts, T *const *rows, int64_t n, int nullCode, const char *rowsName = "") {
  if (!walkable(counts, n, sizeof(int)) || !walkable(rows, n, sizeof(T *))) return 0;
  for (int64_t i = 0; i < n; i++)
    if (counts[i] > 0 && rows[i] == nullptr) return noteAbsentRow(nullCode, rowsName, i);
  return 0;
}

// The entries of array a of n entries that a release may walk: n, or fewer when a lies in a
// known block that holds fewer (a count above its array is released to the end of the array).
inline int64_t heldEntries(const void *a, int64_t n, size_t entryBytes) {
  if (n <= 0 || a == nullptr) return n < 0 ? 0 : n;
  const size_t bytes = ZARNBlockBytes(a);
  if (bytes == 0 || (uint64_t)n <= bytes / entryBytes) return n;
  return (int64_t)(bytes / entryBytes);
}

}  // namespace zarn::detail

// One entry of a table, as checkCounted takes it; the codes are the positive ones of the
// catalogue (0: no NULL code). The array and the count are named by their expressions.
#define ZARN_COUNTED_ENTRY_(count, array, countCode, nullCode)                                                      \
  zarn::detail::CountedArray{(int64_t)(count), (const void *)(array), sizeof(*(array)), -(countCode), -(nullCode), \
                             #array, #count},

// Walks table TABLE of record r (an lvalue): 0 or the code of the first array that fails.
#define ZARN_CHECK_COUNTS(TABLE, r, nulls) zarn::detail::checkCounted({TABLE(ZARN_COUNTED_ENTRY_, r)}, (nulls))

#endif
