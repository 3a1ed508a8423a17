// The cut of a text into a buffer too small for it, never inside a UTF-8 character: the names
// the Python module stores into fixed buffers and the record of a refusal read into a caller's.
#ifndef ZARN_CHARACTER_CUT_HPP
#define ZARN_CHARACTER_CUT_HPP

#include <stddef.h>
#include <string.h>

namespace zarn::detail {

// The bytes of text kept in a buffer of max bytes and a zero: all of them when they fit, else
// at most max, cut before a UTF-8 character that would not fit whole, so that the text kept is a
// prefix of whole characters (a byte that continues no character is cut as a byte).
inline size_t characterCut(const char *text, size_t max) noexcept {
  const size_t len = strnlen(text, max);
  if (len < max || text[len] == '\0') return len;
  const auto continues = [text](size_t i) { return ((unsigned char)text[i] & 0xC0) == 0x80; };
  if (!continues(len)) return len;
  // The first byte left out continues a character: its lead byte is one of the 3 before it.
  size_t lead = len;
  while (lead > 0 && len - lead < 3 && continues(lead - 1)) lead--;
  if (lead == 0) return len;
  const unsigned char first = (unsigned char)text[lead - 1];
  const size_t bytes = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return len - (lead - 1) < bytes ? lead - 1 : len;
}

}  // namespace zarn::detail

#endif
