// Internal C++ writer of the text input files (the simulation input and the cross-section input
// with its section blocks): the keyword tables, the explanatory blocks both files share, and a
// writer of value lines, headings and notes at a comment level, with the data files it names.
// The group writers are templates over the records, which hold the fields they read under the
// same names.
#ifndef ZARN_SIM_INPUT_WRITE_HPP
#define ZARN_SIM_INPUT_WRITE_HPP

#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/image.h"
#include "core/image_io.h"
#include "core/pointset.h"
#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"
#include "neighbourhood/parameter_checks.hpp"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/class_of_values.h"
#include "siminput/class_of_values_counts.hpp"
#include "siminput/input_checks.hpp"
#include "siminput/pyramid_parameters.h"
#include "siminput/pyramid_parameters_checks.hpp"
#include "siminput/pyramid_parameters_counts.hpp"
#include "siminput/record_checks.hpp"
#include "siminput/sim_input_shared.hpp"
#include "siminput/siminput_io.hpp"
#include "siminput/soft_probability.h"

namespace zarn::detail {

// Reals are written with 17 significant digits, so that an exported input reads back to the
// same values; images and point sets alike.
inline constexpr const char *kExportReal = "%.17g";

inline constexpr const char *kRadiusModeName[8] = {
    "SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT", "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE",      "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ",   "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ",
    "SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ",  "SEARCHNEIGHBORHOOD_RADIUS_MANUAL"};
inline constexpr const char *kAnisotropyModeName[7] = {
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE",       "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY", "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ", "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ",
    "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL"};
inline constexpr const char *kSimTypeName[2] = {"SIM_ONE_BY_ONE", "SIM_VARIABLE_VECTOR"};
inline constexpr const char *kPyramidSimModeName[4] = {"PYRAMID_SIM_NONE", "PYRAMID_SIM_HIERARCHICAL",
                                                       "PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION",
                                                       "PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE"};
inline constexpr const char *kPyramidTypeName[5] = {"PYRAMID_NONE", "PYRAMID_CONTINUOUS", "PYRAMID_CATEGORICAL_AUTO",
                                                    "PYRAMID_CATEGORICAL_CUSTOM",
                                                    "PYRAMID_CATEGORICAL_TO_CONTINUOUS"};
inline constexpr const char *kProbabilityUsageNote[4] = {
    " // no probability constraint", " // global probability constraint",
    " // local probability constraint using support", " // local probability constraint based on rejection"};

using Lines = std::initializer_list<const char *>;

// Explanatory blocks of the groups both files hold, written at comment level 2 only.
extern const Lines kVariablesBlock;
extern const Lines kOutputJobBlock;
extern const Lines kConditioningBlock;
extern const Lines kHomothetyBlock;
extern const Lines kRotationBlock;
extern const Lines kRangeExtensionBlock;
extern const Lines kSearchNeighborhoodBlock;
extern const Lines kRescalingBlock;
extern const Lines kPathBlock;
extern const Lines kProbabilityBlock;
// The pyramid block up to the naming of the level outputs; each file writes its own end.
extern const Lines kPyramidBlock;
extern const Lines kToleranceBlock;
extern const Lines kPostProcessingBlock;

// The general pyramid parameters as an export writes them: the record's own, with the factor
// arrays it leaves to their default rule (never converted or validated) filled as the rule
// gives them, which is what the import of the file holds.
struct WrittenPyramidFactors {
  ZARN_PYRAMIDGENERALPARAMETERS view;
  std::vector<real> rule[3];
  // The view of g, a record that passed pyramidStepsCheck with levels.
  const ZARN_PYRAMIDGENERALPARAMETERS &of(const ZARN_PYRAMIDGENERALPARAMETERS &g);
};

// Whether the simulation image of in holds values a run takes as its data: no data image, and
// a value other than the missing value.
template <class R>
bool simImageHoldsData(const R &in) {
  const ZARN_IMAGE *sim = in.simImage;
  if (in.ndataImage != 0 || sim == nullptr || sim->grid == nullptr || sim->var == nullptr) return false;
  if (sim->nxyzv != (int64_t)sim->grid->nxyz * sim->nvar) return false;
  for (int i = 0; i < sim->nxyzv; i++)
    if (sim->var[i] != ZARN_MISSING_VALUE) return true;
  return false;
}

// The checks of the validation that the exporters share with it, run as the validation runs
// them: an image or a point set of the input under the scope of its field, and the simulation
// image with the variable count. Each gives 0 or the validation's code, its field recorded.
class SharedChecks : InputChecks {
 public:
  SharedChecks() : InputChecks(nullptr, nullptr, &verdict_) {}
  int image(ZARN_IMAGE *img) { return verdict(validateImage(img, 0)); }
  int pointSet(ZARN_POINTSET *ps) {
    return verdict(ps == nullptr ? refuse(kAbsentMember, "", kNotSet) : validatePointSet(ps));
  }
  int simImage(ZARN_IMAGE *sim, int nvar) { return verdict(checkSimImage(sim, nvar)); }
  int present(const void *array, const char *field) { return verdict(checkPresent(array, field)); }
  int realizationCount(int n, int least) { return verdict(checkRealizationCount(n, least)); }
  int trainImageCount(int nti) { return verdict(checkTrainImageCount(nti)); }
  int dataRecords(int n, const void *records, int code, const char *field, const char *recordsField) {
    return verdict(checkDataRecords(n, records, code, field, recordsField));
  }
  int transformUsage(bool homothety, int usage) { return verdict(checkTransformUsage(homothety, usage)); }
  int transformValues(const TransformAxis &a) { return verdict(checkTransformValues(a)); }
  int rangeAndNormalizing(real extension, int normalizingType) {
    return verdict(checkRangeAndNormalizing(extension, normalizingType));
  }
  // The post-processing count and, with paths, its values.
  template <class R>
  int postProcessing(R &in) {
    return verdict(checkPostProcessingOf(in));
  }

 private:
  int verdict_ = 0;
  int verdict(int r) { return r != 0 ? r : verdict_; }
};

// 0, or the code of an image (point set) of the field in scope that the validation or its writer
// refuses: the validation's check of it first, its code and field, then the writer's own.
inline int writableImage(ZARN_IMAGE *img) {
  if (int e = SharedChecks().image(img)) return e;
  return checkImage(img);
}
inline int writablePointSet(ZARN_POINTSET *ps) {
  if (int e = SharedChecks().pointSet(ps)) return e;
  return checkPointSet(ps);
}

// A member of the record the layout reads, and its field.
struct Member {
  const void *member;
  const char *field;
};

// 0, or -20 for a member of the record the layout reads that is absent, its field recorded as
// the validation records it.
inline int present(const void *member, const char *field) {
  return member != nullptr ? 0 : refuse(kAbsentMember, field, kNotSet);
}

// The code a validation gives a code of a sub-record it checks, when it passes it on unchanged.
inline int sameCode(int code) { return code; }

// The path of a file the exporters create in folder dir: dir, '/' and the name, or the name
// alone for an empty folder, which stands for the working folder and never for the root.
inline std::string exportPath(const char *dir, const std::string &name) {
  return *dir == '\0' ? name : std::string(dir) + "/" + name;
}

// An input file being written, with its comment level and end of line, and the folder and
// prefix of the data files it names. Level 0 (or below) writes no comment, 1 headings and
// notes, 2 explanatory blocks too; above 2 is level 1 without the conditioning-data heading.
// A writer without a file makes the checking pass the exporters run before they open any: the
// same walk with a sink that writes nothing. Both passes run every check at the item it belongs
// to, data files included (the checks of their writers), and stop at the first item refused,
// with the validation's code for it and its field recorded under the open scopes.
class TextWriter {
 public:
  TextWriter(FILE *f, const char *dir, const char *prefix, const char *eol, int level)
      : f_(f), dir_(dir), prefix_(prefix), eol_(eol), level_(level < 0 ? 0 : level > 2 ? 1 : level),
        conditioningLevel_(level) {}

 protected:
  bool checking() const { return f_ == nullptr; }
  // Writes text with printf conversions, without the end of line.
  void put(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    if (checking()) return;
    va_list ap;
    va_start(ap, format);
    vfprintf(f_, format, ap);
    va_end(ap);
  }
  void num(double v) {
    if (!checking()) fprintf(f_, kExportReal, v);
  }
  void spacedReal(double v) {
    put(" ");
    num(v);
  }
  void end() { put("%s", eol_); }
  void line(const char *text) {
    put("%s", text);
    end();
  }
  // A note at the end of a value line, then the end of line.
  void note(const char *text) {
    if (level_ >= 1) put("%s", text);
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
  // Headings, a block, then one line per variable from value(j), which gives 0 or the code of
  // the item it refuses, and an empty line.
  template <class Value>
  int list(const Lines &h, const Lines &b, int n, Value value) {
    for (const char *l : h) header(l);
    block(b);
    for (int j = 0; j < n; j++) {
      if (int e = value(j)) return e;
      end();
    }
    end();
    return 0;
  }
  // The keyword of value among the n names; code, noted on field, for a value without one,
  // which the reader would not take.
  int keyword(const char *const *names, int n, int value, int code, const char *field) {
    if (value < 0 || value >= n) return refuse(code, field, "is %d", value);
    put("%s", names[value]);
    return 0;
  }

  std::string fileName(const char *suffix, int index = -1, const char *ext = ".gslib") const {
    std::string s = prefix_;
    s += suffix;
    if (index >= 0) s += std::to_string(index);
    return s + ext;
  }
  // Creates dir/name, writes it with write(FILE *) and closes it; nothing in the checking pass.
  // The callers run the checks of the file's writer first, in both passes.
  template <class Write>
  int writeFile(const std::string &name, Write write) {
    if (checking()) return 0;
    const std::string path = exportPath(dir_, name);
    FILE *out = fopen(path.c_str(), "w");
    if (out == nullptr) return -codes::kErrFileExportCanNotOpened;
    int err = write(out);
    if (fclose(out) != 0 && err == 0) err = -codes::kErrFileExportCanNotOpened;
    return err;
  }
  // The image (point set) of record field `field` written into dir/name.
  int writeImage(const std::string &name, ZARN_IMAGE *img, Field field) {
    {
      FieldScope scope(field.name, field.index);
      if (int e = writableImage(img)) return e;
    }
    return writeFile(name, [&](FILE *out) { return ZARNWriteImage(img, dataFormat(), 0, out); });
  }
  int writePointSet(const std::string &name, ZARN_POINTSET *ps, Field field) {
    {
      FieldScope scope(field.name, field.index);
      if (int e = writablePointSet(ps)) return e;
    }
    return writeFile(name, [&](FILE *out) { return ZARNWritePointSet(ps, dataFormat(), dataFormat(), out); });
  }
  // The file name on its own line (image written beside).
  int imageLine(const std::string &name, ZARN_IMAGE *img, Field field, const char *noteText = nullptr) {
    int err = writeImage(name, img, field);
    if (err) return err;
    put("%s", name.c_str());
    if (noteText != nullptr)
      note(noteText);
    else
      end();
    return 0;
  }
  // The count and the classes of a constraint (its field classOfValues), checked by the
  // validation of classes: absentCode for absent classes; codeOf gives the code its owner's
  // validation gives a code of the classes.
  int classLines(const ZARN_CLASSOFVALUES *c, int absentCode, int (*codeOf)(int) = sameCode);
  // The homothety lines (homothety true) or the rotation lines of axes[0..2]: the image file of
  // axis k is named "_" followed by stem[k], the stem of its fields, and its line ends with
  // notes[k].
  int writeTransform(const char *h, const Lines &b, bool homothety, int usage, const TransformAxis axes[3],
                     const char *const stem[3], const char *const notes[3]);
  // The factor lines of general parameters g with levels, a simulation mode and every factor
  // array (WrittenPyramidFactors).
  void writePyramidFactors(const ZARN_PYRAMIDGENERALPARAMETERS *g);
  // A name the reader takes as one word, of a record whose validation has checked it present
  // and short enough for the reader's buffer: not empty, without a blank, and not opening as a
  // comment, which the reader skips; else code, noted on field.
  static int word(const char *name, int code, const char *field);

  // The title lines with the version, the name, the grid, the variables and the output job:
  // the head both files open with.
  template <class R>
  int writeHead(R *in, const char *title, const char *version, const char *build);
  // The report flag and file, and the empty line closing the output settings.
  void writeReport(BOOLEAN flag);
  // Seed, seed increment, number of realizations (at least leastRealizations, as the input's
  // validation asks), then the closing keyword.
  template <class R>
  int writeSeedsAndEnd(R *in, int leastRealizations);
  // The training images ("_DATA_" for the simulation grid) and the pdf image of their choice.
  template <class R>
  int writeTrainImages(R *in, const Lines &help);
  // Conditioning data images, point sets and the mask.
  template <class R>
  int writeConditioningData(R *in, const Lines &maskHelp);
  // Homothety, then rotation.
  template <class R>
  int writeTransforms(R *in);
  // Range extension of the training values, then the normalizing type.
  template <class R>
  int writeRangeAndNormalization(R *in);
  template <class R>
  int writeSearchNeighborhoods(R *in);
  // Neighbour counts, inequality proportions and densities.
  template <class R>
  int writeNeighbourLists(R *in);
  // Rescaling, relative distance flags, distance types and weight factors; the files differ in
  // the rescaling heading and the two blocks.
  template <class R>
  int writeRescalingAndDistances(R *in, const char *rescalingHeading, const Lines &distanceHelp,
                                 const Lines &weightHelp);
  // Simulation type, path, then the distance thresholds.
  template <class R>
  int writeSimTypeAndPath(R *in, const Lines &simTypeHelp);
  template <class R>
  int writeProbability(R *in);
  template <class R>
  int writeScanFractions(R *in);
  // The pyramid heading, the pyramid block ended by helpEnd, the general parameters and, with
  // levels, the per-variable blocks; *levels tells whether there are levels.
  template <class R>
  int writePyramidLevels(R *in, const Lines &helpEnd, bool *levels);
  // Tolerance, then the post-processing settings.
  template <class R>
  int writeToleranceAndPostProcessing(R *in);

  FILE *f_;
  const char *dir_;
  const char *prefix_;
  const char *eol_;
  int level_;
  int conditioningLevel_;

 private:
  // The image and point-set writers take a non-const format.
  char *dataFormat() {
    strcpy(dataFormat_, kExportReal);
    return dataFormat_;
  }
  char dataFormat_[8];
};

template <class R>
int TextWriter::writeHead(R *in, const char *title, const char *version, const char *build) {
  line("//");
  line(title);
  put("// Version: %s - %s", version, build);
  end();
  line("//");
  end();

  section("/* SIMULATION NAME */", {"/* character string simName (characaters '\\', '/' not allowed) */"});
  put("sim_%s", prefix_);
  end();
  end();

  if (int e = SharedChecks().simImage(in->simImage, in->nvar)) return e;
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
    {
      FieldScope image("simImage"), name("varName", i);
      if (int e = word(sim->varName[i], -codes::kErrReadingInputAsciiSimVar, "")) return e;
    }
    put("%s %d%s", sim->varName[i], flag, flag ? " DEFAULT_FORMAT" : "");
    note(" // variable name / in output ? [/ format string]");
  }
  end();

  section("/* OUTPUT SETTINGS FOR SIMULATION */", kOutputJobBlock);
  line("OUTPUT_SIM_ONE_FILE_PER_REALIZATION");
  put("%s", prefix_);
  note(" // prefix for file name");
  end();
  return 0;
}

inline void TextWriter::writeReport(BOOLEAN flag) {
  section("/* OUTPUT REPORT */", {"/* Flag (0 / 1), and if 1, output report file. */"});
  put("%d", flag ? 1 : 0);
  if (flag) put(" %s_report.txt", prefix_);
  end();
  end();
}

template <class R>
int TextWriter::writeSeedsAndEnd(R *in, int leastRealizations) {
  header("/* SEED NUMBER AND SEED INCREMENT */");
  put("%d", in->seed);
  end();
  put("%d", in->seedIncrement);
  end();
  end();
  if (int e = SharedChecks().realizationCount(in->nrealization, leastRealizations)) return e;
  header("/* NUMBER OF REALIZATION(S) */");
  put("%d", in->nrealization);
  end();
  end();
  line("END");
  return 0;
}

template <class R>
int TextWriter::writeTrainImages(R *in, const Lines &help) {
  int err;
  const int nti = in->ntrainImage;
  if (int e = SharedChecks().trainImageCount(nti)) return e;
  if (int e = present(in->simGridAsTiFlag, "simGridAsTiFlag")) return e;
  if (int e = present(in->trainImage, "trainImage")) return e;
  section("/* TRAINING IMAGE */", help);
  put("%d", nti);
  note(" // number of TI(s)");
  for (int i = 0; i < nti; i++) {
    if (in->simGridAsTiFlag[i]) {
      line(ZARN_SIMULATION_GRID_AS_TRAINING_IMAGE);
      continue;
    }
    if ((err = imageLine(fileName("_ti", i), &in->trainImage[i], {"trainImage", i})) != 0) return err;
  }
  if (nti > 1 &&
      (err = imageLine(fileName("_pdfti"), in->pdfTrainImage, "pdfTrainImage", " // pdf for TI selection")) != 0)
    return err;
  end();
  return 0;
}

template <class R>
int TextWriter::writeConditioningData(R *in, const Lines &maskHelp) {
  int err;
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
  // Without a data image the values the simulation image holds are the run's data; they are
  // written as its one data image, which the run copies over the simulation image as a whole
  // (an imported simulation image holds no value). A first data image replaces them at the run:
  // then they are not written.
  if (int e = SharedChecks().dataRecords(in->ndataImage, in->dataImage, -codes::kErrInvalidNumberDataImageNdata,
                                         "ndataImage", "dataImage"))
    return e;
  const bool ownData = simImageHoldsData(*in);
  put("%d", ownData ? 1 : in->ndataImage);
  note(" // number of data image(s)");
  if (ownData && (err = imageLine(fileName("_dataImage", 0), in->simImage, "simImage")) != 0) return err;
  for (int i = 0; i < in->ndataImage; i++)
    if ((err = imageLine(fileName("_dataImage", i), &in->dataImage[i], {"dataImage", i})) != 0) return err;
  end();

  section("/* DATA POINT SET FILE FOR SG */", {"/* Number of point set file(s) (n >= 0), followed by n file(s). */"});
  if (int e = SharedChecks().dataRecords(in->ndataPointSet, in->dataPointSet,
                                         -codes::kErrInvalidNumberDataPointSetNdata, "ndataPointSet", "dataPointSet"))
    return e;
  put("%d", in->ndataPointSet);
  note(" // number of data point set(s)");
  for (int i = 0; i < in->ndataPointSet; i++) {
    const std::string name = fileName("_dataPointSet", i);
    if ((err = writePointSet(name, &in->dataPointSet[i], {"dataPointSet", i})) != 0) return err;
    line(name.c_str());
  }
  end();

  section("/* MASK IMAGE */", maskHelp);
  put("%d", in->maskImageFlag ? 1 : 0);
  if (in->maskImageFlag) {
    const std::string name = fileName("_mask");
    if ((err = writeImage(name, in->maskImage, "maskImage")) != 0) return err;
    put(" %s", name.c_str());
  }
  end();
  end();
  return 0;
}

#define ZARN_TRANSFORM_AXIS_STEM(usage, axis, usageCode, note, unused) #axis,
#define ZARN_TRANSFORM_AXIS_NOTE(usage, axis, usageCode, note, unused) note,
template <class R>
int TextWriter::writeTransforms(R *in) {
  TransformAxis axes[6];
  transformAxesOf(*in, axes);
  const char *const stem[6] = {ZARN_TRANSFORM_AXES(ZARN_TRANSFORM_AXIS_STEM, 0)};
  const char *const notes[6] = {ZARN_TRANSFORM_AXES(ZARN_TRANSFORM_AXIS_NOTE, 0)};
  if (int e = writeTransform("/* HOMOTHETY */", kHomothetyBlock, true, in->homothetyUsage, axes, stem, notes)) return e;
  return writeTransform("/* ROTATION */", kRotationBlock, false, in->rotationUsage, axes + 3, stem + 3, notes + 3);
}
#undef ZARN_TRANSFORM_AXIS_STEM
#undef ZARN_TRANSFORM_AXIS_NOTE

template <class R>
int TextWriter::writeRangeAndNormalization(R *in) {
  section("/* CONSISTENCY OF CONDITIONING DATA (TOLERANCE RELATIVELY TO THE RANGE OF TRAINING VALUES) */",
          kRangeExtensionBlock);
  // The item the range and the type make is checked as the validation checks it, with the range.
  if (int e = SharedChecks().rangeAndNormalizing(in->trainValueRangeExtensionMax, enumValue(in->normalizingType)))
    return e;
  num(in->trainValueRangeExtensionMax);
  end();
  end();

  section("/* NORMALIZATION TYPE (FOR VARIABLES FOR WHICH DISTANCE TYPE IS NOT 0 AND DISTANCE IS ABSOLUTE) */",
          {"/* Available types:", "      - NORMALIZING_LINEAR", "      - NORMALIZING_UNIFORM",
           "      - NORMALIZING_NORMAL */"});
  put("%s", kNormalizingName[enumValue(in->normalizingType)]);
  // The distance arrays, which the lists below read, are checked with the normalizing type.
  for (const Member &m : {Member{in->distanceType, "distanceType"}, Member{in->relativeDistanceFlag, "relativeDistanceFlag"},
                          Member{in->powerLpDistance, "powerLpDistance"}})
    if (int e = present(m.member, m.field)) return e;
  end();
  end();
  return 0;
}

template <class R>
int TextWriter::writeSearchNeighborhoods(R *in) {
  if (int e = present(in->searchNeighborhoodParameters, "searchNeighborhoodParameters")) return e;
  section("/* SEARCH NEIGHBORHOOD PARAMETERS */", kSearchNeighborhoodBlock);
  for (int j = 0; j < in->nvar; j++) {
    const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = in->searchNeighborhoodParameters[j];
    FieldScope scope("searchNeighborhoodParameters", j);
    if (level_ >= 1) {
      put("/* SEARCH NEIGHBORHOOD PARAMETERS FOR VARIABLE #%d */", j);
      end();
    }
    // The modes, radii, ratios, angles and power as the validation checks them, which leaves
    // both modes among their keywords.
    if (int e = searchNeighborhoodParametersCheck(p)) return e;
    put("%s", kRadiusModeName[p.radiusMode]);
    if (p.radiusMode == SEARCHNEIGHBORHOOD_RADIUS_MANUAL) spacedReal(p.rx), spacedReal(p.ry), spacedReal(p.rz);
    note(" // search radii");
    put("%s", kAnisotropyModeName[p.anisotropyRatioMode]);
    if (p.anisotropyRatioMode == SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL)
      spacedReal(p.ax), spacedReal(p.ay), spacedReal(p.az);
    note(" // anisotropy ratios");
    // The run rotates the neighbourhood by its angles whatever the record's flag: the flag is
    // written as the validation completes it, and the angles with it.
    if (completedRotationFlag(p)) {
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
  return 0;
}

template <class R>
int TextWriter::writeNeighbourLists(R *in) {
  for (const Member &m : {Member{in->nneighboringNode, "nneighboringNode"},
                          Member{in->maxPropInequalityNode, "maxPropInequalityNode"},
                          Member{in->neighboringNodeDensity, "neighboringNodeDensity"}})
    if (int e = present(m.member, m.field)) return e;
  const int nvar = in->nvar;
  list({"/* MAXIMAL NUMBER OF NEIGHBORING NODES FOR EACH VARIABLE (as many number(s) as number of variable(s)) */"}, {},
       nvar, [&](int j) { return put("%d", in->nneighboringNode[j]), 0; });
  list({"/* MAXIMAL PROPORTION OF NEIGHBORING NODES WITH INEQUALITY DATA (WHEN THE MAXIMAL NUMBER OF NEIGHBORING",
        "   NODES IS REACHED) FOR EACH VARIABLE (as many number(s) as number of variable(s)) */"},
       {}, nvar, [&](int j) { return num(in->maxPropInequalityNode[j]), 0; });
  list({"/* MAXIMAL DENSITY OF NEIGHBORING NODES IN SEARCH NEIGHBORHOOD FOR EACH VARIABLE (as many number(s)",
        "   as number of variable(s)) */"},
       {}, nvar, [&](int j) { return num(in->neighboringNodeDensity[j]), 0; });
  return 0;
}

template <class R>
int TextWriter::writeRescalingAndDistances(R *in, const char *rescalingHeading, const Lines &distanceHelp,
                                           const Lines &weightHelp) {
  const int nvar = in->nvar;
  for (const Member &m : {Member{in->rescalingMode, "rescalingMode"}, Member{in->rescalingTargetMin, "rescalingTargetMin"},
                          Member{in->rescalingTargetMax, "rescalingTargetMax"},
                          Member{in->rescalingTargetLength, "rescalingTargetLength"}})
    if (int e = present(m.member, m.field)) return e;
  // The means are read only by the mean-length rescaling, which a record without them may use
  // nowhere.
  for (int j = 0; j < nvar; j++)
    if (enumValue(in->rescalingMode[j]) == RESCALING_MEAN_LENGTH)
      if (int e = present(in->rescalingTargetMean, "rescalingTargetMean")) return e;
  int e = list({rescalingHeading}, kRescalingBlock, nvar, [&](int j) {
    FieldScope scope("rescalingMode", j);
    const int mode = enumValue(in->rescalingMode[j]);
    if (int e = keyword(kRescalingName, 3, mode, -codes::kErrInvalidRescalingMode, "")) return e;
    if (mode == RESCALING_MIN_MAX) spacedReal(in->rescalingTargetMin[j]), spacedReal(in->rescalingTargetMax[j]);
    if (mode == RESCALING_MEAN_LENGTH) spacedReal(in->rescalingTargetMean[j]), spacedReal(in->rescalingTargetLength[j]);
    return 0;
  });
  if (e) return e;
  // A flag is written 0 or 1, which the reader takes, as the run reads it (not 0: relative).
  list({"/* RELATIVE DISTANCE FLAG FOR EACH VARIABLE (as many flag(s) (0 / 1) as number of variable(s)) */"}, {}, nvar,
       [&](int j) { return put("%d", in->relativeDistanceFlag[j] ? 1 : 0), 0; });
  list({"/* DISTANCE TYPE FOR EACH VARIABLE (as many number(s) as number of variable(s)) */"}, distanceHelp, nvar,
       [&](int j) {
         put("%d", in->distanceType[j]);
         if (in->distanceType[j] == 3) spacedReal(in->powerLpDistance[j]);
         return 0;
       });
  if (int e = SharedChecks().present(in->conditioningWeightFactor, "conditioningWeightFactor")) return e;
  list({"/* WEIGHT FACTOR FOR CONDITIONING DATA, FOR EACH VARIABLE (as many number(s) as number of variable(s)) */"},
       weightHelp, nvar, [&](int j) { return num(in->conditioningWeightFactor[j]), 0; });
  return 0;
}

template <class R>
int TextWriter::writeSimTypeAndPath(R *in, const Lines &simTypeHelp) {
  if (int e = present(in->simAndPathParameters, "simAndPathParameters")) return e;
  const ZARN_SIMANDPATHPARAMETERS *sp = in->simAndPathParameters;
  {
    // The types, power, strength and order as the validation checks them, which leaves a path
    // the reader reads back.
    FieldScope scope("simAndPathParameters");
    if (int e = simAndPathParametersCheck(*sp)) return e;
  }
  section("/* SIMULATION TYPE */", simTypeHelp);
  line(kSimTypeName[sp->simType]);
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
    default:
      put("PATH_UNILATERAL");
      for (int k = 0; k < sp->unilateralOrderLength; k++) put(" %d", sp->unilateralOrder[k]);
      break;
  }
  end();
  end();

  if (int e = SharedChecks().present(in->distanceThreshold, "distanceThreshold")) return e;
  header("/* DISTANCE THRESHOLD FOR EACH VARIABLE (as many number(s) as number of variable(s)) */");
  for (int j = 0; j < in->nvar; j++) {
    num(in->distanceThreshold[j]);
    end();
  }
  end();
  return 0;
}

template <class R>
int TextWriter::writeProbability(R *in) {
  if (int e = SharedChecks().present(in->softProbability, "softProbability")) return e;
  section("/* PROBABILITY CONSTRAINTS */", kProbabilityBlock);
  for (int j = 0; j < in->nvar; j++) {
    const ZARN_SOFTPROBABILITY &p = in->softProbability[j];
    FieldScope scope("softProbability", j);
    if (level_ >= 1) {
      put("/* PROBABILITY CONSTRAINTS FOR VARIABLE #%d */", j);
      end();
    }
    // The constraint is the item: the validation's check of it, which leaves it unchanged.
    int failure = 0;
    if (int e = softProbabilityRefusal(p, nullptr, &failure)) return e;
    const int usage = p.probabilityConstraintUsage;
    put("%d", usage);
    note(kProbabilityUsageNote[usage]);
    if (usage == 0) continue;
    if (int e = classLines(p.classOfValues, -codes::kErrProbabilityConstraintNullPointerClass)) return e;
    if (usage == 1) {
      for (int k = 0; k < p.classOfValues->nclass; k++) spacedReal(p.globalPdf[k]);
      note(" // global pdf");
    } else {
      int err = imageLine(fileName("_localPdf", j), p.localPdfImage, "localPdfImage", " // local pdf");
      if (err) return err;
    }
    if (usage == 2) {
      num(p.localPdfSupportRadius[0]);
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
      } else {
        for (int k = 0; k < ZARN_NDYNAMICTHRESHOLDPARAMETERS; k++) spacedReal(p.dynamicThresholdParameters[k]);
        note(" // dynamic threshold parameters");
      }
    }
  }
  end();
  return 0;
}

template <class R>
int TextWriter::writeScanFractions(R *in) {
  if (int e = present(in->maxScanFraction, "maxScanFraction")) return e;
  header("/* MAXIMAL SCAN FRACTION FOR EACH TI (as many number(s) as number of training image(s)) */");
  for (int i = 0; i < in->ntrainImage; i++) {
    num(in->maxScanFraction[i]);
    end();
  }
  end();
  return 0;
}

template <class R>
int TextWriter::writePyramidLevels(R *in, const Lines &helpEnd, bool *levels) {
  section("/* PYRAMIDS */", kPyramidBlock);
  block(helpEnd);
  header("/* PYRAMID GENERAL PARAMETERS */");
  const ZARN_PYRAMIDGENERALPARAMETERS *g = in->pyramidGeneralParameters;
  const int n = g != nullptr ? g->npyramidLevel : 0;
  // A count below 1 means no pyramid: the reader takes nothing after it.
  put("%d", n >= 1 ? n : 0);
  note(" // number of level(s) additional to initial SG");
  *levels = n >= 1;
  if (g == nullptr) return 0;
  // The records as the validation checks them: the per-variable records present (read with
  // levels only), the count of levels, the steps and the mode, then the factors as they are
  // written.
  if (n != 0)
    if (int e = present(in->pyramidParameters, "pyramidParameters")) return e;
  WrittenPyramidFactors written;
  {
    FieldScope scope("pyramidGeneralParameters");
    if (int e = pyramidStepsCheck(*g)) return e;
    if (n < 1) return 0;
    if (int e = pyramidFactorsCheck(written.of(*g))) return e;
  }
  char text[96];
  for (int l = 0; l < n; l++) {
    put("%d %d %d", g->kx[l], g->ky[l], g->kz[l]);
    snprintf(text, sizeof(text), " // reduction step along x, y, z for level %d", l);
    note(text);
  }
  put("%s", kPyramidSimModeName[enumValue(g->pyramidSimulationMode)]);
  note(" // pyramid simulation mode");
  writePyramidFactors(&written.view);

  for (int j = 0; j < in->nvar; j++) {
    const ZARN_PYRAMIDPARAMETERS &p = in->pyramidParameters[j];
    FieldScope scope("pyramidParameters", j);
    if (level_ >= 1) {
      put("/* PYRAMID PARAMETERS FOR VARIABLE #%d */", j);
      end();
    }
    // The count, the type and the classes as the validation checks them, which leaves a count
    // of 0 or more and the type among its keywords.
    int failure = 0;  // no monitor, no abort
    if (int e = pyramidParametersCheck(p, nullptr, &failure)) return e;
    put("%d", p.nlevel);
    note(" // nlevel");
    if (p.nlevel > 0) {
      const int type = enumValue(p.pyramidType);
      put("%s", kPyramidTypeName[type]);
      note(" // pyramid type");
      if (type == PYRAMID_CATEGORICAL_CUSTOM)
        if (int e = classLines(p.classOfValues, -codes::kErrPyramidParametersOneVariableNull, pyramidClassCode))
          return e;
    }
    // The flags are written 0 or 1, as the reader takes them; without flags no level is written
    // out, as the run reads it.
    for (int l = 0; l < p.nlevel; l++)
      put(l == 0 ? "%d" : " %d", p.outputLevelFlag != nullptr && p.outputLevelFlag[l] ? 1 : 0);
    note(" // output flags, one per level, from index 1 to nlevel");
  }
  return 0;
}

template <class R>
int TextWriter::writeToleranceAndPostProcessing(R *in) {
  section("/* TOLERANCE */", kToleranceBlock);
  num(in->tolerance);
  end();
  end();

  section("/* POST-PROCESSING */", kPostProcessingBlock);
  const int npath = in->npostProcessingPathMax;
  // A record that holds no post-processing values leaves them to their default rule, which the
  // file keeps; the values a record holds are checked as the validation checks them.
  const bool ruled = in->postProcessingNneighboringNode == nullptr &&
                     in->postProcessingNeighboringNodeDensity == nullptr &&
                     in->postProcessingDistanceThreshold == nullptr && in->postProcessingMaxScanFraction == nullptr &&
                     npath >= 1 && npath <= ZARN_MAX_NPOSTPROCESSINGPATHMAX;
  if (!ruled)
    if (int e = SharedChecks().postProcessing(*in)) return e;
  put("%d", npath);
  note(" // number of post-processing path(s)");
  if (npath >= 1) {
    if (ruled) {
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
  return 0;
}

}  // namespace zarn::detail

#endif
