// The life of the record of a refused field between calls, family by family of the entries that
// name one: the outermost call forgets what an earlier call recorded when it starts, so that a
// call that passes, or refuses without naming a field, leaves nothing to read; an entry called
// inside another keeps its caller's record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "core/refusal_site.hpp"
#include "core/zarn_core.h"
#include "refusal_field.hpp"
#include "test_images.hpp"
#include "xsim/record_counts_module_checks.h"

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

}  // namespace
