// Release and print blocks of the fields that the simulation input and the cross-section
// records (the whole-grid input and its per-section sub-inputs) hold under the same names.
// Each template reads only members every record it is used with has.
#ifndef ZARN_SIM_INPUT_SHARED_HPP
#define ZARN_SIM_INPUT_SHARED_HPP

#include <stdio.h>
#include <string.h>

#include <type_traits>

#include "core/c_guard.hpp"
#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image.h"
#include "core/memory.h"
#include "core/pointset.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/siminput_io.hpp"
#include "siminput/soft_probability.h"

namespace zarn::detail {

// Keywords of the output job, the normalizing type and the rescaling mode, in enumeration order.
inline constexpr const char *kOutputSimJobName[4] = {"OUTPUT_SIM_NO_FILE", "OUTPUT_SIM_ALL_IN_ONE_FILE",
                                                     "OUTPUT_SIM_ONE_FILE_PER_VARIABLE",
                                                     "OUTPUT_SIM_ONE_FILE_PER_REALIZATION"};
inline constexpr const char *kNormalizingName[3] = {"NORMALIZING_LINEAR", "NORMALIZING_UNIFORM",
                                                    "NORMALIZING_NORMAL"};
inline constexpr const char *kRescalingName[3] = {"RESCALING_NONE", "RESCALING_MIN_MAX", "RESCALING_MEAN_LENGTH"};

// The keyword of an enumeration value, or `unknown` outside the n names.
inline const char *keywordOf(const char *const *names, int n, int value, const char *unknown = "unknown") {
  return value >= 0 && value < n ? names[value] : unknown;
}
// A name of a name table as the printers show it: "NOT ALLOCATED" for a row without its name.
inline const char *shownName(const char *name) { return name != nullptr ? name : "NOT ALLOCATED"; }

inline const char *outputSimJobKeyword(int job) { return keywordOf(kOutputSimJobName, 4, job); }
inline const char *normalizingKeyword(int type) { return keywordOf(kNormalizingName, 3, type); }
inline const char *rescalingKeyword(int mode) { return keywordOf(kRescalingName, 3, mode); }

// Clears a record: every field is a flag, a count, a mode, a real or a pointer, and all-zero
// bytes give FALSE, 0, 0.0 and NULL on the platforms the library runs on. NULL gives -20.
template <class R>
int clearRecord(R *r) {
  static_assert(std::is_trivially_copyable_v<R>, "input records hold plain fields");
  if (r == nullptr) return -codes::kErrMemoryNotAllocated;
  memset(r, 0, sizeof(*r));
  return 0;
}

// Releases the n sub-records of an owned array with their Free function, then the array.
template <class R>
void freeRecordArray(R *a, int n, void (*release)(R *)) {
  if (a == nullptr) return;
  // A count above the array is released to the end of the array's block, never past it.
  const int64_t held = heldEntries(a, n, sizeof(R));
  for (int64_t i = 0; i < held; i++) release(&a[i]);
  ZARNFree(a);
}

// Releases the run-wide members: name, grid, output names, data, mask, and the per-variable
// rescaling and distance settings.
template <class R>
void freeSharedRunFields(R &in) {
  ZARNFree(in.simName);
  deleteRecord(in.simImage, ZARNFreeImage);
  ZARNFree(in.outputVarFlag);
  ZARNFreeArray2D((void **)in.formatStringVar);
  ZARNFreeArray2D((void **)in.outputSimImageFileName);
  ZARNFree(in.outputReportFileName);
  freeRecordArray(in.dataImage, in.ndataImage, ZARNFreeImage);
  freeRecordArray(in.dataPointSet, in.ndataPointSet, ZARNFreePointSet);
  deleteRecord(in.maskImage, ZARNFreeImage);
  ZARNFree(in.rescalingMode);
  ZARNFree(in.rescalingTargetMin);
  ZARNFree(in.rescalingTargetMax);
  ZARNFree(in.rescalingTargetMean);
  ZARNFree(in.rescalingTargetLength);
  ZARNFree(in.relativeDistanceFlag);
  ZARNFree(in.distanceType);
  ZARNFree(in.powerLpDistance);
  ZARNFree(in.powerLpDistanceInv);
  ZARNFree(in.conditioningWeightFactor);
}

// Releases the members that set how a grid (or a section) is simulated: training images,
// transforms, neighbourhoods, soft probabilities, pyramids and post-processing.
template <class R>
void freeSharedSimulationFields(R &in) {
  if (in.trainImage != nullptr) {
    // An entry flagged as the simulation grid stands for it: not ours to release. An entry
    // past a known block of flags has no flag: it is kept, since it may stand for the grid.
    const int64_t n = heldEntries(in.trainImage, in.ntrainImage, sizeof(ZARN_IMAGE));
    const int64_t nflag = heldEntries(in.simGridAsTiFlag, n, sizeof(BOOLEAN));
    for (int64_t i = 0; i < n; i++)
      if (in.simGridAsTiFlag == nullptr || (i < nflag && !in.simGridAsTiFlag[i])) ZARNFreeImage(&in.trainImage[i]);
  }
  ZARNFree(in.simGridAsTiFlag);
  ZARNFree(in.trainImage);
  deleteRecord(in.pdfTrainImage, ZARNFreeImage);
  ZARNFree(in.homothetyXRatioValue);
  ZARNFree(in.homothetyYRatioValue);
  ZARNFree(in.homothetyZRatioValue);
  deleteRecord(in.homothetyXRatioImage, ZARNFreeImage);
  deleteRecord(in.homothetyYRatioImage, ZARNFreeImage);
  deleteRecord(in.homothetyZRatioImage, ZARNFreeImage);
  ZARNFree(in.rotationAzimuthValue);
  ZARNFree(in.rotationDipValue);
  ZARNFree(in.rotationPlungeValue);
  deleteRecord(in.rotationAzimuthImage, ZARNFreeImage);
  deleteRecord(in.rotationDipImage, ZARNFreeImage);
  deleteRecord(in.rotationPlungeImage, ZARNFreeImage);
  ZARNFree(in.searchNeighborhoodParameters);
  ZARNFree(in.nneighboringNode);
  ZARNFree(in.maxPropInequalityNode);
  ZARNFree(in.neighboringNodeDensity);
  deleteRecord(in.simAndPathParameters, ZARNFreeSimAndPathParameters);
  ZARNFree(in.distanceThreshold);
  freeRecordArray(in.softProbability, in.nvar, ZARNFreeSoftProbability);
  ZARNFree(in.maxScanFraction);
  deleteRecord(in.pyramidGeneralParameters, ZARNFreePyramidGeneralParameters);
  freeRecordArray(in.pyramidParameters, in.nvar, ZARNFreePyramidParameters);
  ZARNFree(in.postProcessingNneighboringNode);
  ZARNFree(in.postProcessingNeighboringNodeDensity);
  ZARNFree(in.postProcessingDistanceThreshold);
  ZARNFree(in.postProcessingMaxScanFraction);
}

// Releases the run-wide members of a text-form record: names, output names, data and mask file
// names, and the per-variable rescaling and distance settings.
template <class A>
void freeSharedTextRunFields(A &a) {
  ZARNFree(a.simName);
  ZARNFreeArray2D((void **)a.simVarName);
  ZARNFree(a.outputVarFlag);
  ZARNFreeArray2D((void **)a.formatStringVar);
  ZARNFreeArray2D((void **)a.outputSimImageFileName);
  ZARNFree(a.outputReportFileName);
  ZARNFreeArray2D((void **)a.dataImageFileName);
  ZARNFreeArray2D((void **)a.dataPointSetFileName);
  ZARNFree(a.maskImageFileName);
  ZARNFree(a.relativeDistanceFlag);
  ZARNFree(a.rescalingMode);
  ZARNFree(a.rescalingTargetMin);
  ZARNFree(a.rescalingTargetMax);
  ZARNFree(a.rescalingTargetMean);
  ZARNFree(a.rescalingTargetLength);
  ZARNFree(a.distanceType);
  ZARNFree(a.powerLpDistance);
  ZARNFree(a.conditioningWeightFactor);
}

// Releases the simulation members of a text-form record: training-image and transform file
// names and values, neighbourhoods, soft probabilities, pyramids and post-processing.
template <class A>
void freeSharedTextSimulationFields(A &a) {
  ZARNFreeArray2D((void **)a.trainImageFileName);
  ZARNFree(a.pdfTrainImageFileName);
  ZARNFree(a.homothetyXRatioImageFileName);
  ZARNFree(a.homothetyYRatioImageFileName);
  ZARNFree(a.homothetyZRatioImageFileName);
  ZARNFree(a.homothetyXRatioValue);
  ZARNFree(a.homothetyYRatioValue);
  ZARNFree(a.homothetyZRatioValue);
  ZARNFree(a.rotationAzimuthImageFileName);
  ZARNFree(a.rotationDipImageFileName);
  ZARNFree(a.rotationPlungeImageFileName);
  ZARNFree(a.rotationAzimuthValue);
  ZARNFree(a.rotationDipValue);
  ZARNFree(a.rotationPlungeValue);
  ZARNFree(a.searchNeighborhoodParameters);
  ZARNFree(a.nneighboringNode);
  ZARNFree(a.maxPropInequalityNode);
  ZARNFree(a.neighboringNodeDensity);
  deleteRecord(a.simAndPathParameters, ZARNFreeSimAndPathParameters);
  ZARNFree(a.distanceThreshold);
  freeRecordArray(a.softProbabilityASCII, a.nsimVar, ZARNFreeSoftProbabilityASCII);
  ZARNFree(a.maxScanFraction);
  deleteRecord(a.pyramidGeneralParametersASCII, ZARNFreePyramidGeneralParametersASCII);
  freeRecordArray(a.pyramidParameters, a.nsimVar, ZARNFreePyramidParameters);
  ZARNFree(a.postProcessingNneighboringNode);
  ZARNFree(a.postProcessingNeighboringNodeDensity);
  ZARNFree(a.postProcessingDistanceThreshold);
  ZARNFree(a.postProcessingMaxScanFraction);
}

// Runs body(record, prefix, sub-prefix, f) for a print; a NULL record or stream gives -20.
template <class R, class Body>
int withSubPrefix(R *record, const char *prefix, FILE *f, Body body) {
  if (record == nullptr || f == nullptr) return -codes::kErrMemoryNotAllocated;
  SubPrefix s;
  int err = s.make(prefix);
  if (err) return err;
  return guarded(-codes::kErrMemoryAllocationMalloc, [&] {
    return body(record, safePrefix(prefix), s.get(), f);
  });
}

// Number of values printed for a transform given by values: one for usage 1, two (bounds) for
// usage 2, none otherwise.
inline int transformValueCountExact(int usage) { return usage == 1 ? 1 : usage == 2 ? 2 : 0; }
// Number of values printed for a transform given by values: its usage, two at most.
inline int transformValueCountCapped(int usage) { return usage < 2 ? (usage > 0 ? usage : 0) : 2; }

// What the prints of the two record families write differently for the same field.
struct InputPrintStyle {
  // The line written behind S for an absent image.
  const char *absentImage;
  // The text of simName when absent.
  const char *absentName;
  // Whether an absent list (training images, their flags, neighbourhoods, data) gets its own
  // NOT ALLOCATED line or is left out.
  bool markAbsentLists;
  // Number of values printed for a transform given by values, from its usage.
  int (*transformValueCount)(int usage);
};

// A heading line behind P, then line(i) for i < n (or the not-allocated line behind S when the
// array is absent), then an empty line unless closeLine is false.
template <class Line>
void printInputList(FILE *f, const char *p, const char *s, const char *heading, const void *array, int n, Line line,
                    bool closeLine = true) {
  fprintf(f, "%s%s\n", p, heading);
  if (array == nullptr)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else
    for (int i = 0; i < n; i++) line(i);
  if (closeLine) fputc('\n', f);
}

// A nested image behind S, or the style's absent line.
inline int printInputImage(ZARN_IMAGE *img, char *s, FILE *f, const InputPrintStyle &st) {
  if (img == nullptr) {
    fprintf(f, "%s%s\n", s, st.absentImage);
    return 0;
  }
  return ZARNPrintImage(img, s, f);
}

// A per-variable list of sub-records: "<name> for variable %3d" and the record, each followed by
// an empty line; nothing but the heading when the array is absent.
template <class R>
int printInputRecordList(FILE *f, const char *p, char *s, const char *name, const char *suffix, R *a, int n,
                         int (*print)(R *, const char *, FILE *)) {
  fprintf(f, "%s%s:\n", p, name);
  if (a != nullptr) {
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

// A map (or the report): its flag and, when set, its file name; an absent name prints as
// `absent` behind the label (nothing, or " NOT ALLOCATED" in the cross-section text form).
inline void printInputOutputFile(FILE *f, const char *p, const char *name, BOOLEAN flag, const char *fileName,
                                 const char *absent = "") {
  fprintf(f, "%soutput%sFlag: %d\n", p, name, flag);
  if (flag) {
    if (fileName != nullptr)
      fprintf(f, "%soutput%sFileName: %s\n", p, name, fileName);
    else
      fprintf(f, "%soutput%sFileName:%s\n", p, name, absent);
  }
  fputc('\n', f);
}

// Console flag, name, simulation grid, number of variables, output flags and format strings.
template <class R>
int printSharedHead(R &in, const char *p, char *s, FILE *f, const InputPrintStyle &st) {
  const int nvar = in.nvar;
  int err;
  fprintf(f, "%sconsoleAppFlag: %d\n\n", p, in.consoleAppFlag);
  fprintf(f, "%ssimName: %s\n\n", p, in.simName != nullptr ? in.simName : st.absentName);
  fprintf(f, "%ssimImage:\n", p);
  if ((err = printInputImage(in.simImage, s, f, st)) != 0) return err;
  fputc('\n', f);
  fprintf(f, "%snvar: %d\n\n", p, nvar);
  printInputList(f, p, s, "outputVarFlag:", in.outputVarFlag, nvar, [&](int i) {
    fprintf(f, "%soutputVarFlag for variable %3d: %d\n", s, i, in.outputVarFlag[i]);
  });
  fprintf(f, "%sformatStringVar:\n", p);
  if (in.formatStringVar == nullptr)
    fprintf(f, "%sUNUSED (NOT ALLOCATED)\n", s);
  else
    for (int i = 0; i < nvar; i++) fprintf(f, "%sformat string for variable %3d: %s\n", s, i, shownName(in.formatStringVar[i]));
  fputc('\n', f);
  return 0;
}

// An image or point-set array behind its count line: "<name> %3d:" and the entry for each.
template <class T>
int printInputArray(FILE *f, const char *p, char *s, const char *name, int n, T *a, int (*print)(T *, char *, FILE *),
                    const InputPrintStyle &st) {
  fprintf(f, "%sn%s: %3d\n", p, name, n);
  if (a == nullptr) {
    if (n > 0 && st.markAbsentLists) fprintf(f, "%s%s: NOT ALLOCATED\n", p, name);
  } else {
    for (int i = 0; i < n; i++) {
      fprintf(f, "%s%s %3d:\n", p, name, i);
      int err = print(&a[i], s, f);
      if (err) return err;
    }
  }
  fputc('\n', f);
  return 0;
}

// Data images, data point sets and the mask.
template <class R>
int printSharedData(R &in, const char *p, char *s, FILE *f, const InputPrintStyle &st) {
  int err;
  if ((err = printInputArray(f, p, s, "dataImage", in.ndataImage, in.dataImage, ZARNPrintImage, st)) != 0 ||
      (err = printInputArray(f, p, s, "dataPointSet", in.ndataPointSet, in.dataPointSet, ZARNPrintPointSet, st)) != 0)
    return err;
  fprintf(f, "%smaskImageFlag: %d\n", p, in.maskImageFlag);
  if (in.maskImageFlag) {
    fprintf(f, "%smaskImage:\n", p);
    if ((err = printInputImage(in.maskImage, s, f, st)) != 0) return err;
  }
  fputc('\n', f);
  return 0;
}

// Training images, their simulation-grid flags and the training-image pdf.
template <class R>
int printSharedTrainImages(R &in, const char *p, char *s, FILE *f, const InputPrintStyle &st) {
  const int nti = in.ntrainImage;
  int err;
  fprintf(f, "%sntrainImage: %3d\n\n", p, nti);
  if (in.simGridAsTiFlag == nullptr) {
    if (st.markAbsentLists) fprintf(f, "%ssimGridAsTiFlag: NOT ALLOCATED\n", p);
  } else {
    for (int i = 0; i < nti; i++) fprintf(f, "%ssimGridAsTiFlag %3d: %d\n", p, i, in.simGridAsTiFlag[i]);
  }
  fputc('\n', f);
  if (in.trainImage == nullptr) {
    if (st.markAbsentLists) fprintf(f, "%strainImage: NOT ALLOCATED\n", p);
  } else {
    for (int i = 0; i < nti; i++) {
      fprintf(f, "%strainImage %3d:\n", p, i);
      if (in.simGridAsTiFlag != nullptr && in.simGridAsTiFlag[i]) {
        fprintf(f, "%ssimulation grid is set as training image\n", p);
      } else if ((err = ZARNPrintImage(&in.trainImage[i], s, f)) != 0) {
        return err;
      }
    }
  }
  fputc('\n', f);
  if (nti > 1) {
    fprintf(f, "%spdfTrainImage:\n", p);
    if ((err = printInputImage(in.pdfTrainImage, s, f, st)) != 0) return err;
    fputc('\n', f);
  }
  return 0;
}

// One axis (or angle) of homothety or rotation: its image flag, then its image or its values.
inline int printInputTransform(FILE *f, const char *p, char *s, const char *name, int usage, BOOLEAN imageFlag,
                               const real *value, ZARN_IMAGE *image, const InputPrintStyle &st) {
  fprintf(f, "%s%sImageFlag: %d\n", p, name, imageFlag);
  if (imageFlag) {
    fprintf(f, "%s%sImage:\n", p, name);
    return printInputImage(image, s, f, st);
  }
  fprintf(f, "%s%sValue:", s, name);
  if (value == nullptr)
    fputs(" NOT ALLOCATED", f);
  else
    for (int k = 0; k < st.transformValueCount(usage); k++) fprintf(f, " %8.3f", value[k]);
  fputc('\n', f);
  return 0;
}

// Homothety and rotation: the usage of each and, when used, its three axes or angles.
template <class R>
int printSharedTransforms(R &in, const char *p, char *s, FILE *f, const InputPrintStyle &st) {
  int err;
  const int hu = in.homothetyUsage;
  fprintf(f, "%shomothetyUsage: %d\n", p, hu);
  if (hu != 0) {
    if ((err = printInputTransform(f, p, s, "homothetyXRatio", hu, in.homothetyXRatioImageFlag,
                                   in.homothetyXRatioValue, in.homothetyXRatioImage, st)) != 0 ||
        (err = printInputTransform(f, p, s, "homothetyYRatio", hu, in.homothetyYRatioImageFlag,
                                   in.homothetyYRatioValue, in.homothetyYRatioImage, st)) != 0 ||
        (err = printInputTransform(f, p, s, "homothetyZRatio", hu, in.homothetyZRatioImageFlag,
                                   in.homothetyZRatioValue, in.homothetyZRatioImage, st)) != 0)
      return err;
  }
  fputc('\n', f);
  const int ru = in.rotationUsage;
  fprintf(f, "%srotationUsage: %d\n", p, ru);
  if (ru != 0) {
    if ((err = printInputTransform(f, p, s, "rotationAzimuth", ru, in.rotationAzimuthImageFlag,
                                   in.rotationAzimuthValue, in.rotationAzimuthImage, st)) != 0 ||
        (err = printInputTransform(f, p, s, "rotationDip", ru, in.rotationDipImageFlag, in.rotationDipValue,
                                   in.rotationDipImage, st)) != 0 ||
        (err = printInputTransform(f, p, s, "rotationPlunge", ru, in.rotationPlungeImageFlag,
                                   in.rotationPlungeValue, in.rotationPlungeImage, st)) != 0)
      return err;
  }
  fputc('\n', f);
  return 0;
}

// Neighbour counts, inequality shares and densities of the nvar variables.
template <class R>
void printSharedNeighbourLists(R &in, int nvar, const char *p, const char *s, FILE *f) {
  printInputList(f, p, s, "nneighboringNode:", in.nneighboringNode, nvar, [&](int i) {
    fprintf(f, "%snneighboringNode for variable %3d: %4d\n", s, i, in.nneighboringNode[i]);
  });
  printInputList(f, p, s, "maxPropInequalityNode:", in.maxPropInequalityNode, nvar, [&](int i) {
    fprintf(f, "%smaxPropInequalityNode for variable %3d: %10.8E\n", s, i, in.maxPropInequalityNode[i]);
  });
  printInputList(f, p, s, "neighboringNodeDensity:", in.neighboringNodeDensity, nvar, [&](int i) {
    fprintf(f, "%sneighboringNodeDensity for variable %3d: %10.8E\n", s, i, in.neighboringNodeDensity[i]);
  });
}

// Search neighbourhoods and the per-variable neighbour counts, inequality shares and densities.
template <class R>
int printSharedNeighbours(R &in, const char *p, char *s, FILE *f, const InputPrintStyle &st) {
  const int nvar = in.nvar;
  int err;
  fprintf(f, "%ssearchNeighborhoodParameters:\n", p);
  if (in.searchNeighborhoodParameters == nullptr) {
    if (st.markAbsentLists) fprintf(f, "%sNOT ALLOCATED\n", s);
  } else {
    for (int i = 0; i < nvar; i++) {
      fprintf(f, "%ssearchNeighborhoodParameters for variable %3d:\n", p, i);
      if ((err = ZARNPrintSearchNeighborhoodParameters(&in.searchNeighborhoodParameters[i], s, f)) != 0) return err;
    }
  }
  fputc('\n', f);
  printSharedNeighbourLists(in, nvar, p, s, f);
  return 0;
}

// Per-variable rescaling and distance settings of nvar variables: the lines of a record, or
// with text those of a text-form record, spaced their own way; the inverse powers are printed
// when given (a text-form record has none).
template <class R>
void printRescalingLists(R &in, int nvar, bool text, const double *powerLpDistanceInv, const char *p, const char *s,
                         FILE *f) {
  printInputList(f, p, s, "rescalingMode:", in.rescalingMode, nvar, [&](int i) {
    fprintf(f, "%srescalingMode for variable %3d: %s\n", s, i, rescalingKeyword(enumValue(in.rescalingMode[i])));
  });
  printInputList(f, p, s, "rescalingTargetMin:", in.rescalingTargetMin, nvar, [&](int i) {
    fprintf(f,
            text ? "%srescalingTargetMin for variable %3d    : %g\n"
                 : "%srescalingTargetMin for variable    %3d : %g\n",
            s, i, in.rescalingTargetMin[i]);
  });
  printInputList(f, p, s, "rescalingTargetMax:", in.rescalingTargetMax, nvar, [&](int i) {
    fprintf(f,
            text ? "%srescalingTargetMax for variable %3d    : %g\n"
                 : "%srescalingTargetMax for variable    %3d : %g\n",
            s, i, in.rescalingTargetMax[i]);
  });
  printInputList(f, p, s, "rescalingTargetMean:", in.rescalingTargetMean, nvar, [&](int i) {
    fprintf(f,
            text ? "%srescalingTargetMean for variable %3d   : %g\n"
                 : "%srescalingTargetMean for variable   %3d : %g\n",
            s, i, in.rescalingTargetMean[i]);
  });
  printInputList(f, p, s, "rescalingTargetLength:", in.rescalingTargetLength, nvar, [&](int i) {
    fprintf(f, "%srescalingTargetLength for variable %3d : %g\n", s, i, in.rescalingTargetLength[i]);
  });
  printInputList(f, p, s, "relativeDistanceFlag:", in.relativeDistanceFlag, nvar, [&](int i) {
    fprintf(f,
            text ? "%srelativeDistanceFlag for variable %3d: %d\n"
                 : "%srelativeDistanceFlag for variable  %3d : %d\n",
            s, i, in.relativeDistanceFlag[i]);
  });
  printInputList(f, p, s, "distanceType:", in.distanceType, nvar, [&](int i) {
    fprintf(f,
            text ? "%sdistanceType for variable %3d: %2d\n"
                 : "%sdistanceType for variable          %3d : %d\n",
            s, i, in.distanceType[i]);
  });
  printInputList(f, p, s, "powerLpDistance:", in.powerLpDistance, nvar, [&](int i) {
    fprintf(f,
            text ? "%spowerLpDistance for variable %3d: %10.6f\n"
                 : "%spowerLpDistance for variable       %3d : %10.6f\n",
            s, i, in.powerLpDistance[i]);
  });
  if (!text)
    printInputList(f, p, s, "powerLpDistanceInv:", powerLpDistanceInv, nvar, [&](int i) {
      fprintf(f, "%spowerLpDistanceInv for variable    %3d : %10.6f\n", s, i, powerLpDistanceInv[i]);
    });
  const char *weightHeading = text ? "conditioningWeightFactor:" : "conditioningWeightFactor";
  printInputList(f, p, s, weightHeading, in.conditioningWeightFactor, nvar, [&](int i) {
    fprintf(f, "%sconditioningWeightFactor for variable %3d: %6.4f\n", s, i, in.conditioningWeightFactor[i]);
  });
}

// Per-variable rescaling and distance settings.
template <class R>
void printSharedRescaling(R &in, const char *p, const char *s, FILE *f) {
  printRescalingLists(in, in.nvar, false, in.powerLpDistanceInv, p, s, f);
}

// "<label>" and a file name behind P, at most bound characters of it (bound < 0: all), or
// NOT ALLOCATED.
inline void printTextName(FILE *f, const char *p, const char *label, const char *name, int bound) {
  fprintf(f, "%s%s", p, label);
  if (name != nullptr)
    fprintf(f, "%.*s\n", bound, name);
  else
    fputs("NOT ALLOCATED\n", f);
}

// What the prints of the two text-form families write differently for the same field.
struct TextPrintStyle {
  // Characters of a file name printed at most (negative: all).
  int nameBound;
  // The text behind the label of absent transform values.
  const char *absentValues;
  int (*transformValueCount)(int usage);
};

// "<label>" and the values of a transform behind P.
inline void printTextTransformValues(FILE *f, const char *p, const char *label, const real *v, int usage,
                                     const TextPrintStyle &st) {
  fprintf(f, "%s%s", p, label);
  if (v == nullptr) {
    fputs(st.absentValues, f);
    return;
  }
  for (int k = 0; k < st.transformValueCount(usage); k++) fprintf(f, " %8.3f", v[k]);
  fputc('\n', f);
}

// Homothety and rotation of a text-form record: usages, flags, file names and values.
template <class A>
void printSharedTextTransforms(A &a, const char *p, FILE *f, const TextPrintStyle &st) {
  const int hu = a.homothetyUsage, ru = a.rotationUsage, b = st.nameBound;
  fprintf(f, "%shomothetyUsage: %d\n", p, hu);
  fprintf(f, "%shomothetyXRatioImageFlag: %d\n", p, a.homothetyXRatioImageFlag);
  fprintf(f, "%shomothetyYRatioImageFlag: %d\n", p, a.homothetyYRatioImageFlag);
  fprintf(f, "%shomothetyZRatioImageFlag: %d\n", p, a.homothetyZRatioImageFlag);
  printTextName(f, p, "homothetyXRatioImageFileName: ", a.homothetyXRatioImageFileName, b);
  printTextName(f, p, "homothetyYRatioImageFileName: ", a.homothetyYRatioImageFileName, b);
  printTextName(f, p, "homothetyZRatioImageFileName: ", a.homothetyZRatioImageFileName, b);
  printTextTransformValues(f, p, "homothetyXRatioValue:", a.homothetyXRatioValue, hu, st);
  printTextTransformValues(f, p, "homothetyYRatioValue:", a.homothetyYRatioValue, hu, st);
  printTextTransformValues(f, p, "homothetyZRatioValue:", a.homothetyZRatioValue, hu, st);
  fputc('\n', f);
  fprintf(f, "%srotationUsage: %d\n", p, ru);
  fprintf(f, "%srotationAzimuthImageFlag: %d\n", p, a.rotationAzimuthImageFlag);
  fprintf(f, "%srotationDipImageFlag    : %d\n", p, a.rotationDipImageFlag);
  fprintf(f, "%srotationPlungeImageFlag : %d\n", p, a.rotationPlungeImageFlag);
  printTextName(f, p, "rotationAzimuthImageFileName: ", a.rotationAzimuthImageFileName, b);
  printTextName(f, p, "rotationDipImageFileName    : ", a.rotationDipImageFileName, b);
  printTextName(f, p, "rotationPlungeImageFileName : ", a.rotationPlungeImageFileName, b);
  printTextTransformValues(f, p, "rotationAzimuthValue:", a.rotationAzimuthValue, ru, st);
  printTextTransformValues(f, p, "rotationDipValue    :", a.rotationDipValue, ru, st);
  printTextTransformValues(f, p, "rotationPlungeValue :", a.rotationPlungeValue, ru, st);
  fputc('\n', f);
}

// A per-variable list of text-form sub-records: "<name> for variable %3d<suffix>" behind P and
// the record behind S, each followed by an empty line; the not-allocated line when absent.
template <class R>
int printTextRecordList(FILE *f, const char *p, char *s, const char *name, const char *suffix, R *a, int n,
                        int (*print)(R *, const char *, FILE *)) {
  fprintf(f, "%s%s:\n", p, name);
  if (a == nullptr) {
    fprintf(f, "%sNOT ALLOCATED\n\n", s);
    return 0;
  }
  for (int i = 0; i < n; i++) {
    fprintf(f, "%s%s for variable %3d%s\n", p, name, i, suffix);
    int err = print(&a[i], s, f);
    if (err) return err;
    fputc('\n', f);
  }
  return 0;
}

// Per-variable rescaling and distance settings of a text-form record.
template <class A>
void printSharedTextRescaling(A &a, const char *p, const char *s, FILE *f) {
  printRescalingLists(a, a.nsimVar, true, nullptr, p, s, f);
}

// Path parameters (or the not-allocated line), then the distance thresholds of a text-form record.
template <class A>
int printSharedTextPathAndThreshold(A &a, const char *p, char *s, FILE *f) {
  int err;
  fprintf(f, "%ssimAndPathParameters:\n", p);
  if (a.simAndPathParameters == nullptr)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else if ((err = ZARNPrintSimAndPathParameters(a.simAndPathParameters, s, f)) != 0)
    return err;
  fputc('\n', f);
  printInputList(f, p, s, "distanceThreshold:", a.distanceThreshold, a.nsimVar, [&](int i) {
    fprintf(f, "%sdistanceThreshold for variable %3d: %14.6f\n", s, i, a.distanceThreshold[i]);
  });
  return 0;
}

// Path parameters, then the per-variable distance thresholds.
template <class R>
int printSharedPathAndThreshold(R &in, const char *p, char *s, FILE *f) {
  int err;
  fprintf(f, "%ssimAndPathParameters:\n", p);
  if (in.simAndPathParameters != nullptr && (err = ZARNPrintSimAndPathParameters(in.simAndPathParameters, s, f)) != 0)
    return err;
  fputc('\n', f);
  printInputList(f, p, s, "distanceThreshold:", in.distanceThreshold, in.nvar, [&](int i) {
    fprintf(f, "%sdistanceThreshold for variable %3d: %14.6f\n", s, i, in.distanceThreshold[i]);
  });
  return 0;
}

// Scan fractions per training image, then the general and per-variable pyramid parameters.
template <class R>
int printSharedScanAndPyramid(R &in, const char *p, char *s, FILE *f) {
  int err;
  printInputList(f, p, s, "maxScanFraction:", in.maxScanFraction, in.ntrainImage, [&](int i) {
    fprintf(f, "%smaxScanFraction for training image %3d: %14.6f\n", s, i, in.maxScanFraction[i]);
  });
  fprintf(f, "%spyramidGeneralParameters:\n", p);
  if (in.pyramidGeneralParameters != nullptr &&
      (err = ZARNPrintPyramidGeneralParameters(in.pyramidGeneralParameters, s, f)) != 0)
    return err;
  fputc('\n', f);
  return printInputRecordList(f, p, s, "pyramidParameters", ":", in.pyramidParameters, in.nvar,
                              ZARNPrintPyramidParameters);
}

// Tolerance, then the post-processing settings when post-processing is on.
template <class R>
void printSharedTolerance(R &in, const char *p, const char *s, FILE *f) {
  const int nvar = in.nvar, nti = in.ntrainImage;
  fprintf(f, "%stolerance: %14.6f\n\n", p, in.tolerance);
  fprintf(f, "%snpostProcessingPathMax: %3d\n\n", p, in.npostProcessingPathMax);
  if (in.npostProcessingPathMax == 0) return;
  // The four lists follow one another; one empty line closes them.
  printInputList(f, p, s, "postProcessingNneighboringNode:", in.postProcessingNneighboringNode, nvar, [&](int i) {
    fprintf(f, "%spostProcessingNneighboringNode for variable %3d: %4d\n", s, i, in.postProcessingNneighboringNode[i]);
  }, false);
  printInputList(f, p, s, "postProcessingNeighboringNodeDensity:", in.postProcessingNeighboringNodeDensity, nvar,
                 [&](int i) {
                   fprintf(f, "%spostProcessingNeighboringNodeDensity for variable %3d: %10.8E\n", s, i,
                           in.postProcessingNeighboringNodeDensity[i]);
                 }, false);
  printInputList(f, p, s, "postProcessingDistanceThreshold:", in.postProcessingDistanceThreshold, nvar, [&](int i) {
    fprintf(f, "%spostProcessingDistanceThreshold for variable %3d: %14.6f\n", s, i,
            in.postProcessingDistanceThreshold[i]);
  }, false);
  printInputList(f, p, s, "postProcessingMaxScanFraction:", in.postProcessingMaxScanFraction, nti, [&](int i) {
    fprintf(f, "%spostProcessingMaxScanFraction for training image %3d: %14.6f\n", s, i,
            in.postProcessingMaxScanFraction[i]);
  }, false);
  fputc('\n', f);
  fprintf(f, "%spostProcessingTolerance: %14.6f\n\n", p, in.postProcessingTolerance);
}

// The seed, its increment and the number of realizations closing a print.
template <class R>
void printSharedSeeds(R &in, const char *p, FILE *f) {
  fprintf(f, "%sseed         : %10d\n", p, in.seed);
  fprintf(f, "%sseedIncrement: %10d\n\n", p, in.seedIncrement);
  fprintf(f, "%snrealization: %d\n", p, in.nrealization);
}

}  // namespace zarn::detail

#endif
