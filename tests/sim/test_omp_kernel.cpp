// The OpenMP kernel against the serial kernel: the same realization, statuses, maps and
// report for every thread count, in the node-parallel and the scan-parallel phases.
#include <gtest/gtest.h>
#include <math.h>
#include <omp.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "connectivity_fixture.hpp"
#include "constraint_fixture.hpp"
#include "nodecore/claimed_walk.hpp"
#include "nodecore/informed_index.hpp"
#include "omp_kernel_fixture.hpp"
#include "sim_kernel_fixture.hpp"

using ztest::GridShape;
using ztest::KernelFixture;

namespace {

using namespace omptest;

// ---------------------------------------------------------------------------------------
// The cases: each leaves flagged nodes for post-processing (tolerance 0, small threshold).

void oneByOne(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({14, 12, 1}, 1, 8, 0.15, 0.3);
  f.addTrainingImage({24, 20, 1}, ztest::noise(480, 3, 5));
  for (int i = 0; i < 168; i += 11) f.sim.img.var[i] = i % 3;
  f.finish(3);
  f.in.npostProcessingPathMax = 3;
  c.maps();
}

void vectorTwoVariables(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({11, 10, 1}, 2, 6, 0.2, 0.4);
  std::vector<real> tv = ztest::noise(18 * 16, 2, 9);
  const std::vector<real> second = ztest::noise(18 * 16, 3, 4);
  tv.insert(tv.end(), second.begin(), second.end());
  f.addTrainingImage({18, 16, 1}, tv);
  for (int i = 0; i < 110; i += 7) f.sim.img.var[i] = 1.0;  // data of variable 0 only
  f.spp.simType = SIM_VARIABLE_VECTOR;
  f.finish(2);
  f.in.npostProcessingPathMax = 2;
  c.maps();
}

// Bounds on a third of the nodes, thinning 0.7 in the main and post-processing walks.
void inequalityThinned(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({12, 12, 1}, 1, 8, 0.2, 0.4);
  f.addTrainingImage({20, 20, 1}, ztest::noise(400, 4, 3));
  f.density.assign(1, 0.7);
  f.ppDensity.assign(1, 0.7);
  f.maxProp.assign(1, 0.5);
  f.finish(3);
  boundsEveryThird(c);
  f.finish(3);
  f.in.npostProcessingPathMax = 3;
  c.maps();
}

void twoTrainingImages(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({12, 10, 1}, 1, 6, 0.2, 0.3);
  f.addTrainingImage({16, 15, 1}, ztest::noise(240, 3, 4));
  f.addTrainingImage({13, 13, 1}, ztest::stripes(13, 13, 2));
  ztest::allocImage(&f.pdf.img, {12, 10, 1}, 2);
  for (int i = 0; i < 120; i++) {
    f.pdf.img.var[i] = 0.3 + 0.004 * i;
    f.pdf.img.var[120 + i] = 1.0 - f.pdf.img.var[i];
  }
  f.finish(2);
  f.in.npostProcessingPathMax = 2;
  c.maps();
}

// A continuous variable in 3-D: relative distance, weighted L1 distance.
void continuous3D(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({7, 6, 5}, 1, 10, 0.3, 0.3);
  std::vector<real> tv = ztest::noise(12 * 11 * 8, 17, 6);
  for (real &x : tv) x = 0.25 * x + 0.125;
  f.addTrainingImage({12, 11, 8}, tv);
  f.distanceType.assign(1, 1);
  f.relative.assign(1, TRUE);
  f.unif.assign(1, FALSE);
  f.cwf.assign(1, 2.0);
  for (int i = 0; i < 210; i += 13) f.sim.img.var[i] = 1.5;
  f.finish(2);
  f.in.npostProcessingPathMax = 2;
  f.in.postProcessingTolerance = 0.05;
  c.maps();
}

const CaseBuild kCases[] = {{"one-by-one", oneByOne},
                            {"vector", vectorTwoVariables},
                            {"inequality", inequalityThinned},
                            {"two images", twoTrainingImages},
                            {"continuous 3-D", continuous3D}};

// Node-parallel runs (and the mixed split) equal the serial kernel for 1, 2 and 8 threads.
TEST(OmpSimKernel, NodeParallelEqualsSerial) {
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    const Outcome serial = runSerial(c, 41);
    int flaggedLines = 0;
    for (size_t at = serial.report.find("Post-processing path"); at != std::string::npos;
         at = serial.report.find("Post-processing path", at + 1))
      flaggedLines++;
    EXPECT_GT(flaggedLines, 0) << s.name << ": the case runs post-processing";
    const bool vec = c.f.spp.simType == SIM_VARIABLE_VECTOR;
    const int start = vec ? c.f.vectorPathStart : c.f.pathStart;
    const int length = vec ? (int)c.f.vectorPath.size() : (int)c.f.path.size();
    for (int nth : {1, 2, 8}) {
      expectSame(serial, runOmp(c, 41, nth), std::string(s.name) + ", threads " + std::to_string(nth), true);
      // the leading positions scan-parallel, the rest node-parallel
      expectSame(serial, runOmp(c, 41, nth, (start + length) / 2),
                 std::string(s.name) + ", split, threads " + std::to_string(nth), true);
    }
  }
}

// Thread 1 of the node-parallel team held at each position it claims, as a crowded machine
// would hold it (the head of the path on one thread slowed too, so that the whole team opens):
// the other threads put off the nodes that need its node and work ahead, and every case still
// gives the serial realization, statuses, maps and report.
void holdThreadOne(int t, int) {
  if (omp_get_num_threads() == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
  else if (t == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(OmpSimKernel, HeldThreadKeepsTheSerialRealization) {
  const zarn::detail::sim::WalkSeams held{holdThreadOne, false};
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    const Outcome serial = runSerial(c, 43);
    for (int nth : {3, 8})
      expectSame(serial, runOmp(c, 43, nth, 0, &held), std::string(s.name) + ", threads " + std::to_string(nth), true);
  }
}

// Positions claimed by the walk, counted through its seam.
std::atomic<int> claimedPositions{0};
void countClaimed(int, int) { claimedPositions++; }

// One thread walks alone: the threaded kernel on one thread claims no position (the seam of a
// claimed position is never called), on two it claims them; both give the serial realization.
TEST(OmpSimKernel, OneThreadClaimsNothing) {
  const zarn::detail::sim::WalkSeams counted{countClaimed, false};
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    const Outcome serial = runSerial(c, 47);
    for (int nth : {1, 2}) {
      claimedPositions = 0;
      expectSame(serial, runOmp(c, 47, nth, 0, &counted), std::string(s.name) + ", threads " + std::to_string(nth),
                 true);
      if (nth == 1) EXPECT_EQ(claimedPositions.load(), 0) << s.name;
      else EXPECT_GT(claimedPositions.load(), 0) << s.name;
    }
  }
}

// Every neighbourhood searched by its informed nodes: the serial and the node-parallel kernels
// give the realization, statuses, maps and report of the walk of the offset lists, with thread
// 1 held at each position it claims too (the other threads put off nodes on the neighbours the
// walk meets).
TEST(OmpSimKernel, InformedSearchKeepsTheRealization) {
  const zarn::detail::sim::WalkSeams everywhere{nullptr, true}, heldEverywhere{holdThreadOne, true};
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    const Outcome walked = runSerial(c, 47);
    expectSame(walked, runSerial(c, 47, &everywhere), std::string(s.name) + ", serial", true);
    for (int nth : {1, 3, 8})
      expectSame(walked, runOmp(c, 47, nth, 0, &everywhere), std::string(s.name) + ", threads " + std::to_string(nth),
                 true);
    for (int nth : {3, 8})
      expectSame(walked, runOmp(c, 47, nth, 0, &heldEverywhere),
                 std::string(s.name) + ", held, threads " + std::to_string(nth), true);
  }
}

// Unilateral runs take the scan-parallel phase for the whole path: the serial result and the
// serial report, statistics included, for 1, 2, 5 and 8 threads.
TEST(OmpSimKernel, ScanParallelEqualsSerial) {
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    c.unilateral();
    const Outcome serial = runSerial(c, 7);
    // post-processing runs node-parallel: only its error means may differ
    for (int nth : {1, 2, 5, 8})
      expectSame(serial, runOmp(c, 7, nth, c.f.sim.img.nxyzv), std::string(s.name) + ", threads " + std::to_string(nth),
                 nth > 1);
  }
}

// The initial-path statistics of a scan-parallel run are the serial ones to the last digit.
TEST(OmpSimKernel, ScanParallelStatisticsExact) {
  Case c;
  oneByOne(c);
  c.f.in.npostProcessingPathMax = 0;
  c.unilateral();
  const Outcome serial = runSerial(c, 3);
  for (int nth : {2, 5, 8}) expectSame(serial, runOmp(c, 3, nth, c.f.sim.img.nxyzv), std::to_string(nth), false);
}

// Synchronisation points of a global pdf stop all threads together; without the constraint
// the realization is still the serial one.
TEST(OmpSimKernel, SynchronisationPointsKeepTheRealization) {
  for (const CaseBuild &s : {kCases[0], kCases[1]}) {
    Case c;
    s.build(c);
    c.syncPoints();
    const Outcome serial = runSerial(c, 5);
    for (int nth : {1, 3, 8}) expectSame(serial, runOmp(c, 5, nth), s.name, true);
  }
}

// A progress callback that stops the run ends the kernel with its value, whatever the phase.
TEST(OmpSimKernel, ProgressStopAndAbort) {
  for (int scan : {0, 1 << 20}) {
    for (bool sync : {false, true}) {
      Case c;
      oneByOne(c);
      if (sync) c.syncPoints();
      c.f.callback = stopAtHalf;
      FILE *rep = tmpfile();
      EXPECT_EQ(runOmpKernel(c, 2, 4, scan, rep), 7) << scan << sync;
      fclose(rep);
    }
  }
  Case c;
  oneByOne(c);
  c.f.abortBefore = true;
  EXPECT_EQ(runOmpKernel(c, 2, 4, 0, nullptr), -1000);
}

TEST(OmpSimKernel, ErrorCodes) {
  struct Fault {
    const char *name;
    void (*make)(Case &);
    int nth;
    int code;
  };
  static ZARN_SOFTPROBABILITY rejection[1], local[1];
  const Fault faults[] = {
      {"no input", [](Case &c) { c.f.nullInput = true; }, 2, -40},
      {"no thread", [](Case &) {}, 0, -99},
      {"sync without points", [](Case &c) { c.sync = true; }, 2, -1935},
      {"rejection in a shared scan",
       [](Case &c) {
         memset(rejection, 0, sizeof rejection);
         rejection[0].probabilityConstraintUsage = 3;
         c.f.in.softProbability = rejection;
       },
       2, -99910},
      // node-parallel, the constraint runs on the threads: its arrays are required
      {"probability constraint without its arrays",
       [](Case &c) {
         memset(local, 0, sizeof local);
         local[0].probabilityConstraintUsage = 2;
         c.f.in.softProbability = local;
       },
       2, -20},
  };
  for (const Fault &fault : faults) {
    Case c;
    oneByOne(c);
    fault.make(c);
    const int scan = fault.code == -20 ? 0 : 1 << 20;
    EXPECT_EQ(runOmpKernel(c, 1, fault.nth, scan, nullptr), fault.code) << fault.name;
  }
}

// A training-image variable without an informed node gives its code instead of endless draws.
TEST(OmpSimKernel, TrainingImageWithoutInformedNode) {
  Case c;
  KernelFixture &f = c.f;
  f.setGrid({6, 6, 1}, 1, 4, 0.2, 0.5);
  f.addTrainingImage({8, 8, 1}, std::vector<real>(64, ZARN_MISSING_VALUE));
  f.finish(2);
  for (int scan : {0, 1 << 20}) {
    EXPECT_EQ(runOmpKernel(c, 1, 1, scan, nullptr), -547) << scan;
    EXPECT_EQ(runOmpKernel(c, 1, 4, scan, nullptr), -547) << scan;
  }
}

// ---------------------------------------------------------------------------------------
// Constraint terms on the threads, through the entry points: the serial entry runs the
// serial kernel, the OpenMP entry the parallel kernel with every prepared array.

// A driver run on the channel image with post-processing, maps and a report.
struct TermRun {
  ztest::DriverRun d{24, 20, 60, 60};
  ztest::ScratchDir dir;
  TermRun() {
    ZARN_SIMINPUT &in = d.in();
    in.seed = 17;
    in.nneighboringNode[0] = 16;
    in.npostProcessingPathMax = 2;
    in.postProcessingNneighboringNode = ztest::filledArray(1, 12);
    in.postProcessingNeighboringNodeDensity = ztest::filledArray(1, 1.0);
    in.postProcessingDistanceThreshold = ztest::filledArray<real>(1, 0.05);
    in.postProcessingMaxScanFraction = ztest::filledArray(1, 0.3);
    in.outputErrorFlag = in.outputTiGridNodeIndexFlag = in.outputTiIndexFlag = TRUE;
    in.outputReportFlag = TRUE;
    in.outputReportFileName = ztest::textOf(dir.path + "/report.txt");
    dir.files.push_back(dir.path + "/report.txt");
  }
};

// Bytes of an output image, empty when absent.
std::string imageBytes(const ZARN_IMAGE *img) {
  return img == nullptr ? std::string() : std::string((const char *)img->var, sizeof(real) * (size_t)img->nxyzv);
}

// The counts of the report: nodes, marginal draws, nodes above the threshold, flagged nodes
// and scans (the error means and processor times follow the completion order of the threads,
// and only the parallel entry warns about reproducibility).
std::string reportCounts(const std::string &path) {
  std::string text, line, out;
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<no report>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  std::istringstream in(text);
  while (std::getline(in, line))
    if ((line.rfind("#", 0) == 0 || line.rfind("incl.", 0) == 0 || line.rfind("Post-processing path", 0) == 0) &&
        line.find("WARNING") == std::string::npos)
      out += line + "\n";
  return out;
}

// Runs the serial entry (nth 0) or the OpenMP entry with nth threads; the realization, the
// error, node and image maps, and the report's counts.
std::string termOutcome(void (*build)(TermRun &), int nth) {
  TermRun r;
  build(r);
  ztest::DriverRun &d = r.d;
  const int code = nth == 0 ? d.run() : ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth);
  if (code != 0) return "<code " + std::to_string(code) + ">";
  return imageBytes(d.out.outputSimImage) + "|" + imageBytes(d.out.outputErrorImage) + "|" +
         imageBytes(d.out.outputTiGridNodeIndexImage) + "|" + imageBytes(d.out.outputTiIndexImage) + "|" +
         reportCounts(r.dir.path + "/report.txt");
}

// A map asking for 70 % channels on the left half of the grid and 5 % on the right.
void leftRightPdf(ZARN_SIMINPUT &in, int usage, int rejectionMode) {
  const int nx = in.simImage->grid->nx;
  ztest::localConstraint(in, 0, usage, ztest::channelClasses(), [nx](int i, int k) {
    const real p = i % nx < nx / 2 ? 0.7 : 0.05;
    return k == 0 ? p : 1.0 - p;
  });
  in.softProbability[0].rejectionMode = rejectionMode;
}

void localSupport(TermRun &r) { leftRightPdf(r.d.in(), 2, 0); }
void rejectionFirst(TermRun &r) { leftRightPdf(r.d.in(), 3, 0); }
void rejectionLast(TermRun &r) { leftRightPdf(r.d.in(), 3, 1); }

// Labelled channel data with the pattern check: two nodes of label 1 to connect, one of label 2.
void connectivityCheck(TermRun &r) {
  ZARN_SIMINPUT &in = r.d.in();
  ztest::setConnectivity(in, 0, 3, CONNECT_FACE, ztest::categoryClasses(3), 0.001, 0.0);
  in.ndataImage = 1;
  in.dataImage = ztest::filledArray(1, ZARN_IMAGE());
  ztest::moveImage(&in.dataImage[0], ztest::newImage({24, 20, 1}, {"facies", "label"}, ZARN_MISSING_VALUE));
  for (int k : {3 + 24 * 4, 15 + 24 * 13, 20 + 24 * 2}) {
    in.dataImage[0].var[k] = 1.0;
    in.dataImage[0].var[24 * 20 + k] = k == 20 + 24 * 2 ? 2.0 : 1.0;
  }
}

// Two blocks on a smooth continuous field in about [-2, 2], L-2 distance.
const std::vector<ztest::BlockSpec> kTwoBlocks = {{ztest::box(2, 8, 2, 8), 0.8, 0.1},
                                                  {ztest::box(12, 22, 10, 18), -0.8, 0.1}};
void twoBlocks(TermRun &r) {
  ZARN_SIMINPUT &in = r.d.in();
  ZARN_IMAGE &T = in.trainImage[0];
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 60; x++)
      T.var[x + 60 * y] = sin(x / 4.0 + 0.7 * sin(y / 9.0)) + cos(y / 5.0 + 0.5 * sin(x / 7.0));
  in.distanceType[0] = 2;
  in.distanceThreshold[0] = 0.1;
  ztest::blockData(in, 0, kTwoBlocks);
}

// A global pdf of 60 % channels (the image has about 26 %), weighed by the mean absolute
// error with a small threshold, so that the class counts steer every node.
void globalPdf(TermRun &r) {
  ztest::globalConstraint(r.d.in(), 0, ztest::channelClasses(), {0.6, 0.4}, 0, 0.001);
}

// Proportion of channel nodes (value 1) in a realization.
double channelShare(const std::vector<real> &v) {
  return (double)std::count(v.begin(), v.end(), 1.0) / (double)v.size();
}

// A unilateral path: the parallel entry gives the whole path to the scan-parallel phase.
void unilateral(TermRun &r) {
  ZARN_SIMANDPATHPARAMETERS *spp = r.d.in().simAndPathParameters;
  spp->pathType = PATH_UNILATERAL;
  free(spp->unilateralOrder);
  spp->unilateralOrderLength = 4;
  spp->unilateralOrder = ztest::filledArray(4, 0);
  for (int k = 0; k < 4; k++) spp->unilateralOrder[k] = k + 1;
}

void vectorPath(TermRun &r) { r.d.in().simAndPathParameters->simType = SIM_VARIABLE_VECTOR; }

// The terms that must not depend on the thread count: the serial result for 1, 2 and 8 threads,
// node-parallel on a random path, scan-parallel on a unilateral one (where even the global pdf
// and the block sums are the serial ones, one node being pasted at a time).
TEST(OmpSimKernel, ConstraintTermsEqualSerial) {
  struct TermCase {
    const char *name;
    void (*build)(TermRun &);
  };
  const TermCase cases[] = {
      {"local pdf on a support", localSupport},
      {"local pdf on a support, vector path", [](TermRun &r) { localSupport(r), vectorPath(r); }},
      {"rejection first", rejectionFirst},
      {"rejection last", rejectionLast},
      {"rejection, vector path", [](TermRun &r) { rejectionFirst(r), vectorPath(r); }},
      {"connectivity check", connectivityCheck},
      {"connectivity check, vector path", [](TermRun &r) { connectivityCheck(r), vectorPath(r); }},
      {"local pdf, scan-parallel", [](TermRun &r) { localSupport(r), unilateral(r); }},
      {"connectivity check, scan-parallel", [](TermRun &r) { connectivityCheck(r), unilateral(r); }},
      {"global pdf, scan-parallel", [](TermRun &r) { globalPdf(r), unilateral(r); }},
      {"block data, scan-parallel", [](TermRun &r) { twoBlocks(r), unilateral(r); }}};
  for (const TermCase &c : cases) {
    const std::string serial = termOutcome(c.build, 0);
    ASSERT_EQ(serial.rfind("<", 0), std::string::npos) << c.name << " " << serial;
    for (int nth : {1, 2, 8})
      EXPECT_TRUE(termOutcome(c.build, nth) == serial) << c.name << ", threads " << nth;
  }
  // block data with one thread: no other thread adds to the sums
  EXPECT_TRUE(termOutcome(twoBlocks, 1) == termOutcome(twoBlocks, 0));
}

// A global pdf merged at the synchronisation points: every thread count gives one realization,
// which follows the target (counts that never reached the other threads would leave every node
// far on the side of the larger target class).
TEST(OmpSimKernel, GlobalPdfSameForEveryThreadCount) {
  std::string one;
  for (int nth : {1, 2, 8}) {
    TermRun r;
    globalPdf(r);
    ztest::DriverRun &d = r.d;
    ASSERT_EQ(ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth), 0) << nth;
    const std::string out = imageBytes(d.out.outputSimImage) + "|" + imageBytes(d.out.outputErrorImage) + "|" +
                            reportCounts(r.dir.path + "/report.txt");
    if (nth == 1) one = out;
    EXPECT_TRUE(out == one) << nth;
    const double tiShare = (double)std::count(d.tiValues.begin(), d.tiValues.end(), 1.0) / (double)d.tiValues.size();
    EXPECT_LT(fabs(channelShare(d.realization(0)) - 0.6), 0.5 * fabs(tiShare - 0.6)) << nth;
  }
}

// Block data with several threads: the sums are read while others add to them, so only the
// outcome is checked: a complete realization whose block means keep near their targets, much
// nearer than without the blocks. The serial run ends about 0.13 from each target (without the
// blocks, about 0.9); which sums a thread reads moves that by a few hundredths either way,
// seen up to 0.21 over thousands of runs on a loaded machine, so the bound is three tolerances.
TEST(OmpSimKernel, BlockDataOnThreadsKeepsTheMeans) {
  auto deviation = [](TermRun &r, int nth) {
    ztest::DriverRun &d = r.d;
    EXPECT_EQ(nth == 0 ? d.run() : ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth), 0) << nth;
    if (d.out.outputSimImage == nullptr) return std::vector<double>(kTwoBlocks.size(), 1e9);
    const std::vector<real> v = d.realization(0);
    for (real x : v) EXPECT_NE(x, ZARN_MISSING_VALUE) << nth;
    std::vector<double> dev;
    for (const ztest::BlockSpec &b : kTwoBlocks) {
      double s = 0.0;
      for (const auto &n : b.nodes) s += v[n[0] + 24 * n[1]];
      dev.push_back(fabs(s / b.nodes.size() - b.value));
    }
    return dev;
  };
  TermRun free;
  twoBlocks(free);
  ZARNFreeBlockData(&free.d.in().blockData[0]);
  ZARNInitBlockData(&free.d.in().blockData[0]);
  const std::vector<double> freeDev = deviation(free, 0);
  for (int nth : {2, 8}) {
    TermRun r;
    twoBlocks(r);
    const std::vector<double> dev = deviation(r, nth);
    for (size_t k = 0; k < kTwoBlocks.size(); k++) {
      EXPECT_LT(dev[k], 3.0 * kTwoBlocks[k].tolerance) << nth << " block " << k;
      EXPECT_LT(dev[k], 0.5 * freeDev[k]) << nth << " block " << k;
    }
  }
}

// The simulation grid as training image, with a third of its nodes as data: it is scanned
// while the threads paste into it. One thread gives the serial realization; with more, which
// pastes a scan sees depends on timing (the reads are free of data races), and the
// realization is complete.
void simGridImage(TermRun &r) {
  ZARN_SIMINPUT &in = r.d.in();
  ZARNFreeImage(&in.trainImage[0]);
  ZARNInitImage(&in.trainImage[0]);
  in.simGridAsTiFlag[0] = TRUE;
  std::vector<std::pair<int, real>> data;
  for (int i = 0; i < 24 * 20; i += 3) data.push_back({i, r.d.tiValues[i % 24 + 60 * (i / 24)]});
  r.d.dataImage(data);
}

TEST(OmpSimKernel, SimulationGridAsTrainingImage) {
  EXPECT_TRUE(termOutcome(simGridImage, 1) == termOutcome(simGridImage, 0));
  for (int nth : {2, 8}) {
    TermRun r;
    simGridImage(r);
    ASSERT_EQ(ZARNOMPSim(&r.d.in(), &r.d.out, &r.d.pm, ztest::silent, nth), 0) << nth;
    for (real x : r.d.realization(0)) ASSERT_TRUE(x == 0.0 || x == 1.0 || x == 2.0) << nth << " " << x;
  }
}

}  // namespace
