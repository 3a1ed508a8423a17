// The field behind a refusal: paths built from the open scopes, what the field held, the code
// that must match, and a text cut at a character boundary.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/refusal_site.hpp"

namespace {

using namespace zarn::detail;

std::string fieldOf(int code, int size = 512) {
  char text[512];
  return ZARNRefusalField(code, text, size) ? std::string(text) : std::string("<none>");
}

TEST(RefusalSite, PathsJoinTheOpenScopesAndTheField) {
  ZARNClearRefusalField();
  EXPECT_EQ(fieldOf(-601), "<none>");
  {
    FieldScope ti("trainImage", 0);
    FieldScope grid("grid");
    // refuse returns the code, so a check can refuse and return in one statement. Both scopes are
    // closed before the text is read below, so the path has to be fixed while refuse runs.
    EXPECT_EQ(refuse(-601, "nx", "is %d", 0), -601);
  }
  EXPECT_EQ(fieldOf(-601), "trainImage[0].grid.nx is 0");
  EXPECT_EQ(fieldOf(-602), "<none>") << "a refusal of another code is not named";
  {
    FieldScope sp("softProbability", 2);
    refuse(-20, "localPdfImage.var", kNotSet);
  }
  EXPECT_EQ(fieldOf(-20), "softProbability[2].localPdfImage.var is not set (NULL)");
  {
    FieldScope x("x");
    // An empty name with an index adds only "[4]" to the innermost scope, without a dot, which
    // gives "x[4]". RealText is a temporary that ends with this statement, so its text must be
    // taken over before refuse returns.
    refuse(-630, {"", 4}, "is %s", RealText(NAN).s);
  }
  EXPECT_EQ(fieldOf(-630), "x[4] is nan");
  refuse(-3, {"distanceThreshold", 1}, "is %s", RealText(0.1).s);
  EXPECT_EQ(fieldOf(-3), "distanceThreshold[1] is 0.1");
  refuse(-5, "", kNotSet);
  EXPECT_EQ(fieldOf(-5), "is not set (NULL)");
  ZARNClearRefusalField();
  EXPECT_EQ(fieldOf(-5), "<none>");
}

TEST(RefusalSite, ScopesBeyondThoseRecordedAreCountedInThePath) {
  std::string recorded;
  // Builds the expected path as "s[0].s[1]" and so on; only the first part goes without a leading
  // dot.
  for (int i = 0; i < kRecordedScopes; i++) recorded += (i ? ".s[" : "s[") + std::to_string(i) + "]";
  std::vector<std::unique_ptr<FieldScope>> scopes;
  for (int i = 0; i < kRecordedScopes + 2; i++) scopes.push_back(std::make_unique<FieldScope>("s", i));
  refuse(-5, "nx", "is 0");
  EXPECT_EQ(fieldOf(-5), recorded + ".(2 scopes more).nx is 0");
  // Each pop_back destroys the innermost scope, so the count in the path falls from 2 to 1 and
  // then the bracketed part disappears.
  scopes.pop_back();
  refuse(-5, "nx", "is 0");
  EXPECT_EQ(fieldOf(-5), recorded + ".(1 scope more).nx is 0");
  scopes.pop_back();
  refuse(-5, "nx", "is 0");
  EXPECT_EQ(fieldOf(-5), recorded + ".nx is 0");
  scopes.clear();
  refuse(-5, "nx", "is 0");
  EXPECT_EQ(fieldOf(-5), "nx is 0") << "every scope closed with its object";
}

TEST(RefusalSite, RealsInTheirShortestExactForm) {
  const struct {
    double v;
    const char *text;
  } cases[] = {{0.25, "0.25"}, {1e-7, "1e-07"}, {0.1 + 0.2, "0.30000000000000004"}, {-9999999.0, "-9999999"},
               {NAN, "nan"}, {INFINITY, "inf"}, {150.0, "150"}, {2e6, "2000000"}, {1e16, "1e+16"}, {-1e-6, "-1e-06"}};
  for (const auto &c : cases) {
    char text[40];
    formatReal(c.v, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(RefusalSite, RecordIsPerThreadAndTextCutsAtACharacter) {
  refuse(-7, {"varName", 0}, "is \"%s\"", "\xc3\xa9\xc3\xa9");
  std::string seen = "x";
  std::thread other([&] { seen = fieldOf(-7); });
  other.join();
  EXPECT_EQ(seen, "<none>");
  // "varName[0] is "é" cut into 17 bytes would split the second é.
  EXPECT_EQ(fieldOf(-7, 18), "varName[0] is \"\xc3\xa9");
  EXPECT_EQ(fieldOf(-7, 1), "");
}

TEST(RefusalSite, BoundsAndCodeScopes) {
  refuse(-8, "tolerance", "%s", BoundText(1.5, "above", 1.0).s);
  EXPECT_EQ(fieldOf(-8), "tolerance is 1.5, above 1");
  refuse(-8, "tolerance", "%s", BoundText(NAN, "below", 0.0).s);
  EXPECT_EQ(fieldOf(-8), "tolerance is nan") << "a NaN passes no bound";
  // A code scope gives a refusal inside it the code of the record that holds the field, and
  // the inner scope applies first; outside, codes are their own again.
  auto plus400 = [](int code) { return code + 400; };
  auto negate = [](int code) { return -code; };
  {
    FieldScope classes("classOfValues");
    CodeScope outer(+negate);
    EXPECT_EQ(refuse(-1991, "nclass", "is %d", 0), 1991);
    CodeScope inner(+plus400);
    // The inner scope turns -1991 into -1591 and the outer one negates that to 1591. Applied the
    // other way round, the scopes would give 1991 + 400 = 2391.
    EXPECT_EQ(refuse(-1991, "nclass", "is %d", 0), 1591);
  }
  EXPECT_EQ(fieldOf(1591), "classOfValues.nclass is 0");
  EXPECT_EQ(refuse(-1991, "nclass", "is %d", 0), -1991);
}

}  // namespace
