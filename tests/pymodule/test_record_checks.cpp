// The library's count check of every record type that the module runs before a call, with the
// block sizes kept as the module keeps them: NULL and a record as made pass, a count raised
// above its array gives the code of its field and names the field under the record's type, also
// deep inside the records a record holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/refusal_site.hpp"
#include "refusal_field.hpp"
#include "siminput/sim_input_fixture.hpp"
#include "xsim/record_counts_module_checks.h"
#include "xsim/xsim_fixture.hpp"

namespace {

using ztest::filledArray;

// The module's check of a record of any type.
#define ZARN_TEST_RECORD_CHECK_(TAG, TYPE) \
  int checkRecord(const TYPE *r) { return ZARNModuleRecordCounts_##TAG(r); }
// Expands the macro once per entry of the module's record list, giving one overload of checkRecord
// per type. The templates below pick the check by pointer type alone, so a case for a record type
// that the list lacks does not compile.
ZARN_MODULE_RECORDS(ZARN_TEST_RECORD_CHECK_)
#undef ZARN_TEST_RECORD_CHECK_

struct KeepSizes {
  // Has to run before a case allocates its arrays, since the expected messages quote how many
  // entries an array holds. There is no destructor, so leaving the scope does not undo the call.
  KeepSizes() { ZARNKeepBlockSizes(); }
};

// One record of each type: NULL passes, as made passes, spoiled gives code and names field (the
// last record checked). The record is spoiled and checked in check, which releases it.
struct Case {
  // Only labels the trace of a failing case.
  const char *type;
  // Builds its record anew on each call and returns the sum of the codes of its checks. A passing
  // check adds 0, so a spoiled run gives exactly the code of the one refused record.
  std::function<int(bool spoil)> check;
  // 0 marks a record type whose case has nothing to spoil; its check ignores the argument and both
  // runs must pass.
  int code;
  // The whole message, compared word for word, entry counts and singular or plural included. Empty
  // where code is 0, and then not compared.
  const char *field;
};

template <class R>
int nullCheck() {
  // The cast chooses the overload; a bare nullptr would fit every checkRecord alike and be
  // ambiguous.
  return checkRecord(static_cast<const R *>(nullptr));
}

// The checks of NULL and of a record made by init and shaped by shape, which release then
// frees.
template <class R, class I, class F, class Shape>
int checkMade(I (*init)(R *), F (*release)(R *), Shape shape) {
  R r;
  init(&r);
  shape(r);
  // The sum is taken before the release, while the arrays still exist. The release then frees what
  // shape hung in the record, so shape hands over ownership and must not keep or free those arrays
  // itself.
  const int e = nullCheck<R>() + checkRecord(&r);
  release(&r);
  return e;
}

const Case kCases[] = {
    {"grid", [](bool) { ZARN_GRID g = {}; return nullCheck<ZARN_GRID>() + checkRecord(&g); }, 0, ""},
    {"image",
     [](bool spoil) {
       ZARN_IMAGE *img = ztest::newImage({2, 2, 1}, {"v"}, 0.0);
       // A 2 x 2 x 1 image of one variable has 4 values, so the raised count asks for 5 of an
       // array of 4. The array itself is untouched.
       img->nxyzv += spoil ? 1 : 0;
       const int e = nullCheck<ZARN_IMAGE>() + checkRecord(img);
       // The image lives on the heap: the first call releases what it holds, the second the record
       // itself.
       ZARNFreeImage(img);
       ZARNFree(img);
       return e;
     },
     -626,
     "zarn_image.var holds 4 entries, fewer than nxyzv (5)"},
    {"progress monitor",
     [](bool) {
       ZARN_PROGRESSMONITOR pm;
       ZARNInitProgressMonitor(&pm);
       return nullCheck<ZARN_PROGRESSMONITOR>() + checkRecord(&pm);
     },
     0, ""},
    {"point set",
     [](bool spoil) {
       return checkMade(ZARNInitPointSet, ZARNFreePointSet, [&](ZARN_POINTSET &ps) {
         EXPECT_EQ(ZARNMallocPointSet(&ps, 2, 1), 0);
         // The arrays are made for 2 points; only the count moves to 3, and x is the array named.
         ps.npoint = spoil ? 3 : 2;
         ps.nvar = 1;
       });
     },
     -630,
     "zarn_pointSet.x holds 2 entries, fewer than npoint (3)"},
    {"search-neighbourhood parameters",
     [](bool) {
       ZARN_SEARCHNEIGHBORHOODPARAMETERS p = {};
       return nullCheck<ZARN_SEARCHNEIGHBORHOODPARAMETERS>() + checkRecord(&p);
     },
     0, ""},
    {"search neighbourhood",
     [](bool spoil) {
       // Zeroed, with only ix filled, so ix is the one array set by hand and the one freed below.
       // The unspoiled run passes with size 2.
       ZARN_SEARCHNEIGHBORHOOD sn = {};
       sn.size = spoil ? 3 : 2;
       sn.ix = filledArray(2, 0);
       const int e = nullCheck<ZARN_SEARCHNEIGHBORHOOD>() + checkRecord(&sn);
       ZARNFree(sn.ix);
       return e;
     },
     -20,
     "zarn_searchNeighborhood.ix holds 2 entries, fewer than size (3)"},
    {"simulation and path parameters",
     [](bool spoil) {
       return checkMade(ZARNInitSimAndPathParameters, ZARNFreeSimAndPathParameters, [&](ZARN_SIMANDPATHPARAMETERS &p) {
         p.unilateralOrderLength = spoil ? 4 : 3;
         p.unilateralOrder = filledArray(3, 1);
       });
     },
     -707,
     "zarn_simAndPathParameters.unilateralOrder holds 3 entries, fewer than unilateralOrderLength (4)"},
    {"classes of values, a row",
     [](bool spoil) {
       ZARN_CLASSOFVALUES *c = ztest::unitClasses();
       // Raises the second row's count only, so the message has to carry the index 1 in both the
       // array and its count.
       c->ninterval[1] = spoil ? 2 : 1;
       const int e = nullCheck<ZARN_CLASSOFVALUES>() + checkRecord(c);
       ZARNFreeClassOfValues(c);
       ZARNFree(c);
       return e;
     },
     -4044,
     "zarn_classOfValues.intervalInf[1] holds 1 entry, fewer than ninterval[1] (2)"},
    {"block data, a row",
     [](bool spoil) {
       return checkMade(ZARNInitBlockData, ZARNFreeBlockData, [&](ZARN_BLOCKDATA &b) {
         b.nblock = 1;
         b.nnode = filledArray(1, spoil ? 2 : 1);
         // The inner array is made once and passed as the fill value, so the outer length must
         // stay 1: a longer one would repeat the same row pointer.
         b.ix = filledArray<int *>(1, filledArray(1, 0));
       });
     },
     -2942,
     "zarn_blockData.ix[0] holds 1 entry, fewer than nnode[0] (2)"},
    {"block data, text form",
     [](bool) {
       ZARN_BLOCKDATAASCII b = {};
       return nullCheck<ZARN_BLOCKDATAASCII>() + checkRecord(&b);
     },
     0, ""},
    {"connectivity, its reference image",
     [](bool spoil) {
       return checkMade(ZARNInitConnectivity, ZARNFreeConnectivity, [&](ZARN_CONNECTIVITY &c) {
         c.refConnectivityImage = ztest::newImage({2, 1, 1}, {"v"}, 0.0);
         // The image has one name, so nvar 2 exceeds varName; the path in the message runs through
         // the connectivity that holds the image.
         c.refConnectivityImage->nvar += spoil ? 1 : 0;
       });
     },
     -622,
     "zarn_connectivity.refConnectivityImage.varName holds 1 entry, fewer than nvar (2)"},
    {"connectivity, text form, its classes",
     [](bool spoil) {
       return checkMade(ZARNInitConnectivityASCII, ZARNFreeConnectivityASCII, [&](ZARN_CONNECTIVITYASCII &c) {
         c.classOfValues = ztest::unitClasses();
         c.classOfValues->nclass += spoil ? 1 : 0;
       });
     },
     -4042,
     "zarn_connectivityASCII.classOfValues.ninterval holds 2 entries, fewer than nclass (3)"},
    {"probability constraint, its local pdf image",
     [](bool spoil) {
       return checkMade(ZARNInitSoftProbability, ZARNFreeSoftProbability, [&](ZARN_SOFTPROBABILITY &p) {
         p.localPdfImage = ztest::newImage({2, 1, 1}, {"c0"}, 0.0);
         // Two nodes of one variable give 2 values, and 2 + 5 = 7 is the count refused.
         p.localPdfImage->nxyzv += spoil ? 5 : 0;
       });
     },
     -626,
     "zarn_softProbability.localPdfImage.var holds 2 entries, fewer than nxyzv (7)"},
    {"probability constraint, text form, its global pdf",
     [](bool spoil) {
       return checkMade(ZARNInitSoftProbabilityASCII, ZARNFreeSoftProbabilityASCII, [&](ZARN_SOFTPROBABILITYASCII &p) {
         p.classOfValues = ztest::unitClasses();
         // Here the array shrinks instead of the count growing: its bound is the nclass of another
         // record, the 2 classes set just above, and one entry falls short of it.
         p.globalPdf = filledArray(spoil ? 1 : 2, 0.5);
       });
     },
     -1922,
     "zarn_softProbabilityASCII.globalPdf holds 1 entry, fewer than classOfValues.nclass (2)"},
    {"pyramid general parameters",
     [](bool spoil) {
       return checkMade(ZARNInitPyramidGeneralParameters, ZARNFreePyramidGeneralParameters,
                        [&](ZARN_PYRAMIDGENERALPARAMETERS &p) {
         p.npyramidLevel = spoil ? 2 : 1;
         p.kx = filledArray(1, 2);
       });
     },
     -3622,
     "zarn_pyramidGeneralParameters.kx holds 1 entry, fewer than npyramidLevel (2)"},
    {"pyramid general parameters, text form, factors by hand",
     [](bool spoil) {
       return checkMade(ZARNInitPyramidGeneralParametersASCII, ZARNFreePyramidGeneralParametersASCII,
                        [&](ZARN_PYRAMIDGENERALPARAMETERSASCII &p) {
         p.npyramidLevel = 1;
         p.pyramidSimulationMode = PYRAMID_SIM_HIERARCHICAL;
         p.factorNneighboringNodeSettingMode = 1;
         // The message gives a bare 5 instead of a count field, so the length goes with the level
         // count and the two modes set above; change them together.
         p.factorNneighboringNode = filledArray(spoil ? 4 : 5, 1.0);
       });
     },
     -3623,
     "zarn_pyramidGeneralParametersASCII.factorNneighboringNode holds 4 entries, fewer than 5"},
    {"pyramid parameters, its classes",
     [](bool spoil) {
       return checkMade(ZARNInitPyramidParameters, ZARNFreePyramidParameters, [&](ZARN_PYRAMIDPARAMETERS &p) {
         p.classOfValues = ztest::unitClasses();
         p.classOfValues->ninterval[0] = spoil ? 3 : 1;
       });
     },
     -4044,
     "zarn_pyramidParameters.classOfValues.intervalInf[0] holds 1 entry, fewer than ninterval[0] (3)"},
    {"simulation input, a block-data row",
     [](bool spoil) {
       ztest::SimInputFixture f;
       ZARN_BLOCKDATA &b = f.in.blockData[0];
       b.nblock = 1;
       b.nnode = filledArray(1, spoil ? 2 : 1);
       b.iy = filledArray<int *>(1, filledArray(1, 0));
       // The sum is computed before the fixture f leaves scope, so the record is still whole when
       // checked.
       return nullCheck<ZARN_SIMINPUT>() + checkRecord(&f.in);
     },
     -2942,
     "zarn_simInput.blockData[0].iy[0] holds 1 entry, fewer than nnode[0] (2)"},
    {"simulation input, text form, a name table",
     [](bool spoil) {
       return checkMade(ZARNInitSimInputASCII, ZARNFreeSimInputASCII, [&](ZARN_SIMINPUTASCII &a) {
         a.ntrainImage = spoil ? 2 : 1;
         int err;
         // One row of file-name length; the check counts rows, so ntrainImage 2 is refused
         // whatever the row length.
         a.trainImageFileName = (char **)ZARNMallocArray2D(1, ZARN_FILENAME_LENGTH, 1, &err);
       });
     },
     -657,
     "zarn_simInputASCII.trainImageFileName holds 1 entry, fewer than ntrainImage (2)"},
    {"simulation output, a level row",
     [](bool spoil) {
       return checkMade(ZARNInitSimOutput, ZARNFreeSimOutput, [&](ZARN_SIMOUTPUT &out) {
         out.npyramidLevel = 1;
         out.nvarSimPerRealPyramidLevel = filledArray(1, spoil ? 2 : 1);
         // The level count stays 1 and matches the outer array; it is the row of level 0, one
         // entry long, that falls short of the 2 variables.
         out.originalVarIndexPyramidLevel = filledArray<int *>(1, filledArray(1, 0));
       });
     },
     -20,
     "zarn_simOutput.originalVarIndexPyramidLevel[0] holds 1 entry, fewer than nvarSimPerRealPyramidLevel[0] (2)"},
    {"section parameters",
     [](bool spoil) {
       return checkMade(ZARNInitXSectionParameters, ZARNFreeXSectionParameters, [&](ZARN_XSECTIONPARAMETERS &p) {
         p.nsection = spoil ? 2 : 1;
         p.sectionType = filledArray(1, 0);
       });
     },
     -15012,
     "zarn_XSectionParameters.sectionType holds 1 entry, fewer than nsection (2)"},
    {"section sub-input, its path parameters",
     [](bool spoil) {
       ztest::XSimInputFixture f;
       ZARN_SIMANDPATHPARAMETERS *p = f.in.XSubSimInput_z->simAndPathParameters;
       // The fixture's own array is freed first, or replacing the pointer would leak it; length
       // and array are then set together.
       ZARNFree(p->unilateralOrder);
       p->unilateralOrderLength = spoil ? 4 : 3;
       p->unilateralOrder = filledArray(3, 1);
       // Covers two record types in one case: the sub-input is checked by itself here, and the
       // input holding it last, so the message read afterwards starts at zarn_XSimInput.
       EXPECT_EQ(nullCheck<ZARN_XSUBSIMINPUT>() + checkRecord(f.in.XSubSimInput_z), spoil ? -707 : 0);
       return checkRecord(&f.in);
     },
     -707,
     "zarn_XSimInput.XSubSimInput_z.simAndPathParameters.unilateralOrder holds 3 entries, fewer than "
     "unilateralOrderLength (4)"},
    {"section sub-input, text form",
     [](bool spoil) {
       return checkMade(ZARNInitXSubSimInputASCII, ZARNFreeXSubSimInputASCII, [&](ZARN_XSUBSIMINPUTASCII &s) {
         s.nsimVar = spoil ? 2 : 1;
         s.nneighboringNode = filledArray(1, 1);
       });
     },
     -15002,
     "zarn_XSubSimInputASCII.nneighboringNode holds 1 entry, fewer than nsimVar (2)"},
    {"cross-section input, a sub-input's training image",
     [](bool spoil) {
       ztest::XSimInputFixture f;
       f.in.XSubSimInput_xy->trainImage->nxyzv += spoil ? 1 : 0;
       return nullCheck<ZARN_XSIMINPUT>() + checkRecord(&f.in);
     },
     -626,
     "zarn_XSimInput.XSubSimInput_xy.trainImage[0].var holds 8000 entries, fewer than nxyzv (8001)"},
    {"cross-section input, text form, a block inside",
     [](bool spoil) {
       return checkMade(ZARNInitXSimInputASCII, ZARNFreeXSimInputASCII, [&](ZARN_XSIMINPUTASCII &t) {
         t.XSubSimInputASCII_yz = filledArray(1, ZARN_XSUBSIMINPUTASCII());
         // The block is a heap record of its own, so it needs its own init before its fields are
         // set; the outer record then holds it.
         ZARNInitXSubSimInputASCII(t.XSubSimInputASCII_yz);
         t.XSubSimInputASCII_yz->nsimVar = spoil ? 3 : 1;
         t.XSubSimInputASCII_yz->distanceThreshold = filledArray(1, 0.1);
       });
     },
     -15002,
     "zarn_XSimInputASCII.XSubSimInputASCII_yz.distanceThreshold holds 1 entry, fewer than nsimVar (3)"},
    {"cross-section output",
     [](bool spoil) {
       return checkMade(ZARNInitXSimOutput, ZARNFreeXSimOutput, [&](ZARN_XSIMOUTPUT &out) {
         out.nvarSimPerReal = spoil ? 2 : 1;
         out.originalVarIndex = filledArray(1, 0);
       });
     },
     -20,
     "zarn_XSimOutput.originalVarIndex holds 1 entry, fewer than nvarSimPerReal (2)"},
};

TEST(RecordChecks, EveryTypePassesNullAndItsRecordAsMadeAndNamesACountAboveItsArray) {
  // Constructed ahead of the loop, because the cases allocate only when their check is called.
  KeepSizes keep;
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.type);
    // a case's checks and the release of its records are one call of the test's, so that what
    // the checks recorded is still read after the release, a call of its own
    auto check = [&c](bool spoil) {
      zarn::detail::RefusalCall call;
      return c.check(spoil);
    };
    EXPECT_EQ(check(false), 0);
    EXPECT_EQ(ztest::refusalField(c.code), "<none>") << "a check that passes leaves nothing to read";
    EXPECT_EQ(check(true), c.code);
    // A case without a count to spoil refuses nothing, and its empty field would not match the
    // text read back for a pass.
    if (c.code != 0) {
      EXPECT_EQ(ztest::refusalField(c.code), c.field);
    }
  }
}

}  // namespace
