// Text-input helpers: skipping blanks and comments between tokens, fixed-width integers.
#include "core/textio.h"

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"

using namespace zarn::codes;


extern "C" {

// Moves a stream past blanks and comments to its next token, and writes integers as fixed-width
// digit text. The skipper notes the position before each character, so it needs a seekable stream;
// it fails when the stream ends first, even inside a comment.
int ZARNSkipComments(FILE *f) {
  zarn::detail::RefusalCall call;
  if (f == NULL)
    return -kErrReadingAdditionalEntryExpected;  // no stream: nothing to read, as at the end of a file
  for (;;) {
    long pos = ftell(f);
    int c = fgetc(f);
    if (c == EOF) return -kErrReadingAdditionalEntryExpected;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    if (c == '/') {
      int c2 = fgetc(f);
      if (c2 == '/') {
        do {
          c = fgetc(f);
          if (c == EOF) return -kErrReadingAdditionalEntryExpected;
        } while (c != '\n');
        continue;
      }
      if (c2 == '*') {
        int prev = 0;
        for (;;) {
          c = fgetc(f);
          if (c == EOF) return -kErrReadingAdditionalEntryExpected;
          if (prev == '*' && c == '/') break;
          prev = c;
        }
        continue;
      }
    }
    // Undoes one or two reads: for "/5" both characters were taken, and the caller must still see
    // the slash.
    fseek(f, pos, SEEK_SET);
    return 0;
  }
}

char ZARNDigitToChar(int d) {
  if (d < 0 || d > 9) return 'x';
  return (char)('0' + d);
}

void ZARNIntToString(int value, char *buf, int width) {
  if (buf == NULL) return;
  if (width < 0) return;
  if (value < 0) {
    for (int i = 0; i < width; i++) buf[i] = 'x';
  } else {
    // Fills from the right, so 42 in width 4 gives 0042 and 12345 gives 2345; buf needs width + 1
    // characters.
    for (int i = width - 1; i >= 0; i--) {
      buf[i] = ZARNDigitToChar(value % 10);
      value /= 10;
    }
  }
  buf[width] = '\0';
}

}  // extern "C"
