// The exporter of the simulation input writes only what its importer reads back: an input holding
// an item the reader of the file would refuse is refused before any file is opened, with the code
// the validation (and the run, which validates first) gives that input and the field named; what
// the file cannot hold and no validation checks is the exporter's alone; flags are written as
// the reader takes them.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "core/refusal_site.h"
#include "entry/sim_run.hpp"
#include "entry/zarn_entry.h"
#include "sim_input_fixture.hpp"
#include "siminput/input_file_util.hpp"
#include "siminput/sim_input_validate.h"
#include "siminput/zarn_siminput.h"
#include "siminput_test_util.hpp"
#include "refusal_field.hpp"
#include "test_folders.hpp"

namespace {

using ztest::filledArray;

// The probability constraint of variable 0 made global, on the classes c and a pdf of two.
void globalConstraint(ZARN_SIMINPUT &in, ZARN_CLASSOFVALUES *c) {
  // The other fields of the record keep what the fixture gave them. c may be NULL: the row of a
  // constraint without classes passes it so, to have that one pointer missing from an otherwise
  // complete constraint.
  ZARN_SOFTPROBABILITY &p = in.softProbability[0];
  p.probabilityConstraintUsage = 1;
  p.classOfValues = c;
  // The two entries match the two classes of unitClasses and sum to 1. Rows that want a bad pdf
  // change one entry afterwards, as 0.1 + 0.5 = 0.6.
  p.globalPdf = filledArray(2, 0.5);
  p.constantThreshold = 0.1;
}

// The connectivity constraint of variable 0 set during the simulation, on the classes c.
void connectivityDuringSimulation(ZARN_SIMINPUT &in, ZARN_CLASSOFVALUES *c) {
  ZARN_CONNECTIVITY &k = in.connectivity[0];
  // Usage 3 goes together with tiAsRefFlag TRUE below: with the flag FALSE the validation answers
  // -2097. A caller that changes one of the two has to change the other to stay valid.
  k.connectivityConstraintUsage = 3;
  k.connectivityType = CONNECT_FACE;
  k.classOfValues = c;
  // The name is an allocated copy, not a literal, because several rows hand it to ZARNFree before
  // they put another name or NULL in its place.
  k.varName = ztest::textOf("label");
  k.tiAsRefFlag = TRUE;
  // Both numbers lie within what the validation takes: the distance is not negative and the
  // threshold is not below 1e-06. Rows set either to -1 to leave that range.
  k.deactivationDistance = 1.0;
  k.threshold = 0.5;
}

// One pyramid level halving x and y, in the hierarchical mode, variable 0 of the given type.
void oneLevel(ZARN_SIMINPUT &in, ZARN_PYRAMIDTYPE type) {
  // The arrays below replace the pointers of the record without freeing what was there, so this is
  // to be called once at most on an input.
  ZARN_PYRAMIDGENERALPARAMETERS *g = in.pyramidGeneralParameters;
  g->npyramidLevel = 1;
  g->kx = filledArray(1, 2);
  g->ky = filledArray(1, 2);
  g->kz = filledArray(1, 0);
  g->pyramidSimulationMode = PYRAMID_SIM_HIERARCHICAL;
  g->factorNneighboringNode = filledArray(5, 1.0);
  g->factorDistanceThreshold = filledArray(5, 1.0);
  g->factorMaxScanFraction = filledArray(2, 1.0);
  // The level count of the variable agrees with npyramidLevel above, and outputLevelFlag has one
  // entry for that one level.
  in.pyramidParameters[0].nlevel = 1;
  in.pyramidParameters[0].pyramidType = type;
  in.pyramidParameters[0].outputLevelFlag = filledArray<BOOLEAN>(1, FALSE);
}

// Block data of variable 0 used with one block of nnode nodes at (k, 0, 0); tables the caller
// leaves out stay NULL.
void oneBlock(ZARN_BLOCKDATA &b, bool tables, int nnode = 2) {
  // Usage and count are set before the early return, so that without tables the record still
  // announces one block. That contradiction is what the row expecting -2941 needs.
  b.blockDataUsage = 1;
  b.nblock = 1;
  if (!tables) return;
  b.nnode = filledArray(1, nnode);
  // The inner array is made once and its pointer is copied into the table, which is right for a
  // single block: with more blocks all of them would share one row. Rows have two entries whatever
  // nnode is, so nnode may be 0, 1 or 2 but not more.
  b.ix = filledArray<int *>(1, filledArray(2, 0));
  b.iy = filledArray<int *>(1, filledArray(2, 0));
  b.iz = filledArray<int *>(1, filledArray(2, 0));
  // The second node moves to (1, 0, 0); without this both nodes would lie at (0, 0, 0).
  b.ix[0][1] = 1;
  b.value = filledArray(1, 1.0);
  b.tolerance = filledArray(1, 0.0);
  b.activatePropMin = filledArray(1, 0.0);
  b.activatePropMax = filledArray(1, 1.0);
}

// The connectivity constraint of variable 0 pasting paths before the simulation, on the classes
// c, with a reference image of one variable on the simulation grid.
void connectivityWithReference(ZARN_SIMINPUT &in, ZARN_CLASSOFVALUES *c) {
  // Starts from the constraint of usage 3, then turns the fields that tie it to the training
  // image: usage 1, the flag off, and an image of its own as the reference.
  connectivityDuringSimulation(in, c);
  ZARN_CONNECTIVITY &k = in.connectivity[0];
  k.connectivityConstraintUsage = 1;
  k.tiAsRefFlag = FALSE;
  // The image has exactly one variable, as the validation asks (two give -2096), and 5 x 4 x 1
  // nodes like the simulation grid.
  k.refConnectivityImage = ztest::newImage({5, 4, 1}, {"ref"}, 1.0);
}

// The probability constraint of variable 0 made local (usage 2 or 3) on the classes of two, its
// local pdf an image of nvar variables on the simulation grid.
void localConstraint(ZARN_SIMINPUT &in, int usage, int nvar = 2) {
  // The global constraint supplies the classes and the threshold; its globalPdf stays in the
  // record when the usage is changed to a local one below.
  globalConstraint(in, ztest::unitClasses());
  ZARN_SOFTPROBABILITY &p = in.softProbability[0];
  p.probabilityConstraintUsage = usage;
  std::vector<std::string> names;
  for (int k = 0; k < nvar; k++) names.push_back("p" + std::to_string(k));
  // The value 1.0 / nvar makes the variables sum to 1 at every node: 0.5 + 0.5 for two, 1.0 for
  // one. With nvar 1 the fault is therefore the number of variables against the two classes, not
  // the probabilities.
  p.localPdfImage = ztest::newImage({5, 4, 1}, names, 1.0 / nvar);
  // The support radius goes with usage 2 alone here; the rows of usage 3 leave it out and are
  // refused for other reasons.
  if (usage == 2) p.localPdfSupportRadius = filledArray(1, 1.0);
}

// One data point set of one point, whose variable v0 is a simulated one.
void onePointSet(ZARN_SIMINPUT &in) {
  // The count and the array are set together, since a count of 1 without its array is a refusal of
  // its own (-20).
  in.ndataPointSet = 1;
  in.dataPointSet = ztest::newPointSet(1);
}

// One row of the tables below, filled by position. The members with a default come last, so that a
// plain row stops after field, and a row that gives exportCode has to give a repair before it.
struct Case {
  const char *what;
  // Gets the input of a fresh fixture, valid until then, and breaks it. Whatever it frees it also
  // sets to NULL or replaces, because the input is released later.
  std::function<void(ZARN_SIMINPUT &)> damage;
  int code;           // of the exporter, the validation and the run
  const char *field;  // the refusal's field, as ZARNRefusalField gives it
  // Puts back what the release reads (a count of records), when the damage changed it.
  std::function<void(ZARN_SIMINPUT &)> repair = [](ZARN_SIMINPUT &) {};
  // The exporter's own code and field, where two faults lie in items the file writes in another
  // order than the validation checks them: the exporter names the first it writes.
  int exportCode = 0;
  // NULL means that the exporter names the same field as the validation, just as an exportCode of
  // 0 means the same code.
  const char *exportField = nullptr;
};

// A repair that does nothing, written out in rows that have nothing to put back but must fill that
// position to reach exportCode and exportField.
const auto keep = [](ZARN_SIMINPUT &) {};

// A name a damage takes out of its table, put back by the repair, which the release reads.
char *takenName = nullptr;

// A row with one fault builds a complete record first and then breaks one item, so that the code
// and the field can come from that item alone. Rows with two faults fix which of them is found
// first. Adding a row means giving the code, the exact text of the field, and a repair if a count
// or a name the release reads was changed.
const Case kCases[] = {
    {"probability constraint without classes", [](ZARN_SIMINPUT &in) { globalConstraint(in, nullptr); }, -1991,
     "softProbability[0].classOfValues is not set (NULL)"},
    {"connectivity constraint without classes", [](ZARN_SIMINPUT &in) { connectivityDuringSimulation(in, nullptr); },
     -2093, "connectivity[0].classOfValues is not set (NULL)"},
    {"custom pyramid without classes", [](ZARN_SIMINPUT &in) { oneLevel(in, PYRAMID_CATEGORICAL_CUSTOM); }, -3635,
     "pyramidParameters[0].classOfValues is not set (NULL)"},
    {"block data of one block without its tables", [](ZARN_SIMINPUT &in) { oneBlock(in.blockData[0], false); },
     -2941, "blockData[0].nnode is not set (NULL)"},
    {"a block without its y row",
     [](ZARN_SIMINPUT &in) {
       // The table iy itself stays and its row 0 goes. This separates the code of a missing row
       // (-2942) from that of a missing table (-2941). Setting the row to NULL after the free
       // keeps the release from freeing it twice.
       oneBlock(in.blockData[0], true);
       ZARNFree(in.blockData[0].iy[0]);
       in.blockData[0].iy[0] = nullptr;
     },
     -2942, "blockData[0].iy[0] is not set (NULL)"},
    {"a block of no node", [](ZARN_SIMINPUT &in) { oneBlock(in.blockData[0], true, 0); }, -2942,
     "blockData[0].nnode[0] is 0"},
    {"block data usage 3 without blocks", [](ZARN_SIMINPUT &in) { in.blockData[0].blockDataUsage = 3; }, -2920,
     "blockData[0].blockDataUsage is 3"},
    {"probability usage 101",
     [](ZARN_SIMINPUT &in) {
       // The classes and the pdf are in place, so the unknown usage is the one thing to refuse.
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].probabilityConstraintUsage = 101;
     },
     -1920, "softProbability[0].probabilityConstraintUsage is 101"},
    {"global probability constraint without its pdf",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       ZARNFree(in.softProbability[0].globalPdf);
       in.softProbability[0].globalPdf = nullptr;
     },
     -1995, "softProbability[0].globalPdf is not set (NULL)"},
    {"local probability constraint without its image",
     [](ZARN_SIMINPUT &in) {
       // globalConstraint sets no localPdfImage, so the change to usage 3 is enough to leave a
       // needed image missing.
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].probabilityConstraintUsage = 3;
     },
     -1996, "softProbability[0].localPdfImage is not set (NULL)"},
    {"connectivity constraint without its reference image",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       // Usage 1 with the flag off asks for a reference image, which connectivityDuringSimulation
       // does not provide.
       in.connectivity[0].connectivityConstraintUsage = 1;
       in.connectivity[0].tiAsRefFlag = FALSE;
     },
     -2099, "connectivity[0].refConnectivityImage is not set (NULL)"},
    {"probability classes of no class",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       // The arrays of the two classes are still there behind a count of 0. The repair puts the 2
       // back so that the release sees the record it was built as.
       in.softProbability[0].classOfValues->nclass = 0;
     },
     -4041, "softProbability[0].classOfValues.nclass is 0",
     [](ZARN_SIMINPUT &in) { in.softProbability[0].classOfValues->nclass = 2; }},
    {"a connectivity class of no interval",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       // The count of class 1 alone is cleared, so the field must carry the index 1; class 0
       // before it passes.
       in.connectivity[0].classOfValues->ninterval[1] = 0;
     },
     -4043, "connectivity[0].classOfValues.ninterval[1] is 0"},
    {"probability threshold type 2",
     [](ZARN_SIMINPUT &in) {
       // The comparing method is left as the fixture has it, which gives -1980. The same threshold
       // type with method 4 gives -1977 in a row further down.
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].probabilityConstraintThresholdType = 2;
     },
     -1980, "softProbability[0].probabilityConstraintThresholdType is 2"},
    {"connectivity type 5",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       in.connectivity[0].connectivityType = (ZARN_CONNECTIVITYTYPE)5;
     },
     -2092, "connectivity[0].connectivityType is 5"},
    {"connectivity usage -1", [](ZARN_SIMINPUT &in) { in.connectivity[0].connectivityConstraintUsage = -1; }, -2091,
     "connectivity[0].connectivityConstraintUsage is -1"},
    {"connectivity label without a name",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       ZARNFree(in.connectivity[0].varName);
       in.connectivity[0].varName = nullptr;
     },
     -2094, "connectivity[0].varName is not set (NULL)"},
    {"simulation type 5", [](ZARN_SIMINPUT &in) { in.simAndPathParameters->simType = 5; }, -705,
     "simAndPathParameters.simType is 5"},
    {"path type 7", [](ZARN_SIMINPUT &in) { in.simAndPathParameters->pathType = 7; }, -706,
     "simAndPathParameters.pathType is 7"},
    {"unilateral order of three entries one variable at a time",
     [](ZARN_SIMINPUT &in) {
       ZARN_SIMANDPATHPARAMETERS *p = in.simAndPathParameters;
       p->pathType = PATH_UNILATERAL;
       // With simType 0 the order needs 4 entries. The array does hold the 3 that are announced,
       // so the length is at fault and not the memory behind it.
       p->unilateralOrderLength = 3;
       p->unilateralOrder = ztest::arrayOf({1, 2, 3});
     },
     -707, "simAndPathParameters.unilateralOrderLength is 3, not 4 (simType 0)"},
    {"radius mode 100", [](ZARN_SIMINPUT &in) { in.searchNeighborhoodParameters[0].radiusMode = 100; }, -686,
     "searchNeighborhoodParameters[0].radiusMode is 100"},
    {"anisotropy mode -2", [](ZARN_SIMINPUT &in) { in.searchNeighborhoodParameters[0].anisotropyRatioMode = -2; },
     -687, "searchNeighborhoodParameters[0].anisotropyRatioMode is -2"},
    {"rescaling mode 7", [](ZARN_SIMINPUT &in) { in.rescalingMode[0] = (ZARN_RESCALINGMODE)7; }, -2130,
     "rescalingMode[0] is 7"},
    {"normalizing type 9", [](ZARN_SIMINPUT &in) { in.normalizingType = (ZARN_NORMALIZINGTYPE)9; }, -1155,
     "normalizingType is 9"},
    {"homothety usage 3", [](ZARN_SIMINPUT &in) { in.homothetyUsage = 3; }, -1701, "homothetyUsage is 3"},
    {"rotation usage -1", [](ZARN_SIMINPUT &in) { in.rotationUsage = -1; }, -1801, "rotationUsage is -1"},
    {"pyramid mode 29",
     [](ZARN_SIMINPUT &in) {
       // The level is complete before the mode is replaced, so none of the arrays of the pyramid
       // can be named instead.
       oneLevel(in, PYRAMID_CATEGORICAL_AUTO);
       in.pyramidGeneralParameters->pyramidSimulationMode = (ZARN_PYRAMIDSIMULATIONMODE)29;
     },
     -3623, "pyramidGeneralParameters.pyramidSimulationMode is 29"},
    {"pyramid type 101", [](ZARN_SIMINPUT &in) { oneLevel(in, (ZARN_PYRAMIDTYPE)101); }, -3632,
     "pyramidParameters[0].pyramidType is 101"},
    {"grid of more cells than an int counts", [](ZARN_SIMINPUT &in) { in.simImage->grid->ny = 2147483647; }, -612,
     "simImage.grid.ny is 2147483647, and nx*ny (10737418235) is above 2147483647"},
    {"no variable", [](ZARN_SIMINPUT &in) { in.nvar = 0; }, -645, "nvar is 0, not simImage.nvar (1)"},
    {"no distance thresholds",
     [](ZARN_SIMINPUT &in) {
       ZARNFree(in.distanceThreshold);
       in.distanceThreshold = nullptr;
     },
     -20, "distanceThreshold is not set (NULL)"},
    {"a mean-length rescaling without its means",
     [](ZARN_SIMINPUT &in) {
       // Distance type, mode and target length are all given, which leaves the means as the one
       // missing item. A later test removes the same array with no such rescaling in use, and
       // there the input is valid.
       in.distanceType[0] = 1;
       in.rescalingMode[0] = RESCALING_MEAN_LENGTH;
       in.rescalingTargetLength[0] = 1.0;
       ZARNFree(in.rescalingTargetMean);
       in.rescalingTargetMean = nullptr;
     },
     -20, "rescalingTargetMean is not set (NULL)"},
    {"no training image", [](ZARN_SIMINPUT &in) { in.ntrainImage = 0; }, -656, "ntrainImage is 0, below 1",
     [](ZARN_SIMINPUT &in) { in.ntrainImage = 1; }},
    {"homothety of usage 1 without its values", [](ZARN_SIMINPUT &in) { in.homothetyUsage = 1; }, -20,
     "homothetyXRatioValue is not set (NULL)"},
    {"two training images without the pdf of their choice",
     [](ZARN_SIMINPUT &in) {
       // The arrays with one entry per training image are made again with two, as the second image
       // would otherwise be read past their end. What is still missing is then the pdf that
       // chooses between the two images.
       ZARNFree(in.maxScanFraction);
       in.maxScanFraction = filledArray(2, 0.5);
       ZARNFree(in.simGridAsTiFlag);
       in.simGridAsTiFlag = filledArray<BOOLEAN>(2, FALSE);
       ZARN_IMAGE *t = filledArray(2, ZARN_IMAGE());
       // This copies the structure, so t[0] takes over the memory the old image points to. That is
       // why the old array is released below with ZARNFree alone: freeing the image's content too
       // would leave t[0] with dangling pointers.
       t[0] = in.trainImage[0];
       ztest::moveImage(&t[1], ztest::newImage({8, 6, 1}, {"v0"}, 1.0));
       ZARNFree(in.trainImage);
       in.trainImage = t;
       in.ntrainImage = 2;
     },
     -20, "pdfTrainImage is not set (NULL)"},
    {"a data image of no variable",
     [](ZARN_SIMINPUT &in) {
       in.ndataImage = 1;
       in.dataImage = filledArray(1, ZARN_IMAGE());
       ztest::moveImage(&in.dataImage[0], ztest::newImage({5, 4, 1}, {"v0"}, 1.0));
       // The image is built with one variable and then announced as having none. The repair sets
       // the count to 1 again, so that the release finds the variable that was allocated.
       in.dataImage[0].nvar = 0;
     },
     -621, "dataImage[0].nvar is 0", [](ZARN_SIMINPUT &in) { in.dataImage[0].nvar = 1; }},
    {"a mask flagged without its image", [](ZARN_SIMINPUT &in) { in.maskImageFlag = TRUE; }, -20,
     "maskImage is not set (NULL)"},
    // connectivity constraints
    {"a connectivity label name of 600 characters",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       ZARNFree(in.connectivity[0].varName);
       // At 600 characters the text has no end within the 256 bytes the check allows for a name.
       // The old name is freed first because the pointer is overwritten.
       in.connectivity[0].varName = ztest::textOf(std::string(600, 'a'));
     },
     -2094, "connectivity[0].varName is not ended within 256 bytes"},
    {"a connectivity reference image while the training image is the reference",
     [](ZARN_SIMINPUT &in) {
       connectivityWithReference(in, ztest::unitClasses());
       // Both references are now given at once. The refusal names the image as the superfluous
       // item and quotes the flag.
       in.connectivity[0].tiAsRefFlag = TRUE;
     },
     -2098, "connectivity[0].refConnectivityImage is set, while tiAsRefFlag is 1"},
    {"a connectivity set during the simulation with a reference image",
     [](ZARN_SIMINPUT &in) {
       connectivityWithReference(in, ztest::unitClasses());
       // Usage 3 takes the training image as its reference, so the field named is the flag that is
       // off, not the image that is set.
       in.connectivity[0].connectivityConstraintUsage = 3;
     },
     -2097, "connectivity[0].tiAsRefFlag is 0, with connectivityConstraintUsage 3"},
    {"a connectivity reference image of two variables",
     [](ZARN_SIMINPUT &in) {
       connectivityWithReference(in, ztest::unitClasses());
       // Two calls are needed: ZARNFreeImage releases what the image holds and ZARNFree the
       // structure itself, before the pointer gets the new image.
       ZARNFreeImage(in.connectivity[0].refConnectivityImage);
       ZARNFree(in.connectivity[0].refConnectivityImage);
       in.connectivity[0].refConnectivityImage = ztest::newImage({5, 4, 1}, {"a", "b"}, 1.0);
     },
     -2096, "connectivity[0].refConnectivityImage.nvar is 2, not 1"},
    {"a connectivity reference image of no variable",
     [](ZARN_SIMINPUT &in) {
       connectivityWithReference(in, ztest::unitClasses());
       // A count of 0 is caught by the check that any image gets (-621), before the check that a
       // reference image has exactly one variable (-2096), though 0 would fail that one as well.
       in.connectivity[0].refConnectivityImage->nvar = 0;
     },
     -621, "connectivity[0].refConnectivityImage.nvar is 0",
     [](ZARN_SIMINPUT &in) { in.connectivity[0].refConnectivityImage->nvar = 1; }},
    {"a connectivity deactivation distance of -1",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       in.connectivity[0].deactivationDistance = -1.0;
     },
     -2100, "connectivity[0].deactivationDistance is -1"},
    {"a connectivity threshold of -1",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       in.connectivity[0].threshold = -1.0;
     },
     -2101, "connectivity[0].threshold is -1, below 1e-06"},
    {"connectivity classes with overlapping intervals",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       // The unit classes are [0, 1[ and [1, 2[. Lowering the bound of the second from 1 to 0.5
       // makes them share [0.5, 1[, and the message names the interval that was there first.
       in.connectivity[0].classOfValues->intervalInf[1][0] = 0.5;
     },
     -4046, "connectivity[0].classOfValues.intervalInf[1][0] is 0.5: [0.5, 2[ overlaps [0, 1[, interval 0 of class 0"},
    // probability constraints
    {"a global probability constraint compared by method 4 with a dynamic threshold",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       // The dynamic threshold also lacks its parameters here, which alone would give -1999. The
       // expected -1977 shows that the pairing of method and threshold type is checked before the
       // parameters.
       in.softProbability[0].comparingPdfMethod = 4;
       in.softProbability[0].probabilityConstraintThresholdType = 1;
     },
     -1977, "softProbability[0].probabilityConstraintThresholdType is 1, with comparingPdfMethod 4"},
    {"a global probability constraint compared by method 4 with threshold type 2",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].comparingPdfMethod = 4;
       // Type 2 is no known threshold type, yet with method 4 the refusal is -1977 and not -1980:
       // the method is looked at first.
       in.softProbability[0].probabilityConstraintThresholdType = 2;
     },
     -1977, "softProbability[0].probabilityConstraintThresholdType is 2, with comparingPdfMethod 4"},
    {"a dynamic threshold without its parameters",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].probabilityConstraintThresholdType = 1;
     },
     -1999, "softProbability[0].dynamicThresholdParameters is not set (NULL)"},
    {"a dynamic threshold of a negative first parameter",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].probabilityConstraintThresholdType = 1;
       // Of the seven parameters the first alone is negative, so the index 0 in the field is
       // certain.
       in.softProbability[0].dynamicThresholdParameters = ztest::arrayOf<real>({-1, 1, 2, 1, 1, 1, 1});
     },
     -1985, "softProbability[0].dynamicThresholdParameters[0] is -1"},
    {"comparing pdf method 6",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].comparingPdfMethod = 6;
     },
     -1971, "softProbability[0].comparingPdfMethod is 6"},
    {"a global pdf summing to 0.6",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       // The entries become 0.1 and 0.5. Both are valid probabilities, so the sum of 0.6 is what
       // gets refused.
       in.softProbability[0].globalPdf[0] = 0.1;
     },
     -1933, "softProbability[0].globalPdf sums to 0.6, not 1"},
    {"a global pdf of a negative probability",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       // The entries now sum to 0.5 - 0.5 = 0, which is wrong too, but the sign of an entry is
       // checked before the sum and gives -1931.
       in.softProbability[0].globalPdf[1] = -0.5;
     },
     -1931, "softProbability[0].globalPdf[1] is -0.5"},
    {"a constant threshold of -1",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].constantThreshold = -1.0;
     },
     -1981, "softProbability[0].constantThreshold is -1, below 1e-06"},
    {"a probability deactivation distance of -1",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       in.softProbability[0].deactivationDistance = -1.0;
     },
     -1975, "softProbability[0].deactivationDistance is -1"},
    {"a local pdf of one variable for two classes", [](ZARN_SIMINPUT &in) { localConstraint(in, 3, 1); }, -1941,
     "softProbability[0].localPdfImage.nvar is 1, not classOfValues.nclass (2)"},
    {"rejection mode 2",
     [](ZARN_SIMINPUT &in) {
       // The default of two variables fits the two classes, so the local pdf passes and the
       // rejection mode is reached.
       localConstraint(in, 3);
       in.softProbability[0].rejectionMode = 2;
     },
     -1973, "softProbability[0].rejectionMode is 2"},
    {"a local pdf using support without its radius",
     [](ZARN_SIMINPUT &in) {
       localConstraint(in, 2);
       // localConstraint has set the radius for usage 2; it is taken away again to leave that
       // single gap.
       ZARNFree(in.softProbability[0].localPdfSupportRadius);
       in.softProbability[0].localPdfSupportRadius = nullptr;
     },
     -1997, "softProbability[0].localPdfSupportRadius is not set (NULL)"},
    {"local current pdf computation 3",
     [](ZARN_SIMINPUT &in) {
       localConstraint(in, 2);
       in.softProbability[0].localCurrentPdfComputation = 3;
     },
     -1961, "softProbability[0].localCurrentPdfComputation is 3"},
    {"probability classes of an empty interval",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       // Class 0 goes from [0, 1[ to [0, 0[. The upper bound is not part of an interval, so equal
       // bounds hold no value and are refused.
       in.softProbability[0].classOfValues->intervalSup[0][0] = 0.0;
     },
     -4045, "softProbability[0].classOfValues.intervalInf[0][0] is 0, not below intervalSup[0][0] (0)"},
    {"probability classes without their interval counts",
     [](ZARN_SIMINPUT &in) {
       globalConstraint(in, ztest::unitClasses());
       ZARNFree(in.softProbability[0].classOfValues->ninterval);
       in.softProbability[0].classOfValues->ninterval = nullptr;
     },
     -4047, "softProbability[0].classOfValues.ninterval is not set (NULL)"},
    // block data
    {"a block of tolerance -1",
     [](ZARN_SIMINPUT &in) {
       oneBlock(in.blockData[0], true);
       in.blockData[0].tolerance[0] = -1.0;
     },
     -2954, "blockData[0].tolerance[0] is -1"},
    {"a block activated above its largest proportion",
     [](ZARN_SIMINPUT &in) {
       oneBlock(in.blockData[0], true);
       // 0.8 and 0.2 are both proportions between 0 and 1; their order is what is wrong.
       in.blockData[0].activatePropMin[0] = 0.8;
       in.blockData[0].activatePropMax[0] = 0.2;
     },
     -2953, "blockData[0].activatePropMin[0] is 0.8, above activatePropMax[0] (0.2)"},
    {"block data of no block",
     [](ZARN_SIMINPUT &in) {
       oneBlock(in.blockData[0], true);
       // The tables stay allocated, so the code -2941 comes from the count here, while an earlier
       // row gets it from a missing table. The repair to 1 lets the release reach the rows of the
       // block.
       in.blockData[0].nblock = 0;
     },
     -2941, "blockData[0].nblock is 0", [](ZARN_SIMINPUT &in) { in.blockData[0].nblock = 1; }},
    // images, point sets and their counts
    {"ndataImage -1", [](ZARN_SIMINPUT &in) { in.ndataImage = -1; }, -634, "ndataImage is -1, below 0",
     [](ZARN_SIMINPUT &in) { in.ndataImage = 0; }},
    {"ndataImage -1 with data in the simulation image",
     [](ZARN_SIMINPUT &in) {
       // A value at node 3 makes the simulation image carry data of its own. The negative count
       // must be refused just as in the row before, with the same code and field.
       in.simImage->var[3] = 1.0;
       in.ndataImage = -1;
     },
     -634, "ndataImage is -1, below 0", [](ZARN_SIMINPUT &in) { in.ndataImage = 0; }},
    {"ndataPointSet -1", [](ZARN_SIMINPUT &in) { in.ndataPointSet = -1; }, -635, "ndataPointSet is -1, below 0",
     [](ZARN_SIMINPUT &in) { in.ndataPointSet = 0; }},
    {"ndataImageInPyramid -1", [](ZARN_SIMINPUT &in) { in.ndataImageInPyramid = -1; }, -636,
     "ndataImageInPyramid is -1, below 0", [](ZARN_SIMINPUT &in) { in.ndataImageInPyramid = 0; }},
    {"ndataPointSetInPyramid -1", [](ZARN_SIMINPUT &in) { in.ndataPointSetInPyramid = -1; }, -637,
     "ndataPointSetInPyramid is -1, below 0", [](ZARN_SIMINPUT &in) { in.ndataPointSetInPyramid = 0; }},
    {"a data point set of -1 points",
     [](ZARN_SIMINPUT &in) {
       onePointSet(in);
       // The set keeps its memory for one point, and the repair gives that count back for the
       // release.
       in.dataPointSet[0].npoint = -1;
     },
     -630, "dataPointSet[0].npoint is -1", [](ZARN_SIMINPUT &in) { in.dataPointSet[0].npoint = 1; }},
    {"a data image holding a NaN",
     [](ZARN_SIMINPUT &in) {
       in.ndataImage = 1;
       in.dataImage = filledArray(1, ZARN_IMAGE());
       ztest::moveImage(&in.dataImage[0], ztest::newImage({5, 4, 1}, {"v0"}, 1.0));
       // The index in the field is that of the node holding the NaN; the other values of the image
       // are 1.0 and pass.
       in.dataImage[0].var[2] = NAN;
     },
     -627, "dataImage[0].var[2] is nan"},
    {"a simulation variable name without room for the suffixes",
     [](ZARN_SIMINPUT &in) { snprintf(in.simImage->varName[0], 256, "%s", std::string(250, 'v').c_str()); },
     -623, "simImage.varName[0] is 250 characters long, above 245"},
    {"a simulation variable without a name",
     [](ZARN_SIMINPUT &in) {
       // The pointer is moved aside, not freed, so that the repair can return the very same name.
       // The two lambdas share no scope, hence the variable outside the table.
       takenName = in.simImage->varName[0];
       in.simImage->varName[0] = nullptr;
     },
     -625, "simImage.varName[0] is not set (NULL)", [](ZARN_SIMINPUT &in) { in.simImage->varName[0] = takenName; }},
    {"nrealization -1", [](ZARN_SIMINPUT &in) { in.nrealization = -1; }, -679, "nrealization is -1, below 0"},
    {"one data image counted without its array", [](ZARN_SIMINPUT &in) { in.ndataImage = 1; }, -20,
     "dataImage is not set (NULL)", [](ZARN_SIMINPUT &in) { in.ndataImage = 0; }},
    {"one data point set counted without its array", [](ZARN_SIMINPUT &in) { in.ndataPointSet = 1; }, -20,
     "dataPointSet is not set (NULL)", [](ZARN_SIMINPUT &in) { in.ndataPointSet = 0; }},
    {"one data image in the pyramid counted without its array, with a level",
     [](ZARN_SIMINPUT &in) {
       oneLevel(in, PYRAMID_CATEGORICAL_AUTO);
       in.ndataImageInPyramid = 1;
     },
     -20, "dataImageInPyramid is not set (NULL)", [](ZARN_SIMINPUT &in) { in.ndataImageInPyramid = 0; }},
    // the per-variable sub-records
    {"no probability constraints",
     [](ZARN_SIMINPUT &in) {
       ZARNFree(in.softProbability);
       in.softProbability = nullptr;
     },
     -20, "softProbability is not set (NULL)"},
    {"no connectivity constraints",
     [](ZARN_SIMINPUT &in) {
       ZARNFree(in.connectivity);
       in.connectivity = nullptr;
     },
     -20, "connectivity is not set (NULL)"},
    {"no block data",
     [](ZARN_SIMINPUT &in) {
       ZARNFree(in.blockData);
       in.blockData = nullptr;
     },
     -20, "blockData is not set (NULL)"},
    // keywords of the input
    {"a range extension of 20", [](ZARN_SIMINPUT &in) { in.trainValueRangeExtensionMax = 20.0; }, -1151,
     "trainValueRangeExtensionMax is 20, above 10"},
    {"a range extension of 20, normalizing type 9",
     [](ZARN_SIMINPUT &in) {
       // Two faults at once: the range extension is checked before the normalizing type, by the
       // exporter as by the validation, so -1151 wins over -1155.
       in.trainValueRangeExtensionMax = 20.0;
       in.normalizingType = (ZARN_NORMALIZINGTYPE)9;
     },
     -1151, "trainValueRangeExtensionMax is 20, above 10"},
    {"a homothety ratio along y given by an absent image",
     [](ZARN_SIMINPUT &in) {
       in.homothetyUsage = 1;
       // The ratio along x is given as a value so that the check gets past it and comes to y,
       // which is announced as an image that is not there.
       in.homothetyXRatioValue = filledArray(1, 1.0);
       in.homothetyYRatioImageFlag = TRUE;
     },
     -20, "homothetyYRatioImage is not set (NULL)"},
    {"a rotation of usage 2 without its plunge values",
     [](ZARN_SIMINPUT &in) {
       in.rotationUsage = 2;
       // Azimuth and dip get two values each, for usage 2, which leaves the plunge as the first
       // array missing.
       in.rotationAzimuthValue = filledArray(2, 0.0);
       in.rotationDipValue = filledArray(2, 0.0);
     },
     -20, "rotationPlungeValue is not set (NULL)"},
    // two faults in different items: the first in the validation's order is the one named, the exporter
    // naming the first it writes where the file holds their items in the other order
    {"no variable, no distance thresholds",
     [](ZARN_SIMINPUT &in) {
       in.nvar = 0;
       ZARNFree(in.distanceThreshold);
       in.distanceThreshold = nullptr;
     },
     -645, "nvar is 0, not simImage.nvar (1)", [](ZARN_SIMINPUT &in) { in.nvar = 1; }},
    // the training images are written before the mask, which the validation checks first
    {"a mask flagged without its image, a training image of more values than nodes",
     [](ZARN_SIMINPUT &in) {
       in.maskImageFlag = TRUE;
       // The training image is 8 x 6 x 1 with one variable, so 48 values are right and 7 is not.
       // The exporter comes to the image first and answers -625, the validation comes to the mask
       // first and answers -20; the repair restores 48.
       in.trainImage[0].nxyzv = 7;
     },
     -20, "maskImage is not set (NULL)", [](ZARN_SIMINPUT &in) { in.trainImage[0].nxyzv = 48; }, -625,
     "trainImage[0].nxyzv is 7, not nx*ny*nz*nvar (48)"},
    {"normalizing type 9, no distance thresholds",
     [](ZARN_SIMINPUT &in) {
       in.normalizingType = (ZARN_NORMALIZINGTYPE)9;
       ZARNFree(in.distanceThreshold);
       in.distanceThreshold = nullptr;
     },
     -1155, "normalizingType is 9"},
    {"no distance types, radius mode 100",
     [](ZARN_SIMINPUT &in) {
       ZARNFree(in.distanceType);
       in.distanceType = nullptr;
       // The missing distance types are named by exporter and validation alike, so both come to
       // them before the search neighborhood.
       in.searchNeighborhoodParameters[0].radiusMode = 100;
     },
     -20, "distanceType is not set (NULL)"},
    // the path is written before the distance thresholds, which the validation checks first
    {"simulation type 5, no distance thresholds",
     [](ZARN_SIMINPUT &in) {
       // The two sides disagree here: the validation gives -20 for the thresholds, the exporter
       // -705 for the path. The row therefore fills exportCode and exportField, with keep in the
       // place of the repair.
       in.simAndPathParameters->simType = 5;
       ZARNFree(in.distanceThreshold);
       in.distanceThreshold = nullptr;
     },
     -20, "distanceThreshold is not set (NULL)", keep, -705, "simAndPathParameters.simType is 5"},
    {"homothety usage 3, rotation usage -1",
     [](ZARN_SIMINPUT &in) {
       in.homothetyUsage = 3;
       in.rotationUsage = -1;
     },
     -1701, "homothetyUsage is 3"},
    {"rescaling mode 7, path type 7",
     [](ZARN_SIMINPUT &in) {
       in.rescalingMode[0] = (ZARN_RESCALINGMODE)7;
       in.simAndPathParameters->pathType = 7;
     },
     -2130, "rescalingMode[0] is 7"},
    {"probability usage 101, connectivity usage -1",
     [](ZARN_SIMINPUT &in) {
       // The usages are set on records without classes. The codes for missing classes do not
       // appear, as an unknown usage is refused before the classes are looked at.
       in.softProbability[0].probabilityConstraintUsage = 101;
       in.connectivity[0].connectivityConstraintUsage = -1;
     },
     -1920, "softProbability[0].probabilityConstraintUsage is 101"},
    {"connectivity type 5, a block data usage 3",
     [](ZARN_SIMINPUT &in) {
       connectivityDuringSimulation(in, ztest::unitClasses());
       in.connectivity[0].connectivityType = (ZARN_CONNECTIVITYTYPE)5;
       in.blockData[0].blockDataUsage = 3;
     },
     -2092, "connectivity[0].connectivityType is 5"},
    {"block data usage 3, pyramid type 101",
     [](ZARN_SIMINPUT &in) {
       // The block data is refused before the pyramid, whose level is complete but for its type.
       in.blockData[0].blockDataUsage = 3;
       oneLevel(in, (ZARN_PYRAMIDTYPE)101);
     },
     -2920, "blockData[0].blockDataUsage is 3"},
    {"no training image, no variable",
     [](ZARN_SIMINPUT &in) {
       in.ntrainImage = 0;
       in.nvar = 0;
     },
     -645, "nvar is 0, not simImage.nvar (1)",
     [](ZARN_SIMINPUT &in) {
       // Both counts were changed, so both go back, although the refusal names nvar alone.
       in.ntrainImage = 1;
       in.nvar = 1;
     }},
};

// Each input is refused with the validation's code before a file is opened, the field named, and
// the run refuses it with the same code and field.
TEST(SimInputExport, AnItemTheReaderWouldRefuseIsRefusedWithTheValidationsCodeAndNamed) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    // Every row gets its own fixture, so no damage reaches the next row. The fixture is destroyed
    // at the end of the loop body, after the repair has run.
    ztest::SimInputFixture f;
    c.damage(f.in);
    ztest::TempFolder dir("export_refused");
    const int exportCode = c.exportCode != 0 ? c.exportCode : c.code;
    EXPECT_EQ(ZARNExportSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), exportCode);
    // An empty folder is the proof that the refusal came before the first file was opened; a file
    // begun and then given up would show here.
    EXPECT_TRUE(dir.files().empty());
    // The field has to be read before the validation runs, because the validation leaves its own
    // refusal, which in some rows is a different one.
    EXPECT_EQ(ztest::refusalField(exportCode), c.exportField != nullptr ? c.exportField : c.field);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    // The start value 1 is neither success (0) nor one of the codes, which are negative, so a
    // validation that does not set it fails the comparison.
    int error = 1;
    // The return value is 0 even for a refused input; the verdict is in error.
    EXPECT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
    EXPECT_EQ(error, c.code) << ZARNGetErrorMessage(-error);
    EXPECT_EQ(ztest::refusalField(c.code), c.field);
    // The run gets the input as export and validation left it and must come to the same refusal.
    // Its field is read once more below for that reason.
    EXPECT_EQ(ztest::runOnOneThread(&f.in), c.code);
    EXPECT_EQ(ztest::refusalField(c.code), c.field);
    // This has to stay the last step, as the calls above need the damage. They are checked with
    // EXPECT and not ASSERT: a failed ASSERT would leave the test before the repair, and the
    // release would meet the damaged counts.
    c.repair(f.in);
  }
}

// A name the file's reader takes as one word only is what the file cannot hold and no validation
// checks: the exporter alone refuses it, with the reader's code, the field named; the validation
// passes the input.
TEST(SimInputExport, ANameTheReaderCannotTakeIsTheExportersOwnRefusal) {
  // These rows leave repair, exportCode and exportField at their defaults: the names are replaced
  // or changed in place, so the release finds them as usual.
  const Case cases[] = {
      {"a simulation variable named with a blank",
       [](ZARN_SIMINPUT &in) { snprintf(in.simImage->varName[0], 256, "v 0"); }, -788,
       "simImage.varName[0] is \"v 0\", not one word"},
      {"a connectivity label named as a comment",
       [](ZARN_SIMINPUT &in) {
         connectivityDuringSimulation(in, ztest::unitClasses());
         ZARNFree(in.connectivity[0].varName);
         // The name holds no blank, so it is one word by its look, but it begins like a comment of
         // the file, and a reader skipping comments would not see it.
         in.connectivity[0].varName = ztest::textOf("//label");
       },
       -2112, "connectivity[0].varName is \"//label\", not one word"},
      {"a connectivity reference variable of an empty name",
       [](ZARN_SIMINPUT &in) {
         connectivityWithReference(in, ztest::unitClasses());
         // Writing the terminator into the first byte keeps the name allocated: it is present but
         // has no character, which is not the same fault as a name that is NULL.
         in.connectivity[0].refConnectivityImage->varName[0][0] = '\0';
       },
       -2116, "connectivity[0].refConnectivityImage.varName[0] is \"\", not one word"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ztest::SimInputFixture f;
    c.damage(f.in);
    ztest::TempFolder dir("export_not_a_word");
    EXPECT_EQ(ZARNExportSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), c.code);
    EXPECT_TRUE(dir.files().empty());
    // Read before the validation below, which passes the input and so may not leave this refusal
    // in place.
    EXPECT_EQ(ztest::refusalField(c.code), c.field);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    int error = 1;
    EXPECT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
    // Here 0 is expected, unlike in the table above. As error starts at 1, the 0 must have been
    // written by the validation.
    EXPECT_EQ(error, 0) << ZARNGetErrorMessage(-error);
  }
}

// The exporter checks a constraint by the validation's check of it and leaves it as it is: a
// global pdf a little off 1 is written as the record holds it, and renormalised by the
// validation alone.
TEST(SimInputExport, AGlobalPdfIsCheckedNotCompletedByTheExport) {
  ztest::SimInputFixture f;
  globalConstraint(f.in, ztest::unitClasses());
  // The sum becomes 0.5 + 0.496 = 0.996. That is near enough to 1 for the check to pass it, but
  // far enough for a renormalisation to show in both entries.
  f.in.softProbability[0].globalPdf[1] = 0.496;
  ztest::TempFolder dir("export_pdf");
  ASSERT_EQ(ZARNExportSimInput(&f.in, dir.path.c_str(), "run", "\n", 0), 0);
  // Exact comparison is meant: the export must not have touched either entry, not even by
  // rounding.
  EXPECT_EQ(f.in.softProbability[0].globalPdf[0], 0.5);
  EXPECT_EQ(f.in.softProbability[0].globalPdf[1], 0.496);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 1;
  ASSERT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
  ASSERT_EQ(error, 0);
  // The factor is 1 / 0.996, about 1.004, which gives about 0.502 and 0.498. The expected values
  // are made by multiplying with this factor and not by dividing by the sum, since the two may
  // differ in the last bit and the comparisons are exact.
  const real r = 1.0 / (0.5 + 0.496);
  EXPECT_EQ(f.in.softProbability[0].globalPdf[0], 0.5 * r);
  EXPECT_EQ(f.in.softProbability[0].globalPdf[1], 0.496 * r);
}

// The means of the rescaling are read by the mean-length rescaling alone: an input that uses it
// nowhere is valid without them, and exported.
TEST(SimInputExport, MeansNoRescalingReadsMayBeAbsent) {
  ztest::SimInputFixture f;
  // The array is freed and set to NULL, as in the table row that expects -20; what differs is that
  // no variable asks for the mean-length rescaling here.
  ZARNFree(f.in.rescalingTargetMean);
  f.in.rescalingTargetMean = nullptr;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int error = 1;
  EXPECT_EQ(ZARNValidateSimInput(&f.in, &pm, nullptr, &error), 0);
  EXPECT_EQ(error, 0);
  ztest::TempFolder dir("export_no_means");
  EXPECT_EQ(ZARNExportSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), 0);
  // The return value of 0 is backed by files being there, so an export that quietly wrote nothing
  // would fail.
  EXPECT_FALSE(dir.files().empty());
}

// An export clears the field of an earlier refusal: a valid input leaves none to ask for.
TEST(SimInputExport, AnExportThatWritesLeavesNoRefusal) {
  ztest::SimInputFixture f;
  f.in.nvar = 0;
  ztest::TempFolder refused("export_refused");
  // This refusal is provoked on purpose, so that there is a field on record for the next export to
  // clear.
  EXPECT_EQ(ZARNExportSimInput(&f.in, refused.path.c_str(), "run", "\n", 1), -645);
  f.in.nvar = 1;
  ztest::TempFolder dir("export_written");
  // The same input, with its count put right, goes to another folder and is written in full.
  EXPECT_EQ(ZARNExportSimInput(&f.in, dir.path.c_str(), "run", "\n", 1), 0);
  char text[64];
  // The code asked for is that of the first export. A result of 0 means that no field is held for
  // it any more.
  EXPECT_EQ(ZARNRefusalField(-645, text, sizeof text), 0);
}

// Flags the run reads as set when not 0 (a relative distance flag of 2) are written 1, and output
// flags of the levels left out as 0, which the reader takes: the file reads back.
TEST(SimInputExport, FlagsAreWrittenAsTheReaderTakesThem) {
  ztest::SimInputFixture f;
  // 2 counts as set for the run but differs from TRUE, so a flag copied to the file as it stands
  // would show up in what is read back.
  f.in.relativeDistanceFlag[0] = 2;
  f.in.distanceType[0] = 1;
  oneLevel(f.in, PYRAMID_CONTINUOUS);
  // oneLevel has given the level an output flag; removing the array makes the exporter supply the
  // 0 by itself.
  ZARNFree(f.in.pyramidParameters[0].outputLevelFlag);
  f.in.pyramidParameters[0].outputLevelFlag = nullptr;
  ztest::TempFolder dir("export_flags");
  ASSERT_EQ(ZARNExportSimInput(&f.in, dir.path.c_str(), "run", "\n", 0), 0);
  ZARN_SIMINPUT *back = nullptr;
  {
    // The import is given a bare file name, so it has to run from inside the folder of the export.
    // The braces end the stay there as soon as the import is done.
    ztest::WorkingDir here(dir.path);
    // ASSERT is needed, as back stays NULL after a failed import and is read just below.
    ASSERT_EQ(ZARNImportSimInput("run.in", &back), 0);
  }
  EXPECT_EQ(back->relativeDistanceFlag[0], TRUE);
  // The array was NULL on the way out but must exist on the way in, since the file held a flag for
  // the level. The check stops the test before the next line reads through the pointer.
  ASSERT_NE(back->pyramidParameters[0].outputLevelFlag, nullptr);
  EXPECT_EQ(back->pyramidParameters[0].outputLevelFlag[0], FALSE);
  // The imported input belongs to the test. Its content goes first and the structure after it; in
  // the other order the content could no longer be reached.
  ZARNFreeSimInput(back);
  ZARNFree(back);
}

}  // namespace
