// The one place that asks the processor for its features and chooses the pieces' forms.
#include "core/vector_forms.hpp"

#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Detects the processor's vector features and settles, once per process, which form each piece
// runs. A constant table pairs every piece and form with a predicate over those features; the
// choice walks down from the environment's cap to the first form whose predicate holds. Features,
// cap and choice are function-local statics, each built on first use, so changing the environment
// variable afterwards has no effect.
#define ZARN_VECTOR_FORMS_X86 1
#endif

namespace zarn::detail {

namespace {

CpuFeatures detect() {
  CpuFeatures f;
#ifdef ZARN_VECTOR_FORMS_X86
  // Lets the queries below work even from a static initialiser that runs before the compiler's own
  // start-up code.
  __builtin_cpu_init();
  f.avx2 = __builtin_cpu_supports("avx2") != 0;
  f.avx512f = __builtin_cpu_supports("avx512f") != 0;
  f.avx512bw = __builtin_cpu_supports("avx512bw") != 0;
  f.avx512vbmi2 = __builtin_cpu_supports("avx512vbmi2") != 0;
#endif
  return f;
}

VectorForm capFromEnvironment() {
  const char *s = getenv("ZARN_SCAN_LANES");
  if (s == nullptr) return VectorForm::kAvx512;
  if (strcmp(s, "scalar") == 0) return VectorForm::kScalar;
  if (strcmp(s, "avx2") == 0) return VectorForm::kAvx2;
  // An unknown word means no cap, the same as an unset variable.
  return VectorForm::kAvx512;
}

// What each form of each piece needs, NULL for a form the piece lacks: one table for the
// choice, the benches and the tests.
struct FormNeeds {
  const char *instructions;
  bool (*has)(const CpuFeatures &);
};

bool always(const CpuFeatures &) { return true; }
bool withAvx2(const CpuFeatures &c) { return c.avx2; }
bool withAvx512f(const CpuFeatures &c) { return c.avx512f; }
// Tests the foundation set too, since the byte and word instructions extend it.
bool withAvx512bw(const CpuFeatures &c) { return c.avx512f && c.avx512bw; }
bool withVbmi2(const CpuFeatures &c) { return c.avx512f && c.avx512bw && c.avx512vbmi2; }

const char *const kPieceNames[kVectorPieces] = {"scan lanes", "byte rows", "counting", "seeding", "box filter"};

#ifdef ZARN_VECTOR_FORMS_X86
// Rows follow the order of VectorPiece and columns that of VectorForm, because both enums index
// the table directly; a new piece needs its row here, in the other table and in the names.
const FormNeeds kNeeds[kVectorPieces][3] = {
    {{"serial loop", always}, {"AVX2 (8-lane gathers)", withAvx2}, {"AVX-512F (16-lane gathers)", withAvx512f}},
    {{"none (the scan lanes read the values)", always}, {"AVX2", withAvx2}, {"AVX-512F, AVX-512BW", withAvx512bw}},
    {{"64-bit integer", always}, {"AVX2", withAvx2}, {"AVX-512F, AVX-512BW, AVX-512VBMI2", withVbmi2}},
    {{"scalar", always}, {"AVX2", withAvx2}, {nullptr, nullptr}},
    {{"SSE2", always}, {"AVX2", withAvx2}, {"AVX-512F", withAvx512f}},
};
#else
const FormNeeds kNeeds[kVectorPieces][3] = {
    {{"serial loop", always}, {nullptr, nullptr}, {nullptr, nullptr}},
    {{"none (the scan lanes read the values)", always}, {nullptr, nullptr}, {nullptr, nullptr}},
    {{"64-bit integer", always}, {nullptr, nullptr}, {nullptr, nullptr}},
    {{"scalar", always}, {nullptr, nullptr}, {nullptr, nullptr}},
    {{"scalar", always}, {nullptr, nullptr}, {nullptr, nullptr}},
};
#endif

struct Chosen {
  VectorForm form[kVectorPieces];
  Chosen() {
    const VectorForm cap = formCap();
    for (int p = 0; p < kVectorPieces; p++) {
      form[p] = VectorForm::kScalar;
      // Stops before 0, which is already set as the fallback. With the cap at avx512, seeding has
      // no entry at 2 and so takes AVX2 if present; counting does the same on a processor with
      // AVX-512F and BW but no VBMI2.
      for (int f = (int)cap; f > 0; f--)
        if (formRuns((VectorPiece)p, (VectorForm)f)) {
          form[p] = (VectorForm)f;
          break;
        }
    }
  }
};

}  // namespace

const CpuFeatures &cpuFeatures() {
  static const CpuFeatures features = detect();
  return features;
}

VectorForm formCap() {
  static const VectorForm cap = capFromEnvironment();
  return cap;
}

bool formRuns(VectorPiece p, VectorForm f) {
  const FormNeeds &n = kNeeds[(int)p][(int)f];
  // The null test comes first, since a form the piece lacks has no predicate to call.
  return n.has != nullptr && n.has(cpuFeatures());
}

VectorForm pieceForm(VectorPiece p) {
  static const Chosen chosen;
  return chosen.form[(int)p];
}

const char *pieceName(VectorPiece p) { return kPieceNames[(int)p]; }

const char *formName(VectorForm f) {
  return f == VectorForm::kAvx512 ? "avx512" : f == VectorForm::kAvx2 ? "avx2" : "scalar";
}

// Reads the table alone, so the text is given even when this processor cannot run the form.
const char *formInstructions(VectorPiece p, VectorForm f) { return kNeeds[(int)p][(int)f].instructions; }

}  // namespace zarn::detail
