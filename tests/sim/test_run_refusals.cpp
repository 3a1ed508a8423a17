// The refusals a run makes after its validation passed, against the training images or the
// data it meets, name the field of the input they tested, through the serial and the OpenMP
// entry points; a passing run afterwards leaves nothing to read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "connectivity_fixture.hpp"
#include "constraint_fixture.hpp"
#include "driver_fixture.hpp"
#include "refusal_field.hpp"

using namespace ztest;

namespace {

// Runs a table of deliberately spoiled inputs and checks both the return code and the text that
// names the offending field. Each row supplies a function that alters a fresh driver input, the
// codes expected from the two entry points, and the expected message. The test loop first requires
// validation to accept the spoiled input, so the refusal can only come from the run itself. It
// then runs serially or with a thread count, reads the message for the returned code, and finishes
// with an unspoiled run.
struct Case {
  const char *what;
  std::function<void(DriverRun &)> spoil;
  // They can differ: the first row expects 0 from the serial run and -3075 from the OpenMP one.
  int serial, omp;    // the codes of ZARNSim and ZARNOMPSim
  const char *field;  // what the refusal names
};

// The channel image of 20 x 20 with facies 0, 1 and 2; a 12 x 10 grid.
const Case kCases[] = {
    {"a block target no block of the training image comes near",
     [](DriverRun &d) {
       // block means of the training image near 0, one node of facies 2
       ZARN_IMAGE &ti = d.in().trainImage[0];
       // Node 210 is (10, 10) in the 20 x 20 image. A 4 x 4 block holding it averages 2 / 16 =
       // 0.125, far from the target 2, yet the single 2 keeps that target inside the range of
       // values, so the range refusal -3073 does not apply.
       for (int i = 0; i < ti.nxyzv; i++) ti.var[i] = i == 210 ? 2.0 : 0.0;
       blockData(d.in(), 0, {{box(0, 4, 0, 4), 2.0, 0.05}});
     },
     0, -3075,
     "blockData[0].value[0] is 2, a mean that no block of its shape in trainImage[0] comes near"},
    {"a block target beyond the training values",
     [](DriverRun &d) { blockData(d.in(), 0, {{box(0, 2, 0, 2), 0.5, 0.1}, {box(3, 5, 3, 5), 2.5, 0.1}}); }, -3073,
     -3073,
     "blockData[0].value[1] is 2.5, beyond the range [0, 2] of the training images' values of variable \"facies\""},
    {"a block holding a node twice",
     [](DriverRun &d) {
       std::vector<std::array<int, 3>> nodes = box(0, 2, 0, 2);
       // The 2 x 2 box fills entries 0 to 3 and already contains (1, 0, 0), so the repeat lands at
       // entry 4, the index the message gives.
       nodes.push_back({1, 0, 0});
       blockData(d.in(), 0, {{nodes, 0.5, 0.1}});
     },
     -3068, -3068,
     "blockData[0].ix[0][4] is 1, with iy[0][4] 0 and iz[0][4] 0: node (1, 0, 0), which block 0 holds more than once"},
    {"probability classes that miss a training value",
     [](DriverRun &d) { globalConstraint(d.in(), 0, classesOf({{{-0.5, 0.5}}, {{0.5, 1.5}}}), {0.5, 0.5}, 4, 0.02); },
     -1928, -1928,
     "softProbability[0].classOfValues holds no class of the value 2 of variable \"facies\" in trainImage[0], at node "
     "(18, 3, 0)"},
    {"probability classes that miss a datum",
     [](DriverRun &d) {
       d.dataImage({{5, 2.0}});
       globalConstraint(d.in(), 0, classesOf({{{0.5, 1.5}}, {{-0.5, 0.5}}}), {0.5, 0.5}, 4, 0.02);
       // Without the 2s the image passes its own class check (-1928), leaving the datum at node 5
       // as the only value without a class.
       for (int i = 0; i < d.in().trainImage[0].nxyzv; i++)
         if (d.in().trainImage[0].var[i] == 2.0) d.in().trainImage[0].var[i] = 0.0;
     },
     -1929, -1929,
     "softProbability[0].classOfValues holds no class of the value 2 of variable \"facies\" informed in the simulation "
     "grid, at node (5, 0, 0)"},
    {"a class the training image lacks under rejection first",
     [](DriverRun &d) {
       localConstraint(d.in(), 0, 3, classesOf({{{-0.5, 2.5}}, {{2.5, 3.5}}}),
                       [](int, int k) { return k == 0 ? 0.9 : 0.1; });
       d.in().softProbability[0].rejectionMode = 0;
     },
     -2000, -2000,
     "softProbability[0].classOfValues holds class 1, of proportion 0 in trainImage[0], below 1e-10, by which "
     "rejectionMode 0 divides"},
    {"a connectivity label on a node without datum",
     [](DriverRun &d) {
       setConnectivity(d.in(), 0, 1, CONNECT_FACE, categoryClasses(3));
       ZARN_SIMINPUT &in = d.in();
       in.ndataImage = 1;
       in.dataImage = filledArray(1, ZARN_IMAGE());
       moveImage(&in.dataImage[0], newImage({12, 10, 1}, {"facies", "label"}, ZARN_MISSING_VALUE));
       in.dataImage[0].var[3] = 1.0;
       in.dataImage[0].var[120 + 3] = 1.0;
       // Variable 1 starts at 12 * 10 = 120, and 14 = 1 * 12 + 2 is node (2, 1, 0). Node 3 has
       // both a datum and a label, so only this label stands alone.
       in.dataImage[0].var[120 + 14] = 1.0;
     },
     -181, -181,
     "connectivity[0].varName is \"label\", whose label 1 at node (2, 1, 0) comes with no datum of variable "
     "\"facies\""},
};

}  // namespace

TEST(RunRefusals, NameTheFieldTheRunTested) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    for (int nth : {0, 1, 3}) {
      SCOPED_TRACE(nth);
      DriverRun d(12, 10, 20, 20);
      c.spoil(d);
      // Starting from -1 shows that validation itself wrote the 0.
      int inputError = -1;
      ASSERT_EQ(ZARNValidateSimInput(&d.in(), &d.pm, silent, &inputError), 0);
      ASSERT_EQ(inputError, 0);
      const int code = nth == 0 ? d.run() : ZARNOMPSim(&d.in(), &d.out, &d.pm, silent, nth);
      ASSERT_EQ(code, nth == 0 ? c.serial : c.omp);
      // A row whose expected code is 0 must leave no message.
      EXPECT_EQ(refusalField(code), code != 0 ? std::string(c.field) : "<none>");
      DriverRun plain(12, 10, 20, 20);
      ASSERT_EQ(plain.run(), 0);
      // Asks with the earlier code, so a message surviving the passing run would show up here.
      EXPECT_EQ(refusalField(code), "<none>");
    }
  }
}
