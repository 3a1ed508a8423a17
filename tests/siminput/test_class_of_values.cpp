// Classes of values: reading, validation, copy, print and linear transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "siminput/zarn_siminput.h"
#include "refusal_field.hpp"
#include "siminput_test_util.hpp"

using ztest::printed;
using ztest::TextFile;

namespace {

using Classes = ztest::Owned<ZARN_CLASSOFVALUES, ZARNInitClassOfValues, ZARNFreeClassOfValues>;

// The text is the class count, then for each class its interval count and that many pairs of lower
// and upper bounds. The reader's status is returned, and after a failure the record may be partly
// filled.
int readText(ZARN_CLASSOFVALUES *c, const std::string &text) {
  TextFile t(text);
  return ZARNReadClassOfValues(c, t.f);
}

// Returns the validation's verdict on a text that must read without error. The verdict comes
// through the error argument, as the function itself returns 0 for refused records too; 12345
// would show that it was never set.
int validateText(const std::string &text) {
  Classes c;
  EXPECT_EQ(readText(c.get(), text), 0) << text;
  int error = 12345;
  EXPECT_EQ(ZARNValidateClassOfValues(c.get(), &error), 0);
  return error;
}

TEST(ClassOfValues, ReadsTheDocumentedExample) {
  Classes c;
  // Both comment styles are skipped between items. Class 0 becomes [0, 1[ U [2, 3[ and class 1
  // becomes [1, 2[.
  ASSERT_EQ(readText(c.get(), "2\n 2 0 1 2 3 // class 0\n /* class 1 */ 1 1 2\n"), 0);
  ASSERT_EQ(c->nclass, 2);
  EXPECT_EQ(c->ninterval[0], 2);
  EXPECT_EQ(c->ninterval[1], 1);
  EXPECT_EQ(c->intervalInf[0][0], 0.0);
  EXPECT_EQ(c->intervalSup[0][0], 1.0);
  EXPECT_EQ(c->intervalInf[0][1], 2.0);
  EXPECT_EQ(c->intervalSup[0][1], 3.0);
  EXPECT_EQ(c->intervalInf[1][0], 1.0);
  EXPECT_EQ(c->intervalSup[1][0], 2.0);
}

// Every failure leaves a record that its Free releases (checked by the sanitizer build).
TEST(ClassOfValues, ReadingErrorsGiveTheCodeOfTheItem) {
  // The code tells which item stopped the reading: -4035 the class count, -4036 an interval count,
  // -4037 a lower bound, -4038 an upper bound. A count of 0 or below gets the same code as an
  // absent one. In "1 2 0 1 2" the second interval has its lower bound 2 but no upper one, hence
  // -4038.
  const struct {
    const char *text;
    int code;
  } cases[] = {
      {"", -4035},
      {"// only a comment", -4035},
      {"/* unterminated", -4035},
      {"x", -4035},
      {"0", -4035},
      {"-3", -4035},
      {"1", -4036},
      {"1 0", -4036},
      {"1 -2", -4036},
      {"1 y", -4036},
      {"2 1 0 1", -4036},
      {"1 1", -4037},
      {"1 1 z 1", -4037},
      {"1 1 0", -4038},
      {"1 2 0 1 2", -4038},
      {"2 1 0 1 2 0 1", -4037},
      {"1 1 0 1", 0},
  };
  for (const auto &k : cases) {
    Classes c;
    EXPECT_EQ(readText(c.get(), k.text), k.code) << '"' << k.text << '"';
  }
}

TEST(ClassOfValues, ValidationOfReadRecords) {
  // Intervals exclude their upper bound, so [0, 1[ and [1, 2[ do not overlap, and [1, 3[ fits
  // exactly between [0, 1[ and [3, 4[. Classes are not compared with their neighbour only: in the
  // case of three classes, [0.5, 0.7[ of the last one lies inside [0, 1[ of the first.
  const struct {
    const char *text;
    int code;
  } cases[] = {
      {"2 1 0 1 1 1 2", 0},              // touching bounds
      {"2 1 0 1.5 1 1 2", -4046},        // overlap with the earlier class
      {"2 1 1 2 1 0 1.5", -4046},        // overlap found from the later class
      {"1 2 0 1 0.5 1.5", 0},            // overlap inside one class is allowed
      {"1 1 1 1", -4045},                // empty interval
      {"1 1 2 1", -4045},                // inverted interval
      {"1 1 nan 1", -4045},              // a NaN bound is refused
      {"3 1 0 1 1 5 6 1 0.5 0.7", -4046},
      {"2 2 0 1 3 4 1 1 3", 0},
      {"2 2 0 1 3 4 1 1 3.5", -4046},    // second interval of class 0 overlaps
  };
  for (const auto &k : cases) EXPECT_EQ(validateText(k.text), k.code) << k.text;
}

TEST(ClassOfValues, ValidationOfCountsAndPointers) {
  Classes c;
  ASSERT_EQ(readText(c.get(), "2 1 0 1 1 1 2"), 0);
  int error;
  auto check = [&](int expected) {
    // Preset to a value that no check expects, so a validation that does not set it fails the
    // test.
    error = 1;
    ZARNValidateClassOfValues(c.get(), &error);
    EXPECT_EQ(error, expected);
  };
  check(0);

  // A shallow copy: it keeps the table pointers, so that each can be set to NULL in turn and put
  // back without allocating again.
  ZARN_CLASSOFVALUES saved = c.r;
  c->nclass = 0;
  check(-4041);
  // One above the largest count accepted, 1000; the same limit holds for the intervals of a class
  // below.
  c->nclass = 1001;
  check(-4042);
  c->nclass = 2;
  c->ninterval = NULL;
  check(-4047);
  c->ninterval = saved.ninterval;
  c->intervalInf = NULL;
  check(-4048);
  c->intervalInf = saved.intervalInf;
  c->intervalSup = NULL;
  check(-4049);
  c->intervalSup = saved.intervalSup;

  c->ninterval[1] = 0;
  check(-4043);
  c->ninterval[1] = 1001;
  check(-4044);
  // The true count returns before the next check, so that the missing row is the only fault left.
  c->ninterval[1] = 1;
  real *inf1 = c->intervalInf[1];
  c->intervalInf[1] = NULL;
  check(-4048);
  c->intervalInf[1] = inf1;
  // Valid again, which shows that each refusal above came from its own change and that the record
  // is whole for its release.
  check(0);
}

// Releases the bound rows of one side and the table that holds them.
void dropBounds(ZARN_CLASSOFVALUES *c, real ***bounds) {
  // The rows go first, as they can be reached only through the table. The loop runs over nclass,
  // which must therefore still be the true count when this is called.
  for (int i = 0; i < c->nclass; i++) ZARNFree((*bounds)[i]);
  ZARNFree(*bounds);
  *bounds = NULL;
}

TEST(ClassOfValues, ValidationNamesTheFieldItRefuses) {
  const struct {
    const char *what;
    const char *text;
    // Null when the text already holds the fault, as for the interval [1, 0[ or the overlap. The
    // others change a record that was read as valid, and free what they set to NULL.
    void (*breakIt)(ZARN_CLASSOFVALUES *);
    int code;
    const char *field;
  } cases[] = {
      {"nclass 0", "2 1 0 1 1 1 2", [](ZARN_CLASSOFVALUES *c) { c->nclass = 0; }, -4041, "nclass is 0"},
      {"nclass too large", "2 1 0 1 1 1 2", [](ZARN_CLASSOFVALUES *c) { c->nclass = 1001; }, -4042,
       "nclass is 1001, above 1000"},
      {"no interval counts", "2 1 0 1 1 1 2",
       [](ZARN_CLASSOFVALUES *c) { ZARNFree(c->ninterval); c->ninterval = NULL; }, -4047,
       "ninterval is not set (NULL)"},
      {"no upper bounds", "2 1 0 1 1 1 2", [](ZARN_CLASSOFVALUES *c) { dropBounds(c, &c->intervalSup); }, -4049,
       "intervalSup is not set (NULL)"},
      {"no interval in a class", "2 1 0 1 1 1 2", [](ZARN_CLASSOFVALUES *c) { c->ninterval[1] = 0; }, -4043,
       "ninterval[1] is 0"},
      {"too many intervals in a class", "2 1 0 1 1 1 2", [](ZARN_CLASSOFVALUES *c) { c->ninterval[1] = 1001; }, -4044,
       "ninterval[1] is 1001, above 1000"},
      {"a class without its lower row", "2 1 0 1 1 1 2",
       [](ZARN_CLASSOFVALUES *c) { ZARNFree(c->intervalInf[1]); c->intervalInf[1] = NULL; }, -4048,
       "intervalInf[1] is not set (NULL)"},
      {"an empty interval", "2 1 1 0 1 1 2", nullptr, -4045, "intervalInf[0][0] is 1, not below intervalSup[0][0] (0)"},
      {"a NaN bound", "2 1 0 1 1 1 2", [](ZARN_CLASSOFVALUES *c) { c->intervalInf[1][0] = NAN; }, -4045,
       "intervalInf[1][0] is nan, not below intervalSup[1][0] (2)"},
      {"an overlap", "2 2 0 0.5 3 4 1 1 3.5", nullptr, -4046,
       "intervalInf[1][0] is 1: [1, 3.5[ overlaps [3, 4[, interval 1 of class 0"},
      // two faults: the first one the checks meet is named
      {"a class count before a missing row", "2 1 0 1 1 1 2",
       [](ZARN_CLASSOFVALUES *c) { ZARNFree(c->intervalInf[1]); c->intervalInf[1] = NULL; c->ninterval[0] = 0; },
       -4043, "ninterval[0] is 0"},
      {"a wrong nclass before absent counts", "2 1 0 1 1 1 2",
       [](ZARN_CLASSOFVALUES *c) { ZARNFree(c->ninterval); c->ninterval = NULL; c->nclass = -1; }, -4041,
       "nclass is -1"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Classes c;
    ASSERT_EQ(readText(c.get(), k.text), 0);
    // Applied after a successful read, because the reader itself refuses some of these faults,
    // such as a count of 0, and would never produce the record.
    if (k.breakIt != nullptr) k.breakIt(c.get());
    // Drops the text of the previous case, which could otherwise be taken for the field of this
    // one.
    ZARNClearRefusalField();
    int error = 1;
    EXPECT_EQ(ZARNValidateClassOfValues(c.get(), &error), 0);
    EXPECT_EQ(error, k.code);
    EXPECT_EQ(ztest::refusalField(k.code), k.field);
    c->nclass = 2;  // what the release walks
  }
}

TEST(ClassOfValues, CopyIsDeepAndComplete) {
  Classes src, dst;
  ASSERT_EQ(readText(src.get(), "2 2 0 1 2 3 1 1 2"), 0);
  ASSERT_EQ(ZARNCopyClassOfValues(dst.get(), src.get()), 0);
  ASSERT_EQ(dst->nclass, 2);
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(dst->ninterval[i], src->ninterval[i]);
    // Different row addresses show that the bounds were copied, not shared; shared rows would also
    // be released twice, by both destructors.
    EXPECT_NE(dst->intervalInf[i], src->intervalInf[i]);
    for (int j = 0; j < src->ninterval[i]; j++) {
      EXPECT_EQ(dst->intervalInf[i][j], src->intervalInf[i][j]);
      EXPECT_EQ(dst->intervalSup[i][j], src->intervalSup[i][j]);
    }
  }
  // Changing the source after the copy must leave the copy at its old bound 0.
  src->intervalInf[0][0] = 99.0;
  EXPECT_EQ(dst->intervalInf[0][0], 0.0);
}

TEST(ClassOfValues, CopyOfEmptyRecordCopiesTheCountOnly) {
  Classes src, dst;
  // A count below 1 is copied as it is, with success and without any table. Both destructors then
  // release a record whose count is negative.
  src->nclass = -2;
  ASSERT_EQ(ZARNCopyClassOfValues(dst.get(), src.get()), 0);
  EXPECT_EQ(dst->nclass, -2);
  EXPECT_EQ(dst->ninterval, nullptr);
  EXPECT_EQ(dst->intervalInf, nullptr);
  EXPECT_EQ(dst->intervalSup, nullptr);
}

TEST(ClassOfValues, CopyStoppedByAZeroIntervalClassStillFrees) {
  Classes src, dst;
  ASSERT_EQ(readText(src.get(), "2 1 0 1 1 1 2"), 0);
  src->ninterval[1] = 0;
  // The copy fails at the second class, after the first one was accepted. The destination is then
  // released in that unfinished state by its destructor.
  EXPECT_EQ(ZARNCopyClassOfValues(dst.get(), src.get()), -3);
  // Restored so that the source is released with the count its rows were read with.
  src->ninterval[1] = 1;
}

TEST(ClassOfValues, TransformLinearMovesEveryBound) {
  Classes c;
  ASSERT_EQ(readText(c.get(), "2 1 0 1 2 -1 -0.5 4 5"), 0);
  // Each bound x becomes 2x + 1: -0.5 gives 0 and 5 gives 11. The factor is positive, so the lower
  // bounds stay below the upper ones.
  EXPECT_EQ(ZARNTransformLinearClassOfValues(c.get(), 2.0, 1.0), 0);
  EXPECT_EQ(c->intervalInf[0][0], 1.0);
  EXPECT_EQ(c->intervalSup[0][0], 3.0);
  EXPECT_EQ(c->intervalInf[1][0], -1.0);
  EXPECT_EQ(c->intervalSup[1][0], 0.0);
  EXPECT_EQ(c->intervalInf[1][1], 9.0);
  EXPECT_EQ(c->intervalSup[1][1], 11.0);
}

TEST(ClassOfValues, PrintLines) {
  Classes c;
  ASSERT_EQ(readText(c.get(), "2 2 0 1 2 3 1 1 2.5"), 0);
  // The intervals of one class are joined by U on a single line, with the outward bracket for the
  // excluded upper bound.
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintClassOfValues(c.get(), "# ", f), 0); }),
            "# nclass:   2\n"
            "#    class   0: ninterval =   2, class = [  0.000000,   1.000000[ U [  2.000000,   3.000000[\n"
            "#    class   1: ninterval =   1, class = [  1.000000,   2.500000[\n");

  Classes empty;
  // A record just initialised has no tables; the print names each absent one instead of reading
  // it.
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintClassOfValues(empty.get(), "", f); }),
            "nclass:   0\n"
            "   ninterval: NOT ALLOCATED\n"
            "   intervalInf: NOT ALLOCATED\n"
            "   intervalSup: NOT ALLOCATED\n");
}

TEST(ClassOfValues, FreeIgnoresNullAndHalfFilledRecords) {
  ZARNFreeClassOfValues(NULL);
  Classes c;
  // Two classes announced, the second never read: its bound entries are still NULL.
  EXPECT_EQ(readText(c.get(), "2 1 0 1"), -4036);
  // The table has an entry for each announced class, and the one never reached is NULL. The
  // destructor thus meets one filled row and one NULL row.
  EXPECT_EQ(c->intervalInf[1], nullptr);
}

}  // namespace
