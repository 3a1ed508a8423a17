// Step distances inside geobodies against a naive breadth-first search, random shortest paths
// (each step a neighbour one step closer, one draw per step), and joints of half paths.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "connectivity_reference.hpp"
#include "test_images.hpp"

namespace {

using testref::Shape;

typedef int (*Distance)(int, int, int, int *, int, int, int *, int *);
typedef int (*Path)(int, int, int, int *, int, int *, int *, ZARN_RANDCONTEXT *);
typedef int (*Join)(int, int, int, int *, int *, int, int, int *, int *);

struct Family {
  int n;
  Distance dist;
  Path path;
  Join join;
  int pathCode;
};
const Family kFamilies[3] = {
    {6, ZARNComputeDistanceConnectivity6InGeobody, ZARNComputePathInDistanceMapGeobody6,
     ZARNJoinTwoPathInGeobody6, -2200},
    {18, ZARNComputeDistanceConnectivity18InGeobody, ZARNComputePathInDistanceMapGeobody18,
     ZARNJoinTwoPathInGeobody18, -2201},
    {26, ZARNComputeDistanceConnectivity26InGeobody, ZARNComputePathInDistanceMapGeobody26,
     ZARNJoinTwoPathInGeobody26, -2202},
};

int countGeobody(const std::vector<int> &g) {
  int n = 0;
  for (int v : g) n += v != 0;
  return n;
}

TEST(GeobodyDistance, EqualsNaiveBreadthFirstSearch) {
  std::mt19937 rng(99);
  const Shape shapes[] = {{11, 10, 9}, {15, 13, 1}, {1, 12, 7}, {40, 1, 1}};
  for (const Shape &s : shapes)
    for (double density : {0.3, 0.6, 0.9}) {
      std::uniform_real_distribution<double> u(0.0, 1.0);
      std::vector<int> geo(s.n());
      for (int &g : geo) g = u(rng) < density ? 1 + (int)(u(rng) * 3) : 0;
      std::uniform_int_distribution<int> node(0, s.n() - 1);
      // Sources: some inside the geobody, one anywhere (possibly outside), one repeated.
      std::vector<int> src;
      for (int k = 0; k < 3; k++) src.push_back(node(rng));
      src.push_back(src[0]);
      for (const Family &f : kFamilies) {
        SCOPED_TRACE(::testing::Message() << s.nx << "x" << s.ny << "x" << s.nz << " density "
                                          << density << " connectivity " << f.n);
        std::vector<int> dist(s.n(), 77);
        ASSERT_EQ(f.dist(s.nx, s.ny, s.nz, geo.data(), countGeobody(geo), (int)src.size(),
                         src.data(), dist.data()), 0);
        EXPECT_EQ(dist, testref::bfs(s, geo, src, f.n));
      }
    }
}

TEST(GeobodyDistance, SmallCasesAndArguments) {
  // 2 x 2 x 1, geobody on the diagonal, source (0, 0): (1, 1) is reached only with 18 or 26.
  std::vector<int> geo = {1, 0, 0, 1}, src = {0};
  std::vector<int> dist(4);
  for (const Family &f : kFamilies) {
    ASSERT_EQ(f.dist(2, 2, 1, geo.data(), 2, 1, src.data(), dist.data()), 0);
    EXPECT_EQ(dist, std::vector<int>({0, -1, -1, f.n == 6 ? -1 : 1}));
  }
  // No source: every node -1.
  dist.assign(4, 5);
  ASSERT_EQ(ZARNComputeDistanceConnectivity6InGeobody(2, 2, 1, geo.data(), 2, 0, src.data(),
                                                      dist.data()), 0);
  EXPECT_EQ(dist, std::vector<int>(4, -1));
  // A source outside the geobody starts the sweep all the same.
  std::vector<int> row = {0, 0, 1, 1, 0}, mid = {1};
  std::vector<int> d5(5);
  ASSERT_EQ(ZARNComputeDistanceConnectivity6InGeobody(5, 1, 1, row.data(), 2, 1, mid.data(),
                                                      d5.data()), 0);
  EXPECT_EQ(d5, std::vector<int>({-1, 0, 1, 2, -1}));
  // A capacity below the number of geobody nodes is raised, not overrun.
  std::vector<int> full(64, 1), corner = {0}, d64(64);
  ASSERT_EQ(ZARNComputeDistanceConnectivity26InGeobody(4, 4, 4, full.data(), 1, 1, corner.data(),
                                                       d64.data()), 0);
  EXPECT_EQ(d64, testref::bfs({4, 4, 4}, full, corner, 26));
  // Capacity 0 is a memory code; a source outside the grid is refused; dist is not written.
  dist.assign(4, 5);
  EXPECT_EQ(ZARNComputeDistanceConnectivity6InGeobody(2, 2, 1, geo.data(), 0, 1, src.data(),
                                                      dist.data()), -3);
  for (const Family &f : kFamilies)
    for (int bad : {-1, 4}) {
      EXPECT_EQ(f.dist(2, 2, 1, geo.data(), 2, 1, &bad, dist.data()), f.pathCode);
    }
  EXPECT_EQ(dist, std::vector<int>(4, 5));
}

// Number of draws a path consumed: the context is compared with fresh ones that drew k times.
int drawsUsed(const ZARN_RANDCONTEXT &after, int seed) {
  ZARN_RANDCONTEXT c;
  ZARNInitRandContext(&c);
  ZARNDoubleRand(seed, &c);
  for (int k = 0; k < 200; k++) {
    if (memcmp(&c, &after, sizeof c) == 0) return k;
    ZARNIntRand(0, 7, &c);
  }
  return -1;
}

using ztest::seeded;

TEST(GeobodyPath, RandomShortestPathsStepOneCloser) {
  std::mt19937 rng(5);
  Shape s{12, 11, 10};
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<int> geo(s.n());
  for (int &g : geo) g = u(rng) < 0.7;
  std::vector<int> src = {0, s.n() / 2};
  geo[0] = geo[s.n() / 2] = 1;
  for (const Family &f : kFamilies) {
    std::vector<int> dist(s.n());
    ASSERT_EQ(f.dist(s.nx, s.ny, s.nz, geo.data(), countGeobody(geo), 2, src.data(),
                     dist.data()), 0);
    int checked = 0;
    for (int target = 0; target < s.n(); target += 7) {
      const int d0 = dist[target];
      std::vector<int> path(d0 > 1 ? d0 : 1, -9);
      int len = -1;
      ZARN_RANDCONTEXT ctx = seeded(target + 1);
      ASSERT_EQ(f.path(s.nx, s.ny, s.nz, dist.data(), target, path.data(), &len, &ctx), 0);
      EXPECT_EQ(path[0], target);
      if (d0 < 2) {
        EXPECT_EQ(len, 1);
        EXPECT_EQ(drawsUsed(ctx, target + 1), 0);
        continue;
      }
      ASSERT_EQ(len, d0);
      for (int m = 1; m < len; m++) {
        EXPECT_TRUE(testref::neighbours(s, path[m - 1], path[m], testref::maxAxes(f.n)));
        EXPECT_EQ(dist[path[m]], d0 - m);
      }
      EXPECT_EQ(drawsUsed(ctx, target + 1), d0 - 1);
      checked++;
    }
    EXPECT_GT(checked, 10);
  }
}

TEST(GeobodyPath, DrawPicksCandidateInTableOrder) {
  // In a 3 x 3 x 3 grid every neighbour of the centre is one step closer; the k-th draw of
  // the stream picks the k-th neighbour of the candidate order.
  const int first26[5][3] = {{-1, 0, 0}, {-1, -1, 0}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 0}};
  const int first18[5][3] = {{-1, 0, 0}, {-1, -1, 0}, {-1, 1, 0}, {-1, 0, -1}, {-1, 0, 1}};
  const int all6[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (const Family &f : kFamilies) {
    std::vector<int> dist(27, 1);
    dist[13] = 2;
    int ncand = f.n, seen = 0;
    std::vector<bool> hit(ncand, false);
    for (int seed = 1; seed < 4000 && seen < ncand; seed++) {
      ZARN_RANDCONTEXT probe = seeded(seed), ctx = seeded(seed);
      int k = ZARNIntRand(0, ncand, &probe);
      int path[2], len;
      ASSERT_EQ(f.path(3, 3, 3, dist.data(), 13, path, &len, &ctx), 0);
      ASSERT_EQ(len, 2);
      int dx = path[1] % 3 - 1, dy = (path[1] / 3) % 3 - 1, dz = path[1] / 9 - 1;
      const int(*table)[3] = f.n == 6 ? all6 : (f.n == 18 ? first18 : first26);
      if (k < 5) {
        EXPECT_EQ(dx, table[k][0]);
        EXPECT_EQ(dy, table[k][1]);
        EXPECT_EQ(dz, table[k][2]);
      }
      if (!hit[k]) {
        hit[k] = true;
        seen++;
      }
    }
    EXPECT_EQ(seen, ncand);
  }
}

TEST(GeobodyPath, StraightRowAndBrokenMaps) {
  // Source at ix = 0, target at ix = 3: path 3, 2, 1.
  std::vector<int> dist = {0, 1, 2, 3, -1};
  for (const Family &f : kFamilies) {
    int path[3], len = -1;
    ZARN_RANDCONTEXT ctx = seeded(3);
    ASSERT_EQ(f.path(5, 1, 1, dist.data(), 3, path, &len, &ctx), 0);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(path[0], 3);
    EXPECT_EQ(path[1], 2);
    EXPECT_EQ(path[2], 1);
  }
  // A target at distance 4 whose neighbours are at distance 2 only.
  std::vector<int> broken = {2, 4, 2};
  for (const Family &f : kFamilies) {
    int path[4] = {-9, -9, -9, -9}, len = -1;
    ZARN_RANDCONTEXT ctx = seeded(3);
    EXPECT_EQ(f.path(3, 1, 1, broken.data(), 1, path, &len, &ctx), f.pathCode);
    EXPECT_EQ(len, -1);
    EXPECT_EQ(path[0], 1);
    // A target outside the grid cannot start a path.
    EXPECT_EQ(f.path(3, 1, 1, broken.data(), 3, path, &len, &ctx), f.pathCode);
    EXPECT_EQ(f.path(3, 1, 1, broken.data(), -1, path, &len, &ctx), f.pathCode);
  }
}

TEST(GeobodyJoin, Cases) {
  struct JoinCase {
    const char *what;
    int nx, ny;
    std::vector<int> p1, p2;
    int expected[3][2];  // (i1, i2) for 6, 18, 26
  };
  const std::vector<JoinCase> cases = {
      {"3 x 3 layer", 3, 3, {4, 3, 0}, {4, 5, 2}, {{1, 0}, {2, 0}, {2, 0}}},
      {"grid one node wide along y", 4, 1, {0, 4}, {9, 8}, {{1, 1}, {1, 1}, {1, 1}}},
      {"corner neighbours only in 26", 2, 2, {0}, {7}, {{-1, -1}, {-1, -1}, {0, 0}}},
      {"no wrap-around between rows", 3, 2, {2}, {3}, {{-1, -1}, {-1, -1}, {-1, -1}}},
      {"empty path", 3, 3, {}, {4}, {{-1, -1}, {-1, -1}, {-1, -1}}},
      {"same node, or a diagonal one later in 18 and 26", 3, 3, {8, 1}, {1, 5},
       {{1, 0}, {1, 1}, {1, 1}}},
  };
  for (const JoinCase &c : cases)
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(::testing::Message() << c.what << " connectivity " << kFamilies[k].n);
      int i1 = 99, i2 = 99;
      std::vector<int> p1 = c.p1, p2 = c.p2;
      EXPECT_EQ(kFamilies[k].join(c.nx, c.ny, 2, p1.data(), p2.data(), (int)p1.size(),
                                  (int)p2.size(), &i1, &i2), 0);
      EXPECT_EQ(i1, c.expected[k][0]);
      EXPECT_EQ(i2, c.expected[k][1]);
    }
}

}  // namespace
