// Internal helpers of the input sub-records: word tokens, keyword lookup, text buffers and
// print sub-prefixes.
#include "siminput/siminput_io.hpp"

#include <ctype.h>
#include <limits.h>

namespace zarn::detail {

bool readIntToken(FILE *f, int *v) {
  int c;
  do c = fgetc(f);
  while (c != EOF && isspace(c));
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = fgetc(f);
  }
  // Blanks are not skipped after a sign, so "- 5" fails. The character that stopped the conversion
  // goes back to the stream, but a sign already read does not.
  if (c == EOF || !isdigit(c)) {
    if (c != EOF) ungetc(c, f);
    return false;
  }
  int64_t x = 0;
  bool tooLarge = false;
  for (; c != EOF && isdigit(c); c = fgetc(f)) {
    // Accumulation stops once x passes INT_MAX + 1, so x cannot overflow while the remaining
    // digits are still consumed. 2147483648 is let through here because its negative fits in an
    // int; without the sign it is refused below.
    if (!tooLarge) x = 10 * x + (c - '0');
    if (x > (int64_t)INT_MAX + 1) tooLarge = true;
  }
  if (c != EOF) ungetc(c, f);
  if (negative) x = -x;
  if (tooLarge || x > INT_MAX || x < INT_MIN) return false;
  *v = (int)x;
  return true;
}

WordStatus readWordItem(FILE *f, char *buf, size_t size) {
  if (size < 2 || ZARNSkipComments(f) != 0) return WordStatus::missing;
  // Bounded conversion, then one character of look-ahead tells whether the token went on.
  char format[32];
  // One byte is kept for the terminator: size 8 gives the format "%7s".
  snprintf(format, sizeof(format), "%%%zus", size - 1);
  if (fscanf(f, format, buf) != 1) return WordStatus::missing;
  int c = fgetc(f);
  if (c == EOF) return WordStatus::ok;
  ungetc(c, f);
  return isspace(c) ? WordStatus::ok : WordStatus::tooLong;
}

int findKeyword(const char *word, const char *const *keywords, int n) {
  for (int i = 0; i < n; i++)
    if (strcmp(word, keywords[i]) == 0) return i;
  return -1;
}

int copyTextBuffer(char **dst, const char *src, size_t size) {
  const size_t len = strlen(src);
  int err;
  // The buffer has at least size bytes: with size 10, 3 characters get 10 bytes and 12 characters
  // get 13.
  char *p = allocArray<char>((int64_t)(len < size ? size : len + 1), &err);
  if (err) return err;
  memcpy(p, src, len + 1);
  *dst = p;
  return 0;
}

int SubPrefix::make(const char *prefix) { return nestedPrefix(safePrefix(prefix), &text_); }

}  // namespace zarn::detail
