// Every record family's Free leaves an empty record: a second Free (a notebook cell run again)
// finds nothing to release, and the record reads as initialised. Run under the address checker,
// a block released twice fails the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "siminput/sim_input_fixture.hpp"
#include "xsim/xsim_fixture.hpp"
#include "xsim/zarn_xsim.h"

namespace {

using namespace ztest;

// A class of values with one class of one interval.
ZARN_CLASSOFVALUES *newClassOfValues() {
  // The record gets a block of its own because its users hold it by pointer. The caller owns it: a
  // parent record that takes the pointer passes it on to its own Free, while the ClassOfValues
  // case below releases the block itself.
  ZARN_CLASSOFVALUES *c = filledArray(1, ZARN_CLASSOFVALUES());
  ZARNInitClassOfValues(c);
  c->nclass = 1;
  // The counts and the arrays have to agree: nclass is 1, so ninterval has one entry, and that
  // entry is 1, so each bound array holds one real.
  c->ninterval = filledArray(1, 1);
  // The bounds have two levels, an outer array with one pointer per class and an inner array with
  // one real per interval. Here the single interval runs from 0.0 to 1.0, and Free has both levels
  // to release.
  c->intervalInf = filledArray<real *>(1, filledArray<real>(1, 0.0));
  c->intervalSup = filledArray<real *>(1, filledArray<real>(1, 1.0));
  return c;
}

// The record types differ from family to family, so each case hides its own type behind a run
// without arguments. run returns void, which the ASSERT macros need: a failed one leaves that case
// only, and the loop over the families goes on.
struct Family {
  const char *name;
  // Fills a record, frees it twice and checks that it reads as empty in between and after.
  std::function<void()> run;
};

// Runs free on the filled record r twice, checking it is empty after each call.
template <class R, class Free, class Empty>
void freeTwice(const char *name, R *r, Free free, Empty empty) {
  // The same r goes through both calls, so free may release what the record holds but not the
  // record itself. The checks are EXPECT and not ASSERT, so the second free runs even when the
  // first left something behind. A result of free is dropped here; the cases whose Free returns a
  // code wrap it in a lambda that checks it.
  free(r);
  EXPECT_TRUE(empty(*r)) << name << " after the first Free";
  free(r);
  EXPECT_TRUE(empty(*r)) << name << " after the second Free";
}

// Building the list fills no record. Each lambda captures nothing and makes its record when run is
// called, so the cases share no data and their order does not matter. Each one fills a record,
// then hands it to freeTwice with the Free under test and a predicate that looks at some of the
// pointers and counts.
std::vector<Family> families() {
  return {
      {"Image",
       [] {
         ZARN_IMAGE img;
         ZARNInitImage(&img);
         // A failed allocation ends this case here, before freeTwice could report on a record that
         // was never filled. Two variables are asked for, so nvar has to fall from 2 to 0.
         ASSERT_EQ(allocImage(&img, GridShape{3, 2, 1}, {"a", "b"}), 0);
         freeTwice("Image", &img, ZARNFreeImage,
                   [](const ZARN_IMAGE &i) { return i.grid == nullptr && i.var == nullptr && i.nvar == 0; });
       }},
      {"PointSet",
       [] {
         ZARN_POINTSET ps;
         ZARNInitPointSet(&ps);
         // Asks for 4 points and 2 variables. The predicate looks at the coordinates, the
         // variables and the point count, since a count left at 4 beside a null x would describe
         // points that are gone.
         ASSERT_EQ(ZARNMallocPointSet(&ps, 4, 2), 0);
         freeTwice("PointSet", &ps, ZARNFreePointSet,
                   [](const ZARN_POINTSET &p) { return p.x == nullptr && p.var == nullptr && p.npoint == 0; });
       }},
      {"SearchNeighborhood",
       [] {
         ZARN_SEARCHNEIGHBORHOOD sn;
         ZARNInitSearchNeighborhood(&sn);
         ASSERT_EQ(ZARNMallocSearchNeighborhood(&sn, 5), 0);
         freeTwice("SearchNeighborhood", &sn, ZARNFreeSearchNeighborhood, [](const ZARN_SEARCHNEIGHBORHOOD &s) {
           return s.ix == nullptr && s.weight == nullptr && s.size == 0;
         });
       }},
      {"SimAndPathParameters",
       [] {
         ZARN_SIMANDPATHPARAMETERS p;
         ZARNInitSimAndPathParameters(&p);
         // The length is set by hand together with its array of three entries, and the predicate
         // wants both reset: a length of 3 beside a null array would send a later reader through a
         // null pointer.
         p.unilateralOrderLength = 3;
         p.unilateralOrder = arrayOf({1, 2, 3});
         freeTwice("SimAndPathParameters", &p, ZARNFreeSimAndPathParameters, [](const ZARN_SIMANDPATHPARAMETERS &s) {
           return s.unilateralOrder == nullptr && s.unilateralOrderLength == 0;
         });
       }},
      {"ClassOfValues",
       [] {
         ZARN_CLASSOFVALUES *c = newClassOfValues();
         freeTwice("ClassOfValues", c, ZARNFreeClassOfValues, [](const ZARN_CLASSOFVALUES &k) {
           return k.ninterval == nullptr && k.intervalInf == nullptr && k.nclass == 0;
         });
         // ZARNFreeClassOfValues empties the record but leaves its block, which newClassOfValues
         // allocated, to the owner. The block has to last until here because the second Free and
         // both checks still read it.
         ZARNFree(c);
       }},
      {"BlockData",
       [] {
         ZARN_BLOCKDATA b;
         ZARNInitBlockData(&b);
         b.blockDataUsage = 1;
         b.nblock = 1;
         // One block of one node: nnode[0] is 1, so ix[0], iy[0] and iz[0] each point to one
         // offset, all 0. The arrays from value on have one entry per block.
         b.nnode = arrayOf({1});
         // As with the interval bounds, this is an array of pointers to arrays, so Free has to go
         // through the nblock inner arrays before it drops the outer one and resets the count.
         b.ix = filledArray<int *>(1, arrayOf({0}));
         b.iy = filledArray<int *>(1, arrayOf({0}));
         b.iz = filledArray<int *>(1, arrayOf({0}));
         b.value = arrayOf({1.0});
         b.tolerance = arrayOf({0.0});
         b.activatePropMin = arrayOf({0.0});
         b.activatePropMax = arrayOf({1.0});
         freeTwice("BlockData", &b, ZARNFreeBlockData, [](const ZARN_BLOCKDATA &k) {
           return k.nnode == nullptr && k.ix == nullptr && k.nblock == 0 && k.blockDataUsage == 0;
         });
       }},
      {"BlockDataASCII",
       [] {
         ZARN_BLOCKDATAASCII b;
         ZARNInitBlockDataASCII(&b);
         b.blockDataUsage = 1;
         b.blockDataFileName = textOf("blocks.dat");
         freeTwice("BlockDataASCII", &b, ZARNFreeBlockDataASCII, [](const ZARN_BLOCKDATAASCII &k) {
           return k.blockDataFileName == nullptr && k.blockDataUsage == 0;
         });
       }},
      {"Connectivity",
       [] {
         ZARN_CONNECTIVITY c;
         ZARNInitConnectivity(&c);
         c.connectivityConstraintUsage = 1;
         // The class record, the name and the image now belong to c. The case keeps no other
         // pointer to them, so once ZARNFreeConnectivity has cleared its members nothing else
         // could release them.
         c.classOfValues = newClassOfValues();
         c.varName = textOf("label");
         c.refConnectivityImage = newImage(GridShape{2, 2, 1}, {"r"}, 0.0);
         freeTwice("Connectivity", &c, ZARNFreeConnectivity, [](const ZARN_CONNECTIVITY &k) {
           return k.classOfValues == nullptr && k.varName == nullptr && k.refConnectivityImage == nullptr &&
                  k.connectivityConstraintUsage == 0;
         });
       }},
      {"ConnectivityASCII",
       [] {
         ZARN_CONNECTIVITYASCII c;
         ZARNInitConnectivityASCII(&c);
         c.connectivityConstraintUsage = 1;
         c.classOfValues = newClassOfValues();
         c.varName = textOf("label");
         // Where ZARN_CONNECTIVITY holds the reference image itself, this form holds texts, one
         // for the file and one for the variable, and each is a block for Free to release.
         c.refConnectivityImageFileName = textOf("_TI_");
         c.refConnectivityVarName = textOf("v0");
         freeTwice("ConnectivityASCII", &c, ZARNFreeConnectivityASCII, [](const ZARN_CONNECTIVITYASCII &k) {
           return k.classOfValues == nullptr && k.refConnectivityImageFileName == nullptr &&
                  k.refConnectivityVarName == nullptr && k.connectivityConstraintUsage == 0;
         });
       }},
      {"SoftProbability",
       [] {
         ZARN_SOFTPROBABILITY p;
         ZARNInitSoftProbability(&p);
         p.probabilityConstraintUsage = 2;
         p.classOfValues = newClassOfValues();
         // One entry here and one variable in localPdfImage, matching the one class that
         // newClassOfValues makes. The global and the local form are both filled, so a single Free
         // has the two of them to release.
         p.globalPdf = arrayOf({1.0});
         p.localPdfImage = newImage(GridShape{2, 2, 1}, {"p"}, 1.0);
         p.localPdfSupportRadius = arrayOf({1.0});
         p.dynamicThresholdParameters = arrayOf({0.1, 0.2});
         freeTwice("SoftProbability", &p, ZARNFreeSoftProbability, [](const ZARN_SOFTPROBABILITY &k) {
           return k.classOfValues == nullptr && k.globalPdf == nullptr && k.localPdfImage == nullptr &&
                  k.probabilityConstraintUsage == 0;
         });
       }},
      {"SoftProbabilityASCII",
       [] {
         ZARN_SOFTPROBABILITYASCII p;
         ZARNInitSoftProbabilityASCII(&p);
         p.probabilityConstraintUsage = 2;
         p.classOfValues = newClassOfValues();
         p.globalPdf = arrayOf({1.0});
         p.localPdfImageFileName = textOf("pdf.gslib");
         p.localPdfSupportRadius = arrayOf({1.0});
         freeTwice("SoftProbabilityASCII", &p, ZARNFreeSoftProbabilityASCII, [](const ZARN_SOFTPROBABILITYASCII &k) {
           return k.classOfValues == nullptr && k.localPdfImageFileName == nullptr && k.probabilityConstraintUsage == 0;
         });
       }},
      {"PyramidGeneralParameters",
       [] {
         ZARN_PYRAMIDGENERALPARAMETERS p;
         ZARNInitPyramidGeneralParameters(&p);
         p.npyramidLevel = 1;
         // kx, ky and kz have one entry for each of the npyramidLevel levels, while the three
         // factor arrays have one more, 2 entries for npyramidLevel 1.
         p.kx = arrayOf({2});
         p.ky = arrayOf({2});
         p.kz = arrayOf({0});
         p.factorNneighboringNode = arrayOf({1.0, 1.0});
         p.factorDistanceThreshold = arrayOf({1.0, 1.0});
         p.factorMaxScanFraction = arrayOf({1.0, 1.0});
         freeTwice("PyramidGeneralParameters", &p, ZARNFreePyramidGeneralParameters,
                   [](const ZARN_PYRAMIDGENERALPARAMETERS &k) {
                     return k.kx == nullptr && k.factorMaxScanFraction == nullptr && k.npyramidLevel == 0;
                   });
       }},
      {"PyramidGeneralParametersASCII",
       [] {
         ZARN_PYRAMIDGENERALPARAMETERSASCII p;
         ZARNInitPyramidGeneralParametersASCII(&p);
         p.npyramidLevel = 1;
         p.kx = arrayOf({2});
         p.ky = arrayOf({2});
         p.kz = arrayOf({0});
         // Only the factor for the neighbouring nodes is given here. The members not set keep what
         // the Init call left, so Free meets filled and unfilled pointers in one record.
         p.factorNneighboringNodeSettingMode = 1;
         p.factorNneighboringNode = arrayOf({1.0, 1.0});
         freeTwice("PyramidGeneralParametersASCII", &p, ZARNFreePyramidGeneralParametersASCII,
                   [](const ZARN_PYRAMIDGENERALPARAMETERSASCII &k) {
                     return k.kx == nullptr && k.factorNneighboringNode == nullptr && k.npyramidLevel == 0;
                   });
       }},
      {"PyramidParameters",
       [] {
         ZARN_PYRAMIDPARAMETERS p;
         ZARNInitPyramidParameters(&p);
         p.nlevel = 1;
         p.pyramidType = PYRAMID_CATEGORICAL_CUSTOM;
         p.classOfValues = newClassOfValues();
         // Two flags for nlevel 1, one more than the number of levels, as with the factor arrays
         // of the general parameters.
         p.outputLevelFlag = filledArray<BOOLEAN>(2, TRUE);
         freeTwice("PyramidParameters", &p, ZARNFreePyramidParameters, [](const ZARN_PYRAMIDPARAMETERS &k) {
           return k.classOfValues == nullptr && k.outputLevelFlag == nullptr && k.nlevel == 0;
         });
       }},
      {"SimInput",
       [] {
         SimInputFixture s;
         // Puts a filled record two steps below the input, so ZARNFreeSimInput has to go through
         // the connectivity array and into its class of values.
         s.in.connectivity[0].classOfValues = newClassOfValues();
         s.in.dataImage = filledArray(1, ZARN_IMAGE());
         s.in.ndataImage = 1;
         // dataImage is an array of image records and not of pointers, while newImage returns a
         // pointer, so moveImage brings the new image into the element. ndataImage is set to match
         // the one element.
         moveImage(&s.in.dataImage[0], newImage(GridShape{5, 4, 1}, {"v0"}, 1.0));
         s.in.outputReportFileName = textOf("report.txt");
         freeTwice("SimInput", &s.in, ZARNFreeSimInput, [](const ZARN_SIMINPUT &k) {
           return k.simImage == nullptr && k.trainImage == nullptr && k.dataImage == nullptr && k.ndataImage == 0 &&
                  k.connectivity == nullptr && k.nvar == 0 && k.ntrainImage == 0;
         });
       }},
      {"SimInputASCII",
       [] {
         ZARN_SIMINPUTASCII a;
         ZARNInitSimInputASCII(&a);
         a.simName = textOf("sim");
         a.nsimVar = 1;
         a.simVarName = nameTable({"v0"}, 256);
         a.ntrainImage = 1;
         a.trainImageFileName = nameTable({"ti.gslib"}, 512);
         a.softProbabilityASCII = filledArray(1, ZARN_SOFTPROBABILITYASCII());
         // Each nested record is initialised before one of its fields is filled, so the fields
         // left alone hold their initial values when the Free of the outer record reaches them.
         // The same order is kept for the other nested records below.
         ZARNInitSoftProbabilityASCII(a.softProbabilityASCII);
         a.softProbabilityASCII->globalPdf = arrayOf({1.0});
         a.connectivityASCII = filledArray(1, ZARN_CONNECTIVITYASCII());
         ZARNInitConnectivityASCII(a.connectivityASCII);
         a.connectivityASCII->varName = textOf("label");
         a.blockDataASCII = filledArray(1, ZARN_BLOCKDATAASCII());
         ZARNInitBlockDataASCII(a.blockDataASCII);
         a.blockDataASCII->blockDataFileName = textOf("blocks.dat");
         a.pyramidGeneralParametersASCII = filledArray(1, ZARN_PYRAMIDGENERALPARAMETERSASCII());
         ZARNInitPyramidGeneralParametersASCII(a.pyramidGeneralParametersASCII);
         freeTwice("SimInputASCII", &a, ZARNFreeSimInputASCII, [](const ZARN_SIMINPUTASCII &k) {
           return k.simName == nullptr && k.trainImageFileName == nullptr && k.connectivityASCII == nullptr &&
                  k.nsimVar == 0 && k.ntrainImage == 0;
         });
       }},
      {"SimOutput",
       [] {
         ZARN_SIMOUTPUT o;
         ZARNInitSimOutput(&o);
         o.nreal = 1;
         o.nvarSimPerReal = 1;
         // One index for the one simulated variable, and one variable in outputSimImage for nreal
         // 1 times nvarSimPerReal 1.
         o.originalVarIndex = arrayOf({0});
         o.outputSimImage = newImage(GridShape{2, 2, 1}, {"v0_real00000"}, 1.0);
         o.outputErrorImage = newImage(GridShape{2, 2, 1}, {"e"}, 0.0);
         freeTwice("SimOutput", &o, ZARNFreeSimOutput, [](const ZARN_SIMOUTPUT &k) {
           return k.originalVarIndex == nullptr && k.outputSimImage == nullptr && k.outputErrorImage == nullptr &&
                  k.nreal == 0;
         });
       }},
      {"XSectionParameters",
       [] {
         ZARN_XSECTIONPARAMETERS p;
         ZARNInitXSectionParameters(&p);
         p.nsection = 2;
         // sectionType and sectionLoc run in parallel with nsection entries each: section 0 has
         // type 0 and location 1, section 1 has type 3 and location 2.
         p.sectionType = arrayOf({0, 3});
         p.sectionLoc = arrayOf({1, 2});
         freeTwice("XSectionParameters", &p, ZARNFreeXSectionParameters, [](const ZARN_XSECTIONPARAMETERS &k) {
           return k.sectionType == nullptr && k.sectionLoc == nullptr && k.nsection == 0;
         });
       }},
      {"XSimInput",
       [] {
         XSimInputFixture x;
         // The fixture already supplies the XSectionParameters record, so only its arrays and
         // their count are filled here, again with matching lengths.
         x.in.XSectionParameters->nsection = 1;
         x.in.XSectionParameters->sectionType = arrayOf({0});
         x.in.XSectionParameters->sectionLoc = arrayOf({1});
         x.in.outputSectionStepFileName = textOf("steps.gslib");
         // This Free returns a code, which freeTwice would drop. The wrapper checks it on both
         // calls, so releasing a record that is already empty has to return 0 as well.
         auto free = [](ZARN_XSIMINPUT *r) { EXPECT_EQ(ZARNFreeXSimInput(r), 0); };
         freeTwice("XSimInput", &x.in, free, [](const ZARN_XSIMINPUT &k) {
           return k.simImage == nullptr && k.XSectionParameters == nullptr && k.XSubSimInput_xy == nullptr &&
                  k.XSubSimInput_z == nullptr && k.nvar == 0;
         });
       }},
      {"XSubSimInput",
       [] {
         ZARN_XSUBSIMINPUT *s = newSubInput(0);
         auto free = [](ZARN_XSUBSIMINPUT *r) { EXPECT_EQ(ZARNFreeXSubSimInput(r), 0); };
         freeTwice("XSubSimInput", s, free, [](const ZARN_XSUBSIMINPUT &k) {
           return k.trainImage == nullptr && k.simGridAsTiFlag == nullptr && k.ntrainImage == 0;
         });
         // As with the class of values, ZARNFreeXSubSimInput leaves the record's own block
         // standing, and it is released only after the second call and its check have read it.
         ZARNFree(s);
       }},
      {"XSimOutput",
       [] {
         ZARN_XSIMOUTPUT o;
         ZARNInitXSimOutput(&o);
         o.originalVarIndex = arrayOf({0});
         o.outputSimImage = newImage(GridShape{2, 2, 1}, {"v0_real00000"}, 1.0);
         o.outputSectionStepFileName = textOf("steps.gslib");
         auto free = [](ZARN_XSIMOUTPUT *r) { EXPECT_EQ(ZARNFreeXSimOutput(r), 0); };
         freeTwice("XSimOutput", &o, free, [](const ZARN_XSIMOUTPUT &k) {
           return k.originalVarIndex == nullptr && k.outputSimImage == nullptr &&
                  k.outputSectionStepFileName == nullptr;
         });
       }},
      {"XSubSimInputASCII",
       [] {
         ZARN_XSUBSIMINPUTASCII *s = filledArray(1, ZARN_XSUBSIMINPUTASCII());
         ZARNInitXSubSimInputASCII(s);
         s->ntrainImage = 1;
         s->trainImageFileName = nameTable({"ti.gslib"}, 512);
         // maxScanFraction has one entry for the one training image counted in ntrainImage.
         s->maxScanFraction = arrayOf({0.5});
         auto free = [](ZARN_XSUBSIMINPUTASCII *r) { EXPECT_EQ(ZARNFreeXSubSimInputASCII(r), 0); };
         freeTwice("XSubSimInputASCII", s, free, [](const ZARN_XSUBSIMINPUTASCII &k) {
           return k.trainImageFileName == nullptr && k.maxScanFraction == nullptr && k.ntrainImage == 0;
         });
         ZARNFree(s);
       }},
      {"XSimInputASCII",
       [] {
         ZARN_XSIMINPUTASCII a;
         ZARNInitXSimInputASCII(&a);
         a.simName = textOf("xsim");
         a.XSectionParameters = filledArray(1, ZARN_XSECTIONPARAMETERS());
         ZARNInitXSectionParameters(a.XSectionParameters);
         a.XSubSimInputASCII_xy = filledArray(1, ZARN_XSUBSIMINPUTASCII());
         // Of the sub-inputs only this one is filled, and in it only maxScanFraction, so the Free
         // of the outer record has to cope with a nested record that is mostly as initialised.
         ZARNInitXSubSimInputASCII(a.XSubSimInputASCII_xy);
         a.XSubSimInputASCII_xy->maxScanFraction = arrayOf({0.5});
         auto free = [](ZARN_XSIMINPUTASCII *r) { EXPECT_EQ(ZARNFreeXSimInputASCII(r), 0); };
         freeTwice("XSimInputASCII", &a, free, [](const ZARN_XSIMINPUTASCII &k) {
           return k.simName == nullptr && k.XSectionParameters == nullptr && k.XSubSimInputASCII_xy == nullptr;
         });
       }},
  };
}

TEST(FreeTwice, EveryRecordFamilyIsEmptyAfterItsFreeAndAcceptsASecondOne) {
  for (const Family &f : families()) {
    // A failure inside freeTwice is reported at a line that all the families share; the trace adds
    // which one was running.
    SCOPED_TRACE(f.name);
    f.run();
  }
}

// An initialised record and NULL are accepted as well.
TEST(FreeTwice, EmptyRecordsAndNullAreAccepted) {
  ZARN_SIMINPUT in;
  ZARNInitSimInput(&in);
  ZARNFreeSimInput(&in);
  // This Free gives no result to compare, so for NULL the test asks only that the call returns.
  ZARNFreeSimInput(nullptr);
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  ZARNFreeSimOutput(&out);
  ZARNFreeSimOutput(nullptr);
  ZARN_XSIMINPUT x;
  ZARNInitXSimInput(&x);
  EXPECT_EQ(ZARNFreeXSimInput(&x), 0);
  // NULL is told apart from an empty record: the initialised x above gives 0, while NULL gives the
  // code -20. Both calls return without a crash.
  EXPECT_EQ(ZARNFreeXSimInput(nullptr), -20);
}

}  // namespace
