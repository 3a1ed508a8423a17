// Input exporter: a simulation input written as a text input file, with its images, point
// sets and block data files beside it, all named after one prefix.
#include <string.h>

#include <string>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/memory.h"
#include "siminput/block_data_write.hpp"
#include "siminput/export_prefix.hpp"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_input_counts.hpp"
#include "siminput/sim_input_shared.hpp"
#include "siminput/sim_input_write.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Writes a simulation input as a text file made of commented sections in a fixed order, with
// images, point sets and block data going to side files that the text names. The Exporter adds the
// sections shown here to those its base TextWriter supplies, and its run calls them one after
// another. Each step returns 0 or an error code, and the first nonzero code ends the walk.
// ZARNExportSimInput makes the walk twice: first with no input file, so that a refused item is
// found early, then with the opened file. Within a step, an item is checked before its values are
// put on a line.
const char *const kConnectivityTypeName[] = {"CONNECT_FACE", "CONNECT_FACE_EDGE", "CONNECT_FACE_EDGE_CORNER"};
// Indexed by the constraint usage, 0 to 3, so the order of the entries is tied to those numbers.
// The texts start with a blank because they are appended to a value already on the line.
const char *const kConnectivityUsageNote[] = {
    " // no connectivity constraint", " // pasting connecting paths (before simulation) (random order)",
    " // pasting connecting paths (before simulation) (order according to distance)",
    " // connectivity set during simulation (patterns of labels)"};

// Explanatory blocks of this file's own groups, written at comment level 2 only.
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
const Lines kMaskBlock = {
    "/* Flag (0 / 1), and if 1, mask image file: one variable on the simulation grid, with the",
    "   value 1 where the variables are simulated and 0 where they are not. */"};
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
// The order described here is the order in which writeConnectivity puts the fields: usage, type,
// classes, label name, then either the reference or the distance and threshold. A change to one
// has to be made in the other.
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
// The end of the pyramid block: how the level outputs are written, and the data at levels.
const Lines kPyramidBlockEnd = {
    "   index on 3 digits, and written in files with the same suffixes.",
    "   Then the conditioning data given at pyramid levels: the number of image files and the files,",
    "   the number of point set files and the files; their variables are named after the simulated",
    "   variable, the level index on 3 digits appended. */"};

// The ".in" file of a simulation input being written.
class Exporter : public TextWriter {
 public:
  using TextWriter::TextWriter;

  int run(ZARN_SIMINPUT *in);

 private:
  int writeHeadAndOutputs(ZARN_SIMINPUT *in);
  int writeData(ZARN_SIMINPUT *in);
  int writeNeighbourhoodAndDistances(ZARN_SIMINPUT *in);
  int writeConnectivity(ZARN_SIMINPUT *in);
  int writeBlockData(ZARN_SIMINPUT *in);
  int writePyramid(ZARN_SIMINPUT *in);
  int writeEnd(ZARN_SIMINPUT *in);
};

// Writes the head, the four map flags and the report flag. The head goes first, and its error code
// ends the step before any map line is put.
int Exporter::writeHeadAndOutputs(ZARN_SIMINPUT *in) {
  if (int e = writeHead(in, "// Tovrik input file", ZARN_VERSION_NUMBER, ZARN_BUILD_NUMBER)) return e;

  section("/* OUTPUT: ADDITIONAL MAPS */", kMapsBlock);
  // The rows stand in the order that kMapsBlock announces. Nothing but a comment identifies a map
  // on its line, so a reordered row would give its flag to another map.
  const struct {
    BOOLEAN flag;
    const char *suffix, *noteText;
  } maps[4] = {{in->outputPathIndexFlag, "_pathIndex", " // path index map"},
               {in->outputErrorFlag, "_error", " // error map"},
               {in->outputTiGridNodeIndexFlag, "_tiGridNodeIndex", " // TI grid node index map"},
               {in->outputTiIndexFlag, "_tiIndex", " // TI index map"}};
  for (const auto &m : maps) {
    // With prefix_ "out" and the error flag set, the line holds "1 out_error"; with the flag clear
    // it holds only "0" and no name. The flag is reduced to 0 or 1 whatever nonzero value it has.
    put("%d", m.flag ? 1 : 0);
    if (m.flag) put(" %s%s", prefix_, m.suffix);
    note(m.noteText);
  }
  end();

  writeReport(in->outputReportFlag);
  return 0;
}

// Training images come first, then the conditioning data together with the mask, then the
// transforms. The blocks passed in are the explanations specific to this kind of input; the
// writing itself is inherited.
int Exporter::writeData(ZARN_SIMINPUT *in) {
  int err;
  if ((err = writeTrainImages(in, kTrainImageBlock)) != 0) return err;
  if ((err = writeConditioningData(in, kMaskBlock)) != 0) return err;
  return writeTransforms(in);
}

int Exporter::writeNeighbourhoodAndDistances(ZARN_SIMINPUT *in) {
  if (int e = writeRangeAndNormalization(in)) return e;
  if (int e = writeSearchNeighborhoods(in)) return e;
  if (int e = writeNeighbourLists(in)) return e;
  // The heading and the two blocks are passed in because the inherited step writes the values
  // while this file supplies their wording.
  int e = writeRescalingAndDistances(
      in, "/* RESCALING MODE FOR EACH VARIABLE (as many rescaling mode(s) as number of variable(s)) */",
      kDistanceTypeBlock, kWeightBlock);
  if (e) return e;
  return writeSimTypeAndPath(in, kSimTypeBlock);
}

int Exporter::writeConnectivity(ZARN_SIMINPUT *in) {
  // The loop below reads one entry per variable, even for variables without a constraint, so the
  // array is checked before anything of the section is written.
  if (int e = SharedChecks().present(in->connectivity, "connectivity")) return e;
  section("/* CONNECTIVITY CONSTRAINTS */", kConnectivityBlock);
  for (int j = 0; j < in->nvar; j++) {
    const ZARN_CONNECTIVITY &c = in->connectivity[j];
    // The scope lasts until the end of this pass of the loop, so the checks made below run while
    // connectivity entry j is the current field.
    FieldScope scope("connectivity", j);
    // The variable headings appear from comment level 1, while the long explanatory blocks need
    // level 2. The number shown counts from 0, like the array index.
    if (level_ >= 1) {
      put("/* CONNECTIVITY CONSTRAINTS FOR VARIABLE #%d */", j);
      end();
    }
    // The constraint is the item: the validation's check of it.
    if (int e = connectivityRefusal(c)) return e;
    // Read only after connectivityRefusal has accepted the constraint, because the usage then
    // serves as an index into the table of notes.
    const int usage = c.connectivityConstraintUsage;
    put("%d", usage);
    note(kConnectivityUsageNote[usage]);
    // For usage 0 the single number is the whole entry: no type, classes or name follow, and the
    // next variable starts at once.
    if (usage == 0) continue;
    // The enum's numeric value selects the name, so the table must keep the order of the
    // enumerators.
    put("%s", kConnectivityTypeName[enumValue(c.connectivityType)]);
    note(" // connectivity type");
    if (int e = classLines(c.classOfValues, -kErrConnectivityConstraintNullPointerClass)) return e;
    // The name is checked before it is put, since it is written bare, without quotes, and has to
    // stand as one word on its line.
    if (int e = word(c.varName, -kErrReadingConnectivityAsciiVarName, "varName")) return e;
    put("%s", c.varName);
    note(" // name for connected component label");
    if (usage == 1 || usage == 2) {
      // The keyword takes the place of both the file name and the variable name, and no reference
      // image is written.
      if (c.tiAsRefFlag) {
        put("%s", ZARN_USE_TRAINING_IMAGE_FOR_CONNECTIVITY);
      } else {
        // The variable index is part of the name, which keeps the reference images of different
        // variables in separate files.
        const std::string name = fileName("_refConnectivityImage", j);
        int err = writeImage(name, c.refConnectivityImage, "refConnectivityImage");
        if (err) return err;
        // The line names the image's one variable, which the reader looks for in it.
        const ZARN_IMAGE *r = c.refConnectivityImage;
        {
          // These two scopes belong to the name check alone, and the inner braces end them before
          // the line is put. They already lead to entry 0 of varName, which is why the check
          // itself is given an empty field name.
          FieldScope image("refConnectivityImage"), var("varName", 0);
          if (int e = word(r->varName[0], -kErrReadingConnectivityAsciiRefVar, "")) return e;
        }
        put("%s %s", name.c_str(), r->varName[0]);
      }
      // Ends the reference line for both branches above, the keyword as well as the file with its
      // variable.
      note(" // reference image (and variable)");
    } else {
      // Usage 0 has left the loop and 1 and 2 were handled above, so this branch serves usage 3,
      // which needs no reference image.
      num(c.deactivationDistance);
      note(" // deactivation distance");
      num(c.threshold);
      note(" // threshold value");
    }
  }
  end();
  return 0;
}

// Writes one line per variable, then the scan fractions, which follow the block data in the file
// and therefore belong to this step.
int Exporter::writeBlockData(ZARN_SIMINPUT *in) {
  if (int e = SharedChecks().present(in->blockData, "blockData")) return e;
  section("/* BLOCK DATA */", kBlockDataBlock);
  for (int j = 0; j < in->nvar; j++) {
    ZARN_BLOCKDATA *b = &in->blockData[j];
    FieldScope scope("blockData", j);
    if (level_ >= 1) {
      put("/* BLOCK DATA FOR VARIABLE #%d */", j);
      end();
    }
    // The block data are the item: the validation's check of them.
    if (int e = blockDataRefusal(*b)) return e;
    put("%d", b->blockDataUsage);
    // A nonzero usage adds the file name to the same line. For usage 0 the line holds just the
    // number, and no data file is made.
    if (b->blockDataUsage != 0) {
      const std::string name = fileName("_blockData", j, ".dat");
      // writeFile supplies the stream and the lambda fills it from this variable's record. The
      // name is added to the line only once that has succeeded.
      int err = writeFile(name, [&](FILE *out) { return writeBlockDataFile(b, kExportReal, out); });
      if (err) return err;
      put(" %s", name.c_str());
    }
    note(" // block data file");
  }
  end();
  return writeScanFractions(in);
}

int Exporter::writePyramid(ZARN_SIMINPUT *in) {
  // Filled in by writePyramidLevels and read only after that call has returned 0.
  bool levels;
  if (int e = writePyramidLevels(in, kPyramidBlockEnd, &levels)) return e;
  // The counts of the data at levels and their arrays, checked with or without levels, as the
  // validation checks them.
  if (int e = SharedChecks().dataRecords(in->ndataImageInPyramid, in->dataImageInPyramid,
                                         -kErrInvalidNumberDataImagePyramid, "ndataImageInPyramid",
                                         "dataImageInPyramid"))
    return e;
  if (int e = SharedChecks().dataRecords(in->ndataPointSetInPyramid, in->dataPointSetInPyramid,
                                         -kErrInvalidNumberDataPointSetPyramid, "ndataPointSetInPyramid",
                                         "dataPointSetInPyramid"))
    return e;
  // Without levels neither counts nor files are written, though both pairs of count and array have
  // been checked above.
  if (levels) {
    header("/* CONDITIONING (HARD) DATA IN PYRAMID */");
    // The count precedes the entries, so it tells how many image lines follow; with 0 the loop
    // adds none and the point set count comes next.
    put("%d", in->ndataImageInPyramid);
    note(" // number of data image(s)");
    int err;
    for (int i = 0; i < in->ndataImageInPyramid; i++)
      if ((err = imageLine(fileName("_dataImageInPyramid", i), &in->dataImageInPyramid[i],
                           {"dataImageInPyramid", i})) != 0)
        return err;
    put("%d", in->ndataPointSetInPyramid);
    note(" // number of data point set(s)");
    for (int i = 0; i < in->ndataPointSetInPyramid; i++) {
      const std::string name = fileName("_dataPointSetInPyramid", i);
      // The point set is written before its name is put on a line, so a failure returns without
      // naming that file.
      err = writePointSet(name, &in->dataPointSetInPyramid[i], {"dataPointSetInPyramid", i});
      if (err) return err;
      line(name.c_str());
    }
  }
  // Closes the section whether or not the data part was written.
  end();
  return 0;
}

int Exporter::writeEnd(ZARN_SIMINPUT *in) {
  if (int e = writeToleranceAndPostProcessing(in)) return e;

  return writeSeedsAndEnd(in, 0);
}

// The order of these calls is the layout of the file. Section headings are only comments, so
// moving a call changes which values a reader meets at a given place.
int Exporter::run(ZARN_SIMINPUT *in) {
  int err;
  if ((err = writeHeadAndOutputs(in)) != 0) return err;
  if ((err = writeData(in)) != 0) return err;
  if ((err = writeNeighbourhoodAndDistances(in)) != 0) return err;
  if ((err = writeProbability(in)) != 0) return err;
  if ((err = writeConnectivity(in)) != 0) return err;
  if ((err = writeBlockData(in)) != 0) return err;
  if ((err = writePyramid(in)) != 0) return err;
  return writeEnd(in);
}

}  // namespace

extern "C" {

int ZARNExportSimInput(ZARN_SIMINPUT *simInput, const char *dir, const char *prefix, const char *eol,
                       int commentLevel) {
  // Declared ahead of the first check, so it is alive for every check this call makes.
  RefusalCall call;
  if (simInput == NULL || dir == NULL || prefix == NULL || eol == NULL) return -kErrMemoryNotAllocated;
  if (int e = exportPrefixCode(prefix)) return e;
  // Every count is held against its array before any array is read, as the validation holds them.
  if (int e = checkSimInputCounts(*simInput, Nulls::kept)) return e;
  // Kept outside the lambda so that the file can still be closed when the guarded part ends early.
  FILE *f = NULL;
  int err = guarded(-kErrMemoryAllocationMalloc, [&] {
    // An item refused, a data file's included, is refused before the input file is opened: the
    // layout is walked once without a file first.
    Exporter check(NULL, dir, prefix, eol, commentLevel);
    // The first walk uses the same run as the second, so a new section is covered by both without
    // further work.
    if (int e = check.run(simInput)) return e;
    const std::string path = exportPath(dir, std::string(prefix) + ".in");
    // Mode "w" empties an existing file of that name, so it is opened only after the first walk
    // has returned 0. With prefix "out" the file is "out.in" in dir.
    f = fopen(path.c_str(), "w");
    if (f == NULL) return -kErrFileExportCanNotOpened;
    Exporter exporter(f, dir, prefix, eol, commentLevel);
    return exporter.run(simInput);
  });
  // The order of the conditions matters: fclose is called for an opened file even when err is
  // already set, but its failure is reported only if no earlier error would be hidden. Buffered
  // text may reach the disk only at this point, so a close can fail after every write seemed to
  // succeed.
  if (f != NULL && fclose(f) != 0 && err == 0) err = -kErrFileExportCanNotOpened;
  return err;
}

}  // extern "C"
