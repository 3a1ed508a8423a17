// The connectivity pattern check (usage 3) through the serial entry point: labelled data of one
// label end up in one geobody of the realization.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/geobody.h"
#include "connectivity_fixture.hpp"

using namespace ztest;

namespace {

// Channel data on a 40 x 30 grid simulated from the channel image: two channel nodes that are
// not on one line of the channels, both labelled 1.
struct CheckRun {
  DriverRun d;
  std::vector<int> node{5 + 40 * 8, 9 + 40 * 14};

  CheckRun(int usage, int nreal) : d(40, 30, 90, 90, nreal) {
    ZARN_SIMINPUT &in = d.in();
    in.seed = 31;
    in.nneighboringNode[0] = 24;
    setConnectivity(in, 0, usage, CONNECT_FACE, categoryClasses(3), 0.001, 0.0);
    in.ndataImage = 1;
    in.dataImage = filledArray(1, ZARN_IMAGE());
    moveImage(&in.dataImage[0], newImage({40, 30, 1}, {"facies", "label"}, ZARN_MISSING_VALUE));
    for (int k : node) {
      in.dataImage[0].var[k] = 1.0;
      in.dataImage[0].var[40 * 30 + k] = 1.0;
    }
  }

  // Number of realizations in which both nodes lie in one geobody of class 1.
  int connected() {
    int ok = 0;
    for (int r = 0; r < d.out.nreal; r++) {
      std::vector<real> v = d.realization(r);
      ZARN_IMAGE img;
      ZARNInitImage(&img);
      allocImage(&img, GridShape{40, 30, 1}, {"facies"});
      for (int i = 0; i < 40 * 30; i++) img.var[i] = v[i];
      std::vector<int> body(40 * 30);
      real inf = 0.5, sup = 1.5;
      int ng = 0;
      EXPECT_EQ(ZARNImageGeobody6Vector(&img, body.data(), 0, FALSE, 1, &inf, &sup, FALSE, TRUE, &ng), 0);
      ZARNFreeImage(&img);
      ok += body[node[0]] > 0 && body[node[0]] == body[node[1]];
    }
    return ok;
  }
};

TEST(ConnectivityCheck, LabelledConnectionKeptInNineOfTenRealizations) {
  const int nreal = 10;
  CheckRun with(3, nreal);
  ASSERT_EQ(with.d.run(), 0);
  ASSERT_EQ(with.d.out.nreal, nreal);
  const int kept = with.connected();
  // the same data without the check, for the record (about 6 in 10 on average)
  CheckRun without(0, nreal);
  ASSERT_EQ(without.d.run(), 0);
  printf("labelled connection kept in %d of %d realizations with the check, %d without\n", kept, nreal,
         without.connected());
  EXPECT_GE(kept, 9);
}

}  // namespace
