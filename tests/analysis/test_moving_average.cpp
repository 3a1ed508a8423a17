// Moving box sums and averages: fixed windows, box weights, the minimum informed weight,
// indicator modes, a naive box sum on random grids (rows long enough for every chunk of the
// vector form in force), and the OpenMP forms against the serial ones bit for bit.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analysis/moving_average.h"
#include "analysis/moving_average_fixture.hpp"
#include "core/vector_forms.hpp"
#include "core/zarn_core.h"

namespace {

using namespace avgtest;
using zarn::detail::VectorPiece;
using zarn::detail::formName;
using zarn::detail::pieceForm;

std::vector<real> boxAverage1D(const std::vector<real> &v, real box, real spacing = 1.0) {
  Image in, out;
  makeImage(&in, (int)v.size(), 1, 1, v, 1, spacing);
  EXPECT_EQ(ZARNMovingBoxAverageImage(box, 1.0, 1.0, &in, &out, FALSE, 0.0, FALSE), 0);
  return out->var ? values(&out) : std::vector<real>();
}

TEST(MovingBoxAverage, NineNodeWindows) {
  std::vector<real> v = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  expectValues(boxAverage1D(v, 5.0), {MISS, MISS, 3, 4, 5, 6, 7, MISS, MISS}, "box 5");

  // Node 4 missing: four of five weights informed, exactly the 80 % needed.
  v[4] = MISS;
  expectValues(boxAverage1D(v, 5.0), {MISS, MISS, 2.5, 3.75, 5, 6.25, 7.5, MISS, MISS},
               "box 5, node 4 missing");
  // Box 3: two thirds informed is not enough.
  expectValues(boxAverage1D(v, 3.0), {MISS, 2, 3, MISS, MISS, MISS, 7, 8, MISS},
               "box 3, node 4 missing");
  // Within 1e-5 of a whole half-extent the box is the whole one.
  expectSameBits(boxAverage1D(v, 2.9999999), boxAverage1D(v, 3.0), "box 2.9999999");
}

TEST(MovingBoxAverage, BoxWeightsFromLengths) {
  // The average of an impulse at node 7 shows the weights of the box around each node.
  struct Case {
    real box, spacing;
    std::vector<real> weights;
  } cases[] = {
      {0.5, 1.0, {1.0}},
      {1.0, 1.0, {1.0}},
      {2.0, 1.0, {0.25, 0.5, 0.25}},
      {2.5, 1.0, {0.3, 0.4, 0.3}},
      {3.0, 1.0, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      {4.0, 1.0, {0.125, 0.25, 0.25, 0.25, 0.125}},
      {5.0, 1.0, {0.2, 0.2, 0.2, 0.2, 0.2}},
      {5.0, 2.5, {0.25, 0.5, 0.25}},
      {7.0, 1.0, {1.0 / 7, 1.0 / 7, 1.0 / 7, 1.0 / 7, 1.0 / 7, 1.0 / 7, 1.0 / 7}},
  };
  for (const Case &c : cases) {
    std::vector<real> v(15, 0.0);
    v[7] = 1.0;
    std::vector<real> out = boxAverage1D(v, c.box, c.spacing);
    ASSERT_EQ(out.size(), 15u);
    const int half = (int)c.weights.size() / 2;
    real sum = 0.0;
    for (int d = -half; d <= half; d++) {
      EXPECT_NEAR(out[7 + d], c.weights[half - d], 1e-15) << "box " << c.box << " offset " << d;
      sum += out[7 + d];
    }
    EXPECT_NEAR(sum, 1.0, 1e-15) << "box " << c.box;
  }
}

TEST(MovingBoxAverage, CodesWarningsAndOutputRecord) {
  Image in;
  std::vector<real> v(4 * 3 * 2);
  for (size_t i = 0; i < v.size(); i++) v[i] = (real)i;
  makeImage(&in, 4, 3, 2, v);
  struct Case {
    real bx, by, bz;
    int code;
  } cases[] = {{5, 1, 1, -3703}, {1, 4, 1, -3704}, {1, 1, 3, -3705}, {5, 4, 3, -3703},
               {1e30, 1, 1, -3703}, {NAN, 1, 1, -3703}, {3, 3, 1, 0}};
  for (const Case &c : cases)
    for (int nth : {0, 2}) {
      Image out;
      int rc = nth ? ZARNOMPMovingBoxAverageImage(c.bx, c.by, c.bz, &in, &out, FALSE, 0, FALSE, nth)
                   : ZARNMovingBoxAverageImage(c.bx, c.by, c.bz, &in, &out, FALSE, 0, FALSE);
      EXPECT_EQ(rc, c.code) << c.bx << " " << c.by << " " << c.bz;
      if (c.code) {
        EXPECT_EQ(out->grid, nullptr);
      }
    }

  // Short boxes: one warning per axis with verbose, none without.
  Image out;
  testing::internal::CaptureStdout();
  ASSERT_EQ(ZARNMovingBoxAverageImage(0.5, 3.0, 0.2, &in, &out, FALSE, 0, TRUE), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: box size in x direction less than image grid node size!\n"
            "Warning: box size in z direction less than image grid node size!\n");
  Image quiet;
  testing::internal::CaptureStdout();
  ASSERT_EQ(ZARNMovingBoxAverageImage(0.5, 3.0, 0.2, &in, &quiet, FALSE, 0, FALSE), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ZARNCmpGrid(out->grid, in->grid), 0);
  EXPECT_EQ(out->grid->ox, 1.0);
  EXPECT_EQ(out->nvar, 1);
  EXPECT_EQ(out->nxyzv, 24);
  EXPECT_STREQ(out->varName[0], "var0_moving_box_avg");
  // Box 1 x 3 x 1: rows y = 0 and y = 2 are missing, row y = 1 is the mean of its column.
  for (int i = 0; i < 24; i++) {
    int iy = (i / 4) % 3;
    if (iy == 1)
      EXPECT_NEAR(out->var[i], v[i], 1e-12);
    else
      EXPECT_EQ(out->var[i], MISS);
  }

  Image bad;
  EXPECT_EQ(ZARNMovingBoxAverageImage(1, 1, 1, &in, nullptr, FALSE, 0, FALSE), -20);
  EXPECT_EQ(ZARNMovingBoxAverageImage(1, 1, 1, nullptr, &bad, FALSE, 0, FALSE), -20);
  EXPECT_EQ(ZARNMovingBoxAverageImage(1, 1, 1, &in, &in, FALSE, 0, FALSE), -20);
  EXPECT_EQ(ZARNOMPMovingBoxAverageImage(1, 1, 1, &in, &bad, FALSE, 0, FALSE, 0), -99);
  EXPECT_EQ(bad->grid, nullptr);
}

TEST(MovingBoxAverage, IndicatorModeCountsMissingAsZero) {
  std::vector<real> v = {0, 1, 2, 1, MISS, 1, 1, 0, 2, 1};
  Image in;
  makeImage(&in, 10, 1, 1, v);
  for (int nth : {0, 3}) {
    Image out;
    ASSERT_EQ(nth ? ZARNOMPMovingBoxAverageImage(3, 1, 1, &in, &out, TRUE, 1.0, FALSE, nth)
                  : ZARNMovingBoxAverageImage(3, 1, 1, &in, &out, TRUE, 1.0, FALSE),
              0);
    expectValues(values(&out), {MISS, 1.0 / 3, 2.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 2.0 / 3, 1.0 / 3, 1.0 / 3, MISS},
                 "indicator of 1");
  }
  // The indicator of the missing value itself is the share of missing nodes.
  Image miss;
  ASSERT_EQ(ZARNMovingBoxAverageImage(3, 1, 1, &in, &miss, TRUE, MISS, FALSE), 0);
  EXPECT_NEAR(miss->var[4], 1.0 / 3, 1e-15);
  EXPECT_EQ(miss->var[1], 0.0);
}

// A window whose informed nodes carry exactly 80 % of its weight keeps its value, whatever the
// rounding of the two weight sums, in the box average and the box sum, serial and OpenMP; one
// below keeps none. The weights of each box are whole multiples of one unit (3.5 cells: 1, 4, 4,
// 4, 1 fourteenths; 2.5 cells: 3, 4, 3 tenths), so the test decides the share in integers. The
// 3.5 x 2.5 box over a field with 8 % missing meets the bound at many nodes; the 15 x 15 x 5 box
// of 1125 equal weights, a window with 225 nodes missing (on the bound) and one with 226, in
// two variables over a grid of the box's size: its sums err by tens of ulps of the bound.
TEST(MovingBoxAverage, ShareOnTheBoundKeepsItsValue) {
  SCOPED_TRACE(std::string("box filter form ") + formName(pieceForm(VectorPiece::kBoxFilter)));
  struct Case {
    real lx, ly, lz;
    int nx, ny, nz, nvar;
    std::vector<int> ux, uy, uz;       // the axis weights in units
    std::vector<real> wx, wy, wz;      // the axis weights as the box average makes them
    real missingShare;                 // of the nodes, drawn; or 0: missing counts per variable
    std::vector<int> nmissing;
  } cases[] = {
      {3.5, 2.5, 1.0, 50, 40, 4, 1, {1, 4, 4, 4, 1}, {3, 4, 3}, {1},
       {0.25 * (1.0 / 3.5), 1.0 / 3.5, 1.0 / 3.5, 1.0 / 3.5, 0.25 * (1.0 / 3.5)},
       {0.75 * (1.0 / 2.5), 1.0 / 2.5, 0.75 * (1.0 / 2.5)}, {1.0}, 0.08, {}},
      {15.0, 15.0, 5.0, 15, 15, 5, 2, std::vector<int>(15, 1), std::vector<int>(15, 1), std::vector<int>(5, 1),
       std::vector<real>(15, 1.0 / 15), std::vector<real>(15, 1.0 / 15), std::vector<real>(5, 1.0 / 5), 0.0,
       {225, 226}},
  };
  std::mt19937 gen(3);
  std::uniform_real_distribution<real> u(0.0, 1.0);
  for (const Case &c : cases) {
    const std::string what = "box " + std::to_string(c.lx) + " x " + std::to_string(c.ly) + " x " + std::to_string(c.lz);
    const int bx = (int)c.ux.size(), by = (int)c.uy.size(), bz = (int)c.uz.size();
    const int64_t nxyz = (int64_t)c.nx * c.ny * c.nz;
    std::vector<real> v((size_t)(nxyz * c.nvar));
    for (real &x : v) x = u(gen) * 10.0 - 3.0;
    for (int iv = 0; iv < c.nvar; iv++) {
      if (c.missingShare > 0.0) {
        for (int64_t i = 0; i < nxyz; i++)
          if (u(gen) < c.missingShare) v[(size_t)(iv * nxyz + i)] = MISS;
        continue;
      }
      std::vector<int64_t> order((size_t)nxyz);
      for (int64_t i = 0; i < nxyz; i++) order[(size_t)i] = i;
      std::shuffle(order.begin(), order.end(), gen);
      for (int k = 0; k < c.nmissing[(size_t)iv]; k++) v[(size_t)(iv * nxyz + order[(size_t)k])] = MISS;
    }
    // The share of each fitting window in units, and the weighted mean of its informed nodes.
    const int hx = (bx - 1) / 2, hy = (by - 1) / 2, hz = (bz - 1) / 2;
    std::vector<real> want(v.size(), MISS);
    int onBound = 0, below = 0;
    for (int iv = 0; iv < c.nvar; iv++)
      for (int iz = hz; iz <= c.nz - bz + hz; iz++)
        for (int iy = hy; iy <= c.ny - by + hy; iy++)
          for (int ix = hx; ix <= c.nx - bx + hx; ix++) {
            int64_t total = 0, informed = 0;
            real sum = 0.0, weight = 0.0;
            for (int pz = 0; pz < bz; pz++)
              for (int py = 0; py < by; py++)
                for (int px = 0; px < bx; px++) {
                  const int64_t units = (int64_t)c.ux[px] * c.uy[py] * c.uz[pz];
                  total += units;
                  const real x = v[(size_t)(iv * nxyz + (ix + px - hx) + c.nx * ((iy + py - hy) + (int64_t)c.ny * (iz + pz - hz)))];
                  if (x == MISS) continue;
                  informed += units;
                  sum += x * (real)units;
                  weight += (real)units;
                }
            if (5 * informed == 4 * total) onBound++;
            if (5 * informed < 4 * total) {
              below++;
              continue;
            }
            want[(size_t)(iv * nxyz + ix + c.nx * (iy + (int64_t)c.ny * iz))] = sum / weight;
          }
    ASSERT_GT(onBound, 0) << what;
    ASSERT_GT(below, 0) << what;
    Image in, serial;
    makeImage(&in, c.nx, c.ny, c.nz, v, c.nvar);
    ASSERT_EQ(ZARNMovingBoxAverageImage(c.lx, c.ly, c.lz, &in, &serial, FALSE, 0.0, FALSE), 0) << what;
    expectValues(values(&serial), want, what + ", " + std::to_string(onBound) + " windows on the bound");
    std::vector<real> raw(v.size(), 42.0);
    ASSERT_EQ(ZARNMovingBoxSum(c.nx, c.ny, c.nz, c.nvar, bx, by, bz, const_cast<real *>(c.wx.data()),
                               const_cast<real *>(c.wy.data()), const_cast<real *>(c.wz.data()), v.data(),
                               raw.data(), 0.8),
              0);
    expectSameBits(raw, values(&serial), what + ", box sum");
    for (int nth : {1, 2, 3, 8}) {
      Image par;
      ASSERT_EQ(ZARNOMPMovingBoxAverageImage(c.lx, c.ly, c.lz, &in, &par, FALSE, 0.0, FALSE, nth), 0);
      expectSameBits(values(&par), values(&serial), what + " nth " + std::to_string(nth));
      std::vector<real> rawPar(v.size(), 42.0);
      ASSERT_EQ(ZARNOMPMovingBoxSum(c.nx, c.ny, c.nz, c.nvar, bx, by, bz, const_cast<real *>(c.wx.data()),
                                    const_cast<real *>(c.wy.data()), const_cast<real *>(c.wz.data()), v.data(),
                                    rawPar.data(), 0.8, nth),
                0);
      expectSameBits(rawPar, raw, what + ", box sum nth " + std::to_string(nth));
    }
  }
}

// Box sum written directly from its rule: every node whose box fits runs over the box in
// z, y, x order, skipping missing entries.
std::vector<real> naiveBoxSum(int nx, int ny, int nz, int nvar, int bx, int by, int bz,
                              const std::vector<real> &wx, const std::vector<real> &wy,
                              const std::vector<real> &wz, const std::vector<real> &in, real frac) {
  const int hx = (bx - 1) / 2, hy = (by - 1) / 2, hz = (bz - 1) / 2;
  real S = 0.0;
  for (int pz = 0; pz < bz; pz++)
    for (int py = 0; py < by; py++)
      for (int px = 0; px < bx; px++) S += (wy[py] * wz[pz]) * wx[px];
  std::vector<real> out(in.size(), MISS);
  const int64_t nxyz = (int64_t)nx * ny * nz;
  for (int v = 0; v < nvar; v++)
    for (int iz = hz; iz <= nz - bz + hz; iz++)
      for (int iy = hy; iy <= ny - by + hy; iy++)
        for (int ix = hx; ix <= nx - bx + hx; ix++) {
          real total = 0.0, informed = 0.0;
          bool missing = false;
          for (int pz = 0; pz < bz; pz++)
            for (int py = 0; py < by; py++)
              for (int px = 0; px < bx; px++) {
                real w = (wy[py] * wz[pz]) * wx[px];
                real x = in[v * nxyz + (ix + px - hx) + nx * ((iy + py - hy) + (int64_t)ny * (iz + pz - hz))];
                if (x == MISS) {
                  missing = true;
                  continue;
                }
                total += x * w;
                informed += w;
              }
          real &o = out[v * nxyz + ix + nx * (iy + (int64_t)ny * iz)];
          if (!missing)
            o = total;
          else if (frac * S - (bx * by * bz + 4.0) * DBL_EPSILON * fabs(frac * S) <= informed)
            o = total * S / informed;
        }
  return out;
}

TEST(MovingBoxSum, EqualsNaiveSumAndOpenMPFormsBitForBit) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<real> u(-1.0, 2.0);
  const int nx = 29, ny = 7, nz = 5, nvar = 3;
  std::vector<real> in((size_t)nx * ny * nz * nvar);
  for (size_t i = 0; i < in.size(); i++) {
    real r = u(gen);
    // Variable 0 without missing values, variable 1 with some, variable 2 with many.
    int v = (int)(i / (nx * ny * nz));
    in[i] = (v == 1 && r > 1.8) || (v == 2 && r > 1.2) ? MISS : u(gen);
  }
  in[3] = -0.0;
  struct Box {
    int bx, by, bz;
    real frac;
    bool sameWeights;
  } boxes[] = {{5, 3, 1, 0.8, false}, {4, 2, 3, 0.5, false}, {1, 1, 1, 1.0, false},
               {12, 7, 2, 0.0, false}, {29, 1, 5, 0.9, false}, {30, 1, 1, 0.8, false},
               {3, 3, 3, 0.8, true}, {11, 5, 2, 0.8, true}};
  for (const Box &b : boxes) {
    std::vector<real> wx(b.bx), wy(b.by), wz(b.bz);
    for (real &w : wx) w = b.sameWeights ? 1.0 / b.bx : u(gen) + 1.0;
    for (real &w : wy) w = b.sameWeights ? 1.0 / b.by : u(gen) + 1.0;
    for (real &w : wz) w = b.sameWeights ? 1.0 / b.bz : u(gen) + 1.0;
    std::string what = std::to_string(b.bx) + "x" + std::to_string(b.by) + "x" + std::to_string(b.bz);
    std::vector<real> ref(in.size(), 42.0);
    ASSERT_EQ(ZARNMovingBoxSum(nx, ny, nz, nvar, b.bx, b.by, b.bz, wx.data(), wy.data(), wz.data(),
                               in.data(), ref.data(), b.frac),
              0);
    expectSameBits(ref, naiveBoxSum(nx, ny, nz, nvar, b.bx, b.by, b.bz, wx, wy, wz, in, b.frac), what);
    for (int nth : {1, 2, 7}) {
      std::vector<real> par(in.size(), 42.0);
      ASSERT_EQ(ZARNOMPMovingBoxSum(nx, ny, nz, nvar, b.bx, b.by, b.bz, wx.data(), wy.data(),
                                    wz.data(), in.data(), par.data(), b.frac, nth),
                0);
      expectSameBits(par, ref, what + " nth " + std::to_string(nth));
    }
  }
  std::vector<real> w(3, 1.0), out(in.size());
  EXPECT_EQ(ZARNMovingBoxSum(nx, ny, nz, nvar, 0, 1, 1, w.data(), w.data(), w.data(), in.data(), out.data(), 0.8), -3);
  EXPECT_EQ(ZARNMovingBoxSum(nx, ny, nz, nvar, 1, 1, 1, w.data(), nullptr, w.data(), in.data(), out.data(), 0.8), -20);
  EXPECT_EQ(ZARNMovingBoxSum(nx, ny, nz, nvar, 1, 1, 1, w.data(), w.data(), w.data(), in.data(), in.data(), 0.8), -20);
  EXPECT_EQ(ZARNOMPMovingBoxSum(nx, ny, nz, nvar, 1, 1, 1, w.data(), w.data(), w.data(), in.data(), out.data(), 0.8, 0), -99);
}

// Box sums in every chunk of the box filter's form in force (ctest runs this suite again under
// each cap of the forms, so every form the processor has runs it). A form sums the fitting
// nodes of a row in chunks of U packs of N nodes, then single packs, then one pack ending at the
// row's end, and rows shorter than a pack node by node; N x U is 2 x 4, 4 x 4 and 8 x 8 without
// missing values and 2 x 2, 4 x 2 and 8 x 4 with them (SSE2, AVX2, AVX-512). The fitting row
// lengths give every form its chunks once and several times (141: two chunks of 64 and a pack of
// 8, 45: a chunk of 32 and a pack of 8), an exact multiple (64, 16), odd remainders after chunks
// and packs, and rows shorter than a pack (7, 3, 1); the boxes are flat, tall, even-sized and
// 3-D. Each grid has a variable without missing values, one with a few and one with many.
TEST(MovingBoxSum, EveryChunkOfTheFormEqualsNaiveSum) {
  SCOPED_TRACE(std::string("box filter form ") + formName(pieceForm(VectorPiece::kBoxFilter)));
  struct Shape {
    int mx, ny, nz;  // fitting nodes along x, grid along y and z
    int bx, by, bz;
    real frac;
    bool sameWeights;
  } shapes[] = {{141, 2, 1, 1, 1, 1, 0.8, false}, {141, 3, 4, 3, 2, 3, 0.8, false},
                {75, 4, 2, 3, 1, 1, 0.8, true},   {64, 5, 1, 5, 3, 1, 0.8, false},
                {45, 3, 4, 3, 3, 3, 0.8, true},   {45, 1, 1, 2, 1, 1, 0.5, false},
                {29, 6, 3, 4, 2, 3, 0.5, false},  {16, 2, 3, 2, 2, 2, 0.0, false},
                {7, 4, 3, 9, 1, 2, 0.9, false},   {3, 3, 2, 3, 3, 1, 0.8, true},
                {1, 2, 2, 5, 1, 1, 0.8, false}};
  std::mt19937 gen(11);
  std::uniform_real_distribution<real> u(-1.0, 2.0);
  for (const Shape &s : shapes) {
    const int nx = s.mx + s.bx - 1, ny = s.ny, nz = s.nz, nvar = 3;
    const size_t nxyz = (size_t)nx * ny * nz;
    std::vector<real> in(nxyz * nvar);
    for (size_t i = 0; i < in.size(); i++) {
      const real r = u(gen);
      const size_t v = i / nxyz;
      in[i] = (v == 1 && r > 1.85) || (v == 2 && r > 1.1) ? MISS : u(gen);
    }
    // a few missing values in the first rows of variable 1 at least, whatever the draw
    in[nxyz + 1] = MISS;
    std::vector<real> wx(s.bx), wy(s.by), wz(s.bz);
    for (real &w : wx) w = s.sameWeights ? 1.0 / s.bx : u(gen) + 1.0;
    for (real &w : wy) w = s.sameWeights ? 1.0 / s.by : u(gen) + 1.0;
    for (real &w : wz) w = s.sameWeights ? 1.0 / s.bz : u(gen) + 1.0;
    const std::string what = "rows of " + std::to_string(s.mx) + " fitting nodes, box " + std::to_string(s.bx) +
                             "x" + std::to_string(s.by) + "x" + std::to_string(s.bz);
    const std::vector<real> naive = naiveBoxSum(nx, ny, nz, nvar, s.bx, s.by, s.bz, wx, wy, wz, in, s.frac);
    std::vector<real> out(in.size(), 42.0);
    ASSERT_EQ(ZARNMovingBoxSum(nx, ny, nz, nvar, s.bx, s.by, s.bz, wx.data(), wy.data(), wz.data(), in.data(),
                               out.data(), s.frac),
              0);
    expectSameBits(out, naive, what);
    // the threads cut the rows anywhere: chunks, packs and ends at other places
    for (int nth : {2, 3, 7}) {
      std::vector<real> par(in.size(), 42.0);
      ASSERT_EQ(ZARNOMPMovingBoxSum(nx, ny, nz, nvar, s.bx, s.by, s.bz, wx.data(), wy.data(), wz.data(),
                                    in.data(), par.data(), s.frac, nth),
                0);
      expectSameBits(par, naive, what + " nth " + std::to_string(nth));
    }
  }
}

}  // namespace
