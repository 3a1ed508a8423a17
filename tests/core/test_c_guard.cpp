// The guard at the C boundary: a body's code passes through, anything it throws becomes the
// function's code.
#include <gtest/gtest.h>

#include <stddef.h>

#include <new>
#include <stdexcept>
#include <string>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"

namespace {

using zarn::detail::guarded;

// Each row pairs a body with the fail code handed to guarded. The last row throws the same
// bad_alloc as an earlier one but passes -3623 and gets -3623, so the result follows the argument
// and not the kind of exception.
TEST(CGuard, ThrownExceptionsGiveTheFunctionsCodeAndCodesPassThrough) {
  const int kFail = -zarn::codes::kErrMemoryAllocationMalloc;
  const struct {
    const char *what;
    int failCode;
    int (*body)();
    int expected;
  } cases[] = {
      {"success", kFail, [] { return 0; }, 0},
      {"an error code of the body", kFail, [] { return -120; }, -120},
      {"a positive count", kFail, [] { return 7; }, 7},
      {"std::bad_alloc", kFail, []() -> int { throw std::bad_alloc(); }, kFail},
      {"std::length_error of a string", kFail,
       [] {
         std::string s;
         // One character above max_size makes resize throw std::length_error before it asks for
         // memory, so a failure raised inside the standard library is covered without a huge
         // allocation.
         s.resize(s.max_size() + 1);
         return 0;
       },
       kFail},
      {"std::runtime_error", kFail, []() -> int { throw std::runtime_error("x"); }, kFail},
      {"a thrown int", kFail, []() -> int { throw 3; }, kFail},
      {"another function's code", -3623, []() -> int { throw std::bad_alloc(); }, -3623},
  };
  for (const auto &c : cases) EXPECT_EQ(guarded(c.failCode, c.body), c.expected) << c.what;
}

TEST(CGuard, AFunctionGivingACountGetsItsCountOrItsFailValue) {
  // The cast comes before the shift because shifting a plain int by 40 bits is undefined. The
  // result needs more than 32 bits, so a guard that passed the count through an int would fail
  // here.
  EXPECT_EQ(guarded<size_t>(0, []() -> size_t { return (size_t)1 << 40; }), (size_t)1 << 40);
  EXPECT_EQ(guarded<size_t>(0, []() -> size_t { throw std::bad_alloc(); }), (size_t)0);
  EXPECT_EQ(guarded<size_t>(7, []() -> size_t { throw std::logic_error("x"); }), (size_t)7);
}

TEST(CGuard, WorkDoneBeforeTheThrowIsKeptAndTheBodyRunsOnce) {
  int calls = 0, written = 0;
  EXPECT_EQ(guarded(-1, [&]() -> int {
              // The captures are by reference, so both writes outlive the throw. A guarded body
              // that fails halfway leaves its partial results with the caller.
              calls++;
              written = 5;
              throw std::bad_alloc();
            }),
            -1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(written, 5);
}

}  // namespace
