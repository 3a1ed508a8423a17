// The record of the field behind a refusal across calls of the simulation-input validations:
// each call reads its own verdict, and a validation that another runs leaves its refusal to
// the outer call, named from the outer call's record.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "refusal_field.hpp"
#include "sim_input_fixture.hpp"
#include "siminput/zarn_siminput.h"

using ztest::refusalField;
using ztest::SimInputFixture;

namespace {

// A validation run on a record broken (true) or whole (false); gives the input error.
struct Validation {
  const char *what;
  // A std::function so that the table below can hold lambdas; it returns the error code the
  // validation wrote, 0 when the record is accepted.
  std::function<int(bool broken)> run;
};

// An nth of 0 picks the serial call; another value picks the OpenMP call and is its thread count.
// The input is built here and dropped on return, so a broken run hands nothing to the whole run
// but the refusal record under test.
int validateInput(bool broken, int nth) {
  SimInputFixture fx;
  if (broken) fx.in.nrealization = -1;
  // Starts at 1 so that a validation which leaves error unwritten cannot pass for one that
  // accepted the input.
  int error = 1;
  if (nth == 0)
    EXPECT_EQ(ZARNValidateSimInput(&fx.in, NULL, NULL, &error), 0);
  else
    EXPECT_EQ(ZARNOMPValidateSimInput(&fx.in, NULL, NULL, &error, nth), 0);
  return error;
}

// Runs a validation on a broken record and then on a whole one, and asks for the first refusal
// after both. The code from the broken run is the key for both lookups.
TEST(RefusalRecord, AValidationThatPassesLeavesNoEarlierRefusalToRead) {
  const Validation validations[] = {
      {"ZARNValidateSimInput", [](bool broken) { return validateInput(broken, 0); }},
      {"ZARNOMPValidateSimInput", [](bool broken) { return validateInput(broken, 2); }},
      {"ZARNValidateClassOfValues",
       [](bool broken) {
         ZARN_CLASSOFVALUES *c = ztest::unitClasses();
         if (broken) c->intervalSup[1][0] = 0.5;
         int error = 1;
         EXPECT_EQ(ZARNValidateClassOfValues(c, &error), 0);
         // Releases what the classes hold before the struct itself; the other way round the inner
         // pointers would be lost.
         ZARNFreeClassOfValues(c);
         ZARNFree(c);
         return error;
       }},
      {"ZARNValidateConnectivity",
       [](bool broken) {
         ZARN_CONNECTIVITY c;
         ZARNInitConnectivity(&c);
         c.connectivityConstraintUsage = broken ? 7 : 0;
         int error = 1;
         EXPECT_EQ(ZARNValidateConnectivity(&c, &error), 0);
         return error;
       }},
      {"ZARNValidateSoftProbability",
       [](bool broken) {
         ZARN_SOFTPROBABILITY p;
         ZARNInitSoftProbability(&p);
         p.probabilityConstraintUsage = broken ? 7 : 0;
         int error = 1;
         EXPECT_EQ(ZARNValidateSoftProbability(&p, NULL, NULL, &error), 0);
         return error;
       }},
      {"ZARNValidatePyramidParameters",
       [](bool broken) {
         ZARN_PYRAMIDPARAMETERS p;
         ZARNInitPyramidParameters(&p);
         p.nlevel = broken ? -1 : 0;
         int error = 1;
         EXPECT_EQ(ZARNValidatePyramidParameters(&p, NULL, NULL, &error), 0);
         return error;
       }},
      {"ZARNValidatePyramidGeneralParameters",
       [](bool broken) {
         ZARN_PYRAMIDGENERALPARAMETERS g;
         ZARNInitPyramidGeneralParameters(&g);
         g.npyramidLevel = broken ? -1 : 0;
         int error = 1;
         EXPECT_EQ(ZARNValidatePyramidGeneralParameters(&g, NULL, NULL, &error), 0);
         return error;
       }},
  };
  for (const Validation &v : validations) {
    SCOPED_TRACE(v.what);
    const int code = v.run(true);
    // Asserted, since with code 0 the lookups below would prove nothing about a refusal.
    ASSERT_NE(code, 0);
    EXPECT_NE(refusalField(code), "<none>");
    EXPECT_EQ(v.run(false), 0);
    // Asks again with the old code: a passing run must have cleared the record, or the stale field
    // would still be named here.
    EXPECT_EQ(refusalField(code), "<none>");
  }
}

// A refusal of a validation that the input's validation runs for one of its records, read
// after the input's validation returns.
struct NestedRefusal {
  const char *what;
  std::function<void(SimInputFixture &)> mutate;
  // The code serves twice: the validation must write it to error, and the field is then looked up
  // under it.
  int error;
  const char *field;
};

// Checks that the field carries its full path from the input, such as
// connectivity[0].classOfValues.nclass, rather than a name relative to the nested record that was
// refused.
TEST(RefusalRecord, AValidationRunByTheInputsLeavesItsRefusalNamedFromTheInput) {
  const NestedRefusal cases[] = {
      {"connectivity usage 7", [](SimInputFixture &f) { f.in.connectivity[0].connectivityConstraintUsage = 7; }, -2091,
       "connectivity[0].connectivityConstraintUsage is 7"},
      {"classes of a connectivity constraint without class",
       [](SimInputFixture &f) {
         ZARN_CONNECTIVITY *c = &f.in.connectivity[0];
         c->connectivityConstraintUsage = 1;
         c->classOfValues = ztest::filledArray(1, ZARN_CLASSOFVALUES());
         // Leaves nclass at 0, the value the expected refusal quotes, so the constraint has a
         // classes record but no class in it.
         ZARNInitClassOfValues(c->classOfValues);
       },
       -4041, "connectivity[0].classOfValues.nclass is 0"},
      {"probability constraint usage 7",
       [](SimInputFixture &f) { f.in.softProbability[0].probabilityConstraintUsage = 7; }, -1920,
       "softProbability[0].probabilityConstraintUsage is 7"},
      {"pyramid level count -1", [](SimInputFixture &f) { f.in.pyramidGeneralParameters->npyramidLevel = -1; }, -3621,
       "pyramidGeneralParameters.npyramidLevel is -1"},
      {"pyramid levels of variable 0 -1", [](SimInputFixture &f) { f.in.pyramidParameters[0].nlevel = -1; }, -3630,
       "pyramidParameters[0].nlevel is -1"},
  };
  for (const NestedRefusal &c : cases) {
    SCOPED_TRACE(c.what);
    for (int nth : {0, 2}) {
      // A fresh input for the serial form (0) and for the two-thread form, so the mutation is
      // applied once to an unvalidated record.
      SimInputFixture fx;
      c.mutate(fx);
      int error = 1;
      EXPECT_EQ(nth == 0 ? ZARNValidateSimInput(&fx.in, NULL, NULL, &error)
                         : ZARNOMPValidateSimInput(&fx.in, NULL, NULL, &error, nth),
                0);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(refusalField(c.error), c.field);
    }
  }
}

}  // namespace
