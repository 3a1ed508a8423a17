// Prints the processor's features the vector forms need, the cap ZARN_SCAN_LANES sets, and for
// each piece the form it runs here, then the instruction sets of every piece's forms as a
// markdown table.
//
// Usage: vector_forms
#include <stdio.h>
#include <stdlib.h>

#include "core/vector_forms.hpp"

using namespace zarn::detail;

int main() {
  const CpuFeatures &c = cpuFeatures();
  const char *cap = getenv("ZARN_SCAN_LANES");
  printf("processor: avx2 %s, avx512f %s, avx512bw %s, avx512vbmi2 %s\n", c.avx2 ? "yes" : "no",
         c.avx512f ? "yes" : "no", c.avx512bw ? "yes" : "no", c.avx512vbmi2 ? "yes" : "no");
  printf("cap: %s (ZARN_SCAN_LANES %s%s)\n", formName(formCap()), cap == nullptr ? "unset" : "=",
         cap == nullptr ? "" : cap);
  for (int i = 0; i < kVectorPieces; i++) {
    const VectorPiece p = (VectorPiece)i;
    const VectorForm f = pieceForm(p);
    printf("%-11s %-7s %s\n", pieceName(p), formName(f), formInstructions(p, f));
  }
  const VectorForm forms[] = {VectorForm::kScalar, VectorForm::kAvx2, VectorForm::kAvx512};
  printf("\n| piece | portable form | AVX2 form | AVX-512 form |\n|---|---|---|---|\n");
  for (int i = 0; i < kVectorPieces; i++) {
    printf("| %s |", pieceName((VectorPiece)i));
    for (VectorForm f : forms) {
      const char *s = formInstructions((VectorPiece)i, f);
      printf(" %s |", s != nullptr ? s : "-");
    }
    printf("\n");
  }
  return 0;
}
