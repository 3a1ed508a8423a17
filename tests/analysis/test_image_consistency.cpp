// Every tool that reads an image refuses one whose counts disagree with each other or whose
// arrays are missing, before reading a value (the address checker covers these calls).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "connectivity_reference.hpp"

namespace {

using testref::OutImage;
using testref::TestImage;

// One way of spoiling a valid image record by hand, undone by the returned function.
struct Corruption {
  const char *what;
  // Changes the record in place and hands back the function that puts the old values back. The
  // record must stay alive and in place until that function has run, because it writes through
  // pointers into the record.
  std::function<std::function<void()>(ZARN_IMAGE *)> apply;
  int code;
};

// Overwrites one field and returns its undo. The closure copies the field's address and its old
// value, so it stays usable after this function returns, as long as the field itself still exists.
template <class T>
std::function<void()> setFor(T *field, T value) {
  // The old value has to be read before the assignment below. For pointer fields it is the sole
  // remaining link to the array or grid, since nothing is freed or copied here.
  T old = *field;
  *field = value;
  return [field, old] { *field = old; };
}

const std::vector<Corruption> &corruptions() {
  // The expected codes follow from a 3x2x2 grid with one variable, where nxy is 6 and nxyz and
  // nxyzv are 12. An nxy of 7 differs from 3 * 2, an nxyz of 100 from 6 * 2, and both an nxyzv of
  // 1000 and an nvar of 3 (3 * 12 = 36) break the value count.
  static const std::vector<Corruption> list = {
      {"nxy", [](ZARN_IMAGE *i) { return setFor(&i->grid->nxy, 7); }, -612},
      {"nxyz", [](ZARN_IMAGE *i) { return setFor(&i->grid->nxyz, 100); }, -613},
      {"nxyzv", [](ZARN_IMAGE *i) { return setFor(&i->nxyzv, 1000); }, -625},
      {"nvar", [](ZARN_IMAGE *i) { return setFor(&i->nvar, 3); }, -625},
      {"negative nx",
       [](ZARN_IMAGE *i) {
         // All four counts change together so that they still agree: -3 * 2 = -6, -6 * 2 = -12,
         // and one variable gives -12 values. With nx alone negative, the products would disagree
         // too, and the sign check could not be told from the nxy check.
         auto a = setFor(&i->grid->nx, -3), b = setFor(&i->grid->nxy, -6), c = setFor(&i->grid->nxyz, -12),
              d = setFor(&i->nxyzv, -12);
         // The four undo functions are captured by value, because a to d end with the lambda that
         // made them.
         return std::function<void()>([=] { d(); c(); b(); a(); });
       },
       -611},
      {"no values", [](ZARN_IMAGE *i) { return setFor(&i->var, (real *)nullptr); }, -625},
      {"no names", [](ZARN_IMAGE *i) { return setFor(&i->varName, (char **)nullptr); }, -625},
      {"no grid", [](ZARN_IMAGE *i) { return setFor(&i->grid, (ZARN_GRID *)nullptr); }, -20},
  };
  return list;
}

TEST(ImageConsistency, ToolsRefuseImagesWhoseCountsDisagree) {
  // The counts written by corruptions() and its sign case are worked out for these dimensions, so
  // changing them means revisiting that table.
  TestImage in(3, 2, 2);
  in.set({0, 1, 1, 0, 2, 1, 1, 1, 0, 0, 2, 2});
  // These scratch variables are captured by reference in the table below and shared by the tools.
  // They must outlive the table, and a tool may find what an earlier one left in them.
  real inf = 1, sup = 3, t[4], v[4], ex[3] = {0, 1, 2}, ey[3] = {0, 10, 20};
  // The offsets describe two neighbours along x, +1 and -1. The zero array dy is passed for z as
  // well. lab has one entry for each of the 12 nodes.
  int k[4], n, ng, lab[12], dx[2] = {1, -1}, dy[2] = {0, 0};
  // The pointers start null so that the free calls at the end are harmless after tools that do not
  // set them.
  real *rp = nullptr, *rq = nullptr, *rr = nullptr;
  double *pp = nullptr;
  using Call = std::function<int(ZARN_IMAGE *, ZARN_IMAGE *)>;
  // Each lambda fits a tool to one signature, input image first and output image second. Tools
  // without an output image ignore the second argument, and the copy swaps the two because its
  // destination comes first.
  const std::vector<std::pair<const char *, Call>> tools = {
      {"variogram", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNImageVariogram(a, b, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0); }},
      {"OMP transiogram", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNOMPImageTransiogram(a, b, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 2); }},
      {"dilation", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNImageDilate(a, b, 2, dx, dy, dy, 1, 0); }},
      {"OMP erosion", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNOMPImageErode(a, b, 2, dx, dy, dy, 2, 0, 2); }},
      {"Euclidean distance", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNImageDistanceEuclidean(a, b); }},
      {"L1 signed distance", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNImageDistanceL1Sign(a, b); }},
      {"distance by dilation", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNImageDistanceByDilation(a, b, 2, dx, dy, dy); }},
      {"pyramid reduction", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNImagePyramidReduce(a, b, 1, 1, 0, 0.5, 0.5, 0.5, 0.1); }},
      {"extraction", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNImageExtract1D(a, b, 0.5, 0.5, 0.5, 1, 0, 0, 1); }},
      {"resizing", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNResizeImage(a, b, 0, 1, 0, 1, 0, 0, 0, 0); }},
      {"labelling", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNImageGeobody26(a, b, 0, 0, 1, &inf, &sup, 0, 0, &ng); }},
      {"label vector", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNImageGeobody6Vector(a, lab, 0, 0, 1, &inf, &sup, 0, 0, &ng); }},
      {"indicator", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNOMPImageIndicator(a, b, 0, 0, 1, &inf, &sup, 0, 0, &n, 2); }},
      {"Euler number", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNImageConnectivityEulerNumber(a, 0, &n); }},
      {"size curve", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNImageMaxGeobody6SizeCurve(a, 2, 0, 1, t, k, k, k, k, 0); }},
      {"distance curve", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNImageDistanceEuclideanConnectivity6GlobalIndicatorCurve(a, 1.0, &n, &rp, &rq, &rr, 0); }},
      {"box average", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNMovingBoxAverageImage(1, 1, 1, a, b, 0, 0, 0); }},
      {"mean", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNGetImageVarValueMean(a, v); }},
      {"pdf", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNGetImageOneVarValuePdf(a, 0, &n, &rp, &pp, &ng); }},
      {"value index", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNGetImageOneVarValueIndex(a, 0, 3, ex, lab); }},
      {"missing count", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNGetImageNumberVarValueMissing(a, &n); }},
      {"explicit transform", [&](ZARN_IMAGE *a, ZARN_IMAGE *) { return ZARNTransformExplicitImageVar(a, 0, 3, ex, ey); }},
      {"copy", [&](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNCopyImage(b, a); }},
      {"to point set", [&](ZARN_IMAGE *a, ZARN_IMAGE *) {
         ZARN_POINTSET ps;
         // The point set is initialised before the call so that it can be freed below even when
         // the conversion is refused and fills nothing.
         ZARNInitPointSet(&ps);
         int rc = ZARNImageToPointSet(a, &ps);
         ZARNFreePointSet(&ps);
         return rc;
       }},
  };
  for (const Corruption &c : corruptions())
    for (const auto &tool : tools) {
      SCOPED_TRACE(std::string(c.what) + ", " + tool.first);
      // The fault is applied to the one shared image, so it has to be undone before the next tool
      // runs; otherwise faults would pile up and the codes would no longer match their cause.
      std::function<void()> undo = c.apply(&in.img);
      OutImage out;
      // This is a non-fatal check on purpose of the undo that follows: an ASSERT would leave the
      // test with the image still spoiled, and its fields would not be restored.
      EXPECT_EQ(tool.second(&in.img, &out.img), c.code);
      undo();
    }
  // The record is whole again: every tool reads it.
  for (const auto &tool : tools) {
    OutImage out;
    // A code of zero or above counts as success, so this does not require exactly 0.
    EXPECT_GE(tool.second(&in.img, &out.img), 0) << tool.first;
    // The pdf and curve tools hand arrays back through these pointers, and the caller frees them.
    // They are set to null afterwards so that the next pass does not free the same block twice.
    free(rp), free(rq), free(rr), free(pp);
    rp = rq = rr = nullptr;
    pp = nullptr;
  }
}

TEST(ImageConsistency, ToolsRefuseAFreedImage) {
  TestImage in(3, 2, 1);
  ZARNFreeImage(&in.img);
  ZARNFreeImage(&in.img);  // a second Free finds nothing
  EXPECT_EQ(in.img.grid, nullptr);
  EXPECT_EQ(in.img.nvar, 0);
  OutImage out;
  int d[1] = {1};
  real m;
  // The freed image has a null grid, so the tools answer with the same -20 as in the "no grid"
  // case above.
  EXPECT_EQ(ZARNImageDilate(&in.img, &out.img, 1, d, d, d, 1, 0), -20);
  EXPECT_EQ(ZARNGetImageVarValueMean(&in.img, &m), -20);
  EXPECT_EQ(ZARNCopyImage(&out.img, &in.img), -20);
}

}  // namespace
