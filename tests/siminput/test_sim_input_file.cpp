// The text input file of a simulation: a hand-written file using every item imports and
// validates; export, import and export again gives the same files and the same record; a
// table of malformed files gives the reading codes; the loader and exporter report missing
// and uncreatable files.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "siminput/input_compare.hpp"
#include "siminput/input_file_util.hpp"
#include "siminput/zarn_siminput.h"
#include "siminput_test_util.hpp"

using ztest::adoptFiles;
using ztest::expectEmptyFolderIsTheWorkingFolder;
using ztest::expectSameArray;
using ztest::expectSameClasses;
using ztest::expectSameImage;
using ztest::expectSamePointSet;
using ztest::fileText;
using ztest::filesOf;
using ztest::imageText;
using ztest::ScratchDir;
using ztest::TextFile;
using ztest::WorkingDir;

namespace {

// The data files named by the hand-written input, on a 6 x 5 x 1 simulation grid.
void writeDataFiles(ScratchDir &d) {
  // Facies cycles through 0, 1, 2 by node index. Poro is a multiple of 0.1 plus one third, a value
  // with no short decimal form, so a writer that drops digits shows up when the export and import
  // round trips are compared.
  d.write("ti.gslib", imageText(8, 6, 1, {"facies", "poro"}, [](int i, int v) {
    return v == 0 ? (double)(i % 3) : 0.1 * (i % 7) + 1.0 / 3.0;
  }));
  d.write("pdfti.gslib", imageText(6, 5, 1, {"p0", "p1"}, [](int, int) { return 0.5; }));
  // Only node 7 carries a datum, 2.0; the other 29 nodes hold the missing value. The import test
  // reads back var[7], so the two must change together.
  d.write("data_image.gslib", imageText(6, 5, 1, {"facies"}, [](int i, int) {
    return i == 7 ? 2.0 : (double)ZARN_MISSING_VALUE;
  }));
  // Two points with four columns. The first three are the coordinates and do not count as
  // variables after the import: the poro of the second point, 0.7, is found at var[1].
  d.write("data_ps.gslib", "2\n4\nx\ny\nz\nporo\n0.5 0.5 0.5 0.3\n3.5 2.5 0.5 0.7\n");
  // Only node 29, the last of the 6 x 5 = 30 nodes, is masked out, so a mask read short or shifted
  // by one node fails the check on var[29].
  d.write("mask.gslib", imageText(6, 5, 1, {"mask"}, [](int i, int) { return i == 29 ? 0.0 : 1.0; }));
  d.write("hx.gslib", imageText(6, 5, 1, {"hx"}, [](int, int) { return 1.25; }));
  d.write("rdip.gslib", imageText(6, 5, 1, {"dipmin", "dipmax"}, [](int, int v) { return v ? 5.0 : -5.0; }));
  // The two class probabilities, 0.4 and 0.6, add up to 1 at every node. The constraints variant
  // is validated with this image, so the sum must be kept when the values change.
  d.write("local_pdf.gslib", imageText(6, 5, 1, {"c0", "c1"}, [](int, int v) { return v ? 0.6 : 0.4; }));
  d.write("ref_conn.gslib", imageText(6, 5, 1, {"ref"}, [](int i, int) { return (double)(i % 2); }));
  // One block of two nodes: value 0.55, tolerance 0.05, active for a proportion between 0 and 1,
  // then the node indices (0,0,0) and (1,0,0). The import test checks the x index of the second
  // node.
  d.write("blocks.dat", "1\n2 0.55 0.05 0 1\n0 0 0\n1 0 0\n");
  // The grid is 3 x 3 and not 6 x 5, because this datum belongs to the one pyramid level of the
  // input, whose reduction factors are 2 2 1. The variable name carries the level as _lev001.
  d.write("pyr_data.gslib", imageText(3, 3, 1, {"facies_lev001"}, [](int, int) { return 1.0; }));
  d.write("pyr_ps.gslib", "1\n4\nx\ny\nz\nporo_lev001\n1.5 1.5 0.5 0.4\n");
}

// Every kind of item, with comments before the first token, between tokens, inside lines,
// directly after numbers and before END.
const char *const kFullInput = R"(// Hand-written input
/* a block comment
   over two lines */
demo_sim /* name */ 6 5 1 // grid
1.0 1.0 1.0
0.0 0.0 0.0
2// two variables
facies 1 DEFAULT_FORMAT
poro 1 %10.5E
OUTPUT_SIM_ONE_FILE_PER_VARIABLE out_facies.gslib out_poro.gslib
1 map_path
1 map_error
1 map_tinode
1 map_tiindex
1 report.txt
2 ti.gslib _DATA_ pdfti.gslib
1 data_image.gslib
1 data_ps.gslib
1 mask.gslib
1 // homothety without tolerance
1 hx.gslib
0 0.8
0 1.0
2 // rotation with tolerance
0 -10 10
1 rdip.gslib
0 0 0
0.5
NORMALIZING_LINEAR
SEARCHNEIGHBORHOOD_RADIUS_MANUAL 3 3 0
SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE
SEARCHNEIGHBORHOOD_ROTATION_OFF
0
SEARCHNEIGHBORHOOD_RADIUS_MANUAL 2.5 2.5 0 SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL 1 2 1
SEARCHNEIGHBORHOOD_ROTATION_ON 30 0 0 1
12 8
0.25 0.5
1 1
RESCALING_NONE RESCALING_NONE
0 0
0 3 /* p */ 2
1 0.5
SIM_ONE_BY_ONE PATH_RANDOM_HD_DISTANCE_SUM_SORT 2 0.3
0.05 0.1
/* probability constraints */
1 3 1 -0.5 0.5 1 0.5 1.5 1 1.5 2.5   0.2 0.3 0.5   0 1.5 0 0.25
3 2 1 0 1 1 1 3  local_pdf.gslib 0 1.5
/* connectivity constraints */
2 CONNECT_FACE 1 1 0.5 1.5 facies_conn _TI_
1 CONNECT_FACE_EDGE 2 1 0 1 1 1 3 poro_conn ref_conn.gslib ref
/* block data */
0
1 blocks.dat
0.25 0.5
/* pyramid */
1 2 2 1 PYRAMID_SIM_HIERARCHICAL
PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT
PYRAMID_THRESHOLD_ADAPTING_FACTOR_MANUAL 1 1 1 1 1
PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_DEFAULT
1 PYRAMID_CATEGORICAL_AUTO 1
1 PYRAMID_CONTINUOUS 0
1 pyr_data.gslib
1 pyr_ps.gslib
0.1
2 POST_PROCESSING_PARAMETERS_MANUAL 10 9 1 1 0.1 0.2 0.2 0.1 0.05
444 1
2
/* the end */ END
anything after END is not read
)";

// The hand-written input as it is (two training images: the file and the simulation grid,
// chosen by a pdf image), or in the two forms that validation accepts: one training image
// and no pyramid (the constraints ask for it), or no constraint (the pyramid asks for it).
enum class Variant { full, constraints, pyramid };

// Each edit looks for a literal piece of kFullInput. If a piece is no longer there, find gives
// npos and replace throws std::out_of_range, so a change in the spacing or comments of kFullInput
// must be repeated here.
std::string fullInput(Variant v) {
  std::string s = kFullInput;
  auto replace = [&](const std::string &from, const std::string &to) { s.replace(s.find(from), from.size(), to); };
  if (v == Variant::constraints) {
    // With a single training image the pdf image name goes too, and each list with one value per
    // training image loses its second value: the scan fractions 0.25 0.5 become 0.25, and the
    // post-processing ones 0.2 0.1 become 0.2, with the tolerance 0.05 after them.
    replace("2 ti.gslib _DATA_ pdfti.gslib", "1 ti.gslib");
    replace("0.25 0.5\n/* pyramid */", "0.25\n/* pyramid */");
    replace("0.2 0.2 0.1 0.05", "0.2 0.2 0.05");
    const size_t from = s.find("/* pyramid */"), to = s.find("\n0.1\n2 POST");
    s.replace(from, to - from, "0");
  } else if (v == Variant::pyramid) {
    // The cut covers the probability, connectivity and block sections and stops before the scan
    // fractions. The three lines put in its place are the three sections with usage 0 for both
    // variables. The search for the end includes the pyramid comment because 0.25 0.5 alone also
    // occurs earlier, after the neighbour counts.
    const size_t from = s.find("/* probability constraints */"), to = s.find("0.25 0.5\n/* pyramid */");
    s.replace(from, to - from, "0 0\n0 0\n0 0\n");
  }
  return s;
}

// A small file that reads to the end; the malformed files below are made from it.
const char *const kMinimalInput = R"(s
3 3 1
1 1 1
0 0 0
1
v 1 DEFAULT_FORMAT
OUTPUT_SIM_NO_FILE
0
0
0
0
0
1 ti.gslib
0
0
0
0
0
0.0
NORMALIZING_LINEAR
SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0
10
0
1
RESCALING_NONE
0
0
1
SIM_ONE_BY_ONE PATH_RANDOM
0.1
0
0
0
0.5
0
0.0
0
1 1
1
END
)";

// A tiny file announcing two billion variables and giving one.
const char *const kHugeVariableCount = "s\n3 3 1\n1 1 1\n0 0 0\n2000000000\nv 1 DEFAULT_FORMAT\n";

// Owns the tables of one text-form record. The initialisation in the constructor lets the
// destructor run even when nothing was read or the read stopped early. Hand it over by pointer: an
// implicit copy would share the raw tables, and both destructors would release them.
struct AsciiRecord {
  ZARN_SIMINPUTASCII r;
  AsciiRecord() { ZARNInitSimInputASCII(&r); }
  ~AsciiRecord() { ZARNFreeSimInputASCII(&r); }
};

// Reads text into a fresh record; the record is then printed (the print must stay inside
// what a failed read left) and released.
int readText(const std::string &text, AsciiRecord *rec) {
  TextFile t(text);
  int code = ZARNReadSimInputASCII(&rec->r, t.f);
  // The print goes to a temporary file because only its return code and its memory accesses matter
  // here. It runs for failed reads as well, so each malformed text in this file also exercises the
  // printer on a partly filled record.
  FILE *sink = tmpfile();
  EXPECT_EQ(ZARNPrintSimInputASCII(&rec->r, "", sink), 0);
  fclose(sink);
  return code;
}

// For callers that need only the code: the record is still printed by the other overload, then
// released on return.
int readText(const std::string &text) {
  AsciiRecord rec;
  return readText(text, &rec);
}

// The minimal file with the first occurrence of `from` replaced by `to`.
std::string edited(const std::string &from, const std::string &to) {
  return ztest::edited(kMinimalInput, from, to);
}

// Owns an input made by the importer. The contents are released first and then the structure
// itself, since the importer allocates both. The pointer stays null when an import fails, and then
// there is nothing to release.
struct SimInputPtr {
  ZARN_SIMINPUT *p = nullptr;
  ~SimInputPtr() {
    if (p != nullptr) {
      ZARNFreeSimInput(p);
      ZARNFree(p);
    }
  }
};

// ---------------------------------------------------------------------------------------
// Field-by-field comparison of two inputs
// ---------------------------------------------------------------------------------------

// Every setting and datum of two inputs: the simulation settings that a cross-section
// sub-input shares, then the rest; the output settings (name, job, file names and formats)
// are compared only when `outputs` is set, since the exporter derives its own.
void expectSameInput(const ZARN_SIMINPUT *a, const ZARN_SIMINPUT *b, bool outputs) {
  ztest::expectSameSimulationSettings(a, b);
  // A fatal assertion inside a helper returns only from that helper. Without this check the code
  // below would go on to index arrays with counts that may differ between the two inputs.
  if (::testing::Test::HasFatalFailure()) return;
  const int nvar = a->nvar;
  ztest::expectSameOutputs(a, b, outputs);
  if (outputs) {
    EXPECT_STREQ(a->outputPathIndexFileName, b->outputPathIndexFileName);
  }
  // The flags are compared whatever `outputs` says: the exporter renames the map files but keeps
  // the choice of which maps are written.
  EXPECT_EQ(a->outputPathIndexFlag, b->outputPathIndexFlag);
  EXPECT_EQ(a->outputErrorFlag, b->outputErrorFlag);
  EXPECT_EQ(a->outputTiGridNodeIndexFlag, b->outputTiGridNodeIndexFlag);
  EXPECT_EQ(a->outputTiIndexFlag, b->outputTiIndexFlag);

  ztest::expectSameDataAndDistances(a, b);
  if (::testing::Test::HasFatalFailure()) return;
  for (int i = 0; i < nvar; i++)
    if (a->distanceType[i] == 3) {
      // The text form carries p only for distance type 3, so for the other types there is no value
      // that a round trip has to preserve.
      EXPECT_EQ(a->powerLpDistanceInv[i], b->powerLpDistanceInv[i]);
    }

  for (int i = 0; i < nvar; i++) {
    const ZARN_CONNECTIVITY &c = a->connectivity[i], &d = b->connectivity[i];
    EXPECT_EQ(c.connectivityConstraintUsage, d.connectivityConstraintUsage);
    EXPECT_EQ(c.connectivityType, d.connectivityType);
    expectSameClasses(c.classOfValues, d.classOfValues, "connectivity classes");
    EXPECT_STREQ(c.varName, d.varName);
    EXPECT_EQ(c.tiAsRefFlag, d.tiAsRefFlag);
    expectSameImage(c.refConnectivityImage, d.refConnectivityImage, "refConnectivityImage");
    EXPECT_EQ(c.deactivationDistance, d.deactivationDistance);
    EXPECT_EQ(c.threshold, d.threshold);

    const ZARN_BLOCKDATA &e = a->blockData[i], &g = b->blockData[i];
    EXPECT_EQ(e.blockDataUsage, g.blockDataUsage);
    // A fatal assertion, because the count of the first input is used below to walk the arrays of
    // both.
    ASSERT_EQ(e.nblock, g.nblock);
    expectSameArray(e.nnode, g.nnode, e.nblock, "nnode");
    expectSameArray(e.value, g.value, e.nblock, "block value");
    expectSameArray(e.tolerance, g.tolerance, e.nblock, "block tolerance");
    expectSameArray(e.activatePropMin, g.activatePropMin, e.nblock, "activatePropMin");
    expectSameArray(e.activatePropMax, g.activatePropMax, e.nblock, "activatePropMax");
    // Each block has its own number of nodes, so the index lists are compared block by block with
    // the length given by nnode[k].
    for (int k = 0; k < e.nblock; k++) {
      expectSameArray(e.ix[k], g.ix[k], e.nnode[k], "block ix");
      expectSameArray(e.iy[k], g.iy[k], e.nnode[k], "block iy");
      expectSameArray(e.iz[k], g.iz[k], e.nnode[k], "block iz");
    }
  }
  // The counts must agree before the loops run, since the same index is used in both arrays.
  ASSERT_EQ(a->ndataImageInPyramid, b->ndataImageInPyramid);
  for (int i = 0; i < a->ndataImageInPyramid; i++)
    expectSameImage(&a->dataImageInPyramid[i], &b->dataImageInPyramid[i], "dataImageInPyramid");
  ASSERT_EQ(a->ndataPointSetInPyramid, b->ndataPointSetInPyramid);
  for (int i = 0; i < a->ndataPointSetInPyramid; i++)
    expectSamePointSet(&a->dataPointSetInPyramid[i], &b->dataPointSetInPyramid[i], "dataPointSetInPyramid");
  EXPECT_EQ(a->seed, b->seed);
  EXPECT_EQ(a->seedIncrement, b->seedIncrement);
  EXPECT_EQ(a->nrealization, b->nrealization);
}

// Imports the hand-written input from a scratch directory holding its data files.
void importFull(ScratchDir &d, SimInputPtr *out, Variant v = Variant::full) {
  writeDataFiles(d);
  d.write("full.in", fullInput(v));
  // The input names its data files without a folder, so the import has to run with the scratch
  // directory as the working folder. This function returns void because ASSERT_EQ leaves it with a
  // plain return, so a caller that uses the pointer should check it first.
  WorkingDir here(d.path);
  ASSERT_EQ(ZARNImportSimInput("full.in", &out->p), 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEST(SimInputFile, HandWrittenFileImportsWithEveryItemAndValidates) {
  ScratchDir d;
  SimInputPtr in;
  importFull(d, &in);
  ZARN_SIMINPUT *s = in.p;
  // A failed assertion in importFull ends only importFull, so the pointer is checked again before
  // it is dereferenced.
  ASSERT_NE(s, nullptr);

  EXPECT_TRUE(s->consoleAppFlag);
  EXPECT_STREQ(s->simName, "demo_sim");
  ASSERT_EQ(s->nvar, 2);
  EXPECT_EQ(s->simImage->grid->nxyz, 30);
  EXPECT_STREQ(s->simImage->varName[1], "poro");
  // The simulation image starts with no simulated value: all 30 nodes x 2 variables = 60 entries
  // are missing. The assertion is fatal so that a wrong image gives one failure and not sixty.
  for (int k = 0; k < s->simImage->nxyzv; k++) ASSERT_EQ(s->simImage->var[k], ZARN_MISSING_VALUE);
  // The word DEFAULT_FORMAT of the file is turned into a real format during the import, while an
  // explicit format such as that of poro is kept as written.
  EXPECT_STREQ(s->formatStringVar[0], "%.10g");
  EXPECT_STREQ(s->formatStringVar[1], "%10.5E");
  EXPECT_EQ(s->outputSimJob, OUTPUT_SIM_ONE_FILE_PER_VARIABLE);
  EXPECT_STREQ(s->outputSimImageFileName[1], "out_poro.gslib");
  EXPECT_STREQ(s->outputTiIndexFileName, "map_tiindex");
  EXPECT_STREQ(s->outputReportFileName, "report.txt");

  ASSERT_EQ(s->ntrainImage, 2);
  EXPECT_FALSE(s->simGridAsTiFlag[0]);
  // The name _DATA_ in the second place stands for the simulation grid. It sets the flag and
  // leaves the image without a value array, so code that walks the training images must look at
  // the flag before reading var.
  EXPECT_TRUE(s->simGridAsTiFlag[1]);
  EXPECT_EQ(s->trainImage[0].grid->nx, 8);
  EXPECT_EQ(s->trainImage[1].var, nullptr);
  EXPECT_EQ(s->pdfTrainImage->nvar, 2);
  EXPECT_EQ(s->dataImage[0].var[7], 2.0);
  EXPECT_EQ(s->dataPointSet[0].var[1], 0.7);
  EXPECT_EQ(s->maskImage->var[29], 0.0);
  EXPECT_EQ(s->homothetyXRatioImage->var[0], 1.25);
  EXPECT_EQ(s->homothetyYRatioValue[0], 0.8);
  // Usage 2 gives a range for each angle: -10 10 is the minimum and maximum of the azimuth, so
  // index 1 is the upper bound. The dip range comes from an image, which for the same reason holds
  // two variables.
  EXPECT_EQ(s->rotationAzimuthValue[1], 10.0);
  EXPECT_EQ(s->rotationDipImage->nvar, 2);
  EXPECT_EQ(s->normalizingType, NORMALIZING_LINEAR);
  EXPECT_EQ(s->searchNeighborhoodParameters[1].anisotropyRatioMode, SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL);
  EXPECT_EQ(s->searchNeighborhoodParameters[1].power, 1.0);
  EXPECT_EQ(s->powerLpDistanceInv[0], 0.0);
  // The file gives p = 2 for distance type 3 and the record keeps its inverse, 1 / 2 = 0.5. The
  // first variable has type 0 and no p, and its entry stays at 0.
  EXPECT_EQ(s->powerLpDistanceInv[1], 0.5);
  EXPECT_EQ(s->simAndPathParameters->pathType, PATH_RANDOM_HD_DISTANCE_SUM_SORT);
  EXPECT_EQ(s->simAndPathParameters->pow, 2.0);
  // The first variable has three classes of one interval each, so three probabilities follow them,
  // 0.2 0.3 0.5, and index 2 is the last.
  EXPECT_EQ(s->softProbability[0].globalPdf[2], 0.5);
  EXPECT_EQ(s->softProbability[1].localPdfImage->nvar, 2);
  EXPECT_STREQ(s->connectivity[0].varName, "facies_conn");
  // The name _TI_ in the file sets this flag, so the reference is the training image. The second
  // variable names an image file and one of its variables, ref, and only that variable is expected
  // first in the image.
  EXPECT_TRUE(s->connectivity[0].tiAsRefFlag);
  EXPECT_FALSE(s->connectivity[1].tiAsRefFlag);
  EXPECT_STREQ(s->connectivity[1].refConnectivityImage->varName[0], "ref");
  EXPECT_EQ(s->blockData[1].nblock, 1);
  EXPECT_EQ(s->blockData[1].ix[0][1], 1);
  EXPECT_EQ(s->maxScanFraction[1], 0.5);
  EXPECT_EQ(s->pyramidGeneralParameters->npyramidLevel, 1);
  EXPECT_EQ(s->pyramidGeneralParameters->factorDistanceThreshold[4], 1.0);
  EXPECT_EQ(s->pyramidParameters[0].pyramidType, PYRAMID_CATEGORICAL_AUTO);
  EXPECT_EQ(s->dataImageInPyramid[0].grid->nx, 3);
  EXPECT_STREQ(s->dataPointSetInPyramid[0].varName[0], "poro_lev001");
  EXPECT_EQ(s->postProcessingNneighboringNode[1], 9);
  EXPECT_EQ(s->postProcessingMaxScanFraction[1], 0.1);
  EXPECT_EQ(s->postProcessingTolerance, 0.05);
  EXPECT_EQ(s->seed, 444);
  EXPECT_EQ(s->nrealization, 2);

  // Validation sees the file: connectivity constraints ask for a single training image.
  int error = 12345;
  // The return value 0 only says that the validation ran; the verdict is in `error`. The start
  // value 12345 shows that the function writes it. A null progress monitor is accepted here.
  EXPECT_EQ(ZARNValidateSimInput(s, NULL, ZARNUpdateProgressMonitor0, &error), 0);
  EXPECT_EQ(error, -2108);
}

TEST(SimInputFile, HandWrittenFileValidatesInTheFormsValidationAccepts) {
  for (Variant v : {Variant::constraints, Variant::pyramid}) {
    ScratchDir d;
    SimInputPtr in;
    // Each variant gets its own directory and record, because the data files and the input file
    // are written afresh on each pass.
    importFull(d, &in, v);
    ASSERT_NE(in.p, nullptr);
    if (v == Variant::constraints) {
      EXPECT_EQ(in.p->ntrainImage, 1);
      EXPECT_EQ(in.p->pdfTrainImage, nullptr);
      EXPECT_EQ(in.p->pyramidGeneralParameters->npyramidLevel, 0);
      EXPECT_EQ(in.p->ndataImageInPyramid, 0);
    } else {
      EXPECT_EQ(in.p->softProbability[1].probabilityConstraintUsage, 0);
      EXPECT_EQ(in.p->blockData[1].blockDataUsage, 0);
    }
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 12345;
    EXPECT_EQ(ZARNValidateSimInput(in.p, &pm, ZARNUpdateProgressMonitor0, &error), 0);
    // The codes are negative while the message lookup takes the positive number, hence the sign
    // change.
    EXPECT_EQ(error, 0) << ZARNGetErrorMessage(-error);
  }
}

TEST(SimInputFile, ExportImportExportGivesTheSameFilesAndRecordAtEveryLevel) {
  ScratchDir d;
  SimInputPtr first;
  importFull(d, &first);
  // Rescaling targets too (this input is not validated here).
  first.p->rescalingMode[1] = RESCALING_MEAN_LENGTH;
  first.p->rescalingTargetMean[1] = 1.1;
  first.p->rescalingTargetLength[1] = 0.7;
  // Written with six decimals this value would become 0.000000, so the comparison with the
  // re-imported input shows whether the exporter keeps small reals.
  first.p->maxScanFraction[0] = 1e-7;
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    ScratchDir e1, e2;
    ASSERT_EQ(ZARNExportSimInput(first.p, e1.path.c_str(), "run", "\n", level), 0);
    adoptFiles(e1);
    SimInputPtr second;
    {
      WorkingDir here(e1.path);
      ASSERT_EQ(ZARNImportSimInput("run.in", &second.p), 0);
    }
    // The first input has names chosen by hand, while the exported file has names derived from the
    // prefix, so the output settings are left out here and checked one by one below.
    expectSameInput(first.p, second.p, false);
    EXPECT_STREQ(second.p->simName, "sim_run");
    // The exporter does not carry over the output job: one file per variable becomes one file per
    // realization, with the prefix as the single image name. The format %10.5E of poro is likewise
    // replaced by the default one.
    EXPECT_EQ(second.p->outputSimJob, OUTPUT_SIM_ONE_FILE_PER_REALIZATION);
    EXPECT_STREQ(second.p->outputSimImageFileName[0], "run");
    EXPECT_STREQ(second.p->outputErrorFileName, "run_error");
    EXPECT_STREQ(second.p->outputReportFileName, "run_report.txt");
    EXPECT_STREQ(second.p->formatStringVar[1], "%.10g");

    // The second export must use the same prefix and level as the first, since the prefix goes
    // into the file names and the text, and the level sets how much comment is written. Only then
    // can the two folders be compared byte for byte.
    ASSERT_EQ(ZARNExportSimInput(second.p, e2.path.c_str(), "run", "\n", level), 0);
    adoptFiles(e2);
    const std::vector<std::string> names = filesOf(e1.path);
    EXPECT_EQ(names, filesOf(e2.path));
    for (const std::string &n : names)
      EXPECT_EQ(fileText(e1.path + "/" + n), fileText(e2.path + "/" + n)) << n;

    SimInputPtr third;
    {
      WorkingDir here(e2.path);
      ASSERT_EQ(ZARNImportSimInput("run.in", &third.p), 0);
    }
    // The output settings can be compared this time: the second input already had the names
    // derived from the prefix run, and exporting it with that prefix derives them again.
    expectSameInput(second.p, third.p, true);
  }
}

TEST(SimInputFile, OneByOnePyramidAndAVariableWithoutLevelsReadBack) {
  ScratchDir d;
  writeDataFiles(d);
  std::string text = kFullInput;
  auto replace = [&](const std::string &from, const std::string &to) {
    text.replace(text.find(from), from.size(), to);
  };
  replace("PYRAMID_SIM_HIERARCHICAL", "PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE");
  // The manual threshold list depends on the pyramid simulation mode. With one level the
  // hierarchical mode takes five factors and the one-by-one mode takes two, so both edits have to
  // be made together or the following items would be read out of step.
  replace("THRESHOLD_ADAPTING_FACTOR_MANUAL 1 1 1 1 1", "THRESHOLD_ADAPTING_FACTOR_MANUAL 0.75 1.5");
  // A variable with 0 levels has neither a pyramid type nor an output flag in the file, so the
  // whole entry shrinks to its count.
  replace("1 PYRAMID_CONTINUOUS 0", "0");
  d.write("onebyone.in", text);
  SimInputPtr first, second;
  {
    WorkingDir here(d.path);
    ASSERT_EQ(ZARNImportSimInput("onebyone.in", &first.p), 0);
  }
  EXPECT_EQ(first.p->pyramidGeneralParameters->factorDistanceThreshold[1], 1.5);
  EXPECT_EQ(first.p->pyramidParameters[1].nlevel, 0);
  ScratchDir e;
  ASSERT_EQ(ZARNExportSimInput(first.p, e.path.c_str(), "q", "\n", 1), 0);
  adoptFiles(e);
  const std::string written = fileText(e.path + "/q.in");
  EXPECT_NE(written.find("0.75 // f[0]\n1.5 // f[1]\n"), std::string::npos);
  // The variable without levels keeps its flag line, empty but for the note.
  EXPECT_NE(written.find("0 // nlevel\n // output flags"), std::string::npos);
  {
    WorkingDir here(e.path);
    ASSERT_EQ(ZARNImportSimInput("q.in", &second.p), 0);
  }
  expectSameInput(first.p, second.p, false);
}

TEST(SimInputFile, ExportWritesTheDerivedNamesAndTheLevelsDifferOnlyInComments) {
  ScratchDir d;
  SimInputPtr in;
  importFull(d, &in);
  in.p->maxScanFraction[0] = 1e-7;
  std::string text[4];
  // The level is also the index into `text`, so the array needs one entry for each level in this
  // list. Level 3 is included to cover values above the documented range of comment levels.
  for (int level : {0, 1, 2, 3}) {
    ScratchDir e;
    ASSERT_EQ(ZARNExportSimInput(in.p, e.path.c_str(), "p", "\r\n", level), 0);
    adoptFiles(e);
    text[level] = fileText(e.path + "/p.in");
    // The digit in a name is the index of the item: only variable 1 has block data, a local pdf
    // and a reference image file, so those names carry 1 and no file with 0 exists for them.
    if (level == 0) {
      // The training image flagged as the grid writes no file; the other one does.
      const std::vector<std::string> expected = {
          "p.in", "p_blockData1.dat", "p_dataImage0.gslib", "p_dataImageInPyramid0.gslib",
          "p_dataPointSet0.gslib", "p_dataPointSetInPyramid0.gslib", "p_homothetyXRatio.gslib",
          "p_localPdf1.gslib", "p_mask.gslib", "p_pdfti.gslib", "p_refConnectivityImage1.gslib",
          "p_rotationDip.gslib", "p_ti0.gslib"};
      EXPECT_EQ(filesOf(e.path), expected);
    }
  }
  // Every line ends with the given end of line, explanatory blocks included.
  for (const std::string &t : text) {
    // The test at > 0 comes first, so a newline at the very start of the text counts as a failure
    // and the character before it is never read.
    for (size_t at = t.find('\n'); at != std::string::npos; at = t.find('\n', at + 1))
      ASSERT_TRUE(at > 0 && t[at - 1] == '\r');
  }
  EXPECT_NE(text[0].find("sim_p\r\n"), std::string::npos);
  EXPECT_NE(text[0].find("OUTPUT_SIM_ONE_FILE_PER_REALIZATION\r\np\r\n"), std::string::npos);
  EXPECT_NE(text[0].find("1 p_pathIndex\r\n"), std::string::npos);
  EXPECT_NE(text[0].find("1 p_report.txt\r\n"), std::string::npos);
  EXPECT_NE(text[0].find("2\r\np_ti0.gslib\r\n_DATA_\r\np_pdfti.gslib\r\n"), std::string::npos);
  EXPECT_NE(text[0].find("poro 1 DEFAULT_FORMAT\r\n"), std::string::npos);
  // Reals keep every digit: the scan fraction 1e-7 is not written as 0.000000.
  EXPECT_NE(text[0].find("\r\n9.9999999999999995e-08\r\n0.5\r\n"), std::string::npos);
  size_t lineComments = 0;
  // The search resumes two characters after a match, so each comment mark is counted once and a
  // run of four slashes would count as two.
  for (size_t at = text[0].find("//"); at != std::string::npos; at = text[0].find("//", at + 2)) lineComments++;
  EXPECT_EQ(lineComments, 4u);  // the four lines of the file header
  EXPECT_EQ(text[0].find("/*"), std::string::npos);
  EXPECT_NE(text[1].find(" // along x-axis"), std::string::npos);
  EXPECT_EQ(text[1].find("Available types"), std::string::npos);
  EXPECT_NE(text[2].find("Available types"), std::string::npos);
  // Above 2 the file is that of level 1 without the conditioning-data heading.
  const std::string heading = "/* CONDITIONING DATA FILES (IMAGE FILE OR POINT SET FILE) (below) */\r\n\r\n";
  std::string level1 = text[1];
  // The heading must be found before the erase below, which would throw if given npos as its
  // position.
  ASSERT_NE(level1.find(heading), std::string::npos);
  EXPECT_EQ(level1.erase(level1.find(heading), heading.size()), text[3]);
}

// An empty folder is the working folder, never the root.
TEST(SimInputFile, ExportIntoAnEmptyFolderWritesIntoTheWorkingFolder) {
  ScratchDir d;
  SimInputPtr in;
  importFull(d, &in);
  expectEmptyFolderIsTheWorkingFolder(
      [&](const char *dir) { return ZARNExportSimInput(in.p, dir, "zarn_empty_folder", "\n", 1); });
}

TEST(SimInputFile, ExportRefusesAPrefixWithASeparatorAndAFolderItCannotWrite) {
  ScratchDir d;
  SimInputPtr in;
  importFull(d, &in);
  ScratchDir e;
  EXPECT_EQ(ZARNExportSimInput(in.p, e.path.c_str(), "a/b", "\n", 1), -7101);
  EXPECT_EQ(ZARNExportSimInput(in.p, e.path.c_str(), "a\\b", "\n", 1), -7101);
  // Both kinds of separator are refused before a file is created, so the folder must still be
  // empty after the two calls.
  EXPECT_TRUE(filesOf(e.path).empty());
  // A folder that does not exist gives a different code from a bad prefix, so a caller can tell
  // the two apart. A null input and a null prefix share the code -20.
  EXPECT_EQ(ZARNExportSimInput(in.p, (e.path + "/missing").c_str(), "p", "\n", 1), -7100);
  EXPECT_EQ(ZARNExportSimInput(NULL, e.path.c_str(), "p", "\n", 1), -20);
  EXPECT_EQ(ZARNExportSimInput(in.p, e.path.c_str(), NULL, "\n", 1), -20);
}

TEST(SimInputFile, MinimalFileReadsAndDefaultsTheDerivedValues) {
  AsciiRecord rec;
  ASSERT_EQ(readText(kMinimalInput, &rec), 0);
  EXPECT_STREQ(rec.r.simName, "s");
  EXPECT_EQ(rec.r.nsimVar, 1);
  EXPECT_EQ(rec.r.ntrainImage, 1);
  // The pdf image name is read only when there is more than one training image, so with a single
  // one the pointer stays null.
  EXPECT_EQ(rec.r.pdfTrainImageFileName, nullptr);
  EXPECT_EQ(rec.r.npostProcessingPathMax, 0);
  EXPECT_EQ(rec.r.nrealization, 1);
  // A format is stored for a variable whose output flag is 0.
  AsciiRecord off;
  // With output flag 0 the reader takes no format word, so the word is removed from the file
  // together with the change of the flag.
  ASSERT_EQ(readText(edited("v 1 DEFAULT_FORMAT", "v 0"), &off), 0);
  // At this stage the format is still the word used in the file; the real format string is set
  // later, when the record is converted.
  EXPECT_STREQ(off.r.formatStringVar[0], "DEFAULT_FORMAT");
  // A distance type 7 takes no p; validation refuses it later.
  EXPECT_EQ(readText(edited("RESCALING_NONE\n0\n0", "RESCALING_NONE\n0\n7")), 0);
}

TEST(SimInputFile, MalformedFilesGiveTheCodeOfTheFailingItem) {
  // Two lengths are needed because file names may be longer than variable names: each word only
  // has to exceed the limit of the item it replaces.
  const std::string longWord(300, 'a'), longName(600, 'f');
  const std::string minimal = kMinimalInput;
  // The remaining text ends with a newline, so whatever a case appends starts a new token instead
  // of extending the last number.
  const std::string noEnd = minimal.substr(0, minimal.rfind("END"));
  // Each case spoils one item and leaves the ones before it valid, so the code belongs to that
  // item. For the missing p, distance type 3 makes the reader expect a number where it finds x.
  // For the huge counts the reader has to fail on the first absent or wrong entry, without
  // reserving space for two billion.
  const struct {
    const char *what;
    std::string text;
    int code;
  } cases[] = {
      {"empty file", "", -808},
      {"comment only", "// nothing\n/* more */", -808},
      {"truncated after the dimensions", minimal.substr(0, minimal.find("1 1 1")), -781},
      {"truncated in the middle of the variables", minimal.substr(0, minimal.find(" DEFAULT_FORMAT")), -872},
      {"missing END", noEnd, -870},
      {"lower-case end", noEnd + "end\n", -870},
      {"unterminated comment before END", noEnd + "/* END\n", -870},
      {"line comment to the end of the file", noEnd + "// END", -870},
      {"simName too long", edited("s\n", longWord + "\n"), -809},
      {"variable name too long", edited("v 1", longWord + " 1"), -789},
      {"training image name too long", edited("ti.gslib", longName), -796},
      {"number out of the int range", edited("3 3 1", "3 99999999999 1"), -779},
      {"no variable", edited("\n1\nv 1", "\n0\nv 1"), -629},
      {"output flag 2", edited("v 1 DEFAULT_FORMAT", "v 2 DEFAULT_FORMAT"), -790},
      {"unknown output job", edited("OUTPUT_SIM_NO_FILE", "OUTPUT_SIM_NOFILE"), -791},
      {"map flag 2", edited("OUTPUT_SIM_NO_FILE\n0", "OUTPUT_SIM_NO_FILE\n2"), -904},
      {"zero training images", edited("1 ti.gslib", "0 ti.gslib"), -794},
      {"homothety usage 3", edited("0\n0\n0\n0.0\nNORM", "0\n3\n0\n0.0\nNORM"), -810},
      {"rotation usage -1", edited("0\n0\n0\n0.0\nNORM", "0\n0\n-1\n0.0\nNORM"), -830},
      {"unknown normalization", edited("NORMALIZING_LINEAR", "NORMALIZING_LINEARX"), -846},
      {"unknown rescaling", edited("RESCALING_NONE", "RESCALING_SOME"), -2120},
      {"relative distance flag 2", edited("RESCALING_NONE\n0", "RESCALING_NONE\n2"), -851},
      {"missing p of distance type 3", edited("RESCALING_NONE\n0\n0\n1", "RESCALING_NONE\n0\n3\nx"), -853},
      {"huge variable count", kHugeVariableCount, -788},
      {"huge training image count", edited("1 ti.gslib", "2147483647 ti.gslib"), -795},
      {"huge data image count", edited("1 ti.gslib\n0", "1 ti.gslib\n2000000000 a.gslib"), -800},
      {"huge class count", edited("0.1\n0\n0\n0\n0.5", "0.1\n1 2000000000 1 0 1\n0\n0\n0.5"), -4036},
      {"huge interval count", edited("0.1\n0\n0\n0\n0.5", "0.1\n1 1 2000000000 0 1\n0\n0\n0.5"), -4037},
      {"huge pyramid level count", edited("0.5\n0\n0.0", "0.5\n2000000000 2 2 1\n0.0"), -3602},
      {"unknown post-processing job", edited("0.0\n0\n1 1", "0.0\n1 POST_PROCESSING_PARAMETERS_NONE\n1 1"), -861},
  };
  // A non-fatal check lets the remaining cases run after a wrong code, and the label tells which
  // one failed.
  for (const auto &c : cases) EXPECT_EQ(readText(c.text), c.code) << c.what;
}

TEST(SimInputFile, ListsLongerThanTheFirstAllocationKeepEveryEntry) {
  // The tables grow as entries arrive: 40 data image files and 37 variables.
  std::string names;
  // Every name starts with a space, so the list can be put directly behind the count 40 and still
  // reads as separate tokens.
  for (int i = 0; i < 40; i++) names += " d" + std::to_string(i) + ".gslib";
  AsciiRecord files;
  ASSERT_EQ(readText(edited("1 ti.gslib\n0", "1 ti.gslib\n40" + names), &files), 0);
  ASSERT_EQ(files.r.ndataImageFile, 40);
  for (int i = 0; i < 40; i++) EXPECT_EQ(files.r.dataImageFileName[i], "d" + std::to_string(i) + ".gslib");

  // Line breaks have no meaning for the reader, so the name, grid, spacing, origin and variable
  // count can stand on one line.
  std::string vars = "s 3 3 1 1 1 1 0 0 0 37\n";
  // Even variables are written with a format of their own and odd ones without: i = 2 gives v2 1
  // %2g and i = 3 gives v3 0. A row lost or moved while the tables grow therefore shows in the
  // name, the flag or the format.
  for (int i = 0; i < 37; i++) vars += "v" + std::to_string(i) + (i % 2 ? " 0\n" : " 1 %" + std::to_string(i) + "g\n");
  AsciiRecord rec;
  EXPECT_EQ(readText(vars, &rec), -791);  // the file stops before the output job
  ASSERT_EQ(rec.r.nsimVar, 37);
  for (int i = 0; i < 37; i++) {
    EXPECT_EQ(rec.r.simVarName[i], "v" + std::to_string(i));
    EXPECT_EQ(rec.r.outputVarFlag[i], i % 2 ? 0 : 1);
    EXPECT_EQ(rec.r.formatStringVar[i], i % 2 ? std::string("DEFAULT_FORMAT") : "%" + std::to_string(i) + "g");
  }
}

TEST(SimInputFile, PartlyReadRecordsKeepWhatWasReadAndStayInsideTheirTables) {
  AsciiRecord rec;
  EXPECT_EQ(readText(kHugeVariableCount, &rec), -788);
  // The variable count is cut to the rows the tables hold, not the count of the file.
  EXPECT_LE(rec.r.nsimVar, 16);
  EXPECT_STREQ(rec.r.simVarName[0], "v");
  AsciiRecord flags;
  EXPECT_EQ(readText(edited("v 1 DEFAULT_FORMAT", "v 2 DEFAULT_FORMAT"), &flags), -790);
  // The reading stopped at the output flag, but the items before it, here the name and the grid
  // size, must remain in the record.
  EXPECT_STREQ(flags.r.simName, "s");
  EXPECT_EQ(flags.r.simGridNx, 3);
  // A freshly initialised record prints its lists as not allocated.
  AsciiRecord fresh;
  const std::string text = ztest::printed([&](FILE *f) { ZARNPrintSimInputASCII(&fresh.r, "", f); });
  EXPECT_NE(text.find("simVarName:\n   NOT ALLOCATED"), std::string::npos);
}

TEST(SimInputFile, ImportReportsMissingFilesWithTheirCodes) {
  ScratchDir d;
  writeDataFiles(d);
  WorkingDir here(d.path);
  SimInputPtr in;
  EXPECT_EQ(ZARNImportSimInput("absent.in", &in.p), -109);
  // A failed import must leave the pointer null. The same variable is reused for all the calls
  // below, so a record left in it would be overwritten and lost.
  EXPECT_EQ(in.p, nullptr);
  const std::string full = kFullInput;
  const struct {
    const char *name;
    int code;
  } cases[] = {{"ti.gslib", -112},       {"pdfti.gslib", -119},     {"data_image.gslib", -111},
               {"data_ps.gslib", -123},  {"mask.gslib", -125},      {"hx.gslib", -113},
               {"rdip.gslib", -117},     {"local_pdf.gslib", -120}, {"ref_conn.gslib", -121},
               {"blocks.dat", -2960},    {"pyr_data.gslib", -111},  {"pyr_ps.gslib", -123}};
  for (const auto &c : cases) {
    std::string text = full;
    // Only the first occurrence is replaced. This matters for ti.gslib, which is also the end of
    // pdfti.gslib: the training image comes first in the file, so the right name is hit.
    text.replace(text.find(c.name), strlen(c.name), "nowhere.gslib");
    d.write("broken.in", text);
    EXPECT_EQ(ZARNImportSimInput("broken.in", &in.p), c.code) << c.name;
    EXPECT_EQ(in.p, nullptr);
  }
  // A block data file announcing more blocks than it could hold fails before allocating them.
  d.write("huge_blocks.dat", "2000000000\n2 0.5 0.1 0 1\n0 0 0\n");
  // The input now names an existing block file, so the failure comes from the content and has
  // another code than the missing file in the table above.
  std::string text = full;
  text.replace(text.find("blocks.dat"), strlen("blocks.dat"), "huge_blocks.dat");
  d.write("huge.in", text);
  EXPECT_EQ(ZARNImportSimInput("huge.in", &in.p), -2980);
  // A reading error is returned as it is, after the partly read record is printed.
  d.write("flag.in", edited("v 1 DEFAULT_FORMAT", "v 2 DEFAULT_FORMAT"));
  // The importer prints the partly read record to the standard output, so the capture has to start
  // before the call and is read back after it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZARNImportSimInput("flag.in", &in.p), -790);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("simName: s\n"), std::string::npos);
}

// A row of a name table of the text form without its name: the converter refuses a training
// image without a file before it makes the images, takes a variable without a name as unnamed
// and a format without text as the default one; the printer shows the rows as not allocated.
TEST(SimInputFile, NameRowsWithoutANameAreTakenAsAbsent) {
  AsciiRecord rec;
  ASSERT_EQ(readText(kMinimalInput, &rec), 0);
  // The original row pointers are kept because the rows are set to null below. They must be back
  // in place before the record is released at the end of the test.
  char *file = rec.r.trainImageFileName[0], *name = rec.r.simVarName[0], *format = rec.r.formatStringVar[0];
  rec.r.trainImageFileName[0] = nullptr;
  ZARN_SIMINPUT in;
  ZARNInitSimInput(&in);
  EXPECT_EQ(ZARNSimInputASCIIToSimInput(&rec.r, &in), -112);
  EXPECT_EQ(in.trainImage, nullptr);
  ZARNFreeSimInput(&in);
  rec.r.trainImageFileName[0] = file;
  // No file ti.gslib exists for this test, so the training image is switched to the simulation
  // grid, which lets the conversion succeed without reading a file.
  strcpy(file, ZARN_SIMULATION_GRID_AS_TRAINING_IMAGE);

  rec.r.simVarName[0] = nullptr;
  rec.r.formatStringVar[0] = nullptr;
  const std::string text = ztest::printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSimInputASCII(&rec.r, "", f), 0); });
  EXPECT_NE(text.find("name for variable   0: NOT ALLOCATED"), std::string::npos);
  EXPECT_NE(text.find("format string for variable   0: NOT ALLOCATED"), std::string::npos);
  // The structure was released after the first conversion and has to be initialised again before
  // it is filled a second time.
  ZARNInitSimInput(&in);
  EXPECT_EQ(ZARNSimInputASCIIToSimInput(&rec.r, &in), 0);
  EXPECT_STREQ(in.simImage->varName[0], "");
  EXPECT_STREQ(in.formatStringVar[0], "%.10g") << "the default format";
  ZARNFreeSimInput(&in);
  rec.r.simVarName[0] = name;
  rec.r.formatStringVar[0] = format;
}

TEST(SimInputFile, DefaultAndSamePostProcessingParameters) {
  const struct {
    const char *grid;
    const char *job;
    int nneighbor;
    double threshold, scan, tolerance;
  } cases[] = {
      {"100 100 1", "POST_PROCESSING_PARAMETERS_DEFAULT", 6, 0.01, 0.2, 0.0},
      {"100 100 10", "POST_PROCESSING_PARAMETERS_DEFAULT", 8, 0.01, 0.2, 0.0},
      {"100 1 1", "POST_PROCESSING_PARAMETERS_DEFAULT", 4, 0.01, 0.2, 0.0},
      {"1 1 1", "POST_PROCESSING_PARAMETERS_DEFAULT", 4, 0.01, 0.2, 0.0},
      {"3 3 1", "POST_PROCESSING_PARAMETERS_SAME", 10, 0.1, 0.5, 0.25},
  };
  for (const auto &c : cases) {
    std::string text = edited("3 3 1", c.grid);
    // The 12 characters replaced are the scan fraction, the pyramid level count, the tolerance and
    // the post-processing count. The tolerance becomes 0.25 in all rows, so the default job, which
    // must give 0.0, can be told apart from the one that copies it.
    text.replace(text.find("0.5\n0\n0.0\n0\n"), 12,
                 std::string("0.5\n0\n0.25\n2 ") + c.job + "\n");
    // Distance type 1 (continuous): the default threshold is 0.01.
    text.replace(text.find("RESCALING_NONE\n0\n0"), 18, "RESCALING_NONE\n0\n1");
    AsciiRecord rec;
    ASSERT_EQ(readText(text, &rec), 0) << c.grid;
    ZARN_SIMINPUT in;
    ZARNInitSimInput(&in);
    // The training image file is not there: convert without it.
    ZARNFreeArray2D((void **)rec.r.trainImageFileName);
    int err;
    // The new table has a single row, as the file announces one training image. It belongs to the
    // record, whose destructor releases it.
    rec.r.trainImageFileName = (char **)ZARNMallocArray2D(1, ZARN_FILENAME_LENGTH, 1, &err);
    strcpy(rec.r.trainImageFileName[0], ZARN_SIMULATION_GRID_AS_TRAINING_IMAGE);
    EXPECT_EQ(ZARNSimInputASCIIToSimInput(&rec.r, &in), 0) << c.grid;
    EXPECT_EQ(in.postProcessingNneighboringNode[0], c.nneighbor) << c.grid;
    EXPECT_EQ(in.postProcessingNeighboringNodeDensity[0], 1.0);
    EXPECT_EQ(in.postProcessingDistanceThreshold[0], c.threshold);
    EXPECT_EQ(in.postProcessingMaxScanFraction[0], c.scan);
    EXPECT_EQ(in.postProcessingTolerance, c.tolerance);
    // The structure has no owner to clean it up and is initialised anew for each row, so it must
    // be released before the next pass.
    ZARNFreeSimInput(&in);
  }
}
