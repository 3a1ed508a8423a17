// Digest of the simulation outputs: runs a fixed set of seeded simulations through the library's
// C entry points on small images drawn here (channels, a 3-D pattern, cross sections) and prints
// one line per configuration, its name and a 64-bit FNV-1a hash over everything the run gives
// back: the return code, every value (bit pattern) and name of the output images (realizations,
// pyramid levels and their index rows, path, error and training-image maps, section maps), the
// node statuses of a kernel call, and the text of the report without its processor times. The
// last line hashes all the lines above it but the first, which names the vector form each piece
// runs in.
//
// Covered: the single-grid entry points ZARNSim and ZARNOMPSim (1, 2, 3, 8 threads) on
// categorical, continuous, inequality, multi-variable and 3-D inputs, fixed and drawn
// transforms, a unilateral path, probability, connectivity and block constraints, with
// post-processing; the kernels ZARNSimOneReal and ZARNOMPSimOneReal (node-parallel, split and
// scan-parallel); pyramid runs in modes 1, 2 and 3 with 2 and 3 levels through the entry points
// and through ZARNSimPyramid / ZARNOMPSimPyramid (1 and 4 threads); cross-section runs through
// ZARNXSim and ZARNOMPXSim, plain and with a pyramid section type.
//
// The OpenMP reports leave out their error means as well: the threads add them up in the order
// they finish their nodes, so their last digits may change from run to run.
//
// Usage: configure with -DZARN_BENCH=ON, build the target output_digest, run
// build/bench/output_digest [scalar|avx2|avx512|best] > digest.txt and diff it against the digest of
// another tree taken under the same scan form. The argument sets ZARN_SCAN_LANES for the run
// (best clears it); without it the environment's setting holds. Each line reads
// "<configuration> <return code> <hash>". The block-data case runs on one thread at most: its
// node-parallel result follows the timing of the threads. Files go to a scratch folder removed
// at the end; the run time goes to stderr.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/arg_table.hpp"
#include "core/forms.hpp"
#include "core/vector_forms.hpp"
#include "nodecore/kernel_setup.hpp"
#include "pyramid/pyramid_driver.h"
#include "siminput/sim_input_validate.h"
#include "tests/sim/connectivity_fixture.hpp"
#include "tests/sim/constraint_fixture.hpp"
#include "tests/sim/driver_fixture.hpp"
#include "tests/sim/sim_kernel_fixture.hpp"
#include "tests/xsim/xsim_fixture.hpp"
#include "xsim/xsim_driver.h"

namespace {

using zarn::detail::formOf;
using zarn::detail::SimForm;
using ztest::filledArray;
using ztest::GridShape;

// The form a digest row runs in: serial for a count of 0, else OpenMP on that many threads.
SimForm formOfCount(int nth) { return nth > 0 ? SimForm::omp(false, nth) : SimForm::serial(false); }

// 64-bit FNV-1a over the bytes fed to it.
struct Hash {
  uint64_t h = 14695981039346656037ull;
  void bytes(const void *p, size_t n) {
    const unsigned char *b = (const unsigned char *)p;
    for (size_t i = 0; i < n; i++) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  void integer(int64_t v) { bytes(&v, sizeof v); }
  void text(const std::string &s) {
    integer((int64_t)s.size());
    bytes(s.data(), s.size());
  }
  template <class T>
  void array(const T *p, int n) {
    integer(p == nullptr ? -1 : n);
    if (p != nullptr && n > 0) bytes(p, sizeof(T) * (size_t)n);
  }
  // An image: its grid sizes, variable names and value bits; an absent image counts as such.
  void image(const ZARN_IMAGE *img) {
    if (img == nullptr || img->grid == nullptr) {
      integer(-1);
      return;
    }
    integer(img->grid->nx);
    integer(img->grid->ny);
    integer(img->grid->nz);
    integer(img->nvar);
    for (int v = 0; v < img->nvar; v++) text(img->varName[v]);
    array(img->var, img->nxyzv);
  }
};

std::string hex(uint64_t h) {
  char s[24];
  snprintf(s, sizeof s, "%016llx", (unsigned long long)h);
  return s;
}

// The report without the lines that time the run (and, from the threads, without the error
// means, whose sums follow the order the threads finish in).
std::string reportLines(const std::string &text, bool threaded) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.find("CPU time") != std::string::npos || line.find("time (sec)") != std::string::npos) continue;
    if (threaded && line.find("error Mean") != std::string::npos) continue;
    out += line + "\n";
  }
  return out;
}

std::string fileText(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<no file>";
  const std::string s = ztest::contentOf(f);
  fclose(f);
  return s;
}

// The whole content of an open stream, which is closed.
std::string streamText(FILE *f) {
  if (f == nullptr) return "<no stream>";
  const std::string s = ztest::contentOf(f);
  fclose(f);
  return s;
}

// Everything the output record of a single-grid or pyramid run holds.
void hashOutput(Hash &h, const ZARN_SIMOUTPUT &out) {
  h.integer(out.nreal);
  h.integer(out.nvarSimPerReal);
  h.array(out.originalVarIndex, out.nvarSimPerReal);
  h.image(out.outputSimImage);
  h.integer(out.npyramidLevel);
  const int L = out.npyramidLevel;
  h.array(out.nvarSimPerRealPyramidLevel, L);
  for (int l = 0; l < L; l++) {
    const int n = out.nvarSimPerRealPyramidLevel != nullptr ? out.nvarSimPerRealPyramidLevel[l] : 0;
    h.array(out.originalVarIndexPyramidLevel != nullptr ? out.originalVarIndexPyramidLevel[l] : nullptr, n);
    h.array(out.pyramidIndexOfOriginalVarPyramidLevel != nullptr ? out.pyramidIndexOfOriginalVarPyramidLevel[l]
                                                                 : nullptr,
            n);
    h.image(out.outputSimImagePyramidLevel != nullptr ? out.outputSimImagePyramidLevel[l] : nullptr);
  }
  h.integer(out.nvarPathIndexPerReal);
  h.image(out.outputPathIndexImage);
  h.integer(out.nvarErrorPerReal);
  h.image(out.outputErrorImage);
  h.integer(out.nvarTiGridNodeIndexPerReal);
  h.image(out.outputTiGridNodeIndexImage);
  h.integer(out.nvarTiIndexPerReal);
  h.image(out.outputTiIndexImage);
}

// The folder the runs write their reports and files in; the files are removed at the end.
std::string gFolder;

void clearFolder() {
  DIR *d = opendir(gFolder.c_str());
  if (d == nullptr) return;
  for (struct dirent *e; (e = readdir(d)) != nullptr;)
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlink((gFolder + "/" + e->d_name).c_str());
  closedir(d);
}

// Lines printed so far (but the form line), for the closing hash.
std::vector<std::string> gLines;

// A configuration's outcome: the code of its run and the hash of everything it gave back.
struct Outcome {
  int code;
  uint64_t hash;
};

void emit(const std::string &name, const Outcome &o) {
  const std::string line = name + " " + std::to_string(o.code) + " " + hex(o.hash);
  printf("%s\n", line.c_str());
  fflush(stdout);
  gLines.push_back(line);
}

// ---------------------------------------------------------------------------------------
// Single-grid and pyramid inputs: a simulation grid, its variables and training image, set up
// by a builder on the valid input of the fixture.

// A data image of the given variables on the simulation grid: (variable, node, value) data.
void dataImage(ZARN_SIMINPUT &in, const std::vector<std::string> &names,
               const std::vector<std::tuple<int, int, real>> &data) {
  const ZARN_GRID *g = in.simImage->grid;
  in.ndataImage = 1;
  in.dataImage = filledArray(1, ZARN_IMAGE());
  ztest::moveImage(&in.dataImage[0], ztest::newImage({g->nx, g->ny, g->nz}, names, ZARN_MISSING_VALUE));
  for (const auto &d : data) in.dataImage[0].var[(size_t)std::get<0>(d) * g->nxyz + std::get<1>(d)] = std::get<2>(d);
}

// The search and settings of variable v: radius r in x and y (rz across z), n neighbours.
void search(ZARN_SIMINPUT &in, int v, real r, real rz, int n, real threshold) {
  in.searchNeighborhoodParameters[v].rx = r;
  in.searchNeighborhoodParameters[v].ry = r;
  in.searchNeighborhoodParameters[v].rz = rz;
  in.nneighboringNode[v] = n;
  in.distanceThreshold[v] = threshold;
}

// The channel image on the first variable ("facies") of a 2-D input, its search, the seed and
// the realization count.
void channelInput(ZARN_SIMINPUT &in, int nreal) {
  ZARN_IMAGE &ti = in.trainImage[0];
  const std::vector<real> v = ztest::channels(ti.grid->nx, ti.grid->ny);
  for (int i = 0; i < ti.grid->nxyz; i++) ti.var[i] = v[i];
  snprintf(in.simImage->varName[0], ZARN_VARNAME_LENGTH, "facies");
  snprintf(ti.varName[0], ZARN_VARNAME_LENGTH, "facies");
  search(in, 0, 10.0, 0.0, 24, 0.05);
  in.maxScanFraction[0] = 0.3;
  in.seed = 5;
  in.seedIncrement = 3;
  in.nrealization = nreal;
}

// Every map of the output record.
void allMaps(ZARN_SIMINPUT &in) {
  in.outputPathIndexFlag = in.outputErrorFlag = in.outputTiGridNodeIndexFlag = in.outputTiIndexFlag = TRUE;
}

// Post-processing of every variable: two paths, 12 neighbours, threshold 0.05.
void postProcessing(ZARN_SIMINPUT &in) {
  in.npostProcessingPathMax = 2;
  in.postProcessingNneighboringNode = filledArray(in.nvar, 12);
  in.postProcessingNeighboringNodeDensity = filledArray(in.nvar, 1.0);
  in.postProcessingDistanceThreshold = filledArray<real>(in.nvar, 0.05);
  in.postProcessingMaxScanFraction = filledArray(in.ntrainImage, 0.3);
  in.postProcessingTolerance = 0.0;
}

// The continuous version of the channel image: classes spread to 10, 25 and 40 with a drift.
void continuousChannels(ZARN_SIMINPUT &in, int v) {
  ZARN_IMAGE &ti = in.trainImage[0];
  const int n = ti.grid->nxyz, nx = ti.grid->nx;
  const std::vector<real> c = ztest::channels(nx, ti.grid->ny);
  for (int i = 0; i < n; i++) ti.var[(size_t)v * n + i] = 10.0 + 15.0 * c[i] + 0.1 * (i % nx);
  in.distanceType[v] = 1;
  in.distanceThreshold[v] = 0.1;
  in.normalizingType = NORMALIZING_LINEAR;
}

void catCase(ZARN_SIMINPUT &in) {
  channelInput(in, 2);
  allMaps(in);
  postProcessing(in);
  dataImage(in, {"facies"}, {{0, 0, 1.0}, {0, 37, 2.0}, {0, 900, 0.0}, {0, 1500, 1.0}});
}

void contCase(ZARN_SIMINPUT &in) {
  channelInput(in, 2);
  continuousChannels(in, 0);
  allMaps(in);
  postProcessing(in);
  dataImage(in, {"facies"}, {{0, 0, 12.5}, {0, 37, 26.0}, {0, 900, 41.2}});
}

// Hard data and bounds: lower bounds of 1 on a row, upper bounds of 1 on a column.
void ineqCase(ZARN_SIMINPUT &in) {
  channelInput(in, 2);
  allMaps(in);
  const int nx = in.simImage->grid->nx;
  std::vector<std::tuple<int, int, real>> d = {{0, 5, 1.0}, {0, 700, 0.0}};
  for (int x = 4; x < nx; x += 5) d.push_back({1, x + nx * 20, 1.0});
  for (int y = 2; y < in.simImage->grid->ny; y += 4) d.push_back({2, 30 + nx * y, 1.0});
  dataImage(in, {"facies", "facies_min", "facies_max"}, d);
}

void rotationValues(ZARN_SIMINPUT &in, std::initializer_list<real> az) {
  in.rotationUsage = az.size() == 2 ? 2 : 1;
  in.rotationAzimuthValue = ztest::arrayOf<real>(az);
  in.rotationDipValue = az.size() == 2 ? ztest::arrayOf<real>({0.0, 0.0}) : ztest::arrayOf<real>({0.0});
  in.rotationPlungeValue = az.size() == 2 ? ztest::arrayOf<real>({0.0, 0.0}) : ztest::arrayOf<real>({0.0});
}

void fixedTransformCase(ZARN_SIMINPUT &in) {
  channelInput(in, 1);
  allMaps(in);
  rotationValues(in, {25.0});
  in.homothetyUsage = 1;
  in.homothetyXRatioValue = ztest::arrayOf<real>({1.3});
  in.homothetyYRatioValue = ztest::arrayOf<real>({0.8});
  in.homothetyZRatioValue = ztest::arrayOf<real>({1.0});
  dataImage(in, {"facies"}, {{0, 3, 1.0}, {0, 400, 2.0}});
}

void drawnTransformCase(ZARN_SIMINPUT &in) {
  channelInput(in, 2);
  allMaps(in);
  rotationValues(in, {-30.0, 40.0});
  in.homothetyUsage = 2;
  in.homothetyXRatioValue = ztest::arrayOf<real>({0.8, 1.25});
  in.homothetyYRatioValue = ztest::arrayOf<real>({0.7, 1.4});
  in.homothetyZRatioValue = ztest::arrayOf<real>({1.0, 1.0});
  dataImage(in, {"facies"}, {{0, 3, 1.0}, {0, 400, 2.0}});
}

// A unilateral path along x, then y.
void unilateral(ZARN_SIMINPUT &in) {
  ZARN_SIMANDPATHPARAMETERS *spp = in.simAndPathParameters;
  spp->pathType = PATH_UNILATERAL;
  ZARNFree(spp->unilateralOrder);
  spp->unilateralOrderLength = 4;
  spp->unilateralOrder = ztest::arrayOf<int>({1, 2, 3, 4});
}

void unilateralCase(ZARN_SIMINPUT &in) {
  channelInput(in, 2);
  allMaps(in);
  postProcessing(in);
  unilateral(in);
  dataImage(in, {"facies"}, {{0, 100, 1.0}, {0, 1200, 2.0}});
}

// Two variables: v0 the channel classes, v1 a continuous value drawn from them.
void twoVariables(ZARN_SIMINPUT &in, int simType) {
  ZARN_IMAGE &ti = in.trainImage[0];
  const int n = ti.grid->nxyz, nx = ti.grid->nx;
  const std::vector<real> c = ztest::channels(nx, ti.grid->ny);
  for (int i = 0; i < n; i++) {
    ti.var[i] = c[i];
    ti.var[n + i] = 2.0 * c[i] + 0.05 * (i % 7) + 0.01 * (i / nx % 11);
  }
  search(in, 0, 8.0, 0.0, 16, 0.05);
  search(in, 1, 6.0, 0.0, 12, 0.1);
  in.distanceType[1] = 1;
  in.maxScanFraction[0] = 0.3;
  in.simAndPathParameters->simType = simType;
  in.seed = 9;
  in.nrealization = 2;
  allMaps(in);
  postProcessing(in);
  dataImage(in, {"v0", "v1"}, {{0, 10, 1.0}, {1, 10, 2.2}, {0, 500, 0.0}, {1, 777, 4.1}});
}
void multiCase(ZARN_SIMINPUT &in) { twoVariables(in, SIM_ONE_BY_ONE); }
void multiVectorCase(ZARN_SIMINPUT &in) { twoVariables(in, SIM_VARIABLE_VECTOR); }

void globalProbCase(ZARN_SIMINPUT &in) {
  channelInput(in, 2);
  ztest::globalConstraint(in, 0, ztest::channelClasses(), {0.6, 0.4}, 0, 0.001);
}

// A local pdf that favours the channels on the left half.
void localProbCase(ZARN_SIMINPUT &in) {
  channelInput(in, 2);
  const int nx = in.simImage->grid->nx;
  ztest::localConstraint(in, 0, 2, ztest::channelClasses(), [nx](int i, int k) {
    const real p = i % nx < nx / 2 ? 0.6 : 0.2;
    return k == 0 ? p : 1.0 - p;
  });
}

// Two labelled channel data that the run must connect (usage 1 checks, 2 draws paths).
void connectivity(ZARN_SIMINPUT &in, int usage) {
  channelInput(in, 2);
  ztest::setConnectivity(in, 0, usage, CONNECT_FACE, ztest::classes({{{-0.5, 0.5}}, {{0.5, 2.5}}}));
  const int nx = in.simImage->grid->nx, a = 2 + nx * 10, b = nx - 3 + nx * 10;
  dataImage(in, {"facies", "label"}, {{0, a, 1.0}, {0, b, 1.0}, {1, a, 1.0}, {1, b, 1.0}, {0, 300, 0.0}});
}
void connectCheckCase(ZARN_SIMINPUT &in) { connectivity(in, 1); }
void connectPathCase(ZARN_SIMINPUT &in) { connectivity(in, 2); }

void blockCase(ZARN_SIMINPUT &in) {
  channelInput(in, 1);
  ztest::blockData(in, 0, {{ztest::box(0, 8, 0, 8), 0.5, 0.3}, {ztest::box(20, 30, 10, 16), 1.0, 0.4}});
}

// Block data on a unilateral path, where the threads paste one node at a time.
void blockUnilateralCase(ZARN_SIMINPUT &in) {
  blockCase(in);
  unilateral(in);
}

// A 3-D image of the channel pattern, shifted along x from one layer to the next.
void threeDCase(ZARN_SIMINPUT &in) {
  ZARN_IMAGE &ti = in.trainImage[0];
  const int nx = ti.grid->nx, ny = ti.grid->ny, nz = ti.grid->nz;
  const std::vector<real> c = ztest::channels(nx + 2 * nz, ny, 10, 3);
  for (int z = 0; z < nz; z++)
    for (int y = 0; y < ny; y++)
      for (int x = 0; x < nx; x++) ti.var[x + nx * (y + ny * z)] = c[x + 2 * z + (nx + 2 * nz) * y];
  search(in, 0, 4.0, 2.0, 20, 0.05);
  in.maxScanFraction[0] = 0.25;
  in.seed = 21;
  in.nrealization = 1;
  allMaps(in);
  postProcessing(in);
  dataImage(in, {"v0"}, {{0, 0, 1.0}, {0, 555, 2.0}, {0, 1234, 0.0}});
}

// The channel run of a pyramid of n levels, every level output: 12 neighbours within 6 cells,
// hard data.
void pyramidChannels(ZARN_SIMINPUT &in, int mode, int n) {
  channelInput(in, 2);
  search(in, 0, 6.0, 0.0, 12, 0.05);
  allMaps(in);
  ztest::pyramidLevels(in, (ZARN_PYRAMIDSIMULATIONMODE)mode, n, 4 * n + 1, PYRAMID_CATEGORICAL_AUTO, TRUE);
  dataImage(in, {"facies"}, {{0, 0, 1.0}, {0, 17, 2.0}, {0, 100, 0.0}, {0, 1000, 1.0}});
}

template <int Mode, int N>
void pyramidCase(ZARN_SIMINPUT &in) {
  pyramidChannels(in, Mode, N);
}

template <int Mode, int Usage>
void pyramidRotationCase(ZARN_SIMINPUT &in) {
  pyramidChannels(in, Mode, 2);
  if (Usage == 2) rotationValues(in, {-30.0, 40.0});
  else rotationValues(in, {20.0});
}

void pyramidContinuousCase(ZARN_SIMINPUT &in) {
  pyramidChannels(in, PYRAMID_SIM_HIERARCHICAL, 2);
  continuousChannels(in, 0);
  in.pyramidParameters[0].pyramidType = PYRAMID_CONTINUOUS;
  ZARNFreeImage(&in.dataImage[0]);
  ZARNFree(in.dataImage);
  dataImage(in, {"facies"}, {{0, 0, 12.0}, {0, 17, 20.5}, {0, 100, 31.0}});
}

void pyramidInequalityCase(ZARN_SIMINPUT &in) {
  pyramidChannels(in, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 2);
  ZARNFreeImage(&in.dataImage[0]);
  ZARNFree(in.dataImage);
  dataImage(in, {"facies", "facies_min"}, {{0, 0, 1.0}, {0, 17, 2.0}, {0, 100, 0.0}, {1, 60, 1.0}, {1, 61, 1.0}});
}

// maxThreads caps the OpenMP forms of a case whose threaded result follows the timing of the
// threads (0: no cap).
struct InputCase {
  const char *name;
  GridShape sim;
  int nvar;
  GridShape ti;
  void (*build)(ZARN_SIMINPUT &);
  int maxThreads;
};

const GridShape kGrid{48, 48, 1}, kTi{60, 60, 1};

const InputCase kSingleGrid[] = {
    {"cat", kGrid, 1, kTi, catCase},
    {"cont", kGrid, 1, kTi, contCase},
    {"ineq", kGrid, 1, kTi, ineqCase},
    {"fixed-transform", kGrid, 1, kTi, fixedTransformCase},
    {"drawn-transform", kGrid, 1, kTi, drawnTransformCase},
    {"unilateral", kGrid, 1, kTi, unilateralCase},
    {"multi", {40, 40, 1}, 2, kTi, multiCase},
    {"multi-vector", {40, 40, 1}, 2, kTi, multiVectorCase},
    {"prob-global", kGrid, 1, kTi, globalProbCase},
    {"prob-local", kGrid, 1, kTi, localProbCase},
    {"connect-check", kGrid, 1, kTi, connectCheckCase},
    {"connect-paths", kGrid, 1, kTi, connectPathCase},
    // the block sums of nodes simulated side by side depend on which thread finishes first
    {"block", kGrid, 1, kTi, blockCase, 1},
    {"block-unilateral", kGrid, 1, kTi, blockUnilateralCase},
    {"3d", {20, 20, 8}, 1, {30, 30, 10}, threeDCase},
};

const InputCase kPyramid[] = {
    {"pyr-m1-l2", kGrid, 1, kTi, pyramidCase<PYRAMID_SIM_HIERARCHICAL, 2>},
    {"pyr-m1-l3", kGrid, 1, kTi, pyramidCase<PYRAMID_SIM_HIERARCHICAL, 3>},
    {"pyr-m2-l2", kGrid, 1, kTi, pyramidCase<PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 2>},
    {"pyr-m2-l3", kGrid, 1, kTi, pyramidCase<PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 3>},
    {"pyr-m3-l2", kGrid, 1, kTi, pyramidCase<PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, 2>},
    {"pyr-m3-l3", kGrid, 1, kTi, pyramidCase<PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, 3>},
    {"pyr-m1-fixed-rot", kGrid, 1, kTi, pyramidRotationCase<PYRAMID_SIM_HIERARCHICAL, 1>},
    {"pyr-m1-drawn-rot", kGrid, 1, kTi, pyramidRotationCase<PYRAMID_SIM_HIERARCHICAL, 2>},
    {"pyr-m2-drawn-rot", kGrid, 1, kTi, pyramidRotationCase<PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 2>},
    {"pyr-m3-drawn-rot", kGrid, 1, kTi, pyramidRotationCase<PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, 2>},
    {"pyr-m1-cont", kGrid, 1, kTi, pyramidContinuousCase},
    {"pyr-m2-ineq", kGrid, 1, kTi, pyramidInequalityCase},
};

// The ways an input is run: through the entry point (serial with nth 0), or, for a pyramid,
// validated and handed to the pyramid driver.
enum class Way { kEntry, kPyramidDriver };

struct Form {
  const char *name;
  Way way;
  int nth;
};

const Form kEntryForms[] = {{"sim", Way::kEntry, 0},
                            {"omp1", Way::kEntry, 1},
                            {"omp2", Way::kEntry, 2},
                            {"omp3", Way::kEntry, 3},
                            {"omp8", Way::kEntry, 8}};

const Form kPyramidForms[] = {{"sim", Way::kEntry, 0},           {"omp1", Way::kEntry, 1},
                              {"omp4", Way::kEntry, 4},          {"pyr", Way::kPyramidDriver, 0},
                              {"pyr-omp1", Way::kPyramidDriver, 1}, {"pyr-omp4", Way::kPyramidDriver, 4}};

// Runs one input in one form: the digest of the code, the output record and the report.
Outcome runInput(const InputCase &c, const Form &f) {
  ztest::SimInputFixture fx(c.sim, c.nvar, c.ti);
  ZARN_SIMINPUT &in = fx.in;
  c.build(in);
  const std::string reportName = "report.txt";
  in.outputReportFlag = TRUE;
  in.outputReportFileName = ztest::textOf(reportName);
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int code = 0;
  std::string report;
  if (f.way == Way::kEntry) {
    code = formOf<ZARNSim, ZARNOMPSim>(formOfCount(f.nth))(&in, &out, &pm, ztest::silent, f.nth);
    report = fileText(reportName);
  } else {
    int error = 0;
    const SimForm form = formOfCount(f.nth);
    code = formOf<ZARNValidateSimInput, ZARNOMPValidateSimInput>(form)(&in, &pm, ztest::silent, &error, f.nth);
    if (code == 0) code = error;
    if (code == 0) {
      FILE *rep = tmpfile();
      code = formOf<ZARNSimPyramid, ZARNOMPSimPyramid>(form)(&in, &out, rep, &pm, ztest::silent, f.nth);
      report = streamText(rep);
    }
  }
  Hash h;
  h.integer(code);
  hashOutput(h, out);
  h.integer(pm.nwarning);
  h.text(reportLines(report, f.nth > 0));
  ZARNFreeSimOutput(&out);
  clearFolder();
  return {code, h.h};
}

// ---------------------------------------------------------------------------------------
// Kernel calls: a hand-built call of the serial kernel and of its OpenMP twin on the same
// fixture, with the error, node and training-image maps.

struct KernelCase {
  ztest::KernelFixture f;
  ztest::OwnedImage err, node, index;
  std::vector<real> lo, hi;
  real *loRow = nullptr, *hiRow = nullptr;

  void maps() {
    const ZARN_GRID *g = f.sim.img.grid;
    for (ztest::OwnedImage *m : {&err, &node, &index}) {
      ztest::allocImage(&m->img, {g->nx, g->ny, g->nz}, f.nvar);
      for (int k = 0; k < m->img.nxyzv; k++) m->img.var[k] = -1.0;
    }
    f.errorImage = &err.img;
    f.tiNodeImage = &node.img;
    f.tiIndexImage = &index.img;
  }
};

void kernelCategorical(KernelCase &c) {
  ztest::KernelFixture &f = c.f;
  f.setGrid({30, 26, 1}, 1, 10, 0.15, 0.3);
  f.addTrainingImage({50, 44, 1}, ztest::channels(50, 44, 12, 3));
  for (int i = 0; i < 780; i += 17) f.sim.img.var[i] = i % 3;
  f.finish(4);
  f.in.npostProcessingPathMax = 2;
  c.maps();
}

void kernelVector(KernelCase &c) {
  ztest::KernelFixture &f = c.f;
  f.setGrid({22, 20, 1}, 2, 8, 0.2, 0.4);
  std::vector<real> tv = ztest::channels(36, 32, 10, 3);
  const std::vector<real> second = ztest::noise(36 * 32, 3, 4);
  tv.insert(tv.end(), second.begin(), second.end());
  f.addTrainingImage({36, 32, 1}, tv);
  for (int i = 0; i < 440; i += 9) f.sim.img.var[i] = 1.0;
  f.spp.simType = SIM_VARIABLE_VECTOR;
  f.finish(3);
  f.in.npostProcessingPathMax = 2;
  c.maps();
}

// Bounds on every third node: a lower bound of 1, an upper bound of 2, or both, in turn.
void kernelInequality(KernelCase &c) {
  ztest::KernelFixture &f = c.f;
  f.setGrid({24, 24, 1}, 1, 10, 0.2, 0.4);
  f.addTrainingImage({40, 40, 1}, ztest::noise(1600, 4, 3));
  f.maxProp.assign(1, 0.5);
  f.finish(3);
  const int n = f.sim.img.nxyzv;
  c.lo.assign(n, 0.0);
  c.hi.assign(n, 0.0);
  for (int i = 0; i < n; i += 3) {
    const int kind = 1 + (i / 3) % 3;
    f.status[i] = -kind;
    c.lo[i] = (kind & 1) ? 1.0 : 0.0;
    c.hi[i] = (kind & 2) ? 2.0 : 0.0;
  }
  c.loRow = c.lo.data();
  c.hiRow = c.hi.data();
  f.finish(3);
  f.in.npostProcessingPathMax = 2;
  c.maps();
}

// A continuous variable in 3-D: relative distance, weighted L1 distance.
void kernelContinuous3D(KernelCase &c) {
  ztest::KernelFixture &f = c.f;
  f.setGrid({12, 10, 6}, 1, 12, 0.3, 0.3);
  std::vector<real> tv = ztest::noise(20 * 18 * 10, 17, 6);
  for (real &x : tv) x = 0.25 * x + 0.125;
  f.addTrainingImage({20, 18, 10}, tv);
  f.distanceType.assign(1, 1);
  f.relative.assign(1, TRUE);
  f.unif.assign(1, FALSE);
  f.cwf.assign(1, 2.0);
  for (int i = 0; i < 720; i += 13) f.sim.img.var[i] = 1.5;
  f.finish(2);
  f.in.npostProcessingPathMax = 2;
  f.in.postProcessingTolerance = 0.05;
  c.maps();
}

// Two training images chosen by a pdf that drifts along the grid.
void kernelTwoImages(KernelCase &c) {
  ztest::KernelFixture &f = c.f;
  f.setGrid({24, 20, 1}, 1, 8, 0.2, 0.3);
  f.addTrainingImage({32, 30, 1}, ztest::channels(32, 30, 10, 3));
  f.addTrainingImage({26, 26, 1}, ztest::stripes(26, 26, 2));
  ztest::allocImage(&f.pdf.img, {24, 20, 1}, 2);
  for (int i = 0; i < 480; i++) {
    f.pdf.img.var[i] = 0.3 + 0.001 * i;
    f.pdf.img.var[480 + i] = 1.0 - f.pdf.img.var[i];
  }
  f.finish(3);
  f.in.npostProcessingPathMax = 2;
  c.maps();
}

// The arguments of the OpenMP kernel by name.
struct OmpKernelArgs {
  ZARN_ARG_RECORD(OmpKernelArgs, ZARN_OMP_KERNEL_ARGS)
};

// The OpenMP kernel with the arguments the fixture's run gives the serial one.
int runOmpKernel(KernelCase &c, int seed, int nth, int scanParallelCount, FILE *report) {
  OmpKernelArgs a{};
  ZARN_COPY_ARGS(a, c.f.args(seed, report, c.loRow ? &c.loRow : nullptr, c.hiRow ? &c.hiRow : nullptr),
                 ZARN_KERNEL_ARGS);
  a.scanParallelCount = scanParallelCount;
  a.nth = nth;
  return a.pass(ZARNOMPSimOneReal);
}

struct KernelBuild {
  const char *name;
  void (*build)(KernelCase &);
};

const KernelBuild kKernels[] = {{"kernel-cat", kernelCategorical},
                                {"kernel-vector", kernelVector},
                                {"kernel-ineq", kernelInequality},
                                {"kernel-cont-3d", kernelContinuous3D},
                                {"kernel-two-images", kernelTwoImages}};

// How the OpenMP kernel splits the path: none scan-parallel, the first half, all of it.
enum class Split { kNone, kHalf, kAll };

struct KernelForm {
  const char *name;
  int nth;  // 0: the serial kernel
  Split split;
};

const KernelForm kKernelForms[] = {{"one", 0, Split::kNone},         {"omp1", 1, Split::kNone},
                                   {"omp2", 2, Split::kNone},        {"omp3", 3, Split::kNone},
                                   {"omp8", 8, Split::kNone},        {"omp3-half-scan", 3, Split::kHalf},
                                   {"omp8-half-scan", 8, Split::kHalf}, {"omp4-scan", 4, Split::kAll}};

Outcome runKernel(const KernelBuild &b, const KernelForm &k) {
  KernelCase c;
  b.build(c);
  const int seed = 41;
  FILE *rep = tmpfile();
  int code;
  if (k.nth == 0) {
    code = c.f.run(seed, rep, c.loRow ? &c.loRow : nullptr, c.hiRow ? &c.hiRow : nullptr);
  } else {
    const bool vec = c.f.spp.simType == SIM_VARIABLE_VECTOR;
    const int start = vec ? c.f.vectorPathStart : c.f.pathStart;
    const int length = vec ? (int)c.f.vectorPath.size() : (int)c.f.path.size();
    const int count = k.split == Split::kNone ? 0 : k.split == Split::kHalf ? (start + length) / 2 : length;
    code = runOmpKernel(c, seed, k.nth, count, rep);
  }
  Hash h;
  h.integer(code);
  h.image(&c.f.sim.img);
  h.array(c.f.status.data(), (int)c.f.status.size());
  h.image(&c.err.img);
  h.image(&c.node.img);
  h.image(&c.index.img);
  h.text(reportLines(streamText(rep), k.nth > 0));
  return {code, h.h};
}

// ---------------------------------------------------------------------------------------
// Cross-section runs: x-z and y-z sections of layered facies, two wells through the grid.

void addWells(ZARN_XSIMINPUT &in, int x0, int y0, int x1, int y1) {
  const ZARN_GRID *g = in.simImage->grid;
  const int cells[2][2] = {{x0, y0}, {x1, y1}};
  in.dataPointSet = filledArray(1, ZARN_POINTSET());
  ZARNInitPointSet(&in.dataPointSet[0]);
  in.ndataPointSet = 1;
  ZARN_POINTSET &ps = in.dataPointSet[0];
  ztest::allocPointSet(&ps, 2 * g->nz, {"v0"});
  for (int k = 0, p = 0; k < 2; k++)
    for (int iz = 0; iz < g->nz; iz++, p++) {
      ps.x[p] = cells[k][0] + 0.5;
      ps.y[p] = cells[k][1] + 0.5;
      ps.z[p] = iz + 0.5;
      ps.var[p] = ztest::sectionFacies(cells[k][0] + 3 * k, iz, 2);
    }
}

// The sections of a grid of g, x-z sections from a training image of n x nz, y-z from m x nz.
void sections(ztest::XSimInputFixture &x, int n, int m, int nz, int pathMode, int nreal) {
  x.setSlot(0, nullptr);
  x.setSlot(3, nullptr);
  x.setSlot(1, ztest::sectionSub(1, n, nz, 0));
  x.setSlot(2, ztest::sectionSub(2, m, nz, 1));
  x.in.XSectionParameters->XSectionMode = SECTION_XZ_YZ;
  x.in.XSectionParameters->XSectionPathMode = (ZARN_XSECTIONPATHMODE)pathMode;
  x.in.nrealization = nreal;
  x.in.outputSectionTypeFlag = TRUE;
  x.in.outputSectionStepFlag = TRUE;
}

void xRandom(ztest::XSimInputFixture &x) {
  sections(x, 60, 50, 20, SECTION_PATH_RANDOM, 2);
  addWells(x.in, 10, 7, 30, 22);
}

// One pyramid level (x and z halved) on the x-z sections in the given mode.
template <int Mode>
void xPyramid(ztest::XSimInputFixture &x) {
  sections(x, 30, 24, 10, SECTION_PATH_POW_2, 1);
  ZARN_XSUBSIMINPUT *xz = x.slot(1);
  ZARN_PYRAMIDGENERALPARAMETERS *gp = xz->pyramidGeneralParameters;
  gp->npyramidLevel = 1;
  gp->pyramidSimulationMode = (ZARN_PYRAMIDSIMULATIONMODE)Mode;
  gp->kx = filledArray(1, 2);
  gp->ky = filledArray(1, 0);
  gp->kz = filledArray(1, 2);
  gp->factorNneighboringNode = filledArray(5, 1.0);
  gp->factorDistanceThreshold = filledArray(5, (real)1.0);
  gp->factorMaxScanFraction = filledArray(2, 1.0);
  xz->pyramidParameters[0].nlevel = 1;
  xz->pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO;
  addWells(x.in, 5, 4, 14, 11);
}

struct XCase {
  const char *name;
  GridShape sim;
  void (*build)(ztest::XSimInputFixture &);
};

const XCase kXCases[] = {{"xsim-random", {40, 30, 20}, xRandom},
                         {"xsim-pyr-m1", {20, 16, 10}, xPyramid<PYRAMID_SIM_HIERARCHICAL>},
                         {"xsim-pyr-m2", {20, 16, 10}, xPyramid<PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION>}};

const int kXThreads[] = {0, 1, 2, 4};

Outcome runX(const XCase &c, int nth) {
  ztest::XSimInputFixture x(c.sim);
  c.build(x);
  const std::string reportName = "xreport.txt";
  x.in.outputReportFlag = TRUE;
  x.in.outputReportFileName = ztest::textOf(reportName);
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  const int code = formOf<ZARNXSim, ZARNOMPXSim>(formOfCount(nth))(&x.in, &out, &pm, ztest::silent, nth);
  Hash h;
  h.integer(code);
  h.integer(out.nreal);
  h.integer(out.nvarSimPerReal);
  h.array(out.originalVarIndex, out.nvarSimPerReal);
  h.image(out.outputSimImage);
  h.integer(out.nvarSectionType);
  h.image(out.outputSectionTypeImage);
  h.integer(out.nvarSectionStep);
  h.image(out.outputSectionStepImage);
  h.integer(pm.nwarning);
  h.text(reportLines(fileText(reportName), nth > 0));
  ZARNFreeXSimOutput(&out);
  clearFolder();
  return {code, h.h};
}

// The form every piece with vector forms runs in, as the library chooses it (the widest the
// processor has, capped by ZARN_SCAN_LANES), on one line.
std::string pieceForms() {
  using namespace zarn::detail;
  std::string line;
  for (int i = 0; i < kVectorPieces; i++) {
    const VectorPiece p = (VectorPiece)i;
    line += std::string(i ? ", " : "") + pieceName(p) + " " + formName(pieceForm(p));
  }
  const char *s = getenv("ZARN_SCAN_LANES");
  return line + " (ZARN_SCAN_LANES" + (s == nullptr ? std::string(" unset") : "=" + std::string(s)) + ")";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2 || (argc == 2 && strcmp(argv[1], "scalar") != 0 && strcmp(argv[1], "avx2") != 0 &&
                   strcmp(argv[1], "avx512") != 0 && strcmp(argv[1], "best") != 0)) {
    fprintf(stderr, "usage: %s [scalar|avx2|avx512|best]\n", argv[0]);
    return 2;
  }
  // the library reads the setting once, at its first scan, so it is set before any run
  if (argc == 2 && strcmp(argv[1], "best") == 0) unsetenv("ZARN_SCAN_LANES");
  else if (argc == 2) setenv("ZARN_SCAN_LANES", argv[1], 1);
  char tmpl[] = "/tmp/zarn_output_digest_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    fprintf(stderr, "cannot make a scratch folder\n");
    return 1;
  }
  gFolder = tmpl;
  // the runs write their reports and files in the working folder, under names that stay the
  // same from one run to the next (the reports print them)
  if (chdir(tmpl) != 0) {
    fprintf(stderr, "cannot enter %s\n", tmpl);
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  printf("forms: %s\n", pieceForms().c_str());
  for (const InputCase &c : kSingleGrid)
    for (const Form &f : kEntryForms)
      if (c.maxThreads == 0 || f.nth <= c.maxThreads) emit(std::string(c.name) + "/" + f.name, runInput(c, f));
  for (const KernelBuild &b : kKernels)
    for (const KernelForm &k : kKernelForms) emit(std::string(b.name) + "/" + k.name, runKernel(b, k));
  for (const InputCase &c : kPyramid)
    for (const Form &f : kPyramidForms) emit(std::string(c.name) + "/" + f.name, runInput(c, f));
  for (const XCase &c : kXCases)
    for (int nth : kXThreads) emit(std::string(c.name) + "/" + (nth > 0 ? "omp" + std::to_string(nth) : "sim"), runX(c, nth));
  Hash all;
  for (const std::string &l : gLines) all.text(l);
  printf("all %s\n", hex(all.h).c_str());
  clearFolder();
  if (chdir("/") == 0) rmdir(tmpl);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fprintf(stderr, "output_digest: %zu configurations in %.1f s\n", gLines.size(), s);
  return 0;
}
