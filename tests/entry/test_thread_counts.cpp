// Every OpenMP form of the library refuses a thread count outside 1 .. 1024 with its code before
// the runtime is asked for a team: one table over all of them, checked against the headers so
// that a new form cannot be left out.
#include <gtest/gtest.h>
#include <ctype.h>
#include <limits.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "core/zarn_core.h"
#include "neighbourhood/zarn_neighbourhood.h"
#include "pyramid/zarn_pyramid.h"
#include "entry/zarn_entry.h"
#include "sim/zarn_sim.h"
#include "siminput/sim_input_validate.h"
#include "test_images.hpp"
#include "xsim/zarn_xsim.h"

namespace {

// Calls OpenMP entry points with thread counts outside the accepted range and compares each return
// value with the code expected for that entry point. A table built by allForms pairs a name and an
// expected code with a closure that takes only the thread count, so one loop can drive functions
// of very different signatures. Another test scans the headers for declared names and compares
// them with the table in both directions. The two kernel forms stay outside the table and have a
// test of their own. Calls made within one test share one Records object, so a refused call has to
// leave it unchanged for the next.
struct Form {
  const char *name;  // without the ZARNOMP prefix
  int code;
  std::function<int(int)> call;  // the form with nth; the other arguments as little as it needs
};

// The values sit on both sides of the range: 0 is the nearest count below it and 1025 the nearest
// above. INT_MIN and INT_MAX are the ends of int, where arithmetic on the count before the check
// could overflow. For a form with code -99, the first three expect -99 and the other four expect
// -98.
const int kBadCounts[] = {0, -1, INT_MIN, 1025, 2000, 1 << 20, INT_MAX};

// The code of a refused count: the forms that answer a count below 1 with -99 answer one above
// 1024 with -98, whose text names the limit; the other forms keep one code for both.
int refusal(const Form &f, int nth) { return f.code == -99 && nth > 1024 ? -98 : f.code; }

// Records the forms need to reach their thread-count check; all of them empty.
struct Records {
  ZARN_IMAGE *none = nullptr;
  // The same input goes to the validator, the simulators and the pyramid forms in turn. A form
  // that filled it in before refusing would change what later entries see, and the first test
  // looks at it again after the loop.
  ZARN_SIMINPUT simInput;
  ZARN_SIMOUTPUT simOutput;
  ZARN_XSIMINPUT xSimInput;
  ZARN_XSUBSIMINPUT xSub;
  ZARN_XSECTIONPARAMETERS xsp;
  // The validators receive this monitor with ZARNUpdateProgressMonitor0 as the update function,
  // while simulators such as Sim receive it with a null one.
  ZARN_PROGRESSMONITOR pm;
  // Serves two groups of forms: it is the level image of the single-level and conditioned pyramid
  // simulators, and the input image of the lag statistics. Both groups examine their image before
  // the thread count, so a null image would end in a different refusal.
  ztest::OwnedImage lagImage;
  // Starts at a value other than 0 so that the later check for 0 proves a validator wrote to it.
  // Had it started at 0, a validator that never touched it would pass as well.
  int error = 7;
  // The records are plain library structs, so each one needs its init function before its address
  // goes to a form. Without that, a form that looks at the input before the count would read
  // indeterminate pointers.
  Records() {
    ZARNInitSimInput(&simInput);
    ZARNInitSimOutput(&simOutput);
    ZARNInitXSimInput(&xSimInput);
    ZARNInitXSubSimInput(&xSub);
    ZARNInitXSectionParameters(&xsp);
    ZARNInitProgressMonitor(&pm);
    // Three cells along x and one variable are enough for the forms that check an image first. The
    // lag statistics need a real grid to accept their request, and the level simulators need a
    // variable count that agrees with nothing being skipped.
    ztest::allocImage(&lagImage.img, ztest::GridShape{3, 1, 1}, 1);
    ztest::fillIndexValues(&lagImage.img);
  }
};

// The lag statistics share one signature.
using LagForm = int (*)(ZARN_IMAGE *, ZARN_IMAGE *, int, int, int, int, int, int, int, int, int, int, BOOLEAN, int);

// An OpenMP single-level simulator on the empty records and a level image, every array NULL.
template <class Level>
int singleLevel(Level level, Records &r, int nth) {
  // Level is deduced from the function passed in, so the long parameter list need not be spelled
  // out. Each nullptr converts to whichever pointer type stands at its position, and a literal 0
  // fits an integer or a real. The position of every argument still matters: a parameter added to
  // the simulator breaks this call at compile time.
  return level(&r.simInput, nullptr, &r.lagImage.img, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, 0, 0, nullptr, FALSE, nullptr, nullptr, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, 0,
               nullptr, 0, nullptr, &r.pm, nullptr, nth);
}

// An OpenMP level simulator conditioned to the coarser level on the empty records, the level
// image standing for both levels, every array NULL.
template <class Level>
int condToCoarse(Level level, Records &r, int nth) {
  // One image fills both level positions, so the checks made on the two levels see the same grid
  // and the same single variable.
  ZARN_IMAGE *img = &r.lagImage.img;
  // The image appears as the third argument and again further on, after the group 1, 1, 1, 0, 0,
  // 0. These are the only non-null images in the call. If either were null, the checks that come
  // before the thread count could not be passed.
  return level(&r.simInput, nullptr, img, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
               0, nullptr, FALSE, nullptr, nullptr, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 0, 0, 0, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, img, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, FALSE, nullptr, 0, nullptr, 0, nullptr, &r.pm, nullptr, nth);
}

// The same for a simulator conditioned to the finer level.
template <class Level>
int condToFine(Level level, Records &r, int nth) {
  // As in condToCoarse, one image stands for both levels. The helper is separate because the
  // argument list differs in length and order, so the two families cannot share a call.
  ZARN_IMAGE *img = &r.lagImage.img;
  return level(&r.simInput, nullptr, img, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0, 0,
               nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, 1, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, img,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE,
               nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               FALSE, nullptr, 0, nullptr, 0, nullptr, &r.pm, nullptr, nth);
}

// The all-levels pyramid simulators share one signature; they check the thread count right
// after the input.
using AllLevels = decltype(&ZARNOMPSimPyramidAllLevelOneByOne);
// Unlike the helpers above, this one is not a template: AllLevels is taken from one simulator, and
// the variant with a variable transform converts to it only if its signature is identical. If the
// two signatures drift apart, the table stops compiling.
int allLevels(AllLevels level, Records &r, int nth) {
  // No level image is passed here, because these simulators look at the count before any level
  // data. The input record and the progress monitor are the only real objects in the call.
  return level(&r.simInput, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
               nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, 0, nullptr,
               &r.pm, nullptr, nth);
}

// Builds the table in three steps: a literal list for forms with their own signatures, then loops
// over families that share a signature, then the lag statistics. Many closures refer to r, and
// some calls write through it, so the Records object must outlive the returned vector.
std::vector<Form> allForms(Records &r) {
  ZARN_IMAGE *none = nullptr;
  std::vector<Form> f = {
      // core
      {"RandomizeWeightedListOfInt", -99,
       [](int n) { return ZARNOMPRandomizeWeightedListOfInt(0, nullptr, nullptr, nullptr, n); }},
      {"TransformLinearImageVar", -99, [&](int n) { return ZARNOMPTransformLinearImageVar(none, 0, 1, 0, n); }},
      {"TransformExplicitImageVar", -99,
       [&](int n) { return ZARNOMPTransformExplicitImageVar(none, 0, 1, nullptr, nullptr, n); }},
      {"GetImageOneVarValueIndex", -99,
       [&](int n) { return ZARNOMPGetImageOneVarValueIndex(none, 0, 1, nullptr, nullptr, n); }},
      {"TransformLinearVector", -99, [](int n) { return ZARNOMPTransformLinearVector(nullptr, 5, 1, 0, n); }},
      {"TransformExplicitVector", -99,
       [](int n) { return ZARNOMPTransformExplicitVector(nullptr, 5, 1, nullptr, nullptr, n); }},
      // analysis
      {"ImageDistanceEuclidean", -3, [&](int n) { return ZARNOMPImageDistanceEuclidean(none, none, n); }},
      {"ImageDistanceL1", -3, [&](int n) { return ZARNOMPImageDistanceL1(none, none, n); }},
      {"ImageDistanceEuclideanSign", -3, [&](int n) { return ZARNOMPImageDistanceEuclideanSign(none, none, n); }},
      {"ImageDistanceL1Sign", -3, [&](int n) { return ZARNOMPImageDistanceL1Sign(none, none, n); }},
      {"MovingBoxSum", -99,
       [](int n) {
         return ZARNOMPMovingBoxSum(1, 1, 1, 1, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0.8, n);
       }},
      {"MovingBoxAverageImage", -99,
       [&](int n) { return ZARNOMPMovingBoxAverageImage(1, 1, 1, none, none, FALSE, 0, FALSE, n); }},
      {"ComputeVariogramRangeApprox", -3,
       [](int n) {
         // The value array and the three result variables are real storage that lives for one
         // call. The array holds one element to match the 1 x 1 x 1 grid passed with it.
         real v[1] = {0}, rx, ry, rz;
         return ZARNOMPComputeVariogramRangeApprox(1, 1, 1, v, 0.05, &rx, &ry, &rz, n);
       }},
      {"PyramidReduce", -99,
       [](int n) {
         return ZARNOMPPyramidReduce(nullptr, 1, 1, 1, 2, 2, 2, nullptr, nullptr, nullptr, 0, 0, 0, 1, 1, 1, nullptr,
                                     nullptr, 0, n);
       }},
      {"PyramidExpand", -99,
       [](int n) {
         return ZARNOMPPyramidExpand(nullptr, 1, 1, 1, 2, 2, 2, nullptr, nullptr, nullptr, 2, 2, 2, nullptr, nullptr, 0,
                                     n);
       }},
      {"ImageIndicator", -99,
       [&](int n) { return ZARNOMPImageIndicator(none, none, 0, 0, 1, nullptr, nullptr, 0, 0, nullptr, n); }},
      {"DistanceEuclidean", -3,
       [](int n) { return ZARNOMPDistanceEuclidean(1, 1, 1, 1, 1, 1, 1, nullptr, nullptr, n); }},
      {"UpdateTransitionMatrix", -3,
       [](int n) { return ZARNOMPUpdateTransitionMatrix(1, 1, 1, nullptr, nullptr, 1, 1, 1, n); }},
      {"GetImageOneVarNewValueIndexOrder", -9,
       [](int n) {
         // With code -9, refusal returns -9 for 0 and for 1025 alike, because only entries with
         // code -99 switch to another code above 1024.
         return ZARNOMPGetImageOneVarNewValueIndexOrder(1, 1, 1, 1, nullptr, nullptr, nullptr, 1, 1, 1, n);
       }},
      {"GetNImageOneVarNewValueIndexOrder", -9,
       [](int n) {
         return ZARNOMPGetNImageOneVarNewValueIndexOrder(1, nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr, 1,
                                                         1, 1, n);
       }},
      {"ImagePyramidReduce", -99,
       [&](int n) { return ZARNOMPImagePyramidReduce(none, none, 2, 2, 2, -1, -1, -1, 0, n); }},
      {"ImagePyramidExpand", -99,
       [&](int n) { return ZARNOMPImagePyramidExpand(none, none, 2, 2, 2, -1, -1, -1, 0, n); }},
      {"KMeans", -3,
       [](int n) {
         return ZARNOMPKMeans(1, 1, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1,
                              1, 0, nullptr, n);
       }},
      {"ImageDilate", -99,
       [&](int n) { return ZARNOMPImageDilate(none, none, 1, nullptr, nullptr, nullptr, 1, 0, n); }},
      {"ImageErode", -99, [&](int n) { return ZARNOMPImageErode(none, none, 1, nullptr, nullptr, nullptr, 1, 0, n); }},
      {"ImageConnectivityGlobalIndicator", -3,
       [&](int n) { return ZARNOMPImageConnectivityGlobalIndicator(none, 0, nullptr, nullptr, nullptr, nullptr, n); }},
      {"ImageConnectivityEulerNumber", -3,
       [&](int n) { return ZARNOMPImageConnectivityEulerNumber(none, 0, nullptr, n); }},
      // neighbourhood
      {"MovingSearchNeighborhoodAverageImage", -99,
       [&](int n) { return ZARNOMPMovingSearchNeighborhoodAverageImage(nullptr, none, none, FALSE, 0, FALSE, n); }},
      // siminput
      {"ValidateSimInput", -99,
       [&](int n) { return ZARNOMPValidateSimInput(&r.simInput, &r.pm, ZARNUpdateProgressMonitor0, &r.error, n); }},
      // sim
      {"SimPrepareData", -99,
       [](int n) {
         // With all arrays null, the call can return a code only if the count is tested before an
         // array is read. A form that touched its data first would crash the test rather than fail
         // one comparison.
         return ZARNOMPSimPrepareData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, n);
       }},
      {"SimPrepareBlockData", -99,
       [](int n) {
         return ZARNOMPSimPrepareBlockData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                           nullptr, nullptr, n);
       }},
      {"SimPrepareSoftProbability", -99,
       [](int n) {
         return ZARNOMPSimPrepareSoftProbability(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n);
       }},
      {"SimTransformHomothetyImage", -99,
       [](int n) {
         return ZARNOMPSimTransformHomothetyImage(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n);
       }},
      {"SimTransformRotationImage", -99,
       [](int n) {
         return ZARNOMPSimTransformRotationImage(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n);
       }},
      {"SimStandard", -99,
       [&](int n) { return ZARNOMPSimStandard(&r.simInput, &r.simOutput, nullptr, &r.pm, nullptr, n); }},
      {"Sim", -99, [&](int n) { return ZARNOMPSim(&r.simInput, &r.simOutput, &r.pm, nullptr, n); }},
      // pyramid
      {"SimComputePyramid", -99,
       [](int n) {
         return ZARNOMPSimComputePyramid(
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, n);
       }},
      {"SimComputePyramidInitialSim", -99,
       [](int n) {
         return ZARNOMPSimComputePyramidInitialSim(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n);
       }},
      // xsim
      {"ValidateXSimInput", -99,
       [&](int n) { return ZARNOMPValidateXSimInput(&r.xSimInput, &r.pm, ZARNUpdateProgressMonitor0, &r.error, n); }},
      {"ValidateXSubSimInput", -99,
       [&](int n) {
         // This validator takes two records, the sub-simulation input and the section input it
         // belongs with, and both are in their initial state. It reports through the same error
         // variable as the other validators.
         return ZARNOMPValidateXSubSimInput(&r.xSub, &r.xSimInput, &r.pm, ZARNUpdateProgressMonitor0, &r.error, n);
       }},
      {"XSimComputeXSectionPath", -99,
       [&](int n) { return ZARNOMPXSimComputeXSectionPath(&r.xsp, &r.xSimInput, nullptr, &r.pm, nullptr, n); }},
      {"XSim", -99, [&](int n) { return ZARNOMPXSim(&r.xSimInput, nullptr, &r.pm, nullptr, n); }},
      // the single-level pyramid simulators check their skip counts first: a level image of one
      // variable with none skipped reaches the count
      {"SimPyramidSingleLevel", -99, [&](int n) { return singleLevel(ZARNOMPSimPyramidSingleLevel, r, n); }},
      {"SimPyramidSingleLevelWithVariableTransform", -99,
       [&](int n) { return singleLevel(ZARNOMPSimPyramidSingleLevelWithVariableTransform, r, n); }},
      // so do the conditioned ones, for both levels
      {"SimPyramidLevelCondToCoarse", -99,
       [&](int n) { return condToCoarse(ZARNOMPSimPyramidLevelCondToCoarse, r, n); }},
      {"SimPyramidLevelCondToCoarseWithVariableTransform", -99,
       [&](int n) { return condToCoarse(ZARNOMPSimPyramidLevelCondToCoarseWithVariableTransform, r, n); }},
      {"SimPyramidLevelCondToFine", -99, [&](int n) { return condToFine(ZARNOMPSimPyramidLevelCondToFine, r, n); }},
      {"SimPyramidLevelCondToFineWithVariableTransform", -99,
       [&](int n) { return condToFine(ZARNOMPSimPyramidLevelCondToFineWithVariableTransform, r, n); }},
      {"SimPyramidAllLevelOneByOne", -99, [&](int n) { return allLevels(ZARNOMPSimPyramidAllLevelOneByOne, r, n); }},
      {"SimPyramidAllLevelOneByOneWithVariableTransform", -99,
       [&](int n) { return allLevels(ZARNOMPSimPyramidAllLevelOneByOneWithVariableTransform, r, n); }},
      {"XSimCore", -99, [&](int n) { return ZARNOMPXSimCore(&r.xSimInput, nullptr, nullptr, &r.pm, nullptr, n); }},
      {"SimPyramid", -99,
       [&](int n) { return ZARNOMPSimPyramid(&r.simInput, &r.simOutput, nullptr, &r.pm, nullptr, n); }},
  };
  // The distance-based path builders share one signature each for the two forms.
  using PathForm = int (*)(int, int *, int *, int, int, int, int, real, real, real, real, ZARN_RANDCONTEXT *, int);
  using PathPowForm =
      int (*)(int, int *, int *, int, int, int, int, real, real, real, real, real, ZARN_RANDCONTEXT *, int);
  // Storing the functions under one pointer type lets the compiler check that each has exactly
  // this signature. The names are string literals, so the pointers copied into the table stay
  // valid after this local array is gone.
  const std::pair<const char *, PathForm> paths[] = {
      {"PathDistancePdfRandom", ZARNOMPPathDistancePdfRandom},
      {"PathDistanceSortRandom", ZARNOMPPathDistanceSortRandom},
      {"VectorPathDistancePdfRandom", ZARNOMPVectorPathDistancePdfRandom},
      {"VectorPathDistanceSortRandom", ZARNOMPVectorPathDistanceSortRandom}};
  for (const auto &p : paths) {
    // The pointer is copied into a local so that the closure can hold it by value. Capturing p by
    // reference would leave the closure pointing into an array that ends with this function.
    PathForm fn = p.second;
    f.push_back({p.first, -99, [fn](int n) { return fn(0, nullptr, nullptr, 1, 1, 1, 1, 1, 1, 1, 0, nullptr, n); }});
  }
  // These forms take one more real than the group above, hence a separate pointer type and a call
  // with one more 1 before the 0.
  const std::pair<const char *, PathPowForm> powPaths[] = {
      {"PathDistanceSumPdfRandom", ZARNOMPPathDistanceSumPdfRandom},
      {"PathDistanceSumSortRandom", ZARNOMPPathDistanceSumSortRandom},
      {"VectorPathDistanceSumPdfRandom", ZARNOMPVectorPathDistanceSumPdfRandom},
      {"VectorPathDistanceSumSortRandom", ZARNOMPVectorPathDistanceSumSortRandom}};
  for (const auto &p : powPaths) {
    PathPowForm fn = p.second;
    f.push_back({p.first, -99, [fn](int n) { return fn(0, nullptr, nullptr, 1, 1, 1, 1, 1, 1, 1, 1, 0, nullptr, n); }});
  }
  // The curves over thresholds keep per-thread work arrays.
  using DistanceCurve = int (*)(ZARN_IMAGE *, real, int *, real **, real **, real **, BOOLEAN, int);
  // The table varies two things, the distance (Euclidean or L1) and the connectivity (6, 18 or
  // 26), which gives six entries. All of them keep code -3 on both sides of the range.
  const std::pair<const char *, DistanceCurve> distanceCurves[] = {
      {"ImageDistanceEuclideanConnectivity6GlobalIndicatorCurve",
       ZARNOMPImageDistanceEuclideanConnectivity6GlobalIndicatorCurve},
      {"ImageDistanceEuclideanConnectivity18GlobalIndicatorCurve",
       ZARNOMPImageDistanceEuclideanConnectivity18GlobalIndicatorCurve},
      {"ImageDistanceEuclideanConnectivity26GlobalIndicatorCurve",
       ZARNOMPImageDistanceEuclideanConnectivity26GlobalIndicatorCurve},
      {"ImageDistanceL1Connectivity6GlobalIndicatorCurve", ZARNOMPImageDistanceL1Connectivity6GlobalIndicatorCurve},
      {"ImageDistanceL1Connectivity18GlobalIndicatorCurve", ZARNOMPImageDistanceL1Connectivity18GlobalIndicatorCurve},
      {"ImageDistanceL1Connectivity26GlobalIndicatorCurve", ZARNOMPImageDistanceL1Connectivity26GlobalIndicatorCurve}};
  for (const auto &c : distanceCurves) {
    DistanceCurve fn = c.second;
    // The image and the output pointers are null, so the refusal has to come before the image is
    // read or a result array is allocated.
    f.push_back({c.first, -3, [fn](int n) { return fn(nullptr, 1, nullptr, nullptr, nullptr, nullptr, 0, n); }});
  }
  using IndicatorCurve = int (*)(ZARN_IMAGE *, int, real, real, real *, real *, real *, BOOLEAN, int);
  const std::pair<const char *, IndicatorCurve> indicatorCurves[] = {
      {"ImageConnectivity6GlobalIndicatorCurve", ZARNOMPImageConnectivity6GlobalIndicatorCurve},
      {"ImageConnectivity18GlobalIndicatorCurve", ZARNOMPImageConnectivity18GlobalIndicatorCurve},
      {"ImageConnectivity26GlobalIndicatorCurve", ZARNOMPImageConnectivity26GlobalIndicatorCurve}};
  for (const auto &c : indicatorCurves) {
    IndicatorCurve fn = c.second;
    f.push_back({c.first, -3, [fn](int n) { return fn(nullptr, 1, 0, 1, nullptr, nullptr, nullptr, 0, n); }});
  }
  // Stands alone because its name and signature do not belong to a family of three: it is added
  // directly, with the same arguments as the indicator curves above.
  f.push_back({"ImageConnectivity6EulerNumberCurve", -3, [](int n) {
                 return ZARNOMPImageConnectivity6EulerNumberCurve(nullptr, 1, 0, 1, nullptr, nullptr, nullptr, 0, n);
               }});
  using SizeCurve = int (*)(ZARN_IMAGE *, int, real, real, real *, int *, int *, int *, int *, BOOLEAN, int);
  const std::pair<const char *, SizeCurve> sizeCurves[] = {
      {"ImageMaxGeobody6SizeCurve", ZARNOMPImageMaxGeobody6SizeCurve},
      {"ImageMaxGeobody18SizeCurve", ZARNOMPImageMaxGeobody18SizeCurve},
      {"ImageMaxGeobody26SizeCurve", ZARNOMPImageMaxGeobody26SizeCurve}};
  for (const auto &c : sizeCurves) {
    SizeCurve fn = c.second;
    // Nine arguments precede the count here, with five null output pointers in place of the three
    // used by the indicator curves. The threshold count 1 and the bounds 0 and 1 stay the same.
    f.push_back(
        {c.first, -3, [fn](int n) { return fn(nullptr, 1, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, n); }});
  }
  // The lag statistics check their request first: a valid image and lags.
  const std::pair<const char *, LagForm> lags[] = {{"ImageVariogram", ZARNOMPImageVariogram},
                                                   {"ImageCovariance", ZARNOMPImageCovariance},
                                                   {"ImageCovarianceNotCentred", ZARNOMPImageCovarianceNotCentred},
                                                   {"ImageCorrelogram", ZARNOMPImageCorrelogram},
                                                   {"ImageTransiogram", ZARNOMPImageTransiogram},
                                                   {"ImageConnectivityFunction0", ZARNOMPImageConnectivityFunction0},
                                                   {"ImageConnectivityFunction1", ZARNOMPImageConnectivityFunction1},
                                                   {"ImageConnectivityFunction2", ZARNOMPImageConnectivityFunction2}};
  for (const auto &l : lags) {
    LagForm fn = l.second;
    // The closure keeps this address by value, but the image itself belongs to r, so the table is
    // usable only while r exists.
    ZARN_IMAGE *in = &r.lagImage.img;
    // Each call gets a fresh output image, so nothing one statistic might leave there reaches the
    // next. These entries carry -99, so a count of 1025 is expected to give -98.
    f.push_back({l.first, -99, [fn, in](int n) {
                   ztest::OwnedImage out;
                   return fn(in, &out.img, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, FALSE, n);
                 }});
  }
  return f;
}

// The names of the OpenMP forms declared in the public headers of the library's folders.
std::set<std::string> declaredForms() {
  namespace fs = std::filesystem;
  // Three steps up from this source file, through tests/entry and tests, lead to the library root.
  // The path is fixed at compile time, so the test needs the source tree to be present at that
  // place when it runs.
  const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
  // The match is literal: a declaration counts only if it has these words on one line with single
  // spaces and returns int. A form declared in another layout would not be found by the scan.
  const std::string decl = "ZARN_API int ZARNOMP";
  std::set<std::string> names;
  for (const auto &dir : fs::directory_iterator(root)) {
    const std::string folder = dir.path().filename().string();
    // Leaves out folders that are not part of the library. The rfind call with position 0 tests
    // for a prefix, so build and build-debug are both skipped, and the last test drops hidden
    // folders such as .git.
    if (!dir.is_directory() || folder == "tests" || folder == "bench" || folder == "fuzz" || folder == "examples" ||
        folder.rfind("build", 0) == 0 || folder[0] == '.')
      continue;
    // Looks only at files directly inside each folder. A header placed in a deeper folder would
    // not be read.
    for (const auto &file : fs::directory_iterator(dir.path())) {
      if (file.path().extension() != ".h") continue;
      std::ifstream in(file.path());
      // The whole header is read at once so that find can run over it. The extra parentheses
      // around the first iterator keep the line from being parsed as a function declaration.
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (size_t at = text.find(decl); at != std::string::npos; at = text.find(decl, at + 1)) {
        size_t end = at + decl.size();
        while (end < text.size() && (isalnum((unsigned char)text[end]) || text[end] == '_')) end++;
        // The name is what lies between the fixed text and the first character that cannot belong
        // to an identifier. For "ZARN_API int ZARNOMPSim(" found at 0, the fixed text is 20
        // characters long, end stops at 23, and "Sim" is stored.
        names.insert(text.substr(at + decl.size(), end - at - decl.size()));
      }
    }
  }
  return names;
}

// The two kernel forms, which need a simulation input to reach their check.
const char *const kKernelForms[] = {"SimOneReal", "SimOneRealWithVariableTransform"};

// Runs the table against the bad counts on a single Records object, then inspects that object.
// Checking it after the loop covers all the calls together, so a failure there does not say which
// form caused it.
TEST(EveryOmpForm, RefusesCountsOutsideOneTo1024WithItsCode) {
  Records r;
  for (const Form &f : allForms(r))
    for (int nth : kBadCounts) EXPECT_EQ(f.call(nth), refusal(f, nth)) << f.name << " nth " << nth;
  // A refused validation gives no verdict and completes nothing.
  EXPECT_EQ(r.error, 0);
  // The input has by now been through the validator, the simulators and the pyramid forms for
  // seven counts each. A pointer that is still null shows that no parameters were left allocated
  // in it.
  EXPECT_EQ(r.simInput.searchNeighborhoodParameters, nullptr);
  // The output record was handed to SimStandard, Sim and SimPyramid, and none of them may leave an
  // image in it after refusing.
  EXPECT_EQ(r.simOutput.outputSimImage, nullptr);
}

TEST(EveryOmpForm, TheTableNamesEveryDeclaredForm) {
  Records r;
  // The set starts with the two kernel names because allForms does not contain them, although the
  // headers are expected to declare them.
  std::set<std::string> tabled(std::begin(kKernelForms), std::end(kKernelForms));
  // insert reports false in second when the name is already present, so this loop fills the set
  // and catches duplicates in one pass. A table entry that repeated a kernel name would be caught
  // too.
  for (const Form &f : allForms(r)) EXPECT_TRUE(tabled.insert(f.name).second) << "twice: " << f.name;
  const std::set<std::string> declared = declaredForms();
  // A floor for the scan itself. If the root were wrong and few or no headers were read, the first
  // loop below would have little to check, so the test stops here instead of listing most of the
  // table as undeclared.
  ASSERT_GE(declared.size(), 70u);
  // The two loops fail for opposite reasons: this one when a header declares a form that has no
  // entry, the next when an entry names a form that was renamed or removed.
  for (const std::string &n : declared) EXPECT_TRUE(tabled.count(n)) << "not in the table: ZARNOMP" << n;
  for (const std::string &n : tabled) EXPECT_TRUE(declared.count(n)) << "not declared: ZARNOMP" << n;
}

// The kernels check the count after their input: an empty one is enough to reach it.
TEST(EveryOmpForm, KernelFormsRefuseCountsAbove1024) {
  Records r;
  using Kernel = decltype(&ZARNOMPSimOneReal);
  // The list holds two pointers of one type, which requires both kernels to have the same
  // signature. They are called directly and compared with the literal -98, since they have no Form
  // entry for refusal to work on.
  for (Kernel k : {&ZARNOMPSimOneReal, &ZARNOMPSimOneRealWithVariableTransform})
    for (int nth : {1025, INT_MAX}) {
      // every argument but the input, the counts and the thread count empty
      EXPECT_EQ(
          k(&r.simInput, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, FALSE, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, nullptr,
            nullptr, FALSE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE,
            nullptr, nullptr, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, 0, nullptr, &r.pm, nullptr, 0, nth),
          -98)
          << nth;
    }
}

}  // namespace
