// Distance maps: exact maps against the brute-force maps and a naive reference, bit for bit, on
// random anisotropic grids; signed maps and the map by dilation against their definitions; the
// OpenMP forms against the serial ones; hand cases, progress lines and failures.
#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/distance_map.h"
#include "distance_fixture.hpp"

namespace {

using namespace distance_fixture;

bool isFore(real v) { return v != kMissing && v != 0.0; }

// Distance from every node to the nearest node of the set given by inSet, the axis terms
// summed as ((x + y) + z); with an empty set the diagonal (L2) or half perimeter (L1) of the box.
std::vector<real> naiveMap(const GridSpec &g, const std::vector<real> &v, bool l2,
                           const std::function<bool(size_t)> &inSet) {
  const int n = g.nx * g.ny * g.nz;
  auto term = [&](int d, real s) {
    return l2 ? (real)(d * d) * (s * s) : (real)abs(d) * s;
  };
  const real far = l2 ? ((((real)g.nx * g.nx) * (g.sx * g.sx) + ((real)g.ny * g.ny) * (g.sy * g.sy)) +
                         ((real)g.nz * g.nz) * (g.sz * g.sz))
                      : ((real)g.nx * g.sx + (real)g.ny * g.sy) + (real)g.nz * g.sz;
  std::vector<int> set;
  for (int i = 0; i < n; i++)
    if (inSet(i)) set.push_back(i);
  std::vector<real> out(n);
  for (int c = 0; c < n; c++) {
    if (v[c] == kMissing) {
      out[c] = kMissing;
      continue;
    }
    int cx = c % g.nx, cy = (c / g.nx) % g.ny, cz = c / (g.nx * g.ny);
    real best = far;
    for (int s : set) {
      int sx = s % g.nx, sy = (s / g.nx) % g.ny, sz = s / (g.nx * g.ny);
      real e = (term(cx - sx, g.sx) + term(cy - sy, g.sy)) + term(cz - sz, g.sz);
      if (e < best) best = e;
    }
    out[c] = l2 ? sqrt(best) : best;
  }
  return out;
}

// Signed map by its definition: plus the distance to the foreground outside it, 0 on the
// foreground nodes with a background face neighbour inside the grid, minus the distance to the
// background and those nodes deeper inside.
std::vector<real> naiveSigned(const GridSpec &g, const std::vector<real> &v, bool l2) {
  const int n = g.nx * g.ny * g.nz;
  std::vector<bool> edge(n);  // background, or foreground touching background through a face
  for (int c = 0; c < n; c++) {
    if (v[c] == kMissing) continue;
    if (v[c] == 0.0) { edge[c] = true; continue; }
    int x = c % g.nx, y = (c / g.nx) % g.ny, z = c / (g.nx * g.ny);
    const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (auto &o : d) {
      int a = x + o[0], b = y + o[1], e = z + o[2];
      if (a < 0 || b < 0 || e < 0 || a >= g.nx || b >= g.ny || e >= g.nz) continue;
      if (v[a + g.nx * (b + g.ny * e)] == 0.0) edge[c] = true;
    }
  }
  std::vector<real> d1 = naiveMap(g, v, l2, [&](size_t i) { return isFore(v[i]); });
  std::vector<real> d2 = naiveMap(g, v, l2, [&](size_t i) { return (bool)edge[i]; });
  for (int c = 0; c < n; c++)
    if (v[c] != kMissing) d1[c] = d1[c] - d2[c];
  return d1;
}

typedef int (*MapFn)(ZARN_IMAGE *, ZARN_IMAGE *);
typedef int (*OmpMapFn)(ZARN_IMAGE *, ZARN_IMAGE *, int);

struct MapForm {
  const char *name;
  MapFn serial;
  OmpMapFn omp;
  const char *suffix;
};

const MapForm kExactForms[] = {
    {"L2", ZARNImageDistanceEuclidean, ZARNOMPImageDistanceEuclidean, "_distL2"},
    {"L1", ZARNImageDistanceL1, ZARNOMPImageDistanceL1, "_distL1"},
    {"L2 signed", ZARNImageDistanceEuclideanSign, ZARNOMPImageDistanceEuclideanSign, "_distL2Sign"},
    {"L1 signed", ZARNImageDistanceL1Sign, ZARNOMPImageDistanceL1Sign, "_distL1Sign"},
};

std::vector<real> run(MapFn f, Image &in, const char *suffix) {
  Image out;
  EXPECT_EQ(f(in.get(), out.get()), 0);
  expectGridAndNames(in, out, suffix);
  return out.values();
}

std::vector<real> runBrute(bool l2, Image &in) {
  Image out;
  EXPECT_EQ((l2 ? ZARNImageDistanceEuclideanBruteForce : ZARNImageDistanceL1BruteForce)(
                in.get(), out.get(), FALSE),
            0);
  expectGridAndNames(in, out, l2 ? "_distL2" : "_distL1");
  return out.values();
}

// Random anisotropic grids with foreground densities from none to all, missing and NaN nodes:
// the exact maps equal the brute-force maps and the naive reference bit for bit, the signed
// maps equal their definition, and the OpenMP forms equal the serial forms.
TEST(DistanceMap, ExactEqualsBruteForceAndOpenMP) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> cell(0.2, 3.0);
  const int shapes[][3] = {{9, 8, 7}, {1, 7, 6}, {8, 1, 6}, {7, 6, 1}, {13, 1, 1},
                           {1, 1, 12}, {5, 11, 4}, {2, 2, 2}};
  const double densities[] = {0.0, 0.01, 0.08, 0.3, 0.7, 1.0};
  int count = 0;
  for (auto &sh : shapes)
    for (double pf : densities) {
      GridSpec g{sh[0], sh[1], sh[2], cell(rng), cell(rng), cell(rng)};
      if (count % 3 == 0) g.sx = g.sy = g.sz = 1.0;  // isotropic cells now and then
      count++;
      const size_t n = (size_t)g.nx * g.ny * g.nz;
      const double pMissing = count % 2 ? 0.15 : 0.0, pNan = count % 4 == 1 ? 0.02 : 0.0;
      std::vector<real> v = randomValues(rng, 2 * n, pf, pMissing, pNan);
      Image in(g, 2, v);
      std::string what = std::to_string(g.nx) + "x" + std::to_string(g.ny) + "x" +
                         std::to_string(g.nz) + " p " + std::to_string(pf);
      for (bool l2 : {true, false}) {
        const MapForm &exact = kExactForms[l2 ? 0 : 1], &sign = kExactForms[l2 ? 2 : 3];
        std::vector<real> ex = run(exact.serial, in, exact.suffix);
        std::vector<real> bf = runBrute(l2, in), ref, refSign;
        for (int iv = 0; iv < 2; iv++) {
          std::vector<real> vi(v.begin() + iv * n, v.begin() + (iv + 1) * n);
          std::vector<real> r = naiveMap(g, vi, l2, [&](size_t i) { return isFore(vi[i]); });
          std::vector<real> s = naiveSigned(g, vi, l2);
          ref.insert(ref.end(), r.begin(), r.end());
          refSign.insert(refSign.end(), s.begin(), s.end());
        }
        expectSameBits(bf, ref, std::string(exact.name) + " brute force " + what);
        expectSameBits(ex, bf, std::string(exact.name) + " exact " + what);
        std::vector<real> sg = run(sign.serial, in, sign.suffix);
        expectSameBits(sg, refSign, std::string(sign.name) + " " + what);
        // The OpenMP forms on three cases in seven (every density over the shapes, with and
        // without missing and NaN nodes) keep the number of parallel regions modest.
        if (count % 7 % 2 == 1) continue;
        for (int nth : {1, 2, 3, 8}) {
          for (const MapForm *f : {&exact, &sign}) {
            Image out;
            ASSERT_EQ(f->omp(in.get(), out.get(), nth), 0);
            expectGridAndNames(in, out, f->suffix);
            expectSameBits(out.values(), f == &exact ? ex : sg,
                           std::string(f->name) + " OpenMP " + std::to_string(nth) + " " + what);
          }
        }
      }
      expectSameBits(in.values(), v, "input untouched");
    }
}

TEST(DistanceMap, HandCases) {
  {  // one foreground node, anisotropic cells
    GridSpec g{4, 3, 2, 0.5, 2.0, 3.0};
    std::vector<real> v(24, 0.0);
    v[1 + 4 * (2 + 3 * 1)] = 1.0;
    Image in(g, 1, v);
    std::vector<real> l2 = run(ZARNImageDistanceEuclidean, in, "_distL2");
    std::vector<real> l1 = run(ZARNImageDistanceL1, in, "_distL1");
    for (int iz = 0; iz < 2; iz++)
      for (int iy = 0; iy < 3; iy++)
        for (int ix = 0; ix < 4; ix++) {
          real a = (ix - 1) * 0.5, b = (iy - 2) * 2.0, c = (iz - 1) * 3.0;
          EXPECT_DOUBLE_EQ(l2[ix + 4 * (iy + 3 * iz)], sqrt(a * a + b * b + c * c));
          EXPECT_DOUBLE_EQ(l1[ix + 4 * (iy + 3 * iz)], fabs(a) + fabs(b) + fabs(c));
        }
  }
  {  // no foreground, and nothing but foreground, with a missing node
    GridSpec g{3, 2, 2, 1.5, 0.5, 2.0};
    const real diag = sqrt(4.5 * 4.5 + 1.0 * 1.0 + 4.0 * 4.0), half = 4.5 + 1.0 + 4.0;
    std::vector<real> none(12, 0.0), all(12, 3.0);
    none[5] = all[5] = kMissing;
    Image a(g, 1, none), b(g, 1, all);
    struct Case { MapFn f; const char *suffix; Image *in; real expect; };
    const Case cases[] = {{ZARNImageDistanceEuclidean, "_distL2", &a, diag},
                          {ZARNImageDistanceL1, "_distL1", &a, half},
                          {ZARNImageDistanceEuclideanSign, "_distL2Sign", &a, diag},
                          {ZARNImageDistanceL1Sign, "_distL1Sign", &a, half},
                          {ZARNImageDistanceEuclidean, "_distL2", &b, 0.0},
                          {ZARNImageDistanceL1, "_distL1", &b, 0.0},
                          {ZARNImageDistanceEuclideanSign, "_distL2Sign", &b, -diag},
                          {ZARNImageDistanceL1Sign, "_distL1Sign", &b, -half}};
    for (const Case &c : cases) {
      std::vector<real> out = run(c.f, *c.in, c.suffix);
      for (int i = 0; i < 12; i++) {
        if (i == 5) EXPECT_EQ(out[i], kMissing);
        else EXPECT_NEAR(out[i], c.expect, 1e-12) << c.suffix << " node " << i;
      }
    }
  }
  {  // missing nodes in a row are measured across, at the row start too
    GridSpec g{6, 1, 1, 1.0, 1.0, 1.0};
    Image in(g, 1, {kMissing, 0.0, kMissing, 0.0, 0.0, 1.0});
    for (MapFn f : {ZARNImageDistanceEuclidean, ZARNImageDistanceL1})
      expectSameBits(run(f, in, f == ZARNImageDistanceL1 ? "_distL1" : "_distL2"),
                     {kMissing, 4.0, kMissing, 2.0, 1.0, 0.0}, "row");
  }
  {  // signed map of a 3x3 block in one layer
    GridSpec g{7, 7, 1, 0.5, 2.0, 1.0};
    std::vector<real> v(49, 0.0);
    for (int iy = 2; iy <= 4; iy++)
      for (int ix = 2; ix <= 4; ix++) v[ix + 7 * iy] = 1.0;
    Image in(g, 1, v);
    Image s2, s1;
    ASSERT_EQ(ZARNImageDistanceEuclideanSign(in.get(), s2.get()), 0);
    ASSERT_EQ(ZARNImageDistanceL1Sign(in.get(), s1.get()), 0);
    for (Image *s : {&s2, &s1}) {
      for (int iy = 2; iy <= 4; iy++)
        for (int ix = 2; ix <= 4; ix++)
          EXPECT_EQ(s->at(0, ix, iy, 0), ix == 3 && iy == 3 ? -0.5 : 0.0);
      EXPECT_EQ(s->at(0, 1, 3, 0), 0.5);
      EXPECT_EQ(s->at(0, 3, 5, 0), 2.0);
    }
    EXPECT_EQ(s2.at(0, 1, 1, 0), sqrt(0.25 + 4.0));
    EXPECT_EQ(s1.at(0, 1, 1, 0), 2.5);
  }
  {  // NaN is foreground
    GridSpec g{3, 1, 1, 1.0, 1.0, 1.0};
    Image in(g, 1, {NAN, 0.0, 0.0});
    expectSameBits(run(ZARNImageDistanceEuclidean, in, "_distL2"), {0.0, 1.0, 2.0}, "NaN");
  }
}

TEST(DistanceMap, ByDilation) {
  const int fx[6] = {-1, 1, 0, 0, 0, 0}, fy[6] = {0, 0, -1, 1, 0, 0}, fz[6] = {0, 0, 0, 0, -1, 1};
  std::vector<int> dx(fx, fx + 6), dy(fy, fy + 6), dz(fz, fz + 6);
  std::mt19937 rng(77);
  // With the face offsets on a 0/1 image the map counts face steps: the L1 distance in cells
  // outside, and one less than the L1 distance to the background inside.
  for (double pf : {0.05, 0.3, 0.8}) {
    GridSpec g{8, 7, 5, 1.0, 1.0, 1.0};
    std::vector<real> v(280);
    std::uniform_real_distribution<double> u(0, 1);
    for (real &x : v) x = u(rng) < pf ? 1.0 : 0.0;
    v[0] = 1.0, v[1] = 0.0;
    Image in(g, 1, v), out;
    ASSERT_EQ(ZARNImageDistanceByDilation(in.get(), out.get(), 6, dx.data(), dy.data(), dz.data()), 0);
    expectGridAndNames(in, out, "_distDilating");
    std::vector<real> toFore = naiveMap(g, v, false, [&](size_t i) { return v[i] != 0.0; });
    std::vector<real> toBack = naiveMap(g, v, false, [&](size_t i) { return v[i] == 0.0; });
    for (int i = 0; i < 280; i++)
      EXPECT_EQ(out.img.var[i], v[i] == 0.0 ? toFore[i] : 1.0 - toBack[i]) << i;
  }
  {  // only background, only foreground: 0 at every informed node; missing nodes stay
    GridSpec g{3, 3, 1, 1.0, 1.0, 1.0};
    for (real fill : {0.0, 1.0}) {
      std::vector<real> v(9, fill);
      v[4] = kMissing;
      Image in(g, 1, v), out;
      ASSERT_EQ(ZARNImageDistanceByDilation(in.get(), out.get(), 6, dx.data(), dy.data(), dz.data()), 0);
      std::vector<real> want(9, 0.0);
      want[4] = kMissing;
      expectSameBits(out.values(), want, "uniform");
    }
  }
  {  // unreached background ends at 0, missing nodes block the steps; two variables apart
    GridSpec g{5, 1, 1, 1.0, 1.0, 1.0};
    Image in(g, 2, {0.0, kMissing, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0}), out;
    ASSERT_EQ(ZARNImageDistanceByDilation(in.get(), out.get(), 6, dx.data(), dy.data(), dz.data()), 0);
    expectSameBits(out.values(), {0.0, kMissing, -1.0, 0.0, 1.0, -2.0, -1.0, 0.0, 1.0, 2.0}, "row");
  }
}

TEST(DistanceMap, BruteForceProgressLines) {
  GridSpec g{4, 3, 2, 1.0, 1.0, 1.0};
  std::mt19937 rng(9);
  Image in(g, 2, randomValues(rng, 48, 0.3, 0.1));
  for (bool l2 : {true, false}) {
    Image out;
    testing::internal::CaptureStdout();
    ASSERT_EQ((l2 ? ZARNImageDistanceEuclideanBruteForce : ZARNImageDistanceL1BruteForce)(
                  in.get(), out.get(), TRUE), 0);
    std::string text = testing::internal::GetCapturedStdout();
    std::string head = l2 ? "Computing Euclidean distance map (brute force): "
                          : "Computing L1 distance map (brute force): ";
    // 48 nodes: one line per node at trunc(100 k / 48), then 100.
    std::string want;
    int last = -1;
    for (int k = 0; k < 48; k++) {
      int p = (int)(100.0 * (1.0 / 48.0) * k);
      if (p > last) {
        char buf[16];
        snprintf(buf, sizeof buf, "%3d %%\n", p);
        want += head + buf;
        last = p;
      }
    }
    want += head + "100 %\n";
    EXPECT_EQ(text, want);
  }
}

TEST(DistanceMap, Failures) {
  GridSpec g{3, 2, 2, 1.0, 1.0, 1.0};
  Image in(g, 1, std::vector<real>(12, 1.0));
  for (const MapForm &f : kExactForms) {
    Image out;
    EXPECT_EQ(f.omp(in.get(), out.get(), 0), -3) << f.name;
  }
  int d[1] = {1};
  Image out;
  EXPECT_EQ(ZARNImageDistanceByDilation(in.get(), out.get(), 0, d, d, d), -3);
  expectGridAndNames(in, out, "_distDilating");
}

}  // namespace
