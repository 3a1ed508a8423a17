// The refusals of the count tables: the array, or the row, that holds fewer entries than its
// count, named from the expressions of the table.
#include "core/counted_arrays.hpp"

#include <inttypes.h>
#include <string.h>

namespace zarn::detail {

namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const char *entries(int64_t n) { return n == 1 ? "entry" : "entries"; }

// The entries of entryBytes bytes the known block of a holds from a on.
int64_t heldBy(const void *a, size_t entryBytes) { return (int64_t)(ZARNBlockBytes(a) / entryBytes); }

}  // namespace

bool countExpressionName(const char *e, char *name, size_t size) noexcept {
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

int noteShortArray(const CountedArray &e) noexcept {
  const int64_t held = heldBy(e.array, e.entryBytes);
  const char *field = fieldOfExpression(e.arrayName);
  char count[128];
  if (countExpressionName(e.countName, count, sizeof count))
    return noteRefusal(e.countCode, field, "holds %" PRId64 " %s, fewer than %s (%" PRId64 ")", held, entries(held),
                       count, e.count);
  return noteRefusal(e.countCode, field, "holds %" PRId64 " %s, fewer than %" PRId64, held, entries(held), e.count);
}

int noteShortRow(int code, const char *rowsName, const char *countsName, int64_t i, const void *row, int64_t count,
                 size_t entryBytes) noexcept {
  const int64_t held = heldBy(row, entryBytes);
  FieldScope scope(rowsName, i);
  if (countsName != nullptr && countsName[0] != '\0')
    return noteRefusal(code, "", "holds %" PRId64 " %s, fewer than %s[%" PRId64 "] (%" PRId64 ")", held, entries(held),
                       countsName, i, count);
  return noteRefusal(code, "", "holds %" PRId64 " %s, fewer than %" PRId64, held, entries(held), count);
}

}  // namespace zarn::detail
