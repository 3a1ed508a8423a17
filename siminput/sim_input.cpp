// Simulation input record: init, release and print.
#include "siminput/sim_input.h"

#include <string.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/sim_input_counts.hpp"
#include "siminput/sim_input_shared.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Absent images and lists are each marked by a NOT ALLOCATED line.
const InputPrintStyle kStyle = {"NOT ALLOCATED", "NOT ALLOCATED", true, transformValueCountExact};

// Writes the record behind prefix p, nested records behind s.
int printInput(ZARN_SIMINPUT *in, const char *p, char *s, FILE *f) {
  // A nonzero err returns at once, so after a failure f keeps the sections written so far and gets
  // none of the later ones. The order of the calls is the order of the printed text.
  const int nvar = in->nvar;
  int err;
  if ((err = printSharedHead(*in, p, s, f, kStyle)) != 0) return err;
  const int job = enumValue(in->outputSimJob);
  fprintf(f, "%soutputSimJob: %s\n", p, outputSimJobKeyword(job));
  char **names = in->outputSimImageFileName;
  // Both of these jobs show a single name, so only names[0] is read. A job outside the three
  // tested here prints its keyword and no name line.
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    fprintf(f, "%soutputSimImageFileName: %s\n", s, names != NULL ? names[0] : "NOT ALLOCATED");
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE) {
    if (names == NULL || in->outputVarFlag == NULL) {
      fprintf(f, "%soutputSimImageFileName: NOT ALLOCATED\n", s);
    } else {
      // k counts flagged variables only, because the name table is packed: a variable that is not
      // output has no entry. With flags 1, 0, 1 variable 0 takes names[0] and variable 2 takes
      // names[1]; indexing by i would read names[2].
      int k = 0;
      for (int i = 0; i < nvar; i++)
        if (in->outputVarFlag[i]) {
          fprintf(f, "%soutputSimImageFileName %3d (for variable %3d): %s\n", s, k, i, names[k]);
          k++;
        }
    }
  }
  fputc('\n', f);
  printInputOutputFile(f, p, "PathIndex", in->outputPathIndexFlag, in->outputPathIndexFileName);
  printInputOutputFile(f, p, "Error", in->outputErrorFlag, in->outputErrorFileName);
  printInputOutputFile(f, p, "TiGridNodeIndex", in->outputTiGridNodeIndexFlag, in->outputTiGridNodeIndexFileName);
  printInputOutputFile(f, p, "TiIndex", in->outputTiIndexFlag, in->outputTiIndexFileName);
  printInputOutputFile(f, p, "Report", in->outputReportFlag, in->outputReportFileName);

  if ((err = printSharedTrainImages(*in, p, s, f, kStyle)) != 0 || (err = printSharedData(*in, p, s, f, kStyle)) != 0 ||
      (err = printSharedTransforms(*in, p, s, f, kStyle)) != 0)
    return err;

  fprintf(f, "%strainValueRangeExtensionMax: %14.6f\n\n", p, in->trainValueRangeExtensionMax);
  fprintf(f, "%snormalizingType: %s\n\n", p, normalizingKeyword(enumValue(in->normalizingType)));

  if ((err = printSharedNeighbours(*in, p, s, f, kStyle)) != 0) return err;
  printSharedRescaling(*in, p, s, f);
  if ((err = printSharedPathAndThreshold(*in, p, s, f)) != 0) return err;

  // The chain stops at the first nonzero err, so a list that fails keeps the later ones from being
  // printed.
  if ((err = printInputRecordList(f, p, s, "softProbability", "", in->softProbability, nvar,
                                  ZARNPrintSoftProbability)) != 0 ||
      (err = printInputRecordList(f, p, s, "connectivity", "", in->connectivity, nvar, ZARNPrintConnectivity)) != 0 ||
      (err = printInputRecordList(f, p, s, "blockData", "", in->blockData, nvar, ZARNPrintBlockData)) != 0 ||
      (err = printSharedScanAndPyramid(*in, p, s, f)) != 0)
    return err;

  // These two arrays carry counts of their own, which do not depend on nvar.
  if ((err = printInputArray(f, p, s, "dataImageInPyramid", in->ndataImageInPyramid, in->dataImageInPyramid,
                             ZARNPrintImage, kStyle)) != 0 ||
      (err = printInputArray(f, p, s, "dataPointSetInPyramid", in->ndataPointSetInPyramid, in->dataPointSetInPyramid,
                             ZARNPrintPointSet, kStyle)) != 0)
    return err;

  printSharedTolerance(*in, p, s, f);
  printSharedSeeds(*in, p, f);
  return 0;
}

}  // namespace

extern "C" {

int ZARNInitSimInput(ZARN_SIMINPUT *in) {
  // The object is named so that it lives until the return and its scope takes in clearRecord; an
  // unnamed temporary would end at the semicolon.
  RefusalCall call;
  return clearRecord(in);
}

void ZARNFreeSimInput(ZARN_SIMINPUT *in) {
  if (in == NULL) return;
  // Copied first, so that the per-variable arrays below are released with the count the record had
  // on entry.
  const int nvar = in->nvar;
  freeSharedRunFields(*in);
  freeSharedSimulationFields(*in);
  ZARNFree(in->outputPathIndexFileName);
  ZARNFree(in->outputErrorFileName);
  ZARNFree(in->outputTiGridNodeIndexFileName);
  ZARNFree(in->outputTiIndexFileName);
  // The count tells how many records to release one by one with the given function, so the record
  // may be cleared only after these calls.
  freeRecordArray(in->connectivity, nvar, ZARNFreeConnectivity);
  freeRecordArray(in->blockData, nvar, ZARNFreeBlockData);
  freeRecordArray(in->dataImageInPyramid, in->ndataImageInPyramid, ZARNFreeImage);
  freeRecordArray(in->dataPointSetInPyramid, in->ndataPointSetInPyramid, ZARNFreePointSet);
  // A freed record is an empty one: a second Free finds nothing to release.
  clearRecord(in);
}

int ZARNPrintSimInput(ZARN_SIMINPUT *in, const char *prefix, FILE *f) {
  // The counts are checked before printInput writes anything, because it uses them as list lengths
  // without a test of its own. printedRows runs only if the first check gave 0.
  RefusalCall call;
  if (in != NULL)
    if (int e = checkSimInputCounts(*in, Nulls::kept); e != 0 || (e = printedRows(*in)) != 0) return e;
  // A NULL record skips the checks above and is passed on to withSubPrefix.
  return withSubPrefix(in, prefix, f, printInput);
}

}  // extern "C"

