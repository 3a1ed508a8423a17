// Connectivity constraint: the text block, conversion with the reference image, validation,
// prints, and the integration of labelled data images and point sets.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "siminput/zarn_siminput.h"
#include "refusal_field.hpp"
#include "siminput_test_util.hpp"
#include "test_images.hpp"

using ztest::printed;
using ztest::TextFile;

namespace {

using ConnAscii = ztest::Owned<ZARN_CONNECTIVITYASCII, ZARNInitConnectivityASCII, ZARNFreeConnectivityASCII>;
using Conn = ztest::Owned<ZARN_CONNECTIVITY, ZARNInitConnectivity, ZARNFreeConnectivity>;
using Image = ztest::Owned<ZARN_IMAGE, ZARNInitImage, ZARNFreeImage>;
using PointSet = ztest::Owned<ZARN_POINTSET, ZARNInitPointSet, ZARNFreePointSet>;

// Used both to fill simulated variables before integration and to mark gaps in data. The tests
// compare it with EXPECT_EQ, so it has to be an ordinary number that equals itself, not a NaN.
const real M = ZARN_MISSING_VALUE;

// The text goes through a real FILE because the reader takes a stream. The stream ends with this
// function, so whatever the tests inspect afterwards has to be held by the record itself.
int readText(ZARN_CONNECTIVITYASCII *c, const std::string &text) {
  TextFile t(text);
  return ZARNReadConnectivityASCII(c, t.f);
}

// One class [0, 1[ and the label variable "lab".
const std::string kHead = " CONNECT_FACE 1 1 0 1 lab ";

// Each usage takes a different tail after the common head. The head carries a space at both ends,
// so "2" + kHead + "_TI_" reads as "2 CONNECT_FACE 1 1 0 1 lab _TI_".
TEST(ConnectivityASCII, ReadsEachUsage) {
  {
    ConnAscii a;
    // Usage 0 ends the block at once: the words after it cause no error and no classes are
    // allocated.
    ASSERT_EQ(readText(a.get(), "0 rest ignored"), 0);
    EXPECT_EQ(a->classOfValues, nullptr);
  }
  {
    ConnAscii a;
    // The numbers mean two classes of one interval each: "2", then "1 0 1" for [0, 1[ and "1 1 2"
    // for [1, 2[. The comment and the line break between items are skipped like blanks.
    ASSERT_EQ(readText(a.get(), "1 CONNECT_FACE_EDGE 2 1 0 1 1 1 2 // classes\n lab ref.txt facies"), 0);
    EXPECT_EQ(a->connectivityType, CONNECT_FACE_EDGE);
    EXPECT_EQ(a->classOfValues->nclass, 2);
    EXPECT_STREQ(a->varName, "lab");
    EXPECT_STREQ(a->refConnectivityImageFileName, "ref.txt");
    EXPECT_STREQ(a->refConnectivityVarName, "facies");
  }
  {
    ConnAscii a;
    // The image name _TI_ closes the block, so no variable name is looked for and the trailing
    // words stay in the stream. With a file name in its place, a missing variable name would give
    // -2116.
    ASSERT_EQ(readText(a.get(), "2" + kHead + "_TI_ never read"), 0);
    EXPECT_STREQ(a->refConnectivityImageFileName, "_TI_");
    EXPECT_EQ(a->refConnectivityVarName, nullptr);
  }
  {
    ConnAscii a;
    // Usage 3 reads two numbers where usages 1 and 2 read an image name, which is why the file
    // name stays NULL here.
    ASSERT_EQ(readText(a.get(), "3 CONNECT_FACE_EDGE_CORNER 1 1 0 1 lab 1.5 0.25"), 0);
    EXPECT_EQ(a->connectivityType, CONNECT_FACE_EDGE_CORNER);
    EXPECT_EQ(a->deactivationDistance, 1.5);
    EXPECT_EQ(a->threshold, 0.25);
    EXPECT_EQ(a->refConnectivityImageFileName, nullptr);
  }
  // Reading does not refuse a usage outside the known ones. It returns 0 and leaves the distance
  // at 0 although 1.5 follows in the text; the refusal, -2091, comes from validation.
  for (const char *usage : {"5", "-1"}) {
    ConnAscii a;
    ASSERT_EQ(readText(a.get(), usage + kHead + "1.5 0.25"), 0) << usage;
    EXPECT_EQ(a->deactivationDistance, 0.0);
  }
}

// Every partial read is released by the record's Free (sanitizer build).
TEST(ConnectivityASCII, ReadingErrorsGiveTheCodeOfTheItem) {
  // These lengths sit on both sides of the limits. A name of 255 characters passes, so the error
  // moves on to the next missing item (-2114), while 256 characters give -2113. For the file name,
  // 511 passes and 512 gives -2115.
  const std::string n255(255, 'v'), n256(256, 'v'), f511(511, 'f'), f512(512, 'f');
  // Each text stops or goes wrong at one item, and the code tells which one. The class codes -4035
  // and -4038 come through unchanged rather than being turned into a connectivity code.
  const struct {
    std::string text;
    int code;
  } cases[] = {
      {"", -2110},
      {"u", -2110},
      {"1", -2111},
      {"1 CONNECT_FACES", -2111},
      {"1 connect_face", -2111},
      {"1 CONNECT_FACE_EDGE_CORNERS", -2111},
      {"1 " + std::string(200, 'C'), -2111},
      {"1 CONNECT_FACE", -4035},
      {"1 CONNECT_FACE 1 1 0", -4038},
      {"1 CONNECT_FACE 1 1 0 1", -2112},
      {"1 CONNECT_FACE 1 1 0 1 " + n256, -2113},
      {"1 CONNECT_FACE 1 1 0 1 " + n255, -2114},
      {"1" + kHead, -2114},
      {"1" + kHead + f512, -2115},
      {"1" + kHead + f511, -2116},
      {"2" + kHead + "ref.txt", -2116},
      {"2" + kHead + "ref.txt " + n256, -2117},
      {"2" + kHead + "ref.txt " + n255, 0},
      {"3" + kHead, -2118},
      {"3" + kHead + "x", -2118},
      {"3" + kHead + "1.5", -2119},
      {"3" + kHead + "1.5 /* no threshold */", -2119},
  };
  for (const auto &k : cases) {
    ConnAscii a;
    // The text is cut to 60 characters in the failure message because some cases hold names of
    // several hundred characters.
    EXPECT_EQ(readText(a.get(), k.text), k.code) << '"' << k.text.substr(0, 60) << '"';
  }
}

// A grid-text image file of nx x 1 x 1 nodes with the named variables and node-major values.
std::string imageFile(int nx, const std::vector<std::string> &names, const std::vector<real> &values) {
  // The header is the node counts, the number of variables and one name per line. At least one
  // name is needed, since the loop below divides by the number of names.
  std::string s = std::to_string(nx) + " 1 1\n" + std::to_string(names.size()) + "\n";
  for (const auto &n : names) s += n + "\n";
  // A line ends after the last variable of a node. With two names, the values 1, 10, 2, 20 become
  // the pairs "1 10" and "2 20" on two lines, written with six decimals.
  for (size_t i = 0; i < values.size(); i++) s += std::to_string(values[i]) + ((i + 1) % names.size() ? " " : "\n");
  return s;
}

// Reading has to succeed; the code returned is that of the conversion alone. The text record is
// freed on return, so the converted record must not depend on its strings or classes.
int convert(ZARN_CONNECTIVITY *c, const std::string &text) {
  ConnAscii a;
  EXPECT_EQ(readText(a.get(), text), 0) << text;
  return ZARNConnectivityASCIIToConnectivity(a.get(), c);
}

// The verdict travels in the error argument, apart from the function's return value, which is
// handed out on request. Starting from 12345 shows up a validator that leaves the error unwritten,
// as it could not then pass for 0.
int validate(ZARN_CONNECTIVITY *c, int *ret = NULL) {
  int error = 12345;
  int r = ZARNValidateConnectivity(c, &error);
  if (ret != NULL) *ret = r;
  return error;
}

TEST(Connectivity, ConversionOfTheTrainingImageReference) {
  // Two texts lead to the same state: usage 3, which has no image name at all, and usage 1 with
  // _TI_. Both set the flag and load no image, a pairing that validation requires.
  for (const char *text : {"3 CONNECT_FACE 1 1 0 1 lab 1.5 0.25", "1 CONNECT_FACE 1 1 0 1 lab _TI_"}) {
    Conn c;
    ASSERT_EQ(convert(c.get(), text), 0);
    EXPECT_TRUE(c->tiAsRefFlag);
    EXPECT_EQ(c->refConnectivityImage, nullptr);
    EXPECT_STREQ(c->varName, "lab");
    EXPECT_EQ(c->classOfValues->intervalSup[0][0], 1.0);
    EXPECT_EQ(validate(c.get()), 0) << text;
  }
  Conn c;
  ASSERT_EQ(convert(c.get(), "3 CONNECT_FACE 1 1 0 1 lab 1.5 0.25"), 0);
  EXPECT_EQ(c->deactivationDistance, 1.5);
  EXPECT_EQ(c->threshold, 0.25);
}

TEST(Connectivity, ConversionLoadsOneVariableOfTheReferenceImage) {
  ztest::ScratchDir dir;
  // Values are listed node by node, so "a" is 1, 2, 3 and "facies" is 10, 20, 30. The conversion
  // has to pick out every second number and drop the other variable.
  const std::string two = dir.write("two.txt", imageFile(3, {"a", "facies"}, {1, 10, 2, 20, 3, 30}));
  Conn c;
  ASSERT_EQ(convert(c.get(), "1" + kHead + two + " facies"), 0);
  EXPECT_FALSE(c->tiAsRefFlag);
  ZARN_IMAGE *ref = c->refConnectivityImage;
  // These are ASSERTs because the lines below dereference the image and its first name; going on
  // after a failure would crash the test program.
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ref->nvar, 1);
  EXPECT_STREQ(ref->varName[0], "facies");
  EXPECT_EQ(ref->grid->nx, 3);
  EXPECT_EQ(std::vector<real>(ref->var, ref->var + 3), (std::vector<real>{10, 20, 30}));
  EXPECT_EQ(validate(c.get()), 0);

  // The only variable of a one-variable image is kept even under another name.
  const std::string one = dir.write("one.txt", imageFile(2, {"x"}, {4, 5}));
  Conn kept;
  ConnAscii a;
  // The steps of convert are spelled out here because the text record has to be changed between
  // reading and conversion.
  ASSERT_EQ(readText(a.get(), "2" + kHead + one + " facies"), 0);
  // Usage 2 has no distance in its text, so it is set by hand. Finding 7 in the result shows that
  // the remaining fields are carried over even though the conversion returns -137.
  a->deactivationDistance = 7.0;
  EXPECT_EQ(ZARNConnectivityASCIIToConnectivity(a.get(), kept.get()), -137);
  ASSERT_NE(kept->refConnectivityImage, nullptr);
  // The file's variable "x" holds 4 and 5, so a 5 at node 1 shows that its values were loaded
  // although "facies" was asked for.
  EXPECT_EQ(kept->refConnectivityImage->var[1], 5.0);
  EXPECT_FALSE(kept->tiAsRefFlag);
  EXPECT_EQ(kept->deactivationDistance, 7.0);
}

// With two variables in the file, a name that is absent (-137) or present twice (-136) leaves no
// way to choose one, and the image pointer ends as NULL. This differs from the one-variable file
// of the test above.
TEST(Connectivity, ConversionFailuresReleaseTheLoadedImage) {
  ztest::ScratchDir dir;
  const std::string two = dir.write("two.txt", imageFile(2, {"a", "b"}, {1, 2, 3, 4}));
  const std::string twice = dir.write("twice.txt", imageFile(2, {"f", "f"}, {1, 2, 3, 4}));
  // The header announces two nodes and one variable, but a single value follows, so the image
  // reader itself fails after it has started on the file.
  const std::string bad = dir.write("bad.txt", "2 1 1\n1\nf\n1\n");
  {
    Conn c;
    EXPECT_EQ(convert(c.get(), "1" + kHead + two + " facies"), -137);
    EXPECT_EQ(c->refConnectivityImage, nullptr);
  }
  {
    Conn c;
    EXPECT_EQ(convert(c.get(), "1" + kHead + twice + " f"), -136);
    EXPECT_EQ(c->refConnectivityImage, nullptr);
  }
  {
    Conn c;
    EXPECT_EQ(convert(c.get(), "1" + kHead + "/nonexistent/dir/ref.txt f"), -121);
  }
  {
    Conn c;
    // Just the sign is checked, because the code belongs to the image reader and not to the
    // conversion.
    EXPECT_LT(convert(c.get(), "1" + kHead + bad + " f"), 0);
    EXPECT_EQ(c->refConnectivityImage, nullptr);
  }
  {
    ConnAscii a;
    ASSERT_EQ(readText(a.get(), "1" + kHead + "_TI_"), 0);
    // Reading _TI_ leaves the variable name NULL. Swapping in a real file name then gives a record
    // with a file but no variable, which reading would have refused. The old string is released
    // first, since the record's pointer is what holds it.
    ZARNFree(a->refConnectivityImageFileName);
    a->refConnectivityImageFileName = strdup(two.c_str());
    Conn c;
    EXPECT_EQ(ZARNConnectivityASCIIToConnectivity(a.get(), c.get()), -135);
  }
}

// A 3 x 1 x 1 one-variable image owned by the caller.
ZARN_IMAGE *newImage(int nvar) {
  // The record comes from malloc, so the caller releases it in two steps: ZARNFreeImage for the
  // contents, then free for the record.
  ZARN_IMAGE *img = (ZARN_IMAGE *)malloc(sizeof(ZARN_IMAGE));
  ZARNInitImage(img);
  EXPECT_EQ(ztest::allocImage(img, {3, 1, 1}, nvar), 0);
  // Each value is set because the tests expect a fresh image to pass validation; a NaN among them
  // would be refused with -627.
  for (int i = 0; i < 3 * nvar; i++) img->var[i] = 1.0;
  return img;
}

TEST(Connectivity, Validation) {
  Conn c;
  // One record goes through the whole test. Each step changes a field, checks the code and puts
  // the field back, or passes the new state on to the next step, so the order of the steps
  // matters.
  ASSERT_EQ(convert(c.get(), "3 CONNECT_FACE 2 1 0 1 1 1 2 lab 1.5 0.25"), 0);
  auto check = [&](int expected, const char *what) { EXPECT_EQ(validate(c.get()), expected) << what; };
  check(0, "valid");

  for (int usage : {4, -1, -7}) {
    c->connectivityConstraintUsage = usage;
    check(-2091, "usage");
  }
  c->connectivityConstraintUsage = 3;
  const int badType = 3;
  // The number 3 is outside the enumeration, so its bytes are copied in rather than assigned. This
  // relies on the enumeration being as large as an int.
  memcpy(&c->connectivityType, &badType, sizeof(int));
  check(-2092, "type");
  c->connectivityType = CONNECT_FACE_EDGE_CORNER;

  // The second class becomes [0.5, 2[, which overlaps [0, 1[. The class code -4046 comes back as
  // it is, without a connectivity code around it.
  c->classOfValues->intervalInf[1][0] = 0.5;
  check(-4046, "class error passed on");
  c->classOfValues->intervalInf[1][0] = 1.0;
  // The pointer is kept and put back after the check, since the record has to release the classes
  // at the end.
  ZARN_CLASSOFVALUES *cls = c->classOfValues;
  c->classOfValues = NULL;
  check(-2093, "no classes");
  c->classOfValues = cls;

  char *name = c->varName;
  c->varName = NULL;
  check(-2094, "no label name");
  std::string tooLong(256, 'n');
  // The 256 characters fill the whole length allowed and leave no room for the end mark. The field
  // points into a local string for this check alone; it must be reset before the record is freed,
  // or the string's memory would be released twice.
  c->varName = &tooLong[0];
  check(-2094, "label name too long");
  c->varName = name;

  // The bounds are part of the valid range: a distance of 0 and thresholds of 1e-6 and 1 pass. A
  // NaN distance gets the code of a negative one.
  const struct {
    real *field;
    real value;
    int code;
  } values[] = {
      {&c->deactivationDistance, -0.1, -2100}, {&c->deactivationDistance, NAN, -2100},
      {&c->deactivationDistance, 0.0, 0},      {&c->threshold, 0.0, -2101},
      {&c->threshold, 1e-6, 0},                {&c->threshold, 1.0, 0},
      {&c->threshold, 1.0000001, -2102},
  };
  for (const auto &k : values) {
    real saved = *k.field;
    *k.field = k.value;
    check(k.code, "distances");
    *k.field = saved;
  }

  // The conversion of usage 3 left the flag TRUE, so adding an image contradicts it (-2098).
  // Clearing the flag then clashes with usage 3 (-2097), and usage 1 finally makes the combination
  // valid.
  c->refConnectivityImage = newImage(1);
  check(-2098, "flag TRUE with an image");
  c->tiAsRefFlag = FALSE;
  check(-2097, "usage 3 with a reference image");
  c->connectivityConstraintUsage = 1;
  check(0, "usage 1 with a reference image");
  c->refConnectivityImage->var[2] = NAN;
  check(-627, "image error passed on");
  // The contents go first and the malloc'ed record second; the other way round, the pointers to
  // the contents would be lost.
  ZARNFreeImage(c->refConnectivityImage);
  free(c->refConnectivityImage);
  c->refConnectivityImage = newImage(2);
  check(-2096, "two variables");
  ZARNFreeImage(c->refConnectivityImage);
  free(c->refConnectivityImage);
  // Without this NULL the record would still point to freed memory, which both the next check and
  // its own Free would use.
  c->refConnectivityImage = NULL;
  check(-2099, "flag FALSE without an image");

  // The flag is still FALSE with no image, which has just been refused with -2099. Usage 0 accepts
  // the same state, so the fields of an unused constraint do not count.
  c->connectivityConstraintUsage = 0;
  check(0, "unused");
}

// An image of nvar variables on 3 nodes, all 1, from the library's allocator, so that the
// record that holds it releases it.
ZARN_IMAGE *ownedImage(int nvar) {
  int err;
  // Unlike newImage, the cases below hand this image over to the record and do not free it
  // themselves.
  ZARN_IMAGE *img = (ZARN_IMAGE *)ZARNMalloc(1, sizeof(ZARN_IMAGE), &err);
  ZARNInitImage(img);
  EXPECT_EQ(ztest::allocImage(img, {3, 1, 1}, nvar), 0);
  for (int i = 0; i < 3 * nvar; i++) img->var[i] = 1.0;
  return img;
}

// The contents are released before the record that points to them, and the NULL keeps the record's
// Free from releasing them again. The signature matches breakIt, so the function can stand in the
// table directly.
void dropClasses(ZARN_CONNECTIVITY *c) {
  ZARNFreeClassOfValues(c->classOfValues);
  ZARNFree(c->classOfValues);
  c->classOfValues = NULL;
}

TEST(Connectivity, ValidationNamesTheFieldItRefuses) {
  using C = ZARN_CONNECTIVITY;
  // Each row damages a valid record through a plain function pointer, which the lambdas can turn
  // into because they capture nothing. The expected text gives the path of the field and the value
  // found there.
  const struct {
    const char *what;
    void (*breakIt)(C *);
    int code;
    const char *field;
  } cases[] = {
      {"usage", [](C *c) { c->connectivityConstraintUsage = 4; }, -2091, "connectivityConstraintUsage is 4"},
      {"type", [](C *c) { const int t = 3; memcpy(&c->connectivityType, &t, sizeof t); }, -2092,
       "connectivityType is 3"},
      {"no classes", dropClasses, -2093, "classOfValues is not set (NULL)"},
      {"overlapping classes", [](C *c) { c->classOfValues->intervalInf[1][0] = 0.5; }, -4046,
       "classOfValues.intervalInf[1][0] is 0.5: [0.5, 2[ overlaps [0, 1[, interval 0 of class 0"},
      {"no label name", [](C *c) { ZARNFree(c->varName); c->varName = NULL; }, -2094, "varName is not set (NULL)"},
      {"label name without its end", [](C *c) { memset(c->varName, 'n', ZARN_VARNAME_LENGTH); }, -2094,
       "varName is not ended within 256 bytes"},
      {"deactivation distance", [](C *c) { c->deactivationDistance = -0.1; }, -2100, "deactivationDistance is -0.1"},
      {"threshold too small", [](C *c) { c->threshold = 0.0; }, -2101, "threshold is 0, below 1e-06"},
      {"threshold too large", [](C *c) { c->threshold = 1.5; }, -2102, "threshold is 1.5, above 1"},
      {"an image with the flag", [](C *c) { c->refConnectivityImage = ownedImage(1); }, -2098,
       "refConnectivityImage is set, while tiAsRefFlag is 1"},
      {"usage 3 without the flag", [](C *c) { c->refConnectivityImage = ownedImage(1); c->tiAsRefFlag = FALSE; },
       -2097, "tiAsRefFlag is 0, with connectivityConstraintUsage 3"},
      {"no image without the flag", [](C *c) { c->tiAsRefFlag = FALSE; }, -2099,
       "refConnectivityImage is not set (NULL)"},
      // the reference image's own refusals, inside it
      {"a NaN in the image",
       [](C *c) {
         // The record starts as usage 3 with the flag TRUE and no image. Both have to change,
         // since an image next to that flag, or a cleared flag under usage 3, is a refusal of its
         // own.
         c->connectivityConstraintUsage = 1;
         c->tiAsRefFlag = FALSE;
         c->refConnectivityImage = ownedImage(1);
         c->refConnectivityImage->var[2] = NAN;
       },
       -627, "refConnectivityImage.var[2] is nan"},
      {"an image of two variables",
       [](C *c) {
         c->connectivityConstraintUsage = 2;
         c->tiAsRefFlag = FALSE;
         c->refConnectivityImage = ownedImage(2);
       },
       -2096, "refConnectivityImage.nvar is 2, not 1"},
      // two faults: the first one the checks meet is named
      {"type before classes", [](C *c) { dropClasses(c); const int t = 7; memcpy(&c->connectivityType, &t, sizeof t); },
       -2092, "connectivityType is 7"},
      {"a wrong usage before absent classes", [](C *c) { dropClasses(c); c->connectivityConstraintUsage = -1; },
       -2091, "connectivityConstraintUsage is -1"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    // A new record for each row keeps the damage of one case out of the next, so nothing has to be
    // restored.
    Conn c;
    ASSERT_EQ(convert(c.get(), "3 CONNECT_FACE 2 1 0 1 1 1 2 lab 1.5 0.25"), 0);
    k.breakIt(c.get());
    // The refused field outlives a call. Clearing it first means that the text compared below
    // comes from this validation and not from the row before.
    ZARNClearRefusalField();
    EXPECT_EQ(validate(c.get()), k.code);
    EXPECT_EQ(ztest::refusalField(k.code), k.field);
  }
}

TEST(Connectivity, Prints) {
  Conn c;
  ASSERT_EQ(convert(c.get(), "3 CONNECT_FACE_EDGE 1 1 0 1 lab 1.5 0.25"), 0);
  // The prefix goes before each line of text but not before the closing blank line. The return
  // code is checked inside the lambda, because printed hands back the text.
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintConnectivity(c.get(), "> ", f), 0); }),
            "> connectivityConstraintUsage: 3 (check connectivity pattern during simulation)\n"
            "> connectivityType: CONNECT_FACE_EDGE (18-neighbors connected by face or edge)\n"
            "> classOfValues:\n"
            ">    nclass:   1\n"
            ">       class   0: ninterval =   1, class = [  0.000000,   1.000000[\n"
            "> varName: lab\n"
            "> deactivationDistance: 1.5\n"
            "> threshold: 0.25\n"
            "\n");
  // Usage 1 prints the flag where usage 3 prints the distance and threshold. The flag shows 1
  // because the conversion of usage 3 set it and only the usage has been changed since.
  c->connectivityConstraintUsage = 1;
  std::string out = printed([&](FILE *f) { ZARNPrintConnectivity(c.get(), "", f); });
  EXPECT_NE(out.find("nodes to be connected in a random order)\n"), std::string::npos);
  EXPECT_NE(out.find("varName: lab\ntiAsRefFlag: 1\n\n"), std::string::npos) << out;

  Conn none;
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintConnectivity(none.get(), "", f); }),
            "connectivityConstraintUsage: 0 (none)\n\n");

  ConnAscii a;
  // The text form prints each field even for usage 0, with NOT ALLOCATED for a NULL pointer,
  // whereas the converted record above stops after its usage line.
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintConnectivityASCII(a.get(), "", f), 0); }),
            "connectivityConstraintUsage: 0 (none)\n"
            "connectivityType: CONNECT_FACE (6-neighbors connected by face)\n"
            "classOfValues: NOT ALLOCATED\n"
            "varName: NOT ALLOCATED\n"
            "refConnectivityImageFileName: NOT ALLOCATED\n"
            "refConnectivityVarName: NOT ALLOCATED\n"
            "deactivationDistance: 0\n"
            "threshold: 0\n"
            "\n");
}

// --- integration of labelled data -------------------------------------------------------

// A simulation image of nx x 1 x 1 nodes with the named variables, every value missing, and
// one label array per variable filled with -1.
struct SimSetup {
  ZARN_IMAGE sim;
  std::vector<ZARN_CONNECTIVITY> conn;
  std::vector<std::vector<int>> labels;
  // These point into the inner vectors of labels, so labels must not be resized once they are
  // taken, and a copy of the struct would still point to the arrays of the first one.
  std::vector<int *> labelPtr;
  SimSetup(int nx, const std::vector<std::string> &names, const std::vector<std::string> &labelNames) {
    ZARNInitImage(&sim);
    const int nvar = (int)names.size();
    EXPECT_EQ(ztest::allocImage(&sim, {nx, 1, 1}, names), 0);
    for (int i = 0; i < nx * nvar; i++) sim.var[i] = M;
    conn.resize(nvar);
    labels.assign(nvar, std::vector<int>(nx, -1));
    for (int iv = 0; iv < nvar; iv++) {
      ZARNInitConnectivity(&conn[iv]);
      labelPtr.push_back(labels[iv].data());
      // An empty label name leaves the constraint as initialised, unused and without a name; its
      // label array exists all the same.
      if (labelNames[iv].empty()) continue;
      conn[iv].connectivityConstraintUsage = 1;
      // The name is duplicated on the heap because ZARNFreeConnectivity releases it in the
      // destructor.
      conn[iv].varName = strdup(labelNames[iv].c_str());
    }
  }
  ~SimSetup() {
    ZARNFreeImage(&sim);
    for (auto &c : conn) ZARNFreeConnectivity(&c);
  }
  // Variables lie one after the other: with 3 nodes, value(1, 2) is element 1 * 3 + 2 = 5.
  real value(int iv, int i) const { return sim.var[iv * sim.grid->nxyz + i]; }
};

// A data image on nx x 1 x 1 nodes (origin moved) with variable-major values.
void makeData(ZARN_IMAGE *img, int nx, const std::vector<std::string> &names, const std::vector<real> &values) {
  const int nvar = (int)names.size();
  // The last four numbers give the data grid another geometry than the simulation grid.
  // Integration still succeeds, so an image is matched node by node on its counts and not on its
  // coordinates.
  ASSERT_EQ(ztest::allocImage(img, {nx, 1, 1, 2.0, 2.0, 2.0, 100.0}, names), 0);
  for (int i = 0; i < nx * nvar; i++) img->var[i] = values[i];
}

int integrate(SimSetup &s, ZARN_IMAGE *data, int allowUnmatched, int conflictMode, BOOLEAN nodeByNode, int *nu,
              int *nc) {
  // nodeByNode comes last in the library call but before the counters in this helper; nu counts
  // unmatched variables and nc conflicts.
  return ZARNImageToImageWithConnectivityLabel(data, s.conn.data(), &s.sim, s.labelPtr.data(), allowUnmatched,
                                               conflictMode, nu, nc, nodeByNode);
}

TEST(ConnectivityIntegration, ImageValuesAndLabels) {
  SimSetup s(3, {"facies", "poro"}, {"lab", ""});
  s.sim.var[0] = 5.0;  // facies at node 0
  s.labels[0][1] = 9;
  Image data;
  // "lab" is a label of facies, "other" is unmatched.
  makeData(data.get(), 3, {"facies", "lab", "other"}, {M, 1, 2, 3.7, M, -2.2, 0, 0, 0});
  // Starting both counters at -5 shows that the call writes them, even when the count is 0.
  int nu = -5, nc = -5;
  ASSERT_EQ(integrate(s, data.get(), 1, 2, FALSE, &nu, &nc), 0);
  EXPECT_EQ(nu, 1);
  // Replacing 5 by a missing value is no conflict here: with nodeByNode FALSE the variable is
  // copied whole and nothing is counted.
  EXPECT_EQ(nc, 0);
  // The whole variable is copied: the missing value overwrites 5.
  EXPECT_EQ(s.value(0, 0), M);
  EXPECT_EQ(s.value(0, 2), 2.0);
  // A missing label never overwrites one; labels are truncated toward zero.
  EXPECT_EQ(s.labels[0], (std::vector<int>{3, 9, -2}));
  // "poro" has no label name, so its array keeps the starting -1.
  EXPECT_EQ(s.labels[1], (std::vector<int>{-1, -1, -1}));

  // The same data are refused as soon as unmatched names are not allowed, because of "other".
  EXPECT_EQ(integrate(s, data.get(), 0, 2, FALSE, &nu, &nc), -151);
}

TEST(ConnectivityIntegration, ImageNodeByNodeConflicts) {
  Image data;
  makeData(data.get(), 3, {"facies", "lab"}, {1, M, 2, 4, 5, M});
  // Node 0 holds 7 with label 8, and the data bring 1 and 4, which makes two conflicts. Mode 0
  // refuses, mode 1 keeps 7 and 8, and mode 2 takes 1 and 4. Both conflicts are counted in modes 1
  // and 2.
  const struct {
    int mode;
    int code;
    int nconflict;
    real value0;
    int label0;
  } cases[] = {{0, -152, 0, 7.0, 8}, {1, 0, 2, 7.0, 8}, {2, 0, 2, 1.0, 4}};
  for (const auto &k : cases) {
    SimSetup s(3, {"facies"}, {"lab"});
    s.sim.var[0] = 7.0;
    s.labels[0][0] = 8;
    int nu, nc;
    EXPECT_EQ(integrate(s, data.get(), 0, k.mode, TRUE, &nu, &nc), k.code) << k.mode;
    if (k.code) continue;
    EXPECT_EQ(nc, k.nconflict);
    EXPECT_EQ(s.value(0, 0), k.value0);
    EXPECT_EQ(s.value(0, 2), 2.0);
    EXPECT_EQ(s.labels[0][0], k.label0);
    EXPECT_EQ(s.labels[0][1], 5);
  }
  // A label conflict alone.
  SimSetup s(3, {"facies"}, {"lab"});
  s.labels[0][1] = 1;
  Image labels;
  makeData(labels.get(), 3, {"lab"}, {M, 6, M});
  int nu, nc;
  // A conflict of labels has its own code, -182, apart from the -152 for values. The label is
  // still 1 afterwards, so the next call meets the same conflict again and counts it.
  EXPECT_EQ(integrate(s, labels.get(), 0, 0, TRUE, &nu, &nc), -182);
  EXPECT_EQ(integrate(s, labels.get(), 0, 2, TRUE, &nu, &nc), 0);
  EXPECT_EQ(nc, 1);
  EXPECT_EQ(s.labels[0][1], 6);
}

TEST(ConnectivityIntegration, ImageNamesAndGrids) {
  // A name that is both a simulated variable and a label name is the simulated variable.
  SimSetup s(3, {"facies", "poro"}, {"poro", ""});
  Image data;
  makeData(data.get(), 3, {"poro"}, {1, 2, 3});
  int nu, nc;
  ASSERT_EQ(integrate(s, data.get(), 0, 2, FALSE, &nu, &nc), 0);
  // "poro" is variable 1 and also the label name of variable 0. Its third value, 3, lands in the
  // variable, and the label array below stays at -1.
  EXPECT_EQ(s.value(1, 2), 3.0);
  EXPECT_EQ(s.labels[0], (std::vector<int>{-1, -1, -1}));

  // A label name of an unused constraint is not a label.
  SimSetup unused(3, {"facies"}, {"lab"});
  // The name "lab" stays in the record, so it is the usage that decides whether a label name
  // counts. The data variable becomes unmatched: -151, or a count of 1 when that is allowed.
  unused.conn[0].connectivityConstraintUsage = 0;
  Image lab;
  makeData(lab.get(), 3, {"lab"}, {1, 2, 3});
  EXPECT_EQ(integrate(unused, lab.get(), 0, 2, FALSE, &nu, &nc), -151);
  EXPECT_EQ(integrate(unused, lab.get(), 1, 2, FALSE, &nu, &nc), 0);
  EXPECT_EQ(nu, 1);

  Image other;
  makeData(other.get(), 4, {"facies"}, {1, 2, 3, 4});
  EXPECT_EQ(integrate(s, other.get(), 0, 2, FALSE, &nu, &nc), -150);

  // A label variable whose array was not given is refused, not written.
  SimSetup noArray(3, {"facies"}, {"lab"});
  // Only the pointer handed to the library is cleared; the vector still owns its storage. The
  // constraint is active, so "lab" is matched and the missing array gives -20.
  noArray.labelPtr[0] = NULL;
  EXPECT_EQ(integrate(noArray, lab.get(), 0, 2, FALSE, &nu, &nc), -20);
}

// A point set with the given coordinates along x (y = z = 0.5) and variable-major values.
void makePoints(ZARN_POINTSET *ps, const std::vector<real> &x, const std::vector<std::string> &names,
                const std::vector<real> &values) {
  const int np = (int)x.size(), nvar = (int)names.size();
  ASSERT_EQ(ztest::allocPointSet(ps, np, names), 0);
  for (int ip = 0; ip < np; ip++) {
    // Cell i covers i to i + 1 along x, with its centre at i + 0.5. With y and z at 0.5 a point
    // lies on the line of centres, so x alone decides its node.
    ps->x[ip] = x[ip];
    ps->y[ip] = 0.5;
    ps->z[ip] = 0.5;
  }
  for (int i = 0; i < np * nvar; i++) ps->var[i] = values[i];
}

int integratePoints(SimSetup &s, ZARN_POINTSET *ps, int allowUnmatched, int locationMode, int conflictMode, int *nu,
                    int *ns, int *nc) {
  return ZARNPointSetToImageWithConnectivityLabel(ps, s.conn.data(), &s.sim, s.labelPtr.data(), allowUnmatched,
                                                  locationMode, conflictMode, nu, ns, nc);
}

TEST(ConnectivityIntegration, PointLocation) {
  // Grid 0..3 along x: a point at 3 is inside (last node), one just below 0 is outside, one
  // on the face between two cells goes to the lower cell.
  PointSet ps;
  makePoints(ps.get(), {3.0, -1e-9, 1.0, 0.5 + 2e-5}, {"facies", "lab"}, {1, 2, 3, 4, 11, 12, 13, 14});
  {
    SimSetup s(3, {"facies"}, {"lab"});
    int nu, ns, nc;
    // Location mode 0 stops at the second point, which is outside. The first one has already been
    // written to node 2 by then and is not taken back.
    EXPECT_EQ(integratePoints(s, ps.get(), 0, 0, 2, &nu, &ns, &nc), -161);
    EXPECT_EQ(s.value(0, 2), 1.0);  // written before the outside point
  }
  {
    SimSetup s(3, {"facies"}, {"lab"});
    int nu, ns, nc;
    // Location mode 1 skips the outside point and counts it in ns. Conflict mode 2 lets the later
    // point win, so node 0 goes from 3 to 4 and its label from 13 to 14.
    ASSERT_EQ(integratePoints(s, ps.get(), 0, 1, 2, &nu, &ns, &nc), 0);
    EXPECT_EQ(ns, 1);
    EXPECT_EQ(nc, 2);  // the points at 1.0 and 0.5 + 2e-5 share node 0: value and label
    EXPECT_EQ(s.value(0, 0), 4.0);
    // The point at 1.0 lies on the face between nodes 0 and 1 and went to node 0, so node 1 stays
    // missing.
    EXPECT_EQ(s.value(0, 1), M);
    EXPECT_EQ(s.value(0, 2), 1.0);
    EXPECT_EQ(s.labels[0], (std::vector<int>{14, -1, 11}));
  }
  {
    // Only points within 1e-5 of a node centre are taken.
    SimSetup s(3, {"facies"}, {"lab"});
    PointSet near;
    // The offsets from the centres are 2e-5, 5e-6 and 0. The first is beyond the tolerance and is
    // skipped, the second goes to node 2 and the third to node 0.
    makePoints(near.get(), {1.5 + 2e-5, 2.5 + 5e-6, 0.5}, {"facies"}, {1, 2, 3});
    int nu, ns, nc;
    ASSERT_EQ(integratePoints(s, near.get(), 0, 2, 2, &nu, &ns, &nc), 0);
    EXPECT_EQ(ns, 1);
    EXPECT_EQ(s.value(0, 1), M);
    EXPECT_EQ(s.value(0, 2), 2.0);
    EXPECT_EQ(s.value(0, 0), 3.0);
  }
}

TEST(ConnectivityIntegration, PointConflictsAndNames) {
  PointSet ps;
  // Both points fall on node 0 with different values and labels, so the second one conflicts with
  // the first in both.
  makePoints(ps.get(), {0.5, 0.5}, {"facies", "lab", "zzz"}, {1, 2, 5, 6, 0, 0});
  {
    SimSetup s(3, {"facies"}, {"lab"});
    int nu, ns, nc;
    EXPECT_EQ(integratePoints(s, ps.get(), 0, 1, 2, &nu, &ns, &nc), -160);
    // Unmatched names are allowed now, so the call gets as far as the conflict and returns -162.
    // The count of unmatched variables is filled in although the call fails.
    EXPECT_EQ(integratePoints(s, ps.get(), 1, 1, 0, &nu, &ns, &nc), -162);
    EXPECT_EQ(nu, 1);
  }
  {
    SimSetup s(3, {"facies"}, {"lab"});
    int nu, ns, nc;
    ASSERT_EQ(integratePoints(s, ps.get(), 1, 1, 1, &nu, &ns, &nc), 0);
    EXPECT_EQ(nc, 2);
    // Conflict mode 1 keeps what the first point wrote, 1 and 5, and still counts the two
    // conflicts of the second.
    EXPECT_EQ(s.value(0, 0), 1.0);
    EXPECT_EQ(s.labels[0][0], 5);
  }
  {
    // A label conflict of a point set.
    PointSet labelsOnly;
    // The first facies value is missing, so the second point's 2 meets no value. The labels 5 and
    // 6 are then the sole conflict, which gives -180 and not -162.
    makePoints(labelsOnly.get(), {0.5, 0.5}, {"facies", "lab"}, {M, 2, 5, 6});
    SimSetup s(3, {"facies"}, {"lab"});
    int nu, ns, nc;
    EXPECT_EQ(integratePoints(s, labelsOnly.get(), 1, 1, 0, &nu, &ns, &nc), -180);
  }
  {
    // With no variable matched, no point is read, not even an outside one.
    PointSet outside;
    makePoints(outside.get(), {-5.0}, {"zzz"}, {1});
    SimSetup s(3, {"facies"}, {"lab"});
    int nu, ns, nc;
    // Location mode 0 would answer -161 if the point at -5 were looked at, so the 0 shows that it
    // was not.
    EXPECT_EQ(integratePoints(s, outside.get(), 1, 0, 0, &nu, &ns, &nc), 0);
    EXPECT_EQ(nu, 1);
    EXPECT_EQ(ns, 0);
  }
}

}  // namespace
