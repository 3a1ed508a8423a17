// Simulation-and-path parameters: read, validate, print and copy.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string>
#include <vector>

#include "neighbourhood/zarn_neighbourhood.h"
#include "refusal_field.hpp"
#include "test_images.hpp"

namespace {

using ztest::TextStream;
using ztest::printedBy;

// A record that frees its order.
struct Record {
  ZARN_SIMANDPATHPARAMETERS p;
  // An initialised record can be freed even if a test never fills it or a read fails halfway.
  Record() { ZARNInitSimAndPathParameters(&p); }
  // Copies the order into a malloc array that the record then owns and the destructor releases.
  // The length comes from the vector, so a test can build orders of a wrong length on purpose.
  Record(int simType, int pathType, std::vector<int> order, double strength = 0, double pw = 0) {
    ZARNInitSimAndPathParameters(&p);
    p.simType = simType;
    p.pathType = pathType;
    p.unilateralOrderLength = (int)order.size();
    // An empty order leaves the pointer as Init set it.
    if (!order.empty()) {
      p.unilateralOrder = (int *)malloc(order.size() * sizeof(int));
      for (size_t k = 0; k < order.size(); k++) p.unilateralOrder[k] = order[k];
    }
    p.strength = strength;
    p.pow = pw;
  }
  ~Record() { ZARNFreeSimAndPathParameters(&p); }
  // Returns the code from err, while the call's own return value must be 0 even for a refused
  // record. EXPECT is used because the ASSERT macros work only in functions returning void.
  int validate() {
    int err = 12345;
    int rc = ZARNValidateSimAndPathParameters(&p, &err);
    EXPECT_EQ(rc, 0);
    return err;
  }
  std::string print(const char *prefix = "  ") {
    return printedBy([&](FILE *f) { EXPECT_EQ(ZARNPrintSimAndPathParameters(&p, (char *)prefix, f), 0); });
  }
};

// The path type decides what is read after it: an order, a strength, pow and then strength, or
// nothing.
TEST(SimAndPathParameters, Read) {
  {
    // A vector simulation takes three order entries, so the reader is finished before it reaches
    // NEXT.
    TextStream t("SIM_VARIABLE_VECTOR // type\n PATH_UNILATERAL 0 2 1 NEXT");
    Record r;
    ASSERT_EQ(ZARNReadSimAndPathParameters(&r.p, t.f), 0);
    EXPECT_EQ(r.p.simType, 1);
    EXPECT_EQ(r.p.pathType, 5);
    ASSERT_EQ(r.p.unilateralOrderLength, 3);
    EXPECT_EQ(r.p.unilateralOrder[0], 0);
    EXPECT_EQ(r.p.unilateralOrder[1], 2);
    EXPECT_EQ(r.p.unilateralOrder[2], 1);
  }
  {
    // The summed-distance types read pow before strength. The single number goes to pow, strength
    // is missing, and the values already read stay in the record.
    TextStream t("SIM_ONE_BY_ONE PATH_RANDOM_HD_DISTANCE_SUM_SORT 2.0");
    Record r;
    EXPECT_EQ(ZARNReadSimAndPathParameters(&r.p, t.f), -893);
    EXPECT_EQ(r.p.pathType, 4);
    EXPECT_EQ(r.p.pow, 2.0);
  }
  {  // the number after PATH_RANDOM is left for the next reader
    TextStream t("SIM_ONE_BY_ONE PATH_RANDOM 0.5");
    Record r;
    EXPECT_EQ(ZARNReadSimAndPathParameters(&r.p, t.f), 0);
    double next = 0;
    EXPECT_EQ(fscanf(t.f, "%lf", &next), 1);
    EXPECT_EQ(next, 0.5);
  }
  {
    TextStream t("SIM_ONE_BY_ONE PATH_RANDOM_HD_DISTANCE_PDF 0.75");
    Record r;
    EXPECT_EQ(ZARNReadSimAndPathParameters(&r.p, t.f), 0);
    EXPECT_EQ(r.p.pathType, 1);
    EXPECT_EQ(r.p.strength, 0.75);
  }
  // -890 and -891 stand for the two keywords, -892 for the order, -893 for strength and -894 for
  // pow. "1 2 3" fails for SIM_ONE_BY_ONE because that type needs four entries.
  struct Case {
    const char *text;
    int code;
  } cases[] = {
      {"", -890},
      {"SIM_ONE_BY_TWO PATH_RANDOM", -890},
      {"SIM_ONE_BY_ONE", -891},
      {"SIM_ONE_BY_ONE PATH_SPIRAL", -891},
      {"SIM_ONE_BY_ONE PATH_RANDOM_HD_DISTANCE_SORT x", -893},
      {"SIM_ONE_BY_ONE PATH_RANDOM_HD_DISTANCE_SUM_PDF", -894},
      {"SIM_ONE_BY_ONE PATH_UNILATERAL 1 2 3", -892},
      {"SIM_VARIABLE_VECTOR PATH_UNILATERAL 1 /* */ 2 y", -892},
  };
  for (const Case &c : cases) {
    TextStream t(c.text);
    Record r;
    EXPECT_EQ(ZARNReadSimAndPathParameters(&r.p, t.f), c.code) << c.text;
  }
}

TEST(SimAndPathParameters, Validate) {
  // The non-zero magnitudes of an order must be distinct and no larger than their count, whatever
  // the signs: {0, -2, 1, 0} has two, with magnitudes 2 and 1, and passes, while {3, 1, 0, 0}
  // fails because 3 exceeds 2. INT_MIN is included because its magnitude does not fit in an int.
  // Strength must lie in 0 to 1, and pow above 0 and up to 10, but only for path types that use
  // them.
  struct Case {
    int simType, pathType;
    std::vector<int> order;
    double strength, pw;
    int expected;
    const char *field;  // what the refusal names
  } cases[] = {
      {0, 5, {0, -2, 1, 0}, 0, 0, 0, "<none>"},
      {0, 5, {1, 1, 0, 0}, 0, 0, -707, "unilateralOrder[1] is 1, whose magnitude is that of unilateralOrder[0]"},
      {0, 5, {3, 1, 0, 0}, 0, 0, -707,
       "unilateralOrder[0] is 3, whose magnitude is above 2, the count of non-zero entries"},
      // an entry is named where it stands, zeros included
      {0, 5, {0, 3, 0, 3}, 0, 0, -707,
       "unilateralOrder[1] is 3, whose magnitude is above 2, the count of non-zero entries"},
      // two faults: the first one the checks meet is named
      {0, 5, {2, 2, 5, 0}, 0, 0, -707, "unilateralOrder[1] is 2, whose magnitude is that of unilateralOrder[0]"},
      {0, 5, {0, 0, 0, 0}, 0, 0, 0, "<none>"},
      {0, 5, {4, -3, 2, -1}, 0, 0, 0, "<none>"},
      {0, 5, {INT_MIN, 1, 0, 0}, 0, 0, -707,
       "unilateralOrder[0] is -2147483648, whose magnitude is above 2, the count of non-zero entries"},
      {1, 5, {2, -1, 0}, 0, 0, 0, "<none>"},
      {1, 5, {0, 2, 1, 0}, 0, 0, -707, "unilateralOrderLength is 4, not 3 (simType 1)"},  // a 4-entry order, 3-D path
      {0, 5, {1, 2, 3}, 0, 0, -707, "unilateralOrderLength is 3, not 4 (simType 0)"},     // a 3-entry order, 4-D path
      {0, 5, {}, 0, 0, -707, "unilateralOrderLength is 0, not 4 (simType 0)"},
      {0, 3, {}, 0.5, 10, 0, "<none>"},
      {0, 3, {}, 0.5, 10.000001, -709, "pow is 10.000001, above 10"},
      {0, 4, {}, 0.5, 0, -709, "pow is 0"},
      {0, 4, {}, 0.5, NAN, -709, "pow is nan"},
      {0, 3, {}, -0.1, 2, -708, "strength is -0.1"},
      {1, 1, {}, 1.0, -5, 0, "<none>"},  // pow is not read by the nearest-distance types
      {1, 2, {}, 1.5, 0, -708, "strength is 1.5, above 1"},
      {0, 2, {}, NAN, 0, -708, "strength is nan"},
      {0, 0, {}, -7, -7, 0, "<none>"},  // PATH_RANDOM ignores strength and pow
      {2, 0, {}, 0, 0, -705, "simType is 2"},
      {-1, 0, {}, 0, 0, -705, "simType is -1"},
      {0, 6, {}, 0, 0, -706, "pathType is 6"},
      {0, -1, {}, 0, 0, -706, "pathType is -1"},
  };
  for (const Case &c : cases) {
    Record r(c.simType, c.pathType, c.order, c.strength, c.pw);
    ZARNClearRefusalField();
    EXPECT_EQ(r.validate(), c.expected) << c.simType << " " << c.pathType << " " << c.order.size();
    EXPECT_EQ(ztest::refusalField(c.expected), c.field);
  }
  // The right length gets past the length check, so the refusal must come from the NULL pointer.
  Record missing(0, 5, {});
  missing.p.unilateralOrderLength = 4;  // length without an array
  EXPECT_EQ(missing.validate(), -707);
  EXPECT_EQ(ztest::refusalField(-707), "unilateralOrder is not set (NULL)");
}

TEST(SimAndPathParameters, Print) {
  // Positions stand for X, Y, Z and V. Zeros are gathered first as random axes, here X and V; the
  // others follow by magnitude with their sign, so 1 at Z comes before -2 at Y.
  EXPECT_EQ(Record(0, 5, {0, -2, 1, 0}).print(), "  Simulation type: SIM_ONE_BY_ONE\n"
                                                 "  Path type: PATH_UNILATERAL random XV,  +Z -Y\n");
  EXPECT_EQ(Record(1, 5, {2, -1, 0}).print(""), "Simulation type: SIM_VARIABLE_VECTOR\n"
                                                "Path type: PATH_UNILATERAL random Z,  -Y +X\n");
  // With no zero entry the "random" part disappears.
  EXPECT_EQ(Record(1, 5, {1, 2, 3}).print(""), "Simulation type: SIM_VARIABLE_VECTOR\n"
                                               "Path type: PATH_UNILATERAL +X +Y +Z\n");
  // Printing does not depend on a valid order: the surplus positions 3 and 4 appear as question
  // marks.
  EXPECT_EQ(Record(1, 5, {2, 1, 3, 0, 0}).print(""), "Simulation type: SIM_VARIABLE_VECTOR\n"
                                                     "Path type: PATH_UNILATERAL random ??,  +Y +X +Z\n");
  // An empty order prints the bare keyword.
  EXPECT_EQ(Record(0, 5, {}).print(""), "Simulation type: SIM_ONE_BY_ONE\nPath type: PATH_UNILATERAL\n");
  EXPECT_EQ(Record(0, 0, {}).print("# "), "# Simulation type: SIM_ONE_BY_ONE\n# Path type: PATH_RANDOM\n");
  EXPECT_EQ(Record(1, 1, {}, 0.5).print(""),
            "Simulation type: SIM_VARIABLE_VECTOR\nPath type: PATH_RANDOM_HD_DISTANCE_PDF strength: 0.5\n");
  EXPECT_EQ(Record(0, 2, {}, 1).print(""),
            "Simulation type: SIM_ONE_BY_ONE\nPath type: PATH_RANDOM_HD_DISTANCE_SORT strength: 1\n");
  // Numbers keep nine significant digits, so 0.1234567890123 is cut to 0.123456789. pow comes
  // before strength, as in reading.
  EXPECT_EQ(Record(0, 3, {}, 0.1234567890123, 2).print(""),
            "Simulation type: SIM_ONE_BY_ONE\nPath type: PATH_RANDOM_HD_DISTANCE_SUM_PDF pow: 2 strength: 0.123456789\n");
  EXPECT_EQ(Record(0, 4, {}, 0, 1.5).print(""),
            "Simulation type: SIM_ONE_BY_ONE\nPath type: PATH_RANDOM_HD_DISTANCE_SUM_SORT pow: 1.5 strength: 0\n");
  // An unknown path type replaces its whole line, prefix included, whereas an unknown simulation
  // type keeps its label.
  EXPECT_EQ(Record(0, 7, {}).print("  "), "  Simulation type: SIM_ONE_BY_ONE\nUNKNOWN\n");
  EXPECT_EQ(Record(5, -2, {}).print("  "), "  Simulation type: UNKNOWN\nUNKNOWN\n");
}

// The copy must have its own order array, because each record frees its array when it goes out of
// scope.
TEST(SimAndPathParameters, Copy) {
  Record src(0, 5, {0, -2, 1, 0}, 0.25, 3);
  Record dst;
  ASSERT_EQ(ZARNCopySimAndPathParameters(&dst.p, &src.p), 0);
  EXPECT_EQ(dst.p.simType, 0);
  EXPECT_EQ(dst.p.pathType, 5);
  ASSERT_EQ(dst.p.unilateralOrderLength, 4);
  ASSERT_NE(dst.p.unilateralOrder, src.p.unilateralOrder);
  for (int k = 0; k < 4; k++) EXPECT_EQ(dst.p.unilateralOrder[k], src.p.unilateralOrder[k]);
  EXPECT_EQ(dst.p.strength, 0.25);
  EXPECT_EQ(dst.p.pow, 3.0);
  // Without an order there is nothing to allocate, and the copied pointer stays NULL.
  Record plain(1, 2, {}, 0.5);
  Record dst2;
  ASSERT_EQ(ZARNCopySimAndPathParameters(&dst2.p, &plain.p), 0);
  EXPECT_EQ(dst2.p.unilateralOrder, nullptr);
  EXPECT_EQ(dst2.p.strength, 0.5);
}

// The first call resets the pointer, so the second one and the destructor find nothing left to
// release.
TEST(SimAndPathParameters, FreeTwiceIsHarmless) {
  Record r(0, 5, {1, 2, 3, 4});
  ZARNFreeSimAndPathParameters(&r.p);
  EXPECT_EQ(r.p.unilateralOrder, nullptr);
  ZARNFreeSimAndPathParameters(&r.p);
  ZARNFreeSimAndPathParameters(NULL);
}

}  // namespace
