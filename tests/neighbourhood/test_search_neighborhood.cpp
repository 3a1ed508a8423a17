// Search-neighbourhood parameters and built neighbourhoods.
#include <gtest/gtest.h>

#include <math.h>
#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "neighbourhood/zarn_neighbourhood.h"
#include "refusal_field.hpp"
#include "test_images.hpp"

namespace {

using ztest::TextStream;
using ztest::printedBy;

// Sets both modes to manual, so the radii and ratios passed in are the ones the library reads.
// Left-out arguments give ratios of 1, no rotation and power 0. Init runs first so that fields not
// set here, such as rotationFlag, hold a defined value.
ZARN_SEARCHNEIGHBORHOODPARAMETERS params(real rx, real ry, real rz, real ax = 1, real ay = 1, real az = 1,
                                         real a1 = 0, real a2 = 0, real a3 = 0, real power = 0) {
  ZARN_SEARCHNEIGHBORHOODPARAMETERS p;
  ZARNInitSearchNeighborhoodParameters(&p);
  p.radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
  p.anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL;
  p.rx = rx; p.ry = ry; p.rz = rz;
  p.ax = ax; p.ay = ay; p.az = az;
  p.angle1 = a1; p.angle2 = a2; p.angle3 = a3;
  p.power = power;
  return p;
}

// A built neighbourhood that frees itself.
struct Built {
  // The arrays behind sn belong to this object and go with it, so a pointer taken from sn must not
  // outlive the Built.
  ZARN_SEARCHNEIGHBORHOOD sn;
  // The build result is kept rather than asserted here, so each test decides which code it
  // expects.
  int rc;
  // Takes the parameters by value because the build gets a pointer to them. seedState is the
  // number of draws made beforehand, which lets a test start the build from a different random
  // context.
  explicit Built(ZARN_SEARCHNEIGHBORHOODPARAMETERS p, int seedState = 0) {
    ZARN_RANDCONTEXT ctx;
    ZARNInitRandContext(&ctx);
    // The first draw passes 977 and later ones pass 0. With seedState 57 the context advances by
    // 57 draws; with 0 it stays as initialised.
    for (int k = 0; k < seedState; k++) ZARNDoubleRand(k == 0 ? 977 : 0, &ctx);
    // Init must come before the build, because the destructor frees sn even when the build refuses
    // and rc is not 0.
    ZARNInitSearchNeighborhood(&sn);
    rc = ZARNBuildSearchNeighborhood(&p, &sn, &ctx);
  }
  ~Built() { ZARNFreeSearchNeighborhood(&sn); }
  // A set drops repeats, so comparing its size with sn.size also shows whether an offset was
  // stored twice.
  std::set<std::tuple<int, int, int>> offsets() const {
    std::set<std::tuple<int, int, int>> s;
    for (int k = 0; k < sn.size; k++) s.insert({sn.ix[k], sn.iy[k], sn.iz[k]});
    return s;
  }
};

// The validator returns 0 even for a refused record; the verdict arrives through err, and the
// refusal field names the first value found wrong. Mode 7 for radii and mode 6 for ratios are the
// manual ones, where the numbers are checked: a ratio of 1e-6 passes and 9.9e-7 does not.
TEST(SearchNeighborhoodParameters, ValidateCodes) {
  struct Case {
    int radiusMode;
    real rx;
    int anisotropyMode;
    real ax;
    int expected;
    const char *field;  // what the refusal names
  } cases[] = {
      {-1, 1.0, 0, 1.0, -686, "radiusMode is -1"},
      {8, 1.0, 0, 1.0, -686, "radiusMode is 8"},
      {7, 0.0, 6, 1e-6, 0, "<none>"},
      {7, 0.0, 6, 9.9e-7, -683, "ax is 9.9e-07, below 1e-06"},
      {7, -0.5, 9, 1.0, -680, "rx is -0.5"},  // radii are checked before the anisotropy mode
      {7, NAN, 0, 1.0, -680, "rx is nan"},
      {2, -5.0, -1, 1.0, -687, "anisotropyRatioMode is -1"},  // radii of automatic modes are not checked
      {0, 0.0, 6, NAN, -683, "ax is nan"},
      {0, 0.0, 6, INFINITY, -683, "ax is inf"},
      {3, 0.0, 5, 0.0, 0, "<none>"},
  };
  for (const Case &c : cases) {
    ZARN_SEARCHNEIGHBORHOODPARAMETERS p = params(c.rx, 1, 1, c.ax, 1, 1);
    p.radiusMode = c.radiusMode;
    p.anisotropyRatioMode = c.anisotropyMode;
    // 12345 is no expected code, so a validator that left err unwritten would fail the comparison.
    int err = 12345;
    ZARNClearRefusalField();
    EXPECT_EQ(ZARNValidateSearchNeighborhoodParameters(&p, &err), 0);
    EXPECT_EQ(err, c.expected) << c.radiusMode << " " << c.rx << " " << c.anisotropyMode << " " << c.ax;
    EXPECT_EQ(ztest::refusalField(c.expected), c.field);
  }
  // These rows keep the manual modes and put the bad value in the remaining fields, so each code
  // is tied to its own radius or ratio, while the angles share -671.
  const struct {
    ZARN_SEARCHNEIGHBORHOODPARAMETERS p;
    int expected;
    const char *field;
  } others[] = {
      {params(1, -1, 1), -681, "ry is -1"},
      {params(1, 1, -1), -682, "rz is -1"},
      {params(1, 1, 1, 1, 0, 1), -684, "ay is 0, below 1e-06"},
      {params(1, 1, 1, 1, 1, 0), -685, "az is 0, below 1e-06"},
      {params(1, 1, 1, 1, 1, 1, 0, INFINITY), -671, "angle2 is inf"},
      {params(1, 1, 1, 1, 1, 1, 0, 0, 0, NAN), -690, "power is nan"},
      // two faults: the first one the checks meet is named
      {params(1, 1, 1, 1, 1, 1, NAN, 0, 0, NAN), -671, "angle1 is nan"},
  };
  for (const auto &o : others) {
    // The table is const, and validation may write rotationFlag, so each row is checked on a copy.
    ZARN_SEARCHNEIGHBORHOODPARAMETERS p = o.p;
    int err;
    ZARNValidateSearchNeighborhoodParameters(&p, &err);
    EXPECT_EQ(err, o.expected);
    EXPECT_EQ(ztest::refusalField(o.expected), o.field);
  }
}

// Validation derives rotationFlag from the angles and overwrites what the caller put there. The
// comparison with zero is exact: even 1e-300 degrees turns the flag on.
TEST(SearchNeighborhoodParameters, ValidateSetsRotationFlag) {
  ZARN_SEARCHNEIGHBORHOODPARAMETERS p = params(1, 1, 1);
  p.rotationFlag = TRUE;
  int err;
  ZARNValidateSearchNeighborhoodParameters(&p, &err);
  EXPECT_EQ(p.rotationFlag, FALSE);
  p.angle3 = 1e-300;
  ZARNValidateSearchNeighborhoodParameters(&p, &err);
  EXPECT_EQ(p.rotationFlag, TRUE);
  // With angle3 back at 0, a valid record would get FALSE. The flag staying TRUE therefore shows
  // that the refusal of rx came before the flag was rewritten.
  p.angle3 = 0.0;
  p.rx = -1;  // a failing record keeps its flag
  ZARNValidateSearchNeighborhoodParameters(&p, &err);
  EXPECT_EQ(err, -680);
  EXPECT_EQ(p.rotationFlag, TRUE);
}

// The keyword form reads radius mode, ratio mode, rotation switch and power in that order. Numbers
// follow a keyword only for the manual modes and for ROTATION_ON.
TEST(SearchNeighborhoodParameters, ReadKeywordForm) {
  {
    // Both comment styles and line breaks sit between the values here, so the reader has to skip
    // them wherever a value may start.
    TextStream t("// radii\n SEARCHNEIGHBORHOOD_RADIUS_MANUAL 3 2.5 /* z */ 1\n"
               "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL 1 2 4\n"
               "SEARCHNEIGHBORHOOD_ROTATION_ON 30 -10 5\n 2.0 NEXT");
    ZARN_SEARCHNEIGHBORHOODPARAMETERS p;
    ZARNInitSearchNeighborhoodParameters(&p);
    ASSERT_EQ(ZARNReadSearchNeighborhoodParameters(&p, TRUE, t.f), 0);
    EXPECT_EQ(p.radiusMode, 7);
    EXPECT_EQ(p.rx, 3.0); EXPECT_EQ(p.ry, 2.5); EXPECT_EQ(p.rz, 1.0);
    EXPECT_EQ(p.anisotropyRatioMode, 6);
    EXPECT_EQ(p.ax, 1.0); EXPECT_EQ(p.ay, 2.0); EXPECT_EQ(p.az, 4.0);
    EXPECT_EQ(p.rotationFlag, TRUE);
    EXPECT_EQ(p.angle1, 30.0); EXPECT_EQ(p.angle2, -10.0); EXPECT_EQ(p.angle3, 5.0);
    EXPECT_EQ(p.power, 2.0);
  }
  {  // automatic modes leave the numbers as they were
    TextStream t("SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ "
               "SEARCHNEIGHBORHOOD_ROTATION_OFF -1");
    // Ten different starting numbers make an unwanted overwrite visible. Only power is replaced,
    // since it is read whatever the modes are.
    ZARN_SEARCHNEIGHBORHOODPARAMETERS p = params(4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
    ASSERT_EQ(ZARNReadSearchNeighborhoodParameters(&p, TRUE, t.f), 0);
    EXPECT_EQ(p.radiusMode, 6);
    EXPECT_EQ(p.anisotropyRatioMode, 4);
    EXPECT_EQ(p.rotationFlag, FALSE);
    EXPECT_EQ(p.rx, 4.0); EXPECT_EQ(p.ax, 7.0); EXPECT_EQ(p.angle1, 10.0);
    EXPECT_EQ(p.power, -1.0);
  }
  // The code tells which item could not be read. For example, "1 x" after the manual radius
  // keyword fails on the second radius with -877, and "1 1" fails on the third with -878.
  struct Case {
    const char *text;
    int code;
  } cases[] = {
      {"SEARCHNEIGHBORHOOD_RADIUS_MANUEL 1 1 1", -875},
      {"", -875},
      {"SEARCHNEIGHBORHOOD_RADIUS_MANUAL 1 x", -877},
      {"SEARCHNEIGHBORHOOD_RADIUS_MANUAL 1 1", -878},
      {"SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT 3", -880},
      {"SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL", -881},
      {"SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL 1 1 /* */", -883},
      {"SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE ROTATION", -885},
      {"SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE "
       "SEARCHNEIGHBORHOOD_ROTATION_ON 1 2",
       -888},
      {"SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE "
       "SEARCHNEIGHBORHOOD_ROTATION_OFF // no power\n",
       -889},
  };
  for (const Case &c : cases) {
    TextStream t(c.text);
    ZARN_SEARCHNEIGHBORHOODPARAMETERS p;
    ZARNInitSearchNeighborhoodParameters(&p);
    // 99 is outside both mode ranges, so it shows whether the reader stored a mode before it
    // failed.
    p.radiusMode = 99;
    p.anisotropyRatioMode = 99;
    EXPECT_EQ(ZARNReadSearchNeighborhoodParameters(&p, TRUE, t.f), c.code) << c.text;
    // An unknown radius keyword leaves the mode untouched.
    if (c.code == -875) {
      EXPECT_EQ(p.radiusMode, 99);
    }
    // Values are stored as they are read. When the rotation keyword fails, both modes already hold
    // 0, so a failed read can leave a partly updated record.
    if (c.code == -885) {
      EXPECT_EQ(p.radiusMode, 0);
      EXPECT_EQ(p.anisotropyRatioMode, 0);
    }
  }
  // A word too long for the keyword buffer matches no keyword.
  TextStream t(std::string(300, 'S'));
  ZARN_SEARCHNEIGHBORHOODPARAMETERS p;
  EXPECT_EQ(ZARNReadSearchNeighborhoodParameters(&p, TRUE, t.f), -875);
}

// Passing FALSE selects the plain form: ten numbers for radii, ratios, angles and power. Having no
// keywords, it sets both modes to manual itself.
TEST(SearchNeighborhoodParameters, ReadNumericForm) {
  TextStream t("1 2 3 4 5 6 0 0 0 0.5");
  ZARN_SEARCHNEIGHBORHOODPARAMETERS p;
  ZARNInitSearchNeighborhoodParameters(&p);
  ASSERT_EQ(ZARNReadSearchNeighborhoodParameters(&p, FALSE, t.f), 0);
  EXPECT_EQ(p.radiusMode, 7);
  EXPECT_EQ(p.anisotropyRatioMode, 6);
  EXPECT_EQ(p.rotationFlag, TRUE);  // whatever the angles
  EXPECT_EQ(p.rz, 3.0); EXPECT_EQ(p.az, 6.0); EXPECT_EQ(p.power, 0.5);
  // Each text stops at a group boundary, so the code names the first number of the next group: no
  // input gives -876 for rx, three numbers give -881 for ax, six give -886 for angle1 and nine
  // give -889 for power.
  const char *truncated[] = {"", "1 2 3", "1 2 3 4 5 6", "1 2 3 4 5 6 7 8 9"};
  const int codes[] = {-876, -881, -886, -889};
  for (int k = 0; k < 4; k++) {
    TextStream tk(truncated[k]);
    ZARNInitSearchNeighborhoodParameters(&p);
    EXPECT_EQ(ZARNReadSearchNeighborhoodParameters(&p, FALSE, tk.f), codes[k]);
  }
}

// Equality covers the numbers, not how they were chosen: 0 means equal and 1 means different.
TEST(SearchNeighborhoodParameters, CompareIgnoresModesAndFlag) {
  ZARN_SEARCHNEIGHBORHOODPARAMETERS a = params(1, 2, 3, 1, 1, 1, 10, 0, 0, 2), b = a;
  b.radiusMode = 0;
  b.anisotropyRatioMode = 3;
  b.rotationFlag = TRUE;
  EXPECT_EQ(ZARNCmpSearchNeighborhoodParameters(&a, &b), 0);
  b.power = 2.5;
  EXPECT_EQ(ZARNCmpSearchNeighborhoodParameters(&a, &b), 1);
  b = a;
  // A difference of 1e-6 degrees counts, so the comparison has no tolerance of that size.
  b.angle1 = 10.000001;
  EXPECT_EQ(ZARNCmpSearchNeighborhoodParameters(&a, &b), 1);
  b = a;
  // NaN is unequal to itself, so two records with the same NaN radius compare as different.
  a.rx = b.rx = NAN;
  EXPECT_EQ(ZARNCmpSearchNeighborhoodParameters(&a, &b), 1);
}

// The prefix must start every line, and each mode prints its keyword followed by an explanation.
// The expected text is compared whole, so spacing and number widths are part of the contract.
TEST(SearchNeighborhoodParameters, Print) {
  ZARN_SEARCHNEIGHBORHOODPARAMETERS p = params(12, 8.5, 0, 12, 12, 1, 45, 0, -3.25, 1);
  p.radiusMode = 1;
  p.anisotropyRatioMode = 2;
  p.rotationFlag = TRUE;
  std::string s = printedBy([&](FILE *f) { ZARNPrintSearchNeighborhoodParameters(&p, (char *)"## ", f); });
  EXPECT_EQ(s,
            "## radiusMode: SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT (according to the TI(s) variogram ranges, "
            "accounting for homthethy/rotation for simulation, automatically computed)\n"
            "## anisotropyRatioMode: SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY (ax = ay = max(rx, ry), az = rz, "
            "anisotropic distance, automatically computed)\n"
            "## rotationFlag: 1 (SEARCHNEIGHBORHOOD_ROTATION_ON)\n"
            "## Search radii (in number of nodes)        :      12.000000       8.500000       0.000000\n"
            "## Anisotropy ratios (inverse distance unit):      12.000000      12.000000       1.000000\n"
            "## Angles (azimuth, dip, plunge) in degrees :      45.000000       0.000000      -3.250000\n"
            "## Power (at which the distance is raised)  :       1.000000\n");
  // 8 and -1 lie just outside the ranges 0 to 7 and 0 to 6; printing reports them as unknown
  // instead of failing.
  p.radiusMode = 8;
  p.anisotropyRatioMode = -1;
  p.rotationFlag = FALSE;
  s = printedBy([&](FILE *f) { ZARNPrintSearchNeighborhoodParameters(&p, (char *)"", f); });
  // Adding 6 keeps the word "Search" itself, which shows that the radii follow directly after the
  // rotation line.
  EXPECT_EQ(s.substr(0, s.find("Search radii") + 6), "radiusMode: unknown\nanisotropyRatioMode: unknown\n"
                             "rotationFlag: 0 (SEARCHNEIGHBORHOOD_ROTATION_OFF)\nSearch");
  const char *radiusTexts[] = {
      "SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT (large search radii, automatically computed)\n",
      "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE (according to the TI(s) variogram ranges, independently, automatically "
      "computed)\n",
      "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY (according to the TI(s) variogram ranges, rx = ry independently from "
      "rz, automatically computed)\n",
      "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ (according to the TI(s) variogram ranges, rx = rz independently from "
      "ry, automatically computed)\n",
      "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ (according to the TI(s) variogram ranges, ry = rz independently from "
      "rx, automatically computed)\n",
      "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ (according to the TI(s) variogram ranges, rx = ry = rz, "
      "automatically computed)\n",
      "SEARCHNEIGHBORHOOD_RADIUS_MANUAL (search radii specified by user)\n"};
  // Pairs with radiusTexts by index. Mode 1 is left out because the full comparison above already
  // covers it.
  const int radiusModes[] = {0, 2, 3, 4, 5, 6, 7};
  // The index in this table is the anisotropy mode itself, so the order of the texts matters.
  const char *anisotropyTexts[] = {
      "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE (ax = ay = az = 1, isotropic distance, automatically computed)\n",
      "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS (ax = rx, ay = ry, az = rz, anisotropic distance, automatically "
      "computed)\n",
      "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY (ax = ay = max(rx, ry), az = rz, anisotropic distance, "
      "automatically computed)\n",
      "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ (ax = az = max(rx, rz), ay = ry, anisotropic distance, "
      "automatically computed)\n",
      "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ (ay = az = max(ry, rz), ax = rx, anisotropic distance, "
      "automatically computed)\n",
      "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ (ax = ay = az = max(rx, ry, rz), isotropic distance, "
      "automatically computed)\n",
      "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL (anisotropy ratios specified by user)\n"};
  for (int k = 0; k < 7; k++) {
    p.radiusMode = radiusModes[k];
    p.anisotropyRatioMode = k;
    s = printedBy([&](FILE *f) { ZARNPrintSearchNeighborhoodParameters(&p, (char *)"", f); });
    // Cutting at "rotationFlag" leaves exactly the two mode lines.
    EXPECT_EQ(s.substr(0, s.find("rotationFlag")),
              std::string("radiusMode: ") + radiusTexts[k] + "anisotropyRatioMode: " + anisotropyTexts[k]);
  }
}

// Without rotation each bound is the radius truncated toward zero: 2.9 gives 2, and -0.5 gives 0
// where rounding down would give -1. With rotation the surface is sampled. At 90 degrees the radii
// 2 and 5 change axes, and maxima just under 5 and 2 truncate to 4 and 1.
TEST(SearchNeighborhoodParameters, ApproxBound) {
  struct Case {
    real rx, ry, rz, a1, a2, a3;
    int bx, by, bz;
  } cases[] = {
      {2.9, 0.5, -0.5, 0, 0, 0, 2, 0, 0},
      {2, 5, 1, 90, 0, 0, 4, 1, 1},  // sampled maxima stay just below the radii
      {3, 3, 3, 0, 0, 1e-300, 2, 2, 3},  // the sweep meets the pole exactly
  };
  for (const Case &c : cases) {
    ZARN_SEARCHNEIGHBORHOODPARAMETERS p = params(c.rx, c.ry, c.rz, 1, 1, 1, c.a1, c.a2, c.a3);
    // -7 is not an expected bound, so an output left unwritten would show.
    int bx = -7, by = -7, bz = -7;
    EXPECT_EQ(ZARNSearchNeighborhoodApproxBound(&p, &bx, &by, &bz), 0);
    EXPECT_EQ(bx, c.bx);
    EXPECT_EQ(by, c.by);
    EXPECT_EQ(bz, c.bz);
  }
}

// Zero radii leave just the centre. Its distance is 0, but its weight uses half the inverse of the
// largest ratio: 0.5 * 1/4 = 0.125, and power 2 gives 0.015625.
TEST(SearchNeighborhood, CentreOnly) {
  Built b(params(0, 0, 0, 1, 2, 4, 0, 0, 0, 2));
  ASSERT_EQ(b.rc, 0);
  ASSERT_EQ(b.sn.size, 1);
  EXPECT_EQ(b.sn.ix[0], 0); EXPECT_EQ(b.sn.iy[0], 0); EXPECT_EQ(b.sn.iz[0], 0);
  EXPECT_EQ(b.sn.distance[0], 0.0);
  EXPECT_EQ(b.sn.weight[0], 0.015625);
  // The bitwise OR is 0 only when all six limits are 0.
  EXPECT_EQ(b.sn.ixMin | b.sn.iyMin | b.sn.izMin | b.sn.ixMax | b.sn.iyMax | b.sn.izMax, 0);
}

// Radii of 2 keep the nodes with i*i + j*j <= 4, and rz = 0 confines them to one layer. That makes
// 13 entries, few enough to list and to follow through printing and image conversion.
TEST(SearchNeighborhood, ThirteenEntryDisc) {
  Built b(params(2, 2, 0));
  ASSERT_EQ(b.rc, 0);
  ASSERT_EQ(b.sn.size, 13);
  std::set<std::tuple<int, int, int>> expected = {{0, 0, 0},  {1, 0, 0},  {-1, 0, 0}, {2, 0, 0},  {-2, 0, 0},
                                                  {0, 1, 0},  {0, -1, 0}, {0, 2, 0},  {0, -2, 0}, {1, 1, 0},
                                                  {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}};
  EXPECT_EQ(b.offsets(), expected);
  // One centre, four nodes at 1, four diagonals at sqrt(2) and four at 2, in rising order. The
  // order of nodes within a tie is not fixed here.
  const real d[] = {0, 1, 1, 1, 1, sqrt(2.0), sqrt(2.0), sqrt(2.0), sqrt(2.0), 2, 2, 2, 2};
  for (int k = 0; k < 13; k++) {
    EXPECT_EQ(b.sn.distance[k], d[k]) << k;
    // Power 0 makes every weight 1, the centre included.
    EXPECT_EQ(b.sn.weight[k], 1.0);
    EXPECT_EQ(b.sn.distance[k], sqrt((real)(b.sn.ix[k] * b.sn.ix[k] + b.sn.iy[k] * b.sn.iy[k])));
  }
  EXPECT_EQ(b.sn.ixMin, -2); EXPECT_EQ(b.sn.ixMax, 2);
  EXPECT_EQ(b.sn.iyMin, -2); EXPECT_EQ(b.sn.iyMax, 2);
  EXPECT_EQ(b.sn.izMin, 0); EXPECT_EQ(b.sn.izMax, 0);

  std::string s = printedBy([&](FILE *f) { ZARNPrintSearchNeighborhood(&b.sn, (char *)"> ", f); });
  EXPECT_EQ(s, "> size :         13\n> ixMin:         -2\n> iyMin:         -2\n> izMin:          0\n"
               "> ixMax:          2\n> iyMax:          2\n> izMax:          0\n");

  ZARN_IMAGE img;
  ZARNInitImage(&img);
  ASSERT_EQ(ZARNSearchNeighborhoodToImage(&b.sn, &img), 0);
  // The grid spans the offset limits: 2 - (-2) + 1 = 5 cells. The origin is half a cell below the
  // minimum, at -2.5, which puts the centre of the first cell on offset -2.
  EXPECT_EQ(img.grid->nx, 5); EXPECT_EQ(img.grid->ny, 5); EXPECT_EQ(img.grid->nz, 1);
  EXPECT_EQ(img.grid->ox, -2.5); EXPECT_EQ(img.grid->oy, -2.5); EXPECT_EQ(img.grid->oz, -0.5);
  EXPECT_EQ(img.grid->sx, 1.0);
  EXPECT_EQ(img.grid->nxyz, 25);
  EXPECT_EQ(img.nvar, 3);
  EXPECT_EQ(img.nxyzv, 75);
  EXPECT_STREQ(img.varName[0], "index");
  EXPECT_STREQ(img.varName[1], "distance");
  EXPECT_STREQ(img.varName[2], "weight");
  int nmissing = 0;
  for (int c = 0; c < 25; c++) {
    // Each variable fills its own block of 25 values, so one cell is found at c, 25 + c and 50 +
    // c. A cell outside the neighbourhood must be missing in all three.
    if (img.var[c] == ZARN_MISSING_VALUE) {
      nmissing++;
      EXPECT_EQ(img.var[25 + c], ZARN_MISSING_VALUE);
      EXPECT_EQ(img.var[50 + c], ZARN_MISSING_VALUE);
    } else {
      int k = (int)img.var[c];
      // Shifting by the minimum of -2 turns an offset into a cell: (1, -1) gives 3 + 5 * 1 = 8.
      EXPECT_EQ(c, (b.sn.ix[k] + 2) + 5 * (b.sn.iy[k] + 2));
      EXPECT_EQ(img.var[25 + c], b.sn.distance[k]);
      EXPECT_EQ(img.var[50 + c], b.sn.weight[k]);
    }
  }
  // 25 cells less 13 entries.
  EXPECT_EQ(nmissing, 12);
  ZARNFreeImage(&img);
}

// The box is cut to whole nodes, but the inside test keeps the radius 2.5. For (2, 1, 0) it gives
// 5/6.25 = 0.8, inside; with a radius truncated to 2 it would be 5/4 and the node would be lost.
TEST(SearchNeighborhood, TestUsesRealRadius) {
  Built b(params(2.5, 2.5, 2.5));
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(b.offsets().count({2, 1, 0}), 1u);
  EXPECT_EQ(b.offsets().count({2, 2, 0}), 0u);  // 8/6.25 > 1
  EXPECT_EQ(b.sn.ixMax, 2);
}

// In floating point the cosine of 90 degrees is not exactly 0, so a rotated node on the rim can
// land a hair beyond 1. These four rim nodes must be kept all the same.
TEST(SearchNeighborhood, RotatedAxisOffsetsStayInside) {
  Built b(params(3, 3, 0, 1, 1, 1, 90, 0, 0));
  ASSERT_EQ(b.rc, 0);
  auto s = b.offsets();
  for (auto o : {std::make_tuple(0, 3, 0), std::make_tuple(0, -3, 0), std::make_tuple(3, 0, 0),
                 std::make_tuple(-3, 0, 0)})
    EXPECT_EQ(s.count(o), 1u);
  for (int k = 0; k < b.sn.size; k++) EXPECT_EQ(b.sn.iz[k], 0);  // qz keeps every l != 0 outside
  // Turning a disc with equal radii must not change its number of nodes.
  EXPECT_EQ(b.sn.size, Built(params(3, 3, 0)).sn.size);
}

TEST(SearchNeighborhood, CandidateOverflow) {
  for (auto p : {params(2000, 2000, 2000), params(1e10, 0, 0), params(NAN, 0, 0), params(700, 0, 0, 1, 1, 1, 5)}) {
    ZARN_RANDCONTEXT ctx;
    ZARNInitRandContext(&ctx);
    ZARN_SEARCHNEIGHBORHOOD sn;
    ZARNInitSearchNeighborhood(&sn);
    EXPECT_EQ(ZARNBuildSearchNeighborhood(&p, &sn, &ctx), -688);
    EXPECT_EQ(sn.ix, nullptr);
    EXPECT_EQ(sn.weight, nullptr);
  }
}

// Many offsets share a distance, and their order must not depend on the random context. One build
// starts from a fresh context and the other after 57 draws; the arrays must match exactly, entry
// by entry.
TEST(SearchNeighborhood, SameArraysWhateverTheContextState) {
  for (auto p : {params(2, 2, 0), params(4, 3, 2, 1, 1, 1, 30, 20, 10, 1.5), params(5, 5, 5, 5, 5, 5)}) {
    Built a(p, 0), b(p, 57);
    ASSERT_EQ(a.rc, 0);
    ASSERT_EQ(b.rc, 0);
    // Equal sizes must be established first, since the loop indexes both sets of arrays with one
    // count.
    ASSERT_EQ(a.sn.size, b.sn.size);
    for (int k = 0; k < a.sn.size; k++) {
      EXPECT_EQ(a.sn.ix[k], b.sn.ix[k]);
      EXPECT_EQ(a.sn.iy[k], b.sn.iy[k]);
      EXPECT_EQ(a.sn.iz[k], b.sn.iz[k]);
      EXPECT_EQ(a.sn.distance[k], b.sn.distance[k]);
      EXPECT_EQ(a.sn.weight[k], b.sn.weight[k]);
    }
  }
}

TEST(SearchNeighborhood, PowerOneWeights) {
  Built b(params(3, 2, 1, 2, 4, 0.5, 0, 0, 0, 1));
  ASSERT_EQ(b.rc, 0);
  // The largest ratio is 4, so the centre weighs 0.5 * 1/4 = 0.125 at power 1.
  EXPECT_EQ(b.sn.weight[0], 0.5 * 0.25);
  // Starts at 1 because the centre's weight is not its distance of 0.
  for (int k = 1; k < b.sn.size; k++) EXPECT_EQ(b.sn.weight[k], b.sn.distance[k]);
  Built c(params(3, 2, 1, 2, 4, 0.5, 0, 0, 0, -2));
  // Under a negative power a distance of 0 would give an infinite weight; with 0.125 the centre
  // gets 64.
  for (int k = 0; k < c.sn.size; k++) EXPECT_EQ(c.sn.weight[k], pow(k == 0 ? 0.125 : c.sn.distance[k], -2.0));
}

// Against a direct enumeration of the candidate box: the same offsets, each with its
// opposite, the centre first, distances in order.
TEST(SearchNeighborhood, MatchesDirectEnumeration) {
  // The cases cover unrotated and flat shapes, one and three angles, and a line of length 4
  // dipping 60 degrees. On that line no node but the centre has x and z exactly 0, so just the
  // centre is expected.
  const ZARN_SEARCHNEIGHBORHOODPARAMETERS cases[] = {
      params(4.5, 3, 2, 1, 1, 1),  params(6, 2, 0, 6, 2, 1),           params(3.7, 2.2, 1.5, 1, 2, 3, 35, 0, 0),
      params(5, 3, 2, 5, 3, 2, 120, 30, -15), params(0, 4, 0, 1, 1, 1, 0, 60, 0),
  };
  for (const auto &p : cases) {
    Built b(p);
    ASSERT_EQ(b.rc, 0);
    const bool rotated = p.angle1 != 0 || p.angle2 != 0 || p.angle3 != 0;
    const double f = M_PI / 180.0;
    double ca = cos(p.angle1 * f), sa = sin(p.angle1 * f), cd = cos(p.angle2 * f), sd = sin(p.angle2 * f),
           cp = cos(p.angle3 * f), sp = sin(p.angle3 * f);
    int Rx = (int)p.rx, Ry = (int)p.ry, Rz = (int)p.rz;
    // A rotated long axis can point toward any grid axis, so the largest radius bounds all three
    // loops.
    int R = std::max(std::max(Rx, Ry), Rz);
    std::set<std::tuple<int, int, int>> expected;
    for (int l = -(rotated ? R : Rz); l <= (rotated ? R : Rz); l++)
      for (int j = -(rotated ? R : Ry); j <= (rotated ? R : Ry); j++)
        for (int i = -(rotated ? R : Rx); i <= (rotated ? R : Rx); i++) {
          // x, y and z are the offset seen along the ellipsoid's own axes; without rotation they
          // equal the grid offsets.
          double x = i, y = j, z = l;
          if (rotated) {
            x = (ca * cp + sa * sd * sp) * i + (ca * sd * sp - sa * cp) * j + (cd * sp) * l;
            y = (sa * cd) * i + (ca * cd) * j - sd * l;
            z = (sa * sd * cp - ca * sp) * i + (sa * sp + ca * sd * cp) * j + (cd * cp) * l;
          }
          double q = 0;
          // Skipping zero coordinates avoids 0/0 when a radius is 0. A non-zero coordinate over a
          // zero radius gives infinity, which puts the node outside.
          if (x != 0) q += x * x / (p.rx * p.rx);
          if (y != 0) q += y * y / (p.ry * p.ry);
          if (z != 0) q += z * z / (p.rz * p.rz);
          // The limit works out at 0.9999999991, so nodes on the rim are not demanded and rounding
          // there cannot fail the test. The centre is added whatever the radii.
          if (q <= 1.0000000001 - 1e-9 || (i == 0 && j == 0 && l == 0)) expected.insert({i, j, l});
        }
    auto got = b.offsets();
    EXPECT_EQ((int)got.size(), b.sn.size);  // no offset twice
    for (auto o : expected) EXPECT_EQ(got.count(o), 1u);
    for (auto [i, j, l] : got) EXPECT_EQ(got.count({-i, -j, -l}), 1u);
    EXPECT_EQ(b.sn.ix[0] | b.sn.iy[0] | b.sn.iz[0], 0);
    for (int k = 1; k < b.sn.size; k++) {
      // The slack of 1e-10 allows for equal distances that rounding has made slightly different.
      EXPECT_GE(b.sn.distance[k], b.sn.distance[k - 1] - 1e-10);
      double x = b.sn.ix[k], y = b.sn.iy[k], z = b.sn.iz[k];
      if (rotated) {
        x = (ca * cp + sa * sd * sp) * b.sn.ix[k] + (ca * sd * sp - sa * cp) * b.sn.iy[k] + (cd * sp) * b.sn.iz[k];
        y = (sa * cd) * b.sn.ix[k] + (ca * cd) * b.sn.iy[k] - sd * b.sn.iz[k];
        z = (sa * sd * cp - ca * sp) * b.sn.ix[k] + (sa * sp + ca * sd * cp) * b.sn.iy[k] + (cd * cp) * b.sn.iz[k];
      }
      // Radii decide which nodes belong, while ratios measure distance, so the recomputed value
      // divides by ax, ay and az.
      EXPECT_NEAR(b.sn.distance[k], sqrt(x * x / (p.ax * p.ax) + y * y / (p.ay * p.ay) + z * z / (p.az * p.az)),
                  1e-12);
    }
  }
}

// Freeing resets the pointers, which makes a repeat harmless. The destructor of b frees a third
// time, and NULL is accepted.
TEST(SearchNeighborhood, FreeTwiceIsHarmless) {
  Built b(params(1, 1, 1));
  ZARNFreeSearchNeighborhood(&b.sn);
  ZARNFreeSearchNeighborhood(&b.sn);
  ZARNFreeSearchNeighborhood(NULL);
  EXPECT_EQ(b.sn.ix, nullptr);
}

}  // namespace
