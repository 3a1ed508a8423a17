// Writer of the text input files: the explanatory blocks both files share, class lines,
// homothety and rotation lines, and pyramid factors.
#include "siminput/sim_input_write.hpp"

#include <ctype.h>
#include <string.h>

#include <vector>

#include "siminput/pyramid_default_factors.hpp"

namespace zarn::detail {

// Holds the help text of the sections and the parts of the text writer that do not depend on the
// record type. Each block is a list of lines handed to the writer, which prints every string with
// its own end of line, so the strings carry no newline. The writing functions check the values
// they are about to print and return 0 or a refusal code that the caller passes on. Without a file
// the printing calls do nothing, so the same code also serves as the checking pass. Pyramid
// factors take two steps: the absent arrays are filled first, then everything is printed without
// further checks.
extern const Lines kVariablesBlock = {
    "/* Number of simulated variable(s) (nv >= 1), followed by, for each variable:",
    "      - its name,",
    "      - its output flag (0 / 1): retrieved in output or not,",
    "      - for a flag 1: a printf format string for the image files, or DEFAULT_FORMAT.",
    "   Example with three variables:",
    "      3",
    "      facies 1 DEFAULT_FORMAT",
    "      porosity 1 %10.5f",
    "      auxiliary 0 */"};
// The keywords describe the whole format; writeHead itself only writes
// OUTPUT_SIM_ONE_FILE_PER_REALIZATION, followed by the file prefix.
extern const Lines kOutputJobBlock = {
    "/* Key word and required name(s), among:",
    "      - OUTPUT_SIM_NO_FILE: no file written (no name follows),",
    "      - OUTPUT_SIM_ALL_IN_ONE_FILE: one file holding every realization (one file name follows),",
    "      - OUTPUT_SIM_ONE_FILE_PER_VARIABLE: one file per output variable (as many file names as",
    "        variables flagged for output follow),",
    "      - OUTPUT_SIM_ONE_FILE_PER_REALIZATION: one file per realization (one prefix follows).",
    "   To a prefix, \"_real\", the realization index on 5 digits and \".gslib\" are appended.",
    "   The output variables are named after the variable, \"_real\" and the realization index. */"};
// This block opens with its own heading because writeConditioningData prints it alone at level 2,
// with no separate header line. At level 1 that method writes a one-line heading instead.
extern const Lines kConditioningBlock = {
    "/* CONDITIONING DATA FILES (IMAGE FILE OR POINT SET FILE) (below)",
    "   The variables of the data images and data point sets are matched by name to the simulated",
    "   variables. A data variable named after a simulated variable followed by \"_min\" or \"_max\"",
    "   gives lower or upper bounds (inequality data) for that variable. */"};
// The description must match the value lines of writeTransform: the usage, then for each axis a
// flag followed by values or a file name.
extern const Lines kHomothetyBlock = {
    "/* Homothety usage:",
    "      - 0: no homothety,",
    "      - 1: homothety without tolerance,",
    "      - 2: homothety with tolerance.",
    "   If usage is 1 or 2, for each axis x, y, z in turn: a flag (0 / 1) telling whether the ratio",
    "   is given by an image, followed by:",
    "      - usage 1: one value (flag 0) or an image file with one variable (flag 1),",
    "      - usage 2: lower and upper values (flag 0) or an image file with two variables (flag 1). */"};
extern const Lines kRotationBlock = {
    "/* Rotation usage:",
    "      - 0: no rotation,",
    "      - 1: rotation without tolerance,",
    "      - 2: rotation with tolerance.",
    "   If usage is 1 or 2, for azimuth, dip and plunge in turn: a flag (0 / 1) telling whether the",
    "   angle is given by an image, followed by:",
    "      - usage 1: one value (flag 0) or an image file with one variable (flag 1),",
    "      - usage 2: lower and upper values (flag 0) or an image file with two variables (flag 1). */"};
// For example, with training values in [0, 10] and expMax = 0.1, the expanded range may reach 11:
// a datum of 10.8 is accepted with rescaling, one of 11.5 is an error.
extern const Lines kRangeExtensionBlock = {
    "/* Maximal expansion expMax of the range of the training values:",
    "      - negative: nothing is checked, a warning only is issued for inconsistent data,",
    "      - for a variable with distance type 0, the data values must be training values,",
    "      - otherwise, unless the distance is relative, a datum out of the training range is",
    "        accepted with a linear rescaling of the training values when the expanded range is",
    "        at most (1 + expMax) times the training range, and is an error otherwise. */"};
// The four numbered items follow the order in which writeSearchNeighborhoods prints its lines, and
// the keywords are those of kRadiusModeName and kAnisotropyModeName; a change to one side needs
// the same change on the other.
extern const Lines kSearchNeighborhoodBlock = {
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
// For example, RESCALING_MIN_MAX from [0, 10] to [100, 200] sends 5 to 150. With training mean 4
// and length 10, and target mean 50 and length 20, RESCALING_MEAN_LENGTH has slope 2 and sends 6
// to 54.
extern const Lines kRescalingBlock = {
    "/* For each variable, one of:",
    "      - RESCALING_NONE: no rescaling,",
    "      - RESCALING_MIN_MAX min max: the training interval [tiMin, tiMax] corresponds linearly",
    "        to the target interval [min, max],",
    "      - RESCALING_MEAN_LENGTH mean length: the training mean and length (tiMax - tiMin)",
    "        correspond linearly to the target mean and length.",
    "   The two rescaled modes exclude distance type 0 and relative distance. */"};
// For the two SUM paths the power comes before the strength, as writeSimTypeAndPath prints them.
// For a unilateral example, u = (1, -2, 0) runs x fastest and forward, then y backward, and takes
// the positions along z in random order.
extern const Lines kPathBlock = {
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
// The items are listed in the order writeProbability prints them. Usage 3 has a rejection mode in
// place of the comparing method and gets no threshold lines. The number of dynamic parameters
// named here has to follow ZARN_NDYNAMICTHRESHOLDPARAMETERS, which sets how many are printed.
extern const Lines kProbabilityBlock = {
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
// The comment is left open here: the block passed as helpEnd to writePyramidLevels is printed
// right after it and must end with the closing mark, or the values that follow would be read as
// part of the comment.
extern const Lines kPyramidBlock = {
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
    "   level (levels 1 to nlevel); the level outputs are named after the variable and the level"};
// For example, a threshold of 0.1 and a retained distance of 0.15 give e(i) = 0.5, while a
// distance of 0.08 gives 0, so a good match on one variable does not offset a poor one on another.
extern const Lines kToleranceBlock = {
    "/* For each variable i, the relative error is e(i) = max(0, (d(i) - s(i)) / s(i)), where d(i) is",
    "   the distance of the retained pattern and s(i) the distance threshold; e is the sum of the",
    "   e(i). A node whose error e exceeds the tolerance is flagged for post-processing. */"};
// Of these keywords, writeToleranceAndPostProcessing writes DEFAULT when the record holds no
// arrays for a valid positive path count, and otherwise MANUAL with the lists in the order given
// here.
extern const Lines kPostProcessingBlock = {
    "/* Maximal number of post-processing path(s) (0 for none), and if positive, one of:",
    "      - POST_PROCESSING_PARAMETERS_DEFAULT: default parameters,",
    "      - POST_PROCESSING_PARAMETERS_SAME: the parameters of the simulation,",
    "      - POST_PROCESSING_PARAMETERS_MANUAL: followed by the maximal number of neighboring nodes",
    "        for each variable, the maximal density of neighboring nodes for each variable, the",
    "        distance threshold for each variable, the maximal scan fraction for each TI and the",
    "        tolerance. */"};

int TextWriter::word(const char *name, int code, const char *field) {
  bool blank = false;
  // The name must not be null, as it is read at once. The cast is needed because isspace is
  // undefined for negative values, which a plain char can give for non-ASCII letters.
  for (const char *k = name; *k != '\0'; k++) blank = blank || isspace((unsigned char)*k);
  // Comment marks are looked for at the start only: "//a" is refused, "a//b" passes.
  if (name[0] == '\0' || blank || strncmp(name, "//", 2) == 0 || strncmp(name, "/*", 2) == 0)
    return refuse(code, field, "is \"%s\", not one word", name);
  return 0;
}

// Refuses absent classes first, then validates them, and only then prints the count and one line
// per class, so nothing is printed for refused classes.
int TextWriter::classLines(const ZARN_CLASSOFVALUES *c, int absentCode, int (*codeOf)(int)) {
  if (c == nullptr) return refuse(absentCode, "classOfValues", kNotSet);
  {
    // The classes' own validation, with the codes the validation of the owner gives theirs.
    FieldScope scope("classOfValues");
    // Both scopes end with this block, so the field name and code mapping cover the validation
    // only.
    CodeScope owner(codeOf);
    // This has to come before the loops below, which index the interval arrays without any check
    // of their own.
    if (int e = classOfValuesRefusal(*c)) return e;
  }
  const int nclass = c->nclass;
  put("%d", nclass);
  // The note also ends the line, at every comment level, so the count keeps its own line even when
  // no note text is written.
  note(" // nclass");
  for (int k = 0; k < nclass; k++) {
    const int m = c->ninterval[k];
    put("%d", m);
    // A class made of [1, 2] and [5, 6] gives the line "2 1 2 5 6": the number of intervals, then
    // each lower and upper bound in turn.
    for (int j = 0; j < m; j++) {
      spacedReal(c->intervalInf[k][j]);
      spacedReal(c->intervalSup[k][j]);
    }
    // The fixed text takes 40 characters and an int index at most 10 digits, so 64 bytes are
    // enough; a longer note needs a new count.
    char text[64];
    snprintf(text, sizeof(text), " // class #%d (ninterval, and interval(s))", k);
    note(text);
  }
  return 0;
}

int TextWriter::writeTransform(const char *h, const Lines &b, bool homothety, int usage, const TransformAxis axes[3],
                               const char *const stem[3], const char *const notes[3]) {
  // The usage is checked before the heading is printed, and the value loop below relies on it as a
  // count.
  if (int e = SharedChecks().transformUsage(homothety, usage)) return e;
  section(h, b);
  put("%d", usage);
  end();
  // For usage 0 the section is just the digit and an empty line.
  if (usage == 1 || usage == 2) {
    for (int k = 0; k < 3; k++) {
      const TransformAxis &a = axes[k];
      put("%d", a.imageFlag ? 1 : 0);
      if (a.imageFlag) {
        // With prefix "run" and stem "abc" the file is named run_abc.gslib; the stems must differ
        // between axes or one image would overwrite another.
        const std::string name = fileName((std::string("_") + stem[k]).c_str());
        // The image is checked, and in the writing pass written to its file, before its name goes
        // on the line. A failure leaves the line unfinished and ends the export with that code.
        int err = writeImage(name, a.image, a.imageName);
        if (err) return err;
        put(" %s", name.c_str());
      } else {
        // Only axes given by values need this check; those given by an image were checked through
        // writeImage.
        if (int e = SharedChecks().transformValues(a)) return e;
        // The usage doubles as the number of values: usage 1 prints value[0], usage 2 the lower
        // and upper values, for example "0 0.5 1.5" with the flag in front.
        for (int j = 0; j < usage; j++) spacedReal(a.value[j]);
      }
      note(notes[k]);
    }
  }
  end();
  return 0;
}

// The returned view points into the vectors of this object for each array filled by rule. It must
// not outlive the object, and a further call replaces its content.
const ZARN_PYRAMIDGENERALPARAMETERS &WrittenPyramidFactors::of(const ZARN_PYRAMIDGENERALPARAMETERS &g) {
  // A shallow copy: the view shares the arrays of g, and only pointers in the view are replaced
  // below, so g stays as it was.
  view = g;
  const int n = g.npyramidLevel, mode = enumValue(g.pyramidSimulationMode);
  // These are the addresses of the view's pointers, so that the loop can redirect them. The three
  // tables here share the index k and must keep the same order.
  real **held[3] = {&view.factorNneighboringNode, &view.factorDistanceThreshold, &view.factorMaxScanFraction};
  const PyramidFactors which[3] = {PyramidFactors::neighbours, PyramidFactors::threshold, PyramidFactors::scan};
  // The counts must cover what writePyramidFactors reads: for neighbours and threshold 4n + 1
  // entries in the hierarchical modes and n + 1 otherwise, for the scan fraction n + 1 in every
  // mode.
  const int64_t entries[3] = {pyramidFactorCount(g), pyramidFactorCount(g), pyramidScanFactorCount(g)};
  for (int k = 0; k < 3; k++) {
    // Factors the record supplies are kept as they are; the rule fills only absent arrays.
    if (*held[k] != nullptr) continue;
    // The vector gets its final size before its address is taken, since a later resize could move
    // the data and leave the view dangling.
    rule[k].assign((size_t)entries[k], 0.0);
    defaultPyramidFactors(which[k], n, mode, g.kx, g.ky, g.kz, rule[k].data());
    *held[k] = rule[k].data();
  }
  return view;
}

// Nothing is checked here: the three factor arrays must be present and long enough, which is why
// the caller passes the view completed by WrittenPyramidFactors.
void TextWriter::writePyramidFactors(const ZARN_PYRAMIDGENERALPARAMETERS *g) {
  const int n = g->npyramidLevel;
  const int mode = enumValue(g->pyramidSimulationMode);
  char text[128];
  // Prints one keyword line and its factors, for the two arrays whose layout depends on the
  // simulation mode.
  auto factors = [&](const char *keyword, const char *noteText, const real *a) {
    put("%s", keyword);
    note(noteText);
    if (mode == PYRAMID_SIM_HIERARCHICAL || mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION) {
      for (int l = 0; l < n; l++) {
        // Each level takes four consecutive entries: level 1 reads a[4] to a[7]. The first has no
        // leading blank because it starts the line.
        num(a[4 * l]), spacedReal(a[4 * l + 1]), spacedReal(a[4 * l + 2]), spacedReal(a[4 * l + 3]);
        snprintf(text, sizeof(text), " // faCond[%d], faSim[%d], fbCond[%d] fbSim[%d]", l, l, l, l);
        note(text);
      }
      // The coarsest level has a single factor, placed after the n groups of four: with n = 2 it
      // is a[8], the ninth entry.
      num(a[4 * n]);
      snprintf(text, sizeof(text), " // fbSim[%d]", n);
      note(text);
    } else {
      // The bound is inclusive because the simulation grid counts as level 0: n = 2 gives three
      // factors.
      for (int l = 0; l <= n; l++) {
        num(a[l]);
        snprintf(text, sizeof(text), " // f[%d]", l);
        note(text);
      }
    }
  };
  // The mode is one of the three simulation modes, checked before.
  factors("PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_MANUAL", " // mode for adapting factors (max number of neighbors)",
          g->factorNneighboringNode);
  // The keyword is the manual one even for factors that came from the default rule, since they are
  // now written as numbers.
  factors("PYRAMID_THRESHOLD_ADAPTING_FACTOR_MANUAL", " // mode for adapting factors (distance threshold)",
          g->factorDistanceThreshold);
  // The scan fraction factors are one per level in every mode.
  put("PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_MANUAL");
  note(" // mode for adapting factors (maximal scan fraction)");
  // This loop stays apart from the lambda above, which in the hierarchical modes would read 4n + 1
  // entries from an array laid out with n + 1.
  for (int l = 0; l <= n; l++) {
    num(g->factorMaxScanFraction[l]);
    snprintf(text, sizeof(text), " // f[%d]", l);
    note(text);
  }
}

}  // namespace zarn::detail
