// The one choice of the vector forms: every piece runs the widest form the processor has
// within the cap ZARN_SCAN_LANES sets, the portable form of every piece always runs, and the
// counting never picks the AVX-512 form on a processor without VBMI2's funnel shifts. ctest
// runs these under each cap.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "core/vector_forms.hpp"

using namespace zarn::detail;

namespace {

const VectorForm kForms[] = {VectorForm::kScalar, VectorForm::kAvx2, VectorForm::kAvx512};

TEST(VectorForms, CapFollowsTheEnvironment) {
  const char *s = getenv("ZARN_SCAN_LANES");
  const VectorForm want = s == nullptr                  ? VectorForm::kAvx512
                          : strcmp(s, "scalar") == 0    ? VectorForm::kScalar
                          : strcmp(s, "avx2") == 0      ? VectorForm::kAvx2
                                                        : VectorForm::kAvx512;
  EXPECT_EQ(want, formCap());
}

TEST(VectorForms, EachPieceRunsTheWidestFormWithinTheCap) {
  for (int i = 0; i < kVectorPieces; i++) {
    const VectorPiece p = (VectorPiece)i;
    SCOPED_TRACE(pieceName(p));
    const VectorForm f = pieceForm(p);
    EXPECT_TRUE(formRuns(p, VectorForm::kScalar));
    EXPECT_TRUE(formRuns(p, f));
    EXPECT_LE(f, formCap());
    EXPECT_NE(nullptr, formInstructions(p, f));
    // no wider form within the cap runs here
    for (VectorForm g : kForms)
      if (g > f && g <= formCap()) {
        EXPECT_FALSE(formRuns(p, g)) << formName(g);
      }
  }
}

TEST(VectorForms, FormsNeedTheirInstructions) {
  const CpuFeatures &c = cpuFeatures();
  for (int i = 0; i < kVectorPieces; i++) {
    const VectorPiece p = (VectorPiece)i;
    SCOPED_TRACE(pieceName(p));
    if (formRuns(p, VectorForm::kAvx2)) {
      EXPECT_TRUE(c.avx2);
    }
    if (formRuns(p, VectorForm::kAvx512)) {
      EXPECT_TRUE(c.avx512f);
    }
  }
  EXPECT_EQ(formRuns(VectorPiece::kCounting, VectorForm::kAvx512), c.avx512f && c.avx512bw && c.avx512vbmi2);
  EXPECT_EQ(formRuns(VectorPiece::kByteRows, VectorForm::kAvx512), c.avx512f && c.avx512bw);
  // a form some piece has is named for every piece, or marked as missing
  for (int i = 0; i < kVectorPieces; i++)
    for (VectorForm g : kForms)
      if (formInstructions((VectorPiece)i, g) == nullptr) {
        EXPECT_FALSE(formRuns((VectorPiece)i, g));
      }
}

}  // namespace
