// Prints of the simulation input and output records, the version line and the notice banner.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "sim_input_fixture.hpp"
#include "siminput/zarn_siminput.h"
#include "siminput_test_util.hpp"

using ztest::arrayOf;
using ztest::filledArray;
using ztest::GridShape;
using ztest::nameTable;
using ztest::newImage;
using ztest::printed;
using ztest::SimInputFixture;
using ztest::textOf;

namespace {

// The reference texts live beside this file.
std::string referencePath(const char *name) {
  // The directory comes from the path the compiler was given. With no slash in it, find_last_of
  // gives npos, npos + 1 wraps to 0, and the result is "data/<name>" under the current directory.
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "data/" + name;
}

// A file that cannot be opened comes back as a text holding its path, so the comparison in the
// caller fails and shows which file was looked for.
std::string readFile(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing " + path + ">";
  std::string s = ztest::contentOf(f);
  fclose(f);
  return s;
}

// An input that walks most branches of the print: three variables, two of them output to one
// file each, a map and the report, the grid as second training image, a point set, homothety
// bounds, a rotation image and post-processing.
void fillPrintFixture(SimInputFixture &fx) {
  ZARN_SIMINPUT &in = fx.in;
  // The indices used here go up to 2, so the fixture must have been built with three variables.
  // Turning variable 1 off leaves 0 and 2 as the output ones.
  in.outputVarFlag[1] = FALSE;
  // One format per simulated variable, the one that is not output included.
  in.formatStringVar = nameTable({"%.3f", "%d", "%g"}, 32);
  in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_VARIABLE;
  // One name per output variable, not per simulated one: out_a goes with variable 0 and out_c with
  // variable 2.
  in.outputSimImageFileName = nameTable({"out_a.gslib", "out_c.gslib"}, ZARN_FILENAME_LENGTH);
  in.outputErrorFlag = TRUE;
  in.outputErrorFileName = textOf("err");
  in.outputReportFlag = TRUE;
  fx.setTrainImages({newImage({4, 3, 1}, {"v0", "v1", "v2"}, 0.0), nullptr});
  // One variable per training image, the simulation grid counted among them, and at each node they
  // sum to 1: here 0.5 + 0.5.
  in.pdfTrainImage = newImage({3, 2, 1}, {"p0", "p1"}, 0.5);
  in.ndataPointSet = 1;
  in.dataPointSet = filledArray(1, ZARN_POINTSET());
  ZARNInitPointSet(&in.dataPointSet[0]);
  ztest::allocPointSet(&in.dataPointSet[0], 2, {"v0"});
  // Usage 2 takes a lower and an upper bound per axis, so each array below holds two values; usage
  // 1 would take one.
  in.homothetyUsage = 2;
  in.homothetyXRatioValue = arrayOf<real>({0.5, 2.0});
  in.homothetyYRatioValue = arrayOf<real>({1.0, 1.0});
  in.homothetyZRatioValue = arrayOf<real>({1.0, 1.5});
  in.rotationUsage = 1;
  // The azimuth comes from an image while dip and plunge come from single values, so that both
  // forms of a rotation angle are printed.
  in.rotationAzimuthImageFlag = TRUE;
  in.rotationAzimuthImage = newImage({3, 2, 1}, {"az"}, 10.0);
  in.rotationDipValue = arrayOf<real>({5.0});
  in.rotationPlungeValue = arrayOf<real>({0.0});
  in.distanceType[2] = 3;
  in.powerLpDistance[2] = 2.0;
  // The inverse is a field of its own that has to agree with the power: 1 / 2.0 = 0.5.
  in.powerLpDistanceInv[2] = 0.5;
  in.rescalingMode[2] = RESCALING_MIN_MAX;
  in.rescalingTargetMax[2] = 1.5;
  in.npostProcessingPathMax = 1;
  // This array and the next two have one entry per variable, three here; the scan fractions have
  // one per training image, two here.
  in.postProcessingNneighboringNode = filledArray(3, 8);
  in.postProcessingNeighboringNodeDensity = filledArray(3, 1.0);
  in.postProcessingDistanceThreshold = filledArray(3, 0.02);
  in.postProcessingMaxScanFraction = filledArray(2, 0.2);
  in.postProcessingTolerance = 0.5;
}

TEST(PrintSimInput, MatchesTheReferenceText) {
  SimInputFixture fx({3, 2, 1}, 3, {4, 3, 1});
  fillPrintFixture(fx);
  const std::string text = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSimInput(&fx.in, "# ", f), 0); });
  const std::string path = referencePath("sim_input_print.txt");
  // With this variable set in the environment the present output becomes the reference before the
  // comparison, which then reads back the text just written. Such a run renews the file and tells
  // nothing about the print.
  if (getenv("ZARN_WRITE_REFERENCE") != nullptr) {
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  EXPECT_EQ(text, readFile(path));
}

TEST(PrintSimInput, AbsentAndUnusedParts) {
  SimInputFixture fx;
  const std::string text = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSimInput(&fx.in, "", f), 0); });
  EXPECT_NE(text.find("formatStringVar:\n   UNUSED (NOT ALLOCATED)\n"), std::string::npos);
  EXPECT_NE(text.find("outputSimJob: OUTPUT_SIM_NO_FILE\n\n"), std::string::npos);
  EXPECT_EQ(text.find("pdfTrainImage"), std::string::npos);
  EXPECT_EQ(text.find("postProcessingNneighboringNode"), std::string::npos);
  EXPECT_EQ(text.find("postProcessingTolerance"), std::string::npos);
  // With no post-processing path nothing is printed between the count and the seed; the seed line
  // follows after one blank line.
  EXPECT_NE(text.find("npostProcessingPathMax:   0\n\nseed         :        444\n"), std::string::npos);
  // The expected ending is 16 characters long, newline included, so the realization count is the
  // last thing printed and no blank line comes after it.
  EXPECT_EQ(text.substr(text.size() - 16), "nrealization: 1\n");

  // Out-of-range enumerations print "unknown"; absent sub-record arrays print their heading.
  fx.in.outputSimJob = (ZARN_OUTPUTSIMJOB)9;
  // The job above lies past the top of its enumeration and this value below the bottom, so both
  // ends of the name lookup are tried.
  fx.in.normalizingType = (ZARN_NORMALIZINGTYPE)-1;
  // The array is released before its pointer is cleared, since the field holds the address that is
  // needed to free it. The print tells an absent array by NULL.
  ZARNFree(fx.in.softProbability);
  fx.in.softProbability = NULL;
  const std::string odd = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSimInput(&fx.in, "", f), 0); });
  EXPECT_NE(odd.find("outputSimJob: unknown\n"), std::string::npos);
  EXPECT_NE(odd.find("normalizingType: unknown\n"), std::string::npos);
  EXPECT_NE(odd.find("softProbability:\n\nconnectivity:\nconnectivity for variable   0\n"), std::string::npos);
  EXPECT_EQ(ZARNPrintSimInput(NULL, "", stdout), -20);
}

TEST(PrintVersion, ExactLines) {
  const std::string stars(80, '*');
  char version[] = "3.2", build[] = "20230914";
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintVersion(version, build, TRUE, 4, f), 0); }),
            stars + "\nTOVRIK VERSION 3.2 / BUILD NUMBER 20230914 / OpenMP 4 thread(s)\n" + stars + "\n");
  // The thread count is passed here too but must not show in the serial line.
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintVersion(version, build, FALSE, 4, f), 0); }),
            stars + "\nTOVRIK VERSION 3.2 / BUILD NUMBER 20230914 / Serial\n" + stars + "\n");
  // Only the flag's byte counts; a '%' in an argument is printed as it stands.
  char odd[] = "1%s%d";
  // 256 is 0x100, whose low byte is 0, so the line must read Serial although 8 threads are given.
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintVersion(odd, build, (BOOLEAN)(256 + 0), 8, f); }),
            stars + "\nTOVRIK VERSION 1%s%d / BUILD NUMBER 20230914 / Serial\n" + stars + "\n");
  // A stream that cannot be written still gives 0.
  FILE *ro = fopen("/dev/null", "r");
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(ZARNPrintVersion(version, build, FALSE, 0, ro), 0);
  EXPECT_EQ(ZARNPrintPreambleTovrik(ro), 0);
  fclose(ro);
}

TEST(PrintVersion, NoticeBannerIsFramed) {
  const std::string text = printed([](FILE *f) { EXPECT_EQ(ZARNPrintPreambleTovrik(f), 0); });
  std::vector<std::string> lines;
  size_t start = 0;
  // Each turn cuts one line and moves start past its newline. When the loop ends, start equals the
  // text size only if the text ends with a newline, which the next check requires.
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  ASSERT_EQ(start, text.size());
  // This has to be an ASSERT, because the checks below index the lines up to 10.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(80, '='));
  int blankInside = 0;
  for (int i = 2; i < 9; i++) {
    ASSERT_EQ(lines[i].size(), 80u) << i;
    EXPECT_EQ(lines[i].substr(0, 3), "===");
    EXPECT_EQ(lines[i].substr(77), "===");
    // The comparison adds 1 for a row that is blank between its frames. A row is 3 + 74 + 3 = 80
    // characters wide.
    blankInside += lines[i].substr(3, 74) == std::string(74, ' ');
  }
  EXPECT_EQ(blankInside, 2);
  EXPECT_EQ(lines[9], std::string(80, '='));
  EXPECT_EQ(lines[10], "");
}

using SimOutput = ztest::Owned<ZARN_SIMOUTPUT, ZARNInitSimOutput, ZARNFreeSimOutput>;

TEST(SimOutput, PrintOfAnEmptyRecord) {
  SimOutput out;
  // The prefix starts each line that has text, the indented ones too, while the blank lines
  // between sections stay without it.
  const std::string text = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSimOutput(out.get(), "> ", f), 0); });
  const char *expected =
      "> nreal: 0\n\n> nvarSimPerReal: 0\n\n"
      "> originalVarIndex:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> outputSimImage:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> npyramidLevel: 0\n\n"
      "> nvarSimPerRealPyramidLevel:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> originalVarIndexPyramidLevel:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> pyramidIndexOfOriginalVarPyramidLevel:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> outputSimImagePyramidLevel:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> nvarPathIndexPerReal: 0\n\n> outputPathIndexImage:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> nvarErrorPerReal: 0\n\n> outputErrorImage:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> nvarTiGridNodeIndexPerReal: 0\n\n> outputTiGridNodeIndexImage:\n>    UNUSED (NOT ALLOCATED)\n\n"
      "> nvarTiIndexPerReal: 0\n\n> outputTiIndexImage:\n>    UNUSED (NOT ALLOCATED)\n";
  EXPECT_EQ(text, expected);
}

TEST(SimOutput, PyramidLevelsWithAbsentParts) {
  // Two levels: no image and no index row at level 1; Free releases the rest once.
  SimOutput out;
  // Each array below has one entry per level. Entry i describes the level of index i + 1, which is
  // how the print labels it.
  out->npyramidLevel = 2;
  out->nvarSimPerRealPyramidLevel = arrayOf<int>({0, 2});
  // Level entry 0 has no variables, so its row may be null; entry 1 has two variables and
  // therefore rows of two values.
  out->originalVarIndexPyramidLevel = arrayOf<int *>({nullptr, arrayOf<int>({0, 1})});
  out->pyramidIndexOfOriginalVarPyramidLevel = arrayOf<int *>({nullptr, arrayOf<int>({3, 4})});
  out->outputSimImagePyramidLevel = arrayOf<ZARN_IMAGE *>({nullptr, newImage({2, 1, 1}, {"a", "b"}, 0.0)});
  const std::string text = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintSimOutput(out.get(), "", f), 0); });
  EXPECT_NE(text.find("nvarSimPerRealPyramidLevel:\n   nvarSimPerRealPyramidLevel[ 0] (for level of index   1): 0\n"
                      "   nvarSimPerRealPyramidLevel[ 1] (for level of index   2): 2\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("originalVarIndexPyramidLevel:\n"
                      "   originalVarIndexPyramidLevel[ 0] (for level of index   1):\n      UNUSED (NOT ALLOCATED)\n"
                      "   originalVarIndexPyramidLevel[ 1] (for level of index   2):\n"
                      "      originalVarIndexPyramidLevel[ 1][ 0]: 0\n"
                      "      originalVarIndexPyramidLevel[ 1][ 1]: 1\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("pyramidIndexOfOriginalVarPyramidLevel[ 1][ 1]: 4\n"), std::string::npos);
  EXPECT_NE(text.find("outputSimImagePyramidLevel[ 0] (for level of index   1):\n      UNUSED (NOT ALLOCATED)\n"
                      "   outputSimImagePyramidLevel[ 1] (for level of index   2):\n      "),
            std::string::npos);
}

TEST(SimInputRecord, InitAndFree) {
  ZARN_SIMINPUT in;
  // Filling the record with 0xAB makes its pointers and numbers nonzero beforehand, so the checks
  // below pass only if Init really writes those fields.
  memset(&in, 0xAB, sizeof in);
  EXPECT_EQ(ZARNInitSimInput(&in), 0);
  EXPECT_EQ(in.simName, nullptr);
  EXPECT_EQ(in.nrealization, 0);
  EXPECT_EQ(in.tolerance, 0.0);
  ZARNFreeSimInput(&in);  // nothing to release
  ZARNFreeSimInput(NULL);
  // The grid flagged as training image is released once, through simImage.
  SimInputFixture fx;
  // The null entry stands for the simulation grid. No check follows: a second release would show
  // when fx is destroyed at the end of the scope.
  fx.setTrainImages({newImage({8, 6, 1}, {"v0"}, 0.0), nullptr});
}

}  // namespace
