// Search-radius completion inside validation, serial and OpenMP forms alike.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "refusal_field.hpp"
#include "sim_input_fixture.hpp"
#include "siminput/zarn_siminput.h"

using ztest::arrayOf;
using ztest::GridShape;
using ztest::newImage;
using ztest::SimInputFixture;

namespace {

// Every warning issued, in order, repeats included.
std::vector<int> g_warnings;

// Passed to the validation as its monitor callback. A warningNumber of 0 means there is nothing to
// report and is skipped, so an empty list stands for a run without warnings.
int recordWarning(ZARN_PROGRESSMONITOR *pm) {
  if (pm->warningNumber != 0) g_warnings.push_back(pm->warningNumber);
  return 0;
}

struct Outcome {
  // Nonzero when a computation fails; a refused input leaves it 0 and sets error instead.
  int ret;
  int error;
  std::vector<int> warnings;
};

// An nth of 0 runs the serial form, other values the OpenMP form with that many threads. The
// warning list is a global shared by successive calls, so it is emptied before the call and copied
// into the outcome after it; otherwise warnings of an earlier form would be counted again.
Outcome validate(ZARN_SIMINPUT *in, int nth) {
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  g_warnings.clear();
  Outcome o;
  o.ret = nth == 0 ? ZARNValidateSimInput(in, &pm, recordWarning, &o.error)
                   : ZARNOMPValidateSimInput(in, &pm, recordWarning, &o.error, nth);
  o.warnings = g_warnings;
  return o;
}

using Make = std::function<std::unique_ptr<SimInputFixture>()>;
using Check = std::function<void(const ZARN_SIMINPUT &in, const Outcome &o)>;

// Runs the check on a fresh input validated by the serial form, then by the OpenMP form with
// 1, 2, 3 and 8 threads.
void forEachForm(const Make &make, const Check &check) {
  for (int nth : {0, 1, 2, 3, 8}) {
    SCOPED_TRACE(nth == 0 ? std::string("serial") : "OpenMP, " + std::to_string(nth) + " thread(s)");
    // Built anew for each form because the validation writes the completed radii and ratios back
    // into the input; a second form run on the same input would start from finished values.
    std::unique_ptr<SimInputFixture> fx = make();
    Outcome o = validate(&fx->in, nth);
    check(fx->in, o);
  }
}

// The radii of variable v after a validation that must succeed, the same for every form.
std::vector<real> radiiOf(const Make &make, int v = 0) {
  // Serves as a reference for other tests, so the serial form is enough here; forEachForm then
  // holds the OpenMP forms against these numbers.
  std::unique_ptr<SimInputFixture> fx = make();
  Outcome o = validate(&fx->in, 0);
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.error, 0);
  const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = fx->in.searchNeighborhoodParameters[v];
  return {p.rx, p.ry, p.rz};
}

// Returns a reference into the input, so tests can write through it as well as read.
ZARN_SEARCHNEIGHBORHOODPARAMETERS &snp(SimInputFixture &fx, int v = 0) { return fx.in.searchNeighborhoodParameters[v]; }

void setManual(SimInputFixture &fx, real rx, real ry, real rz, int v = 0) {
  snp(fx, v).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
  snp(fx, v).rx = rx;
  snp(fx, v).ry = ry;
  snp(fx, v).rz = rz;
}

void setValues(real **field, std::initializer_list<real> values) {
  // Releases the array the field held before its pointer is overwritten, which would otherwise
  // leak it.
  ZARNFree(*field);
  *field = arrayOf<real>(values);
}

// Usage 2 takes two values per axis, the ends of a range of ratios. The x range is given apart
// from the one y and z share, so a test can scale x alone.
void setHomothety(SimInputFixture &fx, real xlo, real xhi, real lo, real hi) {
  fx.in.homothetyUsage = 2;
  setValues(&fx.in.homothetyXRatioValue, {xlo, xhi});
  setValues(&fx.in.homothetyYRatioValue, {lo, hi});
  setValues(&fx.in.homothetyZRatioValue, {lo, hi});
}

// A continuous training image of n x n x 1 nodes with a short-range pattern.
ZARN_IMAGE *continuousTi(int n) {
  ZARN_IMAGE *ti = newImage({n, n, 1}, {"v0"}, 0.0);
  // The sine along x has a shorter period than the cosine along y, which gives the two axes
  // different ranges. The rotation test relies on that difference to tell pooled radii from
  // separate ones.
  for (int iy = 0; iy < n; iy++)
    for (int ix = 0; ix < n; ix++) ti->var[ix + n * iy] = sin(ix / 2.0) + cos(iy / 3.0);
  return ti;
}

// A continuous variable on a 40 x 40 grid with its training image, in radius mode `mode`.
Make continuousInput(int mode) {
  // Returns a factory, not an input, so forEachForm can build as many as it needs. The mode is
  // captured by value because the factory outlives this call.
  return [mode] {
    auto fx = std::make_unique<SimInputFixture>(GridShape{40, 40, 1});
    fx->setTrainImages({continuousTi(40)});
    // Type 1 makes the variable continuous; 0 is the categorical case.
    fx->in.distanceType[0] = 1;
    snp(*fx).radiusMode = mode;
    return fx;
  };
}

TEST(SearchRadius, LargeDefaultOnA100x100Grid) {
  forEachForm(
      [] {
        // The training image is twice as wide as the grid, so the expected radius shows which of
        // the two sets the default.
        auto fx = std::make_unique<SimInputFixture>(GridShape{100, 100, 1}, 1, GridShape{200, 200, 1});
        snp(*fx).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT;
        return fx;
      },
      [](const ZARN_SIMINPUT &in, const Outcome &o) {
        EXPECT_EQ(o.ret, 0);
        EXPECT_EQ(o.error, 0);
        EXPECT_TRUE(o.warnings.empty());
        const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = in.searchNeighborhoodParameters[0];
        // Half the distance between the first and last node of the training image: (200 - 1) / 2 =
        // 99.5. The grid would have given 49.5.
        EXPECT_EQ(p.rx, 99.5);
        EXPECT_EQ(p.ry, 99.5);
        // One node along z spans no distance, so the radius is 0.
        EXPECT_EQ(p.rz, 0.0);
        // The completion fills in the radii but leaves the requested mode as it was.
        EXPECT_EQ(p.radiusMode, SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT);
      });
}

TEST(SearchRadius, ManualRadiiCutToTheGrid) {
  forEachForm(
      [] {
        auto fx = std::make_unique<SimInputFixture>(GridShape{100, 100, 1}, 1, GridShape{300, 300, 1});
        setManual(*fx, 500.0, 20.0, 0.0);
        return fx;
      },
      [](const ZARN_SIMINPUT &in, const Outcome &o) {
        EXPECT_EQ(o.error, 0);
        // Warning 25 reports the cut along x. The y radius of 20 is within the grid and brings no
        // warning of its own.
        EXPECT_EQ(o.warnings, std::vector<int>({25}));
        const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = in.searchNeighborhoodParameters[0];
        // The 100 nodes span 99, so 500 is cut to 99 * sqrt(2) + 1e-5, about 140. The window is
        // then some 280 wide and still fits the training image of 300, which keeps the window
        // warning out of the list.
        EXPECT_EQ(p.rx, 99 * sqrt(2.0) + 1e-5);
        EXPECT_EQ(p.ry, 20.0);
        EXPECT_EQ(p.rz, 0.0);
      });
}

TEST(SearchRadius, RotatedNeighbourhoodCrossesTheGridAlongItsOwnAxes) {
  forEachForm(
      [] {
        auto fx = std::make_unique<SimInputFixture>(GridShape{101, 51, 1}, 1, GridShape{300, 300, 1});
        setManual(*fx, 1000.0, 1000.0, 0.0);
        // A quarter turn lays the neighbourhood's x axis along the grid's y and its y axis along
        // the grid's x.
        snp(*fx).angle1 = 90.0;
        return fx;
      },
      [](const ZARN_SIMINPUT &in, const Outcome &o) {
        EXPECT_EQ(o.error, 0);
        EXPECT_EQ(o.warnings, std::vector<int>({25, 26}));
        const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = in.searchNeighborhoodParameters[0];
        // The test sets only the angle; the flag is expected to follow from it.
        EXPECT_EQ(p.rotationFlag, TRUE);
        // The grid spans 100 by 50, so the turned x radius is cut by the 50 and the y radius by
        // the 100; without the rotation the two would be swapped. A tolerance is used since the
        // sine and cosine of the angle are subject to rounding.
        EXPECT_NEAR(p.rx, 50 * sqrt(2.0) + 1e-5, 1e-9);
        EXPECT_NEAR(p.ry, 100 * sqrt(2.0) + 1e-5, 1e-9);
      });
}

// The default mode is compared with the two explicit modes run on the same input: separate ranges
// when the axes stay put, one pooled x-y range when the azimuth varies.
TEST(SearchRadius, TrainingImageRangeDefaultFollowsTheRotation) {
  const std::vector<real> range = radiiOf(continuousInput(SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE));
  const std::vector<real> rangeXY = radiiOf(continuousInput(SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY));
  // With zero or equal ranges the comparisons below would hold whether or not the axes were
  // pooled, so the test stops here.
  ASSERT_GT(range[0], 0.0);
  ASSERT_NE(range[0], range[1]);  // the pattern is not isotropic, so pooling shows
  EXPECT_EQ(rangeXY[0], rangeXY[1]);

  const Make byDefault = continuousInput(SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT);
  const Make azimuthRange = [&] {
    auto fx = byDefault();
    fx->in.rotationUsage = 2;
    // An azimuth running from 0 to 30 mixes x and y while dip and plunge stay at 0, so x and y are
    // expected to share a radius.
    setValues(&fx->in.rotationAzimuthValue, {0.0, 30.0});
    setValues(&fx->in.rotationDipValue, {0.0, 0.0});
    setValues(&fx->in.rotationPlungeValue, {0.0, 0.0});
    return fx;
  };
  const Make azimuthImageOfZeros = [&] {
    auto fx = byDefault();
    fx->in.rotationUsage = 1;
    fx->in.rotationAzimuthImageFlag = TRUE;
    // An azimuth image on the grid whose nodes are zero turns nothing, so the separate ranges are
    // expected: the values count, not the mere presence of an image.
    fx->in.rotationAzimuthImage = newImage({40, 40, 1}, {"az"}, 0.0);
    setValues(&fx->in.rotationDipValue, {0.0});
    setValues(&fx->in.rotationPlungeValue, {0.0});
    return fx;
  };
  const std::vector<std::pair<Make, std::vector<real>>> cases = {
      {byDefault, range}, {azimuthRange, rangeXY}, {azimuthImageOfZeros, range}};
  for (const auto &c : cases) {
    forEachForm(c.first, [&](const ZARN_SIMINPUT &in, const Outcome &o) {
      EXPECT_EQ(o.ret, 0);
      EXPECT_EQ(o.error, 0);
      const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = in.searchNeighborhoodParameters[0];
      EXPECT_EQ(p.radiusMode, SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT);
      EXPECT_NEAR(p.rx, c.second[0], 1e-9);
      EXPECT_NEAR(p.ry, c.second[1], 1e-9);
      EXPECT_NEAR(p.rz, c.second[2], 1e-9);
    });
  }
}

TEST(SearchRadius, HomothetyStretchesRangesAndShrinksDefaultCaps) {
  // The radii without scaling, against which the stretched ones are measured.
  const std::vector<real> plain = radiiOf(continuousInput(SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE));
  forEachForm(
      [] {
        auto fx = continuousInput(SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE)();
        setHomothety(*fx, 0.5, 2.0, 0.5, 2.0);
        return fx;
      },
      [&](const ZARN_SIMINPUT &in, const Outcome &o) {
        EXPECT_EQ(o.error, 0);
        // A range is stretched by the largest ratio, 2, so that the neighbourhood still covers the
        // pattern at its largest scale.
        EXPECT_NEAR(in.searchNeighborhoodParameters[0].rx, 2 * plain[0], 1e-9);
        EXPECT_NEAR(in.searchNeighborhoodParameters[0].ry, 2 * plain[1], 1e-9);
      });
  forEachForm(
      [] {
        auto fx = std::make_unique<SimInputFixture>(GridShape{100, 100, 1}, 1, GridShape{200, 200, 1});
        snp(*fx).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT;
        setHomothety(*fx, 0.5, 2.0, 0.5, 2.0);
        return fx;
      },
      [](const ZARN_SIMINPUT &in, const Outcome &o) {
        EXPECT_EQ(o.error, 0);
        // The default cap shrinks by the smallest ratio instead: half of 199 is 99.5, times 0.5
        // gives 49.75.
        EXPECT_EQ(in.searchNeighborhoodParameters[0].rx, 0.5 * 199 * 0.5);
        EXPECT_EQ(in.searchNeighborhoodParameters[0].ry, 0.5 * 199 * 0.5);
      });
}

TEST(SearchRadius, CategoricalTrainingImages) {
  // 25 categories in each of two training images: warning 80 once per image.
  forEachForm(
      [] {
        auto fx = std::make_unique<SimInputFixture>(GridShape{10, 10, 1});
        ZARN_IMAGE *a = newImage({10, 10, 1}, {"v0"}, 0.0), *b = newImage({10, 10, 1}, {"v0"}, 0.0);
        // The 100 nodes cycle through the values 0 to 24, so both images hold 25 categories with
        // four nodes apiece.
        for (int i = 0; i < 100; i++) a->var[i] = b->var[i] = i % 25;
        fx->setTrainImages({a, b});
        // With two training images the input also carries their probabilities, one variable per
        // image, 0.5 + 0.5 = 1 at a node.
        fx->in.pdfTrainImage = newImage({10, 10, 1}, {"p0", "p1"}, 0.5);
        snp(*fx).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE;
        return fx;
      },
      [](const ZARN_SIMINPUT &in, const Outcome &o) {
        EXPECT_EQ(o.ret, 0);
        EXPECT_EQ(o.error, 0);
        // Asserted because the next lines index the first two warnings.
        ASSERT_GE(o.warnings.size(), 2u);
        EXPECT_EQ(o.warnings[0], 80);
        EXPECT_EQ(o.warnings[1], 80);
        // The two 80s come first, and the count shows that no further one follows among later
        // warnings, whatever the number of threads.
        EXPECT_EQ(std::count(o.warnings.begin(), o.warnings.end(), 80), 2);
        EXPECT_GT(in.searchNeighborhoodParameters[0].rx, 0.0);
      });
  // No informed value: an input error for a categorical variable, a failed computation
  // (return value) for a continuous one.
  for (int type : {0, 1}) {
    forEachForm(
        [type] {
          auto fx = std::make_unique<SimInputFixture>(GridShape{10, 10, 1});
          fx->setTrainImages({newImage({10, 10, 1}, {"v0"}, ZARN_MISSING_VALUE)});
          fx->in.distanceType[0] = type;
          snp(*fx).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE;
          return fx;
        },
        [type](const ZARN_SIMINPUT &, const Outcome &o) {
          // The same code, -1061, moves between the two channels: error for type 0, the return
          // value for type 1.
          EXPECT_EQ(o.ret, type == 0 ? 0 : -1061);
          EXPECT_EQ(o.error, type == 0 ? -1061 : 0);
        });
  }
}

// The refusals of the completion name the parameters of the variable, or the training image
// whose variable gives no range, as fields of the input; every form records them on the
// calling thread.
TEST(SearchRadius, RefusalsNameTheirField) {
  using Damage = void (*)(SimInputFixture &);
  const struct {
    const char *what;
    // A plain function pointer, so the damage lambdas in the table must capture nothing.
    Damage damage;
    int code;
    const char *field;
  } cases[] = {
      {"a negative manual radius", [](SimInputFixture &fx) { setManual(fx, 2.0, -1.0, 0.0); }, -681,
       "searchNeighborhoodParameters[0].ry is -1"},
      {"a manual ratio too small",
       [](SimInputFixture &fx) {
         // The manual ratio mode is set along with ax, as the other modes derive the ratios from
         // the radii or set them to 1 and would replace the 0.
         snp(fx).anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL;
         snp(fx).ax = 0.0;
       },
       -683, "searchNeighborhoodParameters[0].ax is 0, below 1e-06"},
      {"an angle that is no number", [](SimInputFixture &fx) { snp(fx).angle2 = NAN; }, -671,
       "searchNeighborhoodParameters[0].angle2 is nan"},
      {"a radius mode out of range", [](SimInputFixture &fx) { snp(fx).radiusMode = 9; }, -686,
       "searchNeighborhoodParameters[0].radiusMode is 9"},
      {"a categorical training image without informed values",
       [](SimInputFixture &fx) {
         fx.setTrainImages({newImage({10, 10, 1}, {"v0"}, ZARN_MISSING_VALUE)});
         fx.in.distanceType[0] = 0;
         snp(fx).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE;
       },
       -1061, "trainImage[0].var holds only missing values for variable 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    forEachForm(
        [&c] {
          auto fx = std::make_unique<SimInputFixture>(GridShape{10, 10, 1});
          c.damage(*fx);
          return fx;
        },
        [&c](const ZARN_SIMINPUT &, const Outcome &o) {
          EXPECT_EQ(o.ret, 0);
          EXPECT_EQ(o.error, c.code);
          // Looked up right after the call, before the next form's validation replaces the record.
          EXPECT_EQ(ztest::refusalField(c.code), c.field);
        });
  }
}

// Pooled axes take the largest of their radii: with 3 and 7 the XY mode gives 7 to both, and with
// 3, 1, 2 the YZ mode gives 3, 2, 2. A zero radius gives a ratio of 1e-6 rather than 0, the
// smallest value a manual ratio may have.
TEST(SearchRadius, AnisotropyRatiosFromTheRadii) {
  struct Case {
    int mode;
    real rx, ry, rz;
    real ax, ay, az;
  };
  const std::vector<Case> cases = {
      {SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE, 3, 1, 0, 1, 1, 1},
      {SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS, 3, 1, 0, 3, 1, 1e-6},
      {SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY, 3, 7, 0, 7, 7, 1e-6},
      {SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ, 3, 1, 2, 3, 1, 3},
      {SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ, 3, 1, 2, 3, 2, 2},
      {SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ, 3, 1, 2, 3, 3, 3},
      {SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL, 3, 1, 2, 0.5, 0.25, 0.125},
  };
  for (const Case &c : cases) {
    SimInputFixture fx({10, 10, 5}, 1, {10, 10, 5});
    setManual(fx, c.rx, c.ry, c.rz);
    snp(fx).anisotropyRatioMode = c.mode;
    // Given in every case, not just the manual one: the manual mode must keep these three values
    // and the other modes must overwrite them.
    snp(fx).ax = 0.5;
    snp(fx).ay = 0.25;
    snp(fx).az = 0.125;
    Outcome o = validate(&fx.in, 0);
    // The mode is printed on failure, since the loop sets no trace for its cases.
    ASSERT_EQ(o.error, 0) << c.mode;
    EXPECT_EQ(snp(fx).ax, c.ax) << c.mode;
    EXPECT_EQ(snp(fx).ay, c.ay) << c.mode;
    EXPECT_EQ(snp(fx).az, c.az) << c.mode;
  }
}

TEST(SearchRadius, WindowsWiderThanTheTrainingImageWarnOnce) {
  const auto make = [](real hminX, int nvar) {
    return [=] {
      auto fx = std::make_unique<SimInputFixture>(GridShape{200, 1, 1}, nvar, GridShape{100, 1, 1});
      for (int v = 0; v < nvar; v++) setManual(*fx, 60.0, 0.0, 0.0, v);
      // A least ratio of 1 stands for no homothety here, so the call is left out and the input
      // keeps its default usage.
      if (hminX != 1.0) setHomothety(*fx, hminX, 3.0, 1.0, 1.0);
      return fx;
    };
  };
  forEachForm(make(1.0, 2), [](const ZARN_SIMINPUT &, const Outcome &o) {
    EXPECT_EQ(o.error, 0);
    // Both variables have a window of about 120 nodes against 100 in the training image, yet
    // warning 30 comes once and not once per variable.
    EXPECT_EQ(o.warnings, std::vector<int>({30}));
  });
  forEachForm(make(2.0, 1), [](const ZARN_SIMINPUT &, const Outcome &o) {
    EXPECT_EQ(o.error, 0);
    // With x ratios from 2 to 3 the window of 120 grid nodes covers at most 120 / 2 = 60 nodes of
    // the training image, which fits in 100, so the same radius gives no warning.
    EXPECT_TRUE(o.warnings.empty());
  });
}

TEST(SearchRadius, SimulationGridAsTrainingImageUsesTheGridSizes) {
  forEachForm(
      [] {
        auto fx = std::make_unique<SimInputFixture>(GridShape{100, 100, 1});
        // A null entry makes the simulation grid itself the training image, so sizes must come
        // from the grid and not from an image.
        fx->setTrainImages({nullptr});
        snp(*fx).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT;
        return fx;
      },
      [](const ZARN_SIMINPUT &in, const Outcome &o) {
        EXPECT_EQ(o.error, 0);
        EXPECT_TRUE(o.warnings.empty());
        // Half of the 99 between the grid's end nodes.
        EXPECT_EQ(in.searchNeighborhoodParameters[0].rx, 49.5);
        EXPECT_EQ(in.searchNeighborhoodParameters[0].ry, 49.5);
      });
  // Manual radii over the grid's own width warn as for any training image.
  forEachForm(
      [] {
        auto fx = std::make_unique<SimInputFixture>(GridShape{100, 100, 1});
        fx->setTrainImages({nullptr});
        // A radius of 60 makes a window of about 120 over a width of 100. It stays below the cut
        // to the grid, so the window warning for y, 31, is the sole one.
        setManual(*fx, 0.0, 60.0, 0.0);
        return fx;
      },
      [](const ZARN_SIMINPUT &, const Outcome &o) { EXPECT_EQ(o.warnings, std::vector<int>({31})); });
}

TEST(SearchRadius, PooledAxesUnderARotationShareOneRadius) {
  // Large default with a dip range: y and z pooled, x alone.
  forEachForm(
      [] {
        auto fx = std::make_unique<SimInputFixture>(GridShape{50, 30, 20}, 1, GridShape{60, 40, 10});
        snp(*fx).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT;
        // Usage 2 reads a pair of values per angle; the equal azimuth and plunge pairs are no real
        // ranges, which leaves the dip from -10 to 10 as the only rotation.
        fx->in.rotationUsage = 2;
        setValues(&fx->in.rotationAzimuthValue, {0.0, 0.0});
        setValues(&fx->in.rotationDipValue, {-10.0, 10.0});
        setValues(&fx->in.rotationPlungeValue, {0.0, 0.0});
        return fx;
      },
      [](const ZARN_SIMINPUT &in, const Outcome &o) {
        EXPECT_EQ(o.error, 0);
        const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = in.searchNeighborhoodParameters[0];
        EXPECT_EQ(p.rx, 0.5 * 59);            // half the training image along x
        // The training image spans 39 along y and 9 along z. The pooled axes take the smaller,
        // 4.5, so that the neighbourhood stays within the image as it tilts.
        EXPECT_EQ(p.ry, 0.5 * 9);             // half its smallest size along y and z
        EXPECT_EQ(p.rz, 0.5 * 9);
        EXPECT_TRUE(o.warnings.empty());
      });
}

}  // namespace
