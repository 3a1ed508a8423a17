// The private work record of a simulation run.
#include "sim/sim_work_input.hpp"

#include <string.h>

#include "core/memory.h"
#include "siminput/class_of_values.h"
#include "siminput/siminput_io.hpp"

namespace zarn::detail {

namespace {

// n records from ZARNMalloc, each made empty by init.
template <class T>
int newRecords(T **out, int n, void (*init)(T *)) {
  int err;
  T *p = (T *)ZARNMalloc((size_t)n, sizeof(T), &err);
  if (err) return err;
  // The records are initialised before the caller gets the pointer, so a release after a later
  // failure meets only empty or filled records. When the allocation fails, *out is left as it was.
  for (int k = 0; k < n; k++) init(&p[k]);
  *out = p;
  return 0;
}

// These wrappers give the library's init functions the exact pointer type that newRecords expects.
void initImage(ZARN_IMAGE *img) { ZARNInitImage(img); }
void initPointSet(ZARN_POINTSET *ps) { ZARNInitPointSet(ps); }

// A new image record holding a copy of src, or NULL for NULL.
int imageCopy(ZARN_IMAGE *src, ZARN_IMAGE **out) {
  *out = nullptr;
  if (src == nullptr) return 0;
  int err = newRecords(out, 1, initImage);
  if (err) return err;
  // The record is already in *out when the copy starts, so release() can free it even if the copy
  // fails halfway.
  return ZARNCopyImage(*out, src);
}

// Counterpart of imageCopy for a record allocated on its own. The training images share one array,
// so their contents are freed without this function.
void deleteImage(ZARN_IMAGE *img) {
  ZARNFreeImage(img);
  ZARNFree(img);
}

// A copy of the n values of v, or NULL for NULL.
int valueCopy(const real *v, int n, real **out) {
  *out = nullptr;
  // A null source is a success with a null result; otherwise v must hold at least n values.
  if (v == nullptr) return 0;
  int err;
  real *p = (real *)ZARNMalloc((size_t)n, sizeof(real), &err);
  if (err) return err;
  memcpy(p, v, sizeof(real) * (size_t)n);
  *out = p;
  return 0;
}

// A shallow copy of n records, or NULL for NULL.
template <class T>
int recordCopy(const T *src, int n, T **out) {
  *out = nullptr;
  if (src == nullptr || n < 1) return 0;
  int err;
  T *p = (T *)ZARNMalloc((size_t)n, sizeof(T), &err);
  if (err) return err;
  // Pointers inside the records still lead to the caller's data. Whatever the run rewrites must
  // therefore get its own copy afterwards, and release() frees the array only.
  memcpy((void *)p, (const void *)src, sizeof(T) * (size_t)n);
  *out = p;
  return 0;
}

// A new class record holding a copy of src.
int classCopy(ZARN_CLASSOFVALUES *src, ZARN_CLASSOFVALUES **out) {
  // The source must exist, which the callers test first. As in imageCopy, the new record is handed
  // over before it is filled, so a failed copy can still be released.
  int err;
  ZARN_CLASSOFVALUES *c = (ZARN_CLASSOFVALUES *)ZARNMalloc(1, sizeof(ZARN_CLASSOFVALUES), &err);
  if (err) return err;
  ZARNInitClassOfValues(c);
  *out = c;
  return ZARNCopyClassOfValues(c, src);
}

}  // namespace

bool rescaledVariable(const ZARN_SIMINPUT *in, int iv) {
  return in->rescalingMode != nullptr &&
         (enumValue(in->rescalingMode[iv]) == RESCALING_MIN_MAX ||
          enumValue(in->rescalingMode[iv]) == RESCALING_MEAN_LENGTH);
}

// Starts with release(), so the same object can be made again. After an error the copies made so
// far stay in the members, where the next release() finds them.
int WorkInput::make(const ZARN_SIMINPUT *src, bool copyTrainImages) {
  release();
  // Members that are not replaced below keep pointing at the caller's data, which must therefore
  // outlive this record.
  in_ = *src;
  // This flag lets release() free the data sets found in in_, which have no member of their own to
  // track them.
  made_ = true;
  // nothing of the caller's is released from here on: the replaced members start empty
  in_.ndataImage = 0;
  in_.dataImage = nullptr;
  in_.ndataPointSet = 0;
  in_.dataPointSet = nullptr;
  const int nvar = src->nvar > 0 ? src->nvar : 0;
  nvar_ = nvar;
  int err;

  if ((err = imageCopy(src->simImage, &sim_))) return err;
  in_.simImage = sim_;

  // training images: those of continuous variables are normalised in place
  bool transformed = copyTrainImages;
  // A single variable with a nonzero distance type is enough to have the images copied, since the
  // variables of an image share one record.
  for (int iv = 0; iv < nvar && src->distanceType != nullptr; iv++) transformed = transformed || src->distanceType[iv] != 0;
  if (src->ntrainImage > 0 && src->trainImage != nullptr) {
    nti_ = src->ntrainImage;
    if ((err = newRecords(&ti_, nti_, initImage))) return err;
    tiOwned_ = (BOOLEAN *)ZARNMalloc((size_t)nti_, sizeof(BOOLEAN), &err);
    if (err) return err;
    // All flags are cleared before the first copy, so a failure at one image does not make
    // release() read an unset flag for a later one.
    for (int t = 0; t < nti_; t++) tiOwned_[t] = FALSE;
    for (int t = 0; t < nti_; t++) {
      const bool simGrid = src->simGridAsTiFlag != nullptr && src->simGridAsTiFlag[t];
      // An image that stands for the simulation grid is shared even when copies are asked for.
      // With three images of which the second is the grid, the flags become TRUE, FALSE, TRUE.
      if (simGrid || !transformed) {
        ti_[t] = src->trainImage[t];  // only read, or replaced by the run
        continue;
      }
      // The flag is set ahead of the copy so that a partly filled image is released too.
      tiOwned_[t] = TRUE;
      if ((err = ZARNCopyImage(&ti_[t], &src->trainImage[t]))) return err;
    }
    in_.trainImage = ti_;
  }

  // data sets, released by the run once merged
  if (src->ndataImage > 0 && src->dataImage != nullptr) {
    if ((err = newRecords(&in_.dataImage, src->ndataImage, initImage))) return err;
    // The count is set before the copies: if the second of three fails, release() goes over all
    // three, the third being still empty from initImage.
    in_.ndataImage = src->ndataImage;
    for (int k = 0; k < src->ndataImage; k++)
      if ((err = ZARNCopyImage(&in_.dataImage[k], &src->dataImage[k]))) return err;
  }
  if (src->ndataPointSet > 0 && src->dataPointSet != nullptr) {
    if ((err = newRecords(&in_.dataPointSet, src->ndataPointSet, initPointSet))) return err;
    in_.ndataPointSet = src->ndataPointSet;
    for (int k = 0; k < src->ndataPointSet; k++)
      if ((err = ZARNCopyPointSet(&in_.dataPointSet[k], &src->dataPointSet[k]))) return err;
  }

  // homothety and rotation, transformed in place into the forms the kernels read
  if (src->homothetyUsage != 0) {
    ZARN_IMAGE *img[3] = {src->homothetyXRatioImage, src->homothetyYRatioImage, src->homothetyZRatioImage};
    real *val[3] = {src->homothetyXRatioValue, src->homothetyYRatioValue, src->homothetyZRatioValue};
    // Usage 2 reads two values per axis, any other nonzero usage one. An axis given without an
    // image or without values keeps null there.
    const int n = src->homothetyUsage == 2 ? 2 : 1;
    for (int a = 0; a < 3; a++)
      if ((err = imageCopy(img[a], &hImage_[a])) || (err = valueCopy(val[a], n, &hValue_[a]))) return err;
    // The pointers are switched only when all three axes are copied. After a failure in_ still
    // shows the caller's, and release() works from hImage_ and hValue_ instead.
    in_.homothetyXRatioImage = hImage_[0];
    in_.homothetyYRatioImage = hImage_[1];
    in_.homothetyZRatioImage = hImage_[2];
    in_.homothetyXRatioValue = hValue_[0];
    in_.homothetyYRatioValue = hValue_[1];
    in_.homothetyZRatioValue = hValue_[2];
  }
  if (src->rotationUsage != 0) {
    ZARN_IMAGE *img[3] = {src->rotationAzimuthImage, src->rotationDipImage, src->rotationPlungeImage};
    real *val[3] = {src->rotationAzimuthValue, src->rotationDipValue, src->rotationPlungeValue};
    const int n = src->rotationUsage == 2 ? 2 : 1;
    for (int a = 0; a < 3; a++)
      if ((err = imageCopy(img[a], &aImage_[a])) || (err = valueCopy(val[a], n, &aValue_[a]))) return err;
    in_.rotationAzimuthImage = aImage_[0];
    in_.rotationDipImage = aImage_[1];
    in_.rotationPlungeImage = aImage_[2];
    in_.rotationAzimuthValue = aValue_[0];
    in_.rotationDipValue = aValue_[1];
    in_.rotationPlungeValue = aValue_[2];
  }
  // Without variables there is nothing to copy per variable; the arrays stay null and release()
  // skips their loops.
  if (nvar == 0) return 0;

  // constraints: the usage a run may drop, the classes and values it rescales, the reference
  // images it normalises
  if ((err = recordCopy(src->connectivity, nvar, &connect_)) || (err = recordCopy(src->softProbability, nvar, &soft_)) ||
      (err = recordCopy(src->blockData, nvar, &block_)))
    return err;
  if (connect_ != nullptr) in_.connectivity = connect_;
  if (soft_ != nullptr) in_.softProbability = soft_;
  if (block_ != nullptr) in_.blockData = block_;
  // Two slots per variable: the connectivity classes at 2 * iv and the probability classes at 2 *
  // iv + 1, so variable 3 uses 6 and 7. blockCopy_ pairs values and tolerances in the same way.
  classCopy_ = (ZARN_CLASSOFVALUES **)ZARNMalloc((size_t)(2 * nvar), sizeof(ZARN_CLASSOFVALUES *), &err);
  if (err) return err;
  refCopy_ = (ZARN_IMAGE **)ZARNMalloc((size_t)nvar, sizeof(ZARN_IMAGE *), &err);
  if (err) return err;
  blockCopy_ = (real **)ZARNMalloc((size_t)(2 * nvar), sizeof(real *), &err);
  if (err) return err;
  for (int k = 0; k < 2 * nvar; k++) {
    classCopy_[k] = nullptr;
    blockCopy_[k] = nullptr;
  }
  for (int iv = 0; iv < nvar; iv++) refCopy_[iv] = nullptr;
  for (int iv = 0; iv < nvar; iv++) {
    // Connectivity classes and reference images are copied for every variable with the constraint
    // in use, rescaled or not, which is why this comes before the test on rescaling.
    if (connect_ != nullptr && connect_[iv].connectivityConstraintUsage != 0) {
      if (connect_[iv].classOfValues != nullptr) {
        if ((err = classCopy(src->connectivity[iv].classOfValues, &classCopy_[2 * iv]))) return err;
        connect_[iv].classOfValues = classCopy_[2 * iv];
      }
      if ((err = imageCopy(src->connectivity[iv].refConnectivityImage, &refCopy_[iv]))) return err;
      connect_[iv].refConnectivityImage = refCopy_[iv];
    }
    // A variable that is not rescaled keeps the caller's probability classes and block values,
    // reached through the shallow record copies.
    if (!rescaledVariable(src, iv)) continue;
    if (soft_ != nullptr && soft_[iv].probabilityConstraintUsage != 0 && soft_[iv].classOfValues != nullptr) {
      if ((err = classCopy(src->softProbability[iv].classOfValues, &classCopy_[2 * iv + 1]))) return err;
      soft_[iv].classOfValues = classCopy_[2 * iv + 1];
    }
    if (block_ != nullptr && block_[iv].blockDataUsage != 0 && block_[iv].nblock > 0) {
      const ZARN_BLOCKDATA &b = src->blockData[iv];
      if ((err = valueCopy(b.value, b.nblock, &blockCopy_[2 * iv])) ||
          (err = valueCopy(b.tolerance, b.nblock, &blockCopy_[2 * iv + 1])))
        return err;
      // Only these two arrays become private; other pointers in the block record remain the
      // caller's.
      block_[iv].value = blockCopy_[2 * iv];
      block_[iv].tolerance = blockCopy_[2 * iv + 1];
    }
  }
  return 0;
}

// Handles a record that is empty, partly made or complete, and leaves it empty, so a second call
// finds nothing to free.
void WorkInput::release() {
  if (made_) {
    for (int k = 0; in_.dataImage != nullptr && k < in_.ndataImage; k++) ZARNFreeImage(&in_.dataImage[k]);
    ZARNFree(in_.dataImage);
    for (int k = 0; in_.dataPointSet != nullptr && k < in_.ndataPointSet; k++) ZARNFreePointSet(&in_.dataPointSet[k]);
    ZARNFree(in_.dataPointSet);
  }
  if (sim_ != nullptr) deleteImage(sim_);
  // Shared images are passed over, because their contents belong to the caller; only their records
  // go, together with the array.
  for (int t = 0; ti_ != nullptr && t < nti_; t++)
    if (tiOwned_ != nullptr && tiOwned_[t]) ZARNFreeImage(&ti_[t]);
  ZARNFree(ti_);
  ZARNFree(tiOwned_);
  for (int a = 0; a < 3; a++) {
    if (hImage_[a] != nullptr) deleteImage(hImage_[a]);
    if (aImage_[a] != nullptr) deleteImage(aImage_[a]);
    ZARNFree(hValue_[a]);
    ZARNFree(aValue_[a]);
    hImage_[a] = aImage_[a] = nullptr;
    hValue_[a] = aValue_[a] = nullptr;
  }
  // The bound repeats the allocated length, so nvar_ has to keep its value until these loops are
  // done.
  for (int k = 0; classCopy_ != nullptr && k < 2 * nvar_; k++) {
    if (classCopy_[k] == nullptr) continue;
    ZARNFreeClassOfValues(classCopy_[k]);
    ZARNFree(classCopy_[k]);
  }
  for (int iv = 0; refCopy_ != nullptr && iv < nvar_; iv++)
    if (refCopy_[iv] != nullptr) deleteImage(refCopy_[iv]);
  for (int k = 0; blockCopy_ != nullptr && k < 2 * nvar_; k++) ZARNFree(blockCopy_[k]);
  ZARNFree(classCopy_);
  ZARNFree(refCopy_);
  ZARNFree(blockCopy_);
  // Only the arrays of records are left to free: the private classes, images and values they
  // pointed at went with the loops above, and the rest is the caller's.
  ZARNFree(connect_);
  ZARNFree(soft_);
  ZARNFree(block_);
  sim_ = ti_ = nullptr;
  tiOwned_ = nullptr;
  classCopy_ = nullptr;
  refCopy_ = nullptr;
  blockCopy_ = nullptr;
  connect_ = nullptr;
  soft_ = nullptr;
  block_ = nullptr;
  nti_ = nvar_ = 0;
  made_ = false;
  // Until this call in_ still holds addresses of freed copies beside those of the caller;
  // resetting it drops both.
  ZARNInitSimInput(&in_);
}

}  // namespace zarn::detail
