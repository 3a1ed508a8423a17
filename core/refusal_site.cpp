// The per-thread record of the field behind the last refusal.
#include "core/refusal_site.hpp"

#include <inttypes.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/character_cut.hpp"

namespace zarn::detail {

namespace {

constexpr size_t kTextBytes = 512;

struct Segment {
  const char *name;
  int64_t index;
};

struct Site {
  Segment scopes[kRecordedScopes];
  int depth = 0;   // scopes open, those beyond kRecordedScopes counted only
  int code = 0;    // 0: nothing recorded
  int calls = 0;   // RefusalCall guards open
  CodeScope *codes = nullptr;  // innermost code scope open
  char text[kTextBytes] = {0};
};

thread_local Site site;

// Appends s to text at *used, keeping the terminating byte.
void append(char *text, size_t *used, const char *s) {
  const size_t room = kTextBytes - 1 - *used;
  size_t n = strlen(s);
  if (n > room) n = room;
  memcpy(text + *used, s, n);
  *used += n;
  text[*used] = '\0';
}

// Appends a field name: "." before a name that follows another, none before an index.
void appendName(char *text, size_t *used, const char *name) {
  if (name == nullptr || name[0] == '\0') return;
  if (*used > 0 && name[0] != '[') append(text, used, ".");
  append(text, used, name);
}

// Forgets the refusal recorded on this thread.
void clearRefusal() noexcept {
  site.code = 0;
  site.text[0] = '\0';
}

}  // namespace

// Records the refusal of field (under the open scopes) with code, the field holding said.
static void record(int code, const Field &field, const char *said) noexcept {
  char path[kTextBytes];
  size_t used = 0;
  path[0] = '\0';
  const int depth = site.depth < kRecordedScopes ? site.depth : kRecordedScopes;
  for (int i = 0; i < depth; i++) {
    appendName(path, &used, site.scopes[i].name);
    if (site.scopes[i].index >= 0) {
      char index[32];
      snprintf(index, sizeof index, "[%" PRId64 "]", site.scopes[i].index);
      append(path, &used, index);
    }
  }
  if (site.depth > kRecordedScopes) {
    char more[48];
    snprintf(more, sizeof more, "(%d scope%s more)", site.depth - kRecordedScopes,
             site.depth - kRecordedScopes == 1 ? "" : "s");
    appendName(path, &used, more);
  }
  appendName(path, &used, field.name);
  if (field.index >= 0) {
    char index[32];
    snprintf(index, sizeof index, "[%" PRId64 "]", field.index);
    append(path, &used, index);
  }
  if (used > 0 && said[0] != '\0') append(path, &used, " ");
  append(path, &used, said);
  memcpy(site.text, path, used + 1);
  site.code = code;
}

int refuse(int code, Field field, const char *what, ...) noexcept {
  for (const CodeScope *s = site.codes; s != nullptr; s = s->outer_) code = s->codeOf_(code);
  char said[kTextBytes];
  va_list args;
  va_start(args, what);
  vsnprintf(said, sizeof said, what, args);
  va_end(args);
  record(code, field, said);
  return code;
}

CodeScope::CodeScope(int (*codeOf)(int)) noexcept : codeOf_(codeOf), outer_(site.codes) { site.codes = this; }

CodeScope::~CodeScope() { site.codes = outer_; }

BoundText::BoundText(double v, const char *side, double b) noexcept {
  char value[40], bound[40];
  formatReal(v, value, sizeof value);
  if (isnan(v)) {
    snprintf(s, sizeof s, "is %s", value);
    return;
  }
  formatReal(b, bound, sizeof bound);
  snprintf(s, sizeof s, "is %s, %s %s", value, side, bound);
}

FieldScope::FieldScope(const char *name, int64_t index) noexcept {
  if (site.depth < kRecordedScopes) site.scopes[site.depth] = Segment{name, index};
  site.depth++;
}

FieldScope::~FieldScope() { site.depth--; }

RefusalCall::RefusalCall() noexcept {
  if (site.calls++ == 0) clearRefusal();
}

RefusalCall::~RefusalCall() { site.calls--; }

void formatReal(double v, char *text, size_t size) noexcept {
  if (isnan(v)) {
    snprintf(text, size, "nan");
    return;
  }
  for (int digits = 1; digits <= 17; digits++) {
    snprintf(text, size, "%.*g", digits, v);
    if (strtod(text, nullptr) != v) continue;
    // %g takes an exponent once it passes the digits: 150 and 2000000 read better without.
    const char *e = strchr(text, 'e');
    const int exponent = e != nullptr ? atoi(e + 1) : 0;
    if (e != nullptr && exponent >= 0 && exponent < 16) snprintf(text, size, "%.0f", v);
    return;
  }
}

}  // namespace zarn::detail

extern "C" {

int ZARNRefusalField(int code, char *text, int size) {
  using zarn::detail::site;
  if (text == nullptr || size < 1) return 0;
  text[0] = '\0';
  if (code == 0 || site.code != code) return 0;
  const size_t n = zarn::detail::characterCut(site.text, (size_t)size - 1);
  memcpy(text, site.text, n);
  text[n] = '\0';
  return 1;
}

void ZARNClearRefusalField(void) { zarn::detail::clearRefusal(); }

}  // extern "C"
