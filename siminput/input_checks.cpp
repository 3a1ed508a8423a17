// Checks shared by the validations of simulation inputs.
#include "siminput/input_checks.hpp"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <vector>

#include "core/text_stream.hpp"
#include "siminput/record_checks.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;

namespace zarn::detail {

namespace {

// The marker is matched by exact equality, with no tolerance, so a value merely close to it counts
// as data. A NaN compares unequal to everything and is therefore not missing here; callers that
// must stop a NaN test for it themselves.
bool isMissing(real v) { return v == ZARN_MISSING_VALUE; }

// The members of a grid in the order ZARNCmpGrid compares them.
constexpr const char *kGridMember[11] = {"grid.nx", "grid.ny", "grid.nz", "grid.sx",  "grid.sy",  "grid.sz",
                                         "grid.ox", "grid.oy", "grid.oz", "grid.nxy", "grid.nxyz"};

// Every member is widened to double so that refuseGrid can print integer counts and real sizes
// through the same RealText call. The order has to stay that of kGridMember, since one index picks
// both the name and the value. k is not checked here: refuseGrid keeps it in 0 to 10.
double gridMember(const ZARN_GRID *g, int k) {
  const double m[11] = {(double)g->nx, (double)g->ny, (double)g->nz, g->sx,          g->sy,           g->sz,
                        g->ox,         g->oy,         g->oz,         (double)g->nxy, (double)g->nxyz};
  return m[k];
}

}  // namespace

// checkData calls this to find data variables that the simulation will not use. A false result
// leads to a warning there, not to a refusal, so a data set may carry names that simImage does not
// have.
bool matchesSimVariable(const char *n, ZARN_IMAGE *sim) {
  const size_t len = strlen(n);
  bool bound = false;
  if (len >= 4) {
    // The length test above keeps this pointer inside the name: with fewer than four characters, n
    // + len - 4 would point before its start.
    const char *suffix = n + len - 4;
    bound = strcmp(suffix, ZARN_INEQUALITY_DATA_SUFFIX_FOR_MIN) == 0 ||
            strcmp(suffix, ZARN_INEQUALITY_DATA_SUFFIX_FOR_MAX) == 0;
  }
  for (int iv = 0; iv < sim->nvar; iv++) {
    if (strcmp(n, sim->varName[iv]) == 0) return true;
    if (bound && strncmp(sim->varName[iv], n, len - 4) == 0) return true;
  }
  return false;
}

// The null test comes first because the rest reads through g. Below one pyramid level the arrays
// are not needed and may be null; from one level on, each of the six has to be there. Only
// presence is tested, not the contents.
bool pyramidArraysPresent(const ZARN_PYRAMIDGENERALPARAMETERS *g) {
  return g != nullptr &&
         (g->npyramidLevel < 1 || (g->kx != nullptr && g->ky != nullptr && g->kz != nullptr &&
                                   g->factorNneighboringNode != nullptr && g->factorDistanceThreshold != nullptr &&
                                   g->factorMaxScanFraction != nullptr));
}

// Accepts a text that starts with '%', holds no ';' and parses as a list of one format. For
// example "x%f" fails on its first character and "%f;%f" on the semicolon, both before the parser
// runs. A null pointer gives false and is not read.
bool validFormat(const char *fmt) {
  if (fmt == NULL || fmt[0] != '%' || strchr(fmt, ';') != NULL) return false;
  std::vector<ValueFormat> formats;
  return parseFormatList(fmt, 1, &formats) == 0;
}

// The member form of the free refuse: it formats the message, hands it on with the field name,
// then passes the code to fail. The message has to be expanded here because a started va_list
// cannot be handed to a function that takes "...". Text beyond 511 characters is cut by vsnprintf,
// which still ends it with a null character.
int InputChecks::refuse(int code, Field field, const char *what, ...) {
  // The free refuse writes what it is said into a text of 512 bytes: the same room here.
  char said[512];
  va_list ap;
  va_start(ap, what);
  vsnprintf(said, sizeof said, what, ap);
  va_end(ap);
  // The text goes through "%s" and is not used as a format itself. It may contain percent signs,
  // as when checkOutputFiles quotes a rejected format string, and these would otherwise be read as
  // conversions.
  zarn::detail::refuse(code, field, "%s", said);
  // Callers must not take a zero return alone for acceptance. The checks in this class stop on a
  // nonzero return or on a nonzero *error_, and checkSimImage shows the second case, returning 0
  // with the error left in *error_.
  return fail(code);
}

// Turns the result of ZARNCmpGrid into a message that names the differing member with both its
// values. The callers have already found the grids different; the comparison is run again here
// because they pass on the grid and not the result.
int InputChecks::refuseGrid(int code, const ZARN_GRID *g) {
  if (g == NULL) return refuse(code, "grid", kNotSet);
  // The absolute result counts members from 1, so 4 or -4 gives k = 3, which is "grid.sx". A
  // result of 0 or one beyond 11 has no entry in the table and gets the general message on the
  // next line.
  const int k = abs(ZARNCmpGrid((ZARN_GRID *)g, grid_)) - 1;
  if (k < 0 || k > 10) return refuse(code, "grid", "differs from the simulation grid");
  return refuse(code, kGridMember[k], "is %s, not %s as in the simulation grid", RealText(gridMember(g, k)).s,
                RealText(gridMember(grid_, k)).s);
}

// The field name is left empty for a null image because callers open a FieldScope with the image's
// own name first. grid_ is not used here, so each caller compares the grids itself.
int InputChecks::validateImage(ZARN_IMAGE *img, int extraNameLength) {
  if (img == NULL) return refuse(kAbsentMember, "", kNotSet);
  return afterSub(ZARNValidateImage(img, extraNameLength, error_));
}

// A point set, with the coordinates, names and values its counts call for.
int InputChecks::validatePointSet(ZARN_POINTSET *ps) {
  // The names are tested before the library validation runs, while the coordinates and values are
  // tested after it has accepted the set. With npoint equal to 0, x, y, z and var may all be null.
  if (ps->nvar >= 1 && ps->varName == NULL) return refuse(kAbsentMember, "varName", kNotSet);
  int r = afterSub(ZARNValidatePointSet(ps, error_));
  if (r || *error_) return r;
  if (ps->npoint < 0) return refuse(kAbsentMember, "npoint", "is %d", ps->npoint);
  if (ps->npoint > 0) {
    if (ps->x == NULL) return refuse(kAbsentMember, "x", kNotSet);
    if (ps->y == NULL) return refuse(kAbsentMember, "y", kNotSet);
    if (ps->z == NULL) return refuse(kAbsentMember, "z", kNotSet);
    if (ps->var == NULL) return refuse(kAbsentMember, "var", kNotSet);
  }
  return 0;
}

// Run this, or checkSimImage directly, before the checks that compare an image with the simulation
// grid: the last step here is what sets grid_.
int InputChecks::checkNameAndImage(const char *name, ZARN_IMAGE *simImage, int nvar) {
  if (name == NULL) return refuse(-kErrSimulationNameNotGivenSim, "simName", kNotSet);
  // strnlen reads at most ZARN_VARNAME_LENGTH characters, so a text without a terminator in that
  // space is not read further. It then returns the full length and is refused; the longest
  // accepted name leaves one place for the terminator.
  if (strnlen(name, ZARN_VARNAME_LENGTH) > ZARN_VARNAME_LENGTH - 1)
    return refuse(-kErrInvalidSimulationNameSimName, "simName", "is longer than %d characters",
                  ZARN_VARNAME_LENGTH - 1);
  // The name becomes a path prefix of output files: a separator is refused outright.
  const char *separator = strpbrk(name, "/\\");
  // This calls the free refuse and returns its result directly, without passing through fail as
  // the two refusals above do. Replacing it by the member function would change how the refusal
  // reaches the caller.
  if (separator != NULL)
    return zarn::detail::refuse(-kErrInvalidSimulationNameCharacterForbidden, "simName", "holds '%c', a path separator",
                                *separator);
  return checkSimImage(simImage, nvar);
}

// The settings are checked in the order flags, formats, job, file names. The formats are checked
// even when the job writes no file, and for variables that are not flagged for output as well.
int InputChecks::checkOutputFiles(int nvar, const BOOLEAN *flag, char **format, int job, char **names,
                                  const ZARN_IMAGE *simImage) {
  if (flag == NULL) return refuse(kAbsentMember, "outputVarFlag", kNotSet);
  bool any = false;
  for (int v = 0; v < nvar; v++) any = any || flag[v];
  // Having no variable to write is allowed and only gives a warning. A nonzero result from warn
  // ends the check; otherwise the formats and file names are still examined.
  if (!any) {
    int r = warn(85);
    if (r) return r;
  }
  // Formats are used by every run that writes a file; an absent table means "%.10g".
  if (format != NULL)
    for (int v = 0; v < nvar; v++) {
      if (format[v] == NULL) return refuse(-kErrInvalidFormatStringVarInvalid, {"formatStringVar", v}, kNotSet);
      if (!validFormat(format[v]))
        return refuse(-kErrInvalidFormatStringVarInvalid, {"formatStringVar", v},
                      "is \"%.200s\", not a single numeric conversion", format[v]);
    }
  // The cast turns a negative job into a very large number, so one comparison refuses both sides
  // of 0 to 3: -1 becomes 4294967295 with a 32-bit int.
  if ((unsigned)job > 3) return refuse(-kErrInvalidOutputSimJob, "outputSimJob", "is %d", job);
  const size_t maxName = ZARN_FILENAME_LENGTH - 1;
  const char *const field = "outputSimImageFileName";
  if (job != OUTPUT_SIM_NO_FILE && names == NULL) return refuse(kAbsentMember, field, kNotSet);
  // The names array is read only as far as the job needs it: a single entry here and for one file
  // per realization, one entry per flagged variable for one file per variable, none when no file
  // is written.
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE) {
    if (names[0] == NULL) return refuse(kAbsentMember, {field, 0}, kNotSet);
    if (strlen(names[0]) > maxName)
      return refuse(-kErrInvalidOutputSimImageFile, {field, 0}, "is %zu characters long, above %zu", strlen(names[0]),
                    maxName);
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE) {
    // j advances only on flagged variables, so the names are packed and not indexed by variable.
    // With flags 1, 0, 1, names[0] belongs to variable 0 and names[1] to variable 2. An entry for
    // an unflagged variable would shift the names after it.
    int j = 0;
    for (int v = 0; v < nvar; v++) {
      if (!flag[v]) continue;
      if (names[j] == NULL) return refuse(kAbsentMember, {field, j}, kNotSet);
      // The name given, the variable's name and six more characters have to fit together in
      // maxName. The same file name can therefore pass for a variable with a short name and be
      // refused for one with a long name.
      if (strlen(names[j]) + 6 + strlen(simImage->varName[v]) > maxName)
        return refuse(-kErrInvalidOutputSimImageFile, {field, j},
                      "is %zu characters long: with the name of simImage variable %d it exceeds %zu", strlen(names[j]),
                      v, maxName);
      j++;
    }
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    if (names[0] == NULL) return refuse(kAbsentMember, {field, 0}, kNotSet);
    // Room for the realization suffix is reserved now, so that a name which fits by itself but not
    // with the suffix is refused before the run.
    if (strlen(names[0]) + kRealizationSuffixLength > maxName)
      return refuseRealizationName(-kErrInvalidOutputSimImageFile, {field, 0}, names[0]);
  }
  return 0;
}

// Only reports: the caller has already compared the length. The cast of ZARN_FILENAME_LENGTH
// matters because %zu needs a size_t argument, and a variadic call does not convert it.
int InputChecks::refuseRealizationName(int code, Field field, const char *fileName) {
  return refuse(code, field, "is %zu characters long: with the realization suffix it exceeds %zu", strlen(fileName),
                (size_t)ZARN_FILENAME_LENGTH - 1);
}

// Needs grid_, so the simulation image must have been checked first. When the flag is off the mask
// pointer is not looked at and mask_ is left as it was.
int InputChecks::checkMask(BOOLEAN maskImageFlag, ZARN_IMAGE *mask) {
  if (!maskImageFlag) return 0;
  FieldScope scope("maskImage");
  int r = validateImage(mask, 0);
  if (r || *error_) return r;
  // The loop below indexes the mask by the nodes of the simulation grid, so the grids have to
  // match before a value is read. The single variable required next means that var holds one value
  // per node.
  if (ZARNCmpGrid(mask->grid, grid_) != 0) return refuseGrid(-kErrMaskGridImageSimulationGrid, mask->grid);
  if (mask->nvar != 1) return refuse(-kErrMaskInvalidNumberVariableShould, "nvar", "is %d, not 1", mask->nvar);
  bool any = false;
  for (int i = 0; i < nxyz(); i++) {
    const real m = mask->var[i];
    // Only the exact values 0 and 1 pass. A NaN differs from both and is refused here too.
    if (m != 0.0 && m != 1.0)
      return refuse(-kErrMaskInvalidValueShould0, {"var", i}, "is %s, not 0 or 1", RealText(m).s);
    any = any || m == 1.0;
  }
  // The mask is stored only once all its values are accepted, so a refused mask does not replace
  // what mask_ held. It is stored before the warning, and so also when no cell is set to 1.
  mask_ = mask;
  if (!any) return warn(90);
  return 0;
}

// Kept apart from the class so that the count can be tested without an InputChecks object. It
// reports the refusal and returns its code, and checkTrainImageCount then passes that code to
// fail. Both 1 and ZARN_MAX_NTRAINIMAGE are accepted.
int trainImageCountRefusal(int nti) {
  if (nti < 1)
    return zarn::detail::refuse(-kErrInvalidNumberTrainingImageNtrainLess1, "ntrainImage", "is %d, below %d", nti, 1);
  if (nti > ZARN_MAX_NTRAINIMAGE)
    return zarn::detail::refuse(-kErrInvalidNumberTrainingImageNtrainTooLarge, "ntrainImage", "is %d, above %d", nti,
                                ZARN_MAX_NTRAINIMAGE);
  return 0;
}

int InputChecks::checkTrainImageCount(int nti) {
  if (int e = trainImageCountRefusal(nti)) return fail(e);
  return 0;
}

int InputChecks::checkPresent(const void *array, const char *field) {
  return array == NULL ? refuse(kAbsentMember, field, kNotSet) : 0;
}

// The caller chooses the lowest count allowed, while the upper limit is fixed. Both limits are
// themselves accepted values.
int InputChecks::checkRealizationCount(int n, int least) {
  if (n > ZARN_MAX_NREALIZATION)
    return refuse(-kErrInvalidNumberRealizationsNrealizationToo, "nrealization", "is %d, above %d", n,
                  ZARN_MAX_NREALIZATION);
  if (n < least)
    return refuse(-kErrInvalidNumberRealizationsNrealizationLess, "nrealization", "is %d, below %d", n, least);
  return 0;
}

// The code given by the caller is used for a negative count only; absent records get
// kAbsentMember. A count of 0 accepts a null pointer, which lets checkData loop over no records.
int InputChecks::checkDataRecords(int n, const void *records, int code, const char *field, const char *recordsField) {
  if (n < 0) return refuse(code, field, "is %d, below %d", n, 0);
  if (n > 0 && records == NULL) return refuse(kAbsentMember, recordsField, kNotSet);
  return 0;
}

// Images are handled completely before point sets. Within each kind, all records are validated
// before their variable names are compared, because the comparison reads the name arrays that
// validation has to accept first.
int InputChecks::checkData(int ndataImage, ZARN_IMAGE *dataImage, int ndataPointSet, ZARN_POINTSET *dataPointSet,
                           ZARN_IMAGE *simImage) {
  int r = checkDataRecords(ndataImage, dataImage, -kErrInvalidNumberDataImageNdata, "ndataImage", "dataImage");
  if (r || *error_) return r;
  for (int i = 0; i < ndataImage; i++) {
    FieldScope scope("dataImage", i);
    int r = validateImage(&dataImage[i], 0);
    if (r || *error_) return r;
  }
  bool ignored = false;
  // The search stops at the first name without a match, so however many data variables are unused,
  // the warning comes once for the images and once for the point sets.
  for (int i = 0; i < ndataImage && !ignored; i++)
    for (int iv = 0; iv < dataImage[i].nvar && !ignored; iv++)
      ignored = !matchesSimVariable(dataImage[i].varName[iv], simImage);
  if (ignored) {
    // The inner r hides the outer one. A nonzero result from warn returns at once, in which case
    // the point sets are not examined.
    int r = warn(144);
    if (r) return r;
  }
  r = checkDataRecords(ndataPointSet, dataPointSet, -kErrInvalidNumberDataPointSetNdata, "ndataPointSet",
                       "dataPointSet");
  if (r || *error_) return r;
  for (int i = 0; i < ndataPointSet; i++) {
    FieldScope scope("dataPointSet", i);
    int r = validatePointSet(&dataPointSet[i]);
    if (r || *error_) return r;
  }
  ignored = false;
  for (int i = 0; i < ndataPointSet && !ignored; i++)
    for (int iv = 0; iv < dataPointSet[i].nvar && !ignored; iv++)
      ignored = !matchesSimVariable(dataPointSet[i].varName[iv], simImage);
  if (ignored) return warn(143);
  return 0;
}

// The image is needed only to choose between several training images. With one or none it is
// ignored and may be null.
int InputChecks::checkTrainImagePdf(ZARN_IMAGE *pdf, int nti) {
  if (nti <= 1) return 0;
  FieldScope scope("pdfTrainImage");
  int r = validateImage(pdf, 0);
  if (r || *error_) return r;
  if (ZARNCmpGrid(pdf->grid, grid_) != 0) return refuseGrid(-kErrGridImagePdfTrainImage, pdf->grid);
  if (pdf->nvar != nti)
    return refuse(-kErrInvalidNumberVariableImagePdf, "nvar", "is %d, not ntrainImage (%d)", pdf->nvar, nti);
  const int n = nxyz();
  for (int i = 0; i < n; i++) {
    if (!simulated(i)) continue;
    real s = 0.0;
    for (int t = 0; t < nti; t++) {
      // Values are stored variable by variable, so node i of training image t lies at t * n + i.
      // The product is taken in 64 bits because it can pass the range of int: with n = 500000000
      // and t = 5 it is 2500000000, above 2147483647.
      const int64_t k = (int64_t)t * n + i;
      const real p = pdf->var[k];
      if (p < 0.0) return refuse(-kErrInvalidValueImagePdfTrainLess0, {"var", k}, "%s", BoundText(p, "below", 0.0).s);
      if (p > 1.0)
        return refuse(-kErrInvalidValueImagePdfTrainGreater1, {"var", k}, "%s", BoundText(p, "above", 1.0).s);
      s += p;
    }
    // The tolerance on the sum is ZARN_EPSILON_SOFT. Unlike checkLocalPdf, this check does not
    // rescale a sum that is slightly off, and it leaves the image unchanged.
    if (fabs(s - 1.0) > ZARN_EPSILON_SOFT)
      return refuse(-kErrInvalidImagePdfTrainImage, "var", "sums to %s over the training images at node %d, not 1",
                    RealText(s).s, i);
  }
  return 0;
}

// One axis of homothety (withRange) or one angle of rotation: value or image form, with the
// masked cells of an image set to missing; *lo and *hi receive the extremes. The codes are, in
// order: missing value, grid, nvar, missing in image, too low, too high, inverted bounds.
int InputChecks::checkTransformAxis(int usage, const TransformAxis &a, const int c[7], bool withRange, real *lo,
                                    real *hi) {
  // The two code tables in checkTransforms are written in this order. Moving an enumerator without
  // moving the table entries would report a refusal under the code of another one.
  enum { kMissingValue, kGrid, kNvar, kMissingImage, kLow, kHigh, kInverted };
  // Written so that a NaN ratio is refused as out of range.
  auto tooLow = [&](real v) { return withRange && !(v >= ZARN_MIN_HOMOTHETY_RATIO); };
  auto tooHigh = [&](real v) { return withRange && !(v <= ZARN_MAX_HOMOTHETY_RATIO); };
  if (!a.imageFlag) {
    if (int r = checkTransformValues(a); r || *error_) return r;
    // An angle has no range to catch a NaN or an infinity: it is refused like a missing value.
    for (int k = 0; k < usage; k++) {
      const real v = a.value[k];
      // A value held in place of a missing one, named with what it is.
      if (isMissing(v) || (!withRange && !std::isfinite(v)))
        return refuse(c[kMissingValue], {a.valueName, k}, isMissing(v) ? "is %s, the missing value" : "is %s",
                      RealText(v).s);
    }
    // With usage 1 the single value serves as both extremes, so later code can treat a constant as
    // an interval of zero width.
    if (usage == 1) {
      const real v = a.value[0];
      if (tooLow(v)) return refuse(c[kLow], {a.valueName, 0}, "%s", BoundText(v, "below", ZARN_MIN_HOMOTHETY_RATIO).s);
      if (tooHigh(v))
        return refuse(c[kHigh], {a.valueName, 0}, "%s", BoundText(v, "above", ZARN_MAX_HOMOTHETY_RATIO).s);
      *lo = *hi = v;
    } else {
      // Here usage is 2, since checkTransforms has refused larger values and returned early on 0.
      // The lower bound is tested only against the minimum and the upper only against the maximum;
      // the order test that follows covers the rest, because minimum <= l <= h <= maximum.
      const real l = a.value[0], h = a.value[1];
      if (tooLow(l)) return refuse(c[kLow], {a.valueName, 0}, "%s", BoundText(l, "below", ZARN_MIN_HOMOTHETY_RATIO).s);
      if (tooHigh(h))
        return refuse(c[kHigh], {a.valueName, 1}, "%s", BoundText(h, "above", ZARN_MAX_HOMOTHETY_RATIO).s);
      if (l > h)
        return refuse(c[kInverted], {a.valueName, 1}, "is %s, below the lower bound %s", RealText(h).s, RealText(l).s);
      *lo = l;
      *hi = h;
    }
    return 0;
  }
  FieldScope scope(a.imageName);
  ZARN_IMAGE *img = a.image;
  int r = validateImage(img, 0);
  if (r || *error_) return r;
  if (ZARNCmpGrid(img->grid, grid_) != 0) return refuseGrid(c[kGrid], img->grid);
  // The number of variables tells whether the image holds one value per node or a lower and an
  // upper bound, so it has to equal usage before v1 is set up below.
  if (img->nvar != usage)
    return refuse(c[kNvar], "nvar", "is %d, not %s (%d)", img->nvar, withRange ? "homothetyUsage" : "rotationUsage",
                  usage);
  // The extremes start at opposite ends, so that the first simulated cell replaces both. If no
  // cell is simulated they are returned as they start, with the lowest above the highest.
  real smallest = withRange ? ZARN_MAX_HOMOTHETY_RATIO : ZARN_INFINITY;
  real largest = withRange ? ZARN_MIN_HOMOTHETY_RATIO : -ZARN_INFINITY;
  const int n = nxyz();
  // The upper bounds follow the n lower bounds in the same array. With one variable v1 stays null,
  // and h below takes the value of l, so the same tests serve both forms.
  real *v0 = img->var, *v1 = usage == 2 ? img->var + n : NULL;
  for (int i = 0; i < n; i++) {
    // This writes into the caller's image as the loop advances. If a later cell is refused, the
    // masked cells already passed keep the missing value.
    if (!simulated(i)) {
      v0[i] = ZARN_MISSING_VALUE;
      if (v1 != NULL) v1[i] = ZARN_MISSING_VALUE;
      continue;
    }
    const real l = v0[i], h = v1 != NULL ? v1[i] : v0[i];
    // Position of h in var, used to name the offending entry in a refusal. For a single variable
    // it is i itself.
    const int64_t upper = v1 != NULL ? (int64_t)n + i : i;
    // The missing value is tested before the range so that it gets its own code and is not
    // reported as a ratio out of bounds. If both bounds are missing, the lower one is named.
    if (isMissing(l) || isMissing(h))
      return refuse(c[kMissingImage], {"var", isMissing(l) ? i : upper},
                    "is %s, the missing value, at a simulated cell", RealText(ZARN_MISSING_VALUE).s);
    if (tooLow(l)) return refuse(c[kLow], {"var", i}, "%s", BoundText(l, "below", ZARN_MIN_HOMOTHETY_RATIO).s);
    if (tooHigh(h)) return refuse(c[kHigh], {"var", upper}, "%s", BoundText(h, "above", ZARN_MAX_HOMOTHETY_RATIO).s);
    if (v1 != NULL && l > h)
      return refuse(c[kInverted], {"var", upper}, "is %s, below the lower bound %s of var[%d]", RealText(h).s,
                    RealText(l).s, i);
    smallest = fmin(smallest, l);
    largest = fmax(largest, h);
  }
  *lo = smallest;
  *hi = largest;
  return 0;
}

int InputChecks::checkTransformUsage(bool homothety, int usage) {
  if ((unsigned)usage > 2)
    return homothety ? refuse(-kErrHomothetyInvalidIntegerUsageHomothety, "homothetyUsage", "is %d", usage)
                     : refuse(-kErrRotationInvalidIntegerUsageRotation, "rotationUsage", "is %d", usage);
  return 0;
}

int InputChecks::checkTransformValues(const TransformAxis &a) {
  return a.value == NULL ? refuse(kAbsentMember, a.valueName, kNotSet) : 0;
}

// Checks the three axes in turn and stops at the first refusal. With usage 0 it returns without
// writing lo or hi, so a caller must look at usage before reading them, as rotationIndex does.
int InputChecks::checkTransforms(bool homothety, int usage, const TransformAxis axes[3], real lo[3], real hi[3]) {
  if (int r = checkTransformUsage(homothety, usage); r || *error_) return r;
  if (usage == 0) return 0;
  for (int a = 0; a < 3; a++) {
    // The codes come in groups of three, one per axis: a missing value on axis 2 gives -1725 - 2 =
    // -1727.
    const int homothetyCodes[7] = {-1725 - a, -1703 - a, -1706 - a, -1720 - a, -1709 - a, -1712 - a, -1715 - a};
    // The zeros stand in the places of "too low" and "too high". They are not reported, because
    // without a range the tooLow and tooHigh tests in checkTransformAxis are false for any value.
    const int rotationCodes[7] = {-1825 - a, -1803 - a, -1806 - a, -1820 - a, 0, 0, -1815 - a};
    int r = checkTransformAxis(usage, axes[a], homothety ? homothetyCodes : rotationCodes, homothety, &lo[a], &hi[a]);
    if (r || *error_) return r;
  }
  return 0;
}

// Gives one bit to each axis that can rotate, so the result lies between 0 and 7. If only axes 0
// and 2 have a nonzero extreme, it is 1 + 4 = 5. An axis is left out only when both its extremes
// are exactly 0, so an interval from 0 to 10 counts as rotating.
int InputChecks::rotationIndex(int usage, const real lo[3], const real hi[3]) {
  if (usage == 0) return 0;
  int index = 0;
  for (int a = 0; a < 3; a++)
    if (lo[a] != 0.0 || hi[a] != 0.0) index += 1 << a;
  return index;
}

int InputChecks::checkRangeAndNormalizing(real trainValueRangeExtensionMax, int normalizingType) {
  const real extension = trainValueRangeExtensionMax;
  // The comparison is negated so that a NaN, for which it is false, is refused. There is no lower
  // limit: a finite negative extension passes.
  if (!(extension <= ZARN_MAX_TRAINVALUERANGEEXTENSIONMAX) || !std::isfinite(extension)) {
    const int code = -kErrInvalidMaximalExtensionTrainingValues;
    // -inf is refused for not being finite, not for passing the bound: it reads by its value alone.
    if (extension < 0) return refuse(code, "trainValueRangeExtensionMax", "is %s", RealText(extension).s);
    return refuse(code, "trainValueRangeExtensionMax", "%s",
                  BoundText(extension, "above", ZARN_MAX_TRAINVALUERANGEEXTENSIONMAX).s);
  }
  if ((unsigned)normalizingType > 2)
    return refuse(-kErrInvalidNormalizingType, "normalizingType", "is %d", normalizingType);
  return 0;
}

// Has to accept the input before checkRescaling and checkSoftProbability, which read distanceType
// or relativeDistanceFlag without testing them for null. Both power arrays must be present in
// every case, though their values are read only for distance type 3.
int InputChecks::checkDistances(int nvar, real trainValueRangeExtensionMax, int normalizingType,
                                const int *distanceType, const BOOLEAN *relativeDistanceFlag,
                                const double *powerLpDistance, const double *powerLpDistanceInv) {
  if (int r = checkRangeAndNormalizing(trainValueRangeExtensionMax, normalizingType); r || *error_) return r;
  if (distanceType == NULL) return refuse(kAbsentMember, "distanceType", kNotSet);
  if (relativeDistanceFlag == NULL) return refuse(kAbsentMember, "relativeDistanceFlag", kNotSet);
  if (powerLpDistance == NULL) return refuse(kAbsentMember, "powerLpDistance", kNotSet);
  if (powerLpDistanceInv == NULL) return refuse(kAbsentMember, "powerLpDistanceInv", kNotSet);
  for (int v = 0; v < nvar; v++) {
    const int type = distanceType[v];
    if ((unsigned)type >= ZARN_NB_AVAILABLE_DISTANCE)
      return refuse(-kErrInvalidDistanceType, {"distanceType", v}, "is %d", type);
    // Type 0 is the categorical one, and it is refused together with a relative distance. The same
    // meaning of 0 is used again in the rescaling and pyramid checks.
    if (type == 0 && relativeDistanceFlag[v])
      return refuse(-kErrInvalidDistanceTypeRelativeDistance, {"relativeDistanceFlag", v},
                    "is set, for a categorical variable (distanceType %d)", type);
    // The inverse is supplied by the caller and must agree with the power. The product is compared
    // with 1, so the tolerance does not depend on the size of p: 4 with 0.25 gives exactly 1,
    // while 4 with 0.3 gives 1.2, off by 0.2.
    if (type == 3) {
      const double p = powerLpDistance[v];
      if (!(p > 0.0) || !std::isfinite(p))
        return refuse(-kErrInvalidPowerLPDistance, {"powerLpDistance", v}, "is %s, not a finite positive number",
                      RealText(p).s);
      // Written so that a NaN inverse is refused too.
      if (!(fabs(p * powerLpDistanceInv[v] - 1.0) <= ZARN_EPSILON))
        return refuse(-kErrInvalidPowerInverseLP, {"powerLpDistanceInv", v}, "is %s, not 1/%s",
                      RealText(powerLpDistanceInv[v]).s, RealText(p).s);
    }
  }
  return 0;
}

// The minimum, maximum and length arrays are required even when no variable is rescaled. The mean
// array is looked at only once a variable uses the mean-length mode, so it may be null otherwise.
int InputChecks::checkRescaling(int nvar, const ZARN_RESCALINGMODE *rescalingMode, const real *targetMin,
                                const real *targetMax, const real *targetMean, const real *targetLength,
                                const int *distanceType,
                                const BOOLEAN *relativeDistanceFlag, bool simGridAsTi) {
  if (rescalingMode == NULL) return refuse(kAbsentMember, "rescalingMode", kNotSet);
  if (targetMin == NULL) return refuse(kAbsentMember, "rescalingTargetMin", kNotSet);
  if (targetMax == NULL) return refuse(kAbsentMember, "rescalingTargetMax", kNotSet);
  if (targetLength == NULL) return refuse(kAbsentMember, "rescalingTargetLength", kNotSet);
  for (int v = 0; v < nvar; v++) {
    // The mode is handled as an integer so that a value outside the enumeration can still reach
    // the last branch and be printed.
    const int mode = enumValue(rescalingMode[v]);
    const bool categorical = distanceType[v] == 0, relative = relativeDistanceFlag[v] != 0;
    const char *const label = mode == RESCALING_MIN_MAX ? "min-max" : "mean-length";
    const char *const forCategorical = "for a categorical variable (distanceType 0)";
    const char *const forRelative = "for a variable simulated with a relative distance";
    const char *const withGrid = "with the simulation grid as a training image";
    // Why a rescaling mode does not suit the variable or the run.
    if (mode == RESCALING_MIN_MAX || mode == RESCALING_MEAN_LENGTH) {
      const bool minMax = mode == RESCALING_MIN_MAX;
      int code = 0;
      const char *why = nullptr;
      // The first reason that applies is the one reported: a categorical variable is named as such
      // even if the simulation grid also serves as a training image. If none applies, code stays 0
      // and the targets are checked next.
      if (categorical) {
        code = minMax ? -kErrInvalidRescalingModeRescalingMinCompatibleDistance
                      : -kErrInvalidRescalingModeRescalingMeanCompatibleDistance;
        why = forCategorical;
      } else if (relative) {
        code = minMax ? -kErrInvalidRescalingModeRescalingMinCompatibleRelative
                      : -kErrInvalidRescalingModeRescalingMeanCompatibleRelative;
        why = forRelative;
      } else if (simGridAsTi) {
        code = minMax ? -kErrInvalidRescalingModeRescalingMinAllowed : -kErrInvalidRescalingModeRescalingMeanAllowed;
        why = withGrid;
      }
      if (code != 0) return refuse(code, {"rescalingMode", v}, "is %d (%s), %s", mode, label, why);
    }
    // A finite minimum and a finite difference together imply a finite maximum. The difference
    // needs its own test because it can overflow: in double precision -1e308 and 1e308 are finite,
    // but the distance between them is not. A maximum below the minimum gives a negative length
    // and fails the first condition.
    if (mode == RESCALING_MIN_MAX) {
      // The interval must be a finite one: its length enters the rescaling coefficients.
      if (!(targetMax[v] - targetMin[v] >= ZARN_MIN_TARGET_INTERVAL_LENGTH) || !std::isfinite(targetMin[v]) ||
          !std::isfinite(targetMax[v] - targetMin[v]))
        return refuse(-kErrInvalidTargetIntervalRescalingModeMin, {"rescalingTargetMax", v},
                      "is %s, with rescalingTargetMin[%d] %s: no finite interval of length %s or more",
                      RealText(targetMax[v]).s, v, RealText(targetMin[v]).s,
                      RealText(ZARN_MIN_TARGET_INTERVAL_LENGTH).s);
    } else if (mode == RESCALING_MEAN_LENGTH) {
      // The interval around the mean must be a finite one as well.
      if (targetMean == NULL) return refuse(kAbsentMember, "rescalingTargetMean", kNotSet);
      const real mean = targetMean[v], length = targetLength[v];
      if (!(length >= ZARN_MIN_TARGET_INTERVAL_LENGTH))
        return refuse(-kErrInvalidTargetIntervalRescalingModeMean, {"rescalingTargetLength", v}, "%s",
                      BoundText(length, "below", ZARN_MIN_TARGET_INTERVAL_LENGTH).s);
      // An infinite length passes the lower limit above and is stopped here, as is an infinite or
      // NaN mean. The interval tested runs a full length to each side of the mean.
      if (!std::isfinite(mean - length) || !std::isfinite(mean + length))
        return refuse(-kErrInvalidTargetIntervalRescalingModeMean, {"rescalingTargetMean", v},
                      "is %s, with rescalingTargetLength[%d] %s: no finite interval", RealText(mean).s, v,
                      RealText(length).s);
    } else if (mode != RESCALING_NONE) {
      return refuse(-kErrInvalidRescalingMode, {"rescalingMode", v}, "is %d", mode);
    }
  }
  return 0;
}

int InputChecks::checkWeights(int nvar, const real *conditioningWeightFactor) {
  if (int r = checkPresent(conditioningWeightFactor, "conditioningWeightFactor"); r || *error_) return r;
  // Zero is refused along with negative weights. The finite test is there for infinity, which is
  // greater than 0.
  for (int v = 0; v < nvar; v++)
    if (!(conditioningWeightFactor[v] > 0.0) || !std::isfinite(conditioningWeightFactor[v]))
      return refuse(-kErrInvalidWeightFactorConditioningData, {"conditioningWeightFactor", v},
                    "is %s, not a finite positive number", RealText(conditioningWeightFactor[v]).s);
  return 0;
}

// Each array is checked over all variables before the next one. If variable 0 has a wrong density
// and variable 1 a wrong node count, the count is what gets reported.
int InputChecks::checkNeighbours(int nvar, const int *nneighboringNode, const double *maxPropInequalityNode,
                                 const double *neighboringNodeDensity) {
  if (nneighboringNode == NULL) return refuse(kAbsentMember, "nneighboringNode", kNotSet);
  if (maxPropInequalityNode == NULL) return refuse(kAbsentMember, "maxPropInequalityNode", kNotSet);
  if (neighboringNodeDensity == NULL) return refuse(kAbsentMember, "neighboringNodeDensity", kNotSet);
  for (int v = 0; v < nvar; v++) {
    if (nneighboringNode[v] < ZARN_MIN_NNEIGHBORINGNODE)
      return refuse(-kErrInvalidMaximalNumberNeighboringNodesSmall, {"nneighboringNode", v}, "is %d, below %d",
                    nneighboringNode[v], ZARN_MIN_NNEIGHBORINGNODE);
    if (nneighboringNode[v] > ZARN_MAX_NNEIGHBORINGNODE)
      return refuse(-kErrInvalidMaximalNumberNeighboringNodesLarge, {"nneighboringNode", v}, "is %d, above %d",
                    nneighboringNode[v], ZARN_MAX_NNEIGHBORINGNODE);
  }
  for (int v = 0; v < nvar; v++) {
    // The lower limit is written as a negated comparison so that a NaN is refused here. The upper
    // test can then be a plain one. The same pairing is used for the densities, thresholds, scan
    // fractions and tolerances below.
    if (!(maxPropInequalityNode[v] >= ZARN_MIN_MAX_PROP_INEQUALITY_NODE))
      return refuse(-kErrInvalidMaximalProportionNodesInequalitySmall, {"maxPropInequalityNode", v}, "%s",
                    BoundText(maxPropInequalityNode[v], "below", ZARN_MIN_MAX_PROP_INEQUALITY_NODE).s);
    if (maxPropInequalityNode[v] > ZARN_MAX_MAX_PROP_INEQUALITY_NODE)
      return refuse(-kErrInvalidMaximalProportionNodesInequalityLarge, {"maxPropInequalityNode", v}, "%s",
                    BoundText(maxPropInequalityNode[v], "above", ZARN_MAX_MAX_PROP_INEQUALITY_NODE).s);
  }
  for (int v = 0; v < nvar; v++) {
    if (!(neighboringNodeDensity[v] >= ZARN_MIN_NEIGHBORINGNODE_DENSITY))
      return refuse(-kErrInvalidDensityNeighboringNodesTooSmall, {"neighboringNodeDensity", v}, "%s",
                    BoundText(neighboringNodeDensity[v], "below", ZARN_MIN_NEIGHBORINGNODE_DENSITY).s);
    if (neighboringNodeDensity[v] > ZARN_MAX_NEIGHBORINGNODE_DENSITY)
      return refuse(-kErrInvalidDensityNeighboringNodesTooLarge, {"neighboringNodeDensity", v}, "%s",
                    BoundText(neighboringNodeDensity[v], "above", ZARN_MAX_NEIGHBORINGNODE_DENSITY).s);
  }
  return 0;
}

// A null pointer is refused before the scope is opened, since that refusal gives the member's full
// name itself. Refusals by the library validation come inside the scope.
int InputChecks::checkSimAndPath(ZARN_SIMANDPATHPARAMETERS *p) {
  if (p == NULL) return refuse(kAbsentMember, "simAndPathParameters", kNotSet);
  FieldScope scope("simAndPathParameters");
  return afterSub(ZARNValidateSimAndPathParameters(p, error_));
}

int InputChecks::checkDistanceThresholds(int nvar, const real *distanceThreshold) {
  if (int r = checkPresent(distanceThreshold, "distanceThreshold"); r || *error_) return r;
  for (int v = 0; v < nvar; v++) {
    if (!(distanceThreshold[v] >= ZARN_MIN_DISTANCETHRESHOLD))
      return refuse(-kErrInvalidDistanceThresholdDistanceThresholdSmall, {"distanceThreshold", v}, "%s",
                    BoundText(distanceThreshold[v], "below", ZARN_MIN_DISTANCETHRESHOLD).s);
    if (distanceThreshold[v] > ZARN_MAX_DISTANCETHRESHOLD)
      return refuse(-kErrInvalidDistanceThresholdDistanceThresholdLarge, {"distanceThreshold", v}, "%s",
                    BoundText(distanceThreshold[v], "above", ZARN_MAX_DISTANCETHRESHOLD).s);
  }
  return 0;
}

// The local pdf of one variable at every simulated cell: all missing, or proportions in
// [0, 1] summing to 1 (a sum within 0.01 of 1 is renormalised).
int InputChecks::checkLocalPdf(ZARN_IMAGE *img) {
  // checkSoftProbability calls this inside the scope "localPdfImage", which is why the field name
  // is empty. Each variable of the image holds the proportions of one class.
  if (img == NULL) return refuse(kAbsentMember, "", kNotSet);
  if (ZARNCmpGrid(img->grid, grid_) != 0) return refuseGrid(-kErrProbabilityConstraintGridImageLocal, img->grid);
  const int n = nxyz(), c = img->nvar;
  for (int i = 0; i < n; i++) {
    if (!simulated(i)) continue;
    auto at = [&](int k) { return (int64_t)k * n + i; };
    // Returns a reference so that the rescaling at the end of the loop can write through it into
    // the caller's image.
    auto p = [&](int k) -> real & { return img->var[at(k)]; };
    // Class 0 decides how the node is read. If it is missing, the other classes must be missing
    // too and the node carries no constraint; if it is not, a missing value in any later class is
    // refused.
    if (isMissing(p(0))) {
      for (int k = 1; k < c; k++)
        if (!isMissing(p(k)))
          return refuse(-kErrProbabilityConstraintInvalidValueImageMissing, {"var", at(k)},
                        "is %s, at node %d where class 0 is missing", RealText(p(k)).s, i);
      continue;
    }
    real s = 0.0;
    for (int k = 0; k < c; k++) {
      if (p(k) < 0.0) {
        // This test sits inside the branch for negative values, so it relies on ZARN_MISSING_VALUE
        // being below 0. It comes before the general refusal to give a missing class its own code.
        if (isMissing(p(k)))
          return refuse(-kErrProbabilityConstraintInvalidValueImageMissing, {"var", at(k)},
                        "is %s, the missing value, at node %d where class 0 is not", RealText(p(k)).s, i);
        return refuse(-kErrProbabilityConstraintInvalidValueImageValueLess0, {"var", at(k)}, "%s",
                      BoundText(p(k), "below", 0.0).s);
      }
      if (p(k) > 1.0)
        return refuse(-kErrProbabilityConstraintInvalidValueImageValueGreater1, {"var", at(k)}, "%s",
                      BoundText(p(k), "above", 1.0).s);
      s += p(k);
    }
    // Three outcomes: a sum close enough to 1 is left alone, one too far off is refused, and one
    // in between is divided out. Proportions 0.6 and 0.405 sum to 1.005 and become about 0.597 and
    // 0.403.
    const real d = s - 1.0;
    if (fabs(d) <= ZARN_EPSILON_SOFT) continue;
    if (fabs(d) > ZARN_TOLEREANCE_ON_SUM_SOFT_PROBABILITY)
      return refuse(-kErrProbabilityConstraintInvalidImageLocal, "var", "sums to %s over the classes at node %d, not 1",
                    RealText(s).s, i);
    const real inv = 1.0 / s;
    for (int k = 0; k < c; k++) p(k) *= inv;
  }
  return 0;
}

// Reads relativeDistanceFlag and neighboringNodeDensity without testing for null, so
// checkDistances and checkNeighbours have to accept them first. Each variable's record is
// validated even when it sets no constraint.
int InputChecks::checkSoftProbability(int nvar, ZARN_SOFTPROBABILITY *sp, const BOOLEAN *relativeDistanceFlag,
                                      const double *neighboringNodeDensity) {
  if (int r = checkPresent(sp, "softProbability"); r || *error_) return r;
  for (int v = 0; v < nvar; v++) {
    FieldScope scope("softProbability", v);
    int r = afterSub(ZARNValidateSoftProbability(&sp[v], pm_, cb_, error_));
    if (r || *error_) return r;
    const int usage = sp[v].probabilityConstraintUsage;
    if (usage == 0) continue;
    if (relativeDistanceFlag[v])
      return refuse(-kErrProbabilityConstraintCanNotUsedRelative, "probabilityConstraintUsage",
                    "is %d, for a variable simulated with a relative distance", usage);
    // The density must be exactly 1, with no tolerance: a constraint is refused as soon as the
    // neighbourhood is allowed to be less than full.
    if (neighboringNodeDensity[v] != 1.0)
      return refuse(-kErrProbabilityConstraintCanNotUsedNeighboring, "probabilityConstraintUsage",
                    "is %d, with neighboringNodeDensity[%d] %s, not 1", usage, v,
                    RealText(neighboringNodeDensity[v]).s);
    // The local image is read only for usages 2 and 3; its contents may be rescaled in place by
    // checkLocalPdf.
    if (usage == 2 || usage == 3) {
      FieldScope image("localPdfImage");
      r = checkLocalPdf(sp[v].localPdfImage);
      if (r || *error_) return r;
    }
  }
  return 0;
}

int InputChecks::checkScanAndTolerance(int nti, const double *maxScanFraction, bool perNode, real tolerance) {
  const char *const scan = "maxScanFraction";
  if (maxScanFraction == NULL) return refuse(kAbsentMember, scan, kNotSet);
  for (int t = 0; t < nti; t++) {
    const double f = maxScanFraction[t];
    // perNode selects another pair of limits and another pair of codes for the same array, so the
    // same fraction can be accepted in one kind of run and refused in the other.
    if (perNode) {
      if (!(f >= ZARN_MIN_MAXSCANFRACTION_VARIABLE_TRANSFORM))
        return refuse(-kErrInvalidMaximalScanFractionVariableSmall, {scan, t}, "%s",
                      BoundText(f, "below", ZARN_MIN_MAXSCANFRACTION_VARIABLE_TRANSFORM).s);
      if (f > ZARN_MAX_MAXSCANFRACTION_VARIABLE_TRANSFORM)
        return refuse(-kErrInvalidMaximalScanFractionVariableLarge, {scan, t}, "%s",
                      BoundText(f, "above", ZARN_MAX_MAXSCANFRACTION_VARIABLE_TRANSFORM).s);
    } else {
      if (!(f >= ZARN_MIN_MAXSCANFRACTION))
        return refuse(-kErrInvalidMaximalScanFractionMaxSmall, {scan, t}, "%s",
                      BoundText(f, "below", ZARN_MIN_MAXSCANFRACTION).s);
      if (f > ZARN_MAX_MAXSCANFRACTION)
        return refuse(-kErrInvalidMaximalScanFractionMaxLarge, {scan, t}, "%s",
                      BoundText(f, "above", ZARN_MAX_MAXSCANFRACTION).s);
    }
  }
  if (!(tolerance >= ZARN_MIN_TOLERANCE))
    return refuse(-kErrInvalidToleranceToleranceTooSmall, "tolerance", "%s",
                  BoundText(tolerance, "below", ZARN_MIN_TOLERANCE).s);
  if (tolerance > ZARN_MAX_TOLERANCE)
    return refuse(-kErrInvalidToleranceToleranceTooLarge, "tolerance", "%s",
                  BoundText(tolerance, "above", ZARN_MAX_TOLERANCE).s);
  return 0;
}

int InputChecks::checkPostProcessing(int n, int nvar, int nti, const int *nneighbor, const double *density,
                                     const real *threshold, const double *scan, real tolerance) {
  const char *const paths = "npostProcessingPathMax";
  if (n < 0) return refuse(-kErrInvalidNumberMaximalNumberPostLess0, paths, "is %d, below %d", n, 0);
  if (n > ZARN_MAX_NPOSTPROCESSINGPATHMAX)
    return refuse(-kErrInvalidNumberMaximalNumberPostTooLarge, paths, "is %d, above %d", n,
                  ZARN_MAX_NPOSTPROCESSINGPATHMAX);
  // With no post-processing path, none of the remaining arguments is looked at: the arrays may be
  // null and the tolerance may hold any value.
  if (n == 0) return 0;
  const char *const nneighborName = "postProcessingNneighboringNode";
  const char *const densityName = "postProcessingNeighboringNodeDensity";
  const char *const thresholdName = "postProcessingDistanceThreshold";
  const char *const scanName = "postProcessingMaxScanFraction";
  if (nneighbor == NULL) return refuse(kAbsentMember, nneighborName, kNotSet);
  if (density == NULL) return refuse(kAbsentMember, densityName, kNotSet);
  if (threshold == NULL) return refuse(kAbsentMember, thresholdName, kNotSet);
  if (scan == NULL) return refuse(kAbsentMember, scanName, kNotSet);
  for (int v = 0; v < nvar; v++) {
    if (nneighbor[v] < ZARN_MIN_NNEIGHBORINGNODE)
      return refuse(-kErrPostProcessingInvalidMaximalNumberSmall, {nneighborName, v}, "is %d, below %d", nneighbor[v],
                    ZARN_MIN_NNEIGHBORINGNODE);
    if (nneighbor[v] > ZARN_MAX_NNEIGHBORINGNODE)
      return refuse(-kErrPostProcessingInvalidMaximalNumberLarge, {nneighborName, v}, "is %d, above %d", nneighbor[v],
                    ZARN_MAX_NNEIGHBORINGNODE);
  }
  for (int v = 0; v < nvar; v++) {
    if (!(density[v] >= ZARN_MIN_NEIGHBORINGNODE_DENSITY))
      return refuse(-kErrPostProcessingInvalidDensityNeighboringSmall, {densityName, v}, "%s",
                    BoundText(density[v], "below", ZARN_MIN_NEIGHBORINGNODE_DENSITY).s);
    if (density[v] > ZARN_MAX_NEIGHBORINGNODE_DENSITY)
      return refuse(-kErrPostProcessingInvalidDensityNeighboringLarge, {densityName, v}, "%s",
                    BoundText(density[v], "above", ZARN_MAX_NEIGHBORINGNODE_DENSITY).s);
  }
  for (int v = 0; v < nvar; v++) {
    if (!(threshold[v] >= ZARN_MIN_DISTANCETHRESHOLD))
      return refuse(-kErrPostProcessingInvalidDistanceThresholdSmall, {thresholdName, v}, "%s",
                    BoundText(threshold[v], "below", ZARN_MIN_DISTANCETHRESHOLD).s);
    if (threshold[v] > ZARN_MAX_DISTANCETHRESHOLD)
      return refuse(-kErrPostProcessingInvalidDistanceThresholdLarge, {thresholdName, v}, "%s",
                    BoundText(threshold[v], "above", ZARN_MAX_DISTANCETHRESHOLD).s);
  }
  // Scan fractions are given per training image, unlike the three arrays above, which are given
  // per variable. The limits are those that checkScanAndTolerance uses when perNode is false.
  for (int t = 0; t < nti; t++) {
    if (!(scan[t] >= ZARN_MIN_MAXSCANFRACTION))
      return refuse(-kErrPostProcessingInvalidMaximalScanSmall, {scanName, t}, "%s",
                    BoundText(scan[t], "below", ZARN_MIN_MAXSCANFRACTION).s);
    if (scan[t] > ZARN_MAX_MAXSCANFRACTION)
      return refuse(-kErrPostProcessingInvalidMaximalScanLarge, {scanName, t}, "%s",
                    BoundText(scan[t], "above", ZARN_MAX_MAXSCANFRACTION).s);
  }
  if (!(tolerance >= ZARN_MIN_TOLERANCE))
    return refuse(-kErrPostProcessingInvalidTolerancePostSmall, "postProcessingTolerance", "%s",
                  BoundText(tolerance, "below", ZARN_MIN_TOLERANCE).s);
  if (tolerance > ZARN_MAX_TOLERANCE)
    return refuse(-kErrPostProcessingInvalidTolerancePostLarge, "postProcessingTolerance", "%s",
                  BoundText(tolerance, "above", ZARN_MAX_TOLERANCE).s);
  return 0;
}

// Validates the general record, then each variable's, and only then compares them with each other
// and with the distance types. *nlevelMax is written once all records are accepted, before the
// level counts are compared; an earlier refusal leaves it untouched.
int InputChecks::checkPyramidLevels(int nvar, ZARN_PYRAMIDGENERALPARAMETERS *general, ZARN_PYRAMIDPARAMETERS *params,
                                    const int *distanceType, int *nlevelMax) {
  if (general == NULL) return refuse(kAbsentMember, "pyramidGeneralParameters", kNotSet);
  if (params == NULL) return refuse(kAbsentMember, "pyramidParameters", kNotSet);
  int r;
  {
    // The braces end this scope before the variables are checked, so that their refusals are named
    // under pyramidParameters alone.
    FieldScope scope("pyramidGeneralParameters");
    r = afterSub(ZARNValidatePyramidGeneralParameters(general, pm_, cb_, error_));
    if (r || *error_) return r;
  }
  int levels = 0;
  for (int v = 0; v < nvar; v++) {
    FieldScope scope("pyramidParameters", v);
    r = afterSub(ZARNValidatePyramidParameters(&params[v], pm_, cb_, error_));
    if (r || *error_) return r;
    if (params[v].nlevel > levels) levels = params[v].nlevel;
  }
  *nlevelMax = levels;
  // The general record must state the largest level count over the variables: with nlevel 2, 0 and
  // 3 it has to be 3. A larger number is refused as well as a smaller one.
  if (levels != general->npyramidLevel)
    return refuse(-kErrPyramidMaxNumberLevelOver, "pyramidGeneralParameters.npyramidLevel",
                  "is %d, not the largest nlevel of pyramidParameters (%d)", general->npyramidLevel, levels);
  if (levels == 0) return 0;
  for (int v = 0; v < nvar; v++) {
    const ZARN_PYRAMIDPARAMETERS &pp = params[v];
    // A variable without levels uses no pyramid, so its type is not compared with its distance.
    if (pp.nlevel <= 0) continue;
    const int type = enumValue(pp.pyramidType);
    FieldScope scope("pyramidParameters", v);
    // The pyramid type and the distance type must agree on whether the variable is categorical.
    // The categorical-to-continuous type counts as categorical here, so it needs distance type 0.
    if (type == PYRAMID_CONTINUOUS && distanceType[v] == 0)
      return refuse(-kErrPyramidPyramidTypeNotConsistentContinuous, "pyramidType",
                    "is %d (continuous), for a categorical variable (distanceType 0)", type);
    if ((type == PYRAMID_CATEGORICAL_AUTO || type == PYRAMID_CATEGORICAL_CUSTOM ||
         type == PYRAMID_CATEGORICAL_TO_CONTINUOUS) &&
        distanceType[v] > 0)
      return refuse(-kErrPyramidPyramidTypeNotConsistentCategorical, "pyramidType",
                    "is %d (categorical), for a continuous variable (distanceType %d)", type, distanceType[v]);
  }
  return 0;
}

}  // namespace zarn::detail

namespace zarn::detail {

// Sets grid_, which the mask, pdf, transform and local probability checks compare against, so it
// has to run before them.
int InputChecks::checkSimImage(ZARN_IMAGE *simImage, int nvar) {
  if (simImage == NULL) return refuse(kAbsentMember, "simImage", kNotSet);
  {
    FieldScope scope("simImage");
    int r = afterSub(ZARNValidateImage(simImage, 10, error_));
    if (r) return r;
    // This one code from the validation is replaced by a refusal that names nvar and its value.
    // Any other error stays in *error_ and the function returns 0, so the caller has to read
    // *error_ too.
    if (*error_ == -621) return refuse(-kErrInvalidNumberSimulationVariableLess, "nvar", "is %d", simImage->nvar);
    if (*error_) return 0;
  }
  // Stored only after the image has been validated. It is a pointer into simImage and not a copy,
  // so the grid must outlive the checks that use it.
  grid_ = simImage->grid;
  if (nvar != simImage->nvar)
    return refuse(-kErrInvalidNumberVariableNvarInconsistent, "nvar", "is %d, not simImage.nvar (%d)", nvar,
                  simImage->nvar);
  if (nvar > ZARN_MAX_NSIMVAR)
    return refuse(-kErrInvalidNumberVariableNvarToo, "nvar", "is %d, above %d", nvar, ZARN_MAX_NSIMVAR);
  return 0;
}

}  // namespace zarn::detail
