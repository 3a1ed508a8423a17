// Probability constraint: reading the text block, conversion, validation and prints.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "siminput/zarn_siminput.h"
#include "refusal_field.hpp"
#include "siminput_test_util.hpp"
#include "test_images.hpp"

using ztest::printed;
using ztest::refusalField;
using ztest::TextFile;

namespace {

using SoftAscii = ztest::Owned<ZARN_SOFTPROBABILITYASCII, ZARNInitSoftProbabilityASCII, ZARNFreeSoftProbabilityASCII>;
using Soft = ztest::Owned<ZARN_SOFTPROBABILITY, ZARNInitSoftProbability, ZARNFreeSoftProbability>;

// The stream lives just for this call, so whatever the reader keeps has to be held in p. The
// reader's code is passed back as it is.
int readText(ZARN_SOFTPROBABILITYASCII *p, const std::string &text) {
  TextFile t(text);
  return ZARNReadSoftProbabilityASCII(p, t.f);
}

// Two classes [0, 1[ and [1, 2[.
const char *kTwoClasses = " 2 1 0 1 1 1 2 ";

// The leading integer is the usage, and it decides which items follow the classes. Each block uses
// a fresh record, so fields expected to be null cannot have been filled by an earlier form.
TEST(SoftProbabilityASCII, ReadsEachUsage) {
  {
    SoftAscii a;
    // With usage 0 reading ends at the first integer: the words behind it would fail any numeric
    // read, yet the code is 0.
    ASSERT_EQ(readText(a.get(), "0 this is never read"), 0);
    EXPECT_EQ(a->classOfValues, nullptr);
  }
  {
    SoftAscii a;
    // After the usage come the classes "2 1 0 1 1 1 2": two classes, each with one interval, 0 to
    // 1 and then 1 to 2. The remaining items are the two pdf values, method 3, distance 0.5,
    // threshold type 0 and its constant 0.25. The "// pdf" remark must be skipped for the 3 to be
    // found.
    ASSERT_EQ(readText(a.get(), std::string("1") + kTwoClasses + "0.3 0.7 // pdf\n 3 0.5 0 0.25"), 0);
    ASSERT_NE(a->classOfValues, nullptr);
    EXPECT_EQ(a->classOfValues->nclass, 2);
    EXPECT_EQ(a->globalPdf[0], 0.3);
    EXPECT_EQ(a->globalPdf[1], 0.7);
    EXPECT_EQ(a->comparingPdfMethod, 3);
    EXPECT_EQ(a->deactivationDistance, 0.5);
    EXPECT_EQ(a->probabilityConstraintThresholdType, 0);
    EXPECT_EQ(a->constantThreshold, 0.25);
    EXPECT_EQ(a->localPdfImageFileName, nullptr);
  }
  {
    SoftAscii a;
    // Usage 2 takes a file name instead of pdf values, then radius 3.5, pdf computation 1, method
    // 2, distance 0.0 and threshold type 1. Type 1 calls for seven parameters in place of one
    // constant, here 1 2 3 0.5 0.4 0.3 2, so index 6 holds the last.
    ASSERT_EQ(readText(a.get(), std::string("2") + kTwoClasses + "pdf.txt 3.5 1 2 0.0 1 1 2 3 0.5 0.4 0.3 2"), 0);
    EXPECT_STREQ(a->localPdfImageFileName, "pdf.txt");
    EXPECT_EQ(a->localPdfSupportRadius[0], 3.5);
    EXPECT_EQ(a->localCurrentPdfComputation, 1);
    EXPECT_EQ(a->comparingPdfMethod, 2);
    EXPECT_EQ(a->probabilityConstraintThresholdType, 1);
    EXPECT_EQ(a->dynamicThresholdParameters[0], 1.0);
    EXPECT_EQ(a->dynamicThresholdParameters[6], 2.0);
  }
  {
    SoftAscii a;
    // Usage 3 has the shortest local form: file name, rejection mode, deactivation distance. No
    // radius, method or threshold is read, which leaves the radius pointer null.
    ASSERT_EQ(readText(a.get(), std::string("3") + kTwoClasses + "pdf.txt 1 0.75"), 0);
    EXPECT_EQ(a->rejectionMode, 1);
    EXPECT_EQ(a->deactivationDistance, 0.75);
    EXPECT_EQ(a->localPdfSupportRadius, nullptr);
  }
}

// Every partial read is released by the record's Free (sanitizer build).
TEST(SoftProbabilityASCII, ReadingErrorsGiveTheCodeOfTheItem) {
  const std::string c = kTwoClasses;
  // 600 characters is beyond the longest accepted name, 511, so this name gives -936 where an
  // absent one gives -935.
  const std::string longName(600, 'n');
  // Most texts stop one item further than the one before, so the code tells which item was
  // missing. A missing item and an unreadable one share a code: "3" with "f 0" and with "f 0 x"
  // both give -960. Six dynamic values instead of seven give -967, and the -40xx codes come from
  // the classes.
  const struct {
    std::string text;
    int code;
  } cases[] = {
      {"", -920},
      {"one", -920},
      {"99999999999", -920},
      {"1 0", -4035},
      {"1 1 1 0", -4038},
      {"1" + c, -930},
      {"1" + c + "0.3", -930},
      {"1" + c + "0.3 0.7", -955},
      {"1" + c + "0.3 0.7 0", -960},
      {"1" + c + "0.3 0.7 0 0", -965},
      {"1" + c + "0.3 0.7 0 0 0", -966},
      {"1" + c + "0.3 0.7 0 0 1 1 2 3 4 5 6", -967},
      {"1" + c + "0.3 0.7 0 0 2", -970},
      {"1" + c + "0.3 0.7 0 0 -1", -970},
      {"4" + c + "0.3 0.7", -950},
      {"-1" + c, -950},
      {"2" + c, -935},
      {"2" + c + longName, -936},
      {"2" + c + "f", -940},
      {"2" + c + "f 2.0", -945},
      {"2" + c + "f 2.0 0", -955},
      {"3" + c + "f", -957},
      {"3" + c + "f 0", -960},
      {"3" + c + "f 0 x", -960},
  };
  // A new record per case keeps one partial read from leaking into the next.
  for (const auto &k : cases) {
    SoftAscii a;
    EXPECT_EQ(readText(a.get(), k.text), k.code) << '"' << k.text << '"';
  }
}

TEST(SoftProbabilityASCII, FileNameMustFitItsBuffer) {
  const std::string c = kTwoClasses;
  {
    SoftAscii a;
    // Both sides of the limit are tried: 511 characters plus the terminating zero fill 512 bytes
    // and are accepted, while one more character is refused with -936.
    EXPECT_EQ(readText(a.get(), "3" + c + std::string(511, 'a') + " 0 0"), 0);
    EXPECT_EQ(strlen(a->localPdfImageFileName), 511u);
  }
  {
    SoftAscii a;
    EXPECT_EQ(readText(a.get(), "3" + c + std::string(512, 'a') + " 0 0"), -936);
  }
}

// A valid global constraint on two classes, built through the text form.
void makeGlobal(ZARN_SOFTPROBABILITY *p, const char *tail = "0.3 0.7 0 0 0 0.1") {
  // The text record is released on return while p stays in use, so the conversion must give p
  // storage of its own. A failed ASSERT leaves just this helper, not the calling test, which then
  // goes on with an incomplete p.
  SoftAscii a;
  ASSERT_EQ(readText(a.get(), std::string("1") + kTwoClasses + tail), 0);
  ASSERT_EQ(ZARNSoftProbabilityASCIIToSoftProbability(a.get(), p), 0);
}

// The validator answers in two ways: a refusal of the data arrives through error, while an abort
// or a callback's refusal arrives as the return value. This helper returns the first. The second
// is stored in ret when given, and otherwise must be 0.
int validate(ZARN_SOFTPROBABILITY *p, ZARN_PROGRESSMONITOR *pm = NULL,
             int (*cb)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor0, int *ret = NULL) {
  // The odd starting value shows up in the expectations if the validator returns without writing
  // error.
  int error = 12345;
  int r = ZARNValidateSoftProbability(p, pm, cb, &error);
  if (ret != NULL)
    *ret = r;
  else
    EXPECT_EQ(r, 0);
  return error;
}

// Three ranges of the sum are told apart: a gap to 1 as small as 1e-7 leaves the values alone,
// gaps of 0.005 and 0.0075 are scaled away, and a gap of 0.1 is refused.
TEST(SoftProbability, GlobalPdfIsRenormalisedOnlyWhenNearlyNormalised) {
  {
    Soft p;
    makeGlobal(p.get(), "0.3 0.695 0 0 0 0.1");
    EXPECT_EQ(validate(p.get()), 0);
    // The expected values multiply by the reciprocal of the sum, because they are compared for
    // exact equality. Dividing by the sum instead could differ in the last bit.
    const real r = 1.0 / (0.3 + 0.695);
    EXPECT_EQ(p->globalPdf[0], 0.3 * r);
    EXPECT_EQ(p->globalPdf[1], 0.695 * r);
    EXPECT_NEAR(p->globalPdf[0] + p->globalPdf[1], 1.0, 1e-15);
  }
  {
    // The double sum 0.3 + 0.69 falls just below 0.99: its gap to 1 exceeds the tolerance.
    Soft p;
    makeGlobal(p.get(), "0.3 0.69 0 0 0 0.1");
    EXPECT_EQ(validate(p.get()), -1933);
  }
  {
    Soft p;
    // The sum is 1.0075 here, so the correction is also tested from above 1.
    makeGlobal(p.get(), "0.4 0.6075 0 0 0 0.1");
    EXPECT_EQ(validate(p.get()), 0);
    EXPECT_EQ(p->globalPdf[1], 0.6075 * (1.0 / (0.4 + 0.6075)));
  }
  {
    Soft p;
    // A sum of 1.0000001 counts as normalised already, and both values must come back bit for bit.
    makeGlobal(p.get(), "0.5 0.5000001 0 0 0 0.1");
    EXPECT_EQ(validate(p.get()), 0);
    EXPECT_EQ(p->globalPdf[0], 0.5);
    EXPECT_EQ(p->globalPdf[1], 0.5000001);
  }
  {
    Soft p;
    makeGlobal(p.get(), "0.3 0.6 0 0 0 0.1");
    EXPECT_EQ(validate(p.get()), -1933);
    // A refused pdf is left unscaled.
    EXPECT_EQ(p->globalPdf[0], 0.3);
  }
}

// The rows fix these rules. Methods 4 and 5 take a constant threshold of 0 or 2.5 but not -1, and
// method 4 refuses the dynamic type; method 0 wants a constant from 1e-06 to 1. Dynamic parameters
// need 0 <= M1 <= M2 < M3, positive T1 to T3, and W of magnitude at least 1e-10, of either sign.
// In the last row the thresholds are checked before the distance, so T1 is named.
TEST(SoftProbability, ValidationOfTheGlobalConstraint) {
  // pdf of the two classes, comparing method, deactivation distance, threshold type and its
  // constant or dynamic parameters (M1 M2 M3 T1 T2 T3 W)
  const struct {
    const char *tail;
    int code;
    const char *field;
  } cases[] = {
      {"0.3 0.7 0 0 0 0.1", 0, "<none>"},
      {"-0.1 1.1 0 0 0 0.1", -1931, "globalPdf[0] is -0.1"},
      {"0.5 1.2 0 0 0 0.1", -1932, "globalPdf[1] is 1.2, above 1"},
      {"nan 0.5 0 0 0 0.1", -1931, "globalPdf[0] is nan"},
      {"0.3 0.6 0 0 0 0.1", -1933, "globalPdf sums to 0.8999999999999999, not 1"},
      {"0.3 0.7 6 0 0 0.1", -1971, "comparingPdfMethod is 6"},
      {"0.3 0.7 -1 0 0 0.1", -1971, "comparingPdfMethod is -1"},
      {"0.3 0.7 4 0 0 0", 0, "<none>"},  // likelihood methods accept a threshold of 0
      {"0.3 0.7 5 0 0 2.5", 0, "<none>"},
      {"0.3 0.7 4 0 0 -1", -1981, "constantThreshold is -1"},
      {"0.3 0.7 4 0 1 1 2 3 0.5 0.4 0.3 1", -1977,
       "probabilityConstraintThresholdType is 1, with comparingPdfMethod 4"},
      {"0.3 0.7 0 0 0 0", -1981, "constantThreshold is 0, below 1e-06"},
      {"0.3 0.7 0 0 0 1.5", -1982, "constantThreshold is 1.5, above 1"},
      {"0.3 0.7 0 0 0 1", 0, "<none>"},
      {"0.3 0.7 0 -1 0 0.1", -1975, "deactivationDistance is -1"},
      {"0.3 0.7 1 0 1 1 2 3 0.5 0.4 0.3 2", 0, "<none>"},
      {"0.3 0.7 1 0 1 0 0 3 0.5 0.4 0.3 2", 0, "<none>"},  // M1 = M2 is allowed
      {"0.3 0.7 1 0 1 -1 2 3 0.5 0.4 0.3 2", -1985, "dynamicThresholdParameters[0] is -1"},  // M1 < 0
      {"0.3 0.7 1 0 1 3 2 4 0.5 0.4 0.3 2", -1985,
       "dynamicThresholdParameters[0] is 3, above dynamicThresholdParameters[1] (2)"},  // M1 > M2
      {"0.3 0.7 1 0 1 1 3 3 0.5 0.4 0.3 2", -1985,
       "dynamicThresholdParameters[1] is 3, not below dynamicThresholdParameters[2] (3)"},  // M2 = M3
      {"0.3 0.7 1 0 1 1 nan 3 0.5 0.4 0.3 2", -1985, "dynamicThresholdParameters[1] is nan"},
      {"0.3 0.7 1 0 1 1 2 3 0.5 0.4 0.3 0", -1985,
       "dynamicThresholdParameters[6] is 0, of magnitude below 1e-10"},  // W = 0
      {"0.3 0.7 1 0 1 1 2 3 0.5 0.4 0.3 -1e-11", -1985,
       "dynamicThresholdParameters[6] is -1e-11, of magnitude below 1e-10"},
      {"0.3 0.7 1 0 1 1 2 3 0.5 0.4 0.3 -0.5", 0, "<none>"},
      // a threshold of 0 would be divided by
      {"0.3 0.7 1 0 1 1 2 3 0.5 0.4 0 2", -1985, "dynamicThresholdParameters[5] is 0"},
      {"0.3 0.7 1 0 1 1 2 3 0.5 -0.1 0.3 2", -1985, "dynamicThresholdParameters[4] is -0.1"},
      {"0.3 0.7 1 0 1 1 2 3 0 0.4 0.3 2", -1985, "dynamicThresholdParameters[3] is 0"},
      // two faults: the first one the checks meet is named
      {"0.3 0.7 1 -1 1 1 2 3 0 0.4 0.3 2", -1985, "dynamicThresholdParameters[3] is 0"},
  };
  for (const auto &k : cases) {
    Soft p;
    makeGlobal(p.get(), k.tail);
    ZARNClearRefusalField();
    EXPECT_EQ(validate(p.get()), k.code) << k.tail;
    EXPECT_EQ(refusalField(k.code), k.field) << k.tail;
  }
}

// One record is damaged and repaired step by step. Each fault has to be undone before the next one
// is planted, since validation reports a single fault and an old one could hide the new.
TEST(SoftProbability, ValidationOfCountsPointersAndUsage) {
  Soft p;
  makeGlobal(p.get());
  EXPECT_EQ(validate(p.get()), 0);

  p->probabilityConstraintThresholdType = 3;
  EXPECT_EQ(validate(p.get()), -1980);
  EXPECT_EQ(refusalField(-1980), "probabilityConstraintThresholdType is 3");
  // The record was built with a constant threshold, so switching to the dynamic type leaves it
  // without the parameters that type needs.
  p->probabilityConstraintThresholdType = 1;
  EXPECT_EQ(validate(p.get()), -1999);
  EXPECT_EQ(refusalField(-1999), "dynamicThresholdParameters is not set (NULL)");
  // a wrong value met before the absent parameters is the one named
  p->comparingPdfMethod = 42;
  EXPECT_EQ(validate(p.get()), -1971);
  EXPECT_EQ(refusalField(-1971), "comparingPdfMethod is 42");
  p->comparingPdfMethod = 0;
  p->probabilityConstraintThresholdType = 0;

  // The pointer is set aside and put back afterwards, so that the record still releases the array
  // at the end.
  real *pdf = p->globalPdf;
  p->globalPdf = NULL;
  EXPECT_EQ(validate(p.get()), -1995);
  EXPECT_EQ(refusalField(-1995), "globalPdf is not set (NULL)");
  p->globalPdf = pdf;

  // A class error is passed on unchanged, named inside the classes.
  p->classOfValues->intervalSup[1][0] = 0.5;
  EXPECT_EQ(validate(p.get()), -4045);
  EXPECT_EQ(refusalField(-4045), "classOfValues.intervalInf[1][0] is 1, not below intervalSup[1][0] (0.5)");
  p->classOfValues->intervalSup[1][0] = 2.0;

  ZARN_CLASSOFVALUES *c = p->classOfValues;
  p->classOfValues = NULL;
  EXPECT_EQ(validate(p.get()), -1991);
  EXPECT_EQ(refusalField(-1991), "classOfValues is not set (NULL)");
  p->classOfValues = c;

  // 4 and -1 lie just outside the accepted usages 0 to 3.
  for (int usage : {4, -1}) {
    p->probabilityConstraintUsage = usage;
    EXPECT_EQ(validate(p.get()), -1920);
    EXPECT_EQ(refusalField(-1920), "probabilityConstraintUsage is " + std::to_string(usage));
  }
  p->probabilityConstraintUsage = 0;
  p->comparingPdfMethod = 42;  // nothing is checked for an unused constraint
  EXPECT_EQ(validate(p.get()), 0);
}

TEST(SoftProbability, AbortFlagStopsAfterTheClassCheck) {
  Soft p;
  makeGlobal(p.get());
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  // With the flag raised, validation stops early: the return value is -1000 and error is 0,
  // because nothing was found wrong with the data.
  pm.abortedJobFlag = TRUE;
  int ret;
  // Passing ret is needed here, as the helper would otherwise count the nonzero return as a
  // failure.
  int error = validate(p.get(), &pm, ZARNUpdateProgressMonitor0, &ret);
  EXPECT_EQ(ret, -1000);
  EXPECT_EQ(error, 0);
}

// A 2 x 1 x 1 image with one variable per class.
void makeLocalPdfImage(ZARN_IMAGE **out, int nvar) {
  // Both the structure and its contents are on the heap and pass to the caller, who attaches them
  // to a record or releases them.
  ZARN_IMAGE *img = (ZARN_IMAGE *)malloc(sizeof(ZARN_IMAGE));
  ZARNInitImage(img);
  ASSERT_EQ(ztest::allocImage(img, {2, 1, 1}, nvar, "p%d"), 0);
  // Equal shares make the variables sum to 1 at each node: with two variables, four values of 0.5.
  for (int i = 0; i < 2 * nvar; i++) img->var[i] = 1.0 / nvar;
  *out = img;
}

// A valid local constraint (usage 2 or 3) on two classes, radius 3 and deactivation 1.
void makeLocal(ZARN_SOFTPROBABILITY *p, int usage) {
  // The fields are set directly rather than read from text, which avoids an image file. The
  // classes, image and radius are allocated on the heap because p takes them over and its Free
  // releases them.
  p->probabilityConstraintUsage = usage;
  p->classOfValues = (ZARN_CLASSOFVALUES *)malloc(sizeof(ZARN_CLASSOFVALUES));
  ZARNInitClassOfValues(p->classOfValues);
  TextFile t(kTwoClasses);
  ASSERT_EQ(ZARNReadClassOfValues(p->classOfValues, t.f), 0);
  makeLocalPdfImage(&p->localPdfImage, 2);
  // Usage 3 is left without radius and threshold, as the rejection form does not need them.
  if (usage == 2) {
    p->localPdfSupportRadius = (real *)malloc(sizeof(real));
    p->localPdfSupportRadius[0] = 3.0;
    p->constantThreshold = 0.1;
  }
  // 1 is below the radius of 3, so the base record raises no warning.
  p->deactivationDistance = 1.0;
}

TEST(SoftProbability, ValidationOfLocalConstraints) {
  // The loop holds the checks common to both local usages; those particular to one follow after
  // it.
  for (int usage : {2, 3}) {
    Soft p;
    makeLocal(p.get(), usage);
    EXPECT_EQ(validate(p.get()), 0) << usage;

    p->deactivationDistance = -0.5;
    EXPECT_EQ(validate(p.get()), -1975) << usage;
    EXPECT_EQ(refusalField(-1975), "deactivationDistance is -0.5");
    p->deactivationDistance = 1.0;

    ZARN_IMAGE *img = p->localPdfImage;
    p->localPdfImage = NULL;
    EXPECT_EQ(validate(p.get()), -1996);
    EXPECT_EQ(refusalField(-1996), "localPdfImage is not set (NULL)");
    p->localPdfImage = img;

    // An image error is passed on unchanged, named inside the image.
    img->var[1] = NAN;
    // Values are stored variable by variable, so on this grid of two nodes index 1 is the second
    // node of the first variable.
    EXPECT_EQ(validate(p.get()), -627);
    EXPECT_EQ(refusalField(-627), "localPdfImage.var[1] is nan");
    img->var[1] = 0.5;

    ZARN_IMAGE *three;
    // This image is valid by itself, with values of 1/3, so the only fault is three variables
    // against two classes.
    makeLocalPdfImage(&three, 3);
    p->localPdfImage = three;
    EXPECT_EQ(validate(p.get()), -1941);
    EXPECT_EQ(refusalField(-1941), "localPdfImage.nvar is 3, not classOfValues.nclass (2)");
    // The original image goes back before the other is released, so p is not left pointing at
    // freed memory and frees its own image later.
    p->localPdfImage = img;
    ZARNFreeImage(three);
    free(three);
  }

  Soft p;
  makeLocal(p.get(), 2);
  p->localCurrentPdfComputation = 2;
  EXPECT_EQ(validate(p.get()), -1961);
  EXPECT_EQ(refusalField(-1961), "localCurrentPdfComputation is 2");
  p->localCurrentPdfComputation = 1;
  p->localPdfSupportRadius[0] = 0.0;
  EXPECT_EQ(validate(p.get()), -1951);
  EXPECT_EQ(refusalField(-1951), "localPdfSupportRadius[0] is 0");
  real *radius = p->localPdfSupportRadius;
  p->localPdfSupportRadius = NULL;
  EXPECT_EQ(validate(p.get()), -1997);
  EXPECT_EQ(refusalField(-1997), "localPdfSupportRadius is not set (NULL)");
  // The array still holds the 0 planted above, so the radius must be reset as well as reattached
  // before the method can be tested alone.
  p->localPdfSupportRadius = radius;
  radius[0] = 3.0;
  p->comparingPdfMethod = 9;
  EXPECT_EQ(validate(p.get()), -1971);

  Soft r;
  makeLocal(r.get(), 3);
  r->rejectionMode = 2;
  EXPECT_EQ(validate(r.get()), -1973);
  EXPECT_EQ(refusalField(-1973), "rejectionMode is 2");
  r->rejectionMode = 1;
  r->comparingPdfMethod = 9;  // not used by the rejection form
  EXPECT_EQ(validate(r.get()), 0);
}

// Adding 10 makes a call to this callback visible in nwarning; an unchanged count of 0 shows that
// it was not called.
int countingCallback(ZARN_PROGRESSMONITOR *pm) {
  pm->nwarning += 10;
  return 0;
}

// It refuses only while number 120 is in warningNumber, so a return of 77 also proves that the
// number is set before the callback runs.
int refusingCallback(ZARN_PROGRESSMONITOR *pm) { return pm->warningNumber == 120 ? 77 : 0; }

TEST(SoftProbability, DeactivationReachingTheSupportRadiusWarns) {
  Soft p;
  makeLocal(p.get(), 2);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);

  p->deactivationDistance = 2.999;
  EXPECT_EQ(validate(p.get(), &pm, ZARNUpdateProgressMonitor0), 0);
  EXPECT_EQ(pm.nwarning, 0);

  // A distance equal to the radius is enough to warn; 2.999 was not.
  p->deactivationDistance = 3.0;
  EXPECT_EQ(validate(p.get(), &pm, ZARNUpdateProgressMonitor0), 0);
  EXPECT_EQ(pm.nwarning, 1);
  EXPECT_EQ(pm.nwarningNumber, 1);
  EXPECT_EQ(pm.warningNumberList[0], 120);
  // The pending number is back at 0 after the call, while 120 stays in the list.
  EXPECT_EQ(pm.warningNumber, 0);

  int ret;
  // The warning does not make the data invalid, so error is 0, but the callback's 77 becomes the
  // validator's return value.
  EXPECT_EQ(validate(p.get(), &pm, refusingCallback, &ret), 0);
  EXPECT_EQ(ret, 77);

  // Usage 3 has no support: no warning.
  Soft r;
  makeLocal(r.get(), 3);
  r->deactivationDistance = 100.0;
  // The monitor still carries the warnings counted above, and these must be cleared for the final
  // count to be 0.
  ZARNInitProgressMonitor(&pm);
  EXPECT_EQ(validate(r.get(), &pm, countingCallback), 0);
  EXPECT_EQ(pm.nwarning, 0);
}

TEST(SoftProbability, ConversionLoadsTheLocalPdfImage) {
  ztest::ScratchDir dir;
  // The grid is 2 x 1 x 1 with the variables p0 and p1, followed by one row per node holding both
  // values.
  std::string name = dir.write("pdf.txt", "2 1 1\n2\np0\np1\n0.2 0.8\n0.5 0.5\n");
  SoftAscii a;
  ASSERT_EQ(readText(a.get(), std::string("2") + kTwoClasses + name + " 3.0 0 1 0.5 0 0.2"), 0);
  Soft p;
  ASSERT_EQ(ZARNSoftProbabilityASCIIToSoftProbability(a.get(), p.get()), 0);
  EXPECT_EQ(p->probabilityConstraintUsage, 2);
  // The classes must be a copy, since both records release their own.
  ASSERT_NE(p->classOfValues, a->classOfValues);
  EXPECT_EQ(p->classOfValues->nclass, 2);
  ASSERT_NE(p->localPdfImage, nullptr);
  EXPECT_EQ(p->localPdfImage->nvar, 2);
  // The file goes node by node but memory goes variable by variable: index 1 is p0 at the second
  // node, 0.5, and not the 0.8 that comes second in the file.
  EXPECT_EQ(p->localPdfImage->var[1], 0.5);
  EXPECT_EQ(p->localPdfSupportRadius[0], 3.0);
  EXPECT_EQ(p->comparingPdfMethod, 1);
  EXPECT_EQ(p->deactivationDistance, 0.5);
  EXPECT_EQ(p->constantThreshold, 0.2);
  EXPECT_EQ(validate(p.get()), 0);
}

TEST(SoftProbability, ConversionFailures) {
  {
    SoftAscii a;
    // Reading the text succeeds because the name is merely stored; the image file is opened during
    // conversion, where its absence gives -120.
    ASSERT_EQ(readText(a.get(), std::string("3") + kTwoClasses + "/nonexistent/dir/pdf.txt 0 0"), 0);
    Soft p;
    EXPECT_EQ(ZARNSoftProbabilityASCIIToSoftProbability(a.get(), p.get()), -120);
  }
  {
    ztest::ScratchDir dir;
    // The header announces two variables, but the file ends after the first name.
    std::string name = dir.write("bad.txt", "2 1 1\n2\np0\n");
    SoftAscii a;
    ASSERT_EQ(readText(a.get(), std::string("3") + kTwoClasses + name + " 0 0"), 0);
    Soft p;
    EXPECT_LT(ZARNSoftProbabilityASCIIToSoftProbability(a.get(), p.get()), 0);
  }
  {
    // A global pdf without classes cannot be sized.
    SoftAscii a;
    // The fields are set by hand, because the text reader takes the classes before the pdf. The
    // pdf's length is the number of classes, which a null classOfValues cannot supply.
    a->probabilityConstraintUsage = 1;
    a->globalPdf = (real *)malloc(2 * sizeof(real));
    Soft p;
    EXPECT_EQ(ZARNSoftProbabilityASCIIToSoftProbability(a.get(), p.get()), -4041);
  }
}

TEST(SoftProbability, PrintOfEachUsage) {
  Soft g;
  makeGlobal(g.get(), "0.3 0.7 4 0.5 0 0.25");
  // The prefix goes on every line that is not blank, including those of the nested classes. This
  // form ends without a newline, unlike the print of an unused constraint below.
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSoftProbability(g.get(), "> ", f), 0); }),
            "> probabilityConstraintUsage: 1 (global)\n"
            "\n"
            "> classOfValues:\n"
            ">    nclass:   2\n"
            ">       class   0: ninterval =   1, class = [  0.000000,   1.000000[\n"
            ">       class   1: ninterval =   1, class = [  1.000000,   2.000000[\n"
            "\n"
            "> globalPdf:   0.300000   0.700000\n"
            "> comparingPdfMethod: 4 MLikRsym (Mean Likelihood Ratio (over each class indicator, symmetric target interval))\n"
            "\n"
            "> deactivationDistance:   0.500000\n"
            "\n"
            "> probabilityConstraintThresholdType: 0 (constant threshold)\n"
            "> constantThreshold:   0.250000");

  Soft r;
  makeLocal(r.get(), 3);
  std::string out = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSoftProbability(r.get(), "", f), 0); });
  // Searching backwards from position 0 can match only at the start, so this checks how the output
  // begins.
  EXPECT_EQ(out.rfind("probabilityConstraintUsage: 3 (local, based on rejection)\n\nclassOfValues:\n", 0), 0u);
  EXPECT_NE(out.find("localPdfImage:\n"), std::string::npos);
  EXPECT_NE(out.find("\n\n\nrejectionMode: 0 (rejection applied first)\n\ndeactivationDistance:   1.000000\n\n"),
            std::string::npos);
  EXPECT_EQ(out.find("comparingPdfMethod"), std::string::npos);

  // A record that is only initialised has usage 0, and its print is a single line.
  Soft none;
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintSoftProbability(none.get(), "", f); }),
            "probabilityConstraintUsage: 0 (none)\n");
}

TEST(SoftProbabilityASCII, PrintMarksUnusedFields) {
  SoftAscii a;
  ASSERT_EQ(readText(a.get(), std::string("3") + kTwoClasses + "pdf.txt 1 0.5"), 0);
  std::string out = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSoftProbabilityASCII(a.get(), "", f), 0); });
  // Unlike the print of the converted record, this one keeps the fields that usage 3 does not use,
  // marking plain values as UNUSED and null pointers as NOT ALLOCATED.
  EXPECT_NE(out.find("globalPdf: NOT ALLOCATED\n\nlocalPdfImageFileName: pdf.txt\n\n"
                     "localPdfSupportRadius: NOT ALLOCATED\n\n"
                     "localCurrentPdfComputation: 0 (UNUSED)\n\n"
                     "comparingPdfMethod: 0 (UNUSED)\n\n"
                     "rejectionMode: 1 (rejection applied last)\n\n"
                     "deactivationDistance:   0.500000\n\n"
                     "probabilityConstraintThresholdType: 0 (UNUSED)\n"
                     "constantThreshold:   0.000000 (UNUSED)\n"
                     "dynamicThresholdParameters: NOT ALLOCATED\n"),
            std::string::npos)
      << out;
}

TEST(SoftProbability, FreeIgnoresNull) {
  // Both calls must return without touching the pointer, as free does in C.
  ZARNFreeSoftProbability(NULL);
  ZARNFreeSoftProbabilityASCII(NULL);
}

}  // namespace
