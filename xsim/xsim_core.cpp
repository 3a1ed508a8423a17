// The cross-section core, serial and OpenMP: the conditioning data merged once, then for each
// realization the section steps along the section path, each a one-realization run of a
// simulation engine on a step input, merged into the work image; the realizations and the
// section maps go to the output record and the files. Both forms share one body; the OpenMP
// form runs its node loops on the granted team in contiguous blocks.
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "core/abort_check.hpp"
#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "core/grid.h"
#include "core/image.h"
#include "core/image_io.h"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/random.h"
#include "core/refusal_site.hpp"
#include "core/text_stream.hpp"
#include "core/work_array.hpp"
#include "pyramid/pyramid_driver.h"
#include "sim/sim_driver.h"
#include "sim/sim_prepare.h"
#include "sim/sim_run_base.hpp"
#include "siminput/input_checks.hpp"
#include "siminput/siminput_io.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsection_path.h"
#include "xsim/xsim_core_internal.hpp"
#include "xsim/xsim_driver.h"
#include "xsim/xsim_input_counts.hpp"
#include "xsim/xsim_input_validate.hpp"
#include "xsim/xsim_step_input.h"

using namespace zarn::detail;
using namespace zarn::codes;

namespace {

typedef int (*ProgressCallback)(ZARN_PROGRESSMONITOR *);

const int kDigits = ZARN_X_NB_DIGIT_FOR_REALIZATION_NUMBER;

// a + b in int arithmetic that wraps instead of overflowing, as the generator's seeds do.
inline int wrappedSum(int a, int b) { return (int)((uint32_t)a + (uint32_t)b); }

inline double seconds(clock_t t0, clock_t t1) { return (double)(t1 - t0) / CLOCKS_PER_SEC; }

// "<base>_real<r on 5 digits><ext>".
std::string realizationName(const char *base, int r, const char *ext) {
  char suffix[64];
  snprintf(suffix, sizeof suffix, "%s%0*d%s", ZARN_X_SUFFIX_FOR_REALIZATION, kDigits, r, ext);
  return std::string(base) + suffix;
}

// Names variable iv of img "<base>_real<r>", cut to the name length.
void nameForRealization(ZARN_IMAGE *img, int iv, const char *base, int r) {
  snprintf(img->varName[iv], ZARN_VARNAME_LENGTH, "%s%s%0*d", base, ZARN_X_SUFFIX_FOR_REALIZATION, kDigits, r);
}

// Variables are copied and files written as the single-grid driver does.
using simdrv::copyVariable;
using simdrv::writeImageFile;

// The format of variable iv in the files; the default one when the input gives none.
const char *formatOf(const ZARN_XSIMINPUT *in, int iv) {
  return in->formatStringVar != nullptr ? in->formatStringVar[iv] : "%.10g";
}

// An image record released with its members.
struct ImageRecord {
  ZARN_IMAGE *p = nullptr;
  ImageRecord() = default;
  ImageRecord(const ImageRecord &) = delete;
  ImageRecord &operator=(const ImageRecord &) = delete;
  ~ImageRecord() { deleteRecord(p, ZARNFreeImage); }
};

// An array of n image records released with their members.
struct ImageArray {
  ZARN_IMAGE *p = nullptr;
  int n = 0;
  ImageArray() = default;
  ImageArray(const ImageArray &) = delete;
  ImageArray &operator=(const ImageArray &) = delete;
  ~ImageArray() {
    if (p == nullptr) return;
    for (int i = 0; i < n; i++) ZARNFreeImage(&p[i]);
    ZARNFree(p);
  }
};

// Whether the rescaling means are there where the rescaling reads them: for the variables of
// the mean-length rescaling only.
bool rescalingMeansPresent(const ZARN_XSIMINPUT *in) {
  if (in->rescalingTargetMean != nullptr) return true;
  for (int v = 0; v < in->nvar; v++)
    if (enumValue(in->rescalingMode[v]) == RESCALING_MEAN_LENGTH) return false;
  return true;
}

// Whether the per-variable settings the engines read of the cross-section input are there.
bool runMembersPresent(const ZARN_XSIMINPUT *in) {
  return in->outputVarFlag != nullptr && in->rescalingMode != nullptr && in->rescalingTargetMin != nullptr &&
         in->rescalingTargetMax != nullptr && rescalingMeansPresent(in) &&
         in->rescalingTargetLength != nullptr && in->relativeDistanceFlag != nullptr && in->distanceType != nullptr &&
         in->powerLpDistance != nullptr && in->powerLpDistanceInv != nullptr &&
         in->conditioningWeightFactor != nullptr &&
         (enumValue(in->outputSimJob) == OUTPUT_SIM_NO_FILE || in->outputSimImageFileName != nullptr) &&
         (!in->maskImageFlag ||
          (in->maskImage != nullptr && in->maskImage->grid != nullptr && in->maskImage->var != nullptr));
}

// Whether the settings the engines read of a sub-input are there.
bool subMembersPresent(const ZARN_XSUBSIMINPUT *s) {
  return (s->ntrainImage < 1 || (s->trainImage != nullptr && s->simGridAsTiFlag != nullptr)) &&
         s->searchNeighborhoodParameters != nullptr && s->nneighboringNode != nullptr &&
         s->maxPropInequalityNode != nullptr && s->neighboringNodeDensity != nullptr &&
         s->simAndPathParameters != nullptr && s->distanceThreshold != nullptr && s->softProbability != nullptr &&
         s->maxScanFraction != nullptr && s->pyramidGeneralParameters != nullptr &&
         s->pyramidParameters != nullptr &&
         pyramidArraysPresent(s->pyramidGeneralParameters) &&
         (s->npostProcessingPathMax < 1 ||
          (s->postProcessingNneighboringNode != nullptr && s->postProcessingNeighboringNodeDensity != nullptr &&
           s->postProcessingDistanceThreshold != nullptr && s->postProcessingMaxScanFraction != nullptr));
}

// The simulation grid sizes.
struct Dims {
  int64_t nx, ny, nz, nxy, nxyz;
};

// The nodes of the section of type t at location loc: count() of them, the i-th at node(i).
struct Section {
  int t;
  int64_t loc;
  const Dims &d;

  // The sections of type t on the grid.
  int64_t locations() const {
    const int64_t n[kNSectionType] = {d.nz, d.ny, d.nx, d.nx * d.ny, d.nx * d.nz, d.ny * d.nz};
    return t >= 0 && t < kNSectionType ? n[t] : 0;
  }
  // Whether loc names a section of the grid.
  bool valid() const { return loc >= 0 && loc < locations(); }
  int64_t count() const {
    const int64_t n[kNSectionType] = {d.nxy, d.nx * d.nz, d.ny * d.nz, d.nz, d.ny, d.nx};
    return n[t];
  }
  int64_t node(int64_t i) const {
    switch (t) {
      case 0: return loc * d.nxy + i;
      case 1: return i % d.nx + d.nx * loc + d.nxy * (i / d.nx);
      case 2: return loc + d.nx * (i % d.ny) + d.nxy * (i / d.ny);
      case 3: return loc % d.nx + d.nx * (loc / d.nx) + d.nxy * i;
      case 4: return loc % d.nx + d.nx * i + d.nxy * (loc / d.nx);
      default: return i + d.nx * (loc % d.ny) + d.nxy * (loc / d.ny);
    }
  }
};

// Restricts an image of the step input to the step mask: the sub-input's values on the mask,
// missing elsewhere, every variable.
template <class Split>
void restrictToMask(const Split &split, ZARN_IMAGE *dst, const ZARN_IMAGE *src, const real *mask, int64_t nxyz) {
  if (dst == nullptr || src == nullptr) return;
  const int nvar = dst->nvar;
  split(nxyz, [&](int64_t lo, int64_t hi, int) {
    for (int v = 0; v < nvar; v++) {
      real *o = dst->var + v * nxyz;
      const real *s = src->var + v * nxyz;
      for (int64_t l = lo; l < hi; l++) o[l] = mask[l] != 0.0 ? s[l] : ZARN_MISSING_VALUE;
    }
  });
}

// The first n values of src again into dst, undoing the engine's in-place transform.
void restoreValues(real *dst, const real *src, int n) {
  if (dst != nullptr && src != nullptr && n > 0) memcpy(dst, src, sizeof(real) * (size_t)n);
}

// Restricts the three per-axis images of a homothety or a rotation of the step input to the
// mask and restores its three value arrays (n values each) from the sub-input.
template <class Split>
void restoreAxes(const Split &split, ZARN_IMAGE *const (&dstImage)[3], const ZARN_IMAGE *const (&srcImage)[3],
                 real *const (&dstValue)[3], const real *const (&srcValue)[3], int n, const real *mask,
                 int64_t nxyz) {
  for (int a = 0; a < 3; a++) restrictToMask(split, dstImage[a], srcImage[a], mask, nxyz);
  for (int a = 0; a < 3; a++) restoreValues(dstValue[a], srcValue[a], n);
}

// Fills the step input for the path entries j to e - 1: mask of the sections within the input
// mask, the known values of the work image on the mask as conditioning data, homothety and
// rotation restricted to the mask. A step input built for this step conditions through its data
// image and starts from an empty simulation image. One reused from an earlier step of its type
// has no data image left (the engine releases it once merged), so its simulation image receives
// the conditioning values directly, as the engine's merge would have put them there. Each node
// is written by one thread only.
template <class Split>
void fillStepInput(const Split &split, const Dims &d, ZARN_SIMINPUT *step, const ZARN_XSIMINPUT *in,
                   const ZARN_XSUBSIMINPUT *sub, const ZARN_XSECTIONPARAMETERS *p, int j, int e,
                   const char *names, const ZARN_IMAGE *work) {
  const int64_t nxyz = d.nxyz;
  real *mask = step->maskImage->var;
  split(nxyz, [&](int64_t lo, int64_t hi, int) {
    for (int64_t l = lo; l < hi; l++) mask[l] = 0.0;
  });
  // the nodes of all the step's sections in one range, section after section, so that one
  // region marks them all
  std::vector<int64_t> first((size_t)(e - j) + 1, 0);
  for (int k = j; k < e; k++) first[k - j + 1] = first[k - j] + Section{p->sectionType[k], p->sectionLoc[k], d}.count();
  split(first.back(), [&](int64_t lo, int64_t hi, int) {
    size_t k = (size_t)(std::upper_bound(first.begin(), first.end(), lo) - first.begin()) - 1;
    for (int64_t i = lo; i < hi; k++) {
      const Section sec{p->sectionType[j + k], p->sectionLoc[j + k], d};
      const int64_t end = std::min(hi, first[k + 1]);
      for (; i < end; i++) mask[sec.node(i - first[k])] = 1.0;
    }
  });
  if (in->maskImageFlag && in->maskImage != nullptr) {
    const real *inMask = in->maskImage->var;
    split(nxyz, [&](int64_t lo, int64_t hi, int) {
      for (int64_t l = lo; l < hi; l++)
        if (inMask[l] == 0.0) mask[l] = 0.0;
    });
  }
  const int nvar = step->nvar;
  real *data = step->ndataImage > 0 ? step->dataImage[0].var : nullptr;
  for (int v = 0; v < nvar; v++) {
    memcpy(step->simImage->varName[v], names + (size_t)v * ZARN_VARNAME_LENGTH, ZARN_VARNAME_LENGTH);
    if (data != nullptr)
      memcpy(step->dataImage[0].varName[v], names + (size_t)v * ZARN_VARNAME_LENGTH, ZARN_VARNAME_LENGTH);
  }
  real *sim = step->simImage->var;
  split(nxyz, [&](int64_t lo, int64_t hi, int) {
    for (int v = 0; v < nvar; v++) {
      real *s = sim + v * nxyz;
      const real *w = work->var + v * nxyz;
      if (data != nullptr) {
        real *o = data + v * nxyz;
        for (int64_t l = lo; l < hi; l++) {
          o[l] = mask[l] != 0.0 ? w[l] : ZARN_MISSING_VALUE;
          s[l] = ZARN_MISSING_VALUE;
        }
      } else {
        for (int64_t l = lo; l < hi; l++) s[l] = mask[l] != 0.0 ? w[l] : ZARN_MISSING_VALUE;
      }
    }
  });
  if (step->homothetyUsage != 0)
    restoreAxes(split, {step->homothetyXRatioImage, step->homothetyYRatioImage, step->homothetyZRatioImage},
                {sub->homothetyXRatioImage, sub->homothetyYRatioImage, sub->homothetyZRatioImage},
                {step->homothetyXRatioValue, step->homothetyYRatioValue, step->homothetyZRatioValue},
                {sub->homothetyXRatioValue, sub->homothetyYRatioValue, sub->homothetyZRatioValue},
                sub->homothetyUsage, mask, nxyz);
  if (step->rotationUsage != 0)
    restoreAxes(split, {step->rotationAzimuthImage, step->rotationDipImage, step->rotationPlungeImage},
                {sub->rotationAzimuthImage, sub->rotationDipImage, sub->rotationPlungeImage},
                {step->rotationAzimuthValue, step->rotationDipValue, step->rotationPlungeValue},
                {sub->rotationAzimuthValue, sub->rotationDipValue, sub->rotationPlungeValue}, sub->rotationUsage,
                mask, nxyz);
}

// A step input owned by the core, released with what it owns.
struct StepInput {
  ZARN_SIMINPUT *p = nullptr;
  StepInput() = default;
  StepInput(const StepInput &) = delete;
  StepInput &operator=(const StepInput &) = delete;
  ~StepInput() { reset(); }
  void reset() {
    if (p == nullptr) return;
    ZARNXSimFreeSectionSimInput(p);
    ZARNFree(p);
    p = nullptr;
  }
};

// Makes a step input of an earlier step of the same type ready for the next one: the training
// images and the rescaled classes get the sub-input's values again (the engine transforms them
// in place). False when the copies no longer match the sub-input's, which calls for a new step
// input.
bool refreshStepInput(ZARN_SIMINPUT *step, const ZARN_XSUBSIMINPUT *sub) {
  if (step->ntrainImage != sub->ntrainImage || step->nvar != sub->nvar) return false;
  for (int t = 0; t < sub->ntrainImage; t++) {
    if (sub->simGridAsTiFlag != nullptr && sub->simGridAsTiFlag[t]) continue;
    ZARN_IMAGE &dst = step->trainImage[t];
    const ZARN_IMAGE &src = sub->trainImage[t];
    if (dst.var == nullptr || dst.nvar != src.nvar || dst.nxyzv != src.nxyzv || dst.varName == nullptr) return false;
    memcpy(dst.var, src.var, sizeof(real) * (size_t)src.nxyzv);
    for (int v = 0; v < src.nvar; v++) memcpy(dst.varName[v], src.varName[v], ZARN_VARNAME_LENGTH);
  }
  // classes the step input holds its own copy of are rescaled by the engine in place
  if (step->softProbability != sub->softProbability)
    for (int v = 0; v < sub->nvar; v++) {
      ZARN_CLASSOFVALUES *dst = step->softProbability[v].classOfValues;
      const ZARN_CLASSOFVALUES *src = sub->softProbability[v].classOfValues;
      if (dst == src || dst == nullptr || src == nullptr || src->ninterval == nullptr || src->intervalInf == nullptr ||
          src->intervalSup == nullptr)
        continue;
      if (dst->nclass != src->nclass) return false;
      for (int k = 0; k < src->nclass; k++) {
        if (dst->ninterval[k] != src->ninterval[k]) return false;
        memcpy(dst->intervalInf[k], src->intervalInf[k], sizeof(real) * (size_t)src->ninterval[k]);
        memcpy(dst->intervalSup[k], src->intervalSup[k], sizeof(real) * (size_t)src->ninterval[k]);
      }
    }
  return true;
}

// The engine output of one step, released after the step.
struct EngineOutput {
  ZARN_SIMOUTPUT out;
  EngineOutput() { ZARNInitSimOutput(&out); }
  EngineOutput(const EngineOutput &) = delete;
  EngineOutput &operator=(const EngineOutput &) = delete;
  ~EngineOutput() { ZARNFreeSimOutput(&out); }
  void reset() {
    ZARNFreeSimOutput(&out);
    ZARNInitSimOutput(&out);
  }
};

// A step of a section type with pyramid levels, run by the pyramid driver of the core's form.
int pyramidEngine(ZARN_SIMINPUT *step, ZARN_SIMOUTPUT *out, ZARN_PROGRESSMONITOR *priv, SimForm form) {
  return formOf<ZARNSimPyramid, ZARNOMPSimPyramid>(form)(step, out, nullptr, priv, ZARNUpdateProgressMonitor0,
                                                        form.nth);
}

// One engine run of a step: silent, no report, its warnings into the private monitor.
int runEngine(ZARN_SIMINPUT *step, ZARN_SIMOUTPUT *out, ZARN_PROGRESSMONITOR *priv, SimForm form) {
  if (step->pyramidGeneralParameters != nullptr && step->pyramidGeneralParameters->npyramidLevel != 0)
    return pyramidEngine(step, out, priv, form);
  return formOf<ZARNSimStandard, ZARNOMPSimStandard>(form)(step, out, nullptr, priv, ZARNUpdateProgressMonitor0,
                                                            form.nth);
}

// Clears a computed section path when the run ends, so that the input can run again.
struct ComputedPathClear {
  ZARN_XSECTIONPARAMETERS *p;
  ~ComputedPathClear() {
    if (enumValue(p->XSectionPathMode) == SECTION_PATH_MANUAL) return;
    ZARNFree(p->sectionType);
    ZARNFree(p->sectionLoc);
    p->sectionType = nullptr;
    p->sectionLoc = nullptr;
    p->nsection = 0;
  }
};

// A block from ZARNMalloc, released unless handed over.
template <class T>
struct OwnedBlock {
  T *p = nullptr;
  OwnedBlock() = default;
  OwnedBlock(const OwnedBlock &) = delete;
  OwnedBlock &operator=(const OwnedBlock &) = delete;
  ~OwnedBlock() { ZARNFree(p); }
  T *release() {
    T *r = p;
    p = nullptr;
    return r;
  }
};

// What the output preparation allocates for the core: the output selection, the file images
// and the two section maps.
struct PreparedOutput {
  int nout = 0;
  OwnedBlock<int> outIndex;
  ImageArray fileImage;
  ImageRecord typeMap;
  ImageRecord stepMap;
};

// Allocates the output selection, the file images, the maps and the images of the output record.
int prepareOutput(ZARN_XSIMINPUT *in, ZARN_XSIMOUTPUT *out, PreparedOutput &po, ZARN_PROGRESSMONITOR *pm) {
  ZARN_GRID *g = in->simImage->grid;
  const int nreal = in->nrealization;
  int err;
  for (int v = 0; v < in->nvar; v++) po.nout += in->outputVarFlag[v] ? 1 : 0;
  const int nout = po.nout;
  if (nout > 0) {
    po.outIndex.p = allocArray<int>(nout, &err);
    if ((err = checked(err, pm))) return err;
    for (int v = 0, k = 0; v < in->nvar; v++)
      if (in->outputVarFlag[v]) po.outIndex.p[k++] = v;
  }
  // every realization of every output variable is one image variable, counted in an int
  if ((int64_t)nreal * nout > INT_MAX) return -kErrMemoryAllocationMalloc;
  const int job = enumValue(in->outputSimJob);
  int nfile = 0, nvarFile = 0;
  if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE && nout > 0) nfile = nout, nvarFile = nreal;
  else if (job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) nfile = 1, nvarFile = nout;
  else if (job == OUTPUT_SIM_ALL_IN_ONE_FILE) nfile = 1, nvarFile = nout * nreal;
  if (nfile > 0) {
    po.fileImage.p = allocArray<ZARN_IMAGE>(nfile, &err);
    if ((err = checked(err, pm))) return err;
    po.fileImage.n = nfile;
    for (int k = 0; k < nfile; k++) ZARNInitImage(&po.fileImage.p[k]);
    for (int k = 0; k < nfile; k++) {
      ZARN_IMAGE *img = &po.fileImage.p[k];
      if ((err = checked(ZARNMallocImage(img, g->nxyz, nvarFile), pm))) return err;
      ZARNCopyGrid(img->grid, g);
      img->nvar = nvarFile;
      img->nxyzv = g->nxyz * nvarFile;
    }
  }
  if (in->outputSectionTypeFlag && (err = checked(newImageOnGrid(&po.typeMap.p, g, 1, true), pm))) return err;
  if ((err = checked(newImageOnGrid(&po.stepMap.p, g, 1, true), pm))) return err;
  if (in->consoleAppFlag) return 0;

  const bool fixedPath =
      in->XSectionParameters != nullptr && enumValue(in->XSectionParameters->XSectionPathMode) != SECTION_PATH_RANDOM;
  out->nreal = nreal;
  out->nvarSimPerReal = nout;
  if (nout > 0) {
    if ((err = checked(copyArray(&out->originalVarIndex, po.outIndex.p, nout), pm))) return err;
  }
  if ((err = checked(newImageOnGrid(&out->outputSimImage, g, nreal * nout, false), pm))) return err;
  const int nmap = fixedPath ? 1 : nreal;
  if (in->outputSectionTypeFlag) {
    out->nvarSectionType = nmap;
    if ((err = checked(newImageOnGrid(&out->outputSectionTypeImage, g, nmap, false), pm))) return err;
  }
  if (in->outputSectionStepFlag) {
    out->nvarSectionStep = nmap;
    if ((err = checked(newImageOnGrid(&out->outputSectionStepImage, g, nmap, false), pm))) return err;
  }
  return 0;
}

// Everything a core run owns, released on every exit.
struct CoreRun {
  CoreRun(ZARN_XSIMINPUT *in_, ZARN_XSIMOUTPUT *out_, FILE *report_, ZARN_PROGRESSMONITOR *pm_, ProgressCallback cb_,
          SimForm form_, XSimStepClock *clock_)
      : in(in_), out(out_), report(report_), pm(pm_), cb(cb_), form(form_), clock(clock_) {}
  CoreRun(const CoreRun &) = delete;
  CoreRun &operator=(const CoreRun &) = delete;

  ZARN_XSIMINPUT *in;
  ZARN_XSIMOUTPUT *out;
  FILE *report;
  ZARN_PROGRESSMONITOR *pm;
  ProgressCallback cb;
  SimForm form;
  XSimStepClock *clock;

  Dims d{};
  int nvar = 0;
  bool fixedPath = false;
  double share = 0.0;
  int tot = 0;
  WorkArray<int> status;
  WorkArray<char> names;
  ImageRecord work;
  EngineOutput engine;
  PreparedOutput po;
  std::string formatList;
  // one step input per section type, kept from step to step while the standard engine runs
  StepInput stepInput[kNSectionType];
  // the categories the training images of each section type's sub-input hold, by variable
  std::vector<std::vector<real>> heldCategories[kNSectionType];
  ZARN_RANDCONTEXT rc{};
  ZARN_PROGRESSMONITOR priv{};

  // Raises the progress to p percent when it grows; the callback's non-zero result ends the run.
  int progress(double p) {
    const int ip = (int)p;
    if (ip > pm->allRealizationProgress) {
      pm->allRealizationProgress = ip;
      if (cb != nullptr) {
        const int r = cb(pm);
        if (r != 0) return r;
      }
    }
    return aborted(pm);
  }
};

// The start input merges the data images and point sets into simImage and sets the status.
int mergeConditioningData(CoreRun &run) {
  int err;
  ZARN_SIMINPUT *start = allocArray<ZARN_SIMINPUT>(1, &err);
  if (err) return err;
  ZARNInitSimInput(start);
  ZARNXSimPrepareStartSimInput(run.in, start);
  int ninformed = 0;
  err = ZARNSimIntegrateConditioningData(start, run.in->simImage, nullptr, nullptr, run.status.get(), &ninformed,
                                         run.pm, run.cb);
  // it shares everything and owns nothing
  ZARNFree(start);
  return err;
}

// Preparation: conditioning data merged, work data, output selection, maps, contexts.
int prepare(CoreRun &run) {
  ZARN_XSIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  ZARN_IMAGE *sim = in->simImage;
  ZARN_GRID *g = sim->grid;
  run.d = {g->nx, g->ny, g->nz, (int64_t)g->nx * g->ny, (int64_t)g->nxyz};
  run.nvar = sim->nvar;
  run.fixedPath = enumValue(in->XSectionParameters->XSectionPathMode) != SECTION_PATH_RANDOM;
  int err;
  if ((err = checked(run.status.allocCount(run.d.nxyz * run.nvar), pm))) return err;
  if ((err = checked(mergeConditioningData(run), pm))) return err;
  if ((err = checked(run.names.allocCount((int64_t)run.nvar * ZARN_VARNAME_LENGTH), pm))) return err;
  for (int v = 0; v < run.nvar; v++)
    memcpy(run.names.get() + (size_t)v * ZARN_VARNAME_LENGTH, sim->varName[v], ZARN_VARNAME_LENGTH);

  if (in->maskImageFlag) {
    // the mask value truncated to an int, summed over the nodes
    int64_t sum = 0;
    for (int64_t l = 0; l < run.d.nxyz; l++) sum += (int64_t)in->maskImage->var[l];
    run.tot = (int)sum;
  } else {
    run.tot = (int)run.d.nxyz;
  }
  run.share = run.tot != 0 ? 1.0 / run.tot : 0.0;

  if ((err = checked(newImageOnGrid(&run.work.p, g, run.nvar, false), pm))) return err;
  if ((err = prepareOutput(in, run.out, run.po, pm))) return err;
  const int job = enumValue(in->outputSimJob);
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION)
    for (int k = 0; k < run.po.nout; k++) (run.formatList += formatOf(in, run.po.outIndex.p[k])) += ";";
  ZARNInitRandContext(&run.rc);
  pm->nrealization = in->nrealization;
  ZARNInitProgressMonitor(&run.priv);
  return 0;
}

// Names and resets the maps at the start of realization r.
template <class Split>
void startMaps(CoreRun &run, const Split &split, int r) {
  ZARN_IMAGE *maps[2] = {run.po.typeMap.p, run.po.stepMap.p};
  const char *base[2] = {ZARN_NAME_FOR_SECTION_TYPE, ZARN_NAME_FOR_SECTION_STEP};
  for (int m = 0; m < 2; m++) {
    ZARN_IMAGE *map = maps[m];
    if (map == nullptr) continue;
    // a fixed path keeps the type map of realization 0; the step map serves every merge
    if (m == 0 && run.fixedPath && r > 0) continue;
    if (run.fixedPath)
      snprintf(map->varName[0], ZARN_VARNAME_LENGTH, "%s", base[m]);
    else
      nameForRealization(map, 0, base[m], r);
    real *v = map->var;
    split(run.d.nxyz, [&](int64_t lo, int64_t hi, int) {
      for (int64_t l = lo; l < hi; l++) v[l] = ZARN_MISSING_VALUE;
    });
  }
}

// The section path of realization r, built from a context reseeded with the realization seed.
int buildPath(CoreRun &run, int r, int seedReal) {
  ZARN_XSECTIONPARAMETERS *p = run.in->XSectionParameters;
  if (r > 0) {
    p->nsection = 0;
    ZARNFree(p->sectionType);
    ZARNFree(p->sectionLoc);
    p->sectionType = nullptr;
    p->sectionLoc = nullptr;
  }
  ZARNDoubleRand(seedReal, &run.rc);
  int err;
  {
    FieldScope scope("XSectionParameters");
    err = formOf<ZARNXSimComputeXSectionPath, ZARNOMPXSimComputeXSectionPath>(run.form)(p, run.in, &run.rc, run.pm,
                                                                                     run.cb, run.form.nth);
  }
  if ((err = checked(err, run.pm))) return err;
  if (run.report != nullptr) {
    fputs("XSectionParameters:\n", run.report);
    if ((err = ZARNPrintXSectionParameters(p, (int)run.d.nx, (int)run.d.ny, (char *)"   ", run.report)) != 0)
      return err;
    if (run.fixedPath) fputs("   [Section path valid for all realizations]\n", run.report);
  }
  return checked(0, run.pm);
}

// Checks the path entries j to e - 1 of one type: a sub-input with its members, locations on the grid.
int checkStep(const CoreRun &run, int t, int j, int e) {
  const ZARN_XSECTIONPARAMETERS *p = run.in->XSectionParameters;
  if (t < 0 || t >= kNSectionType) {
    return refuse(-kErrXSimInvalidSectionType, {"XSectionParameters.sectionType", j}, "is %d", t);
  }
  const ZARN_XSUBSIMINPUT *sub = subInputOf(*run.in, t);
  if (sub == nullptr) return refuse(-(kErrXSimParametersXySection + t), kSubInputField[t], kNotSet);
  if (!subMembersPresent(sub)) return -kErrMemoryNotAllocated;
  for (int k = j; k < e; k++)
    if (!Section{t, p->sectionLoc[k], run.d}.valid())
      return refuse(-(kErrXSimSectionParametersInvalidSectionLocationXy + t), {"XSectionParameters.sectionLoc", k},
                    "is %d, outside the %lld %s sections of the grid", p->sectionLoc[k],
                    (long long)Section{t, 0, run.d}.locations(), kSectionTypeName[t]);
  return 0;
}

// The section type of step s of the path (-1 past its end): steps are the runs of entries of one type.
int stepType(const ZARN_XSECTIONPARAMETERS *p, int s) {
  for (int j = 0, k = 0; j < p->nsection; k++) {
    int e = j + 1;
    while (e < p->nsection && p->sectionType[e] == p->sectionType[j]) e++;
    if (k == s) return p->sectionType[j];
    j = e;
  }
  return -1;
}

// The values of every categorical variable that the training images of sub-input sub hold, in
// ascending order, by variable (none for a continuous one).
std::vector<std::vector<real>> heldCategories(const ZARN_XSIMINPUT *in, const ZARN_XSUBSIMINPUT *sub, int nvar) {
  std::vector<std::vector<real>> held((size_t)nvar);
  for (int v = 0; v < nvar; v++) {
    if (in->distanceType[v] != 0) continue;
    std::set<real> values;
    for (int i = 0; i < sub->ntrainImage; i++) {
      const ZARN_IMAGE &ti = sub->trainImage[i];
      if (v >= ti.nvar) continue;
      const real *x = ti.var + (int64_t)v * ti.grid->nxyz;
      for (int64_t l = 0; l < ti.grid->nxyz; l++)
        if (x[l] != ZARN_MISSING_VALUE) values.insert(x[l]);
    }
    held[(size_t)v].assign(values.begin(), values.end());
  }
  return held;
}

// The categories of the step of entries j to e - 1 (type t) against the training images of its
// sub-input, checked where the engine's data check would refuse them (the range of the
// training values may extend): the smallest value of a categorical variable on the step's
// sections that no training image holds, the one that check meets first, is refused with its
// node and where it comes from, the run's conditioning data or a section an earlier step
// simulated from another sub-input. held gives the sub-input's categories (made at the type's
// first step).
int checkStepCategories(const CoreRun &run, int t, int j, int e, std::vector<std::vector<real>> &held) {
  const ZARN_XSIMINPUT *in = run.in;
  if (!(in->trainValueRangeExtensionMax >= 0.0)) return 0;
  const ZARN_XSECTIONPARAMETERS *p = in->XSectionParameters;
  if (held.empty()) held = heldCategories(in, subInputOf(*in, t), run.nvar);
  const int64_t nxyz = run.d.nxyz;
  const real *inMask = in->maskImageFlag && in->maskImage != nullptr ? in->maskImage->var : nullptr;
  const real *stepMap = run.po.stepMap.p->var;
  for (int v = 0; v < run.nvar; v++) {
    if (in->distanceType[v] != 0) continue;
    const std::vector<real> &values = held[(size_t)v];
    const real *w = run.work.p->var + v * nxyz;
    int64_t node = -1;
    for (int k = j; k < e; k++) {
      const Section sec{p->sectionType[k], p->sectionLoc[k], run.d};
      for (int64_t i = 0; i < sec.count(); i++) {
        const int64_t l = sec.node(i);
        if ((inMask != nullptr && inMask[l] == 0.0) || w[l] == ZARN_MISSING_VALUE ||
            std::binary_search(values.begin(), values.end(), w[l]))
          continue;
        if (node < 0 || w[l] < w[node]) node = l;
      }
    }
    if (node < 0) continue;
    const char *name = in->simImage->varName[v];
    const int64_t ix = node % run.d.nx, iy = node / run.d.nx % run.d.ny, iz = node / run.d.nxy;
    // the run's data were there before any step; a value a step simulated carries its step
    char origin[96] = "of the conditioning data";
    if (stepMap[node] != ZARN_MISSING_VALUE) {
      const int from = stepType(p, (int)stepMap[node]);
      if (from >= 0 && from < kNSectionType)
        snprintf(origin, sizeof origin, "that a section simulated from %s.trainImage holds", kSubInputField[from]);
      else
        snprintf(origin, sizeof origin, "that an earlier section holds");
    }
    FieldScope scope(kSubInputField[t]);
    return refuse(-kErrInvalidDataValueSimulationGrid, "trainImage",
                  "holds no category %s of variable \"%.200s\" %s, at node (%lld, %lld, %lld)", RealText(w[node]).s,
                  name, origin, (long long)ix, (long long)iy, (long long)iz);
  }
  return 0;
}

// Seconds of wall-clock time since t0.
inline double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One step: entries j to e - 1 of type t simulated with the step seed, merged into the work
// image; *filled grows by the nodes it filled.
template <class Split>
int runStep(CoreRun &run, const Split &split, int r, int s, int j, int e, int seedReal, int64_t *filled) {
  ZARN_XSIMINPUT *in = run.in;
  ZARN_XSECTIONPARAMETERS *p = in->XSectionParameters;
  const int t = p->sectionType[j];
  const auto t0 = std::chrono::steady_clock::now();
  double engineSeconds = 0.0;
  int err;
  if ((err = checkStep(run, t, j, e))) return err;
  ZARN_XSUBSIMINPUT *sub = subInputOf(*in, t);
  // the pyramid engine reshapes its input: its steps get a new step input each
  const bool pyramid = sub->pyramidGeneralParameters->npyramidLevel != 0;
  StepInput &step = run.stepInput[t];
  if (step.p == nullptr || pyramid || !refreshStepInput(step.p, sub)) {
    step.reset();
    if ((err = checked(ZARNXSimPrepareSectionSimInput(in, sub, &step.p), run.pm))) return err;
  }
  fillStepInput(split, run.d, step.p, in, sub, p, j, e, run.names.get(), run.work.p);
  step.p->seed = wrappedSum(seedReal, s);
  if ((err = checkStepCategories(run, t, j, e, run.heldCategories[t]))) return err;

  const auto te = std::chrono::steady_clock::now();
  {
    // the engine's refusals of the data against the training images name the sub-input's images
    FieldScope scope(kSubInputField[t]);
    err = runEngine(step.p, &run.engine.out, &run.priv, run.form);
  }
  engineSeconds = since(te);
  if ((err = checked(err, run.pm))) return err;

  const int64_t nxyz = run.d.nxyz;
  const real *mask = step.p->maskImage->var;
  const real *sim = run.engine.out.outputSimImage->var;
  real *work = run.work.p->var;
  real *stepMap = run.po.stepMap.p->var;
  const int nvar = run.nvar;
  std::atomic<int64_t> count{0};
  split(nxyz, [&](int64_t lo, int64_t hi, int) {
    int64_t n = 0;
    for (int64_t l = lo; l < hi; l++) {
      if (mask[l] == 0.0 || stepMap[l] != ZARN_MISSING_VALUE) continue;
      for (int v = 0; v < nvar; v++) work[v * nxyz + l] = sim[v * nxyz + l];
      stepMap[l] = s;
      n++;
    }
    count.fetch_add(n, std::memory_order_relaxed);
  });
  *filled += count.load();

  const bool mapsOfRealization = !(r > 0 && run.fixedPath);
  if (run.report != nullptr && mapsOfRealization)
    fprintf(run.report, "Step %5d: sectionType = %d, #section(s) = %5d, #sim. node(s) = %6d [tot = %6d]\n", s, t,
            e - j, (int)*filled, run.tot);
  if (run.po.typeMap.p != nullptr && mapsOfRealization) {
    real *typeMap = run.po.typeMap.p->var;
    split(nxyz, [&](int64_t lo, int64_t hi, int) {
      for (int64_t l = lo; l < hi; l++)
        if (mask[l] != 0.0 && typeMap[l] == ZARN_MISSING_VALUE) typeMap[l] = t;
    });
  }
  run.engine.reset();
  if (pyramid) step.reset();
  if (run.clock != nullptr) {
    run.clock->engineSeconds += engineSeconds;
    run.clock->outsideSeconds += since(t0) - engineSeconds;
    run.clock->steps++;
  }
  return 0;
}

// The end of realization r: files, maps, output record, progress.
int endRealization(CoreRun &run, int r, clock_t c0) {
  ZARN_XSIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  FILE *report = run.report;
  int err;
  if (report != nullptr) {
    fputs(ZARN_SEPARATION_LINE_STAR, report);
    char label[96];
    snprintf(label, sizeof label, "CPU time (sec) for realization %5d of %5d", r + 1, in->nrealization);
    fprintf(report, "%-68s: %10.4E\n", label, seconds(c0, clock()));
    fputs(ZARN_SEPARATION_LINE_STAR, report);
  }
  const PreparedOutput &po = run.po;
  ZARN_IMAGE *work = run.work.p;
  for (int k = 0; k < po.nout; k++) {
    const int v = po.outIndex.p[k];
    switch (enumValue(in->outputSimJob)) {
      case OUTPUT_SIM_ONE_FILE_PER_VARIABLE: copyVariable(&po.fileImage.p[k], r, work, v); break;
      case OUTPUT_SIM_ONE_FILE_PER_REALIZATION: copyVariable(&po.fileImage.p[0], k, work, v); break;
      case OUTPUT_SIM_ALL_IN_ONE_FILE: copyVariable(&po.fileImage.p[0], r * po.nout + k, work, v); break;
      default: break;
    }
  }
  // a file without a variable cannot be written: nothing is output
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ONE_FILE_PER_REALIZATION && po.nout > 0 &&
      (err = checked(writeImageFile(&po.fileImage.p[0], run.formatList.c_str(),
                                    realizationName(in->outputSimImageFileName[0], r, ZARN_EXTENSION_FOR_IMAGE_FILE)
                                        .c_str()),
                     pm)))
    return err;

  const bool mapsOfRealization = !(r > 0 && run.fixedPath);
  if (mapsOfRealization) {
    ZARN_IMAGE *maps[2] = {po.typeMap.p, po.stepMap.p};
    const bool flag[2] = {in->outputSectionTypeFlag != 0, in->outputSectionStepFlag != 0};
    const char *fileName[2] = {in->outputSectionTypeFileName, in->outputSectionStepFileName};
    for (int m = 0; m < 2; m++) {
      if (!flag[m] || fileName[m] == nullptr || maps[m] == nullptr) continue;
      const std::string name = run.fixedPath ? std::string(fileName[m]) + ZARN_EXTENSION_FOR_IMAGE_FILE
                                             : realizationName(fileName[m], r, ZARN_EXTENSION_FOR_IMAGE_FILE);
      if ((err = checked(writeImageFile(maps[m], "%.10g", name.c_str()), pm))) return err;
    }
  }

  if (!in->consoleAppFlag) {
    ZARN_XSIMOUTPUT *out = run.out;
    if (out->outputSimImage != nullptr)
      for (int k = 0; k < out->nvarSimPerReal; k++)
        copyVariable(out->outputSimImage, r * out->nvarSimPerReal + k, work, po.outIndex.p[k]);
    if (mapsOfRealization) {
      const int dv = run.fixedPath ? 0 : r;
      if (out->outputSectionTypeImage != nullptr && po.typeMap.p != nullptr)
        copyVariable(out->outputSectionTypeImage, dv, po.typeMap.p, 0);
      if (out->outputSectionStepImage != nullptr) copyVariable(out->outputSectionStepImage, dv, po.stepMap.p, 0);
    }
  }
  pm->currentRealization++;
  return run.progress(pm->currentRealization * 100.0 / pm->nrealization);
}

// The realizations, then the warnings of the sections and the files written once.
template <class Split>
int simulate(CoreRun &run, const Split &split) {
  ZARN_XSIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  ZARN_XSECTIONPARAMETERS *p = in->XSectionParameters;
  const int64_t nxyz = run.d.nxyz;
  int err;
  int seedReal = in->seed;
  for (int r = 0; r < in->nrealization; r++) {
    if (run.report != nullptr) fprintf(run.report, "Realization %5d of %5d:\n", r + 1, in->nrealization);
    const clock_t c0 = clock();
    const real *data = in->simImage->var;
    const int *status = run.status.get();
    real *work = run.work.p->var;
    split(nxyz, [&](int64_t lo, int64_t hi, int) {
      for (int v = 0; v < run.nvar; v++)
        for (int64_t l = lo; l < hi; l++)
          work[v * nxyz + l] = status[v * nxyz + l] == 0 ? data[v * nxyz + l] : ZARN_MISSING_VALUE;
    });
    for (int v = 0; v < run.nvar; v++)
      nameForRealization(run.work.p, v, run.names.get() + (size_t)v * ZARN_VARNAME_LENGTH, r);
    startMaps(run, split, r);
    if ((r == 0 || !run.fixedPath) && (err = buildPath(run, r, seedReal))) return err;

    if (p->nsection > 0 && (p->sectionType == nullptr || p->sectionLoc == nullptr)) return -kErrMemoryNotAllocated;
    int64_t filled = 0;
    for (int s = 0, j = 0; j < p->nsection; s++) {
      if ((err = run.progress((pm->currentRealization + filled * run.share) * 100.0 / pm->nrealization))) return err;
      int e = j + 1;
      while (e < p->nsection && p->sectionType[e] == p->sectionType[j]) e++;
      if ((err = runStep(run, split, r, s, j, e, seedReal, &filled))) return err;
      j = e;
    }
    if ((err = endRealization(run, r, c0))) return err;
    seedReal = wrappedSum(seedReal, in->seedIncrement);
  }

  // the warnings of the sections join the caller's list and count
  for (int i = 0; i < run.priv.nwarningNumber && i < ZARN_MAX_NWARNING; i++) {
    const int w = run.priv.warningNumberList[i];
    bool listed = false;
    for (int k = 0; k < pm->nwarningNumber && !listed; k++) listed = pm->warningNumberList[k] == w;
    if (!listed && pm->nwarningNumber < ZARN_MAX_NWARNING) pm->warningNumberList[pm->nwarningNumber++] = w;
  }
  pm->nwarning += run.priv.nwarning;

  const PreparedOutput &po = run.po;
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ALL_IN_ONE_FILE && po.nout > 0)
    return checked(writeImageFile(&po.fileImage.p[0], run.formatList.c_str(), in->outputSimImageFileName[0]), pm);
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ONE_FILE_PER_VARIABLE)
    for (int k = 0; k < po.fileImage.n; k++)
      if ((err = checked(writeImageFile(&po.fileImage.p[k], formatOf(in, po.outIndex.p[k]), in->outputSimImageFileName[k]),
                         pm)))
        return err;
  return 0;
}

// The checks of a request that a caller of the core may send unvalidated.
int checkRequest(ZARN_XSIMINPUT *in, ZARN_XSIMOUTPUT *out, ZARN_PROGRESSMONITOR *pm) {
  if (in == nullptr) return -kErrXSimInputNull;
  if (pm == nullptr || (!in->consoleAppFlag && out == nullptr)) return -kErrMemoryNotAllocated;
  const int absent = -kErrMemoryNotAllocated;
  ZARN_IMAGE *sim = in->simImage;
  if (sim == nullptr) return refuse(absent, "simImage", kNotSet);
  if (sim->grid == nullptr) return refuse(absent, "simImage.grid", kNotSet);
  if (sim->var == nullptr) return refuse(absent, "simImage.var", kNotSet);
  if (sim->nvar < 1) return refuse(absent, "simImage.nvar", "is %d", sim->nvar);
  if (sim->nvar != in->nvar) return refuse(absent, "nvar", "is %d, not simImage.nvar (%d)", in->nvar, sim->nvar);
  if (in->XSectionParameters == nullptr) return refuse(-kErrXSimSectionParametersNull, "XSectionParameters", kNotSet);
  // the modes are read as ints: a caller may have stored any value in the enumerations
  const int mode = enumValue(in->XSectionParameters->XSectionMode);
  const int pathMode = enumValue(in->XSectionParameters->XSectionPathMode);
  if (mode < 0 || mode >= kNSectionMode)
    return refuse(-kErrXSimSectionParametersInvalidXMode, "XSectionParameters.XSectionMode", "is %d", mode);
  if (pathMode < SECTION_PATH_RANDOM || pathMode > SECTION_PATH_MANUAL)
    return refuse(-kErrXSimSectionParametersInvalidXPath, "XSectionParameters.XSectionPathMode", "is %d", pathMode);
  int types[3];
  const int ntype = sectionModeTypes(mode, types);
  for (int k = 0; k < ntype; k++) {
    const ZARN_XSUBSIMINPUT *sub = subInputOf(*in, types[k]);
    if (sub == nullptr) return refuse(-(kErrXSimParametersXySection + types[k]), kSubInputField[types[k]], kNotSet);
    if (int e = pyramidLevelCountCode(sub->pyramidGeneralParameters)) return e;
    // the step inputs and the path read the training images and their flags by their count
    FieldScope scope(kSubInputField[types[k]]);
    if (int e = checkSubInputTrainImageCount(*sub)) return e;
  }
  if (!runMembersPresent(in)) return -kErrMemoryNotAllocated;
  if (in->nrealization < 1)
    return refuse(-kErrInvalidNumberRealizationsNrealizationLess, "nrealization", "is %d, below 1",
                  in->nrealization);
  return checkXSimInputCounts(*in, Nulls::kept);
}

template <class Split>
int runCore(CoreRun &run, const Split &split) {
  int err;
  if ((err = prepare(run))) return err;
  return simulate(run, split);
}

}  // namespace

int zarn::detail::xsimCore(ZARN_XSIMINPUT *in, ZARN_XSIMOUTPUT *out, FILE *report, ZARN_PROGRESSMONITOR *pm,
                           int (*callback)(ZARN_PROGRESSMONITOR *), SimForm form, XSimStepClock *clock) {
  int err = checkRequest(in, out, pm);
  if (err) return err;
  const ComputedPathClear clear{in->XSectionParameters};
  // only a file name or the joined format list can throw
  return guarded(-kErrMemoryAllocationMalloc, [&] {
    CoreRun run(in, out, report, pm, callback, form, clock);
    return form.parallel ? runCore(run, OmpSplit{form.nth}) : runCore(run, SerialSplit{});
  });
}

extern "C" {

int ZARNXSimCore(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, FILE *report,
                 ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  RefusalCall call;
  return xsimCore(xSimInput, xSimOutput, report, progressMonitor, callback, SimForm::serial(false), nullptr);
}

int ZARNOMPXSimCore(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, FILE *report,
                    ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), int nth) {
  RefusalCall call;
  if (xSimInput == nullptr) return -kErrXSimInputNull;
  if (int e = threadCountCode(nth)) return e;
  return xsimCore(xSimInput, xSimOutput, report, progressMonitor, callback, SimForm::omp(false, nth),
                  nullptr);
}

int ZARNXSimPrepareOutput(ZARN_XSIMINPUT *xSimInput, ZARN_XSIMOUTPUT *xSimOutput, int *nout, int **outIndex,
                          int *nfileImage, ZARN_IMAGE **fileImage, ZARN_IMAGE **sectionTypeImage,
                          ZARN_IMAGE **sectionStepImage, ZARN_PROGRESSMONITOR *progressMonitor,
                          int (*callback)(ZARN_PROGRESSMONITOR *)) {
  RefusalCall call;
  (void)callback;
  if (xSimInput == nullptr) return -kErrXSimInputNull;
  if (progressMonitor == nullptr || (!xSimInput->consoleAppFlag && xSimOutput == nullptr) || nout == nullptr ||
      outIndex == nullptr || nfileImage == nullptr || fileImage == nullptr || sectionTypeImage == nullptr ||
      sectionStepImage == nullptr || xSimInput->simImage == nullptr || xSimInput->simImage->grid == nullptr ||
      (xSimInput->nvar > 0 && xSimInput->outputVarFlag == nullptr))
    return -kErrMemoryNotAllocated;
  PreparedOutput po;
  int err = prepareOutput(xSimInput, xSimOutput, po, progressMonitor);
  if (err) return err;
  *nout = po.nout;
  *outIndex = po.outIndex.release();
  *nfileImage = po.fileImage.n;
  *fileImage = po.fileImage.p;
  po.fileImage.p = nullptr;
  *sectionTypeImage = po.typeMap.p;
  po.typeMap.p = nullptr;
  *sectionStepImage = po.stepMap.p;
  po.stepMap.p = nullptr;
  return 0;
}

}  // extern "C"
