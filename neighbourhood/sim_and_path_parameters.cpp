// Simulation-and-path parameters: init, free, copy, print, read and validation.
#include <string.h>

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "core/textio.h"
#include "core/zarn_constants.h"
#include "neighbourhood/neighbourhood_counts.hpp"
#include "neighbourhood/neighbourhood_internal.hpp"
#include "neighbourhood/parameter_checks.hpp"
#include "neighbourhood/sim_and_path_parameters.h"

using namespace zarn::codes;

namespace {

using zarn::detail::BoundText;
using zarn::detail::kNotSet;
using zarn::detail::RealText;
using zarn::detail::refuse;
using zarn::detail::WorkArray;

// The word buffer needs at least 128 chars: the width 127 leaves room for the terminating null.
// Comments ahead of a token are skipped first, and a failed skip counts as a failed read, as in
// the two readers below.
bool readWord(FILE *f, char *word) {
  if (ZARNSkipComments(f) != 0) return false;
  return fscanf(f, "%127s", word) == 1;
}

// On a failed conversion x keeps its earlier value, because fscanf stores nothing when no number
// matches.
bool readDouble(FILE *f, double *x) {
  if (ZARNSkipComments(f) != 0) return false;
  return fscanf(f, "%lf", x) == 1;
}

bool readInt(FILE *f, int *x) {
  if (ZARNSkipComments(f) != 0) return false;
  return fscanf(f, "%d", x) == 1;
}

// Magnitude of an order component, without overflow for INT_MIN.
long long magnitude(int u) { return u < 0 ? -(long long)u : (long long)u; }

// Unilateral order length that goes with a simulation type, 0 for an unknown type.
int orderLengthFor(int simType) {
  // The 4 entries are x, y, z and the variable, the 3 are x, y and z. Both the check and the
  // reader take their length from here, so they agree on it.
  return simType == SIM_ONE_BY_ONE ? 4 : simType == SIM_VARIABLE_VECTOR ? 3 : 0;
}

// The unilateral order in words: " random " and the coordinates visited at random, then the
// others from the fastest to the slowest with their direction.
int printUnilateralOrder(const ZARN_SIMANDPATHPARAMETERS *spp, FILE *f) {
  const int n = spp->unilateralOrderLength;
  if (n <= 0) return 0;
  // Printing goes on when the order is missing: the text says so and the caller still ends the
  // line.
  if (spp->unilateralOrder == NULL) {
    fprintf(f, " NOT ALLOCATED");
    return 0;
  }
  WorkArray<ZARN_INFOINTVALUE> pairs, tmp;
  int err;
  if ((err = pairs.alloc(n)) != 0 || (err = tmp.alloc(n)) != 0) return err;
  for (int k = 0; k < n; k++) {
    // The sort moves the entries, so info keeps the coordinate each value came from.
    pairs[k].info = k;
    pairs[k].value = spp->unilateralOrder[k];
  }
  // Sorting by magnitude puts the zeros, visited at random, in front and the rest from 1 upwards.
  // The order {0, -2, 1, 0} gives X and V, then Z with 1 and Y with -2, printed as random XV, then
  // +Z -Y.
  zarn::detail::stableSort(pairs.get(), tmp.get(), (size_t)n, [](const ZARN_INFOINTVALUE &a, const ZARN_INFOINTVALUE &b) {
    return magnitude(a.value) < magnitude(b.value);
  });
  // The fourth coordinate has a letter only in an order of 4 entries. Printing does not run the
  // full check first, so an index with no letter prints a question mark.
  auto letter = [n](int k) -> const char * {
    static const char *const xyz[] = {"X", "Y", "Z"};
    if (k >= 0 && k < 3) return xyz[k];
    if (k == 3 && n == 4) return "V";
    return "?";
  };
  int k = 0;
  // After the sort, the first pair alone tells whether there are zeros; n is above 0 here, so it
  // exists.
  if (pairs[0].value == 0) {
    fprintf(f, " random ");
    for (; k < n && pairs[k].value == 0; k++) fprintf(f, "%s", letter(pairs[k].info));
    fprintf(f, ", ");
  }
  // k carries on from the last zero, so each coordinate is printed once.
  for (; k < n; k++) fprintf(f, "%s%s", pairs[k].value < 0 ? " -" : " +", letter(pairs[k].info));
  return 0;
}

}  // namespace

// Returns 0 or the code of the first setting refused. Settings that the path type does not use are
// not looked at, so a leftover strength or pow does no harm on a unilateral path. The types come
// first because the later tests depend on them.
int zarn::detail::simAndPathParametersCheck(const ZARN_SIMANDPATHPARAMETERS &spp) {
  // The cast turns a negative value into a huge one, so a single comparison refuses both sides of
  // the range 0 to 1.
  if ((unsigned)spp.simType > 1)
    return refuse(-kErrInvalidSimulationPathParametersSim, "simType", "is %d", spp.simType);
  if ((unsigned)spp.pathType > 5)
    return refuse(-kErrInvalidSimulationPathParametersPath, "pathType", "is %d", spp.pathType);
  if (spp.pathType == PATH_RANDOM) return 0;
  // Written so that NaN is refused like an out-of-range value.
  if ((spp.pathType == PATH_RANDOM_HD_DISTANCE_SUM_PDF || spp.pathType == PATH_RANDOM_HD_DISTANCE_SUM_SORT) &&
      !(spp.pow > 0.0 && spp.pow <= ZARN_MAX_POWER_PATH_RANDOM_HD_DISTANCE_SUM))
    return spp.pow > ZARN_MAX_POWER_PATH_RANDOM_HD_DISTANCE_SUM
               ? refuse(-kErrInvalidSimulationPathParametersPow, "pow", "%s",
                        BoundText(spp.pow, "above", ZARN_MAX_POWER_PATH_RANDOM_HD_DISTANCE_SUM).s)
               : refuse(-kErrInvalidSimulationPathParametersPow, "pow", "is %s", RealText(spp.pow).s);
  if (spp.pathType != PATH_UNILATERAL) {
    // Both comparisons are false for NaN, which therefore goes on to the refusals. There it is not
    // above 1.0 either, so it gets the plain message, as a negative strength does.
    if (spp.strength >= 0.0 && spp.strength <= 1.0) return 0;
    return spp.strength > 1.0
               ? refuse(-kErrInvalidSimulationPathParametersStrength, "strength", "%s",
                        BoundText(spp.strength, "above", 1.0).s)
               : refuse(-kErrInvalidSimulationPathParametersStrength, "strength", "is %s", RealText(spp.strength).s);
  }
  // The path builders read exactly 3 or 4 entries: an order that does not fit the simulation
  // type, or a missing one, is refused here.
  const int code = -kErrInvalidSimulationPathParametersUnilateral;
  const int n = spp.unilateralOrderLength;
  if (n != orderLengthFor(spp.simType))
    return refuse(code, "unilateralOrderLength", "is %d, not %d (simType %d)", n, orderLengthFor(spp.simType),
                  spp.simType);
  // This has to come before the loops below, which read the entries through the pointer.
  if (spp.unilateralOrder == NULL) return refuse(code, "unilateralOrder", kNotSet);
  if (int e = zarn::detail::recordCounts(spp, zarn::detail::Nulls::kept)) return e;
  const int *order = spp.unilateralOrder;
  // Holds the magnitudes of the non-zero entries packed together, so an index in seen is not an
  // index in the order; position() maps it back.
  long long seen[4];  // n is 3 or 4 here
  int j = 0;
  for (int k = 0; k < n; k++)
    if (order[k] != 0) seen[j++] = magnitude(order[k]);
  // Where the k-th non-zero entry stands in the order, for the refusal's field.
  auto position = [&](int k) {
    // For {0, 3, 0, -1} and k = 1, the first non-zero entry is at 1 and the second at 3, so the
    // result is 3.
    int i = 0;
    for (int nonZero = -1; i < n; i++)
      if (order[i] != 0 && ++nonZero == k) break;
    return i;
  };
  // Distinct magnitudes from 1 to j must be exactly 1..j in some arrangement, with no gap. {0, 3,
  // 1, 0} has j = 2 and is refused for its 3; {2, -2, 1, 0} is refused at index 1, since the sign
  // does not make a magnitude different.
  for (int k = 0; k < j; k++) {
    if (seen[k] > j)
      return refuse(code, {"unilateralOrder", position(k)},
                    "is %d, whose magnitude is above %d, the count of non-zero entries", order[position(k)], j);
    for (int q = 0; q < k; q++)
      if (seen[q] == seen[k])
        return refuse(code, {"unilateralOrder", position(k)}, "is %d, whose magnitude is that of unilateralOrder[%d]",
                      order[position(k)], position(q));
  }
  // An order of zeros alone also ends here: j is 0, the loop does not run and every coordinate is
  // visited at random.
  return 0;
}

extern "C" {

// Overwrites the pointer without releasing it, so it is meant for a record that holds no order.
// The zero pow is accepted with PATH_RANDOM, but a sum path needs a value above 0.
void ZARNInitSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp) {
  if (spp == NULL) return;
  spp->simType = SIM_ONE_BY_ONE;
  spp->pathType = PATH_RANDOM;
  spp->unilateralOrderLength = 0;
  spp->unilateralOrder = NULL;
  spp->strength = 0.0;
  spp->pow = 0.0;
}

// The record must have been initialised, since its pointer is handed to ZARNFree as it stands.
void ZARNFreeSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp) {
  if (spp == NULL) return;
  ZARNFree(spp->unilateralOrder);
  // A freed record holds no order: a second Free finds nothing to release. The settings stay.
  spp->unilateralOrderLength = 0;
  spp->unilateralOrder = NULL;
}

// dst should be initialised and hold no order: its old pointer is replaced without being released,
// and stays as it is when the source length is 0.
int ZARNCopySimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *dst, ZARN_SIMANDPATHPARAMETERS *src) {
  zarn::detail::RefusalCall call;
  if (dst == NULL || src == NULL) return -kErrMemoryNotAllocated;
  // Done before the first write, so a refused source leaves dst unchanged.
  if (int e = zarn::detail::recordCounts(*src, zarn::detail::Nulls::kept)) return e;
  dst->simType = src->simType;
  dst->pathType = src->pathType;
  dst->unilateralOrderLength = src->unilateralOrderLength;
  if (src->unilateralOrderLength > 0) {
    if (src->unilateralOrder == NULL) {
      dst->unilateralOrder = NULL;  // nothing to copy: the copy lacks the order as the source does
    } else {
      int err;
      // The copy gets an array of its own, so each record can be freed or changed without touching
      // the other.
      int *order = (int *)ZARNMalloc((size_t)src->unilateralOrderLength, sizeof(int), &err);
      if (err) return err;
      memcpy(order, src->unilateralOrder, (size_t)src->unilateralOrderLength * sizeof(int));
      dst->unilateralOrder = order;
    }
  }
  dst->strength = src->strength;
  dst->pow = src->pow;
  return 0;
}

// Settings are printed without a check of their ranges, so a record that validation would refuse
// can still be shown.
int ZARNPrintSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp, char *prefix, FILE *f) {
  zarn::detail::RefusalCall call;
  if (spp == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (int e = zarn::detail::recordCounts(*spp, zarn::detail::Nulls::kept)) return e;
  // A null pointer must not reach the %s conversions below.
  if (prefix == NULL) prefix = (char *)"";
  fprintf(f, "%sSimulation type: %s", prefix,
          spp->simType == SIM_ONE_BY_ONE        ? "SIM_ONE_BY_ONE\n"
          : spp->simType == SIM_VARIABLE_VECTOR ? "SIM_VARIABLE_VECTOR\n"
                                                : "UNKNOWN\n");
  switch (spp->pathType) {
    case PATH_RANDOM:
      fprintf(f, "%sPath type: PATH_RANDOM\n", prefix);
      break;
    case PATH_RANDOM_HD_DISTANCE_PDF:
      fprintf(f, "%sPath type: PATH_RANDOM_HD_DISTANCE_PDF", prefix);
      // Ten significant digits are printed, so a double may be rounded in the output.
      fprintf(f, " strength: %.10g\n", spp->strength);
      break;
    case PATH_RANDOM_HD_DISTANCE_SORT:
      fprintf(f, "%sPath type: PATH_RANDOM_HD_DISTANCE_SORT", prefix);
      fprintf(f, " strength: %.10g\n", spp->strength);
      break;
    case PATH_RANDOM_HD_DISTANCE_SUM_PDF:
      fprintf(f, "%sPath type: PATH_RANDOM_HD_DISTANCE_SUM_PDF", prefix);
      fprintf(f, " pow: %.10g", spp->pow);
      fprintf(f, " strength: %.10g\n", spp->strength);
      break;
    case PATH_RANDOM_HD_DISTANCE_SUM_SORT:
      fprintf(f, "%sPath type: PATH_RANDOM_HD_DISTANCE_SUM_SORT", prefix);
      fprintf(f, " pow: %.10g", spp->pow);
      fprintf(f, " strength: %.10g\n", spp->strength);
      break;
    case PATH_UNILATERAL: {
      fprintf(f, "%sPath type: PATH_UNILATERAL", prefix);
      // An allocation failure inside returns at once, leaving the line without its newline.
      int err = printUnilateralOrder(spp, f);
      if (err) return err;
      fprintf(f, "\n");
      break;
    }
    default:
      fprintf(f, "UNKNOWN\n");
  }
  return 0;
}

// Reads the simulation type, the path type, then only the values that path needs; the others keep
// what they held, so the record should be initialised first. Ranges are not tested here: that is
// left to ZARNValidateSimAndPathParameters.
int ZARNReadSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp, FILE *f) {
  zarn::detail::RefusalCall call;
  if (spp == NULL || f == NULL) return -kErrMemoryNotAllocated;
  char word[ZARN_WORD_LENGTH];
  if (!readWord(f, word)) return -kErrReadingSimulationPathParametersSim;
  // The simulation type has to be known before the path is read, as it sets how many order entries
  // follow.
  if (strcmp(word, "SIM_ONE_BY_ONE") == 0)
    spp->simType = SIM_ONE_BY_ONE;
  else if (strcmp(word, "SIM_VARIABLE_VECTOR") == 0)
    spp->simType = SIM_VARIABLE_VECTOR;
  else
    return -kErrReadingSimulationPathParametersSim;

  if (!readWord(f, word)) return -kErrReadingSimulationPathParametersPath;
  // The index of a name is stored as pathType, so the names must stay in the order of the
  // ZARN_PATHTYPE values.
  static const char *const pathName[] = {"PATH_RANDOM",
                                         "PATH_RANDOM_HD_DISTANCE_PDF",
                                         "PATH_RANDOM_HD_DISTANCE_SORT",
                                         "PATH_RANDOM_HD_DISTANCE_SUM_PDF",
                                         "PATH_RANDOM_HD_DISTANCE_SUM_SORT",
                                         "PATH_UNILATERAL"};
  int type = -1;
  for (int k = 0; k < 6; k++)
    if (strcmp(word, pathName[k]) == 0) type = k;
  if (type < 0) return -kErrReadingSimulationPathParametersPath;
  spp->pathType = type;
  spp->unilateralOrderLength = 0;
  switch (type) {
    case PATH_RANDOM_HD_DISTANCE_SUM_PDF:
    case PATH_RANDOM_HD_DISTANCE_SUM_SORT:
      // pow stands before strength in the input: 2 0.8 gives pow 2 and strength 0.8.
      if (!readDouble(f, &spp->pow)) return -kErrReadingSimulationPathParametersPow;
      /* fall through */
    case PATH_RANDOM_HD_DISTANCE_PDF:
    case PATH_RANDOM_HD_DISTANCE_SORT:
      if (!readDouble(f, &spp->strength)) return -kErrReadingSimulationPathParametersStrength;
      break;
    case PATH_UNILATERAL: {
      // simType was set above to one of the two known types, so n is 4 or 3.
      const int n = orderLengthFor(spp->simType);
      int err;
      int *order = (int *)ZARNMalloc((size_t)n, sizeof(int), &err);
      if (err) return err;
      for (int k = 0; k < n; k++) order[k] = 0;
      // The array joins the record, zeroed, before any entry is read. If a read fails halfway, the
      // record still owns it with defined values, and ZARNFreeSimAndPathParameters can release it.
      spp->unilateralOrder = order;
      spp->unilateralOrderLength = n;
      for (int k = 0; k < n; k++)
        if (!readInt(f, &order[k])) return -kErrReadingSimulationPathParametersUnilateral;
      break;
    }
    default:
      break;
  }
  return 0;
}

// There are two results: the return value tells whether the check could run, and *err receives its
// verdict, 0 for accepted settings. A caller must look at both.
int ZARNValidateSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp, int *err) {
  zarn::detail::RefusalCall call;
  if (spp == NULL || err == NULL) return -kErrMemoryNotAllocated;
  *err = zarn::detail::simAndPathParametersCheck(*spp);
  return 0;
}

}  // extern "C"
