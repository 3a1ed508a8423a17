// Counts held against the arrays they count. Each record describes its arrays once, in a table
// of entries beside the record (an X-macro TABLE(X, r) applying X to every entry of record r),
// X(count, "count", array, "array", count code, NULL code): the count and the array with the
// names of the fields they are, which the refusal names. The validation, the printers, the
// exporters and the unvalidated drivers walk that table with checkCounted before they read an
// array. The size of an array is known only for a block of the library's allocators while they
// keep sizes (ZARNKeepBlockSizes); an array of unknown size passes, so that a caller who keeps no
// sizes sees no change.
#ifndef ZARN_COUNTED_ARRAYS_HPP
#define ZARN_COUNTED_ARRAYS_HPP

#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>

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
// the names of the array and of the count as the refusal writes them ("var", "nxyzv", "npoint *
// nvar"; "" for a count that is no field of the record, which the refusal gives by its value).
struct CountedArray {
  int64_t count;
  const void *array;
  size_t entryBytes;
  int countCode;
  int nullCode;
  const char *arrayName = "";
  const char *countName = "";
};

// "entries", or "entry" for one.
inline const char *entriesWord(int64_t n) { return n == 1 ? "entry" : "entries"; }

// Records the refusal of entry e, whose known block holds fewer entries than its count
// ("var holds 6 entries, fewer than nxyzv (8)"); returns its count code.
inline int refuseShortArray(const CountedArray &e) noexcept {
  const int64_t held = (int64_t)(ZARNBlockBytes(e.array) / e.entryBytes);
  if (e.countName[0] != '\0')
    return refuse(e.countCode, e.arrayName, "holds %" PRId64 " %s, fewer than %s (%" PRId64 ")", held,
                  entriesWord(held), e.countName, e.count);
  return refuse(e.countCode, e.arrayName, "holds %" PRId64 " %s, fewer than %" PRId64, held, entriesWord(held),
                e.count);
}

// The same for row i of the two-level table rows, which holds fewer entries than counts[i]:
// "intervalInf[1] holds 1 entry, fewer than ninterval[1] (2)".
inline int refuseShortRow(int code, const char *rows, const char *counts, int64_t i, const void *row, int64_t count,
                          size_t entryBytes) noexcept {
  const int64_t held = (int64_t)(ZARNBlockBytes(row) / entryBytes);
  if (counts[0] != '\0')
    return refuse(code, {rows, i}, "holds %" PRId64 " %s, fewer than %s[%" PRId64 "] (%" PRId64 ")", held,
                  entriesWord(held), counts, i, count);
  return refuse(code, {rows, i}, "holds %" PRId64 " %s, fewer than %" PRId64, held, entriesWord(held), count);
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
      if (nulls == Nulls::refused && e.nullCode != 0) return refuse(e.nullCode, e.arrayName, kNotSet);
      continue;
    }
    if (!blockHolds(e.array, e.count, e.entryBytes)) return refuseShortArray(e);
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
      return refuseShortRow(code, rowsName, countsName, i, rows[i], counts[i], sizeof(T));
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
    if (counts[i] > 0 && rows[i] == nullptr) return refuse(nullCode, {rowsName, i}, kNotSet);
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
// catalogue (0: no NULL code).
#define ZARN_COUNTED_ENTRY_(count, countName, array, arrayName, countCode, nullCode)                  \
  zarn::detail::CountedArray{(int64_t)(count), (const void *)(array), sizeof(*(array)), -(countCode), \
                             -(nullCode), (arrayName), (countName)},

// Walks table TABLE of record r (an lvalue): 0 or the code of the first array that fails.
#define ZARN_CHECK_COUNTS(TABLE, r, nulls) zarn::detail::checkCounted({TABLE(ZARN_COUNTED_ENTRY_, r)}, (nulls))

#endif
