// Dilation and erosion: hand-made cases, a naive reference on random images and elements, the
// OpenMP forms against the serial ones, progress lines and failures.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/morphology.h"
#include "distance_fixture.hpp"

namespace {

using namespace distance_fixture;

typedef int (*MorphFn)(ZARN_IMAGE *, ZARN_IMAGE *, int, int *, int *, int *, int, BOOLEAN);

// Three parallel lists, one entry per offset. They must have equal length, since n() looks at dx
// alone.
struct Offsets {
  std::vector<int> dx, dy, dz;
  int n() const { return (int)dx.size(); }
};

// Read by column: (-1, 0, 0), (1, 0, 0), (0, -1, 0) and so on, the six face neighbours. The node
// itself is not among them.
const Offsets kFaces{{-1, 1, 0, 0, 0, 0}, {0, 0, -1, 1, 0, 0}, {0, 0, 0, 0, -1, 1}};

// Runs the serial form (nth = 0) or the OpenMP form with nth threads.
int morph(bool dilate, Image &in, Image &out, Offsets el, int niter, int nth = 0,
          BOOLEAN verbose = FALSE) {
  // The element arrives by value because the library takes non-const int pointers, which a shared
  // constant such as kFaces could not supply.
  if (nth == 0)
    return (dilate ? ZARNImageDilate : ZARNImageErode)(in.get(), out.get(), el.n(), el.dx.data(),
                                                       el.dy.data(), el.dz.data(), niter, verbose);
  return (dilate ? ZARNOMPImageDilate : ZARNOMPImageErode)(
      in.get(), out.get(), el.n(), el.dx.data(), el.dy.data(), el.dz.data(), niter, verbose, nth);
}

// Direct form: each pass looks, for every node, through every offset at the previous result.
std::vector<real> reference(bool dilate, const GridSpec &g, int nvar, std::vector<real> v,
                            const Offsets &el, int niter) {
  const int nxyz = g.nx * g.ny * g.nz;
  for (int iv = 0; iv < nvar; iv++) {
    real *cur = v.data() + (size_t)iv * nxyz;
    for (int it = 0; it < niter; it++) {
      // A pass reads this snapshot and writes to cur. Without it a node set during the pass would
      // spread further in the same pass: 1 0 0 would turn into 1 1 1 instead of 1 1 0.
      std::vector<real> src(cur, cur + nxyz);
      for (int iz = 0; iz < g.nz; iz++)
        for (int iy = 0; iy < g.ny; iy++)
          for (int ix = 0; ix < g.nx; ix++) {
            int i = ix + g.nx * (iy + g.ny * iz);
            // Foreground is whatever is neither missing nor 0, so negative values and NaN belong
            // to it.
            bool fore = src[i] != kMissing && src[i] != 0.0;
            // Nodes that this operation cannot change are left alone, so they keep their original
            // value and not a plain 1: dilation skips foreground, erosion skips background, and
            // both skip missing nodes.
            if (src[i] == kMissing || (dilate ? fore : !fore)) continue;
            for (int k = 0; k < el.n(); k++) {
              int x = ix + el.dx[k], y = iy + el.dy[k], z = iz + el.dz[k];
              // Offsets that leave the grid are ignored, so the border counts neither as
              // foreground nor as background.
              if (x < 0 || y < 0 || z < 0 || x >= g.nx || y >= g.ny || z >= g.nz) continue;
              real s = src[x + g.nx * (y + g.ny * z)];
              bool sFore = s != kMissing && s != 0.0;
              // A missing neighbour satisfies neither condition: it is not foreground, and it is
              // not 0.
              if (dilate ? sFore : s == 0.0) {
                cur[i] = dilate ? 1.0 : 0.0;
                break;
              }
            }
          }
    }
  }
  return v;
}

TEST(Morphology, HandCases) {
  {  // a single 7 grows by city-block steps and keeps its value
    GridSpec g{7, 7, 7, 1, 1, 1};
    std::vector<real> v(343, 0.0);
    v[3 + 7 * (3 + 7 * 3)] = 7.0;
    Image in(g, 1, v), out;
    ASSERT_EQ(morph(true, in, out, kFaces, 2), 0);
    for (int iz = 0; iz < 7; iz++)
      for (int iy = 0; iy < 7; iy++)
        for (int ix = 0; ix < 7; ix++) {
          // Two passes over face neighbours reach every node within two city-block steps. The
          // grown nodes become 1, while the seed keeps its 7.
          int d = abs(ix - 3) + abs(iy - 3) + abs(iz - 3);
          EXPECT_EQ(out.at(0, ix, iy, iz), d == 0 ? 7.0 : (d <= 2 ? 1.0 : 0.0)) << ix << iy << iz;
        }
  }
  {  // a 3x3x3 block eroded once keeps only its centre
    GridSpec g{5, 5, 5, 1, 1, 1};
    std::vector<real> v(125, 0.0);
    for (int iz = 1; iz < 4; iz++)
      for (int iy = 1; iy < 4; iy++)
        for (int ix = 1; ix < 4; ix++) v[ix + 5 * (iy + 5 * iz)] = 1.0;
    Image in(g, 1, v), out;
    ASSERT_EQ(morph(false, in, out, kFaces, 1), 0);
    // Node 62 is 2 + 5 * (2 + 5 * 2), the block's centre. The other 26 nodes of the block each
    // have a face neighbour that is 0.
    for (int i = 0; i < 125; i++) EXPECT_EQ(out.img.var[i], i == 62 ? 1.0 : 0.0) << i;
  }
  {  // the grid border erodes nothing; missing nodes neither dilate nor erode and stay missing
    GridSpec g{4, 1, 1, 1, 1, 1};
    Image in(g, 1, {1.0, 1.0, kMissing, 0.0}), ero, dil;
    // The 0 touches the missing node alone, so even three passes carry no erosion across to the
    // ones.
    ASSERT_EQ(morph(false, in, ero, kFaces, 3), 0);
    expectSameBits(ero.values(), {1.0, 1.0, kMissing, 0.0}, "erode");
    ASSERT_EQ(morph(true, in, dil, kFaces, 1), 0);
    expectSameBits(dil.values(), {1.0, 1.0, kMissing, 0.0}, "dilate");
  }
  {  // NaN is foreground: it dilates and is eroded
    GridSpec g{3, 1, 1, 1, 1, 1};
    Image in(g, 1, {NAN, 0.0, 0.0}), dil, ero;
    ASSERT_EQ(morph(true, in, dil, kFaces, 1), 0);
    EXPECT_TRUE(isnan(dil.img.var[0]));
    EXPECT_EQ(dil.img.var[1], 1.0);
    EXPECT_EQ(dil.img.var[2], 0.0);
    // The NaN has a 0 beside it and is therefore eroded to 0, like any other foreground node.
    ASSERT_EQ(morph(false, in, ero, kFaces, 1), 0);
    expectSameBits(ero.values(), {0.0, 0.0, 0.0}, "erode NaN");
  }
}

TEST(Morphology, CopiesWithoutPassesAndKeepsGridAndNames) {
  GridSpec g{3, 2, 2, 0.5, 2.0, 1.5};
  std::mt19937 rng(3);
  std::vector<real> v = randomValues(rng, 24, 0.4, 0.2);
  Image in(g, 2, v);
  for (bool dilate : {true, false}) {
    const char *suffix = dilate ? "_dilated" : "_eroded";
    // A count of zero or below is no error: the call succeeds and the output is a copy with the
    // new names.
    for (int niter : {0, -3}) {
      Image out;
      ASSERT_EQ(morph(dilate, in, out, kFaces, niter), 0);
      expectGridAndNames(in, out, suffix);
      expectSameBits(out.values(), v, "no pass");
    }
    Image same;  // the null offset sees only the node itself
    // Dilation looks at this offset from a background node and finds 0; erosion looks from a
    // foreground node and finds no 0. Repeating the pass changes nothing.
    ASSERT_EQ(morph(dilate, in, same, Offsets{{0}, {0}, {0}}, 4), 0);
    expectSameBits(same.values(), v, "null offset");
    expectGridAndNames(in, same, suffix);
  }
}

TEST(Morphology, MatchesReferenceAndOpenMPForms) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> off(-2, 2);
  // Grids with axes of one node make many offsets point outside, which exercises the bounds
  // handling along each axis.
  const GridSpec grids[] = {{9, 7, 5, 1, 1, 1}, {1, 6, 4, 1, 1, 1}, {11, 1, 1, 1, 1, 1},
                            {6, 5, 1, 1, 1, 1}, {4, 3, 9, 1, 1, 1}};
  for (const GridSpec &g : grids) {
    const int nxyz = g.nx * g.ny * g.nz;
    for (int trial = 0; trial < 3; trial++) {
      Offsets el = kFaces;
      if (trial > 0) {  // random elements with repeats, the null offset and far offsets
        el = Offsets{};
        // Gives 6 offsets in trial 1 and 11 in trial 2, before the two fixed ones are added.
        int n = 1 + trial * 5;
        for (int k = 0; k < n; k++) {
          el.dx.push_back(off(rng));
          el.dy.push_back(off(rng));
          el.dz.push_back(off(rng));
        }
        el.dx.push_back(0), el.dy.push_back(0), el.dz.push_back(0);
        // 40 cells is wider than the longest axis here, 11, so this offset never meets a node.
        el.dx.push_back(40), el.dy.push_back(-1), el.dz.push_back(0);
      }
      std::vector<real> v = randomValues(rng, (size_t)nxyz * 2, 0.3, 0.1, 0.02);
      Image in(g, 2, v);
      for (bool dilate : {true, false})
        for (int niter : {1, 2, 3}) {
          Image ser;
          ASSERT_EQ(morph(dilate, in, ser, el, niter), 0);
          std::string what = std::string(dilate ? "dilate" : "erode") + " niter " +
                             std::to_string(niter) + " nx " + std::to_string(g.nx);
          // The serial result is checked against the reference and the parallel ones against the
          // serial, so all of them are tied to the direct form.
          expectSameBits(ser.values(), reference(dilate, g, 2, v, el, niter), what);
          // more threads than nodes only on the small grids, where it stays cheap
          for (int nth : {1, 2, 3, 8, nxyz < 20 ? nxyz + 5 : 4}) {
            Image par;
            ASSERT_EQ(morph(dilate, in, par, el, niter, nth), 0);
            expectSameBits(par.values(), ser.values(), what + " nth " + std::to_string(nth));
            expectGridAndNames(in, par, dilate ? "_dilated" : "_eroded");
          }
        }
      // Checked after the 6 serial and 30 parallel runs on this image, so a write to the input by
      // any of them shows up.
      expectSameBits(in.values(), v, "input untouched");
    }
  }
}

TEST(Morphology, ProgressLines) {
  GridSpec g{5, 4, 3, 1, 1, 1};
  std::mt19937 rng(5);
  Image in(g, 2, randomValues(rng, 120, 0.3));
  for (int nth : {0, 1, 3}) {
    for (bool dilate : {true, false}) {
      Image out;
      testing::internal::CaptureStdout();
      ASSERT_EQ(morph(dilate, in, out, kFaces, 2, nth, TRUE), 0);
      std::string text = testing::internal::GetCapturedStdout();
      const std::string head = dilate ? "Dilating image: " : "Eroding image: ";
      // Lines rise strictly from 0 to 100; the serial form shows every percentage reached.
      std::vector<int> seen;
      size_t pos = 0;
      while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // Every line has to end in a newline; an unfinished last line stops the test here.
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(pos, end - pos);
        ASSERT_EQ(line.substr(0, head.size()), head) << line;
        ASSERT_EQ(line.substr(line.size() - 2), " %");
        // The number takes three characters, padded on the left; atoi skips the blanks, so "  0"
        // reads as 0.
        seen.push_back(atoi(line.substr(head.size(), 3).c_str()));
        pos = end + 1;
      }
      ASSERT_GE(seen.size(), 2u);
      EXPECT_EQ(seen.front(), 0);
      EXPECT_EQ(seen.back(), 100);
      // Strictly rising also means that progress runs once over both variables and both passes and
      // does not restart for each.
      for (size_t k = 1; k < seen.size(); k++) EXPECT_GT(seen[k], seen[k - 1]);
      if (nth == 0) {
        // Rising whole numbers from 0 to 100 in 101 lines means that each percentage appears
        // exactly once. The parallel forms may skip some.
        EXPECT_EQ(seen.size(), 101u);
      }
      EXPECT_EQ(text.substr(0, head.size() + 6), head + "  0 %\n");
    }
  }
}

TEST(Morphology, Failures) {
  GridSpec g{3, 3, 1, 1, 1, 1};
  Image in(g, 2, std::vector<real>(18, 0.0));
  for (int nth : {0, 2})
    for (bool dilate : {true, false}) {
      Image out;  // empty element: -3, output keeps grid, counts and names
      // The refusal comes after the output has been set up, so its grid and names are valid
      // despite the negative code.
      EXPECT_EQ(morph(dilate, in, out, Offsets{}, 1, nth), -3);
      expectGridAndNames(in, out, dilate ? "_dilated" : "_eroded");
      Image neg;  // a negative count fails the shift-list allocation
      int d[1] = {0};
      // Called directly, because the count that Offsets reports is the length of a list and cannot
      // be negative.
      EXPECT_EQ((dilate ? ZARNImageDilate : ZARNImageErode)(in.get(), neg.get(), -2, d, d, d, 1,
                                                            FALSE),
                -1);
    }
  // A grid without nodes but with a variable cannot hold an output image.
  in.img.grid->nz = in.img.grid->nxyz = in.img.nxyzv = 0;
  Image out;
  int d[1] = {1};
  EXPECT_EQ(ZARNImageDilate(in.get(), out.get(), 1, d, d, d, 1, FALSE), -3);
  // nxyz alone set to 0 no longer describes the grid.
  in.img.grid->nz = 1;
  // With nz back at 1 the axes give 3 * 3 * 1 = 9 nodes while nxyz still says 0, and that mismatch
  // has its own code.
  EXPECT_EQ(ZARNImageDilate(in.get(), out.get(), 1, d, d, d, 1, FALSE), -613);
  // Restores the counts, 9 nodes and 2 * 9 values, so the image matches its allocation again
  // before it goes out of scope.
  in.img.grid->nxyz = 9;
  in.img.nxyzv = 18;
}

TEST(Morphology, LongNamesAreCutToTheNameRow) {
  GridSpec g{2, 1, 1, 1, 1, 1};
  Image in(g, 1, {1.0, 0.0}), out;
  memset(in.img.varName[0], 'a', ZARN_VARNAME_LENGTH - 1);
  // memset wrote no terminator. The name now fills the row, so the suffix has no room and the
  // output name must keep the same length.
  in.img.varName[0][ZARN_VARNAME_LENGTH - 1] = '\0';
  int d[1] = {1}, z[1] = {0};
  ASSERT_EQ(ZARNImageErode(in.get(), out.get(), 1, d, z, z, 1, FALSE), 0);
  EXPECT_EQ(strlen(out.img.varName[0]), (size_t)ZARN_VARNAME_LENGTH - 1);
}

}  // namespace
