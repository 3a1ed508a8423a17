// OpenMP homothety and rotation image pre-transforms: the working forms of the ranges, masked
// nodes left alone, and the serial twins' bytes for every thread form.
#include <gtest/gtest.h>

#include <math.h>

#include "omp_prepare_util.hpp"
#include "sim/omp_sim_prepare.h"

using namespace ztest;

namespace {

const real kPi = 3.14159265358979323846;
// 7 * 5 * 3 gives 105 nodes, a count that 8 threads cannot share equally.
const GridShape kGrid{7, 5, 3};

typedef int (*ImageTransform)(int, ZARN_IMAGE *, ZARN_IMAGE *, ZARN_IMAGE *, ZARN_IMAGE *,
                              ZARN_PROGRESSMONITOR *, int (*)(ZARN_PROGRESSMONITOR *));
// The serial parameter list (usage, mask, three images, monitor and its callback) with the thread
// count appended last.
typedef int (*OmpImageTransform)(int, ZARN_IMAGE *, ZARN_IMAGE *, ZARN_IMAGE *, ZARN_IMAGE *,
                                 ZARN_PROGRESSMONITOR *, int (*)(ZARN_PROGRESSMONITOR *), int);

// Image records released at the end of the test.
struct Images {
  // Owns each record that add() hands out; growth of the vector moves only the pointers, so images
  // returned earlier stay valid.
  std::vector<ZARN_IMAGE *> all;
  ZARN_IMAGE *add(const std::vector<std::string> &names) {
    all.push_back(newImage(kGrid, names));
    return all.back();
  }
  ~Images() {
    for (ZARN_IMAGE *img : all) {
      // Releases what the image holds before the record itself, which must still be readable at
      // that point.
      ZARNFreeImage(img);
      ZARNFree(img);
    }
  }
};

// Three images of the given usage with values in [lo, hi] (ranges with lo below hi), and a mask
// that leaves out every fourth node.
struct Axes {
  Images keep;
  ZARN_IMAGE *mask, *img[3];
  // Values depend only on the arguments, so two instances built alike start with identical bytes
  // and can be transformed separately and compared.
  Axes(int usage, real lo, real hi) {
    mask = keep.add({"m"});
    const int n = mask->grid->nxyz;
    for (int i = 0; i < n; i++) mask->var[i] = i % 4 == 1 ? 0.0 : 1.0;
    for (int a = 0; a < 3; a++) {
      img[a] = keep.add(usage == 2 ? std::vector<std::string>{"lo", "hi"}
                                   : std::vector<std::string>{"v"});
      for (int i = 0; i < n; i++) {
        const real u = fmod((i + 5 * a) * 0.6180339887, 1.0);
        // With u in [0, 1) the first variable stays in the lower half of the span and the second,
        // stored n values later, in the upper half, exactly half a span above. For [0.1, 10] and u
        // = 0.618 the pair is about 3.16 and 8.11.
        img[a]->var[i] = lo + (hi - lo) * 0.5 * u;
        if (usage == 2) img[a]->var[n + i] = lo + (hi - lo) * (0.5 + 0.5 * u);
      }
    }
  }
  // Covers the three images but not the mask; an image withheld from a call must therefore keep
  // its bytes too.
  std::vector<uint64_t> bits() const {
    std::vector<uint64_t> out;
    for (ZARN_IMAGE *i : img) appendImage(out, i);
    return out;
  }
};

struct Pair {
  const char *name;
  ImageTransform serial;
  OmpImageTransform omp;
  // Span of the test values; the homothety one stays above zero because its working form takes
  // logarithms.
  real lo, hi;
};

const Pair kPairs[] = {
    {"homothety", ZARNSimTransformHomothetyImage, ZARNOMPSimTransformHomothetyImage, 0.1, 10.0},
    {"rotation", ZARNSimTransformRotationImage, ZARNOMPSimTransformRotationImage, -180.0, 180.0},
};

}  // namespace

// For each usage, with and without mask, and with a NULL image among the three.
TEST(OmpPrepareTransform, EqualsTheSerialTransformsForEveryThreadCount) {
  for (const Pair &p : kPairs)
    for (int usage : {0, 1, 2, 3})
      for (bool masked : {false, true}) {
        SCOPED_TRACE(std::string(p.name) + " usage " + std::to_string(usage) +
                     (masked ? " masked" : ""));
        Axes serial(usage, p.lo, p.hi);
        const std::vector<uint64_t> before = serial.bits();
        ASSERT_EQ(p.serial(usage, masked ? serial.mask : NULL, serial.img[0], NULL, serial.img[2],
                           NULL, NULL),
                  0);
        // Usages 1 and 2 must alter the images and 0 and 3 must not, so the comparison below
        // cannot pass merely because both twins did nothing.
        if (usage == 1 || usage == 2) ASSERT_NE(serial.bits(), before);
        else ASSERT_EQ(serial.bits(), before);
        for (const ThreadForm &form : kThreadForms) {
          SCOPED_TRACE(form.name);
          // The transforms write in place, so each thread form needs fresh images.
          Axes omp(usage, p.lo, p.hi);
          int err = -1;
          underForm(form, [&] {
            err = p.omp(usage, masked ? omp.mask : NULL, omp.img[0], NULL, omp.img[2], NULL, NULL,
                        form.nth);
          });
          EXPECT_EQ(err, 0);
          EXPECT_TRUE(omp.bits() == serial.bits());
        }
      }
}

// Ranges [0.5, 2] and [-30, 60] degrees at unmasked nodes, raw bounds at masked ones.
TEST(OmpPrepareTransform, RangesTakeTheirWorkingForm) {
  for (const ThreadForm &form : kThreadForms) {
    SCOPED_TRACE(form.name);
    Images keep;
    ZARN_IMAGE *mask = keep.add({"m"}), *ratio = keep.add({"lo", "hi"}),
               *angle = keep.add({"lo", "hi"});
    const int n = mask->grid->nxyz;
    for (int i = 0; i < n; i++) {
      mask->var[i] = i % 3 == 0 ? 0.0 : 1.0;
      ratio->var[i] = 0.5;
      ratio->var[n + i] = 2.0;
      angle->var[i] = -30.0;
      angle->var[n + i] = 60.0;
    }
    int e1 = -1, e2 = -1;
    underForm(form, [&] {
      e1 = ZARNOMPSimTransformHomothetyImage(2, mask, NULL, ratio, NULL, NULL, NULL, form.nth);
      e2 = ZARNOMPSimTransformRotationImage(2, mask, NULL, NULL, angle, NULL, NULL, form.nth);
    });
    ASSERT_EQ(e1, 0);
    ASSERT_EQ(e2, 0);
    for (int i = 0; i < n; i++) {
      SCOPED_TRACE(i);
      if (i % 3 == 0) {
        EXPECT_EQ(ratio->var[i], 0.5);
        EXPECT_EQ(ratio->var[n + i], 2.0);
        EXPECT_EQ(angle->var[i], -30.0);
        EXPECT_EQ(angle->var[n + i], 60.0);
      } else {
        EXPECT_DOUBLE_EQ(ratio->var[i], log(0.5));
        // A range becomes its lower bound and its width: log(2) - log(0.5) = log(4) here, and 60 -
        // (-30) = 90 degrees, or pi / 2, for the angle.
        EXPECT_DOUBLE_EQ(ratio->var[n + i], log(4.0));
        EXPECT_DOUBLE_EQ(angle->var[i], -kPi / 6);
        EXPECT_DOUBLE_EQ(angle->var[n + i], kPi / 2);
      }
    }
  }
}

TEST(OmpPrepareTransform, ThreadCountBelowOneIsRefused) {
  Axes a(1, 1.0, 2.0);
  // Usage 1 would rewrite the values, so unchanged bytes show that the thread count is rejected
  // before anything is written.
  const std::vector<uint64_t> before = a.bits();
  for (const Pair &p : kPairs)
    EXPECT_EQ(p.omp(1, NULL, a.img[0], a.img[1], a.img[2], NULL, NULL, 0), -99) << p.name;
  EXPECT_EQ(a.bits(), before);
}
