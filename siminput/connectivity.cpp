// Connectivity constraint: init, release, print, reading of the text-file block, conversion
// from the text form (loading the reference image) and validation.
#include "siminput/connectivity.h"

#include <string.h>

#include "analysis/extract_resize.h"
#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/refusal_site.hpp"
#include "siminput/connectivity_counts.hpp"
#include "siminput/record_checks.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// The position of a word is the number the text reader stores as connectivityType, so the order
// must match typeText: CONNECT_FACE_EDGE is 1, the 18-neighbour case. A fourth word would also
// need the count 3 in ZARNReadConnectivityASCII and the upper bound 2 in connectivityRefusal
// raised.
const char *const typeKeyword[] = {"CONNECT_FACE", "CONNECT_FACE_EDGE", "CONNECT_FACE_EDGE_CORNER"};

// Each text starts with a space because the printers append it directly to the number. The default
// case matters, since they print records that have not been validated: usage 7 comes out as "7
// (unknown)".
const char *usageText(int usage) {
  switch (usage) {
    case 0: return " (none)";
    case 1:
      return " (set connecting path before simulation by successively binding the nodes to be connected in a "
             "random order)";
    case 2:
      return " (set connecting path before simulation by successively binding the nodes to be connected "
             "beginning with the pair of nodes with the smallest distance and then the remaining nodes in "
             "increasing order according to their distance to the set of nodes already connected)";
    case 3: return " (check connectivity pattern during simulation)";
    default: return " (unknown)";
  }
}

const char *typeText(int type) {
  switch (type) {
    case 0: return "CONNECT_FACE (6-neighbors connected by face)";
    case 1: return "CONNECT_FACE_EDGE (18-neighbors connected by face or edge)";
    case 2: return "CONNECT_FACE_EDGE_CORNER (26-neighbors connected by face, edge or corner)";
    default: return "unknown";
  }
}

// Usages 1 and 2 share the reference image settings, while usage 3 has the distance and threshold
// instead. Reader and printer both branch on this test, so they agree on which fields belong to a
// usage.
bool usesPaths(int usage) { return usage == 1 || usage == 2; }

// The lines shared by both prints: usage, type, classes and label name.
void printHead(int usage, int type, ZARN_CLASSOFVALUES *c, const char *varName, const char *p, const char *s,
               FILE *f) {
  fprintf(f, "%sconnectivityType: %s\n", p, typeText(type));
  // A half-filled record can still be printed: missing classes or a missing name give a NOT
  // ALLOCATED line instead of being dereferenced.
  if (c == NULL) {
    fprintf(f, "%sclassOfValues: NOT ALLOCATED\n", p);
  } else {
    fprintf(f, "%sclassOfValues:\n", p);
    ZARNPrintClassOfValues(c, s, f);
  }
  if (varName == NULL)
    fprintf(f, "%svarName: NOT ALLOCATED\n", p);
  else
    fprintf(f, "%svarName: %s\n", p, varName);
}

// Reads one word into a new buffer of `size` bytes stored in *out.
int readNameItem(FILE *f, char **out, size_t size, int missingCode, int tooLongCode) {
  // *out is overwritten without releasing what it pointed to, so the field must be empty on entry,
  // as it is after Init.
  int err;
  *out = allocClearedArray<char>((int64_t)size, &err);
  if (err) return err;
  (*out)[0] = '\0';
  // When the word is missing or too long, the buffer stays attached to *out, so freeing the record
  // releases it. The callers pass both codes already negated, and they are returned unchanged.
  switch (readWordItem(f, *out, size)) {
    case WordStatus::ok: return 0;
    case WordStatus::missing: return missingCode;
    default: return tooLongCode;
  }
}

using ImageRecord = OwnedRecord<ZARN_IMAGE, ZARNInitImage, ZARNFreeImage>;

// The reference of each form: the flag and image itself, or the file and variable names.
void clearReference(ZARN_CONNECTIVITY *c) {
  c->tiAsRefFlag = FALSE;
  c->refConnectivityImage = NULL;
}
void clearReference(ZARN_CONNECTIVITYASCII *c) {
  c->refConnectivityImageFileName = NULL;
  c->refConnectivityVarName = NULL;
}

// Empties a record or its text form.
template <class R>
void initRecord(R *c) {
  // Nothing is released here: pointers already held are simply overwritten. Use it on raw memory
  // or after the owned fields have been freed, as the two Free functions do.
  if (c == NULL) return;
  c->connectivityConstraintUsage = 0;
  c->connectivityType = CONNECT_FACE;
  c->classOfValues = NULL;
  c->varName = NULL;
  clearReference(c);
  c->deactivationDistance = 0.0;
  c->threshold = 0.0;
}

}  // namespace

// The read-only check of a connectivity constraint, which its validation gives as its verdict.
int zarn::detail::connectivityRefusal(const ZARN_CONNECTIVITY &c) {
  // Checks run in a fixed order and the first failure is returned as a negative code, so a later
  // check may rely on the earlier ones. With usage 0 nothing else is looked at, and the remaining
  // fields may hold anything.
  const int usage = c.connectivityConstraintUsage;
  if (usage == 0) return 0;
  if (usage < 0 || usage > 3)
    return refuse(-kErrConnectivityConstraintInvalidIntegerUsage, "connectivityConstraintUsage", "is %d", usage);
  const int type = enumValue(c.connectivityType);
  if (type < 0 || type > 2)
    return refuse(-kErrConnectivityConstraintInvalidConnectivityType, "connectivityType", "is %d", type);
  if (c.classOfValues == NULL) return refuse(-kErrConnectivityConstraintNullPointerClass, "classOfValues", kNotSet);
  {
    // The braces limit the field scope to the class checks, so the varName refusals below are
    // noted outside classOfValues.
    FieldScope classes("classOfValues");
    if (int e = classOfValuesRefusal(*c.classOfValues)) return e;
  }
  // An active constraint needs the name of its label variable.
  if (c.varName == NULL) return refuse(-kErrConnectivityConstraintInvalidVarNameTooLong, "varName", kNotSet);
  // strnlen stops at the buffer size, so an unterminated name is detected without reading beyond
  // the buffer. With 256 bytes, 255 characters and a terminator pass, while 256 non-zero bytes
  // give 256 > 255 and are refused.
  if (strnlen(c.varName, ZARN_VARNAME_LENGTH) > ZARN_VARNAME_LENGTH - 1)
    return refuse(-kErrConnectivityConstraintInvalidVarNameTooLong, "varName", "is not ended within %d bytes",
                  ZARN_VARNAME_LENGTH);
  // The flag and the image exclude each other: when the training image is the reference, a
  // separate image must not be set.
  if (c.tiAsRefFlag) {
    if (c.refConnectivityImage != NULL)
      return refuse(-kErrConnectivityConstraintTiRefFlagTrue, "refConnectivityImage", "is set, while tiAsRefFlag is %d",
                    (int)c.tiAsRefFlag);
    // Distance and threshold matter for usage 3 alone, so a negative threshold under usage 1 or 2
    // passes.
    if (usage != 3) return 0;
    // Comparisons written so that NaN values are refused.
    if (!(c.deactivationDistance >= 0.0))
      return refuse(-kErrConnectivityConstraintInvalidDeactivationDistance, "deactivationDistance", "is %s",
                    RealText(c.deactivationDistance).s);
    if (!(c.threshold >= ZARN_MIN_CONNECTIVITY_CONSTRAINT_THRESHOLD))
      return refuse(-kErrConnectivityConstraintInvalidConstantThresholdSmall, "threshold", "%s",
                    BoundText(c.threshold, "below", ZARN_MIN_CONNECTIVITY_CONSTRAINT_THRESHOLD).s);
    // A plain comparison is enough here, because a NaN threshold has already failed the lower
    // bound test above.
    if (c.threshold > ZARN_MAX_CONNECTIVITY_CONSTRAINT_THRESHOLD)
      return refuse(-kErrConnectivityConstraintInvalidConstantThresholdLarge, "threshold", "%s",
                    BoundText(c.threshold, "above", ZARN_MAX_CONNECTIVITY_CONSTRAINT_THRESHOLD).s);
    return 0;
  }
  // From here the flag is off, so the record must bring its own image. This comes before the usage
  // test: usage 3 with neither flag nor image is reported as a missing image.
  if (c.refConnectivityImage == NULL)
    return refuse(-kErrConnectivityConstraintTiRefFlagFalse, "refConnectivityImage", kNotSet);
  if (usage == 3)
    return refuse(-kErrConnectivityConstraintFlagUsingTi, "tiAsRefFlag", "is 0, with connectivityConstraintUsage 3");
  {
    FieldScope reference("refConnectivityImage");
    int e = 0;
    // The verdict on the image comes back through e, in the same way ZARNValidateConnectivity
    // reports its own.
    ZARNValidateImage(c.refConnectivityImage, 0, &e);
    if (e) return e;
  }
  if (c.refConnectivityImage->nvar != 1)
    return refuse(-kErrConnectivityConstraintReferenceConnectivityImage, "refConnectivityImage.nvar", "is %d, not 1",
                  c.refConnectivityImage->nvar);
  return 0;
}

extern "C" {

void ZARNInitConnectivity(ZARN_CONNECTIVITY *c) { initRecord(c); }

void ZARNInitConnectivityASCII(ZARN_CONNECTIVITYASCII *c) { initRecord(c); }

void ZARNFreeConnectivity(ZARN_CONNECTIVITY *c) {
  if (c == NULL) return;
  // The classes, the name and the image are owned by the record, so each is released before Init
  // clears the pointers. Clearing first would lose them.
  releaseRecord(&c->classOfValues, ZARNFreeClassOfValues);
  release(&c->varName);
  releaseRecord(&c->refConnectivityImage, ZARNFreeImage);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitConnectivity(c);
}

void ZARNFreeConnectivityASCII(ZARN_CONNECTIVITYASCII *c) {
  if (c == NULL) return;
  releaseRecord(&c->classOfValues, ZARNFreeClassOfValues);
  release(&c->varName);
  release(&c->refConnectivityImageFileName);
  release(&c->refConnectivityVarName);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitConnectivityASCII(c);
}

int ZARNPrintConnectivity(ZARN_CONNECTIVITY *c, const char *prefix, FILE *f) {
  RefusalCall call;
  if (c == NULL || f == NULL) return -kErrMemoryNotAllocated;
  // The row check runs once the counts are found good, and e holds whichever code came first. Both
  // precede the first fprintf, so a refusal here leaves the output untouched.
  if (int e = recordCounts(*c, Nulls::kept); e != 0 || (e = printedRows(*c)) != 0) return e;
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  const char *p = safePrefix(prefix);
  const int usage = c->connectivityConstraintUsage;
  fprintf(f, "%sconnectivityConstraintUsage: %d%s\n", p, usage, usageText(usage));
  // Usage 0 prints its usage line and the closing blank line alone. printedRows relies on this
  // when it skips the class rows for usage 0, so the two conditions must change together.
  if (usage != 0) {
    printHead(usage, enumValue(c->connectivityType), c->classOfValues, c->varName, p, sub.get(), f);
    if (usage == 3) {
      fprintf(f, "%sdeactivationDistance: %.10g\n", p, c->deactivationDistance);
      fprintf(f, "%sthreshold: %.10g\n", p, c->threshold);
    }
    if (usesPaths(usage)) {
      fprintf(f, "%stiAsRefFlag: %d\n", p, (int)c->tiAsRefFlag);
      if (c->refConnectivityImage != NULL) {
        fprintf(f, "%srefConnectivityImage:\n", p);
        // A failure while printing the image returns at once, without the closing blank line.
        err = ZARNPrintImage(c->refConnectivityImage, sub.get(), f);
        if (err) return err;
      }
    }
  }
  fputc('\n', f);
  return 0;
}

int ZARNPrintConnectivityASCII(ZARN_CONNECTIVITYASCII *c, const char *prefix, FILE *f) {
  RefusalCall call;
  if (c == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*c, Nulls::kept); e != 0 || (e = printedRows(*c)) != 0) return e;
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  const char *p = safePrefix(prefix);
  const int usage = c->connectivityConstraintUsage;
  fprintf(f, "%sconnectivityConstraintUsage: %d%s\n", p, usage, usageText(usage));
  // Unlike the print of the converted record, this one writes all fields whatever the usage, which
  // is why printedRows for the text form checks the class rows unconditionally.
  printHead(usage, enumValue(c->connectivityType), c->classOfValues, c->varName, p, sub.get(), f);
  if (c->refConnectivityImageFileName == NULL)
    fprintf(f, "%srefConnectivityImageFileName: NOT ALLOCATED\n", p);
  else
    fprintf(f, "%srefConnectivityImageFileName: %s\n", p, c->refConnectivityImageFileName);
  if (c->refConnectivityVarName == NULL)
    fprintf(f, "%srefConnectivityVarName: NOT ALLOCATED\n", p);
  else
    fprintf(f, "%srefConnectivityVarName: %s\n", p, c->refConnectivityVarName);
  fprintf(f, "%sdeactivationDistance: %.10g\n", p, c->deactivationDistance);
  fprintf(f, "%sthreshold: %.10g\n", p, c->threshold);
  fputc('\n', f);
  return 0;
}

int ZARNReadConnectivityASCII(ZARN_CONNECTIVITYASCII *c, FILE *f) {
  RefusalCall call;
  if (c == NULL || f == NULL) return -kErrMemoryNotAllocated;
  int usage;
  if (!readIntItem(f, &usage)) return -kErrReadingConnectivityAsciiConnectivityConstraint;
  c->connectivityConstraintUsage = usage;
  // For usage 0 the block is that single number: reading stops right after it and the other fields
  // keep the values they had.
  if (usage == 0) return 0;

  char word[ZARN_WORD_LENGTH];
  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok)
    return -kErrReadingConnectivityAsciiConnectivityType;
  const int type = findKeyword(word, typeKeyword, 3);
  if (type < 0) return -kErrReadingConnectivityAsciiConnectivityType;
  setEnumValue(&c->connectivityType, type);

  // The class record is attached to c before it is filled, so after a failed read the caller still
  // releases it by freeing c.
  int err = newRecord(&c->classOfValues, ZARNInitClassOfValues);
  if (err) return err;
  err = ZARNReadClassOfValues(c->classOfValues, f);
  if (err) return err;
  err = readNameItem(f, &c->varName, ZARN_VARNAME_LENGTH, -kErrReadingConnectivityAsciiVarName,
                     -kErrReadingConnectivityAsciiVarNameTooLong);
  if (err) return err;

  // The rest of the block depends on the usage. A value outside 0 to 3, such as 5, reads nothing
  // more and is accepted here; connectivityRefusal rejects it later on the converted record.
  if (usesPaths(usage)) {
    err = readNameItem(f, &c->refConnectivityImageFileName, ZARN_FILENAME_LENGTH,
                       -kErrReadingSoftProbabilityAsciiRef, -kErrReadingSoftProbabilityAsciiRefTooLong);
    if (err) return err;
    // The training image keyword stands alone, whereas a real file name must be followed by the
    // name of the variable to take from it.
    if (strcmp(c->refConnectivityImageFileName, ZARN_USE_TRAINING_IMAGE_FOR_CONNECTIVITY) != 0) {
      err = readNameItem(f, &c->refConnectivityVarName, ZARN_VARNAME_LENGTH,
                         -kErrReadingConnectivityAsciiRefVar, -kErrReadingConnectivityAsciiRefVarTooLong);
      if (err) return err;
    }
  } else if (usage == 3) {
    if (!readRealItem(f, &c->deactivationDistance)) return -kErrReadingConnectivityAsciiDeactivationDistance;
    if (!readRealItem(f, &c->threshold)) return -kErrReadingConnectivityAsciiThreshold;
  }
  return 0;
}

// Fills c from a without validating the values. Since c is filled step by step, an error return
// can leave it partly filled, still to be freed by the caller.
int ZARNConnectivityASCIIToConnectivity(ZARN_CONNECTIVITYASCII *a, ZARN_CONNECTIVITY *c) {
  RefusalCall call;
  if (a == NULL || c == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*a, Nulls::kept)) return e;
  int err;
  c->connectivityConstraintUsage = a->connectivityConstraintUsage;
  setEnumValue(&c->connectivityType, enumValue(a->connectivityType));
  if (a->classOfValues != NULL) {
    err = newRecord(&c->classOfValues, ZARNInitClassOfValues);
    if (err) return err;
    err = ZARNCopyClassOfValues(c->classOfValues, a->classOfValues);
    if (err) return err;
  }
  if (a->varName != NULL) {
    err = copyTextBuffer(&c->varName, a->varName, ZARN_VARNAME_LENGTH);
    if (err) return err;
  }

  int nameError = 0;
  const char *file = a->refConnectivityImageFileName;
  // No file name counts as the training image too. The reader stores none for usage 3, so this
  // branch sets the flag that connectivityRefusal demands for that usage.
  if (file == NULL || strcmp(file, ZARN_USE_TRAINING_IMAGE_FOR_CONNECTIVITY) == 0) {
    c->tiAsRefFlag = TRUE;
  } else {
    const char *refName = a->refConnectivityVarName;
    if (refName == NULL) return -kErrConnectivityReferenceVariableNameRef;
    ImageRecord loaded;
    err = loaded.make();
    if (err) return err;
    {
      // The inner block ends the life of the input file once the image is read, before the result
      // is tested.
      InputFile in(file);
      if (in.get() == NULL) return -kErrReferenceConnectivityImageFileCan;
      err = ZARNReadImage(loaded.get(), 0, in.get());
    }
    if (err) return err;

    // found keeps the first match while count goes on to reveal duplicates: with variables A, B, A
    // and the name A, found is 0 and count is 2, which gives the "Appear" code.
    int found = -1, count = 0;
    for (int iv = 0; iv < loaded->nvar; iv++) {
      if (strncmp(loaded->varName[iv], refName, ZARN_VARNAME_LENGTH) != 0) continue;
      if (count++ == 0) found = iv;
    }
    nameError = count == 0  ? -kErrConnectivityReferenceVariableNameDoes
                : count > 1 ? -kErrConnectivityReferenceVariableNameAppear
                            : 0;

    // Ownership passes to c even when the name does not match. The error is returned at the very
    // end, so the caller can get a non-zero code together with a completely filled record.
    if (loaded->nvar == 1) {
      // A one-variable image is kept whatever its name; the name check is still reported.
      c->refConnectivityImage = loaded.release();
    } else {
      // Returning here guarantees that found is a valid index below; with no match it would still
      // be -1.
      if (nameError) return nameError;
      ImageRecord one;
      err = one.make();
      if (err) return err;
      const ZARN_GRID *g = loaded->grid;
      // The bounds are inclusive: the whole grid is kept, and the variable range found to found
      // leaves the single variable that connectivityRefusal requires. g belongs to loaded, which
      // must stay alive until this call is done.
      err = ZARNResizeImage(loaded.get(), one.get(), 0, g->nx - 1, 0, g->ny - 1, 0, g->nz - 1, found, found);
      if (err) return err;
      c->refConnectivityImage = one.release();
    }
    c->tiAsRefFlag = FALSE;
  }
  c->deactivationDistance = a->deactivationDistance;
  c->threshold = a->threshold;
  return nameError;
}

int ZARNValidateConnectivity(ZARN_CONNECTIVITY *c, int *error) {
  RefusalCall call;
  if (c == NULL || error == NULL) return -kErrMemoryNotAllocated;
  *error = connectivityRefusal(*c);
  // A return of 0 means the check was carried out, not that the constraint is valid: the verdict
  // is in *error. The return value is non-zero for null arguments alone.
  return 0;
}

}  // extern "C"
