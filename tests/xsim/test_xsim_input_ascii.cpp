// Text-form cross-section records and their converters: the default rules, the files read (and
// not read), partial conversions released whole, and the text dump of a cleared record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "siminput/siminput_test_util.hpp"
#include "xsim_fixture.hpp"

using ztest::arrayOf;
using ztest::filledArray;
using ztest::nameTable;
using ztest::printed;
using ztest::textOf;

namespace {

// One section-type block naming training image files; one variable unless told.
ZARN_XSUBSIMINPUTASCII *newTextSub(int sectionType, const std::vector<std::string> &tiNames, int nvar = 1) {
  // Arrays follow two sizes: those per variable have nvar entries, while the file names and
  // maxScanFraction have one entry per training image. Init comes first so that members not named
  // here keep its defaults. The pdf file name is one of them, and a caller passing two images adds
  // it.
  ZARN_XSUBSIMINPUTASCII *s = filledArray(1, ZARN_XSUBSIMINPUTASCII());
  ZARNInitXSubSimInputASCII(s);
  s->sectionType = sectionType;
  s->nsimVar = nvar;
  s->ntrainImage = (int)tiNames.size();
  s->trainImageFileName = nameTable(tiNames, 512);
  ZARN_SEARCHNEIGHBORHOODPARAMETERS snp;
  ZARNInitSearchNeighborhoodParameters(&snp);
  s->searchNeighborhoodParameters = filledArray(nvar, snp);
  // These values differ from what the default post-processing rule yields, which is how the
  // post-processing test tells SAME from DEFAULT: 12 neighbours against 4, 6 or 8, density 0.5
  // against 1.0.
  s->nneighboringNode = filledArray(nvar, 12);
  s->maxPropInequalityNode = filledArray(nvar, 0.25);
  s->neighboringNodeDensity = filledArray(nvar, 0.5);
  s->simAndPathParameters = filledArray(1, ZARN_SIMANDPATHPARAMETERS());
  ZARNInitSimAndPathParameters(s->simAndPathParameters);
  s->distanceThreshold = filledArray(nvar, 0.07);
  s->softProbabilityASCII = filledArray(nvar, ZARN_SOFTPROBABILITYASCII());
  for (int v = 0; v < nvar; v++) ZARNInitSoftProbabilityASCII(&s->softProbabilityASCII[v]);
  s->maxScanFraction = filledArray((int)tiNames.size(), 0.5);
  s->pyramidGeneralParametersASCII = filledArray(1, ZARN_PYRAMIDGENERALPARAMETERSASCII());
  ZARNInitPyramidGeneralParametersASCII(s->pyramidGeneralParametersASCII);
  s->pyramidParameters = filledArray(nvar, ZARN_PYRAMIDPARAMETERS());
  for (int v = 0; v < nvar; v++) ZARNInitPyramidParameters(&s->pyramidParameters[v]);
  s->tolerance = 0.3;
  return s;
}

// A text record as the reader leaves it: a 3 x 2 x 2 grid, the given variables, the section
// parameters, no block.
struct TextInput {
  ZARN_XSIMINPUTASCII a;
  explicit TextInput(int nvar = 1) {
    ZARNInitXSimInputASCII(&a);
    a.simName = textOf("xsim");
    a.simGridNx = 3;
    a.simGridNy = 2;
    a.simGridNz = 2;
    a.simGridSx = a.simGridSy = a.simGridSz = 1.0;
    a.nsimVar = nvar;
    std::vector<std::string> names, formats;
    for (int v = 0; v < nvar; v++) {
      names.push_back("facies" + std::to_string(v));
      formats.push_back("DEFAULT_FORMAT");
    }
    a.simVarName = nameTable(names, 256);
    a.outputVarFlag = filledArray<BOOLEAN>(nvar, TRUE);
    a.formatStringVar = nameTable(formats, 128);
    a.relativeDistanceFlag = filledArray<BOOLEAN>(nvar, FALSE);
    a.rescalingMode = filledArray(nvar, RESCALING_NONE);
    a.rescalingTargetMin = filledArray(nvar, 0.0);
    a.rescalingTargetMax = filledArray(nvar, 0.0);
    a.rescalingTargetMean = filledArray(nvar, 0.0);
    a.rescalingTargetLength = filledArray(nvar, 0.0);
    a.distanceType = filledArray(nvar, 0);
    a.powerLpDistance = filledArray(nvar, 0.0);
    a.conditioningWeightFactor = filledArray(nvar, 1.0);
    a.XSectionParameters = filledArray(1, ZARN_XSECTIONPARAMETERS());
    ZARNInitXSectionParameters(a.XSectionParameters);
    a.seed = 7;
    a.seedIncrement = 2;
    a.nrealization = 3;
  }
  // The record is released with all that a test attaches to it, so blocks, names and tables hung
  // on it must be heap allocations that nothing else frees.
  ~TextInput() { ZARNFreeXSimInputASCII(&a); }
};

// A converted input, released whatever the conversion returned.
struct Converted {
  ZARN_XSIMINPUT in;
  int ret;
  explicit Converted(ZARN_XSIMINPUTASCII *a) {
    // The conversion can stop partway. Running Init beforehand leaves null in the members it did
    // not reach, so the destructor can release the record after success and failure alike. The
    // code is stored and not asserted because several tests expect an error.
    ZARNInitXSimInput(&in);
    ret = ZARNXSimInputASCIIToXSimInput(a, &in);
  }
  ~Converted() { ZARNFreeXSimInput(&in); }
};

std::string imageFile(ztest::ScratchDir &dir, const std::string &name, int nx, int ny, int nz) {
  return dir.write(name, ztest::gridTextImage(nx, ny, nz, std::vector<real>((size_t)nx * ny * nz, 1.0), "\n"));
}

TEST(XSimInputASCII, ConvertsTheWholeInput) {
  TextInput t(2);
  ZARNFreeArray2D((void **)t.a.formatStringVar);
  t.a.formatStringVar = nameTable({"DEFAULT_FORMAT", "%8.3f"}, 128);
  // Variable 1 has power 2.0 and must get the inverse 1 / 2.0 = 0.5, while variable 0 keeps 0.0
  // and must get 0.0, not the result of a division by zero.
  t.a.powerLpDistance[1] = 2.0;
  t.a.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_VARIABLE;
  // With variable 0 switched off the name table has a single entry, which belongs to variable 1:
  // names are stored by flagged variable, not by variable index.
  t.a.outputVarFlag[0] = FALSE;
  t.a.outputSimImageFileName = nameTable({"only"}, 512);
  t.a.outputSectionTypeFlag = TRUE;
  t.a.outputSectionTypeFileName = textOf("types");
  t.a.outputSectionStepFileName = textOf("not copied: flag not set");
  Converted c(&t.a);
  ASSERT_EQ(c.ret, 0);
  EXPECT_EQ(c.in.consoleAppFlag, TRUE);
  EXPECT_STREQ(c.in.simName, "xsim");
  ASSERT_EQ(c.in.nvar, 2);
  EXPECT_STREQ(c.in.simImage->varName[1], "facies1");
  // The text record gives 3 x 2 x 2, so the grid has 12 nodes. The converter also fills the image
  // with one fixed number, so no value is left uninitialised.
  EXPECT_EQ(c.in.simImage->grid->nxyz, 12);
  for (int i = 0; i < c.in.simImage->nxyzv; i++) ASSERT_EQ(c.in.simImage->var[i], -9999999.0);
  EXPECT_STREQ(c.in.formatStringVar[0], "%.10g");
  EXPECT_STREQ(c.in.formatStringVar[1], "%8.3f");
  EXPECT_EQ(c.in.powerLpDistanceInv[0], 0.0);
  EXPECT_EQ(c.in.powerLpDistanceInv[1], 0.5);
  EXPECT_STREQ(c.in.outputSimImageFileName[0], "only");
  EXPECT_STREQ(c.in.outputSectionTypeFileName, "types");
  EXPECT_EQ(c.in.outputSectionStepFileName, nullptr);
  ASSERT_NE(c.in.XSectionParameters, nullptr);
  EXPECT_EQ(c.in.XSubSimInput_xy, nullptr);
  EXPECT_EQ(c.in.seed, 7);
  EXPECT_EQ(c.in.seedIncrement, 2);
  EXPECT_EQ(c.in.nrealization, 3);

  // No flag set: no name table at all.
  t.a.outputVarFlag[1] = FALSE;
  // The same text record is converted again with its name table still in place, which shows that
  // the flags decide and not the presence of the table.
  Converted none(&t.a);
  ASSERT_EQ(none.ret, 0);
  EXPECT_EQ(none.in.outputSimImageFileName, nullptr);
}

// The name _DATA_ stands for the simulation grid itself: the converter sets the flag for that
// entry, opens no file and leaves the image empty. The pdf image is read for two training images
// but not for a single one, and both sides of that rule are tried.
TEST(XSimInputASCII, SimulationGridAsTrainingImageIsNeverOpened) {
  ztest::ScratchDir dir;
  const std::string ti = imageFile(dir, "ti.txt", 4, 4, 1);
  const std::string pdf = dir.path + "/pdf.txt";
  TextInput t;
  t.a.XSubSimInputASCII_xy = newTextSub(0, {"_DATA_", ti});
  t.a.XSubSimInputASCII_xy->pdfTrainImageFileName = textOf(pdf);
  {
    Converted c(&t.a);
    EXPECT_EQ(c.ret, -119);  // two images: the pdf file is opened, and it does not exist
    // The block is kept after the failure with its training images already in place, so they are
    // read before the pdf file is tried.
    ZARN_XSUBSIMINPUT *s = c.in.XSubSimInput_xy;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->simGridAsTiFlag[0], TRUE);
    EXPECT_EQ(s->simGridAsTiFlag[1], FALSE);
    EXPECT_EQ(s->trainImage[0].grid, nullptr);
    EXPECT_EQ(s->trainImage[1].grid->nx, 4);
  }
  imageFile(dir, "pdf.txt", 3, 2, 2);
  Converted c(&t.a);
  EXPECT_EQ(c.ret, 0);
  // A single training image opens no pdf file, whatever name is given.
  TextInput one;
  one.a.XSubSimInputASCII_z = newTextSub(3, {ti});
  one.a.XSubSimInputASCII_z->pdfTrainImageFileName = textOf(dir.path + "/absent.txt");
  Converted c1(&one.a);
  EXPECT_EQ(c1.ret, 0);
  EXPECT_EQ(c1.in.XSubSimInput_z->pdfTrainImage, nullptr);
}

// Every failing file, each conversion released by the record's Free (leak-free under the
// address checker).
TEST(XSimInputASCII, PartialConversionsAreReleasedWhole) {
  ztest::ScratchDir dir;
  const std::string ok = imageFile(dir, "ok.txt", 3, 2, 2);
  const std::string absent = dir.path + "/absent.txt";
  const std::string ps = dir.write("ps.txt", "1\n4\nx\ny\nz\nfacies0\n0.5 0.5 0.5 1\n");
  // Here set makes one input of a text record unreadable, and code is the error the conversion
  // must return for it.
  struct Case {
    const char *what;
    std::function<void(ZARN_XSIMINPUTASCII *)> set;
    int code;
  };
  // The block starts out valid, with two readable training images and a readable pdf image, so the
  // name a case puts in is the sole cause of its error.
  auto sub = [&](ZARN_XSIMINPUTASCII *a) -> ZARN_XSUBSIMINPUTASCII * {
    a->XSubSimInputASCII_xy = newTextSub(0, {ok, ok});
    a->XSubSimInputASCII_xy->pdfTrainImageFileName = textOf(ok);
    return a->XSubSimInputASCII_xy;
  };
  const std::vector<Case> cases = {
      {"data image", [&](ZARN_XSIMINPUTASCII *a) {
         // The readable file comes first, so one image is already loaded when the second fails,
         // and the release meets a partly filled array. The point set case follows the same
         // pattern.
         a->ndataImageFile = 2;
         a->dataImageFileName = nameTable({ok, absent}, 512);
       }, -111},
      {"point set", [&](ZARN_XSIMINPUTASCII *a) {
         a->ndataPointSetFile = 2;
         a->dataPointSetFileName = nameTable({ps, absent}, 512);
       }, -123},
      {"mask", [&](ZARN_XSIMINPUTASCII *a) {
         a->maskImageFlag = TRUE;
         a->maskImageFileName = textOf(absent);
       }, -125},
      {"training image", [&](ZARN_XSIMINPUTASCII *a) {
         ZARN_XSUBSIMINPUTASCII *s = sub(a);
         snprintf(s->trainImageFileName[1], 512, "%s", absent.c_str());
       }, -112},
      {"pdf", [&](ZARN_XSIMINPUTASCII *a) {
         ZARN_XSUBSIMINPUTASCII *s = sub(a);
         ZARNFree(s->pdfTrainImageFileName);
         s->pdfTrainImageFileName = textOf(absent);
       }, -119},
      {"homothety z", [&](ZARN_XSIMINPUTASCII *a) {
         ZARN_XSUBSIMINPUTASCII *s = sub(a);
         // The x ratio image loads and no y name is given, so the failure falls on z with an image
         // already held. The rotation case does the same with azimuth and dip.
         s->homothetyUsage = 1;
         s->homothetyXRatioImageFileName = textOf(ok);
         s->homothetyZRatioImageFileName = textOf(absent);
       }, -115},
      {"rotation dip", [&](ZARN_XSIMINPUTASCII *a) {
         ZARN_XSUBSIMINPUTASCII *s = sub(a);
         s->rotationUsage = 1;
         s->rotationAzimuthImageFileName = textOf(ok);
         s->rotationDipImageFileName = textOf(absent);
       }, -117},
      {"local pdf", [&](ZARN_XSIMINPUTASCII *a) {
         ZARN_XSUBSIMINPUTASCII *s = sub(a);
         ZARN_SOFTPROBABILITYASCII *sp = &s->softProbabilityASCII[0];
         sp->probabilityConstraintUsage = 2;
         sp->localPdfImageFileName = textOf(absent);
       }, -120},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TextInput t;
    c.set(&t.a);
    // Being declared after t, conv is destroyed before it, and both releases happen in each pass
    // whatever the result.
    Converted conv(&t.a);
    EXPECT_EQ(conv.ret, c.code);
    // The flag is set even though the conversion failed, so the converter writes it before it
    // reads these files.
    EXPECT_EQ(conv.in.consoleAppFlag, TRUE);
  }
}

// The three plane blocks are converted first and then the lines starting from x, although section
// types 3, 4 and 5 run z, y, x. The order shows when a block fails, since the blocks after it are
// not started.
TEST(XSimInputASCII, BlocksConvertInPlaneThenReversedLineOrder) {
  ztest::ScratchDir dir;
  const std::string ok = imageFile(dir, "ok.txt", 3, 2, 2);
  const std::string absent = dir.path + "/absent.txt";
  TextInput t;
  ZARN_XSUBSIMINPUTASCII **blocks[6] = {&t.a.XSubSimInputASCII_xy, &t.a.XSubSimInputASCII_xz,
                                        &t.a.XSubSimInputASCII_yz, &t.a.XSubSimInputASCII_z,
                                        &t.a.XSubSimInputASCII_y,  &t.a.XSubSimInputASCII_x};
  // Here k is both the slot and the section type: 0 to 2 for the planes xy, xz and yz, 3 to 5 for
  // the lines z, y and x.
  for (int k = 0; k < 6; k++) *blocks[k] = newTextSub(k, {ok});
  {
    Converted c(&t.a);
    ASSERT_EQ(c.ret, 0);
    EXPECT_EQ(c.in.XSubSimInput_yz->sectionType, 2);
    EXPECT_EQ(c.in.XSubSimInput_x->sectionType, 5);
  }
  snprintf(t.a.XSubSimInputASCII_x->trainImageFileName[0], 512, "%s", absent.c_str());
  Converted c(&t.a);
  EXPECT_EQ(c.ret, -112);
  EXPECT_NE(c.in.XSubSimInput_yz, nullptr);
  // The failing x block is attached to the input even though its image could not be read, so Free
  // can reach it. The y and z blocks come later and stay null.
  EXPECT_NE(c.in.XSubSimInput_x, nullptr);
  EXPECT_EQ(c.in.XSubSimInput_y, nullptr);
  EXPECT_EQ(c.in.XSubSimInput_z, nullptr);
}

// Post-processing parameters by job: DEFAULT by dimension and distance type, SAME, MANUAL,
// and none without post-processing paths.
TEST(XSimInputASCII, PostProcessingParametersByJob) {
  ztest::ScratchDir dir;
  const std::string ok = imageFile(dir, "ok.txt", 3, 2, 2);
  TextInput t(2);
  // The default threshold depends on the distance type, 0.02 for type 0 and 0.01 for type 1, so
  // the two variables must get different values.
  t.a.distanceType[1] = 1;
  ZARN_XSUBSIMINPUTASCII *ts = newTextSub(0, {ok, ok}, 2);
  t.a.XSubSimInputASCII_xy = ts;
  // The default scan fraction is held to 0.2 but not raised to it: 0.5 for image 0 becomes 0.2,
  // while 0.1 for image 1 stays 0.1.
  ts->maxScanFraction[1] = 0.1;
  ts->pdfTrainImageFileName = textOf(ok);
  ts->npostProcessingPathMax = 2;
  struct Case {
    int job, dimension;
    int nneighbor;
    double density, threshold0, threshold1, scan0, scan1, tolerance;
  };
  // In the default rows the dimension changes the neighbour count alone: 4, 6 and 8 for one, two
  // and three. The SAME row repeats the block's main parameters, and the MANUAL row the
  // post-processing arrays set below, which the other jobs must ignore.
  const Case cases[] = {
      {POST_PROCESSING_PARAMETERS_DEFAULT, 1, 4, 1.0, 0.02, 0.01, 0.2, 0.1, 0.0},
      {POST_PROCESSING_PARAMETERS_DEFAULT, 2, 6, 1.0, 0.02, 0.01, 0.2, 0.1, 0.0},
      {POST_PROCESSING_PARAMETERS_DEFAULT, 3, 8, 1.0, 0.02, 0.01, 0.2, 0.1, 0.0},
      {POST_PROCESSING_PARAMETERS_SAME, 2, 12, 0.5, 0.07, 0.07, 0.5, 0.1, 0.3},
      {POST_PROCESSING_PARAMETERS_MANUAL, 2, 5, 0.75, 0.03, 0.04, 0.6, 0.7, 1.5},
  };
  ts->postProcessingNneighboringNode = arrayOf<int>({5, 5});
  ts->postProcessingNeighboringNodeDensity = arrayOf<double>({0.75, 0.75});
  ts->postProcessingDistanceThreshold = arrayOf<real>({0.03, 0.04});
  ts->postProcessingMaxScanFraction = arrayOf<double>({0.6, 0.7});
  ts->postProcessingTolerance = 1.5;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "job " << c.job << " dimension " << c.dimension);
    ts->postProcessingParametersJob = (ZARN_POSTPROCESSINGPARAMETERSJOB)c.job;
    ZARN_XSUBSIMINPUT sub;
    ZARNInitXSubSimInput(&sub);
    // The block converter is called directly so that the test can choose the dimension. It also
    // takes the global text record, which is where the distance types are.
    ASSERT_EQ(ZARNXSubSimInputASCIIToXSubSimInput(ts, &t.a, &sub, c.dimension), 0);
    EXPECT_EQ(sub.postProcessingNneighboringNode[1], c.nneighbor);
    EXPECT_EQ(sub.postProcessingNeighboringNodeDensity[0], c.density);
    EXPECT_EQ(sub.postProcessingDistanceThreshold[0], c.threshold0);
    EXPECT_EQ(sub.postProcessingDistanceThreshold[1], c.threshold1);
    EXPECT_EQ(sub.postProcessingMaxScanFraction[0], c.scan0);
    EXPECT_EQ(sub.postProcessingMaxScanFraction[1], c.scan1);
    EXPECT_EQ(sub.postProcessingTolerance, c.tolerance);
    ZARNFreeXSubSimInput(&sub);
  }
  // The global converter gives a plane block dimension 2 and a line block dimension 1.
  ts->postProcessingParametersJob = POST_PROCESSING_PARAMETERS_DEFAULT;
  t.a.XSubSimInputASCII_z = newTextSub(3, {ok}, 2);
  t.a.XSubSimInputASCII_z->npostProcessingPathMax = 1;
  {
    Converted c(&t.a);
    ASSERT_EQ(c.ret, 0);
    EXPECT_EQ(c.in.XSubSimInput_xy->postProcessingNneighboringNode[0], 6);
    EXPECT_EQ(c.in.XSubSimInput_z->postProcessingNneighboringNode[0], 4);
  }
  // A path count of 0 wins over the job: MANUAL, with its arrays still allocated, must leave the
  // converted pointers null.
  ts->npostProcessingPathMax = 0;
  ts->postProcessingParametersJob = POST_PROCESSING_PARAMETERS_MANUAL;
  Converted c(&t.a);
  ASSERT_EQ(c.ret, 0);
  EXPECT_EQ(c.in.XSubSimInput_xy->postProcessingNneighboringNode, nullptr);
  EXPECT_EQ(c.in.XSubSimInput_xy->postProcessingMaxScanFraction, nullptr);
}

TEST(XSimInputASCII, DumpOfAClearedRecordSaysNotAllocated) {
  ZARN_XSIMINPUTASCII a;
  ZARNInitXSimInputASCII(&a);
  // Apart from simName the record stays as Init left it, so the dump meets null pointers and must
  // report them as not allocated instead of following them.
  a.simName = textOf("named");
  const std::string text = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintXSimInputASCII(&a, (char *)"", f), 0); });
  EXPECT_NE(text.find("simVarName:\n   NOT ALLOCATED\n\noutputVarFlag:\n   NOT ALLOCATED\n\n"
                      "formatStringVar:\n   NOT ALLOCATED\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("maskImageFlag: 0\nmaskImageFileName: NOT ALLOCATED\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 16), "nrealization: 0\n");
  ZARNFreeXSimInputASCII(&a);

  ZARN_XSUBSIMINPUTASCII s;
  ZARNInitXSubSimInputASCII(&s);
  s.sectionType = 3;
  // One path is enough for the dump to write the job line, which shows that Init chose DEFAULT.
  s.npostProcessingPathMax = 1;
  const std::string sub = printed([&](FILE *f) { EXPECT_EQ(ZARNPrintXSubSimInputASCII(&s, (char *)"", f), 0); });
  EXPECT_EQ(sub.substr(0, 33), "sectionType: 3 (z section (1D))\n\n");
  EXPECT_NE(sub.find("ntrainImage:   0\n   trainImageFileName: NOT ALLOCATED\n\npdfTrainImageFileName: NOT ALLOCATED\n"),
            std::string::npos);
  EXPECT_NE(sub.find("rotationDipImageFileName    : NOT ALLOCATED\n"), std::string::npos);
  EXPECT_NE(sub.find("npostProcessingPathMax:   1\n\npostProcessingParametersJob: POST_PROCESSING_PARAMETERS_DEFAULT\n\n"),
            std::string::npos);
  ZARNFreeXSubSimInputASCII(&s);
  EXPECT_EQ(ZARNPrintXSimInputASCII(nullptr, (char *)"", stdout), -20);
  EXPECT_EQ(ZARNFreeXSubSimInputASCII(nullptr), -20);
}

}  // namespace
