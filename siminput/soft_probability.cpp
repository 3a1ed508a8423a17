// Probability constraint: init, release, print, reading of the text-file block, conversion
// from the text form and validation.
#include "siminput/soft_probability.h"

#include <math.h>

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/refusal_site.hpp"
#include "core/warn.hpp"
#include "core/zarn_constants.h"
#include "siminput/record_checks.hpp"
#include "siminput/siminput_io.hpp"
#include "siminput/soft_probability_counts.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// The texts begin with a blank because they are printed directly behind the number. The default
// case matters: prints also run on records that were not validated, where any int may be stored.
const char *usageText(int usage) {
  switch (usage) {
    case 0: return " (none)";
    case 1: return " (global)";
    case 2: return " (local, using support)";
    case 3: return " (local, based on rejection)";
    default: return " (unknown)";
  }
}

const char *currentPdfText(int mode) {
  switch (mode) {
    case 0: return " (\"COMPLETE\" mode)";
    case 1: return " (\"APPROXIMATE\" mode)";
    default: return " (unknown)";
  }
}

const char *methodText(int method) {
  switch (method) {
    case 0: return " (MAE (Mean Absolute Error))";
    case 1: return " (RMSE (Root Mean Squared Error))";
    case 2: return " (KLD (Kullback Leibler Divergence))";
    case 3: return " (JSD (Jensen-Shannon Divergence))";
    case 4: return " MLikRsym (Mean Likelihood Ratio (over each class indicator, symmetric target interval))";
    case 5: return " MLikRopt (Mean Likelihood Ratio (over each class indicator, optimal target interval))";
    default: return " (unknown)";
  }
}

const char *rejectionText(int mode) {
  switch (mode) {
    case 0: return " (rejection applied first)";
    case 1: return " (rejection applied last)";
    default: return " (unknown)";
  }
}

const char *thresholdTypeText(int type) {
  switch (type) {
    case 0: return " (constant threshold)";
    case 1: return " (dynamic threshold)";
    default: return " (unknown)";
  }
}

// Usages 1 and 2 compare pdfs, so they alone have a comparing method and a threshold. Reading and
// both prints decide through this test which of those fields apply; the validation reaches the
// same split by returning early for usage 3.
bool usesComparison(int usage) { return usage == 1 || usage == 2; }

// The class list behind its heading, or the not-allocated line; a failing class print does
// not stop the record's print.
void printClasses(ZARN_CLASSOFVALUES *c, const char *prefix, const char *sub, FILE *f) {
  if (c == NULL) {
    fprintf(f, "%sclassOfValues: NOT ALLOCATED\n", prefix);
    return;
  }
  fprintf(f, "%sclassOfValues:\n", prefix);
  ZARNPrintClassOfValues(c, sub, f);
}

// The global pdf values behind "globalPdf:", one per class, without the final newline.
void printGlobalPdfValues(ZARN_CLASSOFVALUES *c, const real *pdf, FILE *f) {
  if (c == NULL) {
    fputs(" NUMBER OF CLASSES NOT DEFINED", f);
    return;
  }
  // The number of values comes from the class list, not from the pdf. Callers test pdf for NULL
  // first and have run recordCounts on the record.
  for (int k = 0; k < c->nclass; k++) fprintf(f, " %10.6f", pdf[k]);
}

// Ends its own line in both branches, unlike printGlobalPdfValues, which leaves the newline to its
// caller.
void printDynamicParameters(const real *dyn, const char *prefix, FILE *f) {
  if (dyn == NULL) {
    fprintf(f, "%sdynamicThresholdParameters: NOT ALLOCATED\n", prefix);
    return;
  }
  fprintf(f, "%sdynamicThresholdParameters: ", prefix);
  for (int k = 0; k < ZARN_NDYNAMICTHRESHOLDPARAMETERS; k++) fprintf(f, " %10.6f", dyn[k]);
  fputc('\n', f);
}

// The local pdf image of each form: the image itself or its file name.
void clearLocalPdf(ZARN_SOFTPROBABILITY *p) { p->localPdfImage = NULL; }
// The two record forms name this one field differently. Overloading on the record type lets
// initRecord serve both.
void clearLocalPdf(ZARN_SOFTPROBABILITYASCII *p) { p->localPdfImageFileName = NULL; }

// Empties a record or its text form.
template <class R>
void initRecord(R *p) {
  // Pointers are overwritten, not released, so a record that still owns arrays must go through its
  // Free function, which ends with this step.
  if (p == NULL) return;
  p->probabilityConstraintUsage = 0;
  p->classOfValues = NULL;
  p->globalPdf = NULL;
  clearLocalPdf(p);
  p->localPdfSupportRadius = NULL;
  p->localCurrentPdfComputation = 0;
  p->comparingPdfMethod = 0;
  p->rejectionMode = 0;
  p->deactivationDistance = 0.0;
  p->probabilityConstraintThresholdType = 0;
  p->constantThreshold = 0.0;
  p->dynamicThresholdParameters = NULL;
}

// 0, or the code of the first value of the global pdf of nclass classes that is refused,
// recorded with its name: each probability within [0, 1], then their sum near enough 1.
int globalPdfRefusal(const real *pdf, int nclass) {
  // The pointer is tested here because only usage 1 needs a global pdf; for other usages a NULL
  // one is acceptable.
  if (pdf == NULL) return refuse(-kErrProbabilityConstraintNullPointerGlobal, "globalPdf", kNotSet);
  // Comparisons written so that a NaN probability is refused.
  for (int k = 0; k < nclass; k++) {
    if (!(pdf[k] >= 0.0))
      return refuse(-kErrProbabilityConstraintInvalidGlobalPdfValueLess0, {"globalPdf", k}, "is %s",
                    RealText(pdf[k]).s);
    // A NaN has already been refused by the negated test above, so a plain comparison is enough
    // here.
    if (pdf[k] > 1.0)
      return refuse(-kErrProbabilityConstraintInvalidGlobalPdfValueGreater1, {"globalPdf", k}, "%s",
                    BoundText(pdf[k], "above", 1.0).s);
  }
  // The sum is taken only after each value is known to lie within [0, 1], so it is finite and a
  // bad value is reported by its own index rather than as a bad sum.
  real s = 0.0;
  for (int k = 0; k < nclass; k++) s += pdf[k];
  // This tolerance decides refusal only. A sum that is accepted but still off by more than
  // ZARN_EPSILON_SOFT is corrected later by normaliseGlobalPdf.
  if (fabs(s - 1.0) > ZARN_TOLEREANCE_ON_SUM_SOFT_PROBABILITY)
    return refuse(-kErrProbabilityConstraintInvalidGlobalPdfSum, "globalPdf", "sums to %s, not 1", RealText(s).s);
  return 0;
}

// The completion of a global pdf that globalPdfRefusal passes: a sum off 1 by more than the
// rounding is renormalised in place.
void normaliseGlobalPdf(real *pdf, int nclass) {
  // Relies on the earlier check for a sum that can be divided by. For example 0.5 and 0.499 sum to
  // 0.999; if that is accepted and off by more than ZARN_EPSILON_SOFT, both are multiplied by 1 /
  // 0.999 and become about 0.5005 and 0.4995.
  real s = 0.0;
  for (int k = 0; k < nclass; k++) s += pdf[k];
  if (fabs(s - 1.0) > ZARN_EPSILON_SOFT) {
    const real r = 1.0 / s;
    for (int k = 0; k < nclass; k++) pdf[k] *= r;
  }
}

// 0, or the code of the dynamic threshold d = (M1, M2, M3, T1, T2, T3, W) when it is refused,
// recorded with the parameter: 0 <= M1 <= M2 < M3 and |W| >= 1e-10, then T1, T2 and T3 above 0.
int dynamicThresholdRefusal(const real *d) {
  const char *const name = "dynamicThresholdParameters";
  if (d == NULL) return refuse(-kErrProbabilityConstraintNullPointerDynamic, name, kNotSet);
  const int code = -kErrProbabilityConstraintInvalidParametersDynamic;
  // T1, T2 and T3 sit at indices 3 to 5, between M3 and W, and are read straight from d in the
  // last loop.
  const real m1 = d[0], m2 = d[1], m3 = d[2], w = d[6];
  if (!(m1 >= 0.0)) return refuse(code, {name, 0}, "is %s", RealText(m1).s);
  // NaN is tested apart from the order. Otherwise the negated comparison below would also fail for
  // a NaN M2, but would report it under index 0, the entry of M1.
  if (isnan(m2)) return refuse(code, {name, 1}, "is %s", RealText(m2).s);
  if (!(m1 <= m2))
    return refuse(code, {name, 0}, "is %s, above dynamicThresholdParameters[1] (%s)", RealText(m1).s, RealText(m2).s);
  if (isnan(m3)) return refuse(code, {name, 2}, "is %s", RealText(m3).s);
  // The order is strict here, while M1 may equal M2: (0.1, 0.1, 0.3) passes and (0.1, 0.3, 0.3) is
  // refused under index 1.
  if (!(m2 < m3))
    return refuse(code, {name, 1}, "is %s, not below dynamicThresholdParameters[2] (%s)", RealText(m2).s,
                  RealText(m3).s);
  if (isnan(w)) return refuse(code, {name, 6}, "is %s", RealText(w).s);
  // Only the magnitude counts, so W may be negative: -2 passes and 1e-12 is refused.
  if (!(fabs(w) >= 1e-10)) return refuse(code, {name, 6}, "is %s, of magnitude below 1e-10", RealText(w).s);
  // The kernel divides by the threshold reached at a node, which lies between T1, T2 and
  // T3: a threshold of 0 or below is refused.
  for (int k = 3; k < 6; k++)
    if (!(d[k] > 0.0)) return refuse(code, {name, k}, "is %s", RealText(d[k]).s);
  return 0;
}

}  // namespace

// The read-only check of a probability constraint; its validation completes the global pdf after it.
int zarn::detail::softProbabilityRefusal(const ZARN_SOFTPROBABILITY &p, const ZARN_PROGRESSMONITOR *pm, int *failure) {
  // Two results leave this function. The return value is the refusal code of the record, while
  // *failure receives the code of an abort. An abort returns 0 with *failure set, so the caller
  // must look at both before it treats the record as accepted, and must set *failure to 0
  // beforehand because early returns do not write it.
  const int usage = p.probabilityConstraintUsage;
  // An unused constraint is accepted whatever its other fields hold; none of them is looked at.
  if (usage == 0) return 0;
  if (usage < 1 || usage > 3)
    return refuse(-kErrProbabilityConstraintInvalidIntegerUsage, "probabilityConstraintUsage", "is %d", usage);
  const ZARN_CLASSOFVALUES *c = p.classOfValues;
  if (c == NULL) return refuse(-kErrProbabilityConstraintNullPointerClass, "classOfValues", kNotSet);
  {
    // The scope is confined to these braces so that it covers only refusals raised inside the
    // class list check. The later ones spell out the full path, as in "classOfValues.nclass".
    FieldScope classes("classOfValues");
    if (int e = classOfValuesRefusal(*c)) return e;
  }
  // The abort test follows a check whose cost can grow with the data; here the class list, further
  // down the image.
  if ((*failure = aborted(pm)) != 0) return 0;
  const int nclass = c->nclass;
  // The class count is bounded before the pdf checks below use it as an array length or compare it
  // with the image.
  if (nclass < ZARN_MIN_SOFT_PROBABILITY_NCLASS)
    return refuse(-kErrProbabilityConstraintInvalidNumberClassSmall, "classOfValues.nclass", "is %d", nclass);
  if (nclass > ZARN_MAX_SOFT_PROBABILITY_NCLASS)
    return refuse(-kErrProbabilityConstraintInvalidNumberClassLarge, "classOfValues.nclass", "is %d, above %d", nclass,
                  ZARN_MAX_SOFT_PROBABILITY_NCLASS);
  // Has to precede globalPdfRefusal, which walks the pdf by nclass and has no means of its own to
  // tell how long the array is.
  if (int e = ZARN_CHECK_COUNTS(ZARN_SOFT_PROBABILITY_COUNTS, p, Nulls::kept)) return e;

  if (usage == 1) {
    if (int e = globalPdfRefusal(p.globalPdf, nclass)) return e;
  } else {
    // Usages 2 and 3 both work from a local pdf image; they part after the image checks.
    if (p.localPdfImage == NULL)
      return refuse(-kErrProbabilityConstraintNullPointerLocalImage, "localPdfImage", kNotSet);
    {
      FieldScope image("localPdfImage");
      int e = 0;
      // The refusal of the image arrives through e. The image is validated before its nvar is read
      // below.
      ZARNValidateImage(p.localPdfImage, 0, &e);
      if (e) return e;
    }
    if ((*failure = aborted(pm)) != 0) return 0;
    // The image carries one variable per class: with 3 classes, an image of 2 variables is refused
    // even if it is valid in itself.
    if (p.localPdfImage->nvar != nclass)
      return refuse(-kErrProbabilityConstraintInvalidNumberVariable, "localPdfImage.nvar",
                    "is %d, not classOfValues.nclass (%d)", p.localPdfImage->nvar, nclass);
    if (usage == 3) {
      if (p.rejectionMode != 0 && p.rejectionMode != 1)
        return refuse(-kErrProbabilityConstraintInvalidIntegerRejection, "rejectionMode", "is %d", p.rejectionMode);
      // Usage 3 returns before the common test at the end of the function, so it needs its own
      // test of the distance. The negated form refuses NaN as well as negative values; 0 is
      // accepted.
      if (!(p.deactivationDistance >= 0.0))
        return refuse(-kErrProbabilityConstraintInvalidDeactivationDistance, "deactivationDistance", "is %s",
                      RealText(p.deactivationDistance).s);
      // Rejection uses no support radius, comparing method or threshold, so those fields may hold
      // anything for usage 3.
      return 0;
    }
    if (p.localPdfSupportRadius == NULL)
      return refuse(-kErrProbabilityConstraintNullPointerLocalSupport, "localPdfSupportRadius", kNotSet);
    // Only the first element is used. A radius of 0 is refused, unlike a deactivation distance of
    // 0, and the negated form also refuses NaN.
    if (!(p.localPdfSupportRadius[0] > 0.0))
      return refuse(-kErrProbabilityConstraintInvalidSupportRadius, {"localPdfSupportRadius", 0}, "is %s",
                    RealText(p.localPdfSupportRadius[0]).s);
    if (p.localCurrentPdfComputation != 0 && p.localCurrentPdfComputation != 1)
      return refuse(-kErrProbabilityConstraintInvalidIntegerLocal, "localCurrentPdfComputation", "is %d",
                    p.localCurrentPdfComputation);
  }

  const int method = p.comparingPdfMethod;
  const int type = p.probabilityConstraintThresholdType;
  // From here on only usages 1 and 2 remain. The method is checked before the threshold because it
  // decides which threshold types and bounds are allowed.
  if (method < 0 || method > 5)
    return refuse(-kErrProbabilityConstraintInvalidIntegerComparing, "comparingPdfMethod", "is %d", method);
  if (method == 4 || method == 5) {
    // Methods 4 and 5 accept a constant threshold only, so type 1 is refused here although it is
    // valid for methods 0 to 3.
    if (type != 0)
      return refuse(-kErrProbabilityConstraintInvalidTypeThresholdSelected, "probabilityConstraintThresholdType",
                    "is %d, with comparingPdfMethod %d", type, method);
    // For these two methods the threshold has a lower bound of 0 and no upper one; the minimum and
    // maximum constants below apply to methods 0 to 3.
    if (!(p.constantThreshold >= 0.0))
      return refuse(-kErrProbabilityConstraintInvalidConstantThresholdSmall, "constantThreshold", "is %s",
                    RealText(p.constantThreshold).s);
  } else if (type == 0) {
    // The negated test refuses NaN, so the comparison with the maximum that follows only sees
    // ordinary values. Both bounds themselves are accepted.
    if (!(p.constantThreshold >= ZARN_MIN_PROBABILITY_CONSTRAINT_CONSTANT_THRESHOLD))
      return refuse(-kErrProbabilityConstraintInvalidConstantThresholdSmall, "constantThreshold", "%s",
                    BoundText(p.constantThreshold, "below", ZARN_MIN_PROBABILITY_CONSTRAINT_CONSTANT_THRESHOLD).s);
    if (p.constantThreshold > ZARN_MAX_PROBABILITY_CONSTRAINT_CONSTANT_THRESHOLD)
      return refuse(-kErrProbabilityConstraintInvalidConstantThresholdLarge, "constantThreshold", "%s",
                    BoundText(p.constantThreshold, "above", ZARN_MAX_PROBABILITY_CONSTRAINT_CONSTANT_THRESHOLD).s);
  } else if (type == 1) {
    if (int e = dynamicThresholdRefusal(p.dynamicThresholdParameters)) return e;
  } else {
    return refuse(-kErrProbabilityConstraintInvalidTypeThreshold, "probabilityConstraintThresholdType", "is %d", type);
  }
  // Reached by usages 1 and 2 after the threshold checks, so a record with both a bad threshold
  // and a bad distance reports the threshold.
  if (!(p.deactivationDistance >= 0.0))
    return refuse(-kErrProbabilityConstraintInvalidDeactivationDistance, "deactivationDistance", "is %s",
                  RealText(p.deactivationDistance).s);
  return 0;
}

extern "C" {

void ZARNInitSoftProbability(ZARN_SOFTPROBABILITY *p) { initRecord(p); }

void ZARNInitSoftProbabilityASCII(ZARN_SOFTPROBABILITYASCII *p) { initRecord(p); }

// Releases what the record owns but not the record itself. Fields that are records with members go
// through releaseRecord, plain arrays through release. A partly filled record can be passed,
// provided it was initialised, since unset pointers are then NULL.
void ZARNFreeSoftProbability(ZARN_SOFTPROBABILITY *p) {
  if (p == NULL) return;
  releaseRecord(&p->classOfValues, ZARNFreeClassOfValues);
  release(&p->globalPdf);
  releaseRecord(&p->localPdfImage, ZARNFreeImage);
  release(&p->localPdfSupportRadius);
  release(&p->dynamicThresholdParameters);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitSoftProbability(p);
}

// Follows ZARNFreeSoftProbability, except that the local pdf is held as a file name, a plain
// buffer, instead of an image.
void ZARNFreeSoftProbabilityASCII(ZARN_SOFTPROBABILITYASCII *p) {
  if (p == NULL) return;
  releaseRecord(&p->classOfValues, ZARNFreeClassOfValues);
  release(&p->globalPdf);
  release(&p->localPdfImageFileName);
  release(&p->localPdfSupportRadius);
  release(&p->dynamicThresholdParameters);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitSoftProbabilityASCII(p);
}

// Prints only the fields that the usage calls for, in contrast to the print of the text form. It
// does not validate: unknown codes are labelled as such and missing arrays get a line saying so.
int ZARNPrintSoftProbability(ZARN_SOFTPROBABILITY *p, const char *prefix, FILE *f) {
  RefusalCall call;
  if (p == NULL || f == NULL) return -kErrMemoryNotAllocated;
  // printedRows runs only when recordCounts returned 0, and e carries the code of whichever
  // failed. Nothing has been written to f at this point.
  if (int e = recordCounts(*p, Nulls::kept); e != 0 || (e = printedRows(*p)) != 0) return e;
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  // From here prefix can go to %s directly; a NULL one has become an empty text.
  prefix = safePrefix(prefix);
  const char *s = sub.get();
  const int usage = p->probabilityConstraintUsage;

  fprintf(f, "%sprobabilityConstraintUsage: %d%s\n", prefix, usage, usageText(usage));
  // An unused constraint is a single line, with no blank line after it.
  if (usage == 0) return 0;
  fputc('\n', f);
  printClasses(p->classOfValues, prefix, s, f);
  fputc('\n', f);

  if (usage == 2 || usage == 3) {
    if (p->localPdfImage == NULL) {
      fprintf(f, "%slocalPdfImage: NOT ALLOCATED\n", prefix);
    } else {
      fprintf(f, "%slocalPdfImage:\n", prefix);
      // Unlike a failing class list, a failing image print ends the print of the record and
      // returns its code.
      err = ZARNPrintImage(p->localPdfImage, sub.get(), f);
      if (err) return err;
    }
    fputc('\n', f);
    // Usage 3 has the image in common with usage 2 but neither a support radius nor a current pdf
    // mode.
    if (usage == 2) {
      if (p->localPdfSupportRadius == NULL)
        fprintf(f, "%slocalPdfSupportRadius: NOT ALLOCATED\n", prefix);
      else
        fprintf(f, "%slocalPdfSupportRadius: %10.6f\n", prefix, p->localPdfSupportRadius[0]);
      fprintf(f, "%slocalCurrentPdfComputation: %1d%s\n", prefix, p->localCurrentPdfComputation,
              currentPdfText(p->localCurrentPdfComputation));
    }
  } else if (usage == 1) {
    fprintf(f, "%sglobalPdf:", prefix);
    if (p->globalPdf == NULL)
      fputs(" NOT ALLOCATED", f);
    else
      printGlobalPdfValues(p->classOfValues, p->globalPdf, f);
  }
  // For usage 1 this ends the globalPdf line, which the code above leaves open in each case. For
  // the other usages it adds a blank line.
  fputc('\n', f);

  if (usesComparison(usage)) {
    fprintf(f, "%scomparingPdfMethod: %1d%s\n", prefix, p->comparingPdfMethod, methodText(p->comparingPdfMethod));
    fputc('\n', f);
  }
  if (usage == 3) {
    fprintf(f, "%srejectionMode: %1d%s\n", prefix, p->rejectionMode, rejectionText(p->rejectionMode));
    fputc('\n', f);
  }
  // Common to all usages except 0, so it stands outside the usage tests.
  fprintf(f, "%sdeactivationDistance: %10.6f\n", prefix, p->deactivationDistance);
  fputc('\n', f);
  if (usesComparison(usage)) {
    // A type other than 0 or 1 shows its number as unknown and no threshold, since neither form
    // can be chosen.
    const int type = p->probabilityConstraintThresholdType;
    fprintf(f, "%sprobabilityConstraintThresholdType: %1d%s\n", prefix, type, thresholdTypeText(type));
    // The constant threshold line is ended by the caller's newline.
    if (type == 0)
      fprintf(f, "%sconstantThreshold: %10.6f", prefix, p->constantThreshold);
    else if (type == 1)
      printDynamicParameters(p->dynamicThresholdParameters, prefix, f);
  }
  return 0;
}

// Prints each field whatever the usage, so that the whole text form can be inspected. Most scalars
// that the usage does not need carry the unused mark instead of their explanation.
int ZARNPrintSoftProbabilityASCII(ZARN_SOFTPROBABILITYASCII *p, const char *prefix, FILE *f) {
  RefusalCall call;
  if (p == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*p, Nulls::kept); e != 0 || (e = printedRows(*p)) != 0) return e;
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  prefix = safePrefix(prefix);
  const int usage = p->probabilityConstraintUsage;
  const char *unused = " (UNUSED)";

  fprintf(f, "%sprobabilityConstraintUsage: %d%s\n\n", prefix, usage, usageText(usage));
  printClasses(p->classOfValues, prefix, sub.get(), f);
  fputc('\n', f);
  // Tested without regard to usage: a pdf that is set is shown even when the usage is not 1.
  if (p->globalPdf == NULL) {
    fprintf(f, "%sglobalPdf: NOT ALLOCATED\n\n", prefix);
  } else {
    fprintf(f, "%sglobalPdf:", prefix);
    printGlobalPdfValues(p->classOfValues, p->globalPdf, f);
    fputs("\n\n", f);
  }
  if (p->localPdfImageFileName == NULL)
    fprintf(f, "%slocalPdfImageFileName: NOT ALLOCATED\n\n", prefix);
  else
    fprintf(f, "%slocalPdfImageFileName: %s\n\n", prefix, p->localPdfImageFileName);
  if (p->localPdfSupportRadius == NULL)
    fprintf(f, "%slocalPdfSupportRadius: NOT ALLOCATED\n\n", prefix);
  else
    fprintf(f, "%slocalPdfSupportRadius: %10.6f\n\n", prefix, p->localPdfSupportRadius[0]);
  // The mode is explained only for usage 2. Otherwise the mark takes the place of the explanation,
  // so a leftover 0 is not presented as a chosen mode.
  fprintf(f, "%slocalCurrentPdfComputation: %1d%s\n\n", prefix, p->localCurrentPdfComputation,
          usage == 2 ? currentPdfText(p->localCurrentPdfComputation) : unused);
  fprintf(f, "%scomparingPdfMethod: %1d%s\n\n", prefix, p->comparingPdfMethod,
          usesComparison(usage) ? methodText(p->comparingPdfMethod) : unused);
  fprintf(f, "%srejectionMode: %1d%s\n\n", prefix, p->rejectionMode,
          usage == 3 ? rejectionText(p->rejectionMode) : unused);
  // The distance applies to each constraint in use, so it is marked only when usage is below 1.
  fprintf(f, "%sdeactivationDistance: %10.6f%s\n\n", prefix, p->deactivationDistance, usage < 1 ? unused : "");
  const int type = p->probabilityConstraintThresholdType;
  fprintf(f, "%sprobabilityConstraintThresholdType: %1d%s\n", prefix, type,
          usesComparison(usage) ? thresholdTypeText(type) : unused);
  // The constant threshold counts only when the usage compares pdfs and the type is 0; with usage
  // 1 and type 1 it is marked unused.
  fprintf(f, "%sconstantThreshold: %10.6f%s\n", prefix, p->constantThreshold,
          usesComparison(usage) && type == 0 ? "" : unused);
  printDynamicParameters(p->dynamicThresholdParameters, prefix, f);
  return 0;
}

// Reads the block in a fixed order: usage, classes, global pdf or image name, the local settings
// of usage 2, comparing method or rejection mode, deactivation distance, then the threshold. The
// record should come in initialised, because pointers are overwritten. On an error it keeps what
// was read so far, and the caller releases it with ZARNFreeSoftProbabilityASCII.
int ZARNReadSoftProbabilityASCII(ZARN_SOFTPROBABILITYASCII *p, FILE *f) {
  RefusalCall call;
  if (p == NULL || f == NULL) return -kErrMemoryNotAllocated;
  int usage;
  if (!readIntItem(f, &usage)) return -kErrReadingSoftProbabilityAsciiProbabilityUsage;
  // Stored before it is judged, so after an error the record shows the number that was read.
  p->probabilityConstraintUsage = usage;
  // A usage of 0 ends the block, so nothing more is taken from the stream.
  if (usage == 0) return 0;

  // The new list is attached to the record before it is filled, so a failure while reading the
  // classes still leaves it to be released with the record.
  int err = newRecord(&p->classOfValues, ZARNInitClassOfValues);
  if (err) return err;
  err = ZARNReadClassOfValues(p->classOfValues, f);
  if (err) return err;

  if (usage == 1) {
    // The class list just read fixes how many values follow: 3 classes mean exactly 3 reals. It
    // therefore has to come first.
    const int n = p->classOfValues->nclass;
    p->globalPdf = allocClearedArray<real>(n, &err);
    if (err) return err;
    for (int k = 0; k < n; k++)
      if (!readRealItem(f, &p->globalPdf[k])) return -kErrReadingSoftProbabilityAsciiGlobal;
  } else if (usage == 2 || usage == 3) {
    p->localPdfImageFileName = allocClearedArray<char>(ZARN_FILENAME_LENGTH, &err);
    if (err) return err;
    p->localPdfImageFileName[0] = '\0';
    // The size passed includes the terminator, so a name may have up to ZARN_FILENAME_LENGTH - 1
    // characters. A longer one gets its own code instead of being cut.
    WordStatus st = readWordItem(f, p->localPdfImageFileName, ZARN_FILENAME_LENGTH);
    if (st == WordStatus::missing) return -kErrReadingSoftProbabilityAsciiLocalPdfImage;
    if (st == WordStatus::tooLong) return -kErrReadingSoftProbabilityAsciiLocalPdfImageTooLong;
  } else {
    // An unknown usage is refused only here, after the class list has been consumed from the
    // stream.
    return -kErrReadingSoftProbabilityAsciiProbabilityUsageUnknown;
  }

  if (usage == 2) {
    p->localPdfSupportRadius = allocClearedArray<real>(1, &err);
    if (err) return err;
    if (!readRealItem(f, p->localPdfSupportRadius)) return -kErrReadingSoftProbabilityAsciiLocalPdfSupport;
    if (!readIntItem(f, &p->localCurrentPdfComputation)) return -kErrReadingSoftProbabilityAsciiLocalCurrent;
  }
  // The usage is tested first, so the short circuit leaves the stream untouched when the item is
  // not part of the block. Reading it regardless would shift all later items by one.
  if (usesComparison(usage) && !readIntItem(f, &p->comparingPdfMethod))
    return -kErrReadingSoftProbabilityAsciiComparing;
  if (usage == 3 && !readIntItem(f, &p->rejectionMode)) return -kErrReadingSoftProbabilityAsciiRejection;
  if (!readRealItem(f, &p->deactivationDistance)) return -kErrReadingSoftProbabilityAsciiDeactivation;
  // For usage 3 the block ends with the deactivation distance.
  if (!usesComparison(usage)) return 0;

  if (!readIntItem(f, &p->probabilityConstraintThresholdType))
    return -kErrReadingSoftProbabilityAsciiProbabilityThreshold;
  // The type decides what follows: one real for 0, ZARN_NDYNAMICTHRESHOLDPARAMETERS reals for 1.
  // With any other type the length of the rest is unknown, so reading stops with an error.
  if (p->probabilityConstraintThresholdType == 0) {
    if (!readRealItem(f, &p->constantThreshold)) return -kErrReadingSoftProbabilityAsciiConstant;
  } else if (p->probabilityConstraintThresholdType == 1) {
    p->dynamicThresholdParameters = allocClearedArray<real>(ZARN_NDYNAMICTHRESHOLDPARAMETERS, &err);
    if (err) return err;
    for (int k = 0; k < ZARN_NDYNAMICTHRESHOLDPARAMETERS; k++)
      if (!readRealItem(f, &p->dynamicThresholdParameters[k])) return -kErrReadingSoftProbabilityAsciiDynamic;
  } else {
    return -kErrReadingSoftProbabilityAsciiProbabilityThresholdUnknown;
  }
  return 0;
}

// Makes p independent of a: arrays are copied and the image is loaded from the named file. Values
// are not judged here; that is left to ZARNValidateSoftProbability. p should be initialised and
// empty, since its pointers are overwritten, and after a failure it holds the parts converted so
// far for the caller to free.
int ZARNSoftProbabilityASCIIToSoftProbability(ZARN_SOFTPROBABILITYASCII *a, ZARN_SOFTPROBABILITY *p) {
  RefusalCall call;
  if (a == NULL || p == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*a, Nulls::kept)) return e;
  int err;
  p->probabilityConstraintUsage = a->probabilityConstraintUsage;
  // Copied first because the length of the global pdf is taken from the class list in p.
  if (a->classOfValues != NULL) {
    err = newRecord(&p->classOfValues, ZARNInitClassOfValues);
    if (err) return err;
    err = ZARNCopyClassOfValues(p->classOfValues, a->classOfValues);
    if (err) return err;
  }
  if (a->globalPdf != NULL) {
    // A global pdf without a class list has no known length. n is then 0 and the conversion is
    // refused before copyArray is reached.
    const int n = p->classOfValues != NULL ? p->classOfValues->nclass : 0;
    if (n <= 0) return -kErrClassValuesInvalidNumberClassSmall;
    err = copyArray(&p->globalPdf, a->globalPdf, n);
    if (err) return err;
  }
  if (a->localPdfImageFileName != NULL) {
    // The image belongs to p before the file is opened, so both a file that cannot be opened and a
    // failed read leave it to be freed with p.
    err = newRecord(&p->localPdfImage, ZARNInitImage);
    if (err) return err;
    // The stream closes when this block is left, also on the two error returns below.
    InputFile in(a->localPdfImageFileName);
    if (in.get() == NULL) return -kErrLocalPdfImageFileCan;
    err = ZARNReadImage(p->localPdfImage, 0, in.get());
    if (err) return err;
  }
  if (a->localPdfSupportRadius != NULL) {
    // The support radius is an array of a single element, which is why the count is 1.
    err = copyArray(&p->localPdfSupportRadius, a->localPdfSupportRadius, 1);
    if (err) return err;
  }
  p->localCurrentPdfComputation = a->localCurrentPdfComputation;
  p->comparingPdfMethod = a->comparingPdfMethod;
  p->rejectionMode = a->rejectionMode;
  p->deactivationDistance = a->deactivationDistance;
  p->probabilityConstraintThresholdType = a->probabilityConstraintThresholdType;
  p->constantThreshold = a->constantThreshold;
  if (a->dynamicThresholdParameters != NULL) {
    err = copyArray(&p->dynamicThresholdParameters, a->dynamicThresholdParameters, ZARN_NDYNAMICTHRESHOLDPARAMETERS);
    if (err) return err;
  }
  return 0;
}

// The return value reports missing arguments, an abort or the result of issuing the warning, while
// *error receives the refusal of the record. A refused record therefore returns 0 with *error set,
// and a caller has to test both.
int ZARNValidateSoftProbability(ZARN_SOFTPROBABILITY *p, ZARN_PROGRESSMONITOR *progressMonitor,
                                int (*callback)(ZARN_PROGRESSMONITOR *), int *error) {
  RefusalCall call;
  if (p == NULL || error == NULL) return -kErrMemoryNotAllocated;
  int failure = 0;
  *error = softProbabilityRefusal(*p, progressMonitor, &failure);
  // Stops before the record is changed: an aborted or refused record keeps its global pdf as it
  // was given.
  if (failure != 0 || *error != 0) return failure;
  // The one step that modifies p. The check has already established that the pdf and the class
  // list exist and that the sum is close to 1.
  if (p->probabilityConstraintUsage == 1) normaliseGlobalPdf(p->globalPdf, p->classOfValues->nclass);
  // The radius can be read because the check refuses usage 2 without one. A radius of 10 with a
  // distance of 10 or 12 brings the warning, a distance of 9 does not; the record stays accepted
  // either way.
  if (p->probabilityConstraintUsage == 2 && p->deactivationDistance >= p->localPdfSupportRadius[0])
    return issueWarning(progressMonitor, callback, kWarnUseLocalProbabilityConstraintDeactivation);
  return 0;
}

}  // extern "C"
