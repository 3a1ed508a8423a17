// The field a refusal named, as the C interface gives it back, for the tables of damaged
// records, and the walk of a family of entries through the life of that record between calls.
#ifndef ZARN_TEST_REFUSAL_FIELD_HPP
#define ZARN_TEST_REFUSAL_FIELD_HPP

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/refusal_site.h"

namespace ztest {

// "<path> <what it held>" of the last refusal on this thread when it has code `code`, else
// "<none>".
inline std::string refusalField(int code) {
  char text[512];
  return ZARNRefusalField(code, text, (int)sizeof text) ? std::string(text) : std::string("<none>");
}

// A family of entries that name a refused field: a call refused with code `code` and its field
// recorded as `field`, one passing (none when the family has no call that passes cheaply), and
// one refused with code `bareCode` naming no field.
struct RefusalFamily {
  const char *name;
  std::function<int()> refused, passes, bare;
  int code;
  const char *field;
  int bareCode;
};

// Walks f: refused then passing, refused then refused without a field; after the second call of
// each, nothing of the first refusal is left to read.
inline void expectEachCallForgetsTheLast(const RefusalFamily &f) {
  SCOPED_TRACE(f.name);
  ASSERT_EQ(f.refused(), f.code);
  EXPECT_EQ(refusalField(f.code), f.field);
  if (f.passes) {
    EXPECT_EQ(f.passes(), 0);
    EXPECT_EQ(refusalField(f.code), "<none>") << "passing after a refusal";
    ASSERT_EQ(f.refused(), f.code);
  }
  EXPECT_EQ(f.bare(), f.bareCode);
  EXPECT_EQ(refusalField(f.code), "<none>") << "refused without a field after a refusal";
  EXPECT_EQ(refusalField(f.bareCode), "<none>");
  char text[8] = "x";
  EXPECT_EQ(ZARNRefusalField(f.code, text, (int)sizeof text), 0);
  EXPECT_STREQ(text, "");
}

}  // namespace ztest

#endif
