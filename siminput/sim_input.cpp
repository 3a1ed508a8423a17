// Simulation input record: init, release and print.
#include "siminput/sim_input.h"

#include <string.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Releases the members of the n images of an owned array, then the array.
void freeImageArray(ZARN_IMAGE *a, int n) {
  if (a == NULL) return;
  for (int i = 0; i < n; i++) ZARNFreeImage(&a[i]);
  ZARNFree(a);
}

void freePointSetArray(ZARN_POINTSET *a, int n) {
  if (a == NULL) return;
  for (int i = 0; i < n; i++) ZARNFreePointSet(&a[i]);
  ZARNFree(a);
}

// Releases the n sub-records of a per-variable array with their Free function, then the array.
template <class R>
void freeRecordArray(R *a, int n, void (*release)(R *)) {
  if (a == NULL) return;
  for (int i = 0; i < n; i++) release(&a[i]);
  ZARNFree(a);
}

const char *const kOutputSimJobName[] = {"OUTPUT_SIM_NO_FILE", "OUTPUT_SIM_ALL_IN_ONE_FILE",
                                         "OUTPUT_SIM_ONE_FILE_PER_VARIABLE", "OUTPUT_SIM_ONE_FILE_PER_REALIZATION"};
const char *const kNormalizingName[] = {"NORMALIZING_LINEAR", "NORMALIZING_UNIFORM", "NORMALIZING_NORMAL"};
const char *const kRescalingName[] = {"RESCALING_NONE", "RESCALING_MIN_MAX", "RESCALING_MEAN_LENGTH"};

// The keyword of an enumeration value, or "unknown" outside the n names.
const char *keywordOf(const char *const *names, int n, int value) {
  return value >= 0 && value < n ? names[value] : "unknown";
}

// A heading line behind P, then line(i) for i < n (or the not-allocated line behind S when
// the array is absent), then an empty line.
template <class Line>
void printList(FILE *f, const char *p, const char *s, const char *heading, const void *array, int n, Line line) {
  fprintf(f, "%s%s\n", p, heading);
  if (array == NULL)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else
    for (int i = 0; i < n; i++) line(i);
  fputc('\n', f);
}

// A nested image behind S, or the not-allocated line.
int printImageOrAbsent(ZARN_IMAGE *img, char *s, FILE *f) {
  if (img == NULL) {
    fprintf(f, "%sNOT ALLOCATED\n", s);
    return 0;
  }
  return ZARNPrintImage(img, s, f);
}

// Number of values of a transform given by values: one per usage 1, two (bounds) per usage 2.
int transformValueCount(int usage) { return usage == 1 ? 1 : usage == 2 ? 2 : 0; }

// One axis (or angle) of homothety or rotation: its image flag, then its image or its values.
int printTransform(FILE *f, const char *p, char *s, const char *name, int usage, BOOLEAN imageFlag,
                   const real *value, ZARN_IMAGE *image) {
  fprintf(f, "%s%sImageFlag: %d\n", p, name, imageFlag);
  if (imageFlag) {
    fprintf(f, "%s%sImage:\n", p, name);
    return printImageOrAbsent(image, s, f);
  }
  fprintf(f, "%s%sValue:", s, name);
  if (value == NULL)
    fputs(" NOT ALLOCATED", f);
  else
    for (int k = 0; k < transformValueCount(usage); k++) fprintf(f, " %8.3f", value[k]);
  fputc('\n', f);
  return 0;
}

// An image array behind its count line: "<name> %3d:" and the image for each entry.
int printImageArray(FILE *f, const char *p, char *s, const char *name, int n, ZARN_IMAGE *a) {
  fprintf(f, "%sn%s: %3d\n", p, name, n);
  if (a == NULL) {
    if (n > 0) fprintf(f, "%s%s: NOT ALLOCATED\n", p, name);
  } else {
    for (int i = 0; i < n; i++) {
      fprintf(f, "%s%s %3d:\n", p, name, i);
      int err = ZARNPrintImage(&a[i], s, f);
      if (err) return err;
    }
  }
  fputc('\n', f);
  return 0;
}

int printPointSetArray(FILE *f, const char *p, char *s, const char *name, int n, ZARN_POINTSET *a) {
  fprintf(f, "%sn%s: %3d\n", p, name, n);
  if (a == NULL) {
    if (n > 0) fprintf(f, "%s%s: NOT ALLOCATED\n", p, name);
  } else {
    for (int i = 0; i < n; i++) {
      fprintf(f, "%s%s %3d:\n", p, name, i);
      int err = ZARNPrintPointSet(&a[i], s, f);
      if (err) return err;
    }
  }
  fputc('\n', f);
  return 0;
}

// A map (or the report): its flag and, when set, its file name.
void printOutputFile(FILE *f, const char *p, const char *name, BOOLEAN flag, const char *fileName) {
  fprintf(f, "%soutput%sFlag: %d\n", p, name, flag);
  if (flag) {
    if (fileName != NULL)
      fprintf(f, "%soutput%sFileName: %s\n", p, name, fileName);
    else
      fprintf(f, "%soutput%sFileName:\n", p, name);
  }
  fputc('\n', f);
}

// A per-variable list of sub-records: "<name> for variable %3d" and the record, each followed
// by an empty line; nothing but the heading when the array is absent.
template <class R>
int printRecordList(FILE *f, const char *p, const char *s, const char *name, const char *suffix, R *a, int n,
                    int (*print)(R *, const char *, FILE *)) {
  fprintf(f, "%s%s:\n", p, name);
  if (a != NULL) {
    for (int i = 0; i < n; i++) {
      fprintf(f, "%s%s for variable %3d%s\n", p, name, i, suffix);
      int err = print(&a[i], s, f);
      if (err) return err;
      fputc('\n', f);
    }
  }
  fputc('\n', f);
  return 0;
}

}  // namespace

extern "C" {

int ZARNInitSimInput(ZARN_SIMINPUT *in) {
  if (in == NULL) return -kErrMemoryNotAllocated;
  // Every field is a flag, a count, a mode, a real or a pointer: all-zero bytes give FALSE, 0,
  // 0.0 and NULL on the platforms the library runs on.
  memset(in, 0, sizeof(*in));
  return 0;
}

void ZARNFreeSimInput(ZARN_SIMINPUT *in) {
  if (in == NULL) return;
  const int nvar = in->nvar;
  ZARNFree(in->simName);
  deleteRecord(in->simImage, ZARNFreeImage);

  ZARNFree(in->outputVarFlag);
  ZARNFreeArray2D((void **)in->formatStringVar);
  ZARNFreeArray2D((void **)in->outputSimImageFileName);
  ZARNFree(in->outputPathIndexFileName);
  ZARNFree(in->outputErrorFileName);
  ZARNFree(in->outputTiGridNodeIndexFileName);
  ZARNFree(in->outputTiIndexFileName);
  ZARNFree(in->outputReportFileName);

  if (in->trainImage != NULL) {
    // An entry flagged as the simulation grid is a view of simImage: not ours to release.
    for (int i = 0; i < in->ntrainImage; i++)
      if (in->simGridAsTiFlag == NULL || !in->simGridAsTiFlag[i]) ZARNFreeImage(&in->trainImage[i]);
  }
  ZARNFree(in->simGridAsTiFlag);
  ZARNFree(in->trainImage);
  deleteRecord(in->pdfTrainImage, ZARNFreeImage);

  freeImageArray(in->dataImage, in->ndataImage);
  freePointSetArray(in->dataPointSet, in->ndataPointSet);
  deleteRecord(in->maskImage, ZARNFreeImage);

  ZARNFree(in->homothetyXRatioValue);
  ZARNFree(in->homothetyYRatioValue);
  ZARNFree(in->homothetyZRatioValue);
  deleteRecord(in->homothetyXRatioImage, ZARNFreeImage);
  deleteRecord(in->homothetyYRatioImage, ZARNFreeImage);
  deleteRecord(in->homothetyZRatioImage, ZARNFreeImage);
  ZARNFree(in->rotationAzimuthValue);
  ZARNFree(in->rotationDipValue);
  ZARNFree(in->rotationPlungeValue);
  deleteRecord(in->rotationAzimuthImage, ZARNFreeImage);
  deleteRecord(in->rotationDipImage, ZARNFreeImage);
  deleteRecord(in->rotationPlungeImage, ZARNFreeImage);

  ZARNFree(in->searchNeighborhoodParameters);
  ZARNFree(in->nneighboringNode);
  ZARNFree(in->maxPropInequalityNode);
  ZARNFree(in->neighboringNodeDensity);
  ZARNFree(in->rescalingMode);
  ZARNFree(in->rescalingTargetMin);
  ZARNFree(in->rescalingTargetMax);
  ZARNFree(in->rescalingTargetMean);
  ZARNFree(in->rescalingTargetLength);
  ZARNFree(in->relativeDistanceFlag);
  ZARNFree(in->distanceType);
  ZARNFree(in->powerLpDistance);
  ZARNFree(in->powerLpDistanceInv);
  ZARNFree(in->conditioningWeightFactor);

  deleteRecord(in->simAndPathParameters, ZARNFreeSimAndPathParameters);
  ZARNFree(in->distanceThreshold);

  freeRecordArray(in->softProbability, nvar, ZARNFreeSoftProbability);
  freeRecordArray(in->connectivity, nvar, ZARNFreeConnectivity);
  freeRecordArray(in->blockData, nvar, ZARNFreeBlockData);

  ZARNFree(in->maxScanFraction);
  deleteRecord(in->pyramidGeneralParameters, ZARNFreePyramidGeneralParameters);
  freeRecordArray(in->pyramidParameters, nvar, ZARNFreePyramidParameters);

  freeImageArray(in->dataImageInPyramid, in->ndataImageInPyramid);
  freePointSetArray(in->dataPointSetInPyramid, in->ndataPointSetInPyramid);
  ZARNFree(in->postProcessingNneighboringNode);
  ZARNFree(in->postProcessingNeighboringNodeDensity);
  ZARNFree(in->postProcessingDistanceThreshold);
  ZARNFree(in->postProcessingMaxScanFraction);
}

int ZARNPrintSimInput(ZARN_SIMINPUT *in, const char *prefix, FILE *f) {
  if (in == NULL || f == NULL) return -kErrMemoryNotAllocated;
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  const char *p = safePrefix(prefix);
  char *s = sub.get();
  const int nvar = in->nvar, nti = in->ntrainImage;

  fprintf(f, "%sconsoleAppFlag: %d\n\n", p, in->consoleAppFlag);
  fprintf(f, "%ssimName: %s\n\n", p, in->simName != NULL ? in->simName : "NOT ALLOCATED");
  fprintf(f, "%ssimImage:\n", p);
  if ((err = printImageOrAbsent(in->simImage, s, f)) != 0) return err;
  fputc('\n', f);
  fprintf(f, "%snvar: %d\n\n", p, nvar);

  printList(f, p, s, "outputVarFlag:", in->outputVarFlag, nvar, [&](int i) {
    fprintf(f, "%soutputVarFlag for variable %3d: %d\n", s, i, in->outputVarFlag[i]);
  });
  fprintf(f, "%sformatStringVar:\n", p);
  if (in->formatStringVar == NULL)
    fprintf(f, "%sUNUSED (NOT ALLOCATED)\n", s);
  else
    for (int i = 0; i < nvar; i++) fprintf(f, "%sformat string for variable %3d: %s\n", s, i, in->formatStringVar[i]);
  fputc('\n', f);

  const int job = enumValue(in->outputSimJob);
  fprintf(f, "%soutputSimJob: %s\n", p, keywordOf(kOutputSimJobName, 4, job));
  char **names = in->outputSimImageFileName;
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    fprintf(f, "%soutputSimImageFileName: %s\n", s, names != NULL ? names[0] : "NOT ALLOCATED");
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE) {
    if (names == NULL || in->outputVarFlag == NULL) {
      fprintf(f, "%soutputSimImageFileName: NOT ALLOCATED\n", s);
    } else {
      int k = 0;
      for (int i = 0; i < nvar; i++)
        if (in->outputVarFlag[i]) {
          fprintf(f, "%soutputSimImageFileName %3d (for variable %3d): %s\n", s, k, i, names[k]);
          k++;
        }
    }
  }
  fputc('\n', f);
  printOutputFile(f, p, "PathIndex", in->outputPathIndexFlag, in->outputPathIndexFileName);
  printOutputFile(f, p, "Error", in->outputErrorFlag, in->outputErrorFileName);
  printOutputFile(f, p, "TiGridNodeIndex", in->outputTiGridNodeIndexFlag, in->outputTiGridNodeIndexFileName);
  printOutputFile(f, p, "TiIndex", in->outputTiIndexFlag, in->outputTiIndexFileName);
  printOutputFile(f, p, "Report", in->outputReportFlag, in->outputReportFileName);

  fprintf(f, "%sntrainImage: %3d\n\n", p, nti);
  if (in->simGridAsTiFlag == NULL)
    fprintf(f, "%ssimGridAsTiFlag: NOT ALLOCATED\n", p);
  else
    for (int i = 0; i < nti; i++) fprintf(f, "%ssimGridAsTiFlag %3d: %d\n", p, i, in->simGridAsTiFlag[i]);
  fputc('\n', f);
  if (in->trainImage == NULL) {
    fprintf(f, "%strainImage: NOT ALLOCATED\n", p);
  } else {
    for (int i = 0; i < nti; i++) {
      fprintf(f, "%strainImage %3d:\n", p, i);
      if (in->simGridAsTiFlag != NULL && in->simGridAsTiFlag[i]) {
        fprintf(f, "%ssimulation grid is set as training image\n", p);
      } else if ((err = ZARNPrintImage(&in->trainImage[i], s, f)) != 0) {
        return err;
      }
    }
  }
  fputc('\n', f);
  if (nti > 1) {
    fprintf(f, "%spdfTrainImage:\n", p);
    if ((err = printImageOrAbsent(in->pdfTrainImage, s, f)) != 0) return err;
    fputc('\n', f);
  }

  if ((err = printImageArray(f, p, s, "dataImage", in->ndataImage, in->dataImage)) != 0) return err;
  if ((err = printPointSetArray(f, p, s, "dataPointSet", in->ndataPointSet, in->dataPointSet)) != 0) return err;

  fprintf(f, "%smaskImageFlag: %d\n", p, in->maskImageFlag);
  if (in->maskImageFlag) {
    fprintf(f, "%smaskImage:\n", p);
    if ((err = printImageOrAbsent(in->maskImage, s, f)) != 0) return err;
  }
  fputc('\n', f);

  const int hu = in->homothetyUsage;
  fprintf(f, "%shomothetyUsage: %d\n", p, hu);
  if (hu != 0) {
    if ((err = printTransform(f, p, s, "homothetyXRatio", hu, in->homothetyXRatioImageFlag, in->homothetyXRatioValue,
                              in->homothetyXRatioImage)) != 0 ||
        (err = printTransform(f, p, s, "homothetyYRatio", hu, in->homothetyYRatioImageFlag, in->homothetyYRatioValue,
                              in->homothetyYRatioImage)) != 0 ||
        (err = printTransform(f, p, s, "homothetyZRatio", hu, in->homothetyZRatioImageFlag, in->homothetyZRatioValue,
                              in->homothetyZRatioImage)) != 0)
      return err;
  }
  fputc('\n', f);
  const int ru = in->rotationUsage;
  fprintf(f, "%srotationUsage: %d\n", p, ru);
  if (ru != 0) {
    if ((err = printTransform(f, p, s, "rotationAzimuth", ru, in->rotationAzimuthImageFlag, in->rotationAzimuthValue,
                              in->rotationAzimuthImage)) != 0 ||
        (err = printTransform(f, p, s, "rotationDip", ru, in->rotationDipImageFlag, in->rotationDipValue,
                              in->rotationDipImage)) != 0 ||
        (err = printTransform(f, p, s, "rotationPlunge", ru, in->rotationPlungeImageFlag, in->rotationPlungeValue,
                              in->rotationPlungeImage)) != 0)
      return err;
  }
  fputc('\n', f);

  fprintf(f, "%strainValueRangeExtensionMax: %14.6f\n\n", p, in->trainValueRangeExtensionMax);
  fprintf(f, "%snormalizingType: %s\n\n", p, keywordOf(kNormalizingName, 3, enumValue(in->normalizingType)));

  fprintf(f, "%ssearchNeighborhoodParameters:\n", p);
  if (in->searchNeighborhoodParameters == NULL) {
    fprintf(f, "%sNOT ALLOCATED\n", s);
  } else {
    for (int i = 0; i < nvar; i++) {
      fprintf(f, "%ssearchNeighborhoodParameters for variable %3d:\n", p, i);
      if ((err = ZARNPrintSearchNeighborhoodParameters(&in->searchNeighborhoodParameters[i], s, f)) != 0) return err;
    }
  }
  fputc('\n', f);

  printList(f, p, s, "nneighboringNode:", in->nneighboringNode, nvar, [&](int i) {
    fprintf(f, "%snneighboringNode for variable %3d: %4d\n", s, i, in->nneighboringNode[i]);
  });
  printList(f, p, s, "maxPropInequalityNode:", in->maxPropInequalityNode, nvar, [&](int i) {
    fprintf(f, "%smaxPropInequalityNode for variable %3d: %10.8E\n", s, i, in->maxPropInequalityNode[i]);
  });
  printList(f, p, s, "neighboringNodeDensity:", in->neighboringNodeDensity, nvar, [&](int i) {
    fprintf(f, "%sneighboringNodeDensity for variable %3d: %10.8E\n", s, i, in->neighboringNodeDensity[i]);
  });
  printList(f, p, s, "rescalingMode:", in->rescalingMode, nvar, [&](int i) {
    fprintf(f, "%srescalingMode for variable %3d: %s\n", s, i,
            keywordOf(kRescalingName, 3, enumValue(in->rescalingMode[i])));
  });
  printList(f, p, s, "rescalingTargetMin:", in->rescalingTargetMin, nvar, [&](int i) {
    fprintf(f, "%srescalingTargetMin for variable    %3d : %g\n", s, i, in->rescalingTargetMin[i]);
  });
  printList(f, p, s, "rescalingTargetMax:", in->rescalingTargetMax, nvar, [&](int i) {
    fprintf(f, "%srescalingTargetMax for variable    %3d : %g\n", s, i, in->rescalingTargetMax[i]);
  });
  printList(f, p, s, "rescalingTargetMean:", in->rescalingTargetMean, nvar, [&](int i) {
    fprintf(f, "%srescalingTargetMean for variable   %3d : %g\n", s, i, in->rescalingTargetMean[i]);
  });
  printList(f, p, s, "rescalingTargetLength:", in->rescalingTargetLength, nvar, [&](int i) {
    fprintf(f, "%srescalingTargetLength for variable %3d : %g\n", s, i, in->rescalingTargetLength[i]);
  });
  printList(f, p, s, "relativeDistanceFlag:", in->relativeDistanceFlag, nvar, [&](int i) {
    fprintf(f, "%srelativeDistanceFlag for variable  %3d : %d\n", s, i, in->relativeDistanceFlag[i]);
  });
  printList(f, p, s, "distanceType:", in->distanceType, nvar, [&](int i) {
    fprintf(f, "%sdistanceType for variable          %3d : %d\n", s, i, in->distanceType[i]);
  });
  printList(f, p, s, "powerLpDistance:", in->powerLpDistance, nvar, [&](int i) {
    fprintf(f, "%spowerLpDistance for variable       %3d : %10.6f\n", s, i, in->powerLpDistance[i]);
  });
  printList(f, p, s, "powerLpDistanceInv:", in->powerLpDistanceInv, nvar, [&](int i) {
    fprintf(f, "%spowerLpDistanceInv for variable    %3d : %10.6f\n", s, i, in->powerLpDistanceInv[i]);
  });
  printList(f, p, s, "conditioningWeightFactor", in->conditioningWeightFactor, nvar, [&](int i) {
    fprintf(f, "%sconditioningWeightFactor for variable %3d: %6.4f\n", s, i, in->conditioningWeightFactor[i]);
  });

  fprintf(f, "%ssimAndPathParameters:\n", p);
  if (in->simAndPathParameters != NULL &&
      (err = ZARNPrintSimAndPathParameters(in->simAndPathParameters, s, f)) != 0)
    return err;
  fputc('\n', f);
  printList(f, p, s, "distanceThreshold:", in->distanceThreshold, nvar, [&](int i) {
    fprintf(f, "%sdistanceThreshold for variable %3d: %14.6f\n", s, i, in->distanceThreshold[i]);
  });

  if ((err = printRecordList(f, p, s, "softProbability", "", in->softProbability, nvar,
                             ZARNPrintSoftProbability)) != 0 ||
      (err = printRecordList(f, p, s, "connectivity", "", in->connectivity, nvar, ZARNPrintConnectivity)) != 0 ||
      (err = printRecordList(f, p, s, "blockData", "", in->blockData, nvar, ZARNPrintBlockData)) != 0)
    return err;

  printList(f, p, s, "maxScanFraction:", in->maxScanFraction, nti, [&](int i) {
    fprintf(f, "%smaxScanFraction for training image %3d: %14.6f\n", s, i, in->maxScanFraction[i]);
  });

  fprintf(f, "%spyramidGeneralParameters:\n", p);
  if (in->pyramidGeneralParameters != NULL &&
      (err = ZARNPrintPyramidGeneralParameters(in->pyramidGeneralParameters, s, f)) != 0)
    return err;
  fputc('\n', f);
  if ((err = printRecordList(f, p, s, "pyramidParameters", ":", in->pyramidParameters, nvar,
                             ZARNPrintPyramidParameters)) != 0)
    return err;

  if ((err = printImageArray(f, p, s, "dataImageInPyramid", in->ndataImageInPyramid, in->dataImageInPyramid)) != 0 ||
      (err = printPointSetArray(f, p, s, "dataPointSetInPyramid", in->ndataPointSetInPyramid,
                                in->dataPointSetInPyramid)) != 0)
    return err;

  fprintf(f, "%stolerance: %14.6f\n\n", p, in->tolerance);
  fprintf(f, "%snpostProcessingPathMax: %3d\n\n", p, in->npostProcessingPathMax);
  if (in->npostProcessingPathMax != 0) {
    // The four lists follow one another; one empty line closes them.
    auto list = [&](const char *heading, const void *array, int n, auto line) {
      fprintf(f, "%s%s\n", p, heading);
      if (array == NULL)
        fprintf(f, "%sNOT ALLOCATED\n", s);
      else
        for (int i = 0; i < n; i++) line(i);
    };
    list("postProcessingNneighboringNode:", in->postProcessingNneighboringNode, nvar, [&](int i) {
      fprintf(f, "%spostProcessingNneighboringNode for variable %3d: %4d\n", s, i, in->postProcessingNneighboringNode[i]);
    });
    list("postProcessingNeighboringNodeDensity:", in->postProcessingNeighboringNodeDensity, nvar, [&](int i) {
      fprintf(f, "%spostProcessingNeighboringNodeDensity for variable %3d: %10.8E\n", s, i,
              in->postProcessingNeighboringNodeDensity[i]);
    });
    list("postProcessingDistanceThreshold:", in->postProcessingDistanceThreshold, nvar, [&](int i) {
      fprintf(f, "%spostProcessingDistanceThreshold for variable %3d: %14.6f\n", s, i,
              in->postProcessingDistanceThreshold[i]);
    });
    list("postProcessingMaxScanFraction:", in->postProcessingMaxScanFraction, nti, [&](int i) {
      fprintf(f, "%spostProcessingMaxScanFraction for training image %3d: %14.6f\n", s, i,
              in->postProcessingMaxScanFraction[i]);
    });
    fputc('\n', f);
    fprintf(f, "%spostProcessingTolerance: %14.6f\n\n", p, in->postProcessingTolerance);
  }

  fprintf(f, "%sseed         : %10d\n", p, in->seed);
  fprintf(f, "%sseedIncrement: %10d\n\n", p, in->seedIncrement);
  fprintf(f, "%snrealization: %d\n", p, in->nrealization);
  return 0;
}

}  // extern "C"
