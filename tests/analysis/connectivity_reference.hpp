// Test fixtures and naive reference implementations for the connectivity tools: owned test
// images, random fields, flood-fill labelling, breadth-first distances and an explicit count
// of the vertices, edges, faces and cubes of a union of unit cubes.
#ifndef TESTS_CONNECTIVITY_REFERENCE_HPP
#define TESTS_CONNECTIVITY_REFERENCE_HPP

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <array>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "test_images.hpp"

namespace testref {

// An owned image on an nx x ny x nz grid with nvar variables, all values 0.
struct TestImage : ztest::OwnedImage {
  TestImage(int nx, int ny, int nz, int nvar = 1) {
    EXPECT_EQ(ztest::allocImage(&img, {nx, ny, nz}, nvar), 0);
    for (int i = 0; i < img.nxyzv; i++) img.var[i] = 0.0;
  }
  int nxyz() const { return img.grid->nxyz; }
  real &at(int ix, int iy, int iz, int iv = 0) {
    const ZARN_GRID *g = img.grid;
    return img.var[iv * g->nxyz + ix + g->nx * (iy + g->ny * iz)];
  }
  void set(const std::vector<real> &v) {
    for (size_t i = 0; i < v.size(); i++) img.var[i] = v[i];
  }
};

// An output image record that owns nothing until a tool fills it.
using OutImage = ztest::OwnedImage;

struct Shape {
  int nx, ny, nz;
  int n() const { return nx * ny * nz; }
};

// True when the nodes differ by at most 1 along every axis and along 1 to maxAxes axes.
inline bool neighbours(const Shape &s, int a, int b, int maxAxes) {
  int d[3] = {a % s.nx - b % s.nx, (a / s.nx) % s.ny - (b / s.nx) % s.ny,
              a / (s.nx * s.ny) - b / (s.nx * s.ny)};
  int moving = 0;
  for (int v : d) {
    if (v < -1 || v > 1) return false;
    moving += v != 0;
  }
  return moving >= 1 && moving <= maxAxes;
}

inline int maxAxes(int connectivity) { return connectivity == 6 ? 1 : connectivity == 18 ? 2 : 3; }

// All neighbours of node a inside the grid.
inline std::vector<int> neighbourList(const Shape &s, int a, int connectivity) {
  std::vector<int> out;
  int ax = a % s.nx, ay = (a / s.nx) % s.ny, az = a / (s.nx * s.ny);
  for (int dz = -1; dz <= 1; dz++)
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        int moving = (dx != 0) + (dy != 0) + (dz != 0);
        if (moving == 0 || moving > maxAxes(connectivity)) continue;
        int x = ax + dx, y = ay + dy, z = az + dz;
        if (x < 0 || x >= s.nx || y < 0 || y >= s.ny || z < 0 || z >= s.nz) continue;
        out.push_back(x + s.nx * (y + s.ny * z));
      }
  return out;
}

// Flood-fill labelling of the nodes where inClass is true: geobodies numbered in the order of
// their first node.
inline std::vector<int> floodFill(const Shape &s, const std::vector<bool> &inClass,
                                  int connectivity, int *ngeobody) {
  std::vector<int> label(s.n(), 0);
  int ng = 0;
  for (int seed = 0; seed < s.n(); seed++) {
    if (!inClass[seed] || label[seed] != 0) continue;
    label[seed] = ++ng;
    std::deque<int> queue{seed};
    while (!queue.empty()) {
      int a = queue.front();
      queue.pop_front();
      for (int b : neighbourList(s, a, connectivity))
        if (inClass[b] && label[b] == 0) {
          label[b] = ng;
          queue.push_back(b);
        }
    }
  }
  *ngeobody = ng;
  return label;
}

// Breadth-first step distances from the sources through the geobody nodes.
inline std::vector<int> bfs(const Shape &s, const std::vector<int> &inGeobody,
                            const std::vector<int> &src, int connectivity) {
  std::vector<int> dist(s.n(), -1);
  std::deque<int> queue;
  for (int a : src) {
    if (dist[a] == 0) continue;
    dist[a] = 0;
    queue.push_back(a);
  }
  while (!queue.empty()) {
    int a = queue.front();
    queue.pop_front();
    for (int b : neighbourList(s, a, connectivity))
      if (inGeobody[b] != 0 && dist[b] == -1) {
        dist[b] = dist[a] + 1;
        queue.push_back(b);
      }
  }
  return dist;
}

// Euler characteristic V - E + F - C of the closed unit cubes of the non-zero nodes, one
// complex per value (cubes of different values, and NaN cubes, never share anything).
inline int explicitEuler(const Shape &s, const std::vector<real> &v) {
  std::map<real, std::vector<int>> groups;
  std::vector<std::vector<int>> singles;
  for (int i = 0; i < s.n(); i++) {
    if (v[i] == 0.0) continue;
    if (isnan(v[i])) singles.push_back({i});
    else groups[v[i]].push_back(i);
  }
  for (auto &kv : groups) singles.push_back(kv.second);
  int total = 0;
  for (const std::vector<int> &cells : singles) {
    // Cells of dimension d: a corner (2x, 2y, 2z) plus a 0/1 extent per axis, on a doubled
    // lattice so every vertex, edge, face and cube has its own key.
    std::set<std::array<int, 3>> cell[4];
    for (int i : cells) {
      int x = 2 * (i % s.nx), y = 2 * ((i / s.nx) % s.ny), z = 2 * (i / (s.nx * s.ny));
      for (int ex = 0; ex <= 2; ex++)
        for (int ey = 0; ey <= 2; ey++)
          for (int ez = 0; ez <= 2; ez++) {
            int dim = (ex == 1) + (ey == 1) + (ez == 1);
            cell[dim].insert({x + ex, y + ey, z + ez});
          }
    }
    total += (int)cell[0].size() - (int)cell[1].size() + (int)cell[2].size() - (int)cell[3].size();
  }
  return total;
}

// Random field of the given shape: 0 with probability 1 - density, else one of nvalue values
// 1, 2, ...
inline std::vector<real> randomField(const Shape &s, double density, int nvalue,
                                     std::mt19937 &rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> pick(1, nvalue);
  std::vector<real> v(s.n());
  for (real &x : v) x = u(rng) < density ? (real)pick(rng) : 0.0;
  return v;
}

}  // namespace testref

#endif
