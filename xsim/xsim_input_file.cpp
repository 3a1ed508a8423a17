// Cross-section text input file: the readers of the whole file and of one section block, and
// the importer that reads a file into a new cross-section input.
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/input_checks.hpp"
#include "siminput/sim_input_load.hpp"
#include "siminput/sim_input_read.hpp"
#include "siminput/siminput_io.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsim_input_ascii.h"

using namespace zarn::detail;
using namespace zarn::codes;

namespace {

// A realization prefix or map prefix leaves room in its buffer for "_real#####.gslib".
constexpr size_t kPrefixLimit = ZARN_FILENAME_LENGTH - 1 - kRealizationSuffixLength;

// Indexed by section type id (0: xy, 1: xz, 2: yz, 3: z, 4: y, 5: x), like the slots of blockSlot;
// the two tables have to keep the same order.
const int kAlreadyReadCode[kNSectionType] = {
    -kErrReadingInputAsciiParametersSectionXy, -kErrReadingInputAsciiParametersSectionXz,
    -kErrReadingInputAsciiParametersSectionYz, -kErrReadingInputAsciiParametersSectionZ,
    -kErrReadingInputAsciiParametersSectionY,  -kErrReadingInputAsciiParametersSectionX};

// Gives the address of the field rather than its value, so that readBlocks can both test whether
// the field is filled and store a new record in it. The type indexes the table unchecked and must
// lie in 0 to kNSectionType - 1.
ZARN_XSUBSIMINPUTASCII **blockSlot(ZARN_XSIMINPUTASCII *a, int type) {
  ZARN_XSUBSIMINPUTASCII **slots[kNSectionType] = {&a->XSubSimInputASCII_xy, &a->XSubSimInputASCII_xz,
                                                   &a->XSubSimInputASCII_yz, &a->XSubSimInputASCII_z,
                                                   &a->XSubSimInputASCII_y,  &a->XSubSimInputASCII_x};
  return slots[type];
}

void clearBlock(ZARN_XSUBSIMINPUTASCII *s) { ZARNInitXSubSimInputASCII(s); }

// The body of one section block, from the training images to the post-processing settings.
int readBlockBody(ZARN_XSUBSIMINPUTASCII *a, FILE *f) {
  int err;
  if ((err = readTrainImageNames(a, f)) != 0) return err;
  if ((err = readTransforms(a, f)) != 0) return err;
  if ((err = readNeighbourLists(a, f)) != 0) return err;
  if ((err = readPathAndThresholds(a, f)) != 0) return err;
  // The number of variables is not an item of the block: it must be in the record before the body
  // is read, copied from the whole input by readBlocks or set by the caller of
  // ZARNReadXSubSimInputASCII.
  const int n = a->nsimVar;
  err = readRecordArray(f, &a->softProbabilityASCII, n, ZARNInitSoftProbabilityASCII, ZARNReadSoftProbabilityASCII);
  if (err) return err;
  // One fraction per training image, so the training images have to be read before this.
  if ((err = readRealArray(f, &a->maxScanFraction, a->ntrainImage, -kErrReadingInputAsciiMaxScan)) != 0) return err;
  if ((err = readPyramidBlocks(a, f)) != 0) return err;
  if ((err = readReal(f, &a->tolerance, -kErrReadingInputAsciiTolerance)) != 0) return err;
  return readPostProcessing(a, f);
}

// The grid size: three positive numbers whose product fits in an int, so that the simulation
// image can be made; each is refused with its own code, the product with that of nz.
int readGridSize(ZARN_XSIMINPUTASCII *a, FILE *f) {
  // All three numbers are read before any is checked for its sign: with "0 abc 5" the code
  // returned is that of ny, which is unreadable, not that of nx.
  int err;
  if ((err = readInt(f, &a->simGridNx, -kErrReadingInputAsciiSimGridNx)) != 0) return err;
  if ((err = readInt(f, &a->simGridNy, -kErrReadingInputAsciiSimGridNy)) != 0) return err;
  if ((err = readInt(f, &a->simGridNz, -kErrReadingInputAsciiSimGridNz)) != 0) return err;
  if (a->simGridNx < 1) return -kErrReadingInputAsciiSimGridNx;
  if (a->simGridNy < 1) return -kErrReadingInputAsciiSimGridNy;
  if (a->simGridNz < 1) return -kErrReadingInputAsciiSimGridNz;
  // Two steps, so that the product of three ints cannot overflow 64 bits either.
  const int64_t nxy = (int64_t)a->simGridNx * a->simGridNy;
  // With a 32-bit int, 50000 x 50000 is already refused by the first test, and 2000 x 2000 x 1000
  // (4e9) by the second. The second product is formed only when nxy fits in an int, which keeps it
  // below 2^62.
  if (nxy > INT_MAX || nxy * a->simGridNz > INT_MAX) return -kErrReadingInputAsciiSimGridNz;
  return 0;
}

// The section blocks the section mode asks for, in any order, each type once.
int readBlocks(ZARN_XSIMINPUTASCII *a, FILE *f) {
  int types[3];
  // The file gives no number of blocks: it follows from the section mode, so the section
  // parameters must have been read by now. A mode such as SECTION_XY_Z calls for two blocks.
  const int nblock = sectionModeTypes(enumValue(a->XSectionParameters->XSectionMode), types);
  for (int b = 0; b < nblock; b++) {
    int type;
    int err = readKeyword(f, kBlockKeyword, kNSectionType, &type, -kErrReadingInputAsciiKeyWord);
    if (err) return err;
    ZARN_XSUBSIMINPUTASCII **slot = blockSlot(a, type);
    // A filled slot is the only trace that a type has been read, so the slots must be null when
    // the reading starts. A second xz block ends here with the code of xz.
    if (*slot != nullptr) return kAlreadyReadCode[type];
    // The record hangs on the input before its body is read: after a failure further on, the
    // partial block is still reached, and freed, through the input.
    if ((err = newRecord(slot, clearBlock)) != 0) return err;
    (*slot)->sectionType = type;
    (*slot)->nsimVar = a->nsimVar;
    if ((err = readBlockBody(*slot, f)) != 0) return err;
    char word[ZARN_WORD_LENGTH];
    // Items are read by position, so a body with an item too many or too few can surface here, as
    // a word other than the end mark. The word is compared only if it was read.
    if (readWordItem(f, word, sizeof(word)) != WordStatus::ok || strcmp(word, "END_PARAMETERS_SECTION") != 0)
      return -kErrReadingInputAsciiEndParameters;
  }
  return 0;
}

// The order of the calls is the order of the items in the file. The first nonzero code stops the
// reading and leaves in the record what was read so far.
int readAll(ZARN_XSIMINPUTASCII *a, FILE *f) {
  int err;
  if ((err = readName(f, &a->simName, ZARN_VARNAME_LENGTH, -kErrReadingInputAsciiSimName,
                      -kErrReadingInputAsciiSimNameTooLong)) != 0)
    return err;
  if ((err = readGridSize(a, f)) != 0) return err;
  if ((err = readGridGeometryAndVariables(a, f)) != 0) return err;
  if ((err = readOutputJob(a, f, kPrefixLimit)) != 0) return err;
  // Both section maps may be written as one file per realization, hence the shorter limit on their
  // prefixes.
  if ((err = readFlaggedName(f, &a->outputSectionTypeFlag, &a->outputSectionTypeFileName,
                             -kErrReadingInputAsciiOutputSectionTypeFlag, -kErrReadingInputAsciiOutputSectionTypeFile,
                             -kErrReadingInputAsciiOutputSectionTypeFileTooLong, kPrefixLimit)) != 0)
    return err;
  if ((err = readFlaggedName(f, &a->outputSectionStepFlag, &a->outputSectionStepFileName,
                             -kErrReadingInputAsciiOutputSectionStepFlag, -kErrReadingInputAsciiOutputSectionStepFile,
                             -kErrReadingInputAsciiOutputSectionStepFileTooLong, kPrefixLimit)) != 0)
    return err;
  // The report name receives no realization suffix, so no room is reserved for one.
  if ((err = readFlaggedName(f, &a->outputReportFlag, &a->outputReportFileName,
                             -kErrReadingInputAsciiOutputReportFlag, -kErrReadingInputAsciiOutputReportFile,
                             -kErrReadingInputAsciiOutputReportFileTooLong)) != 0)
    return err;
  if ((err = readDataFiles(a, f)) != 0) return err;
  if ((err = readReal(f, &a->trainValueRangeExtensionMax, -kErrReadingInputAsciiTrainValue)) != 0) return err;
  if ((err = readEnumKeyword(f, kNormalizingName, 3, &a->normalizingType, -kErrReadingInputAsciiNormalizingType)) != 0)
    return err;
  if ((err = readRescalingAndDistances(a, f)) != 0) return err;

  if ((err = newRecord(&a->XSectionParameters, ZARNInitXSectionParameters)) != 0) return err;
  if ((err = ZARNReadXSectionParameters(a->XSectionParameters, f)) != 0) return err;
  // Reads the section mode through XSectionParameters, which therefore has to be created and
  // filled first.
  if ((err = readBlocks(a, f)) != 0) return err;

  return readRunEnd(a, f);
}

}  // namespace

extern "C" {

// The record must come initialized, its block slots null, and stays the caller's to free, after a
// failure too. The file is left open.
int ZARNReadXSimInputASCII(ZARN_XSIMINPUTASCII *xSimInputASCII, FILE *f) {
  RefusalCall call;
  if (xSimInputASCII == NULL || f == NULL) return -kErrMemoryNotAllocated;
  return guarded(-kErrMemoryAllocationMalloc, [&] { return readAll(xSimInputASCII, f); });
}

// Reads the body alone: the key word that names the section and END_PARAMETERS_SECTION, both of
// which ZARNExportXSubSimInput writes, are left to the caller, as is setting sectionType.
int ZARNReadXSubSimInputASCII(ZARN_XSUBSIMINPUTASCII *xSubSimInputASCII, FILE *f) {
  RefusalCall call;
  if (xSubSimInputASCII == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (xSubSimInputASCII->nsimVar < 1) return -kErrInvalidNumberSimulationVariableLess;
  return guarded(-kErrMemoryAllocationMalloc, [&] { return readBlockBody(xSubSimInputASCII, f); });
}

// Goes through the text form: the file is read into a ZARN_XSIMINPUTASCII, which is then converted
// to the ZARN_XSIMINPUT handed back. Each of the two records is paired with its own init and free
// functions.
int ZARNImportXSimInput(const char *fileName, ZARN_XSIMINPUT **xSimInput) {
  RefusalCall call;
  if (fileName == NULL || xSimInput == NULL) return -kErrMemoryNotAllocated;
  return importInputFile<OwnedRecord<ZARN_XSIMINPUTASCII, ZARNInitXSimInputASCII, ZARNFreeXSimInputASCII>,
                         OwnedRecord<ZARN_XSIMINPUT, ZARNInitXSimInput, ZARNFreeXSimInput>>(
      fileName, xSimInput, ZARNReadXSimInputASCII,
      [](ZARN_XSIMINPUTASCII *text) {
        // An array, because C++ does not convert a string literal to a plain char pointer.
        char empty[] = "";
        ZARNPrintXSimInputASCII(text, empty, stdout);
      },
      ZARNXSimInputASCIIToXSimInput);
}

}  // extern "C"
