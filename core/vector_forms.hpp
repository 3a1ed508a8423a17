// The vector forms of the library's pieces: the processor's features, detected once, and for
// every piece that has forms of its own the form it runs. ZARN_SCAN_LANES=scalar|avx2|avx512
// (read once) caps every piece alike; a piece without the capped form runs the widest below it.
// Every form of a piece gives the same results bit for bit.
#ifndef ZARN_CORE_VECTOR_FORMS_HPP
#define ZARN_CORE_VECTOR_FORMS_HPP

namespace zarn::detail {

// Forms of a piece: the portable one, 256-bit AVX2, 512-bit AVX-512.
enum class VectorForm { kScalar = 0, kAvx2 = 1, kAvx512 = 2 };

// The pieces with vector forms: the categorical scan in lanes, the byte rows of coded images,
// the counting of long scans on code bitmaps, the random seeding, the box filter.
enum class VectorPiece { kScanLanes = 0, kByteRows, kCounting, kSeeding, kBoxFilter };
constexpr int kVectorPieces = 5;

// The processor's features the forms need.
struct CpuFeatures {
  bool avx2 = false, avx512f = false, avx512bw = false, avx512vbmi2 = false;
};

// The features of this processor, detected once.
const CpuFeatures &cpuFeatures();
// The cap ZARN_SCAN_LANES sets: kAvx512 when unset or unknown.
VectorForm formCap();
// Whether the processor (and this build) can run form f of piece p; the portable form always.
bool formRuns(VectorPiece p, VectorForm f);
// The form piece p runs: the widest the processor has, not past the cap.
VectorForm pieceForm(VectorPiece p);

// Names for the benches and the tests.
const char *pieceName(VectorPiece p);
const char *formName(VectorForm f);
// The instruction sets form f of piece p uses, or NULL when the piece has no such form.
const char *formInstructions(VectorPiece p, VectorForm f);

}  // namespace zarn::detail

#endif
