// Test helper of the validations: the field the last refusal on this thread names.
#ifndef ZARN_REFUSAL_NAMES_HPP
#define ZARN_REFUSAL_NAMES_HPP

#include <gtest/gtest.h>

#include <string>

#include "core/refusal_site.h"

namespace ztest {

// What the last refusal of code names, "" when it names nothing.
inline std::string refusalField(int code) {
  char text[512];
  return ZARNRefusalField(code, text, sizeof text) ? std::string(text) : std::string();
}

// Whether the last refusal of code names `expected`: that text exactly; for an expected text
// ending in '.', the record that a sub-validation names its field in (when it names one); for
// none (NULL), anything.
inline ::testing::AssertionResult namesField(int code, const char *expectedText) {
  if (expectedText == nullptr) return ::testing::AssertionSuccess();
  const std::string got = refusalField(code), expected = expectedText;
  const bool within = !expected.empty() && expected.back() == '.';
  if (within ? got.empty() || got.compare(0, expected.size(), expected) == 0 : got == expected)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "code " << code << " names \"" << got << "\", not "
                                       << (within ? "a field of " : "") << "\"" << expected << "\"";
}

}  // namespace ztest

#endif
