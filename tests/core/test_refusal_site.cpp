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
    EXPECT_EQ(noteValue(-601, "nx", 0), -601);
  }
  EXPECT_EQ(fieldOf(-601), "trainImage[0].grid.nx is 0");
  EXPECT_EQ(fieldOf(-602), "<none>") << "a refusal of another code is not named";
  {
    FieldScope sp("softProbability", 2);
    noteAbsent(-20, "localPdfImage.var");
  }
  EXPECT_EQ(fieldOf(-20), "softProbability[2].localPdfImage.var is not set (NULL)");
  {
    FieldScope x("x");
    noteRefusal(-630, "[4]", "is %s", "nan");
  }
  EXPECT_EQ(fieldOf(-630), "x[4] is nan");
  noteValue(-3, "distanceThreshold[1]", 0.1);
  EXPECT_EQ(fieldOf(-3), "distanceThreshold[1] is 0.1");
  noteAbsent(-5, "");
  EXPECT_EQ(fieldOf(-5), "is not set (NULL)");
  ZARNClearRefusalField();
  EXPECT_EQ(fieldOf(-5), "<none>");
}

TEST(RefusalSite, ScopesBeyondThoseRecordedAreCountedInThePath) {
  std::string recorded;
  for (int i = 0; i < kRecordedScopes; i++) recorded += (i ? ".s[" : "s[") + std::to_string(i) + "]";
  std::vector<std::unique_ptr<FieldScope>> scopes;
  for (int i = 0; i < kRecordedScopes + 2; i++) scopes.push_back(std::make_unique<FieldScope>("s", i));
  refuse(-5, "nx", "is 0");
  EXPECT_EQ(fieldOf(-5), recorded + ".(2 scopes more).nx is 0");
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
  noteRefusal(-7, "varName[0]", "is \"%s\"", "\xc3\xa9\xc3\xa9");
  std::string seen = "x";
  std::thread other([&] { seen = fieldOf(-7); });
  other.join();
  EXPECT_EQ(seen, "<none>");
  // "varName[0] is "é" cut into 17 bytes would split the second é.
  EXPECT_EQ(fieldOf(-7, 18), "varName[0] is \"\xc3\xa9");
  EXPECT_EQ(fieldOf(-7, 1), "");
}

}  // namespace
