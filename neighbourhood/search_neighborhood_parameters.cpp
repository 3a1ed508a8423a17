// Search-neighbourhood parameters: init, comparison, print, read, validation and the
// approximate bounding box of the rotated ellipsoid.
#include <math.h>
#include <string.h>

#include <cmath>

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "core/textio.h"
#include "core/zarn_constants.h"
#include "neighbourhood/neighbourhood_internal.hpp"
#include "neighbourhood/parameter_checks.hpp"
#include "neighbourhood/search_neighborhood.h"

using namespace zarn::codes;
using zarn::detail::BoundText;
using zarn::detail::RealText;
using zarn::detail::refuse;

namespace {

// Handles the parameter record that describes a search ellipsoid: defaults, comparison, text
// output and input, validation and an estimate of its extent along the grid axes. Reading stores
// values as they come and does not judge them; validation then checks them and recomputes the
// rotation flag from the angles. The tables of names and texts are indexed by mode value, so their
// order must follow the mode constants: reading turns a position in a name table into a mode, and
// printing turns a mode back into a text.
const char *const radiusModeName[] = {
    "SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT", "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE",      "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ",   "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ",  "SEARCHNEIGHBORHOOD_RADIUS_MANUAL"};

// Same order as radiusModeName. Each text carries its own newline, which the print format relies
// on.
const char *const radiusModeText[] = {
    "SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT (large search radii, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT (according to the TI(s) variogram ranges, accounting for homthethy/rotation for simulation, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE (according to the TI(s) variogram ranges, independently, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY (according to the TI(s) variogram ranges, rx = ry independently from rz, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ (according to the TI(s) variogram ranges, rx = rz independently from ry, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ (according to the TI(s) variogram ranges, ry = rz independently from rx, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ (according to the TI(s) variogram ranges, rx = ry = rz, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_RADIUS_MANUAL (search radii specified by user)\n"};

// Positions are mode values here too, and the length 7 is repeated as a literal where the table is
// searched.
const char *const anisotropyModeName[] = {
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE",       "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY", "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ", "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL"};

const char *const anisotropyModeText[] = {
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE (ax = ay = az = 1, isotropic distance, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS (ax = rx, ay = ry, az = rz, anisotropic distance, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY (ax = ay = max(rx, ry), az = rz, anisotropic distance, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ (ax = az = max(rx, rz), ay = ry, anisotropic distance, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ (ay = az = max(ry, rz), ax = rx, anisotropic distance, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ (ax = ay = az = max(rx, ry, rz), isotropic distance, automatically computed)\n",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL (anisotropy ratios specified by user)\n"};

// Reads one keyword token (at most ZARN_WORD_LENGTH - 1 characters); false at the end of the
// file or when nothing is scanned.
bool readWord(FILE *f, char *word) {
  // Comments are skipped before each token, so they may stand between any two values in the input.
  if (ZARNSkipComments(f) != 0) return false;
  // The width is a literal that has to stay below ZARN_WORD_LENGTH, with room for the terminator.
  // A longer token is cut at 127 characters and its tail is left for the next read.
  return fscanf(f, "%127s", word) == 1;
}

// Reads one real token straight into *x.
bool readReal(FILE *f, real *x) {
  if (ZARNSkipComments(f) != 0) return false;
  // The %lf conversion requires real to be double.
  return fscanf(f, "%lf", x) == 1;
}

// Index of word in the list of names, or -1.
int findName(const char *word, const char *const *names, int n) {
  // The match is exact, case included. The caller stores the returned index directly as the mode.
  for (int i = 0; i < n; i++)
    if (strcmp(word, names[i]) == 0) return i;
  return -1;
}

}  // namespace

// Stops at the first problem and returns its negated code, or 0 when the parameters pass. Radii
// and ratios are examined only in the manual modes; angles and power are examined in every mode.
int zarn::detail::searchNeighborhoodParametersCheck(const ZARN_SEARCHNEIGHBORHOODPARAMETERS &snp) {
  // Comparisons are written so that a NaN radius or ratio is refused like an out-of-range one.
  if ((unsigned)snp.radiusMode > 6) {
    // The unsigned cast above folds negative modes into the high range, so -1 also arrives here
    // and is refused. Values 0 to 6 are the automatic modes and skip the radius checks.
    if (snp.radiusMode != SEARCHNEIGHBORHOOD_RADIUS_MANUAL)
      return refuse(-kErrInvalidSearchNeighborhoodParametersRadius, "radiusMode", "is %d", (int)snp.radiusMode);
    const real radius[3] = {snp.rx, snp.ry, snp.rz};
    const char *const radiusName[3] = {"rx", "ry", "rz"};
    const int radiusCode[3] = {-kErrInvalidSearchNeighborhoodParametersRx, -kErrInvalidSearchNeighborhoodParametersRy,
                               -kErrInvalidSearchNeighborhoodParametersRz};
    // Zero is accepted and gives a neighbourhood that is flat along that axis. An infinite radius
    // also passes here and is turned down later by the candidate count in the build step.
    for (int a = 0; a < 3; a++)
      if (!(radius[a] >= 0.0)) return refuse(radiusCode[a], radiusName[a], "is %s", RealText(radius[a]).s);
  }
  if ((unsigned)snp.anisotropyRatioMode > 5) {
    if (snp.anisotropyRatioMode != SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL)
      return refuse(-kErrInvalidSearchNeighborhoodParametersAnisotropy, "anisotropyRatioMode", "is %d",
                    (int)snp.anisotropyRatioMode);
    const real ratio[3] = {snp.ax, snp.ay, snp.az};
    const char *const ratioName[3] = {"ax", "ay", "az"};
    const int ratioCode[3] = {-kErrInvalidSearchNeighborhoodParametersAx, -kErrInvalidSearchNeighborhoodParametersAy,
                              -kErrInvalidSearchNeighborhoodParametersAz};
    // The lower bound keeps the reciprocals taken by ZARNBuildSearchNeighborhood finite. All three
    // ratios go through this test before any is tested for infinity, so with ax infinite and ay
    // too small the report names ay.
    for (int a = 0; a < 3; a++)
      if (!(ratio[a] >= ZARN_MIN_ANISOTROPY_RATIO))
        return refuse(ratioCode[a], ratioName[a], "%s", BoundText(ratio[a], "below", ZARN_MIN_ANISOTROPY_RATIO).s);
    // An infinite ratio would make every distance 0.
    for (int a = 0; a < 3; a++)
      if (!std::isfinite(ratio[a])) return refuse(ratioCode[a], ratioName[a], "is %s", RealText(ratio[a]).s);
  }
  // The angles build the rotation and the power the weights of every neighbour: a NaN or an
  // infinity would reach both as NaN.
  const real angle[3] = {snp.angle1, snp.angle2, snp.angle3};
  const char *const angleName[3] = {"angle1", "angle2", "angle3"};
  // Checked whatever rotationFlag says, since the build step looks at the angles and not at the
  // flag.
  for (int a = 0; a < 3; a++)
    if (!std::isfinite(angle[a]))
      return refuse(-kErrInvalidSearchNeighborhoodParametersAngle, angleName[a], "is %s", RealText(angle[a]).s);
  if (!std::isfinite(snp.power))
    return refuse(-kErrInvalidSearchNeighborhoodParametersPower, "power", "is %s", RealText(snp.power).s);
  return 0;
}

// Uses the same test as ZARNBuildSearchNeighborhood, so the flag agrees with the generator chosen
// there. One non-zero angle is enough.
BOOLEAN zarn::detail::completedRotationFlag(const ZARN_SEARCHNEIGHBORHOODPARAMETERS &snp) {
  return (snp.angle1 != 0.0 || snp.angle2 != 0.0 || snp.angle3 != 0.0) ? TRUE : FALSE;
}

// Replaces whatever flag was read or set before: a record read with rotation on but three zero
// angles ends up with FALSE.
void zarn::detail::completeSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp) {
  snp->rotationFlag = completedRotationFlag(*snp);
}

extern "C" {

// The zero radii and ratios still have to be replaced before a build, which divides by the ratios.
// Power 0 means equal weights.
void ZARNInitSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp) {
  if (snp == NULL) return;
  snp->radiusMode = SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT;
  snp->rx = snp->ry = snp->rz = 0.0;
  snp->anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE;
  snp->ax = snp->ay = snp->az = 0.0;
  snp->rotationFlag = FALSE;
  snp->angle1 = snp->angle2 = snp->angle3 = 0.0;
  snp->power = 0.0;
}

// Returns 0 for equal and 1 for different, with no ordering implied; a null argument gives a
// negated error code. The modes and rotationFlag are not compared, so a manual record equals an
// automatic one with the same numbers. A NaN in any compared field makes the records different,
// even a record and itself.
int ZARNCmpSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *a,
                                        ZARN_SEARCHNEIGHBORHOODPARAMETERS *b) {
  zarn::detail::RefusalCall call;
  if (a == NULL || b == NULL) return -kErrMemoryNotAllocated;
  bool same = a->rx == b->rx && a->ry == b->ry && a->rz == b->rz && a->ax == b->ax && a->ay == b->ay &&
              a->az == b->az && a->angle1 == b->angle1 && a->angle2 == b->angle2 &&
              a->angle3 == b->angle3 && a->power == b->power;
  return same ? 0 : 1;
}

int ZARNPrintSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, char *prefix, FILE *f) {
  zarn::detail::RefusalCall call;
  if (snp == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (prefix == NULL) prefix = (char *)"";
  // As unsigned values, negative modes become large and fail the single upper-bound tests below,
  // so they print as unknown instead of indexing before the tables.
  unsigned rm = (unsigned)snp->radiusMode, am = (unsigned)snp->anisotropyRatioMode;
  fprintf(f, "%sradiusMode: %s", prefix, rm <= 7 ? radiusModeText[rm] : "unknown\n");
  fprintf(f, "%sanisotropyRatioMode: %s", prefix, am <= 6 ? anisotropyModeText[am] : "unknown\n");
  fprintf(f, "%srotationFlag: %s", prefix,
          snp->rotationFlag ? "1 (SEARCHNEIGHBORHOOD_ROTATION_ON)\n" : "0 (SEARCHNEIGHBORHOOD_ROTATION_OFF)\n");
  fprintf(f, "%sSearch radii (in number of nodes)        : %14.6f %14.6f %14.6f\n", prefix, snp->rx, snp->ry, snp->rz);
  fprintf(f, "%sAnisotropy ratios (inverse distance unit): %14.6f %14.6f %14.6f\n", prefix, snp->ax, snp->ay, snp->az);
  fprintf(f, "%sAngles (azimuth, dip, plunge) in degrees : %14.6f %14.6f %14.6f\n", prefix, snp->angle1,
          snp->angle2, snp->angle3);
  fprintf(f, "%sPower (at which the distance is raised)  : %14.6f\n", prefix, snp->power);
  return 0;
}

// Reads either ten bare numbers or the keyword form, where numbers follow only the keywords that
// call for them. Fields are stored as they are read, so a failure leaves the record partly
// updated, and fields the input does not mention keep their old values. Initialise the record
// beforehand and validate it afterwards.
int ZARNReadSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, BOOLEAN keywordForm, FILE *f) {
  zarn::detail::RefusalCall call;
  if (snp == NULL || f == NULL) return -kErrMemoryNotAllocated;
  char word[ZARN_WORD_LENGTH];
  // The bare form has no mode words, so both modes become manual. The order is fixed: radii,
  // ratios, angles, power.
  if (!keywordForm) {
    snp->radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
    if (!readReal(f, &snp->rx)) return -kErrReadingSearchNeighborhoodParametersRx;
    if (!readReal(f, &snp->ry)) return -kErrReadingSearchNeighborhoodParametersRy;
    if (!readReal(f, &snp->rz)) return -kErrReadingSearchNeighborhoodParametersRz;
    snp->anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL;
    if (!readReal(f, &snp->ax)) return -kErrReadingSearchNeighborhoodParametersAx;
    if (!readReal(f, &snp->ay)) return -kErrReadingSearchNeighborhoodParametersAy;
    if (!readReal(f, &snp->az)) return -kErrReadingSearchNeighborhoodParametersAz;
    // Set before the angles are known; validation turns it back to FALSE if all three are zero.
    snp->rotationFlag = TRUE;
    if (!readReal(f, &snp->angle1)) return -kErrReadingSearchNeighborhoodParametersAngle1;
    if (!readReal(f, &snp->angle2)) return -kErrReadingSearchNeighborhoodParametersAngle2;
    if (!readReal(f, &snp->angle3)) return -kErrReadingSearchNeighborhoodParametersAngle3;
    if (!readReal(f, &snp->power)) return -kErrReadingSearchNeighborhoodParametersPower;
    return 0;
  }

  int mode;
  // The || matters: word is searched only once it has been filled, and mode is assigned only in
  // that case.
  if (!readWord(f, word) || (mode = findName(word, radiusModeName, 8)) < 0)
    return -kErrReadingSearchNeighborhoodParametersRadius;
  snp->radiusMode = mode;
  // In the other modes no radii follow in the input, and a number here would be taken as the next
  // keyword.
  if (mode == SEARCHNEIGHBORHOOD_RADIUS_MANUAL) {
    if (!readReal(f, &snp->rx)) return -kErrReadingSearchNeighborhoodParametersRx;
    if (!readReal(f, &snp->ry)) return -kErrReadingSearchNeighborhoodParametersRy;
    if (!readReal(f, &snp->rz)) return -kErrReadingSearchNeighborhoodParametersRz;
  }

  if (!readWord(f, word) || (mode = findName(word, anisotropyModeName, 7)) < 0)
    return -kErrReadingSearchNeighborhoodParametersAnisotropy;
  snp->anisotropyRatioMode = mode;
  if (mode == SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL) {
    if (!readReal(f, &snp->ax)) return -kErrReadingSearchNeighborhoodParametersAx;
    if (!readReal(f, &snp->ay)) return -kErrReadingSearchNeighborhoodParametersAy;
    if (!readReal(f, &snp->az)) return -kErrReadingSearchNeighborhoodParametersAz;
  }

  if (!readWord(f, word)) return -kErrReadingSearchNeighborhoodParametersRotation;
  // The angles are neither read nor cleared here. They must already be zero for the rotation to
  // stay off, because validation and the build step go by the angles.
  if (strcmp(word, "SEARCHNEIGHBORHOOD_ROTATION_OFF") == 0) {
    snp->rotationFlag = FALSE;
  } else if (strcmp(word, "SEARCHNEIGHBORHOOD_ROTATION_ON") == 0) {
    snp->rotationFlag = TRUE;
    if (!readReal(f, &snp->angle1)) return -kErrReadingSearchNeighborhoodParametersAngle1;
    if (!readReal(f, &snp->angle2)) return -kErrReadingSearchNeighborhoodParametersAngle2;
    if (!readReal(f, &snp->angle3)) return -kErrReadingSearchNeighborhoodParametersAngle3;
  } else {
    return -kErrReadingSearchNeighborhoodParametersRotation;
  }

  if (!readReal(f, &snp->power)) return -kErrReadingSearchNeighborhoodParametersPower;
  return 0;
}

// Reports through two channels: the return value covers null arguments only, while the verdict on
// the parameters goes to *err. A return of 0 therefore does not mean that the parameters are
// valid.
int ZARNValidateSearchNeighborhoodParameters(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, int *err) {
  zarn::detail::RefusalCall call;
  if (snp == NULL || err == NULL) return -kErrMemoryNotAllocated;
  *err = zarn::detail::searchNeighborhoodParametersCheck(*snp);
  // The flag is recomputed only for accepted parameters; a refused record is left unchanged.
  if (*err == 0) zarn::detail::completeSearchNeighborhoodParameters(snp);
  return 0;
}

// Gives half-extents in whole nodes along x, y and z. It reads the radii and angles only, so
// automatic radii must be filled in before the call.
int ZARNSearchNeighborhoodApproxBound(ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp, int *bx, int *by, int *bz) {
  zarn::detail::RefusalCall call;
  if (snp == NULL || bx == NULL || by == NULL || bz == NULL) return -kErrMemoryNotAllocated;
  using zarn::detail::truncToInt;
  // Without rotation the ellipsoid's axes are the grid axes and the radii are the half-extents, so
  // no sampling is needed.
  if (snp->angle1 == 0.0 && snp->angle2 == 0.0 && snp->angle3 == 0.0) {
    *bx = truncToInt(snp->rx);
    *by = truncToInt(snp->ry);
    *bz = truncToInt(snp->rz);
    return 0;
  }
  // Sample the ellipsoid surface in its own frame and carry each point back to grid axes with
  // the transposed rotation.
  const zarn::detail::Rotation rot(snp->angle1, snp->angle2, snp->angle3);
  // Reading m by columns applies the transpose, which for a rotation is the inverse. The generator
  // of rotated offsets reads the same matrix by rows, to go from grid axes to ellipsoid axes.
  const double (*m)[3] = rot.m;
  double maxX = 0.0, maxY = 0.0, maxZ = 0.0;
  // The step is a fixed 0.01 radian, so the cost is 157 * 314 = 49298 points whatever the radii.
  for (int i = 0; i < 157; i++) {
    double theta = -M_PI / 2.0 + 0.01 * i;
    double ct = cos(theta), st = sin(theta);
    for (int j = 0; j < 314; j++) {
      double phi = 0.01 * j;
      // Here theta acts as latitude and phi as longitude: theta = -pi/2 gives the pole (0, 0,
      // -rz), up to rounding.
      double xp = snp->rx * ct * cos(phi), yp = snp->ry * ct * sin(phi), zp = snp->rz * st;
      double x = m[0][0] * xp + m[1][0] * yp + m[2][0] * zp;
      double y = m[0][1] * xp + m[1][1] * yp + m[2][1] * zp;
      double z = m[0][2] * xp + m[1][2] * yp + m[2][2] * zp;
      // The ellipsoid is symmetric about its centre, so a point at x = -7.3 shows that +7.3 is
      // reached as well.
      if (fabs(x) > maxX) maxX = fabs(x);
      if (fabs(y) > maxY) maxY = fabs(y);
      if (fabs(z) > maxZ) maxZ = fabs(z);
    }
  }
  *bx = truncToInt(maxX);
  *by = truncToInt(maxY);
  *bz = truncToInt(maxZ);
  return 0;
}

}  // extern "C"
