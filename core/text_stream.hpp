// Internal C++ helpers of the image and point-set text files: format lists of
// the writers, header lines and whitespace-separated tokens of the readers.
#ifndef ZARN_TEXT_STREAM_HPP
#define ZARN_TEXT_STREAM_HPP

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "core/error_codes.hpp"
#include "core/zarn_types.h"

namespace zarn::detail {

// Code returned by a text writer whose stream failed (full disk, closed pipe).
constexpr int kTextStreamWriteError = -kErrWhileWritingImageGslibBinaryVar;
// Code of a format list that is empty or holds a format we refuse to print.
constexpr int kNoValidFormat = -kErrWritingNoSpecifiedFormat;
// Longest accepted format, in characters.
constexpr size_t kMaxFormatLength = 127;

// One printf format for one value: exactly one numeric conversion, and
// `integer` when that conversion is d or i (the value is then truncated to int).
// A conversion without flags or width, d or i without precision or e, f or g, is bare: `bare`
// holds its letter (else 0), `precision` the precision it prints with, and `before` and
// `after` the literal text around it, each "%%" already one '%'.
struct ValueFormat {
  std::string text;
  bool integer = false;
  char bare = 0;
  int precision = 0;
  std::string before, after;
};

// Splits `list` at ';' (runs of ';' skipped) and takes the first `count`
// pieces, cycling over them when there are fewer. Returns 0 or -1021.
int parseFormatList(const char *list, int count, std::vector<ValueFormat> *formats);

// Prints v with its format; a negative result means the stream failed.
int printValue(FILE *f, const ValueFormat &format, real v);

// Whether printf and strtod treat numbers as in the "C" locale: the locale's decimal point is
// '.' and the rounding mode is to nearest.
bool numbersAsInCLocale();

// Most characters a bare conversion prints: a sign, 309 digits, a point and a precision below
// a thousand.
constexpr size_t kMostBareDigits = 1400;
// Most characters that printBare writes with format.
size_t bareLength(const ValueFormat &format);
// Writes at out the bytes that printValue writes for v with a bare format, while
// numbersAsInCLocale holds; gives the end of what it wrote.
char *printBare(char *out, const ValueFormat &format, real v);

// Bytes of text gathered by writeRows before they go to the stream.
constexpr size_t kRowChunkBytes = 1 << 16;

// Writes nrow lines of formats.size() values, value(j, k) printed with formats[k], separated
// by one blank: with every format bare (and numbersAsInCLocale), in chunks of text printed
// here; otherwise one fprintf per value. 0, or -1039 when the stream failed.
template <class Value>
int writeRows(FILE *f, int64_t nrow, const std::vector<ValueFormat> &formats, Value value) {
  const int ncol = (int)formats.size();
  bool bare = numbersAsInCLocale();
  size_t line = 0;
  for (const ValueFormat &fmt : formats) {
    bare = bare && fmt.bare != 0;
    line += bareLength(fmt) + 1;
  }
  if (!bare) {
    for (int64_t j = 0; j < nrow; ++j) {
      int r = 0;
      for (int k = 0; k < ncol; ++k) {
        r |= printValue(f, formats[k], value(j, k));
        r |= (putc(k + 1 < ncol ? ' ' : '\n', f) == EOF) ? -1 : 0;
      }
      if (r < 0) return kTextStreamWriteError;
    }
    return 0;
  }
  std::vector<char> text(kRowChunkBytes + line);
  char *const begin = text.data();
  char *p = begin;
  for (int64_t j = 0; j < nrow; ++j) {
    for (int k = 0; k < ncol; ++k) {
      p = printBare(p, formats[k], value(j, k));
      *p++ = k + 1 < ncol ? ' ' : '\n';
    }
    if ((size_t)(p - begin) >= kRowChunkBytes || j + 1 == nrow) {
      if (fwrite(begin, 1, (size_t)(p - begin), f) != (size_t)(p - begin)) return kTextStreamWriteError;
      p = begin;
    }
  }
  return 0;
}

// 0 when every write on f went through and the buffered bytes were handed
// over to the system, -1039 otherwise.
int finishTextWrite(FILE *f);

// Reads one header line of at most 255 characters including its line feed.
enum class LineStatus { ok, missing, tooLong };
LineStatus readHeaderLine(FILE *f, char *buf, int size);

// Sizes read from a header, checked so that their products stay within an int.
bool sizeProductFits(int64_t a, int64_t b);

// Whether the rest of the stream can hold n more entries of at least one byte each. A count
// read from a file is checked with it before its arrays are allocated, so that a small file
// announcing a huge count fails at once; a stream of unknown size (a pipe) passes.
bool streamCanHold(FILE *f, int64_t n);

// Reads whitespace-separated tokens from a stream the way fscanf's %d, %lf and
// %s read them: a conversion takes the longest prefix of the token it can
// use, and the rest of the token is read by the next conversion.
class TokenReader {
 public:
  explicit TokenReader(FILE *f);
  ~TokenReader();
  TokenReader(const TokenReader &) = delete;
  TokenReader &operator=(const TokenReader &) = delete;

  bool readReal(real *v);
  bool readInt(int *v);
  enum class WordStatus { ok, missing, tooLong };
  // Copies a token of at most `maxLength` characters into `out` (NUL-terminated).
  WordStatus readWord(char *out, size_t maxLength);
  // Reads a whole token of any length and gives its first character.
  bool readWordFirstChar(char *first);
  // Whether the unread part of the current token and the rest of the stream can hold n more
  // tokens (see streamCanHold).
  bool canHold(int64_t n) const;

 private:
  bool nextToken();
  void consume(size_t n);

  FILE *f_;
  bool space_[256];
  bool cNumbers_ = false;  // numbersAsInCLocale when the reader started
  std::string token_;
  size_t pos_ = 0;  // first unread character of token_
};

}  // namespace zarn::detail

#endif
