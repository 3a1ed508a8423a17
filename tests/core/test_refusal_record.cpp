// The life of the record of a refused field between calls, family by family of the entries that
// name one: the outermost call forgets what an earlier call recorded when it starts, so that a
// call that passes, or refuses without naming a field, leaves nothing to read; an entry called
// inside another keeps its caller's record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "core/refusal_site.hpp"
#include "core/zarn_core.h"
#include "neighbourhood/paths.h"
#include "neighbourhood/search_neighborhood.h"
#include "pyramid/pyramid_build.h"
#include "refusal_field.hpp"
#include "sim/sim_prepare.h"
#include "siminput/block_data.h"
#include "siminput/class_of_values.h"
#include "siminput/sim_input_ascii.h"
#include "siminput/version.h"
#include "test_images.hpp"
#include "xsim/record_counts_module_checks.h"
#include "xsim/xsim_driver.h"
#include "xsim/xsim_input.h"

namespace {

using ztest::refusalField;

// The input error of a validation of the form ZARNValidateX(..., int *error), or its result
// when it fails as a call.
int inputError(const std::function<int(int *)> &validate) {
  int error = 0;
  const int r = validate(&error);
  return r != 0 ? r : error;
}

// The records the families use: a valid image of one variable and its grid, the same image
// without grid (its grid pointer cleared), a grid of a negative nx, a valid point set and one of
// a negative nvar; and the families over them.
struct Records {
  ztest::OwnedImage image, out;
  ZARN_IMAGE gridless;
  ZARN_GRID flat;
  ZARN_POINTSET points, badPoints;
  int dx[1] = {1}, dy[1] = {0}, dz[1] = {0};
  std::vector<ztest::RefusalFamily> families;

  Records() {
    ztest::allocImage(&image.img, {3, 2, 1}, {"v"});
    for (int i = 0; i < image.img.nxyzv; i++) image.img.var[i] = i % 2;
    gridless = image.img;
    gridless.grid = nullptr;
    flat = *image.img.grid;
    flat.nx = -1;
    ZARNInitPointSet(&points);
    ztest::allocPointSet(&points, 2, {"v"});
    badPoints = points;
    badPoints.nvar = -1;
    families = {
        {"grid validation", [this] { return inputError([this](int *e) { return ZARNValidateGrid(&flat, e); }); },
         [this] { return inputError([this](int *e) { return ZARNValidateGrid(image.img.grid, e); }); },
         [] { return inputError([](int *e) { return ZARNValidateGrid(nullptr, e); }); }, -601, "nx is -1", -20},
        {"image validation",
         [this] { return inputError([this](int *e) { return ZARNValidateImage(&gridless, 0, e); }); },
         [this] { return inputError([this](int *e) { return ZARNValidateImage(&image.img, 0, e); }); },
         [] { return inputError([](int *e) { return ZARNValidateImage(nullptr, 0, e); }); }, -611,
         "grid is not set (NULL)", -20},
        {"point-set validation",
         [this] { return inputError([this](int *e) { return ZARNValidatePointSet(&badPoints, e); }); },
         [this] { return inputError([this](int *e) { return ZARNValidatePointSet(&points, e); }); },
         [] { return inputError([](int *e) { return ZARNValidatePointSet(nullptr, e); }); }, -641, "nvar is -1",
         -20},
        {"point-set location", [this] { return ZARNGetIndexInGridForPointSet(&points, &flat, nullptr, 0); },
         [this] {
           int index[2];
           return ZARNGetIndexInGridForPointSet(&points, image.img.grid, index, 1);
         },
         [this] { return ZARNGetIndexInGridForPointSet(&points, image.img.grid, nullptr, 0); }, -601, "nx is -1",
         -20},
        {"analysis tool", [this] { return dilate(&gridless, 1); }, [this] { return dilate(&image.img, 1); },
         [this] { return ZARNImageDilate(&image.img, &out.img, 1, nullptr, dy, dz, 1, FALSE); }, -20,
         "grid is not set (NULL)", -20},
        {"analysis tool with threads", [this] { return dilate(&gridless, 2); },
         [this] { return dilate(&image.img, 2); }, [this] { return dilate(&gridless, 0); }, -20,
         "grid is not set (NULL)", -99},
        {"count check of the module",
         [this] {
           ZARN_IMAGE longer = image.img;
           longer.nxyzv += 1;
           return ZARNModuleRecordCounts_zarn_image(&longer);
         },
         [this] { return ZARNModuleRecordCounts_zarn_image(&image.img); },
         [] { return ZARNModuleRecordCounts_zarn_image(nullptr); }, -626,
         "zarn_image.var holds 6 entries, fewer than nxyzv (7)", 0},
    };
  }
  ~Records() { ZARNFreePointSet(&points); }

  // The dilation of in into out by one step along x, serial (nth 1) or with nth threads; what a
  // passing one wrote is released.
  int dilate(ZARN_IMAGE *in, int nth) {
    const int e = nth == 1 ? ZARNImageDilate(in, &out.img, 1, dx, dy, dz, 1, FALSE)
                           : ZARNOMPImageDilate(in, &out.img, 1, dx, dy, dz, 1, FALSE, nth);
    ZARNFreeImage(&out.img);
    return e;
  }
};

TEST(RefusalRecord, APassingCallOrOneRefusedWithoutAFieldLeavesNothingOfAnEarlierRefusal) {
  ZARNKeepBlockSizes();
  Records r;
  for (const ztest::RefusalFamily &f : r.families) ztest::expectEachCallForgetsTheLast(f);
}

// A grid written in the text form the grid reader reads, rewound for reading.
FILE *gridText() {
  FILE *f = tmpfile();
  if (f != nullptr) {
    fputs("3 2 1\n1.0 1.0 1.0\n0.0 0.0 0.0\n", f);
    rewind(f);
  }
  return f;
}

// After a refusal that names a field under code -20, an entry that refuses without naming one
// (with -20 the most often) or that passes leaves nothing of it to read: the copy, print, reading
// and allocation of the records, the neighbourhoods, a release given NULL and the numeric tools,
// then one entry of each family of the others, the preparations of a run among them.
TEST(RefusalRecord, AnEntryThatRefusesWithoutAFieldLeavesNothingOfAnEarlierRefusal) {
  ZARNKeepBlockSizes();
  Records r;
  ZARN_GRID copy;
  ZARNInitGrid(&copy);
  char prefix[] = "";
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARN_SEARCHNEIGHBORHOODPARAMETERS snp;
  ZARNInitSearchNeighborhoodParameters(&snp);
  snp.radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
  snp.anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL;
  snp.rx = snp.ry = 1.0;
  snp.ax = snp.ay = snp.az = 1.0;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  real x[2] = {1.0, 2.0};
  int mask[6] = {0, 1, 0, 0, 0, 0}, path[1], bx, by, bz;
  real dist[6];
  // what the passing calls make, released as they return
  auto grid = [&r] { return r.image.img.grid; };
  auto withFile = [](FILE *f, const std::function<int(FILE *)> &use) {
    const int e = use(f);
    if (f != nullptr) fclose(f);
    return e;
  };
  auto mallocImage = [] {
    ZARN_IMAGE img;
    ZARNInitImage(&img);
    const int e = ZARNMallocImage(&img, 6, 1);
    ZARNFreeImage(&img);
    return e;
  };
  auto build = [&] {
    ZARN_SEARCHNEIGHBORHOOD sn;
    ZARNInitSearchNeighborhood(&sn);
    const int e = ZARNBuildSearchNeighborhood(&snp, &sn, &rc);
    ZARNFreeSearchNeighborhood(&sn);
    return e;
  };
  auto releaseX = [] {
    ZARN_XSIMINPUT in;
    ZARNInitXSimInput(&in);
    return ZARNFreeXSimInput(&in);
  };
  auto blockData = [](bool passes) {
    ZARN_BLOCKDATAASCII a;
    ZARNInitBlockDataASCII(&a);
    ZARN_BLOCKDATA b;
    ZARNInitBlockData(&b);
    const int e = ZARNBlockDataASCIIToBlockData(&a, passes ? &b : nullptr);
    ZARNFreeBlockData(&b);
    return e;
  };
  const std::function<int()> none;
  struct Bare {
    const char *name;
    std::function<int()> passes, bare;
    int bareCode;
  };
  const Bare calls[] = {
      {"copy of a grid", [&] { return ZARNCopyGrid(&copy, grid()); }, [] { return ZARNCopyGrid(nullptr, nullptr); },
       -20},
      {"print of a grid",
       [&] { return withFile(tmpfile(), [&](FILE *f) { return ZARNPrintGrid(grid(), prefix, f); }); },
       [&] { return ZARNPrintGrid(grid(), prefix, nullptr); }, -20},
      {"reading of a grid", [&] { return withFile(gridText(), [&](FILE *f) { return ZARNReadGrid(&copy, f); }); },
       [&] { return ZARNReadGrid(&copy, nullptr); }, -20},
      {"allocation of an image", mallocImage, [] { return ZARNMallocImage(nullptr, 6, 1); }, -20},
      {"building a search neighbourhood", build,
       [&] {
         ZARN_SEARCHNEIGHBORHOOD sn;
         ZARNInitSearchNeighborhood(&sn);
         return ZARNBuildSearchNeighborhood(nullptr, &sn, &rc);
       },
       -20},
      {"bound of a search neighbourhood", [&] { return ZARNSearchNeighborhoodApproxBound(&snp, &bx, &by, &bz); },
       [&] { return ZARNSearchNeighborhoodApproxBound(nullptr, &bx, &by, &bz); }, -20},
      {"release of a cross-section input", releaseX, [] { return ZARNFreeXSimInput(nullptr); }, -20},
      {"linear transform of a vector", [&] { return ZARNTransformLinearVector(x, 2, 1.0, 0.0); },
       [] { return ZARNTransformLinearVector(nullptr, 2, 1.0, 0.0); }, -20},
      // one entry of each family
      {"thread count of an OpenMP twin", [&] { return ZARNOMPTransformLinearVector(x, 2, 1.0, 0.0, 2); },
       [&] { return ZARNOMPTransformLinearVector(x, 2, 1.0, 0.0, 0); }, -99},
      {"draw", [&] { return ZARNIntRand(0, 1, &rc); }, [] { return ZARNIntRand(0, 1, nullptr); }, -20},
      {"comparison of grids", [&] { return ZARNCmpGrid(grid(), grid()); }, [&] { return ZARNCmpGrid(grid(), nullptr); },
       -20},
      {"progress monitor", [&] { return ZARNUpdateProgressMonitor0(&pm); },
       [] { return ZARNUpdateProgressMonitor0(nullptr); }, -20},
      {"reading of comments", [&] { return withFile(gridText(), ZARNSkipComments); },
       [] { return ZARNSkipComments(nullptr); }, -999},
      {"stored picture", none, [] { return ZARNImageEE(nullptr); }, -20},
      {"path", [&] { return ZARNPathRandom(1, path, &rc); }, [&] { return ZARNPathRandom(2, nullptr, &rc); }, -20},
      {"analysis tool", [&] { return ZARNDistanceEuclidean(3, 2, 1, 1.0, 1.0, 1.0, FALSE, mask, dist); },
       [&] { return ZARNDistanceEuclidean(3, 2, 1, 1.0, 1.0, 1.0, FALSE, nullptr, dist); }, -20},
      {"classes of values", none, [] { return ZARNTransformLinearClassOfValues(nullptr, 1.0, 0.0); }, -20},
      {"block data", [&] { return blockData(true); }, [&] { return blockData(false); }, -20},
      {"text form of a simulation input", none, [] { return ZARNReadSimInputASCII(nullptr, nullptr); }, -20},
      {"version line", [] { return ZARNPrintVersion(nullptr, nullptr, FALSE, 1, nullptr); },
       [] { return ZARNPrintVersion(nullptr, nullptr, FALSE, 1, nullptr); }, 0},
      {"preparation of a run", none,
       [&] {
         return ZARNSimPrepareOutput(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &pm, ZARNUpdateProgressMonitor0);
       },
       -20},
      {"preparation of a pyramid run", none,
       [] { return ZARNSimComputePyramidNvar(nullptr, nullptr, nullptr, nullptr, nullptr); }, -20},
      {"preparation of a cross-section run", none,
       [&] {
         return ZARNXSimPrepareOutput(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &pm,
                                      ZARNUpdateProgressMonitor0);
       },
       -41},
  };
  for (const Bare &c : calls) {
    ztest::expectEachCallForgetsTheLast({c.name, [&r] { return r.dilate(&r.gridless, 1); }, c.passes, c.bare, -20,
                                         "grid is not set (NULL)", c.bareCode});
  }
}

TEST(RefusalRecord, AnEntryCalledInsideAnotherKeepsItsCallersRecord) {
  ZARNKeepBlockSizes();
  Records r;
  for (const ztest::RefusalFamily &f : r.families) {
    SCOPED_TRACE(f.name);
    {
      // the body of an entry under way, whose check refused
      zarn::detail::RefusalCall outer;
      zarn::detail::refuse(-7, "simImage.grid", zarn::detail::kNotSet);
      EXPECT_EQ(f.passes(), 0);
      EXPECT_EQ(f.bare(), f.bareCode);
      EXPECT_EQ(refusalField(-7), "simImage.grid is not set (NULL)") << "a nested call forgot its caller's refusal";
      // a nested refusal is the caller's to give: it is what the record then holds
      EXPECT_EQ(f.refused(), f.code);
      EXPECT_EQ(refusalField(f.code), f.field);
    }
    EXPECT_EQ(refusalField(f.code), f.field) << "the record outlives the call";
    EXPECT_EQ(f.passes(), 0);
    EXPECT_EQ(refusalField(f.code), "<none>");
  }
}

// An entry that a run calls on another thread of its team (a draw of the node core) is the
// outermost call on that thread: it forgets that thread's record, and the caller's record, on the
// run's thread, is kept; the same entry on the run's own thread is nested and keeps it too.
TEST(RefusalRecord, AnEntryCalledOnAnotherThreadLeavesTheCallersRecord) {
  ZARNKeepBlockSizes();
  Records r;
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  zarn::detail::RefusalCall run;
  zarn::detail::refuse(-20, "simImage", zarn::detail::kNotSet);
  std::string before, after;
  int bare = 0;
  std::thread other([&] {
    EXPECT_EQ(r.dilate(&r.gridless, 1), -20);
    before = refusalField(-20);
    bare = ZARNIntRand(0, 1, nullptr);
    after = refusalField(-20);
  });
  other.join();
  EXPECT_EQ(before, "grid is not set (NULL)");
  EXPECT_EQ(bare, -20);
  EXPECT_EQ(after, "<none>") << "the other thread's outermost call kept an earlier refusal there";
  EXPECT_EQ(refusalField(-20), "simImage is not set (NULL)") << "a call on another thread touched the caller's record";
  EXPECT_EQ(ZARNIntRand(0, 1, &rc), 0);
  EXPECT_EQ(ZARNIntRand(0, 1, nullptr), -20);
  EXPECT_EQ(refusalField(-20), "simImage is not set (NULL)") << "a nested call on the run's thread forgot its record";
}

}  // namespace
