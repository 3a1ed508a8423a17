// Cross-section input, sub-input and output records: init, release and print.
#include "xsim/xsim_input.h"

#include <string.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "siminput/siminput_io.hpp"
#include "xsim/xsim_records.hpp"

using namespace zarn::detail;
using namespace zarn::codes;

namespace zarn::detail {

const char *sectionTypeLabel(int type) {
  static const char *const labels[6] = {"(xy section (2D))", "(xz section (2D))", "(yz section (2D))",
                                        "(z section (1D))",  "(y section (1D))",  "(x section (1D))"};
  return type >= 0 && type < 6 ? labels[type] : "(unknown)";
}

const char *outputSimJobKeyword(int job) {
  static const char *const names[4] = {"OUTPUT_SIM_NO_FILE", "OUTPUT_SIM_ALL_IN_ONE_FILE",
                                       "OUTPUT_SIM_ONE_FILE_PER_VARIABLE", "OUTPUT_SIM_ONE_FILE_PER_REALIZATION"};
  return job >= 0 && job < 4 ? names[job] : "unknown";
}

const char *normalizingKeyword(int type) {
  static const char *const names[3] = {"NORMALIZING_LINEAR", "NORMALIZING_UNIFORM", "NORMALIZING_NORMAL"};
  return type >= 0 && type < 3 ? names[type] : "unknown";
}

const char *rescalingKeyword(int mode) {
  static const char *const names[3] = {"RESCALING_NONE", "RESCALING_MIN_MAX", "RESCALING_MEAN_LENGTH"};
  return mode >= 0 && mode < 3 ? names[mode] : "unknown";
}

}  // namespace zarn::detail

namespace {

void freeOwnedImage(ZARN_IMAGE *img) {
  if (img == NULL) return;
  ZARNFreeImage(img);
  ZARNFree(img);
}

template <class R>
void freeRecordArray(R *a, int n, void (*release)(R *)) {
  if (a == NULL) return;
  for (int i = 0; i < n; i++) release(&a[i]);
  ZARNFree(a);
}

void freeSubInput(ZARN_XSUBSIMINPUT *s) {
  if (s == NULL) return;
  ZARNFreeXSubSimInput(s);
  ZARNFree(s);
}

// A per-variable block: heading behind P, one line per entry behind S, an empty line.
template <class Line>
void printBlock(FILE *f, const char *p, const char *s, const char *heading, const void *array, int n, Line line) {
  fprintf(f, "%s%s\n", p, heading);
  if (array == NULL)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else
    for (int i = 0; i < n; i++) line(i);
  fputc('\n', f);
}

// An image behind S, or the unused line.
int printImageOrUnused(ZARN_IMAGE *img, char *s, FILE *f) {
  if (img == NULL) {
    fprintf(f, "%sUNUSED (NOT ALLOCATED)\n", s);
    return 0;
  }
  return ZARNPrintImage(img, s, f);
}

// One map or the report: its flag and, when set, its file name.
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

// One axis of homothety or one angle of rotation: flag, then image or values.
int printTransform(FILE *f, const char *p, char *s, const char *name, int usage, BOOLEAN imageFlag,
                   const real *value, ZARN_IMAGE *image) {
  fprintf(f, "%s%sImageFlag: %d\n", p, name, imageFlag);
  if (imageFlag) {
    fprintf(f, "%s%sImage:\n", p, name);
    return printImageOrUnused(image, s, f);
  }
  fprintf(f, "%s%sValue:", s, name);
  if (value == NULL)
    fputs(" NOT ALLOCATED", f);
  else
    for (int k = 0; k < usage && k < 2; k++) fprintf(f, " %8.3f", value[k]);
  fputc('\n', f);
  return 0;
}

int printSubInput(ZARN_XSUBSIMINPUT *in, const char *p, char *s, FILE *f) {
  const int nvar = in->nvar, nti = in->ntrainImage;
  int err;
  fprintf(f, "%ssectionType: %d %s\n\n", p, in->sectionType, sectionTypeLabel(in->sectionType));
  fprintf(f, "%snvar: %3d\n\n", p, nvar);
  fprintf(f, "%sntrainImage: %3d\n\n", p, nti);
  if (in->simGridAsTiFlag != NULL)
    for (int i = 0; i < nti; i++) fprintf(f, "%ssimGridAsTiFlag %3d: %d\n", p, i, in->simGridAsTiFlag[i]);
  fputc('\n', f);
  if (in->trainImage != NULL) {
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
    if ((err = printImageOrUnused(in->pdfTrainImage, s, f)) != 0) return err;
    fputc('\n', f);
  }

  fprintf(f, "%shomothetyUsage: %d\n", p, in->homothetyUsage);
  if (in->homothetyUsage != 0) {
    const int u = in->homothetyUsage;
    if ((err = printTransform(f, p, s, "homothetyXRatio", u, in->homothetyXRatioImageFlag, in->homothetyXRatioValue,
                              in->homothetyXRatioImage)) != 0 ||
        (err = printTransform(f, p, s, "homothetyYRatio", u, in->homothetyYRatioImageFlag, in->homothetyYRatioValue,
                              in->homothetyYRatioImage)) != 0 ||
        (err = printTransform(f, p, s, "homothetyZRatio", u, in->homothetyZRatioImageFlag, in->homothetyZRatioValue,
                              in->homothetyZRatioImage)) != 0)
      return err;
  }
  fputc('\n', f);
  fprintf(f, "%srotationUsage: %d\n", p, in->rotationUsage);
  if (in->rotationUsage != 0) {
    const int u = in->rotationUsage;
    if ((err = printTransform(f, p, s, "rotationAzimuth", u, in->rotationAzimuthImageFlag, in->rotationAzimuthValue,
                              in->rotationAzimuthImage)) != 0 ||
        (err = printTransform(f, p, s, "rotationDip", u, in->rotationDipImageFlag, in->rotationDipValue,
                              in->rotationDipImage)) != 0 ||
        (err = printTransform(f, p, s, "rotationPlunge", u, in->rotationPlungeImageFlag, in->rotationPlungeValue,
                              in->rotationPlungeImage)) != 0)
      return err;
  }
  fputc('\n', f);

  fprintf(f, "%ssearchNeighborhoodParameters:\n", p);
  if (in->searchNeighborhoodParameters != NULL) {
    for (int v = 0; v < nvar; v++) {
      fprintf(f, "%ssearchNeighborhoodParameters for variable %3d:\n", p, v);
      if ((err = ZARNPrintSearchNeighborhoodParameters(&in->searchNeighborhoodParameters[v], s, f)) != 0) return err;
    }
  }
  fputc('\n', f);
  printBlock(f, p, s, "nneighboringNode:", in->nneighboringNode, nvar, [&](int v) {
    fprintf(f, "%snneighboringNode for variable %3d: %4d\n", s, v, in->nneighboringNode[v]);
  });
  printBlock(f, p, s, "maxPropInequalityNode:", in->maxPropInequalityNode, nvar, [&](int v) {
    fprintf(f, "%smaxPropInequalityNode for variable %3d: %10.8E\n", s, v, in->maxPropInequalityNode[v]);
  });
  printBlock(f, p, s, "neighboringNodeDensity:", in->neighboringNodeDensity, nvar, [&](int v) {
    fprintf(f, "%sneighboringNodeDensity for variable %3d: %10.8E\n", s, v, in->neighboringNodeDensity[v]);
  });
  fprintf(f, "%ssimAndPathParameters:\n", p);
  if (in->simAndPathParameters != NULL && (err = ZARNPrintSimAndPathParameters(in->simAndPathParameters, s, f)) != 0)
    return err;
  fputc('\n', f);
  printBlock(f, p, s, "distanceThreshold:", in->distanceThreshold, nvar, [&](int v) {
    fprintf(f, "%sdistanceThreshold for variable %3d: %14.6f\n", s, v, in->distanceThreshold[v]);
  });
  fprintf(f, "%ssoftProbability:\n", p);
  if (in->softProbability != NULL) {
    for (int v = 0; v < nvar; v++) {
      fprintf(f, "%ssoftProbability for variable %3d\n", p, v);
      if ((err = ZARNPrintSoftProbability(&in->softProbability[v], s, f)) != 0) return err;
      fputc('\n', f);
    }
  }
  fputc('\n', f);
  printBlock(f, p, s, "maxScanFraction:", in->maxScanFraction, nti, [&](int t) {
    fprintf(f, "%smaxScanFraction for training image %3d: %14.6f\n", s, t, in->maxScanFraction[t]);
  });
  fprintf(f, "%spyramidGeneralParameters:\n", p);
  if (in->pyramidGeneralParameters != NULL &&
      (err = ZARNPrintPyramidGeneralParameters(in->pyramidGeneralParameters, s, f)) != 0)
    return err;
  fputc('\n', f);
  fprintf(f, "%spyramidParameters:\n", p);
  if (in->pyramidParameters != NULL) {
    for (int v = 0; v < nvar; v++) {
      fprintf(f, "%spyramidParameters for variable %3d:\n", p, v);
      if ((err = ZARNPrintPyramidParameters(&in->pyramidParameters[v], s, f)) != 0) return err;
      fputc('\n', f);
    }
  }
  fputc('\n', f);
  fprintf(f, "%stolerance: %14.6f\n\n", p, in->tolerance);
  fprintf(f, "%snpostProcessingPathMax: %3d\n\n", p, in->npostProcessingPathMax);
  if (in->npostProcessingPathMax != 0) {
    auto block = [&](const char *heading, const void *array, int n, auto line) {
      fprintf(f, "%s%s\n", p, heading);
      if (array == NULL)
        fprintf(f, "%sNOT ALLOCATED\n", s);
      else
        for (int i = 0; i < n; i++) line(i);
    };
    block("postProcessingNneighboringNode:", in->postProcessingNneighboringNode, nvar, [&](int v) {
      fprintf(f, "%spostProcessingNneighboringNode for variable %3d: %4d\n", s, v,
              in->postProcessingNneighboringNode[v]);
    });
    block("postProcessingNeighboringNodeDensity:", in->postProcessingNeighboringNodeDensity, nvar, [&](int v) {
      fprintf(f, "%spostProcessingNeighboringNodeDensity for variable %3d: %10.8E\n", s, v,
              in->postProcessingNeighboringNodeDensity[v]);
    });
    block("postProcessingDistanceThreshold:", in->postProcessingDistanceThreshold, nvar, [&](int v) {
      fprintf(f, "%spostProcessingDistanceThreshold for variable %3d: %14.6f\n", s, v,
              in->postProcessingDistanceThreshold[v]);
    });
    block("postProcessingMaxScanFraction:", in->postProcessingMaxScanFraction, nti, [&](int t) {
      fprintf(f, "%spostProcessingMaxScanFraction for training image %3d: %14.6f\n", s, t,
              in->postProcessingMaxScanFraction[t]);
    });
    fprintf(f, "\n%spostProcessingTolerance: %14.6f\n\n", p, in->postProcessingTolerance);
  }
  return 0;
}

int printInput(ZARN_XSIMINPUT *in, const char *p, char *s, FILE *f) {
  const int nvar = in->nvar;
  int err;
  fprintf(f, "%sconsoleAppFlag: %d\n\n", p, in->consoleAppFlag);
  fprintf(f, "%ssimName: %s\n\n", p, in->simName != NULL ? in->simName : "");
  fprintf(f, "%ssimImage:\n", p);
  if ((err = printImageOrUnused(in->simImage, s, f)) != 0) return err;
  fputc('\n', f);
  fprintf(f, "%snvar: %d\n\n", p, nvar);
  printBlock(f, p, s, "outputVarFlag:", in->outputVarFlag, nvar, [&](int v) {
    fprintf(f, "%soutputVarFlag for variable %3d: %d\n", s, v, in->outputVarFlag[v]);
  });
  fprintf(f, "%sformatStringVar:\n", p);
  if (in->formatStringVar == NULL)
    fprintf(f, "%sUNUSED (NOT ALLOCATED)\n", s);
  else
    for (int v = 0; v < nvar; v++) fprintf(f, "%sformat string for variable %3d: %s\n", s, v, in->formatStringVar[v]);
  fputc('\n', f);

  const int job = enumValue(in->outputSimJob);
  fprintf(f, "%soutputSimJob: %s\n", p, outputSimJobKeyword(job));
  char **names = in->outputSimImageFileName;
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    if (names != NULL) fprintf(f, "%soutputSimImageFileName: %s\n", s, names[0]);
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE && names != NULL && in->outputVarFlag != NULL) {
    int k = 0;
    for (int v = 0; v < nvar; v++)
      if (in->outputVarFlag[v]) {
        fprintf(f, "%soutputSimImageFileName %3d (for variable %3d): %s\n", s, k, v, names[k]);
        k++;
      }
  }
  fputc('\n', f);
  printOutputFile(f, p, "SectionType", in->outputSectionTypeFlag, in->outputSectionTypeFileName);
  printOutputFile(f, p, "SectionStep", in->outputSectionStepFlag, in->outputSectionStepFileName);
  printOutputFile(f, p, "Report", in->outputReportFlag, in->outputReportFileName);

  fprintf(f, "%sndataImage: %3d\n", p, in->ndataImage);
  if (in->dataImage != NULL)
    for (int i = 0; i < in->ndataImage; i++) {
      fprintf(f, "%sdataImage %3d:\n", p, i);
      if ((err = ZARNPrintImage(&in->dataImage[i], s, f)) != 0) return err;
    }
  fputc('\n', f);
  fprintf(f, "%sndataPointSet: %3d\n", p, in->ndataPointSet);
  if (in->dataPointSet != NULL)
    for (int i = 0; i < in->ndataPointSet; i++) {
      fprintf(f, "%sdataPointSet %3d:\n", p, i);
      if ((err = ZARNPrintPointSet(&in->dataPointSet[i], s, f)) != 0) return err;
    }
  fputc('\n', f);
  fprintf(f, "%smaskImageFlag: %d\n", p, in->maskImageFlag);
  if (in->maskImageFlag) {
    fprintf(f, "%smaskImage:\n", p);
    if ((err = printImageOrUnused(in->maskImage, s, f)) != 0) return err;
  }
  fputc('\n', f);
  fprintf(f, "%strainValueRangeExtensionMax: %14.6f\n\n", p, in->trainValueRangeExtensionMax);
  fprintf(f, "%snormalizingType: %s\n\n", p, normalizingKeyword(enumValue(in->normalizingType)));
  printBlock(f, p, s, "rescalingMode:", in->rescalingMode, nvar, [&](int v) {
    fprintf(f, "%srescalingMode for variable %3d: %s\n", s, v, rescalingKeyword(enumValue(in->rescalingMode[v])));
  });
  printBlock(f, p, s, "rescalingTargetMin:", in->rescalingTargetMin, nvar, [&](int v) {
    fprintf(f, "%srescalingTargetMin for variable    %3d : %g\n", s, v, in->rescalingTargetMin[v]);
  });
  printBlock(f, p, s, "rescalingTargetMax:", in->rescalingTargetMax, nvar, [&](int v) {
    fprintf(f, "%srescalingTargetMax for variable    %3d : %g\n", s, v, in->rescalingTargetMax[v]);
  });
  printBlock(f, p, s, "rescalingTargetMean:", in->rescalingTargetMean, nvar, [&](int v) {
    fprintf(f, "%srescalingTargetMean for variable   %3d : %g\n", s, v, in->rescalingTargetMean[v]);
  });
  printBlock(f, p, s, "rescalingTargetLength:", in->rescalingTargetLength, nvar, [&](int v) {
    fprintf(f, "%srescalingTargetLength for variable %3d : %g\n", s, v, in->rescalingTargetLength[v]);
  });
  printBlock(f, p, s, "relativeDistanceFlag:", in->relativeDistanceFlag, nvar, [&](int v) {
    fprintf(f, "%srelativeDistanceFlag for variable  %3d : %d\n", s, v, in->relativeDistanceFlag[v]);
  });
  printBlock(f, p, s, "distanceType:", in->distanceType, nvar, [&](int v) {
    fprintf(f, "%sdistanceType for variable          %3d : %d\n", s, v, in->distanceType[v]);
  });
  printBlock(f, p, s, "powerLpDistance:", in->powerLpDistance, nvar, [&](int v) {
    fprintf(f, "%spowerLpDistance for variable       %3d : %10.6f\n", s, v, in->powerLpDistance[v]);
  });
  printBlock(f, p, s, "powerLpDistanceInv:", in->powerLpDistanceInv, nvar, [&](int v) {
    fprintf(f, "%spowerLpDistanceInv for variable    %3d : %10.6f\n", s, v, in->powerLpDistanceInv[v]);
  });
  printBlock(f, p, s, "conditioningWeightFactor", in->conditioningWeightFactor, nvar, [&](int v) {
    fprintf(f, "%sconditioningWeightFactor for variable %3d: %6.4f\n", s, v, in->conditioningWeightFactor[v]);
  });

  fprintf(f, "%sXSectionParameters:\n", p);
  if (in->XSectionParameters != NULL) {
    const int nx = in->simImage != NULL ? in->simImage->grid->nx : 0;
    const int ny = in->simImage != NULL ? in->simImage->grid->ny : 0;
    if ((err = ZARNPrintXSectionParameters(in->XSectionParameters, nx, ny, s, f)) != 0) return err;
  }
  fputc('\n', f);
  ZARN_XSUBSIMINPUT *subs[6] = {in->XSubSimInput_xy, in->XSubSimInput_xz, in->XSubSimInput_yz,
                                in->XSubSimInput_z,  in->XSubSimInput_y,  in->XSubSimInput_x};
  static const char *const slot[6] = {"xy", "xz", "yz", "z", "y", "x"};
  for (int k = 0; k < 6; k++) {
    fprintf(f, "%sXSubSimInput_%s:\n", p, slot[k]);
    if (subs[k] != NULL && (err = ZARNPrintXSubSimInput(subs[k], s, f)) != 0) return err;
    fputc('\n', f);
  }
  fprintf(f, "%sseed         : %10d\n", p, in->seed);
  fprintf(f, "%sseedIncrement: %10d\n\n", p, in->seedIncrement);
  fprintf(f, "%snrealization: %d\n", p, in->nrealization);
  return 0;
}

int printOutput(ZARN_XSIMOUTPUT *out, const char *p, char *s, FILE *f) {
  int err;
  fprintf(f, "%snreal: %d\n\n", p, out->nreal);
  fprintf(f, "%snvarSimPerReal: %d\n\n", p, out->nvarSimPerReal);
  fprintf(f, "%soriginalVarIndex:\n", p);
  if (out->originalVarIndex == NULL)
    fprintf(f, "%sUNUSED (NOT ALLOCATED)\n", s);
  else
    for (int i = 0; i < out->nvarSimPerReal; i++)
      fprintf(f, "%soriginalVarIndex for output variable %3d: %d\n", s, i, out->originalVarIndex[i]);
  fputc('\n', f);
  fprintf(f, "%soutputSimImage:\n", p);
  if ((err = printImageOrUnused(out->outputSimImage, s, f)) != 0) return err;
  fputc('\n', f);
  fprintf(f, "%snvarSectionType: %d\n\n", p, out->nvarSectionType);
  fprintf(f, "%soutputSectionTypeImage:\n", p);
  if ((err = printImageOrUnused(out->outputSectionTypeImage, s, f)) != 0) return err;
  fprintf(f, "%snvarSectionStep: %d\n\n", p, out->nvarSectionStep);
  fprintf(f, "%soutputSectionStepImage:\n", p);
  return printImageOrUnused(out->outputSectionStepImage, s, f);
}

// Runs a print with its sub-prefix; NULL record or stream gives -20.
template <class R, class Body>
int withSubPrefix(R *record, const char *prefix, FILE *f, Body body) {
  if (record == NULL || f == NULL) return -kErrMemoryNotAllocated;
  SubPrefix s;
  int err = s.make(prefix);
  if (err) return err;
  try {
    return body(record, safePrefix(prefix), s.get(), f);
  } catch (...) {
    return -kErrMemoryAllocationMalloc;
  }
}

}  // namespace

extern "C" {

int ZARNInitXSimInput(ZARN_XSIMINPUT *xSimInput) {
  if (xSimInput == NULL) return -kErrMemoryNotAllocated;
  // Flags, counts, modes, reals and pointers: all-zero bytes give FALSE, 0, 0.0 and NULL.
  memset(xSimInput, 0, sizeof(*xSimInput));
  return 0;
}

int ZARNFreeXSimInput(ZARN_XSIMINPUT *in) {
  if (in == NULL) return -kErrMemoryNotAllocated;
  ZARNFree(in->simName);
  freeOwnedImage(in->simImage);
  ZARNFree(in->outputVarFlag);
  ZARNFreeArray2D((void **)in->formatStringVar);
  ZARNFreeArray2D((void **)in->outputSimImageFileName);
  ZARNFree(in->outputSectionTypeFileName);
  ZARNFree(in->outputSectionStepFileName);
  ZARNFree(in->outputReportFileName);
  freeRecordArray(in->dataImage, in->ndataImage, ZARNFreeImage);
  freeRecordArray(in->dataPointSet, in->ndataPointSet, ZARNFreePointSet);
  freeOwnedImage(in->maskImage);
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
  deleteRecord(in->XSectionParameters, ZARNFreeXSectionParameters);
  freeSubInput(in->XSubSimInput_xy);
  freeSubInput(in->XSubSimInput_xz);
  freeSubInput(in->XSubSimInput_yz);
  freeSubInput(in->XSubSimInput_z);
  freeSubInput(in->XSubSimInput_y);
  freeSubInput(in->XSubSimInput_x);
  return 0;
}

int ZARNPrintXSimInput(ZARN_XSIMINPUT *xSimInput, char *prefix, FILE *f) {
  return withSubPrefix(xSimInput, prefix, f, printInput);
}

int ZARNInitXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput) {
  if (xSubSimInput == NULL) return -kErrMemoryNotAllocated;
  memset(xSubSimInput, 0, sizeof(*xSubSimInput));
  return 0;
}

int ZARNFreeXSubSimInput(ZARN_XSUBSIMINPUT *in) {
  if (in == NULL) return -kErrMemoryNotAllocated;
  if (in->trainImage != NULL) {
    // An entry standing for the simulation grid was never loaded and is not owned.
    for (int i = 0; i < in->ntrainImage; i++)
      if (in->simGridAsTiFlag == NULL || !in->simGridAsTiFlag[i]) ZARNFreeImage(&in->trainImage[i]);
  }
  ZARNFree(in->simGridAsTiFlag);
  ZARNFree(in->trainImage);
  freeOwnedImage(in->pdfTrainImage);
  ZARNFree(in->homothetyXRatioValue);
  ZARNFree(in->homothetyYRatioValue);
  ZARNFree(in->homothetyZRatioValue);
  freeOwnedImage(in->homothetyXRatioImage);
  freeOwnedImage(in->homothetyYRatioImage);
  freeOwnedImage(in->homothetyZRatioImage);
  ZARNFree(in->rotationAzimuthValue);
  ZARNFree(in->rotationDipValue);
  ZARNFree(in->rotationPlungeValue);
  freeOwnedImage(in->rotationAzimuthImage);
  freeOwnedImage(in->rotationDipImage);
  freeOwnedImage(in->rotationPlungeImage);
  ZARNFree(in->searchNeighborhoodParameters);
  ZARNFree(in->nneighboringNode);
  ZARNFree(in->maxPropInequalityNode);
  ZARNFree(in->neighboringNodeDensity);
  deleteRecord(in->simAndPathParameters, ZARNFreeSimAndPathParameters);
  ZARNFree(in->distanceThreshold);
  freeRecordArray(in->softProbability, in->nvar, ZARNFreeSoftProbability);
  ZARNFree(in->maxScanFraction);
  deleteRecord(in->pyramidGeneralParameters, ZARNFreePyramidGeneralParameters);
  freeRecordArray(in->pyramidParameters, in->nvar, ZARNFreePyramidParameters);
  ZARNFree(in->postProcessingNneighboringNode);
  ZARNFree(in->postProcessingNeighboringNodeDensity);
  ZARNFree(in->postProcessingDistanceThreshold);
  ZARNFree(in->postProcessingMaxScanFraction);
  return 0;
}

int ZARNPrintXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, char *prefix, FILE *f) {
  return withSubPrefix(xSubSimInput, prefix, f, printSubInput);
}

int ZARNInitXSimOutput(ZARN_XSIMOUTPUT *xSimOutput) {
  if (xSimOutput == NULL) return -kErrMemoryNotAllocated;
  memset(xSimOutput, 0, sizeof(*xSimOutput));
  return 0;
}

int ZARNFreeXSimOutput(ZARN_XSIMOUTPUT *out) {
  if (out == NULL) return -kErrMemoryNotAllocated;
  ZARNFree(out->originalVarIndex);
  freeOwnedImage(out->outputSimImage);
  freeOwnedImage(out->outputSectionTypeImage);
  freeOwnedImage(out->outputSectionStepImage);
  // A name set through the module's field accessors is owned by the record as well.
  ZARNFree(out->outputSectionStepFileName);
  return 0;
}

int ZARNPrintXSimOutput(ZARN_XSIMOUTPUT *xSimOutput, char *prefix, FILE *f) {
  return withSubPrefix(xSimOutput, prefix, f, printOutput);
}

}  // extern "C"
