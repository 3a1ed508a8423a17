// Test helper of the validations: whether the last refusal on this thread names a given field.
#ifndef ZARN_REFUSAL_NAMES_HPP
#define ZARN_REFUSAL_NAMES_HPP

#include <gtest/gtest.h>

#include <string>

#include "refusal_field.hpp"

namespace ztest {

// Whether the last refusal of code names `expected`: that text exactly; for none (NULL),
// anything.
inline ::testing::AssertionResult namesField(int code, const char *expected) {
  if (expected == nullptr) return ::testing::AssertionSuccess();
  const std::string got = refusalField(code);
  if (got == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "code " << code << " names \"" << got << "\", not \"" << expected << "\"";
}

}  // namespace ztest

#endif
