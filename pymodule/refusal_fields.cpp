// The field behind a refusal whose text names none, found by walking a record in the order of
// its validation; and the section whose training images lack a category of a cross-section run.
#include "pymodule/refusal_fields.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/error_codes.hpp"
#include "core/zarn_constants.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

constexpr int kAbsent = -kErrMemoryNotAllocated;

std::string at(const std::string &f, int i) { return f + "[" + std::to_string(i) + "]"; }

// The first field a validation finds absent, with the code it gives for it. Each check returns
// true once a field is found, so that a walk stops where the validation would.
class Walk {
 public:
  int code = 0;
  std::string field;

  bool absent(const void *p, int c, const std::string &f) {
    if (p != nullptr) return false;
    code = c;
    field = f;
    return true;
  }

  // An image the validation requires: the record, then its grid, values and names.
  bool image(const ZARN_IMAGE *img, const std::string &f) {
    if (absent(img, kAbsent, f)) return true;
    return absent(img->grid, -kErrInvalidImageGridNx, f + ".grid") ||
           absent(img->var, -kErrInvalidImageNxyzv0, f + ".var") ||
           absent(img->varName, -kErrInvalidImageNxyzv0, f + ".varName");
  }

  // A point set of the data: its names, then the coordinates and values of its points.
  bool pointSet(const ZARN_POINTSET &ps, const std::string &f) {
    if (ps.nvar >= 1 && absent(ps.varName, kAbsent, f + ".varName")) return true;
    if (ps.npoint <= 0) return false;
    return absent(ps.x, kAbsent, f + ".x") || absent(ps.y, kAbsent, f + ".y") || absent(ps.z, kAbsent, f + ".z") ||
           (ps.nvar > 0 && absent(ps.var, kAbsent, f + ".var"));
  }

  // Name and simulation image, output flags and the file names of the output job, mask.
  template <class R>
  bool runHead(const R &in, const std::string &r) {
    if (in.simName == nullptr) return false;  // named by its own code
    if (image(in.simImage, r + ".simImage")) return true;
    if (absent(in.outputVarFlag, kAbsent, r + ".outputVarFlag")) return true;
    const int job = enumValue(in.outputSimJob);
    if (job >= 1 && job <= 3) {
      const std::string names = r + ".outputSimImageFileName";
      if (absent(in.outputSimImageFileName, kAbsent, names)) return true;
      if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE) {
        for (int v = 0, j = 0; v < in.nvar; v++) {
          if (!in.outputVarFlag[v]) continue;
          if (absent(in.outputSimImageFileName[j], kAbsent, at(names, j))) return true;
          j++;
        }
      } else if (absent(in.outputSimImageFileName[0], kAbsent, at(names, 0))) {
        return true;
      }
    }
    return in.maskImageFlag && image(in.maskImage, r + ".maskImage");
  }

  // Data images and point sets, held in the fields `images` and `points` of record r.
  bool dataSets(const ZARN_IMAGE *img, int nimage, const ZARN_POINTSET *ps, int npoint, const std::string &images,
                const std::string &points) {
    if (nimage > 0 && absent(img, kAbsent, images)) return true;
    for (int i = 0; i < nimage; i++)
      if (image(&img[i], at(images, i))) return true;
    if (npoint > 0 && absent(ps, kAbsent, points)) return true;
    for (int i = 0; i < npoint; i++)
      if (pointSet(ps[i], at(points, i))) return true;
    return false;
  }

  // Data images and point sets of a run.
  template <class R>
  bool data(const R &in, const std::string &r) {
    return dataSets(in.dataImage, in.ndataImage, in.dataPointSet, in.ndataPointSet, r + ".dataImage",
                    r + ".dataPointSet");
  }

  // Training images (those not flagged as the simulation grid) and the map that chooses them.
  template <class R>
  bool trainImages(const R &s, const std::string &r, bool flagsRequired) {
    if (s.ntrainImage < 1 || s.ntrainImage > ZARN_MAX_NTRAINIMAGE) return false;
    if (flagsRequired && absent(s.simGridAsTiFlag, kAbsent, r + ".simGridAsTiFlag")) return true;
    if (absent(s.trainImage, kAbsent, r + ".trainImage")) return true;
    for (int t = 0; t < s.ntrainImage; t++) {
      if (s.simGridAsTiFlag != nullptr && s.simGridAsTiFlag[t]) {
        if (flagsRequired) continue;
        return false;  // refused for the flag itself
      }
      if (image(&s.trainImage[t], at(r + ".trainImage", t))) return true;
    }
    return s.ntrainImage > 1 && image(s.pdfTrainImage, r + ".pdfTrainImage");
  }

  // The values or images of the homothety axes, then of the rotation angles.
  template <class R>
  bool transforms(const R &s, const std::string &r) {
    struct Axis {
      BOOLEAN flag;
      const real *value;
      const ZARN_IMAGE *image;
      const char *name;
    };
    const Axis homothety[3] = {
        {s.homothetyXRatioImageFlag, s.homothetyXRatioValue, s.homothetyXRatioImage, "homothetyXRatio"},
        {s.homothetyYRatioImageFlag, s.homothetyYRatioValue, s.homothetyYRatioImage, "homothetyYRatio"},
        {s.homothetyZRatioImageFlag, s.homothetyZRatioValue, s.homothetyZRatioImage, "homothetyZRatio"}};
    const Axis rotation[3] = {
        {s.rotationAzimuthImageFlag, s.rotationAzimuthValue, s.rotationAzimuthImage, "rotationAzimuth"},
        {s.rotationDipImageFlag, s.rotationDipValue, s.rotationDipImage, "rotationDip"},
        {s.rotationPlungeImageFlag, s.rotationPlungeValue, s.rotationPlungeImage, "rotationPlunge"}};
    for (const auto &family : {std::make_pair(s.homothetyUsage, homothety), std::make_pair(s.rotationUsage, rotation)}) {
      if (family.first != 1 && family.first != 2) {
        if (family.first != 0) return false;  // refused for the usage
        continue;
      }
      for (int a = 0; a < 3; a++) {
        const Axis &x = family.second[a];
        if (x.flag ? image(x.image, r + "." + x.name + "Image") : absent(x.value, kAbsent, r + "." + x.name + "Value"))
          return true;
      }
    }
    return false;
  }

  template <class R>
  bool distances(const R &in, const std::string &r) {
    return absent(in.distanceType, kAbsent, r + ".distanceType") ||
           absent(in.relativeDistanceFlag, kAbsent, r + ".relativeDistanceFlag") ||
           absent(in.powerLpDistance, kAbsent, r + ".powerLpDistance") ||
           absent(in.powerLpDistanceInv, kAbsent, r + ".powerLpDistanceInv");
  }

  template <class R>
  bool neighbours(const R &s, const std::string &r) {
    return absent(s.nneighboringNode, kAbsent, r + ".nneighboringNode") ||
           absent(s.maxPropInequalityNode, kAbsent, r + ".maxPropInequalityNode") ||
           absent(s.neighboringNodeDensity, kAbsent, r + ".neighboringNodeDensity");
  }

  // The rescaling arrays; the target means only once a variable is rescaled by mean and length.
  template <class R>
  bool rescaling(const R &in, const std::string &r) {
    if (absent(in.rescalingMode, kAbsent, r + ".rescalingMode") ||
        absent(in.rescalingTargetMin, kAbsent, r + ".rescalingTargetMin") ||
        absent(in.rescalingTargetMax, kAbsent, r + ".rescalingTargetMax") ||
        absent(in.rescalingTargetLength, kAbsent, r + ".rescalingTargetLength"))
      return true;
    for (int v = 0; v < in.nvar; v++)
      if (enumValue(in.rescalingMode[v]) == RESCALING_MEAN_LENGTH)
        return absent(in.rescalingTargetMean, kAbsent, r + ".rescalingTargetMean");
    return false;
  }

  template <class R>
  bool scanAndPostProcessing(const R &s, const std::string &r) {
    if (absent(s.maxScanFraction, kAbsent, r + ".maxScanFraction")) return true;
    if (s.npostProcessingPathMax < 1 || s.npostProcessingPathMax > ZARN_MAX_NPOSTPROCESSINGPATHMAX) return false;
    return absent(s.postProcessingNneighboringNode, kAbsent, r + ".postProcessingNneighboringNode") ||
           absent(s.postProcessingNeighboringNodeDensity, kAbsent, r + ".postProcessingNeighboringNodeDensity") ||
           absent(s.postProcessingDistanceThreshold, kAbsent, r + ".postProcessingDistanceThreshold") ||
           absent(s.postProcessingMaxScanFraction, kAbsent, r + ".postProcessingMaxScanFraction");
  }

  // The pyramid records, then the reduction steps and factor arrays of a pyramid with levels,
  // which the validation refuses with the code of their first entry.
  template <class R>
  bool pyramid(const R &s, const std::string &r) {
    if (absent(s.pyramidGeneralParameters, kAbsent, r + ".pyramidGeneralParameters") ||
        absent(s.pyramidParameters, kAbsent, r + ".pyramidParameters"))
      return true;
    const ZARN_PYRAMIDGENERALPARAMETERS &g = *s.pyramidGeneralParameters;
    if (g.npyramidLevel < 1 || g.npyramidLevel > ZARN_PYRAMID_NLEVEL_MAX) return false;
    const std::string p = r + ".pyramidGeneralParameters.";
    return absent(g.kx, -kErrPyramidGeneralParametersInvalidReductionXLessZero, p + "kx") ||
           absent(g.ky, -kErrPyramidGeneralParametersInvalidReductionYLessZero, p + "ky") ||
           absent(g.kz, -kErrPyramidGeneralParametersInvalidReductionZLessZero, p + "kz") ||
           absent(g.factorNneighboringNode, -kErrPyramidGeneralParametersInvalidFactorMaximalNumberSmall,
                  p + "factorNneighboringNode") ||
           absent(g.factorDistanceThreshold, -kErrPyramidGeneralParametersInvalidFactorDistanceSmall,
                  p + "factorDistanceThreshold") ||
           absent(g.factorMaxScanFraction, -kErrPyramidGeneralParametersInvalidFactorMaximalScanSmall,
                  p + "factorMaxScanFraction");
  }

  // The probability constraints, named by their own codes once the array is there.
  template <class R>
  bool softProbability(const R &s, const std::string &r) {
    return absent(s.softProbability, kAbsent, r + ".softProbability");
  }

  // The connectivity constraints: the array, and the label variable of an active constraint.
  bool connectivity(const ZARN_SIMINPUT &in, const std::string &r) {
    if (absent(in.connectivity, kAbsent, r + ".connectivity")) return true;
    for (int v = 0; v < in.nvar; v++) {
      const ZARN_CONNECTIVITY &c = in.connectivity[v];
      const int usage = c.connectivityConstraintUsage, type = enumValue(c.connectivityType);
      if (usage == 0) continue;
      if (usage < 0 || usage > 3 || type < 0 || type > 2 || c.classOfValues == nullptr) return false;
      if (absent(c.varName, -kErrConnectivityConstraintInvalidVarNameTooLong, at(r + ".connectivity", v) + ".varName"))
        return true;
    }
    return false;
  }

  // The block data: the array, and the tables of the blocks of the variables that use them,
  // refused as a wrong block count.
  bool blockData(const ZARN_SIMINPUT &in, const std::string &r) {
    if (absent(in.blockData, kAbsent, r + ".blockData")) return true;
    for (int v = 0; v < in.nvar; v++) {
      const ZARN_BLOCKDATA &b = in.blockData[v];
      if (b.blockDataUsage == 0) continue;
      if (b.blockDataUsage != 1 || b.nblock <= 0) return false;
      const std::string f = at(r + ".blockData", v) + ".";
      const int c = -kErrBlockDataInvalidNumberBlock;
      if (absent(b.nnode, c, f + "nnode") || absent(b.ix, c, f + "ix") || absent(b.iy, c, f + "iy") ||
          absent(b.iz, c, f + "iz") || absent(b.value, c, f + "value") || absent(b.tolerance, c, f + "tolerance") ||
          absent(b.activatePropMin, c, f + "activatePropMin") || absent(b.activatePropMax, c, f + "activatePropMax"))
        return true;
    }
    return false;
  }

  // The data of the pyramid levels.
  bool pyramidData(const ZARN_SIMINPUT &in, const std::string &r) {
    return dataSets(in.dataImageInPyramid, in.ndataImageInPyramid, in.dataPointSetInPyramid, in.ndataPointSetInPyramid,
                    r + ".dataImageInPyramid", r + ".dataPointSetInPyramid");
  }

  // The simulation input, in the order of its validation.
  bool simInput(const ZARN_SIMINPUT &in) {
    const std::string r = "zarn_simInput";
    return runHead(in, r) || trainImages(in, r, true) || data(in, r) || transforms(in, r) || distances(in, r) ||
           absent(in.searchNeighborhoodParameters, kAbsent, r + ".searchNeighborhoodParameters") ||
           neighbours(in, r) || rescaling(in, r) ||
           absent(in.conditioningWeightFactor, kAbsent, r + ".conditioningWeightFactor") ||
           absent(in.distanceThreshold, kAbsent, r + ".distanceThreshold") ||
           absent(in.simAndPathParameters, kAbsent, r + ".simAndPathParameters") || softProbability(in, r) ||
           connectivity(in, r) || blockData(in, r) || scanAndPostProcessing(in, r) || pyramid(in, r) ||
           pyramidData(in, r);
  }

  // What a sub-input reads of its parent, named in the parent.
  bool parent(const ZARN_XSIMINPUT &p, const std::string &r) {
    if (absent(p.simImage, kAbsent, r + ".simImage") || absent(p.simImage->grid, kAbsent, r + ".simImage.grid") ||
        absent(p.distanceType, kAbsent, r + ".distanceType") ||
        absent(p.relativeDistanceFlag, kAbsent, r + ".relativeDistanceFlag"))
      return true;
    if (!p.maskImageFlag) return false;
    return absent(p.maskImage, kAbsent, r + ".maskImage") || absent(p.maskImage->grid, kAbsent, r + ".maskImage.grid") ||
           absent(p.maskImage->var, kAbsent, r + ".maskImage.var");
  }

  // A sub-input, in the order of its validation (its parent's fields under parentName).
  bool subInput(const ZARN_XSUBSIMINPUT &s, const ZARN_XSIMINPUT &p, const std::string &r,
                const std::string &parentName) {
    if (parent(p, parentName)) return true;
    if ((unsigned)s.sectionType > 5 || s.nvar != p.nvar) return false;
    return trainImages(s, r, false) || transforms(s, r) ||
           absent(s.searchNeighborhoodParameters, kAbsent, r + ".searchNeighborhoodParameters") ||
           neighbours(s, r) || absent(s.simAndPathParameters, kAbsent, r + ".simAndPathParameters") ||
           absent(s.distanceThreshold, kAbsent, r + ".distanceThreshold") || softProbability(s, r) ||
           scanAndPostProcessing(s, r) || pyramid(s, r);
  }

  // The cross-section input, in the order of its validation: global fields, the path of the
  // section parameters, then each sub-input in slot order.
  bool xSimInput(const ZARN_XSIMINPUT &in) {
    const std::string r = "zarn_XSimInput";
    if (runHead(in, r) || data(in, r) || distances(in, r) || rescaling(in, r) ||
        absent(in.conditioningWeightFactor, kAbsent, r + ".conditioningWeightFactor"))
      return true;
    const ZARN_XSECTIONPARAMETERS *xp = in.XSectionParameters;
    if (xp == nullptr) return false;  // named by its own code
    if (enumValue(xp->XSectionPathMode) == SECTION_PATH_MANUAL && xp->nsection > 0) {
      const std::string f = r + ".XSectionParameters.";
      if (absent(xp->sectionType, -kErrXSimSectionParametersStructure, f + "sectionType") ||
          absent(xp->sectionLoc, -kErrXSimSectionParametersStructure, f + "sectionLoc"))
        return true;
    }
    const ZARN_XSUBSIMINPUT *subs[6] = {in.XSubSimInput_xy, in.XSubSimInput_xz, in.XSubSimInput_yz,
                                        in.XSubSimInput_z,  in.XSubSimInput_y,  in.XSubSimInput_x};
    static const char *const slot[6] = {"xy", "xz", "yz", "z", "y", "x"};
    for (int k = 0; k < 6; k++)
      if (subs[k] != nullptr && subInput(*subs[k], in, r + ".XSubSimInput_" + slot[k], r)) return true;
    return false;
  }
};

// The walk's answer for code: 1 with the text when the field it found has that code.
int answer(const Walk &w, int code, char *text, size_t size) {
  if (code == 0 || w.code != code || text == nullptr || size == 0) return 0;
  // The other codes speak of a value, which an absent array does not hold.
  snprintf(text, size, code == kAbsent ? "%s is not set (NULL)" : "%s is not set (NULL): absent, not a wrong value",
           w.field.c_str());
  return 1;
}

// Which sections (slot order xy, xz, yz, z, y, x) a section mode alternates.
void alternated(int mode, bool need[6]) {
  static const unsigned char kSlots[30] = {7, 7, 7, 7, 7, 7, 3, 3, 5, 5, 6, 6, 9, 9, 18, 18, 36, 36,
                                           56, 56, 56, 56, 56, 56, 48, 48, 40, 40, 24, 24};
  for (int k = 0; k < 6; k++) need[k] = mode >= 0 && mode < 30 && (kSlots[mode] >> k & 1);
}

// The informed values of variable name of an image (none when it has no such variable).
void imageValues(const ZARN_IMAGE *img, const char *name, std::set<real> &out) {
  if (img == nullptr || img->grid == nullptr || img->var == nullptr || img->varName == nullptr) return;
  for (int iv = 0; iv < img->nvar; iv++) {
    if (strncmp(img->varName[iv], name, ZARN_VARNAME_LENGTH) != 0) continue;
    const real *x = img->var + (int64_t)iv * img->grid->nxyz;
    for (int i = 0; i < img->grid->nxyz; i++)
      if (x[i] != ZARN_MISSING_VALUE) out.insert(x[i]);
  }
}

}  // namespace

extern "C" {

int zarn_refusal_field_sim(const ZARN_SIMINPUT *in, int code, char *text, size_t size) {
  Walk w;
  if (in == nullptr || !w.simInput(*in)) return 0;
  return answer(w, code, text, size);
}

int zarn_refusal_field_xsim(const ZARN_XSIMINPUT *in, int code, char *text, size_t size) {
  Walk w;
  if (in == nullptr || !w.xSimInput(*in)) return 0;
  return answer(w, code, text, size);
}

int zarn_refusal_field_xsub(const ZARN_XSUBSIMINPUT *sub, const ZARN_XSIMINPUT *parent, int code, char *text,
                            size_t size) {
  Walk w;
  if (sub == nullptr || parent == nullptr || !w.subInput(*sub, *parent, "zarn_XSubSimInput", "zarn_XSimInput"))
    return 0;
  return answer(w, code, text, size);
}

int zarn_missing_category_section(const ZARN_XSIMINPUT *in, char *text, size_t size) {
  if (in == nullptr || in->XSectionParameters == nullptr || in->simImage == nullptr || in->distanceType == nullptr ||
      text == nullptr || size == 0)
    return 0;
  const ZARN_XSUBSIMINPUT *subs[6] = {in->XSubSimInput_xy, in->XSubSimInput_xz, in->XSubSimInput_yz,
                                      in->XSubSimInput_z,  in->XSubSimInput_y,  in->XSubSimInput_x};
  static const char *const slot[6] = {"xy", "xz", "yz", "z", "y", "x"};
  bool need[6];
  alternated(enumValue(in->XSectionParameters->XSectionMode), need);
  for (int v = 0; v < in->nvar && v < in->simImage->nvar; v++) {
    if (in->distanceType[v] != 0) continue;
    const char *name = in->simImage->varName[v];
    // The values of the data: merged into the simulation image by a run, else in the data sets.
    std::set<real> data;
    imageValues(in->simImage, name, data);
    for (int i = 0; in->dataImage != nullptr && i < in->ndataImage; i++) imageValues(&in->dataImage[i], name, data);
    for (int i = 0; in->dataPointSet != nullptr && i < in->ndataPointSet; i++) {
      const ZARN_POINTSET &ps = in->dataPointSet[i];
      if (ps.varName == nullptr || ps.var == nullptr) continue;
      for (int iv = 0; iv < ps.nvar; iv++)
        if (strncmp(ps.varName[iv], name, ZARN_VARNAME_LENGTH) == 0)
          for (int p = 0; p < ps.npoint; p++)
            if (ps.var[(int64_t)iv * ps.npoint + p] != ZARN_MISSING_VALUE) data.insert(ps.var[(int64_t)iv * ps.npoint + p]);
    }
    std::set<real> held[6];
    for (int k = 0; k < 6; k++) {
      if (!need[k] || subs[k] == nullptr || subs[k]->trainImage == nullptr) continue;
      for (int t = 0; t < subs[k]->ntrainImage; t++) {
        const ZARN_IMAGE &ti = subs[k]->trainImage[t];
        if (ti.varName == nullptr || v >= ti.nvar) continue;
        imageValues(&ti, ti.varName[v], held[k]);
      }
    }
    for (int k = 0; k < 6; k++) {
      if (!need[k] || subs[k] == nullptr) continue;
      for (real x : data)
        if (held[k].count(x) == 0) {
          snprintf(text, size,
                   "the training images of XSubSimInput_%s (section type %d, %s sections) do not hold the value %.10g "
                   "of variable '%.200s' that the conditioning data hold",
                   slot[k], k, slot[k], (double)x, name);
          return 1;
        }
      for (int j = 0; j < 6; j++) {
        if (j == k) continue;
        for (real x : held[j])
          if (held[k].count(x) == 0) {
            snprintf(text, size,
                     "the training images of XSubSimInput_%s (section type %d, %s sections) do not hold the value "
                     "%.10g of variable '%.200s' that those of XSubSimInput_%s hold, and the values simulated in one "
                     "section are data of the sections that cross it",
                     slot[k], k, slot[k], (double)x, name, slot[j]);
            return 1;
          }
      }
    }
  }
  return 0;
}

}  // extern "C"
