// Format lists, header lines and tokens of the image and point-set text files.
#include "core/text_stream.hpp"

#include <ctype.h>
#include <errno.h>
#include <fenv.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <system_error>

#ifdef _WIN32
#define ZARN_GETC_NOLOCK _getc_nolock
#define ZARN_LOCK_FILE _lock_file
#define ZARN_UNLOCK_FILE _unlock_file
#else
#define ZARN_GETC_NOLOCK getc_unlocked
#define ZARN_LOCK_FILE flockfile
#define ZARN_UNLOCK_FILE funlockfile
#endif

namespace zarn::detail {

namespace {

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips at most three digits; a longer field (a width or precision of a
// thousand or more) is refused.
bool skipField(const std::string &s, size_t *i) {
  size_t start = *i;
  while (*i < s.size() && isDigit(s[*i])) ++*i;
  return *i - start <= 3;
}

// A format prints one real: literal text, "%%", and exactly one conversion
// made of '%', flags, width, precision and one of d i e E f F g G a A, the
// real ones optionally behind the length modifier 'l' (which printf ignores
// there). Nothing that reads a further argument, a string, or writes memory
// is accepted. Fills the fields of fmt that describe its conversion.
bool checkFormat(ValueFormat *fmt) {
  const std::string &s = fmt->text;
  if (s.size() > kMaxFormatLength) return false;
  int conversions = 0;
  size_t i = 0;
  std::string literal;
  while (i < s.size()) {
    if (s[i] != '%') {
      literal += s[i++];
      continue;
    }
    const size_t percent = i;
    ++i;
    if (i < s.size() && s[i] == '%') {
      literal += '%';
      ++i;
      continue;
    }
    while (i < s.size() && isFlag(s[i])) ++i;
    if (!skipField(s, &i)) return false;
    // flags or a width leave the conversion to printf
    const bool plain = i == percent + 1;
    int precision = -1;
    if (i < s.size() && s[i] == '.') {
      const size_t from = ++i;
      if (!skipField(s, &i)) return false;
      precision = i > from ? atoi(s.c_str() + from) : 0;
    }
    const bool longReal = i < s.size() && s[i] == 'l';
    if (longReal) ++i;
    if (i >= s.size()) return false;
    char c = s[i++];
    switch (c) {
      case 'd':
      case 'i':
        // %ld would read a long, not the int the value is truncated to
        if (longReal) return false;
        fmt->integer = true;
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        fmt->integer = false;
        break;
      default:
        return false;
    }
    if (plain && (c == 'd' || c == 'i') && precision < 0) fmt->bare = c;
    if (plain && (c == 'e' || c == 'f' || c == 'g')) {
      fmt->bare = c;
      fmt->precision = precision < 0 ? 6 : precision;
    }
    fmt->before.swap(literal);
    literal.clear();
    ++conversions;
  }
  fmt->after.swap(literal);
  return conversions == 1;
}

// Truncation toward zero, saturated at the int range (NaN gives 0), so that
// no value makes the conversion undefined.
int truncateToInt(real v) {
  if (isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return (int)v;
}

// The value of a token that is only decimal digits, at most 15 of them, after an optional
// minus sign: an integer below 2^53, which strtod gives exactly, as this does (-0 included).
bool plainInteger(const char *p, size_t n, real *v) {
  const bool negative = n > 0 && *p == '-';
  if (negative) ++p, --n;
  if (n == 0 || n > 15) return false;
  int64_t x = 0;
  for (size_t k = 0; k < n; k++) {
    const unsigned d = (unsigned)(p[k] - '0');
    if (d > 9) return false;
    x = 10 * x + d;
  }
  *v = negative ? -(real)x : (real)x;
  return true;
}

// The value of a token that is one decimal number in range, digits and a '.' first (after an
// optional minus sign): from_chars reads it whole, correctly rounded as strtod is, and gives
// the same value. Anything else (a sign '+', hexadecimal, inf, nan, a value out of range, a
// token only partly a number) is left to strtod.
bool wholeDecimal(const char *p, size_t n, real *v) {
  const size_t k = n > 0 && *p == '-' ? 1 : 0;
  if (k >= n || !(isDigit(p[k]) || p[k] == '.')) return false;
  double x;
  const std::from_chars_result r = std::from_chars(p, p + n, x);
  if (r.ec != std::errc() || r.ptr != p + n) return false;
  *v = x;
  return true;
}

}  // namespace

int parseFormatList(const char *list, int count, std::vector<ValueFormat> *formats) {
  formats->clear();
  if (list == nullptr) return kNoValidFormat;
  std::vector<ValueFormat> pieces;
  const char *p = list;
  while (*p != '\0' && (int)pieces.size() < count) {
    if (*p == ';') {
      ++p;
      continue;
    }
    const char *end = strchr(p, ';');
    if (end == nullptr) end = p + strlen(p);
    ValueFormat fmt;
    fmt.text.assign(p, end);
    if (!checkFormat(&fmt)) return kNoValidFormat;
    pieces.push_back(std::move(fmt));
    p = end;
  }
  if (pieces.empty()) return kNoValidFormat;
  formats->reserve(count);
  for (int k = 0; k < count; ++k) formats->push_back(pieces[k % pieces.size()]);
  return 0;
}

int printValue(FILE *f, const ValueFormat &format, real v) {
  if (format.integer) return fprintf(f, format.text.c_str(), truncateToInt(v));
  return fprintf(f, format.text.c_str(), v);
}

bool numbersAsInCLocale() {
  const char *point = localeconv()->decimal_point;
  return point != nullptr && strcmp(point, ".") == 0 && fegetround() == FE_TONEAREST;
}

size_t bareLength(const ValueFormat &format) { return format.before.size() + format.after.size() + kMostBareDigits; }

char *printBare(char *out, const ValueFormat &format, real v) {
  // most formats have no literal text: no copy then
  if (!format.before.empty()) {
    memcpy(out, format.before.data(), format.before.size());
    out += format.before.size();
  }
  if (format.bare == 'd' || format.bare == 'i') {
    // the decimal digits of the truncated value, as %d prints them
    const int x = truncateToInt(v);
    uint32_t u = x < 0 ? 0u - (uint32_t)x : (uint32_t)x;
    char digits[12];
    char *p = digits + sizeof digits;
    do *--p = (char)('0' + u % 10);
    while ((u /= 10) != 0);
    if (x < 0) *--p = '-';
    while (p < digits + sizeof digits) *out++ = *p++;
  } else {
    // given a precision, to_chars prints what printf prints in the "C" locale; the text of a
    // precision below a thousand (at most 309 digits before the point) always fits
    const std::chars_format kind = format.bare == 'e'   ? std::chars_format::scientific
                                   : format.bare == 'f' ? std::chars_format::fixed
                                                        : std::chars_format::general;
    const std::to_chars_result r = std::to_chars(out, out + kMostBareDigits, v, kind, format.precision);
    if (r.ec == std::errc()) out = r.ptr;
  }
  if (!format.after.empty()) {
    memcpy(out, format.after.data(), format.after.size());
    out += format.after.size();
  }
  return out;
}

int finishTextWrite(FILE *f) {
  int flushed = fflush(f);
  if (flushed != 0 || ferror(f)) return kTextStreamWriteError;
  return 0;
}

LineStatus readHeaderLine(FILE *f, char *buf, int size) {
  if (f == nullptr || fgets(buf, size, f) == nullptr) return LineStatus::missing;
  size_t len = strlen(buf);
  if (len == 0 || buf[len - 1] != '\n') return LineStatus::tooLong;
  buf[len - 1] = '\0';
  return LineStatus::ok;
}

bool sizeProductFits(int64_t a, int64_t b) { return a >= 0 && b >= 0 && (a == 0 || b <= INT_MAX / a); }

TokenReader::TokenReader(FILE *f) : f_(f) {
  // isspace of the locale in use, looked up once rather than called per character
  for (int c = 0; c < 256; c++) space_[c] = isspace(c) != 0;
  cNumbers_ = numbersAsInCLocale();
  ZARN_LOCK_FILE(f_);
}

bool streamCanHold(FILE *f, int64_t n) {
  const long pos = ftell(f);
  if (pos < 0 || fseek(f, 0, SEEK_END) != 0) return true;
  const long end = ftell(f);
  fseek(f, pos, SEEK_SET);
  return end < 0 || n <= (int64_t)end - pos;
}

bool TokenReader::canHold(int64_t n) const {
  const int64_t pending = (int64_t)(token_.size() - pos_);
  return n <= pending || streamCanHold(f_, n - pending);
}

TokenReader::~TokenReader() { ZARN_UNLOCK_FILE(f_); }

bool TokenReader::nextToken() {
  if (pos_ < token_.size()) return true;
  token_.clear();
  pos_ = 0;
  int c;
  do c = ZARN_GETC_NOLOCK(f_);
  while (c != EOF && space_[c]);
  while (c != EOF && !space_[c]) {
    token_.push_back((char)c);
    c = ZARN_GETC_NOLOCK(f_);
  }
  // Leave the separator in the stream, as the standard conversions do.
  if (c != EOF) ungetc(c, f_);
  return !token_.empty();
}

void TokenReader::consume(size_t n) {
  pos_ += n;
  if (pos_ >= token_.size()) {
    token_.clear();
    pos_ = 0;
  }
}

bool TokenReader::readReal(real *v) {
  if (!nextToken()) return false;
  const char *start = token_.c_str() + pos_;
  const size_t n = token_.size() - pos_;
  if (plainInteger(start, n, v) || (cNumbers_ && wholeDecimal(start, n, v))) {
    consume(n);
    return true;
  }
  char *end;
  double x = strtod(start, &end);
  if (end == start) return false;
  *v = x;
  consume((size_t)(end - start));
  return true;
}

bool TokenReader::readInt(int *v) {
  if (!nextToken()) return false;
  const char *start = token_.c_str() + pos_;
  char *end;
  errno = 0;
  long x = strtol(start, &end, 10);
  if (end == start || errno == ERANGE || x > INT_MAX || x < INT_MIN) return false;
  *v = (int)x;
  consume((size_t)(end - start));
  return true;
}

TokenReader::WordStatus TokenReader::readWord(char *out, size_t maxLength) {
  if (!nextToken()) return WordStatus::missing;
  size_t len = token_.size() - pos_;
  if (len > maxLength) return WordStatus::tooLong;
  memcpy(out, token_.c_str() + pos_, len);
  out[len] = '\0';
  consume(len);
  return WordStatus::ok;
}

bool TokenReader::readWordFirstChar(char *first) {
  if (!nextToken()) return false;
  *first = token_[pos_];
  consume(token_.size() - pos_);
  return true;
}

}  // namespace zarn::detail
