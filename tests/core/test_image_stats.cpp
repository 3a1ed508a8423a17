// Image statistics: missing values, means, deviations, ranges, pdfs, value index, pairwise and
// per-node statistics, and the summary report.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/zarn_core.h"
#include "test_images.hpp"

namespace {

const real M = ZARN_MISSING_VALUE;

// An owned image on an n x 1 x 1 grid (or nx x ny x nz) with the given variables.
struct Img : ztest::OwnedImage {
  Img(const std::vector<std::vector<real>> &vars, int nx = -1, int ny = 1, int nz = 1) {
    int nvar = (int)vars.size();
    int nxyz = nvar ? (int)vars[0].size() : 1;
    if (nx < 0) nx = nxyz / (ny * nz);
    EXPECT_EQ(ztest::allocImage(&img, {nx, ny, nz}, nvar), 0);
    for (int iv = 0; iv < nvar; iv++)
      for (int i = 0; i < nxyz; i++) img.var[iv * nxyz + i] = vars[iv][i];
  }
};

struct Pdf {
  int nvalue = -1, nmissing = -1;
  real *value = nullptr;
  double *prop = nullptr;
  ~Pdf() { ZARNFree(value); ZARNFree(prop); }
};

TEST(ImageStats, OneVariableSummaries) {
  struct Case {
    const char *what;
    std::vector<real> v;
    real mean;
    int n;
    real min, max;
    std::vector<real> pdfValue;
    std::vector<double> pdfProp;
    int nmissing;
  };
  const std::vector<Case> cases = {
      {"values and one missing", {1, M, 1, 2}, 4.0 / 3.0, 3, 1, 2, {1, 2}, {2.0 / 3, 1.0 / 3}, 1},
      {"all missing", {M, M, M}, M, 0, M, M, {}, {}, 3},
      // Values below the missing value sort before it; every missing value is still counted.
      {"values below the missing value", {-2e7, M, 5, M, -2e7}, (-4e7 + 5) / 3, 3, -2e7, 5,
       {-2e7, 5}, {2.0 / 3, 1.0 / 3}, 2},
      {"single value", {7}, 7, 1, 7, 7, {7}, {1.0}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Img a({c.v});
    real mean = 0, vmin = 0, vmax = 0, vrange = 0;
    int n = -1;
    ASSERT_EQ(ZARNGetImageOneVarValueMean(&a.img, 0, &mean), 0);
    EXPECT_DOUBLE_EQ(mean, c.mean);
    ASSERT_EQ(ZARNGetImageOneVarValueRange(&a.img, 0, &n, &vmin, &vmax, &vrange), 0);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(vmin, c.min);
    EXPECT_EQ(vmax, c.max);
    EXPECT_EQ(vrange, c.n ? c.max - c.min : M);
    Pdf p;
    ASSERT_EQ(ZARNGetImageOneVarValuePdf(&a.img, 0, &p.nvalue, &p.value, &p.prop, &p.nmissing), 0);
    EXPECT_EQ(p.nmissing, c.nmissing);
    ASSERT_EQ(p.nvalue, (int)c.pdfValue.size());
    if (p.nvalue == 0) {
      EXPECT_EQ(p.value, nullptr);
    }
    for (int k = 0; k < p.nvalue; k++) {
      EXPECT_EQ(p.value[k], c.pdfValue[k]);
      EXPECT_DOUBLE_EQ(p.prop[k], c.pdfProp[k]);
    }
  }
}

// The pdf counted without a sort (few distinct values) and with one (many, a NaN or a negative
// zero) equals a sorted count made here: values in increasing order, proportions count / n.
TEST(ImageStats, PdfOnEitherSideOfTheFewValuesCountEqualsASortedCount) {
  std::mt19937 gen(11);
  auto drawn = [&](int n, int ndistinct, real scale) {
    std::vector<real> v(n);
    for (int i = 0; i < n; i++) v[i] = scale * (real)(gen() % ndistinct) - 3.0;
    return v;
  };
  struct Case {
    const char *what;
    std::vector<real> v;
  };
  std::vector<Case> cases = {
      {"three categories", drawn(5000, 3, 1.0)},
      {"64 values", drawn(5000, 64, 0.25)},
      {"65 values", drawn(5000, 65, 0.25)},
      {"many values", drawn(3000, 2000, 0.001)},
      {"runs, infinities and missing values", {INFINITY, INFINITY, 2, 2, M, -INFINITY, 2, M, 0.5, INFINITY}},
      {"values inserted before the first and between", {9, 1, 5, 1, 9, 3, 7, 0, 0, 8}},
  };
  for (int i = 0; i < 500; i++) cases[0].v[gen() % 5000] = M;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<real> informedValues;
    for (real x : c.v)
      if (x != M) informedValues.push_back(x);
    std::sort(informedValues.begin(), informedValues.end());
    std::vector<real> value;
    std::vector<int> count;
    for (size_t i = 0; i < informedValues.size(); i++) {
      if (i == 0 || informedValues[i] != informedValues[i - 1]) {
        value.push_back(informedValues[i]);
        count.push_back(0);
      }
      count.back()++;
    }
    Img a({c.v});
    Pdf p;
    ASSERT_EQ(ZARNGetImageOneVarValuePdf(&a.img, 0, &p.nvalue, &p.value, &p.prop, &p.nmissing), 0);
    EXPECT_EQ(p.nmissing, (int)(c.v.size() - informedValues.size()));
    ASSERT_EQ(p.nvalue, (int)value.size());
    for (int k = 0; k < p.nvalue; k++) {
      EXPECT_EQ(p.value[k], value[k]) << k;
      EXPECT_EQ(p.prop[k], (double)count[k] * (1.0 / (double)informedValues.size())) << k;
    }
  }
  // both zeros are one value, whichever of them stands for it
  Img z({{0.0, -0.0, 1, -0.0, 0.0}});
  Pdf p;
  ASSERT_EQ(ZARNGetImageOneVarValuePdf(&z.img, 0, &p.nvalue, &p.value, &p.prop, &p.nmissing), 0);
  ASSERT_EQ(p.nvalue, 2);
  EXPECT_EQ(p.value[0], 0.0);
  EXPECT_EQ(p.prop[0], 4.0 * (1.0 / 5.0));
  EXPECT_EQ(p.value[1], 1.0);
}

TEST(ImageStats, NanIsAnInformedValueOfItsOwn) {
  Img a({{NAN, 1, M, NAN}});
  Pdf p;
  ASSERT_EQ(ZARNGetImageOneVarValuePdf(&a.img, 0, &p.nvalue, &p.value, &p.prop, &p.nmissing), 0);
  EXPECT_EQ(p.nmissing, 1);
  ASSERT_EQ(p.nvalue, 3);  // two NaN never compare equal
  double sum = 0;
  for (int k = 0; k < 3; k++) sum += p.prop[k];
  EXPECT_DOUBLE_EQ(sum, 1.0);
}

TEST(ImageStats, StandardDeviationEdgeCases) {
  struct Case {
    const char *what;
    std::vector<real> v;
    real mean, sd;
  };
  const std::vector<Case> cases = {
      {"single value about another mean", {M, 5, M}, 3, 2},
      {"no informed value", {M, M}, 0, M},
      {"missing mean", {1, 2, 3}, M, M},
      {"several values", {1, 2, 3, M}, 2, 1},  // sqrt(2 / (3 - 1))
      {"two values about their mean", {1, 3}, 2, sqrt(2.0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Img a({c.v, c.v});
    real m = c.mean, sd = -1;
    ASSERT_EQ(ZARNGetImageOneVarValueSD(&a.img, 1, &m, &sd), 0);
    EXPECT_DOUBLE_EQ(sd, c.sd);
    real ms[2] = {c.mean, c.mean}, sds[2] = {-1, -1};
    ASSERT_EQ(ZARNGetImageVarValueSD(&a.img, ms, sds), 0);
    EXPECT_DOUBLE_EQ(sds[0], c.sd);
    EXPECT_DOUBLE_EQ(sds[1], c.sd);
  }
}

TEST(ImageStats, AllVariableFormsAndMissingCounts) {
  Img a({{1, M, 3, 4}, {M, M, M, M}, {2, 2, M, 2}});
  real mean[3], vmin[3], vmax[3], vrange[3];
  int n[3], nmiss[3];
  ASSERT_EQ(ZARNGetImageVarValueMean(&a.img, mean), 0);
  EXPECT_DOUBLE_EQ(mean[0], 8.0 / 3);
  EXPECT_EQ(mean[1], M);
  EXPECT_EQ(mean[2], 2);
  ASSERT_EQ(ZARNGetImageVarValueRange(&a.img, n, vmin, vmax, vrange), 0);
  EXPECT_EQ(n[0], 3); EXPECT_EQ(vrange[0], 3);
  EXPECT_EQ(n[1], 0); EXPECT_EQ(vmin[1], M); EXPECT_EQ(vmax[1], M); EXPECT_EQ(vrange[1], M);
  EXPECT_EQ(n[2], 3); EXPECT_EQ(vrange[2], 0);
  ASSERT_EQ(ZARNGetImageNumberVarValueMissing(&a.img, nmiss), 0);
  EXPECT_EQ(nmiss[0], 1); EXPECT_EQ(nmiss[1], 4); EXPECT_EQ(nmiss[2], 1);

  Img b({{1, M, 3}, {4, 5, 6}, {7, 8, M}});
  BOOLEAN flag[3];
  int count = -1;
  ASSERT_EQ(ZARNGetImageVarVectorMissing(&b.img, flag, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(flag[0], 0); EXPECT_EQ(flag[1], 1); EXPECT_EQ(flag[2], 1);

  int nv[3], nm[3];
  real *val[3];
  double *prop[3];
  ASSERT_EQ(ZARNGetImageVarValuePdf(&a.img, nv, val, prop, nm), 0);
  EXPECT_EQ(nv[0], 3); EXPECT_EQ(nv[1], 0); EXPECT_EQ(nv[2], 1);
  EXPECT_EQ(val[1], nullptr);
  EXPECT_EQ(nm[1], 4);
  EXPECT_EQ(val[2][0], 2); EXPECT_EQ(prop[2][0], 1.0);
  for (int i = 0; i < 3; i++) { ZARNFree(val[i]); ZARNFree(prop[i]); }
}

TEST(ImageStats, ArgumentErrors) {
  Img a({{1, 2}, {3, 4}});
  Img b({{1, 2}, {3, 4}, {5, 6}});
  real r = 0;
  int n = 0, idx[2];
  Pdf p;
  struct Case {
    const char *what;
    int got, code;
  };
  const std::vector<Case> cases = {
      {"mean iv = nvar", ZARNGetImageOneVarValueMean(&a.img, 2, &r), -1100},
      {"mean iv < 0", ZARNGetImageOneVarValueMean(&a.img, -1, &r), -1100},
      {"sd iv = nvar", ZARNGetImageOneVarValueSD(&a.img, 2, &r, &r), -1100},
      {"range iv = nvar", ZARNGetImageOneVarValueRange(&a.img, 2, &n, &r, &r, &r), -1100},
      {"pdf iv = nvar", ZARNGetImageOneVarValuePdf(&a.img, 2, &p.nvalue, &p.value, &p.prop, &p.nmissing), -1100},
      {"index iv = nvar", ZARNGetImageOneVarValueIndex(&a.img, 2, 1, &r, idx), -1100},
      {"omp index iv = nvar", ZARNOMPGetImageOneVarValueIndex(&a.img, 2, 1, &r, idx, 2), -1100},
      {"all means to NULL", ZARNGetImageVarValueMean(&a.img, nullptr), -20},
      {"all sd to NULL", ZARNGetImageVarValueSD(&a.img, &r, nullptr), -20},
      {"missing counts to NULL", ZARNGetImageNumberVarValueMissing(&a.img, nullptr), -20},
      {"missing flags to NULL", ZARNGetImageVarVectorMissing(&a.img, nullptr, &n), -20},
      {"stats to NULL", ZARNGetImageVarStats(&a.img, nullptr, &r, &r, &r, nullptr), -20},
      {"pdf outputs NULL", ZARNGetImageVarValuePdf(&a.img, nullptr, nullptr, nullptr, nullptr), -20},
      {"no image", ZARNGetImageOneVarValueMean(nullptr, 0, &r), -20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.code);
  }
  // Pooled pdfs: different numbers of variables are refused before the variable index.
  ZARN_IMAGE two[2] = {a.img, b.img};
  int nv[3], nm[3];
  real *val[3];
  double *prop[3];
  EXPECT_EQ(ZARNGetNImageVarValuePdf(2, two, nv, val, prop, nm), -30);
  EXPECT_EQ(ZARNGetNImageOneVarValuePdf(2, two, 7, nv, val, prop, nm), -30);
  EXPECT_EQ(ZARNGetNImageOneVarValuePdf(0, two, 0, nv, val, prop, nm), -3);
}

TEST(ImageStats, PooledPdfConcatenatesTheImages) {
  Img a({{1, 2, M}, {5, 5, 5}});
  Img b({{2, 2, 3, M, M}, {M, 6, 6, 6, 6}});
  ZARN_IMAGE two[2] = {a.img, b.img};
  Pdf p;
  ASSERT_EQ(ZARNGetNImageOneVarValuePdf(2, two, 0, &p.nvalue, &p.value, &p.prop, &p.nmissing), 0);
  EXPECT_EQ(p.nmissing, 3);
  ASSERT_EQ(p.nvalue, 3);
  EXPECT_EQ(p.value[0], 1); EXPECT_EQ(p.value[1], 2); EXPECT_EQ(p.value[2], 3);
  EXPECT_DOUBLE_EQ(p.prop[0], 0.2); EXPECT_DOUBLE_EQ(p.prop[1], 0.6); EXPECT_DOUBLE_EQ(p.prop[2], 0.2);

  int nv[2], nm[2];
  real *val[2];
  double *prop[2];
  ASSERT_EQ(ZARNGetNImageVarValuePdf(2, two, nv, val, prop, nm), 0);
  EXPECT_EQ(nv[1], 2); EXPECT_EQ(nm[1], 1);
  EXPECT_EQ(val[1][0], 5); EXPECT_DOUBLE_EQ(prop[1][0], 3.0 / 7);
  EXPECT_EQ(val[1][1], 6); EXPECT_DOUBLE_EQ(prop[1][1], 4.0 / 7);
  for (int i = 0; i < 2; i++) { ZARNFree(val[i]); ZARNFree(prop[i]); }
}

TEST(ImageStats, ValueIndexAndItsThreadedForm) {
  real sorted[3] = {1, 2, 3};
  Img a({{2.5, 3, 1, M, NAN, 2, 0, 4}});
  int idx[8];
  ASSERT_EQ(ZARNGetImageOneVarValueIndex(&a.img, 0, 3, sorted, idx), 0);
  const int expect[8] = {-1, 2, 0, -1, -1, 1, -1, -1};
  for (int i = 0; i < 8; i++) EXPECT_EQ(idx[i], expect[i]) << i;

  // A larger field: the threaded lookup equals the serial one for any thread count.
  std::mt19937 gen(7);
  std::vector<real> v(1003);
  for (real &x : v) x = (gen() % 9 == 0) ? M : (real)(gen() % 40) * 0.5;
  Img b({v});
  std::vector<real> list;
  for (int k = 0; k < 30; k += 2) list.push_back(k * 0.5);
  std::vector<int> serial(v.size()), par(v.size());
  ASSERT_EQ(ZARNGetImageOneVarValueIndex(&b.img, 0, (int)list.size(), list.data(), serial.data()), 0);
  for (size_t i = 0; i < v.size(); i++) {
    int ref = -1;
    for (size_t k = 0; k < list.size(); k++)
      if (v[i] != M && v[i] == list[k]) ref = (int)k;
    ASSERT_EQ(serial[i], ref) << i;
  }
  for (int nth : {1, 2, 3, 7, 8}) {
    std::fill(par.begin(), par.end(), -7);
    ASSERT_EQ(ZARNOMPGetImageOneVarValueIndex(&b.img, 0, (int)list.size(), list.data(), par.data(), nth), 0);
    EXPECT_EQ(par, serial) << nth;
  }
}

TEST(ImageStats, PairwiseStatisticsMatchADirectComputation) {
  std::mt19937 gen(11);
  const int nvar = 4, nxyz = 257;
  std::vector<std::vector<real>> vars(nvar, std::vector<real>(nxyz));
  for (int iv = 0; iv < nvar; iv++)
    for (int i = 0; i < nxyz; i++)
      vars[iv][i] = (gen() % (3 + iv) == 0) ? M : (real)(gen() % 1000) / 7.0 - 50.0 * iv;
  vars[3].assign(nxyz, M);  // a variable without informed values
  vars[3][5] = 2.0;         // ... except one node
  Img a(vars);
  int nbuf[nvar][nvar];
  double cbuf[nvar][nvar];
  int *n[nvar];
  double *cov[nvar];
  for (int i = 0; i < nvar; i++) { n[i] = nbuf[i]; cov[i] = cbuf[i]; }
  double vmin[nvar], vmax[nvar], vmean[nvar];
  ASSERT_EQ(ZARNGetImageVarStats(&a.img, n, vmin, vmax, vmean, cov), 0);
  for (int i = 0; i < nvar; i++)
    for (int j = 0; j < nvar; j++) {
      std::vector<real> x, y;
      for (int p = 0; p < nxyz; p++)
        if (vars[i][p] != M && vars[j][p] != M) { x.push_back(vars[i][p]); y.push_back(vars[j][p]); }
      EXPECT_EQ(n[i][j], (int)x.size()) << i << "," << j;
      if (x.empty()) { EXPECT_EQ(cov[i][j], 0.0); continue; }
      double mx = 0, my = 0, s = 0;
      for (size_t k = 0; k < x.size(); k++) { mx += x[k]; my += y[k]; }
      mx /= x.size(); my /= y.size();
      for (size_t k = 0; k < x.size(); k++) s += (x[k] - mx) * (y[k] - my);
      double ref = s / std::max<double>(1.0, x.size() - 1.0);
      EXPECT_NEAR(cov[i][j], ref, 1e-9 * (1 + fabs(ref))) << i << "," << j;
      EXPECT_EQ(cov[i][j], cov[j][i]);
      if (i == j) {
        EXPECT_NEAR(vmean[i], mx, 1e-9 * (1 + fabs(mx)));
        EXPECT_EQ(vmin[i], *std::min_element(x.begin(), x.end()));
        EXPECT_EQ(vmax[i], *std::max_element(x.begin(), x.end()));
      }
    }
  EXPECT_EQ(cov[3][3], 0.0);  // one value: zero sum over the divisor 1
  EXPECT_EQ(vmean[3], 2.0);

  Img none({{M, M}});
  int n1 = -1, *pn = &n1;
  double c1 = -1, *pc = &c1, mi, ma, me;
  ASSERT_EQ(ZARNGetImageVarStats(&none.img, &pn, &mi, &ma, &me, &pc), 0);
  EXPECT_EQ(n1, 0); EXPECT_EQ(c1, 0.0);
  EXPECT_EQ(mi, 1e25); EXPECT_EQ(ma, -1e25); EXPECT_EQ(me, 0.0);
}

TEST(ImageStats, LocalStatistics) {
  // Three variables (e.g. realizations) over four nodes.
  Img a({{0, 2, M, 1}, {1, M, M, 1}, {1, 4, M, 2.5}});
  ZARN_IMAGE out;
  ZARNInitImage(&out);
  ASSERT_EQ(ZARNGetImageVarStatsLocal(&a.img, &out, 0, nullptr), 0);
  ASSERT_EQ(out.nvar, 4);
  EXPECT_EQ(out.nxyzv, 16);
  EXPECT_EQ(ZARNCmpGrid(out.grid, a.img.grid), 0);
  EXPECT_STREQ(out.varName[0], "min"); EXPECT_STREQ(out.varName[1], "max");
  EXPECT_STREQ(out.varName[2], "mean"); EXPECT_STREQ(out.varName[3], "std");
  struct Node {
    real min, max, mean, std;
  };
  // Averages are over the informed variables of the node; a node with none is missing.
  const Node expect[4] = {{0, 1, 2.0 / 3, sqrt(2.0 / 9)},
                          {2, 4, 3, 1},
                          {M, M, M, M},
                          {1, 2.5, 1.5, sqrt(0.5)}};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out.var[i], expect[i].min);
    EXPECT_EQ(out.var[4 + i], expect[i].max);
    EXPECT_DOUBLE_EQ(out.var[8 + i], expect[i].mean);
    EXPECT_DOUBLE_EQ(out.var[12 + i], expect[i].std);
  }
  ZARNFreeImage(&out);

  ZARNInitImage(&out);
  real values[3] = {0, 1, 2.5};
  ASSERT_EQ(ZARNGetImageVarStatsLocal(&a.img, &out, 3, values), 0);
  ASSERT_EQ(out.nvar, 3);
  EXPECT_STREQ(out.varName[0], "occ_prop_of_00000");
  EXPECT_STREQ(out.varName[1], "occ_prop_of_00001");
  EXPECT_STREQ(out.varName[2], "occ_prop_of_002.5");
  EXPECT_DOUBLE_EQ(out.var[0], 1.0 / 3);   // value 0 at node 0
  EXPECT_DOUBLE_EQ(out.var[4], 2.0 / 3);   // value 1 at node 0
  EXPECT_DOUBLE_EQ(out.var[7], 2.0 / 3);   // value 1 at node 3
  EXPECT_DOUBLE_EQ(out.var[11], 1.0 / 3);  // value 2.5 at node 3
  EXPECT_EQ(out.var[6], 0.0);              // all missing: no occurrence
  ZARNFreeImage(&out);
}

using ztest::contentOf;

std::string gridText(ZARN_GRID *g, const char *prefix) {
  FILE *f = tmpfile();
  ZARNPrintGrid(g, (char *)prefix, f);
  std::string s = contentOf(f);
  fclose(f);
  return s;
}

TEST(ImageStats, SummaryReport) {
  Img a({{1, 2, M}, {4, 4, 5}});
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ZARNPrintImageInfo(&a.img, (char *)"> ", f, 1), 0);
  std::string got = contentOf(f);
  fclose(f);
  // cov(v0, v1) over nodes 0 and 1: means 1.5 and 4, products (-0.5)(0) + (0.5)(0) = 0.
  std::string expect = std::string("> Grid:\n") + gridText(a.img.grid, "> ") + "> \n" +
      "> Number of variables:   2\n"
      "> Grid size * number of variables:   6\n"
      "> Variable #  0: v0\n"
      "> Variable #  1: v1\n"
      "> \n"
      "> Number of informed nodes for each pair of variables,\n"
      "> n(i,j) = number of nodes in image where both i-th and j-th variables are informed:\n"
      ">                     #  0            #  1\n"
      ">     #  0               2               2\n"
      ">     #  1               2               3\n"
      "> \n"
      "> Variable             min             max            mean             var             std\n"
      ">     #  0  1.00000000E+00  2.00000000E+00  1.50000000E+00  5.00000000E-01  7.07106781E-01\n"
      ">     #  1  4.00000000E+00  5.00000000E+00  4.33333333E+00  3.33333333E-01  5.77350269E-01\n"
      "> \n"
      "> Covariance Matrix\n"
      ">                     #  0            #  1\n"
      ">     #  0  5.00000000E-01  0.00000000E+00\n"
      ">     #  1  0.00000000E+00  3.33333333E-01\n"
      "> \n"
      "> Correlation Matrix\n"
      "> (warning: cor(i,j) exact if n(i,j) = n(i,i) = n(j,j)\n"
      ">                     #  0            #  1\n"
      ">     #  0  1.00000000E+00  0.00000000E+00\n"
      ">     #  1  0.00000000E+00  1.00000000E+00\n"
      "> \n"
      "> Variable #  0:\n"
      ">    Proportion of nodes having a missing value:    33.3333 %\n"
      ">    Number of different values:   2\n"
      ">    No detail\n"
      "> \n"
      "> Variable #  1:\n"
      ">    Proportion of nodes having a missing value:     0.0000 %\n"
      ">    Number of different values:   2\n"
      ">    No detail\n"
      "> \n";
  EXPECT_EQ(got, expect);

  f = tmpfile();
  ASSERT_EQ(ZARNPrintImageInfo(&a.img, (char *)"", f, 2), 0);
  got = contentOf(f);
  fclose(f);
  const char *detail =
      "Variable #  1:\n"
      "   Proportion of nodes having a missing value:     0.0000 %\n"
      "   Number of different values:   2\n"
      "   Pdf (ignoring missing value):\n"
      "                Value   Proportion in grid (%)\n"
      "   #  0:       4.0000      66.6667\n"
      "   #  1:       5.0000      33.3333\n"
      "\n";
  EXPECT_NE(got.find(detail), std::string::npos) << got;

  // No variable: nothing is printed.
  ZARN_IMAGE empty;
  ZARNInitImage(&empty);
  ASSERT_EQ(ZARNMallocImage(&empty, 3, 0), 0);
  f = tmpfile();
  EXPECT_EQ(ZARNPrintImageInfo(&empty, (char *)"", f, 2), -7);
  EXPECT_EQ(contentOf(f), "");
  fclose(f);
  ZARNFreeImage(&empty);
}

}  // namespace
