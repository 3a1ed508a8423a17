// Input exporter: a simulation input written as a text input file, with its images, point
// sets and block data files beside it, all named after one prefix.
#include <stdarg.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/memory.h"
#include "siminput/block_data_write.hpp"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_input_shared.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Reals are written with 17 significant digits, so that an exported input reads back to the
// same values; images and point sets alike.
const char *const kReal = "%.17g";
char kDataFormat[] = "%.17g";

const char *const kRadiusModeName[] = {
    "SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT", "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE",      "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ",   "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ",  "SEARCHNEIGHBORHOOD_RADIUS_MANUAL"};
const char *const kAnisotropyModeName[] = {
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE",       "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY", "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ", "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL"};
const char *const kSimTypeName[] = {"SIM_ONE_BY_ONE", "SIM_VARIABLE_VECTOR"};
const char *const kConnectivityTypeName[] = {"CONNECT_FACE", "CONNECT_FACE_EDGE", "CONNECT_FACE_EDGE_CORNER"};
const char *const kPyramidSimModeName[] = {"PYRAMID_SIM_NONE", "PYRAMID_SIM_HIERARCHICAL",
                                           "PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION",
                                           "PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE"};
const char *const kPyramidTypeName[] = {"PYRAMID_NONE", "PYRAMID_CONTINUOUS", "PYRAMID_CATEGORICAL_AUTO",
                                        "PYRAMID_CATEGORICAL_CUSTOM", "PYRAMID_CATEGORICAL_TO_CONTINUOUS"};
const char *const kProbabilityUsageNote[] = {
    " // no probability constraint", " // global probability constraint",
    " // local probability constraint using support", " // local probability constraint based on rejection"};
const char *const kConnectivityUsageNote[] = {
    " // no connectivity constraint", " // pasting connecting paths (before simulation) (random order)",
    " // pasting connecting paths (before simulation) (order according to distance)",
    " // connectivity set during simulation (patterns of labels)"};

// The keyword of an enumeration value, or "UNKNOWN" outside the n names.
const char *exportKeyword(const char *const *names, int n, int value) { return keywordOf(names, n, value, "UNKNOWN"); }

using Lines = std::initializer_list<const char *>;

// Explanatory blocks, written at comment level 2 only.
const Lines kVariablesBlock = {
    "/* Number of simulated variable(s) (nv >= 1), followed by, for each variable:",
    "      - its name,",
    "      - its output flag (0 / 1): retrieved in output or not,",
    "      - for a flag 1: a printf format string for the image files, or DEFAULT_FORMAT.",
    "   Example with three variables:",
    "      3",
    "      facies 1 DEFAULT_FORMAT",
    "      porosity 1 %10.5f",
    "      auxiliary 0 */"};
const Lines kOutputJobBlock = {
    "/* Key word and required name(s), among:",
    "      - OUTPUT_SIM_NO_FILE: no file written (no name follows),",
    "      - OUTPUT_SIM_ALL_IN_ONE_FILE: one file holding every realization (one file name follows),",
    "      - OUTPUT_SIM_ONE_FILE_PER_VARIABLE: one file per output variable (as many file names as",
    "        variables flagged for output follow),",
    "      - OUTPUT_SIM_ONE_FILE_PER_REALIZATION: one file per realization (one prefix follows).",
    "   To a prefix, \"_real\", the realization index on 5 digits and \".gslib\" are appended.",
    "   The output variables are named after the variable, \"_real\" and the realization index. */"};
const Lines kMapsBlock = {
    "/* Four additional maps, in this order:",
    "      - index of the node in the simulation path,",
    "      - error e of the retained candidate,",
    "      - TI grid node index of the retained candidate,",
    "      - TI index of the retained candidate.",
    "   For each: a flag (0 / 1), and if 1, a prefix for the output files (one file per realization:",
    "   \"_real\", the realization index on 5 digits and \".gslib\" are appended).",
    "   The nodes simulated along post-processing paths are not accounted for. */"};
const Lines kTrainImageBlock = {
    "/* Number of training image(s) (nTI >= 1), followed by nTI file(s)",
    "   (_DATA_ stands for the simulation grid itself, used as training image),",
    "   followed by, if nTI > 1, one image file of pdf on the simulation grid, with nTI variables",
    "   (probability of each training image at each node). */"};
const Lines kConditioningBlock = {
    "/* CONDITIONING DATA FILES (IMAGE FILE OR POINT SET FILE) (below)",
    "   The variables of the data images and data point sets are matched by name to the simulated",
    "   variables. A data variable named after a simulated variable followed by \"_min\" or \"_max\"",
    "   gives lower or upper bounds (inequality data) for that variable. */"};
const Lines kMaskBlock = {
    "/* Flag (0 / 1), and if 1, mask image file: one variable on the simulation grid, with the",
    "   value 1 where the variables are simulated and 0 where they are not. */"};
const Lines kHomothetyBlock = {
    "/* Homothety usage:",
    "      - 0: no homothety,",
    "      - 1: homothety without tolerance,",
    "      - 2: homothety with tolerance.",
    "   If usage is 1 or 2, for each axis x, y, z in turn: a flag (0 / 1) telling whether the ratio",
    "   is given by an image, followed by:",
    "      - usage 1: one value (flag 0) or an image file with one variable (flag 1),",
    "      - usage 2: lower and upper values (flag 0) or an image file with two variables (flag 1). */"};
const Lines kRotationBlock = {
    "/* Rotation usage:",
    "      - 0: no rotation,",
    "      - 1: rotation without tolerance,",
    "      - 2: rotation with tolerance.",
    "   If usage is 1 or 2, for azimuth, dip and plunge in turn: a flag (0 / 1) telling whether the",
    "   angle is given by an image, followed by:",
    "      - usage 1: one value (flag 0) or an image file with one variable (flag 1),",
    "      - usage 2: lower and upper values (flag 0) or an image file with two variables (flag 1). */"};
const Lines kRangeExtensionBlock = {
    "/* Maximal expansion expMax of the range of the training values:",
    "      - negative: nothing is checked, a warning only is issued for inconsistent data,",
    "      - for a variable with distance type 0, the data values must be training values,",
    "      - otherwise, unless the distance is relative, a datum out of the training range is",
    "        accepted with a linear rescaling of the training values when the expanded range is",
    "        at most (1 + expMax) times the training range, and is an error otherwise. */"};
const Lines kSearchNeighborhoodBlock = {
    "/* For each variable, the search neighborhood is an ellipsoid given by its search radii, its",
    "   anisotropy ratios, three rotation angles and a power for the weights of the neighbors:",
    "   1. radius key word:",
    "      - SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT: large radii, automatically computed,",
    "      - SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT: from the TI variogram ranges, accounting",
    "        for homothety and rotation,",
    "      - SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE: from the TI variogram ranges, independently,",
    "      - SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY: idem, with rx = ry independently from rz,",
    "      - SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ: idem, with rx = rz independently from ry,",
    "      - SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ: idem, with ry = rz independently from rx,",
    "      - SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ: idem, with rx = ry = rz,",
    "      - SEARCHNEIGHBORHOOD_RADIUS_MANUAL rx ry rz: radii given by the user;",
    "   2. anisotropy key word:",
    "      - SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE: ax = ay = az = 1 (isotropic distance),",
    "      - SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS: ax = rx, ay = ry, az = rz,",
    "      - SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY: ax = ay = max(rx, ry), az = rz,",
    "      - SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ: ax = az = max(rx, rz), ay = ry,",
    "      - SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ: ay = az = max(ry, rz), ax = rx,",
    "      - SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ: ax = ay = az = max(rx, ry, rz),",
    "      - SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL ax ay az: ratios given by the user;",
    "   3. rotation key word:",
    "      - SEARCHNEIGHBORHOOD_ROTATION_OFF: no rotation,",
    "      - SEARCHNEIGHBORHOOD_ROTATION_ON azimuth dip plunge: rotation by three angles in degrees;",
    "   4. power: the weight of a neighbor is its distance raised to that power (0: equal weights,",
    "      negative: inverse-distance weights). */"};
const Lines kRescalingBlock = {
    "/* For each variable, one of:",
    "      - RESCALING_NONE: no rescaling,",
    "      - RESCALING_MIN_MAX min max: the training interval [tiMin, tiMax] corresponds linearly",
    "        to the target interval [min, max],",
    "      - RESCALING_MEAN_LENGTH mean length: the training mean and length (tiMax - tiMin)",
    "        correspond linearly to the target mean and length.",
    "   The two rescaled modes exclude distance type 0 and relative distance. */"};
const Lines kDistanceTypeBlock = {
    "/* Distance type:",
    "      - 0: non-matching nodes (categorical variable),",
    "      - 1: L-1 distance,",
    "      - 2: L-2 distance,",
    "      - 3: L-p distance, followed by the power p,",
    "      - 4: L-infinity distance. */"};
const Lines kWeightBlock = {
    "/* The contribution of a conditioning datum to the distance between patterns is multiplied",
    "   by this factor. */"};
const Lines kSimTypeBlock = {
    "/* Simulation type:",
    "      - SIM_ONE_BY_ONE: one variable at one node at a time,",
    "      - SIM_VARIABLE_VECTOR: all variables at one node at a time. */"};
const Lines kPathBlock = {
    "/* Simulation path:",
    "      - PATH_RANDOM: random path,",
    "      - PATH_RANDOM_HD_DISTANCE_PDF s: successive draws weighted by the distance to the",
    "        conditioning data, s in [0, 1] weighting the distance against chance (0: random),",
    "      - PATH_RANDOM_HD_DISTANCE_SORT s: nodes sorted on a mix of the normalised distance to",
    "        the conditioning data and chance, with the same strength s,",
    "      - PATH_RANDOM_HD_DISTANCE_SUM_PDF p s: as PATH_RANDOM_HD_DISTANCE_PDF, with the mean of",
    "        the distances to every conditioning datum raised to the power p (0 < p <= 10),",
    "      - PATH_RANDOM_HD_DISTANCE_SUM_SORT p s: as PATH_RANDOM_HD_DISTANCE_SORT, with that mean,",
    "      - PATH_UNILATERAL u: raster path; u holds one entry per axis x, y, z (and the variable",
    "        for SIM_ONE_BY_ONE): the axis with the smallest non-zero |u| varies fastest, in the",
    "        direction of the sign of u, and the axes with u = 0 are visited in random order. */"};
const Lines kProbabilityBlock = {
    "/* For each variable, the probability constraint usage:",
    "      - 0: no probability constraint,",
    "      - 1: global probability constraint,",
    "      - 2: local probability constraint using support,",
    "      - 3: local probability constraint based on rejection.",
    "   For usage 1, 2 or 3: the number of classes, then for each class its number of intervals",
    "   and the intervals (inf sup), then:",
    "      - usage 1: the global pdf (one probability per class),",
    "      - usage 2 or 3: the local pdf image file (one variable per class),",
    "      - usage 2: the support radius and the computing local current pdf mode (0 / 1),",
    "      - usage 1 or 2: the comparing pdf method (0 to 5),",
    "      - usage 3: the rejection mode (0: first, 1: last),",
    "      - the deactivation distance,",
    "      - usage 1 or 2: the threshold type, 0 followed by a constant threshold, or 1 followed by",
    "        the seven parameters of the dynamic threshold (M1 M2 M3 T1 T2 T3 w). */"};
const Lines kConnectivityBlock = {
    "/* For each variable, the connectivity constraint usage:",
    "      - 0: no connectivity constraint,",
    "      - 1: pasting connecting paths (before simulation) (random order),",
    "      - 2: pasting connecting paths (before simulation) (order according to distance),",
    "      - 3: connectivity set during simulation (patterns of labels).",
    "   For usage 1, 2 or 3: the connectivity type (CONNECT_FACE, CONNECT_FACE_EDGE or",
    "   CONNECT_FACE_EDGE_CORNER), the number of classes and the classes (as for the probability",
    "   constraints), the name of the data variable holding the connected component labels, then:",
    "      - usage 1 or 2: the reference image file and the name of its variable, or _TI_ to use",
    "        the training image,",
    "      - usage 3: the deactivation distance and the threshold. */"};
const Lines kBlockDataBlock = {
    "/* For each variable, the block data usage (0: none, 1: block mean), and if 1, the block data",
    "   file. */"};
const Lines kPyramidBlock = {
    "/* Pyramid general parameters: the number n of levels additional to the simulation grid",
    "   (0: no pyramid), and if n >= 1:",
    "      - for each level, the reduction steps along x, y, z,",
    "      - the simulation mode: PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION",
    "        or PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE,",
    "      - three factor setting modes, for the maximal number of neighbors, the distance threshold",
    "        and the maximal scan fraction, each ..._DEFAULT (automatic factors) or ..._MANUAL",
    "        followed by the factors: for the hierarchical modes, per level faCond faSim fbCond",
    "        fbSim and fbSim for the coarsest level; for PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE and for the",
    "        maximal scan fraction, one factor per level, from the simulation grid (level 0).",
    "   Then, for each variable: its number of levels (nlevel), and if nlevel >= 1 the pyramid type",
    "   (PYRAMID_NONE, PYRAMID_CONTINUOUS, PYRAMID_CATEGORICAL_AUTO, PYRAMID_CATEGORICAL_CUSTOM",
    "   followed by the classes, or PYRAMID_CATEGORICAL_TO_CONTINUOUS), and one output flag per",
    "   level (levels 1 to nlevel); the level outputs are named after the variable and the level",
    "   index on 3 digits, and written in files with the same suffixes.",
    "   Then the conditioning data given at pyramid levels: the number of image files and the files,",
    "   the number of point set files and the files; their variables are named after the simulated",
    "   variable, the level index on 3 digits appended. */"};
const Lines kToleranceBlock = {
    "/* For each variable i, the relative error is e(i) = max(0, (d(i) - s(i)) / s(i)), where d(i) is",
    "   the distance of the retained pattern and s(i) the distance threshold; e is the sum of the",
    "   e(i). A node whose error e exceeds the tolerance is flagged for post-processing. */"};
const Lines kPostProcessingBlock = {
    "/* Maximal number of post-processing path(s) (0 for none), and if positive, one of:",
    "      - POST_PROCESSING_PARAMETERS_DEFAULT: default parameters,",
    "      - POST_PROCESSING_PARAMETERS_SAME: the parameters of the simulation,",
    "      - POST_PROCESSING_PARAMETERS_MANUAL: followed by the maximal number of neighboring nodes",
    "        for each variable, the maximal density of neighboring nodes for each variable, the",
    "        distance threshold for each variable, the maximal scan fraction for each TI and the",
    "        tolerance. */"};

// The ".in" file being written, with its comment level and end of line, and the folder and
// prefix of the data files.
class Exporter {
 public:
  Exporter(FILE *f, const char *dir, const char *prefix, const char *eol, int level)
      : f_(f), dir_(dir), prefix_(prefix), eol_(eol), level_(level < 0 ? 0 : level > 2 ? 1 : level),
        conditioningLevel_(level) {}

  int run(ZARN_SIMINPUT *in);

 private:
  // Writes text with printf conversions, without the end of line.
  void put(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, format);
    vfprintf(f_, format, ap);
    va_end(ap);
  }
  void num(double v) { fprintf(f_, kReal, v); }
  void spacedReal(double v) {
    fputc(' ', f_);
    num(v);
  }
  void end() { fputs(eol_, f_); }
  void line(const char *text) {
    fputs(text, f_);
    end();
  }
  // A note at the end of a value line, then the end of line.
  void note(const char *text) {
    if (level_ >= 1) fputs(text, f_);
    end();
  }
  void header(const char *text) {
    if (level_ >= 1) line(text);
  }
  void block(const Lines &lines) {
    if (level_ == 2)
      for (const char *l : lines) line(l);
  }
  void section(const char *h, const Lines &b = {}) {
    header(h);
    block(b);
  }

  std::string fileName(const char *suffix, int index = -1, const char *ext = ".gslib") const {
    std::string s = prefix_;
    s += suffix;
    if (index >= 0) s += std::to_string(index);
    return s + ext;
  }
  // Creates dir/name, writes it with write(FILE *) and closes it.
  template <class Write>
  int writeFile(const std::string &name, Write write) {
    const std::string path = std::string(dir_) + "/" + name;
    FILE *out = fopen(path.c_str(), "w");
    if (out == nullptr) return -kErrFileExportCanNotOpened;
    int err = write(out);
    if (fclose(out) != 0 && err == 0) err = -kErrFileExportCanNotOpened;
    return err;
  }
  int writeImage(const std::string &name, ZARN_IMAGE *img) {
    if (img == nullptr) return -kErrMemoryNotAllocated;
    return writeFile(name, [&](FILE *out) { return ZARNWriteImage(img, kDataFormat, 0, out); });
  }
  int writePointSet(const std::string &name, ZARN_POINTSET *ps) {
    if (ps == nullptr) return -kErrMemoryNotAllocated;
    return writeFile(name, [&](FILE *out) { return ZARNWritePointSet(ps, kDataFormat, kDataFormat, out); });
  }
  // The file name on its own line (image written beside).
  int imageLine(const std::string &name, ZARN_IMAGE *img, const char *noteText = nullptr) {
    int err = writeImage(name, img);
    if (err) return err;
    put("%s", name.c_str());
    if (noteText != nullptr)
      note(noteText);
    else
      end();
    return 0;
  }
  void classLines(const ZARN_CLASSOFVALUES *c);

  int writeHeadAndOutputs(ZARN_SIMINPUT *in);
  int writeData(ZARN_SIMINPUT *in);
  int writeTransform(const char *h, const Lines &b, int usage, const BOOLEAN flag[3], ZARN_IMAGE *const image[3],
                     const real *const value[3], const char *const suffix[3], const char *const notes[3]);
  void writeNeighbourhoodAndDistances(ZARN_SIMINPUT *in);
  int writeProbability(ZARN_SIMINPUT *in);
  int writeConnectivity(ZARN_SIMINPUT *in);
  int writeBlockData(ZARN_SIMINPUT *in);
  int writePyramid(ZARN_SIMINPUT *in);
  void writePyramidFactors(const ZARN_PYRAMIDGENERALPARAMETERS *g);
  void writePostProcessingAndEnd(ZARN_SIMINPUT *in);

  FILE *f_;
  const char *dir_;
  const char *prefix_;
  const char *eol_;
  int level_;
  int conditioningLevel_;
};

void Exporter::classLines(const ZARN_CLASSOFVALUES *c) {
  const int nclass = c != nullptr ? c->nclass : 0;
  put("%d", nclass);
  note(" // nclass");
  if (c == nullptr || c->ninterval == nullptr) return;
  for (int k = 0; k < nclass; k++) {
    const int m = c->ninterval[k];
    put("%d", m);
    for (int j = 0; j < m; j++) {
      spacedReal(c->intervalInf[k][j]);
      spacedReal(c->intervalSup[k][j]);
    }
    char text[64];
    snprintf(text, sizeof(text), " // class #%d (ninterval, and interval(s))", k);
    note(text);
  }
}

int Exporter::writeHeadAndOutputs(ZARN_SIMINPUT *in) {
  line("//");
  line("// Tovrik input file");
  put("// Version: %s - %s", ZARN_VERSION_NUMBER, ZARN_BUILD_NUMBER);
  end();
  line("//");
  end();

  section("/* SIMULATION NAME */", {"/* character string simName (characaters '\\', '/' not allowed) */"});
  put("sim_%s", prefix_);
  end();
  end();

  const ZARN_IMAGE *sim = in->simImage;
  const ZARN_GRID *g = sim->grid;
  section("/* SIMULATION GRID (SG) */");
  put("%7d %14d %14d", g->nx, g->ny, g->nz);
  note(" // dimension");
  num(g->sx), spacedReal(g->sy), spacedReal(g->sz);
  note(" // cell size");
  num(g->ox), spacedReal(g->oy), spacedReal(g->oz);
  note(" // origin");
  end();

  section("/* SIMULATION VARIABLES */", kVariablesBlock);
  put("%d", in->nvar);
  note(" // number of variable(s)");
  for (int i = 0; i < in->nvar; i++) {
    const int flag = in->outputVarFlag == nullptr || in->outputVarFlag[i] ? 1 : 0;
    put("%s %d%s", sim->varName != nullptr && i < sim->nvar ? sim->varName[i] : "", flag,
        flag ? " DEFAULT_FORMAT" : "");
    note(" // variable name / in output ? [/ format string]");
  }
  end();

  section("/* OUTPUT SETTINGS FOR SIMULATION */", kOutputJobBlock);
  line("OUTPUT_SIM_ONE_FILE_PER_REALIZATION");
  put("%s", prefix_);
  note(" // prefix for file name");
  end();

  section("/* OUTPUT: ADDITIONAL MAPS */", kMapsBlock);
  const struct {
    BOOLEAN flag;
    const char *suffix, *noteText;
  } maps[4] = {{in->outputPathIndexFlag, "_pathIndex", " // path index map"},
               {in->outputErrorFlag, "_error", " // error map"},
               {in->outputTiGridNodeIndexFlag, "_tiGridNodeIndex", " // TI grid node index map"},
               {in->outputTiIndexFlag, "_tiIndex", " // TI index map"}};
  for (const auto &m : maps) {
    put("%d", m.flag ? 1 : 0);
    if (m.flag) put(" %s%s", prefix_, m.suffix);
    note(m.noteText);
  }
  end();

  section("/* OUTPUT REPORT */", {"/* Flag (0 / 1), and if 1, output report file. */"});
  put("%d", in->outputReportFlag ? 1 : 0);
  if (in->outputReportFlag) put(" %s_report.txt", prefix_);
  end();
  end();
  return 0;
}

int Exporter::writeData(ZARN_SIMINPUT *in) {
  int err;
  const int nti = in->ntrainImage;
  section("/* TRAINING IMAGE */", kTrainImageBlock);
  put("%d", nti);
  note(" // number of TI(s)");
  for (int i = 0; i < nti; i++) {
    if (in->simGridAsTiFlag != nullptr && in->simGridAsTiFlag[i]) {
      line(ZARN_SIMULATION_GRID_AS_TRAINING_IMAGE);
      continue;
    }
    if ((err = imageLine(fileName("_ti", i), in->trainImage != nullptr ? &in->trainImage[i] : nullptr)) != 0)
      return err;
  }
  if (nti > 1 && (err = imageLine(fileName("_pdfti"), in->pdfTrainImage, " // pdf for TI selection")) != 0)
    return err;
  end();

  if (conditioningLevel_ == 1) {
    line("/* CONDITIONING DATA FILES (IMAGE FILE OR POINT SET FILE) (below) */");
    end();
  } else if (conditioningLevel_ == 2) {
    block(kConditioningBlock);
    end();
  }

  section("/* DATA IMAGE FILE FOR SG */",
          {"/* Number of image file(s) (n >= 0), followed by n file(s)",
           "   (such image(s) must be defined on the simulation grid (same support)). */"});
  put("%d", in->ndataImage);
  note(" // number of data image(s)");
  for (int i = 0; i < in->ndataImage; i++)
    if ((err = imageLine(fileName("_dataImage", i), in->dataImage != nullptr ? &in->dataImage[i] : nullptr)) != 0)
      return err;
  end();

  section("/* DATA POINT SET FILE FOR SG */", {"/* Number of point set file(s) (n >= 0), followed by n file(s). */"});
  put("%d", in->ndataPointSet);
  note(" // number of data point set(s)");
  for (int i = 0; i < in->ndataPointSet; i++) {
    const std::string name = fileName("_dataPointSet", i);
    if ((err = writePointSet(name, in->dataPointSet != nullptr ? &in->dataPointSet[i] : nullptr)) != 0) return err;
    line(name.c_str());
  }
  end();

  section("/* MASK IMAGE */", kMaskBlock);
  put("%d", in->maskImageFlag ? 1 : 0);
  if (in->maskImageFlag) {
    const std::string name = fileName("_mask");
    if ((err = writeImage(name, in->maskImage)) != 0) return err;
    put(" %s", name.c_str());
  }
  end();
  end();

  {
    const BOOLEAN flag[3] = {in->homothetyXRatioImageFlag, in->homothetyYRatioImageFlag, in->homothetyZRatioImageFlag};
    ZARN_IMAGE *const image[3] = {in->homothetyXRatioImage, in->homothetyYRatioImage, in->homothetyZRatioImage};
    const real *const value[3] = {in->homothetyXRatioValue, in->homothetyYRatioValue, in->homothetyZRatioValue};
    const char *const suffix[3] = {"_homothetyXRatio", "_homothetyYRatio", "_homothetyZRatio"};
    const char *const notes[3] = {" // along x-axis", " // along y-axis", " // along z-axis"};
    err = writeTransform("/* HOMOTHETY */", kHomothetyBlock, in->homothetyUsage, flag, image, value, suffix, notes);
    if (err) return err;
  }
  {
    const BOOLEAN flag[3] = {in->rotationAzimuthImageFlag, in->rotationDipImageFlag, in->rotationPlungeImageFlag};
    ZARN_IMAGE *const image[3] = {in->rotationAzimuthImage, in->rotationDipImage, in->rotationPlungeImage};
    const real *const value[3] = {in->rotationAzimuthValue, in->rotationDipValue, in->rotationPlungeValue};
    const char *const suffix[3] = {"_rotationAzimuth", "_rotationDip", "_rotationPlunge"};
    const char *const notes[3] = {" // azimuth angle", " // dip angle", " // plunge angle"};
    err = writeTransform("/* ROTATION */", kRotationBlock, in->rotationUsage, flag, image, value, suffix, notes);
    if (err) return err;
  }
  return 0;
}

int Exporter::writeTransform(const char *h, const Lines &b, int usage, const BOOLEAN flag[3],
                             ZARN_IMAGE *const image[3], const real *const value[3], const char *const suffix[3],
                             const char *const notes[3]) {
  section(h, b);
  put("%d", usage);
  end();
  if (usage == 1 || usage == 2) {
    for (int k = 0; k < 3; k++) {
      put("%d", flag[k] ? 1 : 0);
      if (flag[k]) {
        const std::string name = fileName(suffix[k]);
        int err = writeImage(name, image[k]);
        if (err) return err;
        put(" %s", name.c_str());
      } else if (value[k] != nullptr) {
        for (int j = 0; j < usage; j++) spacedReal(value[k][j]);
      }
      note(notes[k]);
    }
  }
  end();
  return 0;
}

void Exporter::writeNeighbourhoodAndDistances(ZARN_SIMINPUT *in) {
  const int nvar = in->nvar;
  section("/* CONSISTENCY OF CONDITIONING DATA (TOLERANCE RELATIVELY TO THE RANGE OF TRAINING VALUES) */",
          kRangeExtensionBlock);
  num(in->trainValueRangeExtensionMax);
  end();
  end();

  section("/* NORMALIZATION TYPE (FOR VARIABLES FOR WHICH DISTANCE TYPE IS NOT 0 AND DISTANCE IS ABSOLUTE) */",
          {"/* Available types:", "      - NORMALIZING_LINEAR", "      - NORMALIZING_UNIFORM",
           "      - NORMALIZING_NORMAL */"});
  line(exportKeyword(kNormalizingName, 3, enumValue(in->normalizingType)));
  end();

  section("/* SEARCH NEIGHBORHOOD PARAMETERS */", kSearchNeighborhoodBlock);
  for (int j = 0; j < nvar && in->searchNeighborhoodParameters != nullptr; j++) {
    const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = in->searchNeighborhoodParameters[j];
    if (level_ >= 1) {
      put("/* SEARCH NEIGHBORHOOD PARAMETERS FOR VARIABLE #%d */", j);
      end();
    }
    put("%s", exportKeyword(kRadiusModeName, 8, p.radiusMode));
    if (p.radiusMode == SEARCHNEIGHBORHOOD_RADIUS_MANUAL) spacedReal(p.rx), spacedReal(p.ry), spacedReal(p.rz);
    note(" // search radii");
    put("%s", exportKeyword(kAnisotropyModeName, 7, p.anisotropyRatioMode));
    if (p.anisotropyRatioMode == SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL)
      spacedReal(p.ax), spacedReal(p.ay), spacedReal(p.az);
    note(" // anisotropy ratios");
    if (p.rotationFlag) {
      put("SEARCHNEIGHBORHOOD_ROTATION_ON");
      spacedReal(p.angle1), spacedReal(p.angle2), spacedReal(p.angle3);
    } else {
      put("SEARCHNEIGHBORHOOD_ROTATION_OFF");
    }
    note(" // rotation");
    num(p.power);
    note(" // power for computing weight according to distance");
  }
  end();

  auto list = [&](const Lines &h, const Lines &b, auto value) {
    for (const char *l : h) header(l);
    block(b);
    for (int j = 0; j < nvar; j++) {
      value(j);
      end();
    }
    end();
  };
  list({"/* MAXIMAL NUMBER OF NEIGHBORING NODES FOR EACH VARIABLE (as many number(s) as number of variable(s)) */"}, {},
       [&](int j) { put("%d", in->nneighboringNode[j]); });
  list({"/* MAXIMAL PROPORTION OF NEIGHBORING NODES WITH INEQUALITY DATA (WHEN THE MAXIMAL NUMBER OF NEIGHBORING",
        "   NODES IS REACHED) FOR EACH VARIABLE (as many number(s) as number of variable(s)) */"},
       {}, [&](int j) { num(in->maxPropInequalityNode[j]); });
  list({"/* MAXIMAL DENSITY OF NEIGHBORING NODES IN SEARCH NEIGHBORHOOD FOR EACH VARIABLE (as many number(s)",
        "   as number of variable(s)) */"},
       {}, [&](int j) { num(in->neighboringNodeDensity[j]); });
  list({"/* RESCALING MODE FOR EACH VARIABLE (as many rescaling mode(s) as number of variable(s)) */"}, kRescalingBlock,
       [&](int j) {
         const int mode = enumValue(in->rescalingMode[j]);
         if (mode == RESCALING_MIN_MAX) {
           put("RESCALING_MIN_MAX");
           spacedReal(in->rescalingTargetMin[j]), spacedReal(in->rescalingTargetMax[j]);
         } else if (mode == RESCALING_MEAN_LENGTH) {
           put("RESCALING_MEAN_LENGTH");
           spacedReal(in->rescalingTargetMean[j]), spacedReal(in->rescalingTargetLength[j]);
         } else {
           put("%s", mode == RESCALING_NONE ? "RESCALING_NONE" : "UNKNOWN");
         }
       });
  list({"/* RELATIVE DISTANCE FLAG FOR EACH VARIABLE (as many flag(s) (0 / 1) as number of variable(s)) */"}, {},
       [&](int j) { put("%d", in->relativeDistanceFlag[j]); });
  list({"/* DISTANCE TYPE FOR EACH VARIABLE (as many number(s) as number of variable(s)) */"}, kDistanceTypeBlock,
       [&](int j) {
         put("%d", in->distanceType[j]);
         if (in->distanceType[j] == 3) spacedReal(in->powerLpDistance[j]);
       });
  list({"/* WEIGHT FACTOR FOR CONDITIONING DATA, FOR EACH VARIABLE (as many number(s) as number of variable(s)) */"},
       kWeightBlock, [&](int j) { num(in->conditioningWeightFactor[j]); });

  const ZARN_SIMANDPATHPARAMETERS *sp = in->simAndPathParameters;
  section("/* SIMULATION TYPE */", kSimTypeBlock);
  line(exportKeyword(kSimTypeName, 2, sp->simType));
  end();
  section("/* SIMULATION PATH */", kPathBlock);
  switch (sp->pathType) {
    case PATH_RANDOM:
      put("PATH_RANDOM");
      break;
    case PATH_RANDOM_HD_DISTANCE_PDF:
    case PATH_RANDOM_HD_DISTANCE_SORT:
      put(sp->pathType == PATH_RANDOM_HD_DISTANCE_PDF ? "PATH_RANDOM_HD_DISTANCE_PDF" : "PATH_RANDOM_HD_DISTANCE_SORT");
      spacedReal(sp->strength);
      break;
    case PATH_RANDOM_HD_DISTANCE_SUM_PDF:
    case PATH_RANDOM_HD_DISTANCE_SUM_SORT:
      put(sp->pathType == PATH_RANDOM_HD_DISTANCE_SUM_PDF ? "PATH_RANDOM_HD_DISTANCE_SUM_PDF"
                                                          : "PATH_RANDOM_HD_DISTANCE_SUM_SORT");
      spacedReal(sp->pow), spacedReal(sp->strength);
      break;
    case PATH_UNILATERAL:
      put("PATH_UNILATERAL");
      for (int k = 0; k < sp->unilateralOrderLength && sp->unilateralOrder != nullptr; k++)
        put(" %d", sp->unilateralOrder[k]);
      break;
    default:
      put("UNKNOWN");
  }
  end();
  end();

  header("/* DISTANCE THRESHOLD FOR EACH VARIABLE (as many number(s) as number of variable(s)) */");
  for (int j = 0; j < nvar; j++) {
    num(in->distanceThreshold[j]);
    end();
  }
  end();
}

int Exporter::writeProbability(ZARN_SIMINPUT *in) {
  section("/* PROBABILITY CONSTRAINTS */", kProbabilityBlock);
  for (int j = 0; j < in->nvar; j++) {
    const ZARN_SOFTPROBABILITY &p = in->softProbability[j];
    if (level_ >= 1) {
      put("/* PROBABILITY CONSTRAINTS FOR VARIABLE #%d */", j);
      end();
    }
    const int usage = p.probabilityConstraintUsage;
    put("%d", usage);
    if (usage < 0 || usage > 3) {
      put(" UNKNOWN");
      end();
      continue;
    }
    note(kProbabilityUsageNote[usage]);
    if (usage == 0) continue;
    classLines(p.classOfValues);
    if (usage == 1) {
      const int nclass = p.classOfValues != nullptr ? p.classOfValues->nclass : 0;
      for (int k = 0; k < nclass && p.globalPdf != nullptr; k++) spacedReal(p.globalPdf[k]);
      note(" // global pdf");
    } else {
      int err = imageLine(fileName("_localPdf", j), p.localPdfImage, " // local pdf");
      if (err) return err;
    }
    if (usage == 2) {
      num(p.localPdfSupportRadius != nullptr ? p.localPdfSupportRadius[0] : 0.0);
      note(" // support radius");
      put("%d", p.localCurrentPdfComputation);
      note(" // computing local current pdf mode");
    }
    if (usage == 1 || usage == 2) {
      put("%d", p.comparingPdfMethod);
      note(" // comparing pdf method");
    } else {
      put("%d", p.rejectionMode);
      note(" // rejection mode (0: first, 1: last)");
    }
    num(p.deactivationDistance);
    note(" // deactivation distance");
    if (usage == 1 || usage == 2) {
      const int type = p.probabilityConstraintThresholdType;
      put("%d", type);
      note(" // threshold type");
      if (type == 0) {
        num(p.constantThreshold);
        note(" // threshold value (constant)");
      } else if (type == 1) {
        for (int k = 0; k < ZARN_NDYNAMICTHRESHOLDPARAMETERS && p.dynamicThresholdParameters != nullptr; k++)
          spacedReal(p.dynamicThresholdParameters[k]);
        note(" // dynamic threshold parameters");
      }
    }
  }
  end();
  return 0;
}

int Exporter::writeConnectivity(ZARN_SIMINPUT *in) {
  section("/* CONNECTIVITY CONSTRAINTS */", kConnectivityBlock);
  for (int j = 0; j < in->nvar; j++) {
    const ZARN_CONNECTIVITY &c = in->connectivity[j];
    if (level_ >= 1) {
      put("/* CONNECTIVITY CONSTRAINTS FOR VARIABLE #%d */", j);
      end();
    }
    const int usage = c.connectivityConstraintUsage;
    put("%d", usage);
    if (usage < 0 || usage > 3) {
      put(" UNKNOWN");
      end();
      continue;
    }
    note(kConnectivityUsageNote[usage]);
    if (usage == 0) continue;
    put("%s", exportKeyword(kConnectivityTypeName, 3, enumValue(c.connectivityType)));
    note(" // connectivity type");
    classLines(c.classOfValues);
    put("%s", c.varName != nullptr ? c.varName : "");
    note(" // name for connected component label");
    if (usage == 1 || usage == 2) {
      if (c.tiAsRefFlag) {
        put("%s", ZARN_USE_TRAINING_IMAGE_FOR_CONNECTIVITY);
      } else {
        const std::string name = fileName("_refConnectivityImage", j);
        int err = writeImage(name, c.refConnectivityImage);
        if (err) return err;
        const ZARN_IMAGE *r = c.refConnectivityImage;
        put("%s %s", name.c_str(), r->nvar > 0 && r->varName != nullptr ? r->varName[0] : "");
      }
      note(" // reference image (and variable)");
    } else {
      num(c.deactivationDistance);
      note(" // deactivation distance");
      num(c.threshold);
      note(" // threshold value");
    }
  }
  end();
  return 0;
}

int Exporter::writeBlockData(ZARN_SIMINPUT *in) {
  section("/* BLOCK DATA */", kBlockDataBlock);
  for (int j = 0; j < in->nvar; j++) {
    ZARN_BLOCKDATA *b = &in->blockData[j];
    if (level_ >= 1) {
      put("/* BLOCK DATA FOR VARIABLE #%d */", j);
      end();
    }
    put("%d", b->blockDataUsage);
    if (b->blockDataUsage != 0) {
      const std::string name = fileName("_blockData", j, ".dat");
      int err = writeFile(name, [&](FILE *out) { return writeBlockDataFile(b, kReal, out); });
      if (err) return err;
      put(" %s", name.c_str());
    }
    note(" // block data file");
  }
  end();

  header("/* MAXIMAL SCAN FRACTION FOR EACH TI (as many number(s) as number of training image(s)) */");
  for (int i = 0; i < in->ntrainImage; i++) {
    num(in->maxScanFraction[i]);
    end();
  }
  end();
  return 0;
}

void Exporter::writePyramidFactors(const ZARN_PYRAMIDGENERALPARAMETERS *g) {
  const int n = g->npyramidLevel;
  const int mode = enumValue(g->pyramidSimulationMode);
  char text[128];
  auto factors = [&](const char *manual, const char *fallback, const real *a) {
    // A record without factors (never converted or validated) is written with the default
    // keyword, which reads back.
    if (a == nullptr) {
      line(fallback);
      return;
    }
    put("%s", manual);
    note(strstr(manual, "NNEIGHBOR") != nullptr  ? " // mode for adapting factors (max number of neighbors)"
         : strstr(manual, "THRESHOLD") != nullptr ? " // mode for adapting factors (distance threshold)"
                                                  : " // mode for adapting factors (maximal scan fraction)");
    if (mode == PYRAMID_SIM_HIERARCHICAL || mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION) {
      for (int l = 0; l < n; l++) {
        num(a[4 * l]), spacedReal(a[4 * l + 1]), spacedReal(a[4 * l + 2]), spacedReal(a[4 * l + 3]);
        snprintf(text, sizeof(text), " // faCond[%d], faSim[%d], fbCond[%d] fbSim[%d]", l, l, l, l);
        note(text);
      }
      num(a[4 * n]);
      snprintf(text, sizeof(text), " // fbSim[%d]", n);
      note(text);
    } else {
      for (int l = 0; l <= n; l++) {
        num(a[l]);
        snprintf(text, sizeof(text), " // f[%d]", l);
        note(text);
      }
    }
  };
  const bool simMode = mode >= PYRAMID_SIM_HIERARCHICAL && mode <= PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE;
  if (simMode) {
    factors("PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL", "PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT",
            g->factorNneighboringNode);
    factors("PYRAMID_THRESHOLD_ADAPTING_FACTOR_MANUAL", "PYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT",
            g->factorDistanceThreshold);
  } else if (mode != PYRAMID_SIM_NONE) {
    line("UNKNOWN");
    return;
  }
  // The scan fraction factors are one per level in every mode.
  const real *scan = g->factorMaxScanFraction;
  if (scan == nullptr) {
    line("PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_DEFAULT");
    return;
  }
  put("PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_MANUAL");
  note(" // mode for adapting factors (maximal scan fraction)");
  for (int l = 0; l <= n; l++) {
    num(scan[l]);
    snprintf(text, sizeof(text), " // f[%d]", l);
    note(text);
  }
}

int Exporter::writePyramid(ZARN_SIMINPUT *in) {
  section("/* PYRAMIDS */", kPyramidBlock);
  header("/* PYRAMID GENERAL PARAMETERS */");
  const ZARN_PYRAMIDGENERALPARAMETERS *g = in->pyramidGeneralParameters;
  const int n = g != nullptr ? g->npyramidLevel : 0;
  put("%d", n);
  note(" // number of level(s) additional to initial SG");
  if (n >= 1) {
    char text[96];
    for (int l = 0; l < n; l++) {
      put("%d %d %d", g->kx[l], g->ky[l], g->kz[l]);
      snprintf(text, sizeof(text), " // reduction step along x, y, z for level %d", l);
      note(text);
    }
    put("%s", exportKeyword(kPyramidSimModeName, 4, enumValue(g->pyramidSimulationMode)));
    note(" // pyramid simulation mode");
    writePyramidFactors(g);

    for (int j = 0; j < in->nvar; j++) {
      const ZARN_PYRAMIDPARAMETERS &p = in->pyramidParameters[j];
      if (level_ >= 1) {
        put("/* PYRAMID PARAMETERS FOR VARIABLE #%d */", j);
        end();
      }
      put("%d", p.nlevel);
      note(" // nlevel");
      if (p.nlevel > 0) {
        const int type = enumValue(p.pyramidType);
        put("%s", exportKeyword(kPyramidTypeName, 5, type));
        note(" // pyramid type");
        if (type == PYRAMID_CATEGORICAL_CUSTOM) classLines(p.classOfValues);
      }
      for (int l = 0; l < p.nlevel && p.outputLevelFlag != nullptr; l++)
        put(l == 0 ? "%d" : " %d", p.outputLevelFlag[l]);
      note(" // output flags, one per level, from index 1 to nlevel");
    }

    header("/* CONDITIONING (HARD) DATA IN PYRAMID */");
    put("%d", in->ndataImageInPyramid);
    note(" // number of data image(s)");
    int err;
    for (int i = 0; i < in->ndataImageInPyramid; i++)
      if ((err = imageLine(fileName("_dataImageInPyramid", i),
                           in->dataImageInPyramid != nullptr ? &in->dataImageInPyramid[i] : nullptr)) != 0)
        return err;
    put("%d", in->ndataPointSetInPyramid);
    note(" // number of data point set(s)");
    for (int i = 0; i < in->ndataPointSetInPyramid; i++) {
      const std::string name = fileName("_dataPointSetInPyramid", i);
      err = writePointSet(name, in->dataPointSetInPyramid != nullptr ? &in->dataPointSetInPyramid[i] : nullptr);
      if (err) return err;
      line(name.c_str());
    }
  }
  end();
  return 0;
}

void Exporter::writePostProcessingAndEnd(ZARN_SIMINPUT *in) {
  section("/* TOLERANCE */", kToleranceBlock);
  num(in->tolerance);
  end();
  end();

  section("/* POST-PROCESSING */", kPostProcessingBlock);
  const int npath = in->npostProcessingPathMax;
  put("%d", npath);
  note(" // number of post-processing path(s)");
  if (npath >= 1) {
    if (in->postProcessingNneighboringNode == nullptr || in->postProcessingNeighboringNodeDensity == nullptr ||
        in->postProcessingDistanceThreshold == nullptr || in->postProcessingMaxScanFraction == nullptr) {
      // A record not yet completed holds no post-processing values: their default rule is kept.
      line("POST_PROCESSING_PARAMETERS_DEFAULT");
    } else {
      line("POST_PROCESSING_PARAMETERS_MANUAL");
      header("/* POST-PROCESSING: MAXIMAL NUMBER OF NEIGHBORING NODES FOR EACH VARIABLE */");
      for (int j = 0; j < in->nvar; j++) put("%d", in->postProcessingNneighboringNode[j]), end();
      end();
      header("/* POST-PROCESSING: MAXIMAL DENSITY OF NEIGHBORING NODES IN SEARCH NEIGHBORHOOD FOR EACH VARIABLE */");
      for (int j = 0; j < in->nvar; j++) num(in->postProcessingNeighboringNodeDensity[j]), end();
      end();
      header("/* POST-PROCESSING: DISTANCE THRESHOLD FOR EACH VARIABLE */");
      for (int j = 0; j < in->nvar; j++) num(in->postProcessingDistanceThreshold[j]), end();
      end();
      header("/* POST-PROCESSING: MAXIMAL SCAN FRACTION FOR EACH TI */");
      for (int i = 0; i < in->ntrainImage; i++) num(in->postProcessingMaxScanFraction[i]), end();
      end();
      header("/* POST-PROCESSING: TOLERANCE */");
      num(in->postProcessingTolerance);
      end();
    }
  }
  end();

  header("/* SEED NUMBER AND SEED INCREMENT */");
  put("%d", in->seed);
  end();
  put("%d", in->seedIncrement);
  end();
  end();
  header("/* NUMBER OF REALIZATION(S) */");
  put("%d", in->nrealization);
  end();
  end();
  line("END");
}

// The members the layout reads without a count to guard them.
bool hasMembers(const ZARN_SIMINPUT *in) {
  return in->simImage != nullptr && in->simImage->grid != nullptr && in->searchNeighborhoodParameters != nullptr &&
         in->nneighboringNode != nullptr && in->maxPropInequalityNode != nullptr &&
         in->neighboringNodeDensity != nullptr && in->rescalingMode != nullptr && in->rescalingTargetMin != nullptr &&
         in->rescalingTargetMax != nullptr && in->rescalingTargetMean != nullptr &&
         in->rescalingTargetLength != nullptr && in->relativeDistanceFlag != nullptr && in->distanceType != nullptr &&
         in->powerLpDistance != nullptr && in->conditioningWeightFactor != nullptr &&
         in->simAndPathParameters != nullptr && in->distanceThreshold != nullptr && in->softProbability != nullptr &&
         in->connectivity != nullptr && in->blockData != nullptr && in->maxScanFraction != nullptr &&
         in->pyramidParameters != nullptr;
}

int Exporter::run(ZARN_SIMINPUT *in) {
  int err;
  if ((err = writeHeadAndOutputs(in)) != 0) return err;
  if ((err = writeData(in)) != 0) return err;
  writeNeighbourhoodAndDistances(in);
  if ((err = writeProbability(in)) != 0) return err;
  if ((err = writeConnectivity(in)) != 0) return err;
  if ((err = writeBlockData(in)) != 0) return err;
  if ((err = writePyramid(in)) != 0) return err;
  writePostProcessingAndEnd(in);
  return 0;
}

}  // namespace

extern "C" {

int ZARNExportSimInput(ZARN_SIMINPUT *simInput, const char *dir, const char *prefix, const char *eol,
                       int commentLevel) {
  if (simInput == NULL || dir == NULL || prefix == NULL || eol == NULL) return -kErrMemoryNotAllocated;
  if (strchr(prefix, '/') != NULL || strchr(prefix, '\\') != NULL) return -kErrInvalidPrefixFileNameCharacter;
  // An input missing one of the members the file lists cannot be written.
  if (!hasMembers(simInput)) return -kErrMemoryNotAllocated;
  FILE *f = NULL;
  int err;
  try {
    const std::string path = std::string(dir) + "/" + prefix + ".in";
    f = fopen(path.c_str(), "w");
    if (f == NULL) return -kErrFileExportCanNotOpened;
    Exporter exporter(f, dir, prefix, eol, commentLevel);
    err = exporter.run(simInput);
  } catch (...) {
    err = -kErrMemoryAllocationMalloc;
  }
  if (f != NULL && fclose(f) != 0 && err == 0) err = -kErrFileExportCanNotOpened;
  return err;
}

}  // extern "C"
