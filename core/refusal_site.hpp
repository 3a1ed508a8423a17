// Recording the field behind a refusal. A check that refuses an input names the field it looked
// at, relative to the scopes open on this thread (a record, an element of an array of records),
// and says what it held; the record is kept per thread, fixed in size, and never allocates.
#ifndef ZARN_REFUSAL_SITE_HPP
#define ZARN_REFUSAL_SITE_HPP

#include <stddef.h>
#include <stdint.h>

#include "core/refusal_site.h"

namespace zarn::detail {

// The shortest text that reads back as v ("0.25", "1e-07", "nan").
void formatReal(double v, char *text, size_t size) noexcept;

// Opens scope `name` (a field of the scope around it, such as "trainImage" or "grid"), element
// `index` of it when index >= 0, for the lifetime of the object: the only way a scope opens and
// closes, so that the scopes open on a thread are always those of the checks under way. name
// must outlive the scope.
class FieldScope {
 public:
  explicit FieldScope(const char *name, int64_t index = -1) noexcept;
  ~FieldScope();
  FieldScope(const FieldScope &) = delete;
  FieldScope &operator=(const FieldScope &) = delete;
};

// Scopes the path of a refusal names one by one; the scopes open beyond them are said in the
// path as one segment, "(3 scopes more)", so that no scope is left out without a trace.
constexpr int kRecordedScopes = 16;

// A field a check names, under the scopes open on the thread: "nx", "grid.nx", "" for the
// scope itself, or element index of array name ({"varName", 2} reads "varName[2]").
struct Field {
  const char *name;
  int64_t index;
  Field(const char *n) noexcept : name(n), index(-1) {}
  Field(const char *n, int64_t i) noexcept : name(n), index(i) {}
};

// The one way a check records its refusal: field is the field it looked at, what is
// printf-formatted and says what the field held ("is 0", kNotSet, "is 12, above 10"). Returns
// code, so that a check reads `return refuse(code, "nx", "is %d", g.nx);`.
int refuse(int code, Field field, const char *what, ...) noexcept __attribute__((format(printf, 3, 4)));

// What an absent array or record held.
constexpr const char kNotSet[] = "is not set (NULL)";

// A real in the form the refusal texts write it: its shortest exact form ("0.25", "1e-07", "nan").
struct RealText {
  char s[40];
  explicit RealText(double v) noexcept { formatReal(v, s, sizeof s); }
};

// "is v, <side> b" for a real v past bound b (side "above" or "below"); "is nan" for a NaN,
// which passes no bound.
struct BoundText {
  char s[96];
  BoundText(double v, const char *side, double b) noexcept;
};

// The guard of every exported entry that returns a code: the outermost guard on the
// thread forgets the last refusal when its call starts, so that what a caller reads after a
// call is that call's own; a guard nested in another (a validation that a run calls) keeps the
// record. Hold one for the whole body of the entry.
class RefusalCall {
 public:
  RefusalCall() noexcept;
  ~RefusalCall();
  RefusalCall(const RefusalCall &) = delete;
  RefusalCall &operator=(const RefusalCall &) = delete;
};

// The codes of the record that holds the fields checked under it, for its lifetime: a refusal
// recorded inside takes the code codeOf gives its own, and refuse returns that code (the classes
// of a pyramid record refuse with the pyramid's codes, so that the field the classes name keeps
// its name under the code of the record that holds them). Scopes nest, the inner applied first.
class CodeScope {
 public:
  explicit CodeScope(int (*codeOf)(int)) noexcept;
  ~CodeScope();
  CodeScope(const CodeScope &) = delete;
  CodeScope &operator=(const CodeScope &) = delete;

 private:
  int (*codeOf_)(int);
  CodeScope *outer_;
  friend int refuse(int, Field, const char *, ...) noexcept;
};

}  // namespace zarn::detail

#endif
