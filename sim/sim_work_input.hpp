// The private work record of a simulation run: the caller's input with private copies of the
// members a run changes, so that the caller's record leaves the run as it came.
#ifndef ZARN_SIM_WORK_INPUT_HPP
#define ZARN_SIM_WORK_INPUT_HPP

#include "core/image.h"
#include "core/pointset.h"
#include "siminput/sim_input.h"

namespace zarn::detail {

// Whether a run rescales variable iv (its rescaling mode is the min-max or the mean-length one).
bool rescaledVariable(const ZARN_SIMINPUT *in, int iv);

// A run changes: the simulation image (the work image), the training images it normalises
// (continuous variables) or widens (pyramid expansion), the data sets it releases once merged,
// the homothety and rotation images and values it transforms, the connectivity usage it drops
// and the classes, reference images and block values it rescales or normalises. Those members
// of the work record are private copies released with it; every other member is the caller's,
// only read. A training-image slot that is the simulation grid is left to the run, which makes
// it a copy of the work image record.
class WorkInput {
 public:
  WorkInput() { ZARNInitSimInput(&in_); }
  WorkInput(const WorkInput &) = delete;
  WorkInput &operator=(const WorkInput &) = delete;
  ~WorkInput() { release(); }

  // Makes the work record of src; every training image is copied when copyTrainImages is set,
  // otherwise only those the run may transform. Returns 0 or an allocation code.
  int make(const ZARN_SIMINPUT *src, bool copyTrainImages);
  ZARN_SIMINPUT *get() { return &in_; }

 private:
  void release();

  ZARN_SIMINPUT in_;
  bool made_ = false;
  ZARN_IMAGE *sim_ = nullptr;
  ZARN_IMAGE *ti_ = nullptr;
  BOOLEAN *tiOwned_ = nullptr;
  int nti_ = 0;
  ZARN_IMAGE *hImage_[3] = {nullptr, nullptr, nullptr}, *aImage_[3] = {nullptr, nullptr, nullptr};
  real *hValue_[3] = {nullptr, nullptr, nullptr}, *aValue_[3] = {nullptr, nullptr, nullptr};
  ZARN_CONNECTIVITY *connect_ = nullptr;
  ZARN_SOFTPROBABILITY *soft_ = nullptr;
  ZARN_BLOCKDATA *block_ = nullptr;
  ZARN_CLASSOFVALUES **classCopy_ = nullptr;  // 2 per variable: connectivity, soft probability
  ZARN_IMAGE **refCopy_ = nullptr;            // per variable
  real **blockCopy_ = nullptr;                // 2 per variable: values, tolerances
  int nvar_ = 0;
};

}  // namespace zarn::detail

#endif
