// Point sets: record family, location in a grid, statistics and the text file.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/zarn_core.h"
#include "refusal_field.hpp"
#include "test_images.hpp"

namespace {

using ztest::bitsOf;
using ztest::contentOf;
using ztest::streamOf;

// An owned point set: point ip at (ip, 10 + ip, 20 + ip), value 100 + i at storage index i.
struct OwnedPointSet {
  // Released by the destructor. Tests that alter counts or pointers must leave a record that can
  // still be freed.
  ZARN_POINTSET ps;
  // An initialised but empty record, ready to be the target of a copy or a reading and harmless to
  // free if that fails.
  OwnedPointSet() { ZARNInitPointSet(&ps); }
  OwnedPointSet(int npoint, int nvar) {
    ZARNInitPointSet(&ps);
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(ztest::allocPointSet(&ps, npoint, nvar), 0);
    for (int ip = 0; ip < npoint; ++ip) {
      ps.x[ip] = ip;
      ps.y[ip] = 10.0 + ip;
      ps.z[ip] = 20.0 + ip;
    }
    // Values are stored variable after variable: variable iv of point ip is at iv * npoint + ip.
    // With 4 points, the second variable of point 0 is entry 4 and holds 104.
    for (int i = 0; i < npoint * nvar; ++i) ps.var[i] = 100.0 + i;
  }
  ~OwnedPointSet() { ZARNFreePointSet(&ps); }
  // A copied struct would hold the same array pointers, and both destructors would free them.
  OwnedPointSet(const OwnedPointSet &) = delete;
  OwnedPointSet &operator=(const OwnedPointSet &) = delete;
};

// The caller passes an initialised record and keeps ownership of whatever the reading allocated,
// also when the code is an error.
int readFrom(const std::string &content, ZARN_POINTSET *ps) {
  FILE *f = streamOf(content);
  EXPECT_NE(f, nullptr);
  int code = ZARNReadPointSet(ps, f);
  fclose(f);
  return code;
}

void expectSamePointSet(const ZARN_POINTSET &a, const ZARN_POINTSET &b) {
  ASSERT_EQ(a.npoint, b.npoint);
  ASSERT_EQ(a.nvar, b.nvar);
  for (int iv = 0; iv < a.nvar; ++iv) EXPECT_STREQ(a.varName[iv], b.varName[iv]);
  for (int ip = 0; ip < a.npoint; ++ip) {
    EXPECT_EQ(bitsOf(a.x[ip]), bitsOf(b.x[ip]));
    EXPECT_EQ(bitsOf(a.y[ip]), bitsOf(b.y[ip]));
    EXPECT_EQ(bitsOf(a.z[ip]), bitsOf(b.z[ip]));
  }
  for (int i = 0; i < a.npoint * a.nvar; ++i) EXPECT_EQ(bitsOf(a.var[i]), bitsOf(b.var[i])) << i;
}

TEST(PointSet, FamilyMallocCopyFree) {
  ZARN_POINTSET ps;
  ZARNInitPointSet(&ps);
  EXPECT_EQ(ZARNMallocPointSet(&ps, 0, 2), 0);  // names only
  EXPECT_EQ(ps.x, nullptr);
  EXPECT_NE(ps.varName, nullptr);
  EXPECT_EQ(ps.var, nullptr);
  ZARNFreePointSet(&ps);
  // The record is initialised again before it is reused, so the next allocation starts from a
  // known state.
  ZARNInitPointSet(&ps);
  EXPECT_EQ(ZARNMallocPointSet(&ps, 3, 0), 0);  // coordinates only
  EXPECT_NE(ps.z, nullptr);
  EXPECT_EQ(ps.varName, nullptr);
  ZARNFreePointSet(&ps);
  ZARNFreePointSet(nullptr);

  OwnedPointSet src(3, 2);
  src.ps.var[4] = ZARN_MISSING_VALUE;
  OwnedPointSet copy;
  ASSERT_EQ(ZARNCopyPointSet(&copy.ps, &src.ps), 0);
  expectSamePointSet(src.ps, copy.ps);
  // Changing the copy must leave the source as it was: the coordinates, values and names each have
  // their own storage.
  copy.ps.x[0] = -1.0;
  copy.ps.var[0] = -1.0;
  strcpy(copy.ps.varName[0], "changed");
  EXPECT_EQ(src.ps.x[0], 0.0);
  EXPECT_EQ(src.ps.var[0], 100.0);
  EXPECT_STREQ(src.ps.varName[0], "v0");

  // With no variables, varName and var are absent, and the copy has to manage with coordinates
  // alone.
  OwnedPointSet noVar(2, 0), noVarCopy;
  EXPECT_EQ(ZARNCopyPointSet(&noVarCopy.ps, &noVar.ps), 0);
  EXPECT_EQ(noVarCopy.ps.npoint, 2);
  EXPECT_EQ(noVarCopy.ps.y[1], 11.0);
}

TEST(PointSet, Validate) {
  OwnedPointSet ok(2, 3);
  OwnedPointSet none(2, 0);
  OwnedPointSet longName(1, 2);
  memset(longName.ps.varName[1], 'a', 256);  // no NUL within the row
  OwnedPointSet same(1, 3);
  strcpy(same.ps.varName[2], "v0");
  OwnedPointSet tooMany(0, 1);
  // Only the count is raised; the record still has a single name. The limit therefore has to be
  // checked before the names are walked, or the loop would run past them.
  tooMany.ps.nvar = ZARN_MAX_NVAR + 1;
  struct Case {
    ZARN_POINTSET *ps;
    int code;
  };
  const Case cases[] = {{&ok.ps, 0}, {&none.ps, -641}, {&tooMany.ps, -642}, {&longName.ps, -643}, {&same.ps, -644}};
  for (const Case &c : cases) {
    // The return value only says that the check ran; the verdict arrives through err. Starting at
    // 1, which is no expected verdict, shows a call that never writes it.
    int err = 1;
    EXPECT_EQ(ZARNValidatePointSet(c.ps, &err), 0);
    EXPECT_EQ(err, c.code);
  }
  // Restores the allocated count before the destructor releases the record.
  tooMany.ps.nvar = 1;
}

TEST(PointSet, ValidationNamesTheFieldItRefuses) {
  struct Case {
    const char *what;
    // A plain function pointer suffices since the lambdas capture nothing. A lambda that frees an
    // array also sets its pointer to NULL, otherwise the destructor would free it again.
    void (*breakIt)(ZARN_POINTSET *);
    int code;
    const char *field;
  };
  // The order of checks is part of the expectation: npoint is tested before the arrays, and nvar
  // before varName, so reordering them in the validation changes which field is named in the last
  // two cases.
  const Case cases[] = {
      {"nvar 0", [](ZARN_POINTSET *p) { p->nvar = 0; }, -641, "nvar is 0"},
      {"nvar too large", [](ZARN_POINTSET *p) { p->nvar = ZARN_MAX_NVAR + 1; }, -642, "nvar is 10001, above 10000"},
      {"npoint negative", [](ZARN_POINTSET *p) { p->npoint = -3; }, -630, "npoint is -3"},
      {"no x", [](ZARN_POINTSET *p) { ZARNFree(p->x); p->x = NULL; }, -20, "x is not set (NULL)"},
      {"no z", [](ZARN_POINTSET *p) { ZARNFree(p->z); p->z = NULL; }, -20, "z is not set (NULL)"},
      {"no names", [](ZARN_POINTSET *p) { ZARNFreeArray2D((void **)p->varName); p->varName = NULL; }, -20,
       "varName is not set (NULL)"},
      {"no values", [](ZARN_POINTSET *p) { ZARNFree(p->var); p->var = NULL; }, -20, "var is not set (NULL)"},
      {"name without its end", [](ZARN_POINTSET *p) { memset(p->varName[1], 'a', 256); }, -643,
       "varName[1] is not ended within 256 bytes"},
      {"same names", [](ZARN_POINTSET *p) { strcpy(p->varName[1], "v0"); }, -644,
       "varName[1] is \"v0\", the name of varName[0]"},
      // two faults: the first one the checks meet is named
      {"npoint before y", [](ZARN_POINTSET *p) { ZARNFree(p->y); p->y = NULL; p->npoint = -1; }, -630, "npoint is -1"},
      {"a wrong nvar before absent names",
       [](ZARN_POINTSET *p) { ZARNFreeArray2D((void **)p->varName); p->varName = NULL; p->nvar = 0; }, -641,
       "nvar is 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OwnedPointSet t(3, 2);
    c.breakIt(&t.ps);
    // Without this, a field left by the previous case could satisfy the check below.
    ZARNClearRefusalField();
    int err = 1;
    EXPECT_EQ(ZARNValidatePointSet(&t.ps, &err), 0);
    EXPECT_EQ(err, c.code);
    EXPECT_EQ(ztest::refusalField(c.code), c.field);
    t.ps.nvar = 2;  // what the release reads
  }
}

TEST(PointSet, Print) {
  OwnedPointSet ps(4, 2);
  FILE *f = tmpfile();
  ASSERT_EQ(ZARNPrintPointSet(&ps.ps, (char *)"# ", f), 0);
  // The prefix is repeated on every line, the heading and each name included.
  EXPECT_EQ(contentOf(f), "# npoint:        4\n# nvar:          2\n# varName\n#    v0\n#    v1\n");
  fclose(f);
}

// Location along x on a grid of 3 cells of size 2 from origin 10; y and z hold one cell.
TEST(PointSet, LocationFaceRules) {
  ZARN_GRID g;
  ZARNInitGrid(&g);
  g.nx = 3;
  g.ny = 1;
  g.nz = 1;
  g.sx = 2.0;
  g.sy = g.sz = 1.0;
  g.ox = 10.0;
  // The grid is filled by hand, so the products nxy and nxyz have to be set along with the three
  // dimensions.
  g.nxy = 3;
  g.nxyz = 3;
  struct Case {
    double x;
    int ix;
  };
  // A face shared by two cells belongs to the lower one: cell 0 takes 10 to 12 inclusive, cell 1
  // anything above 12 up to 14. The two outer faces count as inside. nextafter yields the
  // neighbouring double, so each boundary is probed at its tightest.
  const Case cases[] = {
      {10.0, 0},                     // lower outer face
      {10.5, 0},
      {12.0, 0},                     // face between cells 0 and 1
      {nextafter(12.0, 20.0), 1},    // just above it
      {14.0, 1},
      {15.0, 2},
      {16.0, 2},                     // upper outer face
      {nextafter(16.0, 20.0), -1},   // just above it: outside
      {nextafter(10.0, 0.0), -1},    // just below the origin
      {NAN, -1},
  };
  const int n = sizeof cases / sizeof cases[0];
  OwnedPointSet ps(n, 1);
  for (int ip = 0; ip < n; ++ip) {
    ps.ps.x[ip] = cases[ip].x;
    ps.ps.y[ip] = 0.5;
    ps.ps.z[ip] = 1.0;  // upper outer face along z: the single cell
  }
  // No valid answer is 99, so an entry still holding it was not written.
  std::vector<int> index(n, 99), ix(n, 99), iy(n, 99), iz(n, 99);
  // With 1 as the last argument, an outside point is marked -1 and the call carries on and returns
  // 0.
  ASSERT_EQ(ZARNGetIndexInGridForPointSet(&ps.ps, &g, index.data(), 1), 0);
  ASSERT_EQ(ZARNGetXYZIndexInGridForPointSet(&ps.ps, &g, ix.data(), iy.data(), iz.data(), 1), 0);
  for (int ip = 0; ip < n; ++ip) {
    SCOPED_TRACE(cases[ip].x);
    // The grid index equals the x index here because y and z have only cell 0.
    EXPECT_EQ(index[ip], cases[ip].ix);
    EXPECT_EQ(ix[ip], cases[ip].ix);
    // Leaving the grid along x alone sets all three indices to -1, although y and z are inside.
    EXPECT_EQ(iy[ip], cases[ip].ix < 0 ? -1 : 0);
    EXPECT_EQ(iz[ip], cases[ip].ix < 0 ? -1 : 0);
  }
  // Mode 0 stops at the first outside point, earlier entries written.
  std::fill(index.begin(), index.end(), 99);
  EXPECT_EQ(ZARNGetIndexInGridForPointSet(&ps.ps, &g, index.data(), 0), -161);
  // Point 6 is on the upper outer face, still in cell 2; point 7, just beyond it, is the first one
  // outside and stops the call.
  EXPECT_EQ(index[6], 2);
  EXPECT_EQ(index[7], 99);
  std::fill(ix.begin(), ix.end(), 99);
  EXPECT_EQ(ZARNGetXYZIndexInGridForPointSet(&ps.ps, &g, ix.data(), iy.data(), iz.data(), 0), -161);
  EXPECT_EQ(ix[7], 99);
}

TEST(PointSet, LocationIndexUsesAllAxes) {
  ZARN_GRID g;
  ZARNInitGrid(&g);
  g.nx = 4;
  g.ny = 3;
  g.nz = 2;
  g.sx = g.sy = g.sz = 1.0;
  // The origin is -1, so x = 1.7 lies 2.7 cells in, which is cell 2; truncating the coordinate
  // itself would give 1.
  g.ox = g.oy = g.oz = -1.0;
  g.nxy = 12;
  g.nxyz = 24;
  OwnedPointSet ps(2, 1);
  ps.ps.x[0] = 1.7;  // cell 2
  ps.ps.y[0] = 0.2;  // cell 1
  ps.ps.z[0] = 0.9;  // cell 1
  ps.ps.x[1] = -1.0;
  ps.ps.y[1] = 2.0;  // upper face: cell 2
  ps.ps.z[1] = -0.5;
  int index[2];
  ASSERT_EQ(ZARNGetIndexInGridForPointSet(&ps.ps, &g, index, 0), 0);
  // x varies fastest, then y, then z: the strides are 1, nx = 4 and nxy = 12, giving 18 for this
  // point.
  EXPECT_EQ(index[0], 2 + 4 * 1 + 12 * 1);
  EXPECT_EQ(index[1], 0 + 4 * 2 + 0);
}

// Naive reference: statistics over the points where both variables are informed.
void pairStats(const ZARN_POINTSET &ps, int i, int j, int *n, double *mi, double *mj, double *cov) {
  std::vector<double> a, b;
  for (int ip = 0; ip < ps.npoint; ++ip) {
    double vi = ps.var[i * ps.npoint + ip], vj = ps.var[j * ps.npoint + ip];
    // A point counts only if both variables are informed there. In the test below, variables 0 and
    // 1 share points 2 and 3: the means are 3.25 and 5, and the covariance is (1.5 + 1.5) / 1 = 3.
    if (vi != ZARN_MISSING_VALUE && vj != ZARN_MISSING_VALUE) {
      a.push_back(vi);
      b.push_back(vj);
    }
  }
  *n = (int)a.size();
  *mi = *mj = *cov = 0.0;
  // The results are compared bit by bit, so the form of the sum matters: adding a[k] * (1.0 / n)
  // can round differently from dividing the total once at the end.
  for (size_t k = 0; k < a.size(); ++k) {
    *mi += a[k] * (1.0 / *n);
    *mj += b[k] * (1.0 / *n);
  }
  // The divisor below is n - 1 but never less than 1, so a single pair gives 0 instead of 0 / 0.
  for (size_t k = 0; k < a.size(); ++k) *cov += (a[k] - *mi) * (b[k] - *mj);
  *cov /= (*n - 1 > 1 ? *n - 1 : 1);
}

TEST(PointSet, Info) {
  const double M = ZARN_MISSING_VALUE;
  OwnedPointSet ps(5, 3);
  // Rows are variables and columns are points. The pattern gives pairs with different numbers of
  // common points, and a last variable that is never informed.
  const double values[3][5] = {{M, 1.0, 2.5, 4.0, M}, {M, M, 3.0, 7.0, 8.5}, {M, M, M, M, M}};
  for (int iv = 0; iv < 3; ++iv)
    for (int ip = 0; ip < 5; ++ip) ps.ps.var[iv * 5 + ip] = values[iv][ip];
  double c[12];
  double min[3], max[3], mean[3];
  int nBlock[9];
  double covBlock[9];
  // The matrices are passed as arrays of row pointers; here the rows sit one after another in a
  // flat block.
  int *n[3] = {nBlock, nBlock + 3, nBlock + 6};
  double *cov[3] = {covBlock, covBlock + 3, covBlock + 6};
  ASSERT_EQ(ZARNGetPointSetInfo(&ps.ps, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
                                &c[10], &c[11], n, min, max, mean, cov),
            0);
  EXPECT_EQ(c[0], 0.0);   // xmin
  EXPECT_EQ(c[5], 24.0);  // zmax
  EXPECT_DOUBLE_EQ(c[6], 2.0);
  EXPECT_DOUBLE_EQ(c[9], 2.5);  // var of 0..4 with divisor n - 1
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(testing::Message() << i << "," << j);
      int rn;
      double mi, mj, rc;
      pairStats(ps.ps, i, j, &rn, &mi, &mj, &rc);
      EXPECT_EQ(n[i][j], rn);
      // Pairs without a common point report 0.
      EXPECT_EQ(bitsOf(cov[i][j]), bitsOf(rn > 0 ? rc : 0.0));
      // The mean is compared on the diagonal only. Off the diagonal, the reference averages the
      // common points: variable 0 has mean 2.5 alone but 3.25 over the points shared with variable
      // 1.
      if (i == j && rn > 0) {
        EXPECT_EQ(bitsOf(mean[i]), bitsOf(mi));
      }
    }
  }
  EXPECT_EQ(n[0][1], 2);
  EXPECT_EQ(min[1], 3.0);
  EXPECT_EQ(max[1], 8.5);
  EXPECT_EQ(min[2], ZARN_INFINITY);  // never informed: starting values stay
  EXPECT_EQ(max[2], -ZARN_INFINITY);
  EXPECT_EQ(mean[2], 0.0);

  // One point: zero variances, equal extremes and mean.
  OwnedPointSet one(1, 1);
  ASSERT_EQ(ZARNGetPointSetInfo(&one.ps, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
                                &c[10], &c[11], n, min, max, mean, cov),
            0);
  EXPECT_EQ(c[9], 0.0);
  EXPECT_EQ(cov[0][0], 0.0);
  EXPECT_EQ(min[0], 100.0);
  EXPECT_EQ(max[0], 100.0);
  EXPECT_EQ(mean[0], 100.0);
  // A single NULL among the outputs, here the last coordinate variance, is refused with -20.
  EXPECT_EQ(ZARNGetPointSetInfo(&one.ps, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
                                &c[10], nullptr, n, min, max, mean, cov),
            -20);
}

TEST(PointSet, PrintInfo) {
  OwnedPointSet ps(2, 2);
  FILE *f = tmpfile();
  ASSERT_EQ(ZARNPrintPointSetInfo(&ps.ps, (char *)"> ", f), 0);
  std::string out = contentOf(f);
  fclose(f);
  // The coordinate block is compared exactly and the rest through fragments. For two points at 0
  // and 1, the mean is 0.5, the variance 0.25 + 0.25 = 0.5 with divisor 1, and the deviation its
  // root.
  EXPECT_EQ(out.substr(0, out.find("Number of variables")),
            "> Number of points:      2\n"
            "> Coord             min             max            mean             var             std\n"
            ">     x  0.00000000E+00  1.00000000E+00  5.00000000E-01  5.00000000E-01  7.07106781E-01\n"
            ">     y  1.00000000E+01  1.10000000E+01  1.05000000E+01  5.00000000E-01  7.07106781E-01\n"
            ">     z  2.00000000E+01  2.10000000E+01  2.05000000E+01  5.00000000E-01  7.07106781E-01\n"
            "> \n> ");
  EXPECT_NE(out.find(">                     #  0            #  1\n>     #  0               2               2\n"),
            std::string::npos);
  EXPECT_NE(out.find("> Correlation Matrix\n> (warning: cor(i,j) exact if n(i,j) = n(i,i) = n(j,j)\n"),
            std::string::npos);
  // Both variables rise by 1 from the first point to the second, so their correlation is exactly
  // 1.
  EXPECT_NE(out.find(">     #  1  1.00000000E+00  1.00000000E+00\n"), std::string::npos);

  OwnedPointSet none(2, 0);
  f = tmpfile();
  // A set without variables is refused before anything is printed, even its coordinates.
  EXPECT_EQ(ZARNPrintPointSetInfo(&none.ps, (char *)"", f), -7);
  EXPECT_EQ(contentOf(f), "");
  fclose(f);
}

// A few bytes announcing 10^8 points: the reading fails at once, with the code a full reading
// gives, before the arrays of points are allocated (found by fuzzing).
TEST(PointSet, ShortStreamsAnnouncingManyPointsFailAtOnce) {
  struct Case {
    std::string content;
    int code;
  };
  // The other contents stop at different places: after one of the rows of values, before the third
  // name, and before the second variable's name.
  const Case cases[] = {
      {"999994990\n3z\n99)99999S649992\n4", -631},  // a fuzzer's input: the first name is no x
      {"100000000\n4\nx\ny\nz\nv\n1 2 3 4\n", -731},
      {"100000000\n4\nx\ny\n", -775},
      {"100000000\n5\nx\ny\nz\nv\n", -776},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    OwnedPointSet ps;
    EXPECT_EQ(readFrom(c.content, &ps.ps), c.code);
    // x is still NULL from the initialisation, which shows that no coordinate array was left
    // behind.
    EXPECT_EQ(ps.ps.x, nullptr);
  }
}

TEST(PointSet, FileRoundTrip) {
  OwnedPointSet src(4, 2);
  strcpy(src.ps.varName[0], "facies");
  strcpy(src.ps.varName[1], "poro");
  src.ps.x[1] = 1.0 / 3.0;
  src.ps.z[3] = -1e-9;
  src.ps.var[2] = ZARN_MISSING_VALUE;
  // The sum is 0.30000000000000004, a value that a shorter format would write as 0.3.
  src.ps.var[5] = 0.1 + 0.2;
  FILE *f = tmpfile();
  // Seventeen significant digits bring any double back bit for bit, which the comparison below
  // demands.
  ASSERT_EQ(ZARNWritePointSet(&src.ps, (char *)"%.17g", (char *)"%.17g", f), 0);
  // The same stream is written and then read, so it must be repositioned in between.
  rewind(f);
  OwnedPointSet back;
  ASSERT_EQ(ZARNReadPointSet(&back.ps, f), 0);
  fclose(f);
  expectSamePointSet(src.ps, back.ps);
  int err = 1;
  ZARNValidatePointSet(&back.ps, &err);
  EXPECT_EQ(err, 0);
}

TEST(PointSet, WriterOutput) {
  OwnedPointSet ps(2, 2);
  ps.ps.x[0] = 1.23456;
  ps.ps.var[0] = 2.9;
  ps.ps.var[1] = -2.9;
  ps.ps.var[2] = 7.0;
  ps.ps.var[3] = 8.5;
  FILE *f = tmpfile();
  // One format serves all columns of its group. %d drops the fraction towards zero: 2.9 gives 2,
  // -2.9 gives -2. The header's 5 counts the three coordinates plus two variables.
  ASSERT_EQ(ZARNWritePointSet(&ps.ps, (char *)"%.3f", (char *)"%d", f), 0);
  EXPECT_EQ(contentOf(f),
            "2\n5\nx\ny\nz\nv0\nv1\n"
            "1.235 10.000 20.000 2 7\n"
            "1.000 11.000 21.000 -2 8\n");
  fclose(f);

  // a format with a flag is printed by fprintf, beside the others
  f = tmpfile();
  // A semicolon separates the formats of successive columns, so the first variable uses %d and the
  // second %.2e.
  ASSERT_EQ(ZARNWritePointSet(&ps.ps, (char *)"%+.1f", (char *)"%d;%.2e", f), 0);
  EXPECT_EQ(contentOf(f),
            "2\n5\nx\ny\nz\nv0\nv1\n"
            "+1.2 +10.0 +20.0 2 7.00e+00\n"
            "+1.0 +11.0 +21.0 -2 8.50e+00\n");
  fclose(f);

  // The length modifier of one real and the hexadecimal conversions print as printf prints them.
  f = tmpfile();
  // Hexadecimal output is exact: 10 is 1.25 * 2^3, and 1.25 is 1.4 in base sixteen, hence
  // 0x1.4p+3.
  ASSERT_EQ(ZARNWritePointSet(&ps.ps, (char *)"%lf;%a;%A", (char *)"%.1lf;%.2la", f), 0);
  EXPECT_EQ(contentOf(f),
            "2\n5\nx\ny\nz\nv0\nv1\n"
            "1.234560 0x1.4p+3 0X1.4P+4 2.9 0x1.c0p+2\n"
            "1.000000 0x1.6p+3 0X1.5P+4 -2.9 0x1.10p+3\n");
  fclose(f);

  OwnedPointSet coordsOnly(1, 0);
  f = tmpfile();
  // With no variables, the empty variable format is accepted; with variables, an empty one is
  // refused.
  ASSERT_EQ(ZARNWritePointSet(&coordsOnly.ps, (char *)"%g;%g;%g", (char *)"", f), 0);
  EXPECT_EQ(contentOf(f), "1\n3\nx\ny\nz\n0 10 20\n");
  fclose(f);

  struct Case {
    const char *coords, *vars;
  };
  // Each format must contain exactly one conversion suitable for a real: empty ones, %s, %n and
  // doubled conversions are refused.
  const Case refused[] = {{"", "%g"}, {";;", "%g"}, {"%g", ";"}, {"%s", "%g"}, {"%g", "%n"}, {"%g", "%g%g"}};
  for (const Case &c : refused) {
    f = tmpfile();
    EXPECT_EQ(ZARNWritePointSet(&ps.ps, (char *)c.coords, (char *)c.vars, f), -1021) << c.coords << " " << c.vars;
    // The formats are checked before the header goes out, so a refusal leaves the stream empty.
    EXPECT_EQ(contentOf(f), "");
    fclose(f);
  }
  // On Linux, writes to this device fail for lack of space. Such a short output fits the stdio
  // buffer, so the failure may appear only at a flush; the writer has to notice it before
  // returning. Systems without the device skip the check.
  if (access("/dev/full", W_OK) == 0) {
    f = fopen("/dev/full", "w");
    EXPECT_EQ(ZARNWritePointSet(&ps.ps, (char *)"%g", (char *)"%g", f), -1039);
    fclose(f);
  }
}

TEST(PointSet, FileForms) {
  OwnedPointSet coordsOnly;
  // Three columns mean coordinates only, and the coordinate names are matched without regard to
  // case.
  ASSERT_EQ(readFrom("2\n3\nX y Z\n1 2 3\n4 5 6\n", &coordsOnly.ps), 0);
  EXPECT_EQ(coordsOnly.ps.nvar, 0);
  EXPECT_EQ(coordsOnly.ps.z[1], 6.0);
  int err = 0;
  ZARNValidatePointSet(&coordsOnly.ps, &err);
  // Reading accepts a set without variables, while validation refuses it.
  EXPECT_EQ(err, -641);

  OwnedPointSet named;
  // A coordinate name is recognised by its first letter and may exceed the 256 bytes allowed for a
  // variable name. Line breaks are not needed between the counts, the names and the values, nor at
  // the end.
  ASSERT_EQ(readFrom("1 4 xcoord_with_a_long_name_" + std::string(300, 'q') + " Y_north z v\n1 2 3 -9999999", &named.ps),
            0);
  // The coordinate names are not kept: varName[0] is the fourth name of the file.
  EXPECT_STREQ(named.ps.varName[0], "v");
  EXPECT_EQ(named.ps.var[0], ZARN_MISSING_VALUE);
}

// One small malformed file per reading code.
TEST(PointSet, ReadingErrors) {
  // 256 characters plus the terminator need 257 bytes, one more than a name row holds; 255 is the
  // longest that fits.
  const std::string longName(256, 'n');
  struct Case {
    std::string content;
    int code;
  };
  // The cases follow the file from its first number to its values. 10004 columns mean 10001
  // variables, one above the limit. 3000 columns mean 2997 variables, which is allowed, but times
  // 1000000 points gives about 3.0e9 values, more than an int can count.
  const Case cases[] = {
      {"", -771},
      {"two\n", -771},
      {"-1\n4\n", -771},
      {"2\n", -772},
      {"2\nx\n", -772},
      {"2\n10004\n", -772},
      {"1000000\n3000\n", -772},
      {"2\n2\nx y\n", -630},
      {"1\n4\n", -773},
      {"1\n4\nx\n", -774},
      {"1\n4\nx y\n", -775},
      {"1\n4\nEasting y z v\n", -631},
      {"1\n4\nx north z v\n", -632},
      {"1\n4\nx y elevation v\n", -633},
      {"1\n5\nx y z v\n", -776},
      {"1\n4\nx y z " + longName + "\n1 2 3 4\n", -777},
      {"3\n4\nx y z v\n1 2 3 4\n5 6 7 8\n", -731},
      {"1\n4\nx y z v\n1 2 3 four\n", -731},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content.substr(0, 60));
    // Every case starts from a fresh record, and its destructor releases whatever a failed reading
    // leaves in it.
    OwnedPointSet ps;
    EXPECT_EQ(readFrom(c.content, &ps.ps), c.code);
  }
  OwnedPointSet ps(1, 1);
  // A missing stream gives the code of an unreadable first number when reading, and that of a
  // failed write when writing.
  EXPECT_EQ(ZARNReadPointSet(&ps.ps, nullptr), -771);
  EXPECT_EQ(ZARNWritePointSet(&ps.ps, (char *)"%g", (char *)"%g", nullptr), -1039);
}

}  // namespace
