// Cross-section input exporter: a cross-section input written as a text input file, with its
// images and point sets beside it, all named after one prefix, and one block per section type
// that the section mode uses.
#include <string.h>

#include <string>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "siminput/export_prefix.hpp"
#include "siminput/sim_input_shared.hpp"
#include "siminput/sim_input_write.hpp"
#include "siminput/siminput_io.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input_ascii.h"
#include "xsim/xsim_input_counts.hpp"
#include "xsim/xsim_input_validate.hpp"

using namespace zarn::detail;
using namespace zarn::codes;

namespace {

const char *const kBlockSuffix[kNSectionType] = {"_xy", "_xz", "_yz", "_z", "_y", "_x"};

// Explanatory blocks of this file's own groups, written at comment level 2 only.
const Lines kSectionMapsBlock = {
    "/* Two additional maps, in this order:",
    "      - section type map: at each node, the id of the type of the section that simulated it",
    "        (0: xy, 1: xz, 2: yz, 3: z, 4: y, 5: x),",
    "      - section step map: at each node, the index of the section step that simulated it.",
    "   For each: a flag (0 / 1), and if 1, a prefix for the output file(s): one file for all",
    "   realizations (\".gslib\" appended) when the section path is the same for all of them, else one",
    "   file per realization (\"_real\", the realization index on 5 digits and \".gslib\" appended). */"};
const Lines kMaskBlock = {
    "/* Flag (0: mask not used / 1: mask used) and if 1, mask image file",
    "   (this image contains one variable on the simulation grid: flag (0 / 1)",
    "   for each node of the simulation grid that indicates if the variable(s)",
    "   will be simulated at the corresponding node (flag 1) or not (flag 0). */"};
const Lines kDistanceTypeBlock = {
    "/* Available distance (between data events):",
    "      - 0: non-matching nodes (typically for categorical variable)",
    "      - 1: L-1 distance",
    "      - 2: L-2 distance",
    "      - 3: L-p distance, requires the real positive parameter p",
    "      - 4: L-infinity distance */"};
const Lines kWeightBlock = {
    "/* For the computation of distance between data events, if a value is a conditioning",
    "   data, its corresponding contribution is multiplied by the factor given here. */"};
const Lines kSectionParametersBlock = {
    "/* 1. Section mode: the section types simulated, alternated in the order of the key word:",
    "      - three plane types: SECTION_XY_XZ_YZ, SECTION_XY_YZ_XZ, SECTION_XZ_XY_YZ, SECTION_XZ_YZ_XY,",
    "        SECTION_YZ_XY_XZ, SECTION_YZ_XZ_XY,",
    "      - two plane types: SECTION_XY_XZ, SECTION_XZ_XY, SECTION_XY_YZ, SECTION_YZ_XY, SECTION_XZ_YZ,",
    "        SECTION_YZ_XZ,",
    "      - one plane type and the lines across it: SECTION_XY_Z, SECTION_Z_XY, SECTION_XZ_Y,",
    "        SECTION_Y_XZ, SECTION_YZ_X, SECTION_X_YZ,",
    "      - three line types: SECTION_X_Y_Z, SECTION_X_Z_Y, SECTION_Y_X_Z, SECTION_Y_Z_X, SECTION_Z_X_Y,",
    "        SECTION_Z_Y_X,",
    "      - two line types: SECTION_X_Y, SECTION_Y_X, SECTION_X_Z, SECTION_Z_X, SECTION_Y_Z, SECTION_Z_Y.",
    "   2. Section path mode:",
    "      - SECTION_PATH_RANDOM: sections in random order,",
    "      - SECTION_PATH_POW_2: sections by successive halvings of the grid,",
    "      - SECTION_PATH_SUBDIV: the border sections first, then regularly spaced sections respecting",
    "        the minimal spaces, then the middle sections of the remaining gaps; the orientation is",
    "        taken in the order of the section mode or, with balancedFillingFlag 1, along the axis",
    "        with the largest gap,",
    "      - SECTION_PATH_MANUAL: the sections given one by one.",
    "   3. Values required by the path mode:",
    "      - SECTION_PATH_SUBDIV: minSpaceX, minSpaceY, minSpaceZ (positive: used as given; 0: no",
    "        regularly spaced sections along that axis; negative: computed from the variogram ranges",
    "        of the training images in that direction), then balancedFillingFlag (0 / 1),",
    "      - SECTION_PATH_MANUAL: the number of sections, then for each its type id (0: xy, 1: xz,",
    "        2: yz, 3: z, 4: y, 5: x) and its location: the index along z (0 to nz-1) of an xy",
    "        section, along y (0 to ny-1) of an xz section, along x (0 to nx-1) of a yz section; a",
    "        z line at loc (0 to nx*ny-1) passes through (loc % nx, loc / nx) in the xy plane, a y line",
    "        at loc (0 to nx*nz-1) through (loc % nx, loc / nx) in the xz plane, an x line at loc",
    "        (0 to ny*nz-1) through (loc % ny, loc / ny) in the yz plane. */"};
const Lines kBlockStartBlock = {
    "/* Key word identifying the section for which the parameters are given:",
    "      PARAMETERS_SECTION_<s>",
    "   where <s> = \"XY\", \"XZ\", \"YZ\", \"Z\", \"Y\", or \"X\"*/"};
const Lines kTrainImageBlock = {
    "/* Number of training image(s) (nTI >= 1), followed by nTI file(s)",
    "   (a file can be replaced by the string \"_DATA_\" which means that the",
    "   simulation grid itself is taken as training image), and",
    "   if nTI > 1, one pdf image file (for training images, nTI variables). */"};
const Lines kSimTypeBlock = {
    "/* Key word:",
    "      - SIM_ONE_BY_ONE:",
    "           successive simulation of one variable at one node in the simulation grid (4D path)",
    "      - SIM_VARIABLE_VECTOR:",
    "           successive simulation of all variable(s) at one node in the simulation grid (3D path) */"};
// The end of the pyramid block.
const Lines kPyramidBlockEnd = {"   index on 3 digits. */"};

// The text input file of a cross-section input, or one of its section blocks, being written.
class XExporter : public TextWriter {
 public:
  using TextWriter::TextWriter;

  int run(ZARN_XSIMINPUT *in);
  int runBlock(ZARN_XSUBSIMINPUT *s);

 private:
  int writeHeadAndOutputs(ZARN_XSIMINPUT *in);
  int writeSectionParameters(const ZARN_XSIMINPUT *in);
};

int XExporter::writeHeadAndOutputs(ZARN_XSIMINPUT *in) {
  if (int e = writeHead(in, "// X-Tovrik input file", ZARN_X_VERSION_NUMBER, ZARN_X_BUILD_NUMBER)) return e;

  section("/* OUTPUT: ADDITIONAL MAPS */", kSectionMapsBlock);
  put("%d", in->outputSectionTypeFlag ? 1 : 0);
  if (in->outputSectionTypeFlag) put(" %s_sectionType", prefix_);
  note(" // section type map");
  put("%d", in->outputSectionStepFlag ? 1 : 0);
  if (in->outputSectionStepFlag) put(" %s_sectionStep", prefix_);
  note(" // section step map");
  end();

  writeReport(in->outputReportFlag);
  return 0;
}

int XExporter::writeSectionParameters(const ZARN_XSIMINPUT *in) {
  if (int e = checkSectionParametersSet(*in)) return e;
  ZARN_XSECTIONPARAMETERS *p = in->XSectionParameters;
  const int pathMode = enumValue(p->XSectionPathMode);
  {
    // the validation's own check, against the simulation grid the head has checked
    FieldScope scope("XSectionParameters");
    const ZARN_GRID *g = in->simImage->grid;
    int refused = 0;
    if (int e = ZARNValidateXSectionParameters(p, g->nx, g->ny, g->nz, &refused)) return e;
    if (refused) return refused;
    section("/* X-SECTION PARAMETERS */", kSectionParametersBlock);
    if (int e = keyword(kSectionModeName, kNSectionMode, enumValue(p->XSectionMode),
                        -kErrXSimSectionParametersInvalidXMode, "XSectionMode"))
      return e;
    note(" // sectionMode");
    if (int e = keyword(kSectionPathModeName, kNSectionPathMode, pathMode, -kErrXSimSectionParametersInvalidXPath,
                        "XSectionPathMode"))
      return e;
  }
  note(" // sectionPathMode");
  if (pathMode == SECTION_PATH_SUBDIV) {
    num(p->minSpaceX);
    note(" // minSpaceX");
    num(p->minSpaceY);
    note(" // minSpaceY");
    num(p->minSpaceZ);
    note(" // minSpaceZ");
    put("%d", p->balancedFillingFlag ? 1 : 0);
    note(" // balancedFillingFlag");
  } else if (pathMode == SECTION_PATH_MANUAL) {
    const int n = p->sectionType != nullptr && p->sectionLoc != nullptr ? p->nsection : 0;
    put("%d", n);
    note(" // nsection");
    for (int k = 0; k < n; k++) {
      put("%d %d", p->sectionType[k], p->sectionLoc[k]);
      end();
    }
  }
  end();
  header("/* SIMULATION PARAMETERS FOR EACH SECTION TYPE USED (according to sectionMode above) */");
  return 0;
}

// 0, or -15002 for the variable count of a block written alone: the block holds a line per
// variable, which no block reader takes for fewer than one, and with no input whose variables
// bound the count the library's limit does, before anything is read by it.
int blockVariableCount(const ZARN_XSUBSIMINPUT &s) {
  if (s.nvar < 1) return refuse(-kErrXSimSubSimNumber, "nvar", "is %d", s.nvar);
  if (s.nvar > ZARN_MAX_NSIMVAR)
    return refuse(-kErrXSimSubSimNumber, "nvar", "is %d, above %d", s.nvar, ZARN_MAX_NSIMVAR);
  return 0;
}

int XExporter::runBlock(ZARN_XSUBSIMINPUT *s) {
  int err;
  section("/* ===== section parameters (START) ===== */", kBlockStartBlock);
  if ((err = keyword(kBlockKeyword, kNSectionType, s->sectionType, -kErrXSimSubSimInvalid, "sectionType")) != 0)
    return err;
  end();
  end();
  // the training images and their flags are read by their count: bounded first, as validated
  if ((err = checkSubInputTrainImageCount(*s)) != 0) return err;
  if ((err = writeTrainImages(s, kTrainImageBlock)) != 0) return err;
  if ((err = writeTransforms(s)) != 0) return err;
  if ((err = writeSearchNeighborhoods(s)) != 0) return err;
  if ((err = writeNeighbourLists(s)) != 0) return err;
  if ((err = writeSimTypeAndPath(s, kSimTypeBlock)) != 0) return err;
  if ((err = writeProbability(s)) != 0) return err;
  if ((err = writeScanFractions(s)) != 0) return err;
  bool levels;
  if ((err = writePyramidLevels(s, kPyramidBlockEnd, &levels)) != 0) return err;
  end();
  if ((err = writeToleranceAndPostProcessing(s)) != 0) return err;
  if (level_ == 2) line("/* End of section parameters for the considered section */");
  line("END_PARAMETERS_SECTION");
  header("/* ===== section parameters (END) ===== */");
  end();
  return 0;
}

int XExporter::run(ZARN_XSIMINPUT *in) {
  int err;
  if ((err = writeHeadAndOutputs(in)) != 0) return err;
  if ((err = writeConditioningData(in, kMaskBlock)) != 0) return err;
  if ((err = writeRangeAndNormalization(in)) != 0) return err;
  err = writeRescalingAndDistances(
      in, "/* RESCALING MODE FOR EACH VARIABLE (as many rescaling mode(s) as number of variable(s)) */",
      kDistanceTypeBlock, kWeightBlock);
  if (err) return err;
  if ((err = writeSectionParameters(in)) != 0) return err;

  // Only the blocks the section mode reads: a block for another type would stop the reading. A
  // slot the mode reads is refused, by the validation's checks, left None, holding another
  // section type than its field's (the reader puts a block in the field of its type) or another
  // number of variables than the input's (the reader reads the input's).
  const int mode = enumValue(in->XSectionParameters->XSectionMode);
  if ((err = checkSlotsOfMode(*in)) != 0) return err;
  for (int t = 0; t < kNSectionType; t++) {
    if (!sectionModeHasType(mode, t)) continue;
    ZARN_XSUBSIMINPUT *sub = subInputOf(*in, t);
    FieldScope scope(kSubInputField[t]);
    if ((err = checkSlotType(*sub, t)) != 0 || (err = checkSubInputHead(*sub, *in)) != 0) return err;
    const std::string blockPrefix = std::string(prefix_) + kBlockSuffix[t];
    XExporter block(f_, dir_, blockPrefix.c_str(), eol_, conditioningLevel_);
    if ((err = block.runBlock(sub)) != 0) return err;
  }

  return writeSeedsAndEnd(in, 1);
}

}  // namespace

extern "C" {

int ZARNExportXSimInput(ZARN_XSIMINPUT *xSimInput, const char *dir, const char *prefix, const char *eol,
                        int commentLevel) {
  RefusalCall call;
  if (xSimInput == NULL || dir == NULL || prefix == NULL || eol == NULL) return -kErrMemoryNotAllocated;
  if (int e = exportPrefixCode(prefix)) return e;
  // Every count is held against its array before any array is read, as the validation holds them.
  if (int e = checkXSimInputCounts(*xSimInput, Nulls::kept)) return e;
  FILE *f = NULL;
  int err = guarded(-kErrMemoryAllocationMalloc, [&] {
    // An item refused, a data file's included, is refused before the input file is opened: the
    // layout is walked once without a file first.
    XExporter check(NULL, dir, prefix, eol, commentLevel);
    if (int e = check.run(xSimInput)) return e;
    const std::string path = exportPath(dir, std::string(prefix) + ".in");
    f = fopen(path.c_str(), "w");
    if (f == NULL) return -kErrFileExportCanNotOpened;
    XExporter exporter(f, dir, prefix, eol, commentLevel);
    return exporter.run(xSimInput);
  });
  if (f != NULL && fclose(f) != 0 && err == 0) err = -kErrFileExportCanNotOpened;
  return err;
}

int ZARNExportXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, const char *dir, const char *prefix, const char *eol,
                           int commentLevel, FILE *f) {
  RefusalCall call;
  if (xSubSimInput == NULL || dir == NULL || prefix == NULL || eol == NULL || f == NULL)
    return -kErrMemoryNotAllocated;
  if (int e = exportPrefixCode(prefix)) return e;
  if (int e = blockVariableCount(*xSubSimInput)) return e;
  if (int e = checkXSubSimInputCounts(*xSubSimInput, Nulls::kept)) return e;
  return guarded(-kErrMemoryAllocationMalloc, [&] {
    XExporter check(NULL, dir, prefix, eol, commentLevel);
    if (int e = check.runBlock(xSubSimInput)) return e;
    XExporter exporter(f, dir, prefix, eol, commentLevel);
    return exporter.runBlock(xSubSimInput);
  });
}

}  // extern "C"
