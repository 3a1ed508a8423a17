// Pyramid parameter records: init, release, copy, print, reading of the text-file blocks,
// conversion of the general text form with its default factors, and validation.
#include "siminput/pyramid_parameters.h"

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/pyramid_default_factors.hpp"
#include "siminput/pyramid_parameters_checks.hpp"
#include "siminput/pyramid_parameters_counts.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Indexed by the numeric value of the simulation mode: the reader turns the index found by
// findKeyword straight into the mode and the print looks the mode up here, so the order must
// follow the enum values 0 to 3.
const char *const simModeKeyword[] = {"PYRAMID_SIM_NONE", "PYRAMID_SIM_HIERARCHICAL",
                                      "PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION",
                                      "PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE"};

// Indexed by the numeric value of the pyramid type, in both directions as for the simulation
// modes: the reader casts the index found, and the print accepts types 0 to 4 as an index.
const char *const typeKeyword[] = {"PYRAMID_NONE", "PYRAMID_CONTINUOUS", "PYRAMID_CATEGORICAL_AUTO",
                                   "PYRAMID_CATEGORICAL_CUSTOM", "PYRAMID_CATEGORICAL_TO_CONTINUOUS"};

// One factor array of the general record: its setting keywords in the text form (default,
// manual), its name and print heading, and its reading codes.
struct FactorKind {
  // Index 0 is the default rule and index 1 the manual factors; the index found when reading is
  // stored as the setting mode, so swapping the two would invert the meaning of every text record.
  const char *keyword[2];
  const char *settingName;
  const char *heading;
  // keywordError answers a setting word that is absent or matches neither keyword, valueError a
  // manual factor that cannot be read.
  int keywordError;
  int valueError;
};

const FactorKind neighborKind = {
    {"PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT", "PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL"},
    "factorNneighboringNodeSettingMode",
    "Pyramid factor for maximal number of neighboring nodes (factorNneighboringNode):",
    -kErrPyramidGeneralParametersReadingSettingMaximalNumber,
    -kErrPyramidGeneralParametersReadingFactorMaximalNumber};
const FactorKind thresholdKind = {
    {"PYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT", "PYRAMID_THRESHOLD_ADAPTING_FACTOR_MANUAL"},
    "factorDistanceThresholdSettingMode",
    "Pyramid factor for distance threshold (factorDistanceThreshold):",
    -kErrPyramidGeneralParametersReadingSettingDistance,
    -kErrPyramidGeneralParametersReadingFactorDistance};
const FactorKind scanKind = {
    {"PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_DEFAULT", "PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_MANUAL"},
    "factorMaxScanFractionSettingMode",
    "Pyramid factor for maximal scan fraction (factorMaxScanFraction):",
    -kErrPyramidGeneralParametersReadingSettingMaximalScan,
    -kErrPyramidGeneralParametersReadingFactorMaximalScan};

// Tells the modes for which the neighbour-count and threshold arrays have a defined size.
// PYRAMID_SIM_NONE (0) and values outside the enum are left out, so callers test this before they
// rely on factorCount.
bool isSimMode(int mode) { return mode >= 1 && mode <= 3; }

// Entries of the neighbour-count and distance-threshold factor arrays for n levels.
int64_t factorCount(int n, int mode) { return mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE ? (int64_t)n + 1 : 4 * (int64_t)n + 1; }

// The general record and its text form seen alike by the print.
struct GeneralView {
  // Level count of the record. printGeneral works with two views, one with the count as announced
  // for the count line and one with it limited for reading the arrays.
  int n;
  const int *kx, *ky, *kz;
  int mode;
  // The position here is the `which` argument of printFactorBlock, and it also indexes
  // settingMode: the two arrays must keep the same order.
  const real *factor[3];  // neighbour count, distance threshold, scan fraction
  // NULL for the general record, which has no setting modes; its factor arrays are then printed
  // whenever they are present.
  const int *settingMode;  // text form only: the three setting modes
};

// The input may be printed before it is validated, with a level count above the arrays it was
// given: the arrays are read for at most the largest valid count, and no further than their
// blocks reach when the allocators keep sizes.
int readableLevels(int n) { return n < ZARN_PYRAMID_NLEVEL_MAX ? n : ZARN_PYRAMID_NLEVEL_MAX; }

// Levels of n whose entries lie within the block of array a, `perLevel` entries per level and
// `extra` more (all of n when the block's size is not known).
template <class T>
int levelsHeld(const T *a, int n, int perLevel, int extra) {
  // A size of 0 stands for a block whose size is not known; the count n is then trusted as given.
  const size_t bytes = ZARNBlockBytes(a);
  if (bytes == 0) return n;
  const int64_t entries = (int64_t)(bytes / sizeof(T));
  // With 4 entries per level and 1 extra, a block of 9 entries holds (9 - 1) / 4 = 2 levels, and
  // one of 8 holds only 1. A block smaller than the extra entries holds none, which keeps the
  // result from going negative.
  const int64_t held = entries < extra ? 0 : (entries - extra) / perLevel;
  return held < n ? (int)held : n;
}

// Factor lines of one array: per pair of levels for the hierarchical modes, per level otherwise.
void printFactorLines(const real *a, int n, bool perLevel, const char *s, FILE *f) {
  // The array has n + 1 entries in the per-level layout and 4 n + 1 in the other, hence 1 or 4
  // entries per level and one extra in both. This also lowers n to what the block can supply
  // before any entry is read.
  n = levelsHeld(a, n, perLevel ? 1 : 4, 1);
  if (n < 1) return;
  if (perLevel) {
    // The bound is inclusive: n pyramid levels come on top of level 0, so there are n + 1 factors.
    for (int j = 0; j <= n; j++) fprintf(f, "%sfactor for pyramid level %10d: %5.3lf\n", s, j, a[j]);
    return;
  }
  // Each j takes four consecutive entries, the conditional and simulation factors of a, then those
  // of b. For n = 2 the lines read entries 0 to 3 and 4 to 7, and entry 8 is left for the coarsest
  // level.
  for (int j = 0; j < n; j++)
    fprintf(f, "%s...for level %2d: %5.3lf, %5.3lf (a - cond / sim), %5.3lf, %5.3lf (b - cond / sim)\n", s, j,
            a[4 * j], a[4 * j + 1], a[4 * j + 2], a[4 * j + 3]);
  fprintf(f, "%s...for coarsest level (%2d): %5.3lf (b)\n", s, n, a[4 * n]);
}

// Prints one factor array. For the text form the setting mode comes first, and the factors follow
// only in manual mode, since the default rule is applied at conversion and leaves no values in the
// text record.
void printFactorBlock(const GeneralView &v, int which, const FactorKind &kind, bool perLevel, const char *p,
                      const char *s, FILE *f) {
  const real *a = v.factor[which];
  if (v.settingMode != NULL) {
    const int sm = v.settingMode[which];
    // The setting mode is tested before it indexes keyword, because a record may be printed before
    // it is validated.
    fprintf(f, "%sSetting mode for factor (%s): %s\n", p, kind.settingName,
            sm == 0 || sm == 1 ? kind.keyword[sm] : "unknown");
    if (sm != 1) return;
  }
  if (a == NULL) return;
  fprintf(f, "%s%s\n", p, kind.heading);
  printFactorLines(a, v.n, perLevel, s, f);
}

// Common print of the general record and its text form. The longer prefix for nested lines is
// built first, so a failure there returns before anything is written.
int printGeneral(const GeneralView &v, const char *prefix, FILE *f) {
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  const char *p = safePrefix(prefix), *s = sub.get();
  GeneralView w = v;
  // Only the copy w carries the limited count; the lines below still show v.n, so a reader of the
  // print sees the count the record really announces.
  w.n = readableLevels(v.n);
  if (v.n == 0) {
    fprintf(f, "%snpyramidLevel: %d (no use of pyramid)\n", p, v.n);
  } else {
    fprintf(f, "%snpyramidLevel: %d\n", p, v.n);
    fprintf(f, "%sReduction factors (kx, ky, kz):\n", p);
    if (v.kx != NULL && v.ky != NULL && v.kz != NULL) {
      int nk = w.n;
      // nk passes through the three arrays in turn and can only shrink, so the shortest block
      // decides how many lines are printed. A negative count stays negative and the loop prints
      // nothing.
      for (const int *k : {v.kx, v.ky, v.kz}) nk = levelsHeld(k, nk, 1, 0);
      for (int i = 0; i < nk; i++) fprintf(f, "%sfor level %2d: %2d, %2d, %2d\n", s, i, v.kx[i], v.ky[i], v.kz[i]);
    }
  }
  fprintf(f, "%sPyramid simulation mode (pyramidSimulationMode): %s\n", p,
          v.mode >= 0 && v.mode <= 3 ? simModeKeyword[v.mode] : "unknown");
  // The layout of the neighbour and threshold arrays depends on the mode, so without one of the
  // three simulation modes they cannot be laid out and are skipped.
  if (isSimMode(v.mode)) {
    const bool perLevel = v.mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE;
    printFactorBlock(w, 0, neighborKind, perLevel, p, s, f);
    printFactorBlock(w, 1, thresholdKind, perLevel, p, s, f);
  }
  // Scan factors have one entry per level in every mode, so this block stands outside the test on
  // the mode.
  printFactorBlock(w, 2, scanKind, true, p, s, f);
  fputc('\n', f);
  return 0;
}

// Reads a setting keyword and, after the manual one, the m factors of a new array.
int readFactorBlock(FILE *f, const FactorKind &kind, int64_t m, int *settingMode, real **factor) {
  // The array is stored in the record before its values are read: when a value fails, the record
  // already owns the partly filled array and its Free function releases it.
  char word[ZARN_WORD_LENGTH];
  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok) return kind.keywordError;
  const int sm = findKeyword(word, kind.keyword, 2);
  if (sm < 0) return kind.keywordError;
  *settingMode = sm;
  // With the default keyword no values follow in the text, and *factor is left untouched; the
  // conversion to the general record fills the factors by rule.
  if (sm == 0) return 0;
  int err;
  *factor = allocClearedArray<real>(m, &err);
  if (err) return err;
  for (int64_t i = 0; i < m; i++)
    if (!readRealItem(f, &(*factor)[i])) return kind.valueError;
  return 0;
}

// The default factors of the general record for n levels in a simulation mode.
void defaultNeighborFactors(real *a, int n, int mode) {
  // One-by-one mode shares the neighbours equally over the n + 1 levels: for n = 3 each factor is
  // 0.25, and the factors add up to 1.
  if (mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE) {
    for (int j = 0; j <= n; j++) a[j] = 1.0 / (n + 1);
    return;
  }
  for (int j = 0; j < n; j++) {
    // The simulation factor of b is 0.5 for the last pair and 0.25 for the others, and its
    // conditional factor is a third of that. For n = 2 the array is 0.5, 0.5, 0.083, 0.25, then
    // 0.5, 0.5, 0.167, 0.5, then 1 for the coarsest level.
    const real fbSim = n - j >= 2 ? 0.25 : 0.5;
    a[4 * j] = 0.5;
    a[4 * j + 1] = 0.5;
    a[4 * j + 2] = fbSim / 3.0;
    a[4 * j + 3] = fbSim;
  }
  a[4 * n] = 1.0;
}

// Factor j is the product of the reduction steps of the levels before it, capped at 5. With kx =
// ky = 2 and kz = 1 at three levels, the products 1, 4, 16, 64 give the factors 1, 4, 5, 5.
void defaultScanFactors(real *a, int n, const int *kx, const int *ky, const int *kz) {
  real product = 1.0;
  a[0] = 1.0;
  for (int j = 1; j <= n; j++) {
    // Steps of 0 or 1 leave the product as it is. If one of the three step arrays is absent, no
    // step counts and every factor is 1.
    if (kx != NULL && ky != NULL && kz != NULL) {
      for (int k : {kx[j - 1], ky[j - 1], kz[j - 1]})
        if (k > 1) product *= k;
    }
    a[j] = product < 5.0 ? product : 5.0;
  }
}

// Copies the three reduction-step arrays of n levels, those present.
int copySteps(int n, int *const src[3], int **dst[3]) {
  // An absent source array leaves its destination as it was. After a failure the arrays already
  // copied stay with the destination record, for its owner to free.
  for (int k = 0; k < 3; k++) {
    if (src[k] == NULL) continue;
    int err = copyArray(dst[k], src[k], n);
    if (err) return err;
  }
  return 0;
}

// Releases the arrays that the general parameters and their text form both hold.
template <class P>
void freeGeneralArrays(P *p) {
  // Serves both record types because their array members bear the same names. Sub-records and
  // setting modes are not touched here; the callers run the matching Init afterwards.
  if (p == NULL) return;
  release(&p->kx);
  release(&p->ky);
  release(&p->kz);
  release(&p->factorNneighboringNode);
  release(&p->factorDistanceThreshold);
  release(&p->factorMaxScanFraction);
  p->npyramidLevel = 0;
}

// The setting modes only the text form holds.
void clearSettingModes(ZARN_PYRAMIDGENERALPARAMETERS *) {}
// Overload chosen by initGeneral for the text form. Setting mode 0 is the default rule, so a
// freshly initialised text record converts with default factors unless a reader sets another mode.
void clearSettingModes(ZARN_PYRAMIDGENERALPARAMETERSASCII *p) {
  p->factorNneighboringNodeSettingMode = 0;
  p->factorDistanceThresholdSettingMode = 0;
  p->factorMaxScanFractionSettingMode = 0;
}

// Empties the general parameters or their text form.
template <class P>
void initGeneral(P *p) {
  // Only overwrites the members and releases nothing: on a record that owns arrays it would lose
  // them, so such a record goes through its Free function instead.
  if (p == NULL) return;
  p->npyramidLevel = 0;
  p->kx = p->ky = p->kz = NULL;
  p->pyramidSimulationMode = PYRAMID_SIM_NONE;
  p->factorNneighboringNode = NULL;
  p->factorDistanceThreshold = NULL;
  p->factorMaxScanFraction = NULL;
  clearSettingModes(p);
}

}  // namespace

// Checks the count, the steps and the mode, in this order: the count must be in range before it
// bounds a loop. With no level the other members are not looked at.
int zarn::detail::pyramidStepsCheck(const ZARN_PYRAMIDGENERALPARAMETERS &p) {
  const int n = p.npyramidLevel;
  if (n < 0) return refuse(-kErrPyramidGeneralParametersInvalidNumberLessZero, "npyramidLevel", "is %d", n);
  if (n > ZARN_PYRAMID_NLEVEL_MAX)
    return refuse(-kErrPyramidGeneralParametersInvalidNumberTooLarge, "npyramidLevel", "is %d, above %d", n,
                  ZARN_PYRAMID_NLEVEL_MAX);
  if (n == 0) return 0;
  if (int e = ZARN_CHECK_COUNTS(ZARN_PYRAMID_GENERAL_COUNTS, p, Nulls::kept)) return e;
  // Absent arrays are refused with the code of their first entry.
  const int *steps[3] = {p.kx, p.ky, p.kz};
  // k ties each array to its name and its error code: the codes of the three axes lie two apart,
  // so `- 2 * k` moves from the x code to that of y or z.
  const char *const stepName[3] = {"kx", "ky", "kz"};
  for (int k = 0; k < 3; k++)
    if (steps[k] == NULL)
      return refuse(-kErrPyramidGeneralParametersInvalidReductionXLessZero - 2 * k, stepName[k], kNotSet);
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      // Levels form the outer loop, so the lowest bad level is reported, and within it x before y
      // before z. Both 0 and the maximum itself are accepted.
      const int v = steps[k][i];
      if (v < 0)
        return refuse(-kErrPyramidGeneralParametersInvalidReductionXLessZero - 2 * k, {stepName[k], i}, "is %d", v);
      if (v > ZARN_PYRAMID_REDUCTION_FACTOR_MAX)
        return refuse(-kErrPyramidGeneralParametersInvalidReductionXTooLarge - 2 * k, {stepName[k], i},
                      "is %d, above %d", v, ZARN_PYRAMID_REDUCTION_FACTOR_MAX);
    }
  }
  // Taken as an int so that a value outside the enum can be tested and reported. PYRAMID_SIM_NONE
  // is refused too, because levels are in use at this point.
  const int mode = enumValue(p.pyramidSimulationMode);
  if (!isSimMode(mode))
    return refuse(-kErrPyramidGeneralParametersInvalidSimulation, "pyramidSimulationMode", "is %d", mode);
  return 0;
}

// Relies on pyramidStepsCheck having accepted the record: the count is then known not to be
// negative, and the mode is one for which factorCount gives the array size.
int zarn::detail::pyramidFactorsCheck(const ZARN_PYRAMIDGENERALPARAMETERS &p) {
  const int n = p.npyramidLevel, mode = enumValue(p.pyramidSimulationMode);
  if (n == 0) return 0;
  const real *fn = p.factorNneighboringNode, *fd = p.factorDistanceThreshold, *fs = p.factorMaxScanFraction;
  if (fn == NULL)
    return refuse(-kErrPyramidGeneralParametersInvalidFactorMaximalNumberSmall, "factorNneighboringNode", kNotSet);
  if (fd == NULL)
    return refuse(-kErrPyramidGeneralParametersInvalidFactorDistanceSmall, "factorDistanceThreshold", kNotSet);
  // For n = 2 this is 3 entries in one-by-one mode and 9 in the two others. Both arrays are
  // checked in the same loop, so the lowest bad index is reported, the neighbour factor before the
  // threshold factor.
  const int64_t m = factorCount(n, mode);
  // Comparisons written so that a NaN factor is refused as too small.
  for (int64_t i = 0; i < m; i++) {
    if (!(fn[i] >= ZARN_PYRAMID_FACTOR_MAX_N_NEIGHBOR_MIN))
      return refuse(-kErrPyramidGeneralParametersInvalidFactorMaximalNumberSmall, {"factorNneighboringNode", i}, "%s",
                    BoundText(fn[i], "below", ZARN_PYRAMID_FACTOR_MAX_N_NEIGHBOR_MIN).s);
    if (fn[i] > ZARN_PYRAMID_FACTOR_MAX_N_NEIGHBOR_MAX)
      return refuse(-kErrPyramidGeneralParametersInvalidFactorMaximalNumberLarge, {"factorNneighboringNode", i}, "%s",
                    BoundText(fn[i], "above", ZARN_PYRAMID_FACTOR_MAX_N_NEIGHBOR_MAX).s);
    if (!(fd[i] >= ZARN_PYRAMID_FACTOR_DISTANCE_THRESHOLD_MIN))
      return refuse(-kErrPyramidGeneralParametersInvalidFactorDistanceSmall, {"factorDistanceThreshold", i}, "%s",
                    BoundText(fd[i], "below", ZARN_PYRAMID_FACTOR_DISTANCE_THRESHOLD_MIN).s);
    if (fd[i] > ZARN_PYRAMID_FACTOR_DISTANCE_THRESHOLD_MAX)
      return refuse(-kErrPyramidGeneralParametersInvalidFactorDistanceLarge, {"factorDistanceThreshold", i}, "%s",
                    BoundText(fd[i], "above", ZARN_PYRAMID_FACTOR_DISTANCE_THRESHOLD_MAX).s);
  }
  if (fs == NULL)
    return refuse(-kErrPyramidGeneralParametersInvalidFactorMaximalScanSmall, "factorMaxScanFraction", kNotSet);
  // Scan factors number n + 1 in every mode, so they need a loop of their own; they are reached
  // only once the other two arrays have passed.
  for (int j = 0; j <= n; j++) {
    if (!(fs[j] >= ZARN_PYRAMID_FACTOR_MAX_SCAN_FRACTION_MIN))
      return refuse(-kErrPyramidGeneralParametersInvalidFactorMaximalScanSmall, {"factorMaxScanFraction", j}, "%s",
                    BoundText(fs[j], "below", ZARN_PYRAMID_FACTOR_MAX_SCAN_FRACTION_MIN).s);
    if (fs[j] > ZARN_PYRAMID_FACTOR_MAX_SCAN_FRACTION_MAX)
      return refuse(-kErrPyramidGeneralParametersInvalidFactorMaximalScanLarge, {"factorMaxScanFraction", j}, "%s",
                    BoundText(fs[j], "above", ZARN_PYRAMID_FACTOR_MAX_SCAN_FRACTION_MAX).s);
  }
  return 0;
}

// The steps come first because the factor check sizes its loops from the count and mode that they
// validate.
int zarn::detail::pyramidGeneralParametersCheck(const ZARN_PYRAMIDGENERALPARAMETERS &p) {
  if (int e = pyramidStepsCheck(p)) return e;
  return pyramidFactorsCheck(p);
}

// Returns the input error, or 0, and reports an abort apart from it through *failure. *failure is
// written only on the path with custom classes, so the caller must set it to 0 beforehand.
int zarn::detail::pyramidParametersCheck(const ZARN_PYRAMIDPARAMETERS &p, const ZARN_PROGRESSMONITOR *pm,
                                         int *failure) {
  if (p.nlevel < 0) return refuse(-kErrPyramidParametersOneVariableInvalidNumberLessZero, "nlevel", "is %d", p.nlevel);
  if (p.nlevel > ZARN_PYRAMID_NLEVEL_MAX)
    return refuse(-kErrPyramidParametersOneVariableInvalidNumberTooLarge, "nlevel", "is %d, above %d", p.nlevel,
                  ZARN_PYRAMID_NLEVEL_MAX);
  // Without levels the type, classes and flags are accepted whatever they hold.
  if (p.nlevel == 0) return 0;
  if (int e = ZARN_CHECK_COUNTS(ZARN_PYRAMID_PARAMETERS_COUNTS, p, Nulls::kept)) return e;
  const int type = enumValue(p.pyramidType);
  if (type < 0 || type > 4)
    return refuse(-kErrPyramidParametersOneVariableInvalidPyramid, "pyramidType", "is %d", type);
  // PYRAMID_NONE goes only with nlevel 0, which has already returned above.
  if (type == PYRAMID_NONE)
    return refuse(-kErrPyramidParametersOneVariableNumber, "pyramidType", "is 0 (PYRAMID_NONE), with nlevel %d",
                  p.nlevel);
  if (type != PYRAMID_CATEGORICAL_CUSTOM) return 0;
  if (p.classOfValues == NULL) return refuse(-kErrPyramidParametersOneVariableNull, "classOfValues", kNotSet);
  int classError = 0;
  {
    // Both scopes last for this block only: they place the class fields under classOfValues and
    // pass the class codes through pyramidClassCode. The limit on nclass below is outside them and
    // so spells out its full field name and its own code.
    FieldScope classes("classOfValues");
    CodeScope pyramidCodes(pyramidClassCode);
    ZARNValidateClassOfValues(p.classOfValues, &classError);
  }
  // The abort flag is looked at before the class error, so an interrupted validation returns a
  // failure and no verdict on the input.
  if ((*failure = aborted(pm)) != 0) return 0;
  if (classError) return classError;
  if (p.classOfValues->nclass > ZARN_PYRAMID_CATEGORICAL_NCLASS_MAX)
    return refuse(-kErrPyramidParametersOneVariableToo, "classOfValues.nclass", "is %d, above %d",
                  p.classOfValues->nclass, ZARN_PYRAMID_CATEGORICAL_NCLASS_MAX);
  return 0;
}

extern "C" {

void ZARNInitPyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *p) { initGeneral(p); }

void ZARNInitPyramidGeneralParametersASCII(ZARN_PYRAMIDGENERALPARAMETERSASCII *p) { initGeneral(p); }

// Sets the members without releasing what they pointed to, so it suits a new record or one whose
// contents have just been released.
void ZARNInitPyramidParameters(ZARN_PYRAMIDPARAMETERS *p) {
  if (p == NULL) return;
  p->nlevel = 0;
  p->pyramidType = PYRAMID_NONE;
  p->classOfValues = NULL;
  p->outputLevelFlag = NULL;
}

void ZARNFreePyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *p) {
  freeGeneralArrays(p);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitPyramidGeneralParameters(p);
}

void ZARNFreePyramidGeneralParametersASCII(ZARN_PYRAMIDGENERALPARAMETERSASCII *p) {
  freeGeneralArrays(p);
  ZARNInitPyramidGeneralParametersASCII(p);
}

void ZARNFreePyramidParameters(ZARN_PYRAMIDPARAMETERS *p) {
  if (p == NULL) return;
  // The class record goes through its own Free function, while the flags are a plain array
  // released directly.
  releaseRecord(&p->classOfValues, ZARNFreeClassOfValues);
  release(&p->outputLevelFlag);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitPyramidParameters(p);
}

// Copies the arrays, not just their pointers. dst should be initialised: members absent from src
// are left as they are in dst. On an error dst keeps what was copied so far and its owner frees
// it.
int ZARNCopyPyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *dst, ZARN_PYRAMIDGENERALPARAMETERS *src) {
  RefusalCall call;
  if (dst == NULL || src == NULL) return -kErrMemoryNotAllocated;
  dst->npyramidLevel = src->npyramidLevel;
  const int mode = enumValue(src->pyramidSimulationMode);
  setEnumValue(&dst->pyramidSimulationMode, mode);
  const int n = src->npyramidLevel;
  // With no level, or a negative count, only the count and the mode are carried over.
  if (n <= 0) return 0;
  if (int e = ZARN_CHECK_COUNTS(ZARN_PYRAMID_GENERAL_COUNTS, *src, Nulls::kept)) return e;
  int *const steps[3] = {src->kx, src->ky, src->kz};
  int **dsteps[3] = {&dst->kx, &dst->ky, &dst->kz};
  int err = copySteps(n, steps, dsteps);
  if (err) return err;
  // Without a simulation mode the size of the factor arrays is not defined, so the copy ends after
  // the steps and none of the three factor arrays is copied, the scan factors included.
  if (!isSimMode(mode)) return 0;
  const int64_t m = factorCount(n, mode);
  if (src->factorNneighboringNode != NULL) {
    err = copyArray(&dst->factorNneighboringNode, src->factorNneighboringNode, m);
    if (err) return err;
  }
  if (src->factorDistanceThreshold != NULL) {
    err = copyArray(&dst->factorDistanceThreshold, src->factorDistanceThreshold, m);
    if (err) return err;
  }
  if (src->factorMaxScanFraction != NULL) {
    err = copyArray(&dst->factorMaxScanFraction, src->factorMaxScanFraction, (int64_t)n + 1);
    if (err) return err;
  }
  return 0;
}

int ZARNCopyPyramidParameters(ZARN_PYRAMIDPARAMETERS *dst, ZARN_PYRAMIDPARAMETERS *src) {
  RefusalCall call;
  if (dst == NULL || src == NULL) return -kErrMemoryNotAllocated;
  dst->nlevel = src->nlevel;
  setEnumValue(&dst->pyramidType, enumValue(src->pyramidType));
  int err;
  // The classes are copied whatever the type and level count. The new record is attached to dst
  // before it is filled, so a failed copy leaves it where ZARNFreePyramidParameters can release
  // it.
  if (src->classOfValues != NULL) {
    err = newRecord(&dst->classOfValues, ZARNInitClassOfValues);
    if (err) return err;
    err = ZARNCopyClassOfValues(dst->classOfValues, src->classOfValues);
    if (err) return err;
  }
  if ((err = ZARN_CHECK_COUNTS(ZARN_PYRAMID_PARAMETERS_COUNTS, *src, Nulls::kept)) != 0) return err;
  // The flags have one entry per level, so without a positive count there is nothing to copy.
  if (src->outputLevelFlag != NULL && src->nlevel > 0) {
    err = copyArray(&dst->outputLevelFlag, src->outputLevelFlag, src->nlevel);
    if (err) return err;
  }
  return 0;
}

int ZARNPrintPyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *p, const char *prefix, FILE *f) {
  RefusalCall call;
  if (p == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*p, Nulls::kept)) return e;
  GeneralView v = {p->npyramidLevel,
                   p->kx,
                   p->ky,
                   p->kz,
                   enumValue(p->pyramidSimulationMode),
                   {p->factorNneighboringNode, p->factorDistanceThreshold, p->factorMaxScanFraction},
                   NULL};
  return printGeneral(v, prefix, f);
}

int ZARNPrintPyramidGeneralParametersASCII(ZARN_PYRAMIDGENERALPARAMETERSASCII *p, const char *prefix, FILE *f) {
  RefusalCall call;
  if (p == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*p, Nulls::kept)) return e;
  // In the order of the factor arrays in the view below, which printFactorBlock indexes alike. The
  // view only points to this local array, which outlives the call to printGeneral.
  const int settingMode[3] = {p->factorNneighboringNodeSettingMode, p->factorDistanceThresholdSettingMode,
                              p->factorMaxScanFractionSettingMode};
  GeneralView v = {p->npyramidLevel,
                   p->kx,
                   p->ky,
                   p->kz,
                   enumValue(p->pyramidSimulationMode),
                   {p->factorNneighboringNode, p->factorDistanceThreshold, p->factorMaxScanFraction},
                   settingMode};
  return printGeneral(v, prefix, f);
}

int ZARNPrintPyramidParameters(ZARN_PYRAMIDPARAMETERS *p, const char *prefix, FILE *f) {
  RefusalCall call;
  if (p == NULL || f == NULL) return -kErrMemoryNotAllocated;
  // e takes the result of the two checks in turn, the second run only when the first gives 0;
  // either one ends the print before any output.
  if (int e = recordCounts(*p, Nulls::kept); e != 0 || (e = printedRows(*p)) != 0) return e;
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  const char *pre = safePrefix(prefix), *s = sub.get();
  if (p->nlevel == 0) {
    fprintf(f, "%snlevel: %d (no use of pyramid)\n", pre, p->nlevel);
  } else {
    const int t = enumValue(p->pyramidType);
    fprintf(f, "%snlevel: %d\n\n", pre, p->nlevel);
    fprintf(f, "%sPyramid type: %s\n\n", pre, t >= 0 && t <= 4 ? typeKeyword[t] : "UNKNOWN");
  }
  if (p->classOfValues != NULL) {
    fprintf(f, "%sclassOfValues:\n", pre);
    ZARNPrintClassOfValues(p->classOfValues, s, f);
    fputc('\n', f);
  }
  if (p->outputLevelFlag != NULL) {
    fprintf(f, "%soutputLevelFlag:\n", pre);
    // Limits the count to the largest valid one and then to what the block holds, since the record
    // may not have been validated.
    const int nflag = levelsHeld(p->outputLevelFlag, readableLevels(p->nlevel), 1, 0);
    // Flags start at level 1: entry 0 belongs to level 1, and level 0 has no flag.
    for (int k = 1; k <= nflag; k++)
      fprintf(f, "%soutputLevelFlag for level of index %3d: %d\n", s, k, (int)p->outputLevelFlag[k - 1]);
    fputc('\n', f);
  }
  return 0;
}

// Reads the count, the steps, the mode and then the factor blocks. The record should be
// initialised, since members the text does not reach keep their value; after an error it holds
// what was read and still has to be freed.
int ZARNReadPyramidGeneralParametersASCII(ZARN_PYRAMIDGENERALPARAMETERSASCII *p, FILE *f) {
  RefusalCall call;
  if (p == NULL || f == NULL) return -kErrMemoryNotAllocated;
  int n;
  if (!readIntItem(f, &n)) return -kErrPyramidGeneralParametersReadingNumber;
  // The count is stored as read, even when negative or above the maximum; refusing it is left to
  // the validation.
  p->npyramidLevel = n;
  if (n < 1) return 0;
  // Tested before the arrays are allocated, so that a count the stream cannot supply does not
  // first claim memory for it.
  if (!streamCanHold(f, n)) return -kErrPyramidGeneralParametersReadingReductionX;

  int err;
  int **steps[3] = {&p->kx, &p->ky, &p->kz};
  for (int k = 0; k < 3; k++) {
    *steps[k] = allocClearedArray<int>(n, &err);
    if (err) return err;
  }
  // A file that ends early leaves the count at the levels it began, so that the partly read
  // record prints what it holds, not the count it announced.
  for (int i = 0; i < n; i++) {
    int code = 0;
    if (!readIntItem(f, &p->kx[i])) code = -kErrPyramidGeneralParametersReadingReductionX;
    else if (!readIntItem(f, &p->ky[i])) code = -kErrPyramidGeneralParametersReadingReductionY;
    else if (!readIntItem(f, &p->kz[i])) code = -kErrPyramidGeneralParametersReadingReductionZ;
    if (code) {
      // If ky of the third level is missing, i is 2 and the count becomes 3: kx[2] is kept, while
      // ky[2] and kz[2] hold the 0 of the cleared arrays.
      p->npyramidLevel = i + 1;
      return code;
    }
  }

  char word[ZARN_WORD_LENGTH];
  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok)
    return -kErrPyramidGeneralParametersReadingSimulation;
  const int mode = findKeyword(word, simModeKeyword, 4);
  if (mode < 0) return -kErrPyramidGeneralParametersReadingSimulation;
  p->pyramidSimulationMode = (ZARN_PYRAMIDSIMULATIONMODE)mode;

  // The text has the neighbour and threshold blocks only for these modes, in this order. The scan
  // block that follows is expected in every mode, PYRAMID_SIM_NONE included.
  if (isSimMode(mode)) {
    const int64_t m = factorCount(n, mode);
    err = readFactorBlock(f, neighborKind, m, &p->factorNneighboringNodeSettingMode, &p->factorNneighboringNode);
    if (err) return err;
    err = readFactorBlock(f, thresholdKind, m, &p->factorDistanceThresholdSettingMode, &p->factorDistanceThreshold);
    if (err) return err;
  }
  return readFactorBlock(f, scanKind, (int64_t)n + 1, &p->factorMaxScanFractionSettingMode,
                         &p->factorMaxScanFraction);
}

int ZARNReadPyramidParameters(ZARN_PYRAMIDPARAMETERS *p, FILE *f) {
  RefusalCall call;
  if (p == NULL || f == NULL) return -kErrMemoryNotAllocated;
  int n;
  if (!readIntItem(f, &n)) return -kErrPyramidParametersOneVariableReadingNumber;
  p->nlevel = n;
  // With no level the text ends at the count: no type, classes or flags follow, and the type keeps
  // the value it had.
  if (n <= 0) return 0;

  char word[ZARN_WORD_LENGTH];
  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok)
    return -kErrPyramidParametersOneVariableReadingPyramid;
  const int type = findKeyword(word, typeKeyword, 5);
  if (type < 0) return -kErrPyramidParametersOneVariableReadingPyramid;
  p->pyramidType = (ZARN_PYRAMIDTYPE)type;

  int err;
  // The class definition stands between the type and the flags, and only for the custom type;
  // reading it for another type would consume the flags.
  if (type == PYRAMID_CATEGORICAL_CUSTOM) {
    err = newRecord(&p->classOfValues, ZARNInitClassOfValues);
    if (err) return err;
    err = ZARNReadClassOfValues(p->classOfValues, f);
    // Translates the codes of the class reader into those of this record, so that the caller can
    // tell where the definition was met. Any other non-zero result becomes the general class code.
    switch (err) {
      case 0: break;
      case -kErrReadingDefinitionClassValuesNclass:
        return -kErrPyramidParametersOneVariableReadingDefinitionNclass;
      case -kErrReadingDefinitionClassValuesNinterval:
        return -kErrPyramidParametersOneVariableReadingDefinitionNinterval;
      case -kErrReadingDefinitionClassValuesIntervalInf:
        return -kErrPyramidParametersOneVariableReadingDefinitionIntervalInf;
      case -kErrReadingDefinitionClassValuesIntervalSup:
        return -kErrPyramidParametersOneVariableReadingDefinitionIntervalSup;
      default: return -kErrPyramidParametersOneVariableReadingClass;
    }
  }

  if (!streamCanHold(f, n)) return -kErrPyramidParametersOneVariableReadingOutput;
  p->outputLevelFlag = allocClearedArray<BOOLEAN>(n, &err);
  if (err) return err;
  for (int k = 0; k < n; k++) {
    int flag;
    // Read as an int first, so that a value other than 0 or 1 is refused rather than narrowed to a
    // BOOLEAN.
    if (!readIntItem(f, &flag) || (flag != 0 && flag != 1)) {
      p->nlevel = k + 1;  // the levels begun, as for the other readers
      return -kErrPyramidParametersOneVariableReadingOutput;
    }
    p->outputLevelFlag[k] = (BOOLEAN)flag;
  }
  return 0;
}

// Makes a general record from the text form: steps are copied, and each factor array is either
// copied or filled by its default rule, according to its own setting mode. p should be
// initialised, and on an error it keeps the arrays made so far.
int ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERSASCII *a,
                                                                ZARN_PYRAMIDGENERALPARAMETERS *p) {
  RefusalCall call;
  if (a == NULL || p == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*a, Nulls::kept)) return e;
  const int n = a->npyramidLevel;
  const int mode = enumValue(a->pyramidSimulationMode);
  p->npyramidLevel = n;
  setEnumValue(&p->pyramidSimulationMode, mode);
  if (n < 1) return 0;
  int *const steps[3] = {a->kx, a->ky, a->kz};
  int **dsteps[3] = {&p->kx, &p->ky, &p->kz};
  int err = copySteps(n, steps, dsteps);
  if (err) return err;
  // Without a simulation mode there is no size for the factors, so they stay unset in p.
  if (!isSimMode(mode)) return 0;

  const int64_t m = factorCount(n, mode);
  // Cleared arrays: a factor left unset (setting mode unknown, or manual without values)
  // stays 0 and is refused by validation.
  p->factorNneighboringNode = allocClearedArray<real>(m, &err);
  if (err) return err;
  p->factorDistanceThreshold = allocClearedArray<real>(m, &err);
  if (err) return err;
  p->factorMaxScanFraction = allocClearedArray<real>((int64_t)n + 1, &err);
  if (err) return err;

  // The three setting modes are independent: a record may give manual neighbour factors and leave
  // the thresholds and scan fractions to their rules.
  if (a->factorNneighboringNodeSettingMode == 1) {
    if (a->factorNneighboringNode != NULL) memcpy(p->factorNneighboringNode, a->factorNneighboringNode, (size_t)m * sizeof(real));
  } else if (a->factorNneighboringNodeSettingMode == 0) {
    defaultNeighborFactors(p->factorNneighboringNode, n, mode);
  }
  if (a->factorDistanceThresholdSettingMode == 1) {
    if (a->factorDistanceThreshold != NULL) memcpy(p->factorDistanceThreshold, a->factorDistanceThreshold, (size_t)m * sizeof(real));
  } else if (a->factorDistanceThresholdSettingMode == 0) {
    defaultPyramidFactors(PyramidFactors::threshold, n, mode, a->kx, a->ky, a->kz, p->factorDistanceThreshold);
  }
  if (a->factorMaxScanFractionSettingMode == 1) {
    if (a->factorMaxScanFraction != NULL) memcpy(p->factorMaxScanFraction, a->factorMaxScanFraction, ((size_t)n + 1) * sizeof(real));
  } else if (a->factorMaxScanFractionSettingMode == 0) {
    // Uses the steps of the text record, of which p holds copies. For n = 1 with steps 2, 2, 1 the
    // factors are 1 and 4.
    defaultScanFactors(p->factorMaxScanFraction, n, a->kx, a->ky, a->kz);
  }
  return 0;
}

// The return value tells only whether the validation could run; the verdict on the parameters is
// in *error, 0 when they are accepted.
int ZARNValidatePyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *p, ZARN_PROGRESSMONITOR *progressMonitor,
                                         int (*callback)(ZARN_PROGRESSMONITOR *), int *error) {
  RefusalCall call;
  if (p == NULL || error == NULL) return -kErrMemoryNotAllocated;
  *error = pyramidGeneralParametersCheck(*p);
  return 0;
}

int ZARNValidatePyramidParameters(ZARN_PYRAMIDPARAMETERS *p, ZARN_PROGRESSMONITOR *progressMonitor,
                                  int (*callback)(ZARN_PROGRESSMONITOR *), int *error) {
  RefusalCall call;
  if (p == NULL || error == NULL) return -kErrMemoryNotAllocated;
  // Must start at 0: the check writes it only after validating custom classes, and otherwise this
  // value is what the function returns.
  int failure = 0;
  *error = pyramidParametersCheck(*p, progressMonitor, &failure);
  return failure;
}

}  // extern "C"

// The caller supplies the array: n + 1 entries for scan fractions, factorCount(n, mode) for the
// two others. The steps matter to the scan fractions only and the mode to the others only.
void zarn::detail::defaultPyramidFactors(PyramidFactors which, int n, int mode, const int *kx, const int *ky,
                                         const int *kz, real *a) {
  switch (which) {
    case PyramidFactors::neighbours: defaultNeighborFactors(a, n, mode); break;
    case PyramidFactors::threshold:
      // Every threshold factor is 1 in every mode; the mode decides only how many there are, for n
      // = 2 either 3 or 9.
      for (int64_t i = 0; i < factorCount(n, mode); i++) a[i] = 1.0;
      break;
    case PyramidFactors::scan: defaultScanFactors(a, n, kx, ky, kz); break;
  }
}
