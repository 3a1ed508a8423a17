// Internal C++ helpers of the input sub-records: tokens of a text input file, owned
// allocations that a half-filled record can still release, sub-prefixes of the prints and
// files closed on every exit path.
#ifndef ZARN_SIMINPUT_IO_HPP
#define ZARN_SIMINPUT_IO_HPP

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <type_traits>

#include "core/memory.h"
#include "core/text_stream.hpp"
#include "core/textio.h"
#include "core/work_array.hpp"
#include "core/zeroed_alloc.hpp"
#include "core/zarn_types.h"

namespace zarn::detail {

// Reads one int the way fscanf's %d does (blanks skipped, longest prefix of sign and digits),
// but refuses a number outside the int range instead of storing a wrapped value.
bool readIntToken(FILE *f, int *v);

// Reads one int after the comments; false at the end of the file, when nothing converts or
// when the number does not fit in an int.
inline bool readIntItem(FILE *f, int *v) {
  if (ZARNSkipComments(f) != 0) return false;
  return readIntToken(f, v);
}

// Reads one real after the comments; false at the end of the file or when nothing converts.
inline bool readRealItem(FILE *f, real *v) {
  if (ZARNSkipComments(f) != 0) return false;
  return fscanf(f, "%lf", v) == 1;
}

enum class WordStatus { ok, missing, tooLong };

// Reads one blank-free token after the comments into buf (size bytes, terminator included),
// never writing past it. A token that does not fit is refused as tooLong.
WordStatus readWordItem(FILE *f, char *buf, size_t size);

// Index of word in the list of n keywords (compared whole), or -1.
int findKeyword(const char *word, const char *const *keywords, int n);

// Allocates n elements; a count of 0 or less gives the zero-count code of ZARNMalloc.
template <class T>
T *allocArray(int64_t n, int *err) {
  return (T *)ZARNMalloc(n > 0 ? (size_t)n : 0, sizeof(T), err);
}

// Allocates n elements set to zero (pointer elements to NULL), so that a record left half
// filled by a failure can be printed and released. The zeros come from untouched pages: an
// array sized by a count just read costs memory only for the entries the file really holds.
template <class T>
T *allocClearedArray(int64_t n, int *err) {
  static_assert(std::is_trivially_default_constructible_v<T>, "cleared arrays hold plain values");
  return (T *)allocZeroed(n > 0 ? (size_t)n : 0, sizeof(T), err);
}

// *dst = a new copy of the n elements of src; returns the allocation code.
template <class T>
int copyArray(T **dst, const T *src, int64_t n) {
  int err;
  T *p = allocArray<T>(n, &err);
  if (err) return err;
  memcpy(p, src, (size_t)n * sizeof(T));
  *dst = p;
  return 0;
}

// Allocates one record and runs its Init function; returns the allocation code.
template <class R, class Init>
int newRecord(R **out, Init init) {
  int err;
  R *r = (R *)ZARNMalloc(1, sizeof(R), &err);
  if (err) return err;
  init(r);
  *out = r;
  return 0;
}

// Releases a record owned through a pointer: its members with its Free function, then the
// record itself.
template <class R, class Release>
void deleteRecord(R *r, Release release) {
  if (r == nullptr) return;
  release(r);
  ZARNFree(r);
}

// Frees a block owned through a field and clears the field, so that a second Free finds nothing.
template <class T>
void release(T **field) {
  ZARNFree((void *)*field);
  *field = nullptr;
}

// deleteRecord on a record owned through a field, then the field cleared.
template <class R, class Release>
void releaseRecord(R **field, Release freeMembers) {
  deleteRecord(*field, freeMembers);
  *field = nullptr;
}

// A record allocated and initialised here, released (members, then record) on every exit
// path unless handed over with release().
template <class R, auto Init, auto Release>
class OwnedRecord {
 public:
  OwnedRecord() = default;
  OwnedRecord(const OwnedRecord &) = delete;
  OwnedRecord &operator=(const OwnedRecord &) = delete;
  ~OwnedRecord() { deleteRecord(r_, Release); }
  // Allocates the record; returns the allocation code.
  int make() { return newRecord(&r_, Init); }
  R *get() const { return r_; }
  R *operator->() const { return r_; }
  R *release() {
    R *r = r_;
    r_ = nullptr;
    return r;
  }

 private:
  R *r_ = nullptr;
};

// Copies text into a new buffer of `size` bytes, or more when the text needs more, so that a
// name too long for its field stays whole and is refused by validation.
int copyTextBuffer(char **dst, const char *src, size_t size);

// The prefix of a print followed by three blanks.
class SubPrefix {
 public:
  // Builds it; returns the allocation code.
  int make(const char *prefix);
  char *get() const { return text_.get(); }

 private:
  WorkArray<char> text_;
};

// A stream opened for reading and closed on every exit path.
class InputFile {
 public:
  explicit InputFile(const char *name) : f_(fopen(name, "r")) {}
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;
  ~InputFile() {
    if (f_ != nullptr) fclose(f_);
  }
  FILE *get() const { return f_; }

 private:
  FILE *f_;
};

// Reads or writes an enumeration field as the int it holds. A caller (the Python module
// among them) may store any int there, and loading a value outside the enumerators through
// the enumeration type is not defined in C++.
template <class E>
int enumValue(const E &field) {
  static_assert(sizeof(E) == sizeof(int), "enumerations are stored as int");
  int v;
  memcpy(&v, &field, sizeof(int));
  return v;
}
template <class E>
void setEnumValue(E *field, int v) {
  static_assert(sizeof(E) == sizeof(int), "enumerations are stored as int");
  memcpy(field, &v, sizeof(int));
}

// A print prefix given as NULL prints like an empty one.
inline const char *safePrefix(const char *prefix) { return prefix != nullptr ? prefix : ""; }

}  // namespace zarn::detail

#endif
