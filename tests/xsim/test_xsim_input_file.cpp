// Cross-section text input file: the reader of the whole file and of one section block, the
// importer, and the exporter whose files read back to the same input.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "siminput/input_compare.hpp"
#include "siminput/input_file_util.hpp"
#include "siminput/sim_input_fixture.hpp"
#include "siminput/siminput_test_util.hpp"
#include "core/textio.h"
#include "xsim/zarn_xsim.h"

using ztest::adoptFiles;
using ztest::expectEmptyFolderIsTheWorkingFolder;
using ztest::fileText;
using ztest::filesOf;
using ztest::imageText;
using ztest::ScratchDir;
using ztest::TextFile;
using ztest::WorkingDir;

namespace {

// The data files named by the hand-written input, on a 6 x 5 x 4 simulation grid.
void writeDataFiles(ScratchDir &d) {
  // The generator gets the node index i and the variable index v. Facies runs through 0, 1, 2, and
  // poro carries a third, which no finite decimal writes exactly, so a copy printed with too few
  // digits would differ. Node 8 gives facies 2 and poro 0.1 + 1/3.
  d.write("ti.gslib", imageText(8, 6, 1, {"facies", "poro"}, [](int i, int v) {
    return v == 0 ? (double)(i % 3) : 0.1 * (i % 7) + 1.0 / 3.0;
  }));
  // A column of nine nodes along z for the z block, with facies alternating between 0 and 1 and
  // poro fixed at 0.3.
  d.write("ti1d.gslib", imageText(1, 1, 9, {"facies", "poro"}, [](int i, int v) { return v ? 0.3 : i % 2; }));
  // The xy block names two training images, so the pdf has one variable for each, on the
  // simulation grid; the two values 0.5 sum to 1 at every node.
  d.write("pdfti.gslib", imageText(6, 5, 4, {"p0", "p1"}, [](int, int) { return 0.5; }));
  // Node 7 alone is informed, with facies 2; the other nodes hold the missing-value marker.
  d.write("data_image.gslib", imageText(6, 5, 4, {"facies"}, [](int i, int) {
    return i == 7 ? 2.0 : (double)ZARN_MISSING_VALUE;
  }));
  // A point set starts with the number of points, the number of columns and the column names, here
  // two points with x, y, z and poro; one row per point follows.
  d.write("data_ps.gslib", "2\n4\nx\ny\nz\nporo\n0.5 0.5 0.5 0.3\n3.5 2.5 1.5 0.7\n");
  // A layer has 6 * 5 = 30 nodes, so index 29 is the last node of the first of the four layers,
  // the one node masked out.
  d.write("mask.gslib", imageText(6, 5, 4, {"mask"}, [](int i, int) { return i == 29 ? 0.0 : 1.0; }));
  // One variable, since homothety usage 1 takes a single ratio per node and not a range.
  d.write("hx.gslib", imageText(6, 5, 4, {"hx"}, [](int, int) { return 1.25; }));
  // Rotation usage 2 takes a range, so the image has two variables: the lower bound -5 and the
  // upper bound 5.
  d.write("rdip.gslib", imageText(6, 5, 4, {"dipmin", "dipmax"}, [](int, int v) { return v ? 5.0 : -5.0; }));
  // One variable for each of the two classes of the second soft probability; 0.4 + 0.6 gives 1 at
  // every node.
  d.write("local_pdf.gslib", imageText(6, 5, 4, {"c0", "c1"}, [](int, int v) { return v ? 0.6 : 0.4; }));
}

// Every kind of item, with comments before the first token, between tokens, directly after
// numbers and after END; the two blocks of SECTION_XY_Z in the reverse of the mode's order.
const char *const kFullInput = R"(// Hand-written cross-section input
/* a block comment
   over two lines */
demo_xsim /* name */ 6 5 4 // grid
1.0 1.0 0.5
0.0 0.0 10.0
2// two variables
facies 1 DEFAULT_FORMAT
poro 1 %10.5E
OUTPUT_SIM_ONE_FILE_PER_VARIABLE out_facies.gslib out_poro.gslib
1 map_type
1 map_step
1 report.txt
1 data_image.gslib
1 data_ps.gslib
1 mask.gslib
0.5
NORMALIZING_UNIFORM
RESCALING_NONE RESCALING_MIN_MAX 0 10
0 0
0 3 /* p */ 2
1 0.5
SECTION_XY_Z
SECTION_PATH_SUBDIV 2 2 -1 1
PARAMETERS_SECTION_Z
1 ti1d.gslib
0
0
SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0
SEARCHNEIGHBORHOOD_RADIUS_MANUAL 0 0 3 SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS SEARCHNEIGHBORHOOD_ROTATION_OFF -1
10 10
0 0
1 1
SIM_VARIABLE_VECTOR PATH_UNILATERAL 0 0 1
0.05 0.05
0 0
0.5
0
0.05
0
END_PARAMETERS_SECTION
PARAMETERS_SECTION_XY
2 ti.gslib _DATA_ pdfti.gslib
1 // homothety without tolerance
1 hx.gslib
0 0.8
0 1.0
2 // rotation with tolerance
0 -10 10
1 rdip.gslib
0 0 0
SEARCHNEIGHBORHOOD_RADIUS_MANUAL 3 3 0 SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0
SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL 1 2 1
SEARCHNEIGHBORHOOD_ROTATION_ON 30 0 0 1
12 8
0.25 0.5
1 1
SIM_ONE_BY_ONE PATH_RANDOM_HD_DISTANCE_SUM_SORT 2 0.1234567
0.05 0.1
1 3 1 -0.5 0.5 1 0.5 1.5 1 1.5 2.5   0.2 0.3 0.5   0 1.5 0 0.25
3 2 1 0 1 1 1 3  local_pdf.gslib 0 1.5
0.25 0.5
1 2 2 1 PYRAMID_SIM_HIERARCHICAL
PYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT
PYRAMID_THRESHOLD_ADAPTING_FACTOR_MANUAL 1 0.5 1 1 2
PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_DEFAULT
1 PYRAMID_CATEGORICAL_AUTO 1
0
0.1
2 POST_PROCESSING_PARAMETERS_MANUAL 10 9 1 1 0.1 0.2 0.2 0.1 0.05
END_PARAMETERS_SECTION
444 1
2
/* the end */ END
anything after END is not read
)";

// A small file that reads to the end; the malformed files below are made from it.
const char *const kMinimalInput = R"(s
3 3 2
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
0
0.0
NORMALIZING_LINEAR
RESCALING_NONE
0
0
1
SECTION_XY_Z SECTION_PATH_RANDOM
PARAMETERS_SECTION_XY
1 ti.gslib 0 0
SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0
10 0 1 SIM_ONE_BY_ONE PATH_RANDOM 0.1 0 0.5 0 0.0 0
END_PARAMETERS_SECTION
PARAMETERS_SECTION_Z
1 ti.gslib 0 0
SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0
10 0 1 SIM_ONE_BY_ONE PATH_RANDOM 0.1 0 0.5 0 0.0 0
END_PARAMETERS_SECTION
1 1
1
END
)";

// Ties the release of a text record to its scope, so a test that leaves early on a failed ASSERT
// still frees what the reader had stored.
struct AsciiRecord {
  ZARN_XSIMINPUTASCII r;
  // The destructor frees the record whether or not a read has filled it, so it has to be
  // initialised before anything else.
  AsciiRecord() { ZARNInitXSimInputASCII(&r); }
  ~AsciiRecord() { ZARNFreeXSimInputASCII(&r); }
};

// Reads text into a fresh record; the record is then printed (the print must stay inside what
// a failed read left) and released.
int readText(const std::string &text, AsciiRecord *rec) {
  // The text becomes an open stream, t.f, from which the reader takes its tokens.
  TextFile t(text);
  int code = ZARNReadXSimInputASCII(&rec->r, t.f);
  // The printed text goes away with the temporary file; what counts is that the print succeeds on
  // a half-filled record.
  FILE *sink = tmpfile();
  char prefix[] = "";
  // Runs whatever code the read gave, so the malformed cases exercise the print as well as the
  // reader.
  EXPECT_EQ(ZARNPrintXSimInputASCII(&rec->r, prefix, sink), 0);
  fclose(sink);
  return code;
}

// For callers that want the code alone: the record lives and dies inside the call.
int readText(const std::string &text) {
  AsciiRecord rec;
  return readText(text, &rec);
}

// The minimal file with the first occurrence of `from` replaced by `to`.
std::string edited(const std::string &from, const std::string &to) { return ztest::edited(kMinimalInput, from, to); }
using ztest::edited;

// Owns an input that the importer allocates through &p. Release takes two steps, first what the
// input holds, then the input itself.
struct XSimInputPtr {
  ZARN_XSIMINPUT *p = nullptr;
  ~XSimInputPtr() {
    // A failed import leaves p null, and then there is nothing to release.
    if (p != nullptr) {
      ZARNFreeXSimInput(p);
      ZARNFree(p);
    }
  }
};

// The sub-input slots in the order xy, xz, yz, z, y, x.
std::vector<ZARN_XSUBSIMINPUT *> subsOf(const ZARN_XSIMINPUT *in) {
  // The position in the list is also the section type number: xy is 0, z is 3, x is 5. Loops over
  // the slots rely on this order being the same for both inputs.
  return {in->XSubSimInput_xy, in->XSubSimInput_xz, in->XSubSimInput_yz,
          in->XSubSimInput_z,  in->XSubSimInput_y,  in->XSubSimInput_x};
}

// Every setting and datum of two inputs; the output names (simulation name, job, file names and
// formats) are compared only when `outputs` is set, since the exporter derives its own.
void expectSameInput(const ZARN_XSIMINPUT *a, const ZARN_XSIMINPUT *b, bool outputs) {
  using namespace ztest;
  // A fatal failure inside a helper returns from that helper alone, so the test for it below is
  // what stops this function before it reads records that do not match.
  expectSameOutputs(a, b, outputs);
  if (::testing::Test::HasFatalFailure()) return;
  // The names of the two section maps depend on the export prefix, while their flags must survive
  // any export and are compared in both cases.
  if (outputs) {
    EXPECT_STREQ(a->outputSectionTypeFileName, b->outputSectionTypeFileName);
    EXPECT_STREQ(a->outputSectionStepFileName, b->outputSectionStepFileName);
  }
  EXPECT_EQ(a->outputSectionTypeFlag, b->outputSectionTypeFlag);
  EXPECT_EQ(a->outputSectionStepFlag, b->outputSectionStepFlag);
  // Covers the data and the distance settings; a fatal mismatch there also ends the comparison.
  ztest::expectSameDataAndDistances(a, b);
  if (::testing::Test::HasFatalFailure()) return;

  const ZARN_XSECTIONPARAMETERS *p = a->XSectionParameters, *q = b->XSectionParameters;
  EXPECT_EQ(p->XSectionMode, q->XSectionMode);
  EXPECT_EQ(p->XSectionPathMode, q->XSectionPathMode);
  // Exact equality on reals is meant: the exported text has to give back the same doubles.
  EXPECT_TRUE(p->minSpaceX == q->minSpaceX && p->minSpaceY == q->minSpaceY && p->minSpaceZ == q->minSpaceZ);
  EXPECT_EQ(p->balancedFillingFlag, q->balancedFillingFlag);
  // Has to be fatal, because the arrays below are read on both sides with the length taken from p;
  // a shorter array in q would be read past its end.
  ASSERT_EQ(p->nsection, q->nsection);
  expectSameArray(p->sectionType, q->sectionType, p->nsection, "sectionType");
  expectSameArray(p->sectionLoc, q->sectionLoc, p->nsection, "sectionLoc");

  const std::vector<ZARN_XSUBSIMINPUT *> sa = subsOf(a), sb = subsOf(b);
  // A slot must be filled in both inputs or empty in both. The ASSERT on this protects the
  // dereferences below, and a slot empty in both is skipped. The trace shows the slot number of a
  // mismatch.
  for (int t = 0; t < 6; t++) {
    SCOPED_TRACE(t);
    ASSERT_EQ(sa[t] == nullptr, sb[t] == nullptr);
    if (sa[t] == nullptr) continue;
    EXPECT_EQ(sa[t]->sectionType, sb[t]->sectionType);
    expectSameSimulationSettings(sa[t], sb[t]);
  }
  EXPECT_EQ(a->seed, b->seed);
  EXPECT_EQ(a->seedIncrement, b->seedIncrement);
  EXPECT_EQ(a->nrealization, b->nrealization);
}

// Imports the hand-written input from a scratch directory holding its data files.
void importFull(ScratchDir &d, XSimInputPtr *out, const std::string &text = kFullInput) {
  // The data files have to exist before the import, which opens the files named in the text.
  writeDataFiles(d);
  d.write("full.in", text);
  // The input names its data files without a folder, so the import has to run from inside the
  // scratch directory.
  WorkingDir here(d.path);
  ASSERT_EQ(ZARNImportXSimInput("full.in", &out->p), 0);
}

// Exports into a fresh directory and imports the file back from there.
int exportThenImport(ZARN_XSIMINPUT *in, ScratchDir &e, XSimInputPtr *back, int level, const char *eol = "\n") {
  // A non-zero export code is handed back as it is and no import is tried; otherwise the result is
  // the import's code. Callers therefore need one check for both steps.
  int err = ZARNExportXSimInput(in, e.path.c_str(), "run", eol, level);
  // Comes before the error return, so files that a failed export left behind are adopted too.
  adoptFiles(e);
  if (err) return err;
  // The exported file refers to its data files by bare names such as run_xy_ti0.gslib, which
  // resolve only from within the export folder.
  WorkingDir here(e.path);
  return ZARNImportXSimInput("run.in", &back->p);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEST(XSimInputFile, HandWrittenFileImportsWithEveryItem) {
  ScratchDir d;
  XSimInputPtr in;
  importFull(d, &in);
  const ZARN_XSIMINPUT *x = in.p;
  // No token of the file asks for this flag; it is set for an input that comes from a text file.
  EXPECT_EQ(x->consoleAppFlag, TRUE);
  EXPECT_STREQ(x->simName, "demo_xsim");
  // The third numbers of the three grid lines, 6 5 4, 1.0 1.0 0.5 and 0.0 0.0 10.0, give the size,
  // the spacing and the origin along z.
  EXPECT_EQ(x->simImage->grid->nz, 4);
  EXPECT_EQ(x->simImage->grid->sz, 0.5);
  EXPECT_EQ(x->simImage->grid->oz, 10.0);
  EXPECT_STREQ(x->simImage->varName[1], "poro");
  // A format written out in the file is kept character for character.
  EXPECT_STREQ(x->formatStringVar[1], "%10.5E");
  EXPECT_EQ(x->outputSimJob, OUTPUT_SIM_ONE_FILE_PER_VARIABLE);
  EXPECT_STREQ(x->outputSimImageFileName[1], "out_poro.gslib");
  // Each optional output is a flag, followed by a name when the flag is 1, so a misread flag would
  // shift all that comes after it.
  EXPECT_STREQ(x->outputSectionTypeFileName, "map_type");
  EXPECT_STREQ(x->outputSectionStepFileName, "map_step");
  EXPECT_EQ(x->ndataPointSet, 1);
  EXPECT_EQ(x->normalizingType, NORMALIZING_UNIFORM);
  EXPECT_EQ(x->rescalingMode[1], RESCALING_MIN_MAX);
  // RESCALING_NONE takes no argument and RESCALING_MIN_MAX takes two, so in "RESCALING_NONE
  // RESCALING_MIN_MAX 0 10" both numbers belong to variable 1.
  EXPECT_EQ(x->rescalingTargetMax[1], 10.0);
  EXPECT_EQ(x->powerLpDistance[1], 2.0);
  EXPECT_EQ(x->XSectionParameters->XSectionMode, SECTION_XY_Z);
  EXPECT_EQ(x->XSectionParameters->XSectionPathMode, SECTION_PATH_SUBDIV);
  // The four numbers after SECTION_PATH_SUBDIV are the spacings along x, y and z, then the
  // balanced filling flag: 2 2 -1 1.
  EXPECT_EQ(x->XSectionParameters->minSpaceZ, -1.0);
  EXPECT_EQ(x->XSectionParameters->balancedFillingFlag, TRUE);
  // The blocks came in the order z, xy and land in their own slots.
  ASSERT_NE(x->XSubSimInput_xy, nullptr);
  ASSERT_NE(x->XSubSimInput_z, nullptr);
  EXPECT_EQ(x->XSubSimInput_xz, nullptr);
  const ZARN_XSUBSIMINPUT *xy = x->XSubSimInput_xy, *z = x->XSubSimInput_z;
  EXPECT_EQ(xy->sectionType, 0);
  EXPECT_EQ(z->sectionType, 3);
  EXPECT_EQ(xy->ntrainImage, 2);
  // The name _DATA_ stands for the simulation grid itself, so the second training image is a flag
  // and not a file.
  EXPECT_EQ(xy->simGridAsTiFlag[1], TRUE);
  EXPECT_EQ(xy->homothetyUsage, 1);
  // Along each axis a flag chooses between an image (1) and values (0): x reads hx.gslib, y reads
  // the value 0.8 and z reads 1.0.
  EXPECT_EQ(xy->homothetyYRatioValue[0], 0.8);
  // Rotation usage 2 stores two values per angle, lower then upper, so index 1 of "-10 10" is the
  // upper bound.
  EXPECT_EQ(xy->rotationAzimuthValue[1], 10.0);
  // SEARCHNEIGHBORHOOD_ROTATION_ON is followed by three angles and then the power, where the OFF
  // form goes straight to the power.
  EXPECT_EQ(xy->searchNeighborhoodParameters[1].angle1, 30.0);
  EXPECT_EQ(xy->simAndPathParameters->pathType, PATH_RANDOM_HD_DISTANCE_SUM_SORT);
  EXPECT_EQ(xy->simAndPathParameters->pow, 2.0);
  // Seven decimals, compared exactly, so a strength cut to fewer digits would fail here.
  EXPECT_EQ(xy->simAndPathParameters->strength, 0.1234567);
  // Usage 1 carries its probabilities in the text: three classes of one interval each, then 0.2
  // 0.3 0.5. Usage 3 names an image instead, local_pdf.gslib.
  EXPECT_EQ(xy->softProbability[0].probabilityConstraintUsage, 1);
  EXPECT_EQ(xy->softProbability[1].probabilityConstraintUsage, 3);
  EXPECT_EQ(xy->pyramidGeneralParameters->npyramidLevel, 1);
  // The levels are counted per variable under one general count: facies uses the single level and
  // poro uses none.
  EXPECT_EQ(xy->pyramidParameters[1].nlevel, 0);
  EXPECT_EQ(xy->npostProcessingPathMax, 2);
  EXPECT_EQ(xy->postProcessingNneighboringNode[1], 9);
  // This is the last number of the manual post-processing list, distinct from the block's own
  // tolerance of 0.1 a line earlier.
  EXPECT_EQ(xy->postProcessingTolerance, 0.05);
  EXPECT_EQ(z->simAndPathParameters->simType, SIM_VARIABLE_VECTOR);
  // The three numbers 0 0 1 after PATH_UNILATERAL are the whole order.
  EXPECT_EQ(z->simAndPathParameters->unilateralOrderLength, 3);
  // The last number on the neighbourhood's line; a negative power has to be accepted here.
  EXPECT_EQ(z->searchNeighborhoodParameters[1].power, -1.0);
  EXPECT_EQ(x->seed, 444);
  EXPECT_EQ(x->nrealization, 2);
}

TEST(XSimInputFile, MalformedFilesGiveTheCodeOfTheFailingItem) {
  // Names are limited to 511 characters and 16 of them are kept for the realization suffix: 495 +
  // 16 = 511 still fits, while 496 + 16 = 512 does not.
  const std::string longName(600, 'f'), prefix495(495, 'p'), prefix496(496, 'p');
  const std::string minimal = kMinimalInput;
  // The last occurrence is needed, since END_PARAMETERS_SECTION also contains END.
  const std::string noEnd = minimal.substr(0, minimal.rfind("END"));
  // The whole Z block, from its opening keyword to the line before the seed, ready to be appended
  // as a third block or removed.
  const std::string secondBlock = minimal.substr(minimal.find("PARAMETERS_SECTION_Z"),
                                                 minimal.rfind("1 1\n1\nEND") - minimal.find("PARAMETERS_SECTION_Z"));
  // Grid sizes show why the product needs checking step by step: 65536 * 32768 is 2^31, one above
  // the int maximum; 100000 cubed fits 64 bits but not an int; 2147483647 cubed exceeds even 64
  // bits. With one block missing, the reader meets the seed where it wants a block keyword, hence
  // the same code as for a keyword in lower case. A word runs up to the next blank, so "//x" glued
  // to a keyword spoils it, whereas a number ends before the slashes.
  const struct {
    const char *what;
    std::string text;
    int code;
  } cases[] = {
      {"empty file", "", -808},
      {"no simulated variable", edited("\n1\nv 1", "\n0\nv 1"), -629},
      {"two XY blocks", edited("PARAMETERS_SECTION_Z\n", "PARAMETERS_SECTION_XY\n"), -15140},
      {"a third block", edited("1 1\n1\nEND", secondBlock + "1 1\n1\nEND"), -867},
      {"one block only", edited(secondBlock, ""), -15130},
      {"a block keyword in lower case", edited("PARAMETERS_SECTION_Z", "parameters_section_z"), -15130},
      {"block not closed", edited("END_PARAMETERS_SECTION\nPARAMETERS_SECTION_Z", "PARAMETERS_SECTION_Z"), -15131},
      {"missing END", noEnd, -870},
      {"unterminated comment before END", noEnd + "/* END\n", -870},
      {"a keyword glued to a comment", edited("NORMALIZING_LINEAR", "NORMALIZING_LINEAR//x"), -846},
      {"unknown section mode", edited("SECTION_XY_Z", "SECTION_XY_W"), -15120},
      {"truncated after the grid size", minimal.substr(0, minimal.find("1 1 1")), -781},
      {"truncated in a block", minimal.substr(0, minimal.find("SIM_ONE_BY_ONE")), -890},
      {"truncated in the section parameters", minimal.substr(0, minimal.find(" SECTION_PATH")), -15121},
      {"grid size 0", edited("3 3 2", "3 0 2"), -779},
      {"negative grid size", edited("3 3 2", "-3 3 2"), -778},
      {"grid above the int range", edited("3 3 2", "100000 100000 100000"), -780},
      {"grid above the 64-bit range", edited("3 3 2", "2147483647 2147483647 2147483647"), -780},
      {"grid of one line above the int range", edited("3 3 2", "65536 32768 1"), -780},
      {"huge variable count", "s\n3 3 1\n1 1 1\n0 0 0\n2000000000\nv 1 DEFAULT_FORMAT\n", -788},
      {"huge training image count", edited("1 ti.gslib", "2147483647 ti.gslib"), -795},
      {"huge data image count", edited("0\n0\n0\n0\n0\n0\n0.0", "0\n0\n0\n2000000000 a\n0\n0\n0.0"), -800},
      {"output flag 2", edited("v 1 DEFAULT_FORMAT", "v 2 DEFAULT_FORMAT"), -790},
      {"section type map flag 2", edited("OUTPUT_SIM_NO_FILE\n0", "OUTPUT_SIM_NO_FILE\n2"), -15113},
      {"section type map name too long",
       edited("OUTPUT_SIM_NO_FILE\n0", "OUTPUT_SIM_NO_FILE\n1 " + prefix496), -15115},
      {"section step map name too long",
       edited("OUTPUT_SIM_NO_FILE\n0\n0", "OUTPUT_SIM_NO_FILE\n0\n1 " + prefix496), -15118},
      {"realization prefix too long for its suffix",
       edited("OUTPUT_SIM_NO_FILE", "OUTPUT_SIM_ONE_FILE_PER_REALIZATION " + prefix496), -793},
      {"training image name too long", edited("1 ti.gslib", "1 " + longName), -796},
      {"homothety usage 3", edited("1 ti.gslib 0 0", "1 ti.gslib 3 0"), -810},
      {"unknown post-processing job", edited("0.0 0\nEND_PARAMETERS_SECTION", "0.0 1 NONE\nEND_PARAMETERS_SECTION"),
       -861},
  };
  for (const auto &c : cases) EXPECT_EQ(readText(c.text), c.code) << c.what;

  // The limits themselves read.
  EXPECT_EQ(readText(edited("OUTPUT_SIM_NO_FILE\n0", "OUTPUT_SIM_NO_FILE\n1 " + prefix495)), 0);
  // The prefix of 495 characters leaves exactly the room the suffix needs.
  EXPECT_EQ(readText(edited("OUTPUT_SIM_NO_FILE", "OUTPUT_SIM_ONE_FILE_PER_REALIZATION " + prefix495)), 0);
  // A single output file takes no suffix, so its name may use the full 511 characters.
  EXPECT_EQ(readText(edited("OUTPUT_SIM_NO_FILE", "OUTPUT_SIM_ALL_IN_ONE_FILE " + std::string(511, 'a'))), 0);
}

TEST(XSimInputFile, ConversionRefusesAGridAboveTheIntRangeWhateverItsSizes) {
  AsciiRecord rec;
  ASSERT_EQ(readText(kMinimalInput, &rec), 0);
  // Set after a good read, because the reader refuses such a grid itself with -780; this way the
  // conversion's own check is reached.
  rec.r.simGridNx = rec.r.simGridNy = rec.r.simGridNz = 2147483647;
  ZARN_XSIMINPUT in;
  ZARNInitXSimInput(&in);
  // The conversion has its own code for this, and the target is released afterwards although the
  // conversion failed.
  EXPECT_EQ(ZARNXSimInputASCIIToXSimInput(&rec.r, &in), -610);
  ZARNFreeXSimInput(&in);
}

TEST(XSimInputFile, BlocksInAnyOrderAndAMismatchedBlockReads) {
  AsciiRecord rec;
  // edited() replaces the first occurrence, so swapping two keywords needs a placeholder: XY
  // becomes @, Z becomes XY, then @ becomes Z. Without it, the second replacement could hit the
  // keyword the first one had just written.
  const std::string swapped = edited(edited("PARAMETERS_SECTION_XY\n", "PARAMETERS_SECTION_@\n"),
                                     "PARAMETERS_SECTION_Z\n", "PARAMETERS_SECTION_XY\n");
  ASSERT_EQ(readText(edited(swapped, "PARAMETERS_SECTION_@\n", "PARAMETERS_SECTION_Z\n"), &rec), 0);
  EXPECT_EQ(rec.r.XSubSimInputASCII_z->sectionType, 3);
  // The block's text holds no variable count; the reader hands down the count of the whole file.
  EXPECT_EQ(rec.r.XSubSimInputASCII_z->nsimVar, 1);
  EXPECT_EQ(rec.r.XSubSimInputASCII_xy->sectionType, 0);
  // The reader does not match the block types with the mode; validation does.
  AsciiRecord other;
  // The first SECTION_XY_Z in the text is the mode line. Both modes call for two blocks, so the
  // unchanged XY and Z blocks satisfy the reader.
  ASSERT_EQ(readText(edited("SECTION_XY_Z", "SECTION_XY_XZ"), &other), 0);
  EXPECT_EQ(other.r.XSubSimInputASCII_xz, nullptr);
  EXPECT_NE(other.r.XSubSimInputASCII_z, nullptr);
  // Three blocks for a mode of three types.
  AsciiRecord three;
  const std::string block = "PARAMETERS_SECTION_X\n1 ti.gslib 0 0\nSEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT "
                            "SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0\n"
                            "10 0 1 SIM_ONE_BY_ONE PATH_RANDOM 0.1 0 0.5 0 0.0 0\nEND_PARAMETERS_SECTION\n";
  // The mode changes to SECTION_Z_Y_X, the XY block is renamed to Y, the Z block stays, and the X
  // block goes in just before the seed line.
  const std::string zyx = edited(edited(edited("SECTION_XY_Z", "SECTION_Z_Y_X"), "PARAMETERS_SECTION_XY",
                                        "PARAMETERS_SECTION_Y"),
                                 "1 1\n1\nEND", block + "1 1\n1\nEND");
  ASSERT_EQ(readText(zyx, &three), 0);
  EXPECT_NE(three.r.XSubSimInputASCII_x, nullptr);
  EXPECT_NE(three.r.XSubSimInputASCII_y, nullptr);
  EXPECT_EQ(three.r.XSubSimInputASCII_xy, nullptr);
}

TEST(XSimInputFile, OneBlockBodyReadsAlone) {
  ZARN_XSUBSIMINPUTASCII s;
  ZARNInitXSubSimInputASCII(&s);
  // A block body states neither its section type nor the number of variables, so the caller sets
  // both first. With two variables the reader expects two neighbourhoods, two neighbour counts,
  // two thresholds and so on.
  s.sectionType = 4;
  s.nsimVar = 2;
  const std::string neighbourhood = "SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE "
                                    "SEARCHNEIGHBORHOOD_ROTATION_OFF 0\n";
  // One training image without homothety or rotation, then the per-variable values in pairs. Line
  // ends carry no meaning: the rest of the body stands on one line.
  TextFile t("1 _DATA_ 0 0\n" + neighbourhood + neighbourhood +
             "10 12 0 0 1 1 SIM_ONE_BY_ONE PATH_RANDOM 0.1 0.2 0 0 0.5 0 0.0 0 END_PARAMETERS_SECTION");
  EXPECT_EQ(ZARNReadXSubSimInputASCII(&s, t.f), 0);
  EXPECT_EQ(s.nneighboringNode[1], 12);
  EXPECT_EQ(s.distanceThreshold[1], 0.2);
  EXPECT_STREQ(s.trainImageFileName[0], "_DATA_");
  // The closing word is left to the caller.
  char word[64];
  EXPECT_EQ(fscanf(t.f, "%63s", word), 1);
  EXPECT_STREQ(word, "END_PARAMETERS_SECTION");
  ZARNFreeXSubSimInputASCII(&s);

  // The record was just freed, so it is initialised again before it is used a second time.
  ZARNInitXSubSimInputASCII(&s);
  TextFile u("1 _DATA_");
  // The variable count is not set this time, and -629 is also the code of a whole file that
  // declares no variable.
  EXPECT_EQ(ZARNReadXSubSimInputASCII(&s, u.f), -629);
  EXPECT_EQ(ZARNReadXSubSimInputASCII(NULL, u.f), -20);
  ZARNFreeXSubSimInputASCII(&s);
}

TEST(XSimInputFile, ImportOfAMissingOrUnreadableFile) {
  XSimInputPtr in;
  // Compared after each failure, to show that a failed import leaves the caller's pointer alone.
  ZARN_XSIMINPUT *before = in.p;
  // A file that cannot be opened must print nothing, since no record has been read.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZARNImportXSimInput("/nonexistent/x.in", &in.p), -109);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(in.p, before);
  ScratchDir d;
  const std::string name = d.write("bad.in", edited("NORMALIZING_LINEAR", "NORMALIZING_LINEAR//x"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZARNImportXSimInput(name.c_str(), &in.p), -846);
  // The partly read record is printed.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("simName: s"), std::string::npos);
  EXPECT_EQ(in.p, before);
  // A named file that is absent gives the conversion's code.
  const std::string missing = d.write("missing.in", kMinimalInput);
  // The text itself is well formed, but ti.gslib was not written, so reading passes and the
  // failure comes when the data are loaded. The sign alone is checked.
  EXPECT_LT(ZARNImportXSimInput(missing.c_str(), &in.p), 0);
  EXPECT_EQ(in.p, before);
  EXPECT_EQ(ZARNImportXSimInput(NULL, &in.p), -20);
}

TEST(XSimInputFile, ExportImportExportGivesTheSameFilesAndRecordAtEveryLevel) {
  ScratchDir d;
  XSimInputPtr first;
  importFull(d, &first);
  // Reals keep every digit.
  first.p->XSubSimInput_xy->maxScanFraction[0] = 1e-7;
  // A third needs 17 significant digits to read back as the same double, so a shorter number
  // format in the exporter would show up in the comparison.
  first.p->conditioningWeightFactor[0] = 1.0 / 3.0;
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    // Separate folders keep the listing of each export free of the files of the others.
    ScratchDir e1, e2, e3;
    XSimInputPtr second, third, fourth;
    ASSERT_EQ(exportThenImport(first.p, e1, &second, level), 0);
    // Names and formats are left out: the first export replaces those of the hand-written file by
    // names built from the prefix "run", as the checks below spell out.
    expectSameInput(first.p, second.p, false);
    EXPECT_STREQ(second.p->simName, "sim_run");
    EXPECT_EQ(second.p->outputSimJob, OUTPUT_SIM_ONE_FILE_PER_REALIZATION);
    EXPECT_STREQ(second.p->outputSimImageFileName[0], "run");
    EXPECT_STREQ(second.p->outputSectionTypeFileName, "run_sectionType");
    EXPECT_STREQ(second.p->outputSectionStepFileName, "run_sectionStep");
    EXPECT_STREQ(second.p->outputReportFileName, "run_report.txt");
    // The hand-written %10.5E does not travel; the exporter gives its own format.
    EXPECT_STREQ(second.p->formatStringVar[1], "%.10g");

    // The second input already has the derived names, so from here on the export has to reproduce
    // itself, names included.
    ASSERT_EQ(exportThenImport(second.p, e2, &third, level), 0);
    const std::vector<std::string> names = filesOf(e1.path);
    EXPECT_EQ(names, filesOf(e2.path));
    // Listing and content are both compared, so neither a lost data file nor a digit changed on
    // the way goes unnoticed.
    for (const std::string &n : names) EXPECT_EQ(fileText(e1.path + "/" + n), fileText(e2.path + "/" + n)) << n;
    expectSameInput(second.p, third.p, true);

    // With "\r\n" every line, explanatory blocks included, ends with it, and the file reads back.
    ASSERT_EQ(exportThenImport(second.p, e3, &fourth, level, "\r\n"), 0);
    const std::string t = fileText(e3.path + "/run.in");
    // Walks from one line feed to the next; at > 0 is tested first, so that t[at - 1] stays inside
    // the text.
    for (size_t at = t.find('\n'); at != std::string::npos; at = t.find('\n', at + 1))
      ASSERT_TRUE(at > 0 && t[at - 1] == '\r') << at;
    expectSameInput(second.p, fourth.p, true);
  }
}

TEST(XSimInputFile, ManualSectionPathAndEmptyMapsReadBack) {
  ScratchDir d;
  XSimInputPtr first;
  importFull(d, &first);
  ZARN_XSECTIONPARAMETERS *p = first.p->XSectionParameters;
  // The spacings of the subdivision path are not part of a manual path: they do not travel.
  p->XSectionPathMode = SECTION_PATH_MANUAL;
  // The imported spacings 2, 2, -1 and the flag are reset by hand, because the full comparison
  // further down would otherwise report them as lost.
  p->minSpaceX = p->minSpaceY = p->minSpaceZ = 0.0;
  p->balancedFillingFlag = FALSE;
  // Three steps, (0, 2), (3, 29) and (0, 2): the repeated section has to come back as often as it
  // was given.
  p->nsection = 3;
  p->sectionType = ztest::filledArray(3, 0);
  p->sectionLoc = ztest::filledArray(3, 2);
  p->sectionType[1] = 3;
  p->sectionLoc[1] = 29;
  // The names are still set from the import. With the flag off the exporter writes a lone 0, so
  // the names come back null.
  first.p->outputSectionTypeFlag = FALSE;
  first.p->outputReportFlag = FALSE;
  ScratchDir e;
  XSimInputPtr second;
  ASSERT_EQ(exportThenImport(first.p, e, &second, 1), 0);
  expectSameInput(first.p, second.p, false);
  EXPECT_EQ(second.p->outputSectionTypeFileName, nullptr);
  EXPECT_EQ(second.p->outputReportFileName, nullptr);
  const std::string text = fileText(e.path + "/run.in");
  // Each step stands on its own line as type and location, after the count.
  EXPECT_NE(text.find("SECTION_PATH_MANUAL // sectionPathMode\n3 // nsection\n0 2\n3 29\n0 2\n"), std::string::npos);
  EXPECT_NE(text.find("0 // section type map\n1 run_sectionStep // section step map\n"), std::string::npos);
}

TEST(XSimInputFile, ExportWritesTheDerivedNamesAndOnlyTheBlocksOfTheMode) {
  ScratchDir d;
  XSimInputPtr in;
  importFull(d, &in);
  // A sub-input of a type the mode leaves out is not written: the file reads back.
  int err;
  // Comes from the library's allocator because the input takes it over and releases it with its
  // other slots.
  ZARN_XSUBSIMINPUT *extra = (ZARN_XSUBSIMINPUT *)ZARNMalloc(1, sizeof(ZARN_XSUBSIMINPUT), &err);
  ASSERT_EQ(err, 0);
  ZARNInitXSubSimInput(extra);
  extra->sectionType = 5;
  // The slot holds an initialised but otherwise empty x sub-input under a mode that reads xy and
  // z.
  in.p->XSubSimInput_x = extra;
  // Kept beyond the loop, so the three comment levels can be compared below.
  std::string text[3];
  for (int level : {0, 1, 2}) {
    ScratchDir e;
    XSimInputPtr back;
    ASSERT_EQ(exportThenImport(in.p, e, &back, level), 0);
    EXPECT_EQ(back.p->XSubSimInput_x, nullptr);
    text[level] = fileText(e.path + "/run.in");
    if (level == 0) {
      // The training image flagged as the grid writes no file; the other one does.
      const std::vector<std::string> expected = {
          "run.in",          "run_dataImage0.gslib",         "run_dataPointSet0.gslib", "run_mask.gslib",
          "run_xy_homothetyXRatio.gslib", "run_xy_localPdf1.gslib", "run_xy_pdfti.gslib",
          "run_xy_rotationDip.gslib",     "run_xy_ti0.gslib",       "run_z_ti0.gslib"};
      // The list is in the sorted order that filesOf gives; each name is the prefix, the section
      // where there is one, and the datum.
      EXPECT_EQ(filesOf(e.path), expected);
    }
  }
  // rfind with position 0 can match at the very start alone, so this checks that the text begins
  // with the header.
  EXPECT_EQ(text[0].rfind("//\n// X-Tovrik input file\n// Version: 1.0 - 20230914\n//\n\n", 0), 0u);
  EXPECT_NE(text[0].find("\nsim_run\n"), std::string::npos);
  EXPECT_NE(text[0].find("OUTPUT_SIM_ONE_FILE_PER_REALIZATION\nrun\n"), std::string::npos);
  EXPECT_NE(text[0].find("\n1 run_sectionType\n1 run_sectionStep\n"), std::string::npos);
  EXPECT_NE(text[0].find("\n1 run_report.txt\n"), std::string::npos);
  // The flagged image keeps its place in the list as _DATA_, so the count of 2 still agrees with
  // the lines after it.
  EXPECT_NE(text[0].find("\n2\nrun_xy_ti0.gslib\n_DATA_\nrun_xy_pdfti.gslib\n"), std::string::npos);
  EXPECT_NE(text[0].find("SECTION_XY_Z\nSECTION_PATH_SUBDIV\n2\n2\n-1\n1\n"), std::string::npos);
  EXPECT_NE(text[0].find("PATH_RANDOM_HD_DISTANCE_SUM_SORT 2 0.1234567"), std::string::npos);
  // The blocks in the order xy, z, whatever the order they were read in.
  EXPECT_LT(text[0].find("PARAMETERS_SECTION_XY"), text[0].find("PARAMETERS_SECTION_Z"));
  // The line end in the searched text matters: without it the XY keyword would match as well.
  EXPECT_EQ(text[0].find("PARAMETERS_SECTION_X\n"), std::string::npos);
  // The z block has no pyramid: its count stands alone before the tolerance.
  EXPECT_NE(text[0].find("\n0.5\n\n0\n\n0.050000000000000003\n\n0\n\nEND_PARAMETERS_SECTION\n\n"),
            std::string::npos);
  // Level 0 has no block comments, level 1 adds the section banners, and level 2 adds the
  // explanations on top of them.
  EXPECT_EQ(text[0].find("/*"), std::string::npos);
  EXPECT_NE(text[1].find("/* ===== section parameters (END) ===== */"), std::string::npos);
  EXPECT_EQ(text[1].find("End of section parameters"), std::string::npos);
  EXPECT_NE(text[1].find("SECTION_XY_Z // sectionMode\nSECTION_PATH_SUBDIV // sectionPathMode\n"),
            std::string::npos);
  EXPECT_NE(text[2].find("/* End of section parameters for the considered section */\nEND_PARAMETERS_SECTION\n"
                         "/* ===== section parameters (END) ===== */\n"),
            std::string::npos);
  EXPECT_NE(text[2].find("SECTION_PATH_SUBDIV"), std::string::npos);
}

// An empty folder is the working folder, never the root.
TEST(XSimInputFile, ExportIntoAnEmptyFolderWritesIntoTheWorkingFolder) {
  ScratchDir d;
  XSimInputPtr in;
  importFull(d, &in);
  // The helper supplies the folder argument; the lambda fixes the rest, with a prefix unlikely to
  // clash in a shared working folder.
  expectEmptyFolderIsTheWorkingFolder(
      [&](const char *dir) { return ZARNExportXSimInput(in.p, dir, "zarn_empty_folder", "\n", 1); });
}

TEST(XSimInputFile, ExportRefusesABadPrefixAndAFolderItCannotWrite) {
  ScratchDir d;
  XSimInputPtr in;
  importFull(d, &in);
  ScratchDir e;
  // Both kinds of slash are refused on any platform, and before a file is written, as the empty
  // folder shows.
  EXPECT_EQ(ZARNExportXSimInput(in.p, e.path.c_str(), "a/b", "\n", 1), -7101);
  EXPECT_EQ(ZARNExportXSimInput(in.p, e.path.c_str(), "a\\b", "\n", 1), -7101);
  EXPECT_TRUE(filesOf(e.path).empty());
  // A missing folder is not created; the export fails with its own code.
  EXPECT_EQ(ZARNExportXSimInput(in.p, (e.path + "/missing").c_str(), "p", "\n", 1), -7100);
  EXPECT_EQ(ZARNExportXSimInput(NULL, e.path.c_str(), "p", "\n", 1), -20);
  EXPECT_EQ(ZARNExportXSimInput(in.p, e.path.c_str(), NULL, "\n", 1), -20);
  // The block exporter writes its text to a stream from the caller and refuses a null one.
  EXPECT_EQ(ZARNExportXSubSimInput(in.p->XSubSimInput_xy, e.path.c_str(), "p", "\n", 1, NULL), -20);
  EXPECT_TRUE(filesOf(e.path).empty());
}

TEST(XSimInputFile, OneBlockWrittenAloneReadsBackAsABlockBody) {
  ScratchDir d;
  XSimInputPtr in;
  importFull(d, &in);
  ScratchDir e;
  FILE *f = tmpfile();
  ASSERT_EQ(ZARNExportXSubSimInput(in.p->XSubSimInput_z, e.path.c_str(), "blk", "\n", 2, f), 0);
  adoptFiles(e);
  // The whole export puts the section into the name (run_z_ti0.gslib), but a block exported alone
  // uses the prefix as given.
  EXPECT_EQ(filesOf(e.path), std::vector<std::string>{"blk_ti0.gslib"});
  // The stream was just written to; it has to be repositioned before it can be read.
  rewind(f);
  char word[64];
  // Level 2 puts comments ahead of the block keyword, and fscanf would take their first word for
  // it.
  ASSERT_EQ(ZARNSkipComments(f), 0);
  ASSERT_EQ(fscanf(f, "%63s", word), 1);
  EXPECT_STREQ(word, "PARAMETERS_SECTION_Z");
  ZARN_XSUBSIMINPUTASCII s;
  ZARNInitXSubSimInputASCII(&s);
  // The keyword has been consumed by hand, so the type it stands for and the variable count have
  // to be supplied here.
  s.sectionType = 3;
  s.nsimVar = 2;
  EXPECT_EQ(ZARNReadXSubSimInputASCII(&s, f), 0);
  EXPECT_STREQ(s.trainImageFileName[0], "blk_ti0.gslib");
  EXPECT_EQ(s.simAndPathParameters->pathType, PATH_UNILATERAL);
  ZARNFreeXSubSimInputASCII(&s);
  fclose(f);
}
