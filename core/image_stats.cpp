// Statistics of image values; every function skips the values equal to the missing value.
#include "core/image_stats.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/arguments.hpp"
#include "core/compare.h"
#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/memory.h"
#include "core/pairwise_stats.hpp"
#include "core/parallel.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::WorkArray;
using zarn::detail::WorkArray2D;

// Computes counts, means, deviations, ranges, pdfs, value indices and covariances of image
// variables, each variable being one contiguous block of node values inside a single array. The
// extern "C" functions check their arguments, then hand the block of a variable to the small
// helpers of the anonymous namespace, which test every value before using it. Single-image pdfs go
// through the multi-image versions with an image count of 1, which gather the informed values into
// a work array and reduce them to distinct values with proportions. The report runs the pairwise
// statistics and the pdfs first, and prints only once both have succeeded.
inline bool informed(real v) { return v != ZARN_MISSING_VALUE; }

// Rejects indices on both sides of 0 .. nvar-1; varValues does no check of its own, so this test
// has to come before it.
inline bool badVarIndex(const ZARN_IMAGE *img, int iv) { return iv < 0 || iv >= img->nvar; }

// An image without a grid counts as having zero nodes, so loops over its values do not run and the
// statistics take their empty-input results.
inline int64_t nodeCount(const ZARN_IMAGE *img) { return img->grid ? img->grid->nxyz : 0; }

// Variables are stored one after the other: with 1000 nodes, variable 2 starts at offset 2000. The
// offset is formed in 64 bits so that a large grid times the index does not overflow an int.
inline const real *varValues(const ZARN_IMAGE *img, int iv) {
  return img->var + (int64_t)iv * nodeCount(img);
}

// Divides by the number of informed values, not by n: for 2, missing, 4 it gives 6 / 2 = 3.
real mean(const real *v, int64_t n) {
  real s = 0.0;
  int64_t k = 0;
  for (int64_t i = 0; i < n; i++)
    if (informed(v[i])) {
      s += v[i];
      k++;
    }
  return k > 0 ? s / (real)k : ZARN_MISSING_VALUE;
}

// The deviation is taken about the m passed in, which the caller must have computed beforehand. A
// missing m, as mean gives for a variable without informed values, is passed on as a missing
// result.
real standardDeviation(const real *v, int64_t n, real m) {
  if (!informed(m)) return ZARN_MISSING_VALUE;
  real s = 0.0;
  int64_t k = 0;
  for (int64_t i = 0; i < n; i++)
    if (informed(v[i])) {
      s += (v[i] - m) * (v[i] - m);
      k++;
    }
  // Sample deviation with divisor k - 1: for 2 and 4 about 3, s = 2 and k = 2, giving sqrt(2).
  if (k >= 2) return sqrt(s / (real)(k - 1));
  // One value would make the divisor k - 1 zero, so the plain distance to m is returned: 0 when m
  // is the mean of that value, 2 for a value of 5 about m = 3.
  if (k == 1) return sqrt(s);
  return ZARN_MISSING_VALUE;
}

// All four outputs are written in every case; with no informed value the count is 0 and the other
// three hold the missing value.
void range(const real *v, int64_t n, int *count, real *vmin, real *vmax, real *vrange) {
  int k = 0;
  // Starting from opposite infinities lets the first finite value set both bounds. The two tests
  // below are independent for that reason: an else would leave hi unset after a single value.
  real lo = ZARN_INFINITY, hi = -ZARN_INFINITY;
  for (int64_t i = 0; i < n; i++)
    if (informed(v[i])) {
      k++;
      if (v[i] < lo) lo = v[i];
      if (v[i] > hi) hi = v[i];
    }
  *count = k;
  if (k == 0) {
    *vmin = *vmax = *vrange = ZARN_MISSING_VALUE;
  } else {
    *vmin = lo;
    *vmax = hi;
    *vrange = hi - lo;
  }
}

// Appends the informed values of v to w (from position *k on) and counts the missing ones.
void gatherInformed(const real *v, int64_t n, real *w, int64_t *k, int64_t *nmissing) {
  // There is no bound check on w, so it must have room for n more values after *k. Both counters
  // are added to rather than reset, which lets successive calls pool several arrays.
  for (int64_t i = 0; i < n; i++) {
    if (informed(v[i])) w[(*k)++] = v[i];
    else (*nmissing)++;
  }
}

// Most distinct values the pdf counts without sorting.
constexpr int kFewValues = 64;

// The distinct values of w[0 .. k) in increasing order, with their counts, when there are at
// most kFewValues of them and each has a single form; false otherwise. A NaN or a negative
// zero leaves the values to the sort, which decides by its own order which of two equal keys
// stands for them.
bool fewDistinctValues(const real *w, int64_t k, real *s, int64_t *count, int *n) {
  // m is the number of entries of s in use and last is the entry of the previous value, -1 before
  // the first one. w is only read, so after a false return the sort still finds the values intact.
  int m = 0, last = -1;
  for (int64_t i = 0; i < k; i++) {
    const real x = w[i];
    if (x != x || (x == 0.0 && signbit(x))) return false;
    // Comparing with the previous entry avoids the binary search inside a run. last stays valid
    // across insertions because it is reset to the position just written.
    if (last >= 0 && x == s[last]) {  // runs of one value are the common case
      count[last]++;
      continue;
    }
    // Binary search over s[0 .. m). With s = {1, 4} and x = 2, hi drops to 1 and lo then rises to
    // 1, so 2 belongs at position 1.
    int lo = 0, hi = m;  // the first entry not below x
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (s[mid] < x) lo = mid + 1;
      else hi = mid;
    }
    if (lo == m || s[lo] != x) {
      // The test comes before the insertion because both arrays hold exactly kFewValues entries;
      // the 65th distinct value ends the attempt.
      if (m == kFewValues) return false;
      // Opens a gap at lo by shifting the larger entries up. The ranges overlap, which memmove
      // allows, and both arrays must shift together so that count[j] keeps belonging to s[j].
      memmove(s + lo + 1, s + lo, sizeof(real) * (size_t)(m - lo));
      memmove(count + lo + 1, count + lo, sizeof(int64_t) * (size_t)(m - lo));
      s[lo] = x;
      count[lo] = 0;
      m++;
    }
    count[lo]++;
    last = lo;
  }
  *n = m;
  return true;
}

// Pdf of the k informed values in w (sorted here, unless they take few values); the missing
// values were counted apart so that values below the missing value cannot hide any of them.
int pdfOfInformed(real *w, int64_t k, int64_t nmissing, int *nvalue, real **value, double **prop,
                  int *nmiss) {
  *nvalue = 0;
  *value = NULL;
  *prop = NULL;
  *nmiss = (int)nmissing;
  // With no informed value the pdf is empty: the arrays stay NULL, the missing count is already
  // set, and the division by k below is avoided.
  if (k == 0) return 0;
  const double inv = 1.0 / (double)k;
  int err;
  // the arrays of nd distinct values
  auto allocate = [&](int64_t nd) {
    *value = (real *)ZARNMalloc((size_t)nd, sizeof(real), &err);
    // When an allocation fails, *nvalue is still 0, and it is set only once both arrays exist. If
    // the second one fails, *value stays allocated and is left for the caller to free.
    if (err) return err;
    *prop = (double *)ZARNMalloc((size_t)nd, sizeof(double), &err);
    if (err) return err;
    *nvalue = (int)nd;
    return 0;
  };
  real few[kFewValues];
  int64_t fewCount[kFewValues];
  int nfew;
  if (fewDistinctValues(w, k, few, fewCount, &nfew)) {
    // the values and proportions the sorted count gives
    if ((err = allocate(nfew))) return err;
    // The entries are already ascending, and the proportion uses the same count * inv product as
    // the sorted path, so both paths round alike.
    for (int j = 0; j < nfew; j++) {
      (*value)[j] = few[j];
      (*prop)[j] = (double)fewCount[j] * inv;
    }
    return 0;
  }
  // Sorting brings equal values together, so distinct values can be counted by comparing
  // neighbours. The order of w is lost, which is acceptable because it is a work array.
  qsort(w, (size_t)k, sizeof(real), ZARNCmpReal);
  // A first pass counts the runs so that the arrays can be allocated at their exact size; the
  // second pass fills them.
  int64_t nd = 1;
  for (int64_t i = 1; i < k; i++)
    if (w[i] != w[i - 1]) nd++;  // an unordered pair (NaN) counts as different
  if ((err = allocate(nd))) return err;
  int64_t j = 0, run = 1;
  // The loop goes one step beyond the last value to write the final run, and i < k is tested first
  // so that w[k] is not read. For 1, 1, 3 it writes value 1 with 2/3 at i = 2, then value 3 with
  // 1/3 at i = 3.
  for (int64_t i = 1; i <= k; i++) {
    if (i < k && w[i] == w[i - 1]) {
      run++;
      continue;
    }
    (*value)[j] = w[i - 1];
    (*prop)[j] = (double)run * inv;
    j++;
    run = 1;
  }
  return 0;
}

// Pdf of variable iv pooled over nimage images, with w a work array large enough for all values.
int pooledPdf(int nimage, const ZARN_IMAGE *img, int iv, real *w, int *nvalue, real **value,
              double **prop, int *nmissing) {
  // Both counters carry over from image to image, so the values of each image are appended behind
  // those of the previous ones.
  int64_t k = 0, nmiss = 0;
  for (int m = 0; m < nimage; m++)
    gatherInformed(varValues(&img[m], iv), nodeCount(&img[m]), w, &k, &nmiss);
  return pdfOfInformed(w, k, nmiss, nvalue, value, prop, nmissing);
}

// Counts all nodes, missing or not, which bounds the number of values gathered for one variable
// whatever the data.
int64_t pooledNodeCount(int nimage, const ZARN_IMAGE *img) {
  int64_t n = 0;
  for (int m = 0; m < nimage; m++) n += nodeCount(&img[m]);
  return n;
}

// Compares every image with the first, so a single image passes. Pooling relies on this, because
// the variable index is checked against the first image only.
int checkSameNvar(int nimage, const ZARN_IMAGE *img) {
  for (int m = 1; m < nimage; m++)
    if (img[m].nvar != img[0].nvar) return -kErrNumberVariableTwoImagesDiffers;
  return 0;
}

// Position of x in the ascending list s[0 .. n-1], or -1.
int valueIndex(real x, int n, const real *s) {
  // The search needs s in ascending order. For s = {1, 3, 5}, x = 3 is found at once at 1, while x
  // = 4 moves lo to 2 and hi back to 1 and ends with -1. An empty list starts with hi = -1 and
  // never enters the loop.
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (x < s[mid]) hi = mid - 1;
    else if (x == s[mid]) return mid;
    else lo = mid + 1;  // greater, or unordered
  }
  return -1;
}

// Handles the half-open node range lo .. hi and writes only index[lo .. hi), so separate ranges
// can run independently. A missing node gets -1 without a search, even if the list contains the
// missing value.
void valueIndexRange(const real *v, int n, const real *s, int *index, int64_t lo, int64_t hi) {
  for (int64_t i = lo; i < hi; i++) index[i] = informed(v[i]) ? valueIndex(v[i], n, s) : -1;
}

// Frees the per-variable pdf arrays of the report.
struct PdfArrays {
  // Only the inner arrays are released here; value and prop themselves belong to whoever made them
  // and must outlive this object.
  int nvar;
  real **value;
  double **prop;
  ~PdfArrays() {
    for (int i = 0; i < nvar; i++) {
      if (value) ZARNFree(value[i]);
      if (prop) ZARNFree(prop[i]);
    }
  }
};

// The column widths mirror the rows: 8 characters for the row label, then 16 per variable,
// matching a space followed by a 15-character number.
void printColumnHeader(FILE *f, const char *prefix, int nvar) {
  fprintf(f, "%s        ", prefix);
  for (int j = 0; j < nvar; j++) fprintf(f, "            #%3d", j);
  fprintf(f, "\n");
}

}  // namespace

namespace zarn::detail {

// Works in three steps: the counts for all pairs, then the per-variable statistics, then the
// off-diagonal covariances. The later steps use the counts as divisors, so the order matters. var
// holds nvar blocks of npos values.
void pairwiseStats(int nvar, int64_t npos, const real *var, int **n, double *min, double *max,
                   double *mean, double **cov) {
  // These defaults are what a variable without informed values keeps: infinite extremes, mean 0
  // and covariances 0, not the missing value.
  for (int i = 0; i < nvar; i++) {
    min[i] = ZARN_INFINITY;
    max[i] = -ZARN_INFINITY;
    mean[i] = 0.0;
    for (int j = 0; j < nvar; j++) {
      n[i][j] = 0;
      cov[i][j] = 0.0;
    }
  }
  auto v = [&](int i) { return var + (int64_t)i * npos; };
  for (int i = 0; i < nvar; i++)
    for (int j = i; j < nvar; j++) {
      // j starts at i, so the diagonal n[i][i] is the number of informed values of variable i
      // alone; the matrix is filled symmetrically.
      const real *a = v(i), *b = v(j);
      int c = 0;
      for (int64_t p = 0; p < npos; p++)
        if (informed(a[p]) && informed(b[p])) c++;
      n[i][j] = n[j][i] = c;
    }
  for (int i = 0; i < nvar; i++) {
    if (n[i][i] <= 0) continue;
    const real *a = v(i);
    const double inv = 1.0 / n[i][i];
    double m = 0.0;
    for (int64_t p = 0; p < npos; p++)
      if (informed(a[p])) {
        if (a[p] < min[i]) min[i] = a[p];
        if (a[p] > max[i]) max[i] = a[p];
        m += a[p] * inv;
      }
    mean[i] = m;
    // The squares need the finished mean, hence a second pass over the values.
    double s = 0.0;
    for (int64_t p = 0; p < npos; p++)
      if (informed(a[p])) s += (a[p] - m) * (a[p] - m);
    // The divisor is n - 1 but at least 1, so a single informed value gives a variance of 0 rather
    // than a division by zero.
    cov[i][i] = s / (n[i][i] - 1 > 1 ? n[i][i] - 1 : 1);
  }
  for (int i = 0; i < nvar; i++)
    for (int j = i + 1; j < nvar; j++) {
      if (n[i][j] <= 0) continue;
      const real *a = v(i), *b = v(j);
      const double inv = 1.0 / n[i][j];
      // The means are taken again over the nodes where both variables are informed; mean[i] may
      // cover other nodes. For a = 1, 2, 3 and b = missing, 4, 6 they are 2.5 and 5, although the
      // mean of a alone is 2, and the covariance is (0.5 + 0.5) / 1 = 1.
      double ma = 0.0, mb = 0.0;
      for (int64_t p = 0; p < npos; p++)
        if (informed(a[p]) && informed(b[p])) {
          ma += a[p] * inv;
          mb += b[p] * inv;
        }
      double s = 0.0;
      for (int64_t p = 0; p < npos; p++)
        if (informed(a[p]) && informed(b[p])) s += (a[p] - ma) * (b[p] - mb);
      cov[i][j] = cov[j][i] = s / (n[i][j] - 1 > 1 ? n[i][j] - 1 : 1);
    }
}

// Every line starts with prefix, and where is the word naming the set of nodes in the heading. The
// matrices must be those filled by pairwiseStats, since the standard deviations and correlations
// are derived here from cov.
void printPairwiseStats(FILE *f, const char *prefix, const char *where, int nvar, int *const *n,
                        const double *min, const double *max, const double *mean,
                        double *const *cov) {
  const char *p = prefix;
  fprintf(f, "%sNumber of informed nodes for each pair of variables,\n", p);
  fprintf(f, "%sn(i,j) = number of nodes in %s where both i-th and j-th variables are informed:\n",
          p, where);
  printColumnHeader(f, p, nvar);
  for (int i = 0; i < nvar; i++) {
    fprintf(f, "%s    #%3d", p, i);
    for (int j = 0; j < nvar; j++) fprintf(f, " %15d", n[i][j]);
    fprintf(f, "\n");
  }
  fprintf(f, "%s\n", p);

  fprintf(f, "%sVariable             min             max            mean             var             std\n",
          p);
  for (int i = 0; i < nvar; i++)
    fprintf(f, "%s    #%3d %15.8E %15.8E %15.8E %15.8E %15.8E\n", p, i, min[i], max[i], mean[i],
            cov[i][i], sqrt(cov[i][i]));
  fprintf(f, "%s\n", p);

  fprintf(f, "%sCovariance Matrix\n", p);
  printColumnHeader(f, p, nvar);
  for (int i = 0; i < nvar; i++) {
    fprintf(f, "%s    #%3d", p, i);
    for (int j = 0; j < nvar; j++) fprintf(f, " %15.8E", cov[i][j]);
    fprintf(f, "\n");
  }
  fprintf(f, "%s\n", p);

  fprintf(f, "%sCorrelation Matrix\n", p);
  fprintf(f, "%s(warning: cor(i,j) exact if n(i,j) = n(i,i) = n(j,j)\n", p);
  printColumnHeader(f, p, nvar);
  // Each covariance covers the nodes shared by the pair, but the variances cover all nodes of each
  // variable. With a = 1, 2, 3 and b = missing, 4, 6 this prints 1 / sqrt(2 * 1) = 0.707, although
  // the shared nodes alone correlate perfectly; hence the printed warning.
  for (int i = 0; i < nvar; i++) {
    fprintf(f, "%s    #%3d", p, i);
    for (int j = 0; j < nvar; j++)
      fprintf(f, " %15.8E", cov[i][j] / sqrt(cov[j][j] * cov[i][i]));
    fprintf(f, "\n");
  }
}

}  // namespace zarn::detail

extern "C" {

// n needs one entry per variable of the image.
int ZARNGetImageNumberVarValueMissing(ZARN_IMAGE *img, int *n) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL || n == NULL) return -kErrMemoryNotAllocated;
  const int64_t nxyz = nodeCount(img);
  for (int iv = 0; iv < img->nvar; iv++) {
    const real *v = varValues(img, iv);
    int c = 0;
    for (int64_t i = 0; i < nxyz; i++)
      if (!informed(v[i])) c++;
    n[iv] = c;
  }
  return 0;
}

int ZARNGetImageVarVectorMissing(ZARN_IMAGE *img, BOOLEAN *flag, int *count) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL || flag == NULL || count == NULL) return -kErrMemoryNotAllocated;
  const int64_t nxyz = nodeCount(img);
  int c = 0;
  for (int64_t i = 0; i < nxyz; i++) {
    flag[i] = 0;
    // The search stops at the first missing variable, so a node lacking several of them is still
    // counted once.
    for (int iv = 0; iv < img->nvar; iv++)
      if (!informed(img->var[(int64_t)iv * nxyz + i])) {
        flag[i] = 1;
        c++;
        break;
      }
  }
  *count = c;
  return 0;
}

int ZARNGetImageOneVarValueMean(ZARN_IMAGE *img, int iv, real *m) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL) return -kErrMemoryNotAllocated;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  if (m == NULL) return -kErrMemoryNotAllocated;
  *m = mean(varValues(img, iv), nodeCount(img));
  return 0;
}

int ZARNGetImageVarValueMean(ZARN_IMAGE *img, real *m) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL || m == NULL) return -kErrMemoryNotAllocated;
  for (int iv = 0; iv < img->nvar; iv++) m[iv] = mean(varValues(img, iv), nodeCount(img));
  return 0;
}

// *m is an input and is not computed here; call the mean function first to get the usual standard
// deviation.
int ZARNGetImageOneVarValueSD(ZARN_IMAGE *img, int iv, real *m, real *sd) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL) return -kErrMemoryNotAllocated;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  if (m == NULL || sd == NULL) return -kErrMemoryNotAllocated;
  *sd = standardDeviation(varValues(img, iv), nodeCount(img), *m);
  return 0;
}

// m[iv] is read for every variable, so the whole array of means must be filled before the call.
int ZARNGetImageVarValueSD(ZARN_IMAGE *img, real *m, real *sd) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL || m == NULL || sd == NULL) return -kErrMemoryNotAllocated;
  for (int iv = 0; iv < img->nvar; iv++)
    sd[iv] = standardDeviation(varValues(img, iv), nodeCount(img), m[iv]);
  return 0;
}

int ZARNGetImageOneVarValueRange(ZARN_IMAGE *img, int iv, int *n, real *vmin, real *vmax,
                                 real *vrange) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL) return -kErrMemoryNotAllocated;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  if (n == NULL || vmin == NULL || vmax == NULL || vrange == NULL) return -kErrMemoryNotAllocated;
  range(varValues(img, iv), nodeCount(img), n, vmin, vmax, vrange);
  return 0;
}

int ZARNGetImageVarValueRange(ZARN_IMAGE *img, int *n, real *vmin, real *vmax, real *vrange) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL || n == NULL || vmin == NULL || vmax == NULL || vrange == NULL)
    return -kErrMemoryNotAllocated;
  for (int iv = 0; iv < img->nvar; iv++)
    range(varValues(img, iv), nodeCount(img), &n[iv], &vmin[iv], &vmax[iv], &vrange[iv]);
  return 0;
}

int ZARNGetImageOneVarValuePdf(ZARN_IMAGE *img, int iv, int *nvalue, real **value, double **prop,
                               int *nmissing) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  return ZARNGetNImageOneVarValuePdf(1, img, iv, nvalue, value, prop, nmissing);
}

int ZARNGetImageVarValuePdf(ZARN_IMAGE *img, int *nvalue, real **value, double **prop,
                            int *nmissing) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  return ZARNGetNImageVarValuePdf(1, img, nvalue, value, prop, nmissing);
}

int ZARNGetNImageOneVarValuePdf(int nimage, ZARN_IMAGE *img, int iv, int *nvalue, real **value,
                                double **prop, int *nmissing) {
  zarn::detail::RefusalCall call;
  if (img == NULL) return -kErrMemoryNotAllocated;
  if (nimage < 1) return -3;  // the pooled work array would have no element
  // Each image is checked before its number of variables is compared or its nodes are counted.
  for (int k = 0; k < nimage; k++)
    if (int bad = zarn::detail::checkImage(&img[k])) return bad;
  if (checkSameNvar(nimage, img)) return -kErrNumberVariableTwoImagesDiffers;
  if (badVarIndex(&img[0], iv)) return -kErrIndexVariableOutRange;
  if (nvalue == NULL || value == NULL || prop == NULL || nmissing == NULL) return -kErrMemoryNotAllocated;
  *value = NULL;
  *prop = NULL;
  WorkArray<real> w;
  // Sized for the case where nothing is missing, because the gathering step writes without a bound
  // check.
  int err = w.alloc((size_t)pooledNodeCount(nimage, img));
  if (err) return err;
  return pooledPdf(nimage, img, iv, w.get(), nvalue, value, prop, nmissing);
}

int ZARNGetNImageVarValuePdf(int nimage, ZARN_IMAGE *img, int *nvalue, real **value,
                             double **prop, int *nmissing) {
  zarn::detail::RefusalCall call;
  if (img == NULL) return -kErrMemoryNotAllocated;
  if (nimage < 1) return -3;
  for (int k = 0; k < nimage; k++)
    if (int bad = zarn::detail::checkImage(&img[k])) return bad;
  if (checkSameNvar(nimage, img)) return -kErrNumberVariableTwoImagesDiffers;
  if (nvalue == NULL || value == NULL || prop == NULL || nmissing == NULL) return -kErrMemoryNotAllocated;
  const int nvar = img[0].nvar;
  // Every entry is defined from the start, so the caller may free them all after a failure.
  for (int iv = 0; iv < nvar; iv++) {
    nvalue[iv] = 0;
    value[iv] = NULL;
    prop[iv] = NULL;
  }
  if (nvar <= 0) return 0;
  WorkArray<real> w;
  // One array serves all variables in turn: each pdf restarts at position 0 and overwrites what
  // the previous one left, sorted or not.
  int err = w.alloc((size_t)pooledNodeCount(nimage, img));
  if (err) return err;
  for (int iv = 0; iv < nvar; iv++) {
    err = pooledPdf(nimage, img, iv, w.get(), &nvalue[iv], &value[iv], &prop[iv], &nmissing[iv]);
    // Pdfs of the variables before iv stay allocated and filled after a failure, and the caller
    // still has to free them.
    if (err) return err;
  }
  return 0;
}

int ZARNGetImageOneVarValueIndex(ZARN_IMAGE *img, int iv, int n, real *sortedValue, int *index) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL) return -kErrMemoryNotAllocated;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  // An empty list may come with a NULL pointer, as it is never read; every node then gets -1.
  if (index == NULL || (n > 0 && sortedValue == NULL)) return -kErrMemoryNotAllocated;
  valueIndexRange(varValues(img, iv), n, sortedValue, index, 0, nodeCount(img));
  return 0;
}

int ZARNOMPGetImageOneVarValueIndex(ZARN_IMAGE *img, int iv, int n, real *sortedValue, int *index,
                                    int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL) return -kErrMemoryNotAllocated;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  if (index == NULL || (n > 0 && sortedValue == NULL)) return -kErrMemoryNotAllocated;
  const real *v = varValues(img, iv);
  // Each node writes only its own index entry and the values and list are only read, so the blocks
  // need no locking and the result does not depend on nth.
  zarn::detail::parallelBlocks(nodeCount(img), nth, [&](int64_t lo, int64_t hi, int) {
    valueIndexRange(v, n, sortedValue, index, lo, hi);
  });
  return 0;
}

int ZARNGetImageVarStats(ZARN_IMAGE *img, int **n, double *vmin, double *vmax, double *vmean,
                         double **cov) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL || n == NULL || vmin == NULL || vmax == NULL || vmean == NULL || cov == NULL)
    return -kErrMemoryNotAllocated;
  zarn::detail::pairwiseStats(img->nvar, nodeCount(img), img->var, n, vmin, vmax, vmean, cov);
  return 0;
}

int ZARNGetImageVarStatsLocal(ZARN_IMAGE *in, ZARN_IMAGE *out, int nvalue, real *value) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  if (in == NULL || out == NULL || in->grid == NULL) return -kErrMemoryNotAllocated;
  if (nvalue >= 1 && value == NULL) return -kErrMemoryNotAllocated;
  // The number of output variables: one per requested value, or the four summary statistics when
  // no value is requested.
  const int m = nvalue >= 1 ? nvalue : 4;
  const int64_t nxyz = nodeCount(in);
  int err = ZARNMallocImage(out, (int)nxyz, m);
  if (err) return err;
  ZARNCopyGrid(out->grid, in->grid);
  out->nvar = m;
  out->nxyzv = (int)(nxyz * m);
  const int nvar = in->nvar;
  if (nvalue >= 1) {
    for (int l = 0; l < m; l++)
      snprintf(out->varName[l], ZARN_VARNAME_LENGTH, "%s%0*g",
               ZARN_PREFIX_FOR_OCCURRENCE_PROPORTION, ZARN_NB_DIGIT_FOR_VALUE_NAME, value[l]);
    // Proportions are counted over all variables of the node, missing ones included.
    const double inv = nvar > 0 ? 1.0 / nvar : 0.0;
    // The comparison is exact, with no tolerance. At a node holding 1, missing, 1, 2 the value 1
    // gets 2 / 4 = 0.5, and asking for the missing value itself gets 0.25.
    for (int64_t i = 0; i < nxyz; i++)
      for (int l = 0; l < m; l++) {
        int c = 0;
        for (int iv = 0; iv < nvar; iv++)
          if (in->var[(int64_t)iv * nxyz + i] == value[l]) c++;
        out->var[(int64_t)l * nxyz + i] = nvar > 0 ? c * inv : ZARN_MISSING_VALUE;
      }
    return 0;
  }
  static const char *const names[4] = {"min", "max", "mean", "std"};
  for (int l = 0; l < 4; l++) snprintf(out->varName[l], ZARN_VARNAME_LENGTH, "%s", names[l]);
  // Each statistic fills one block of nxyz values, in the same order as the names above.
  real *omin = out->var, *omax = out->var + nxyz, *omean = out->var + 2 * nxyz,
       *ostd = out->var + 3 * nxyz;
  for (int64_t i = 0; i < nxyz; i++) {
    // Mean and deviation average over the informed variables of the node only.
    int k = 0;
    real lo = ZARN_INFINITY, hi = -ZARN_INFINITY, s = 0.0;
    for (int iv = 0; iv < nvar; iv++) {
      real v = in->var[(int64_t)iv * nxyz + i];
      if (!informed(v)) continue;
      k++;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
      s += v;
    }
    // A node with no informed variable gets the missing value in all four outputs, which also
    // keeps 1.0 / k below from dividing by zero.
    if (k == 0) {
      omin[i] = omax[i] = omean[i] = ostd[i] = ZARN_MISSING_VALUE;
      continue;
    }
    // The divisor is k, not k - 1 as in standardDeviation: for 2 and 4, d = 2 and the result is
    // sqrt(2 / 2) = 1 rather than sqrt(2). A single informed variable therefore gives 0.
    const real inv = 1.0 / k;
    const real mu = s * inv;
    real d = 0.0;
    for (int iv = 0; iv < nvar; iv++) {
      real v = in->var[(int64_t)iv * nxyz + i];
      if (informed(v)) d += (v - mu) * (v - mu);
    }
    omin[i] = lo;
    omax[i] = hi;
    omean[i] = mu;
    ostd[i] = sqrt(d * inv);
  }
  return 0;
}

int ZARNPrintImageInfo(ZARN_IMAGE *img, char *prefix, FILE *f, int maxValue) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  if (img == NULL || prefix == NULL || f == NULL || img->grid == NULL) return -kErrMemoryNotAllocated;
  const int nvar = img->nvar;
  int err;
  WorkArray2D<int> n;
  WorkArray2D<double> cov;
  WorkArray<double> vmin, vmax, vmean;
  WorkArray<int> nvalue, nmissing;
  WorkArray<real *> value;
  WorkArray<double *> prop;
  if ((err = n.alloc((size_t)(nvar < 0 ? 0 : nvar), (size_t)(nvar < 0 ? 0 : nvar)))) return err;
  if ((err = cov.alloc((size_t)nvar, (size_t)nvar))) return err;
  if ((err = vmin.alloc(nvar)) || (err = vmax.alloc(nvar)) || (err = vmean.alloc(nvar)) ||
      (err = nvalue.alloc(nvar)) || (err = nmissing.alloc(nvar)) || (err = value.alloc(nvar)) ||
      (err = prop.alloc(nvar)))
    return err;
  // The entries must be NULL before pdfs is created, because its destructor looks at every one of
  // them even when the function leaves before any pdf is computed.
  for (int i = 0; i < nvar; i++) value[i] = NULL, prop[i] = NULL;
  // Declared after value and prop, so it is destroyed before them and the inner arrays are freed
  // while the outer ones still exist. It covers every return from here on.
  PdfArrays pdfs{nvar, value.get(), prop.get()};
  // Both computations come before the first output, so an error return leaves nothing printed to
  // f.
  err = ZARNGetImageVarStats(img, n.get(), vmin.get(), vmax.get(), vmean.get(), cov.get());
  if (err) return err;
  err = ZARNGetImageVarValuePdf(img, nvalue.get(), value.get(), prop.get(), nmissing.get());
  if (err) return err;

  const char *p = prefix;
  fprintf(f, "%sGrid:\n", p);
  ZARNPrintGrid(img->grid, prefix, f);
  fprintf(f, "%s\n", p);
  fprintf(f, "%sNumber of variables: %3d\n", p, nvar);
  fprintf(f, "%sGrid size * number of variables: %3d\n", p, img->nxyzv);
  for (int i = 0; i < nvar; i++) fprintf(f, "%sVariable #%3d: %s\n", p, i, img->varName[i]);
  fprintf(f, "%s\n", p);

  zarn::detail::printPairwiseStats(f, p, "image", nvar, n.get(), vmin.get(), vmax.get(), vmean.get(),
                                   cov.get());
  fprintf(f, "%s\n", p);

  const int nxyz = img->grid->nxyz;
  for (int i = 0; i < nvar; i++) {
    fprintf(f, "%sVariable #%3d:\n", p, i);
    fprintf(f, "%s   Proportion of nodes having a missing value: %10.4f %%\n", p,
            100.0 * nmissing[i] / nxyz);
    fprintf(f, "%s   Number of different values: %3d\n", p, nvalue[i]);
    if (nvalue[i] != 0) {
      // The number of distinct values is printed in any case; only the list is held back. With
      // maxValue = 10, a variable with 10 values is listed and one with 11 is not.
      if (nvalue[i] > maxValue) {
        fprintf(f, "%s   No detail\n", p);
      } else {
        fprintf(f, "%s   Pdf (ignoring missing value):\n", p);
        fprintf(f, "%s                Value   Proportion in grid (%%)\n", p);
        for (int k = 0; k < nvalue[i]; k++)
          fprintf(f, "%s   #%3d:   %10.4f   %10.4f\n", p, k, value[i][k], 100.0 * prop[i][k]);
      }
    }
    fprintf(f, "%s\n", p);
  }
  return 0;
}

}  // extern "C"
