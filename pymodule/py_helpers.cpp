// Array, flag and name helpers of the Python module.
#include "pymodule/py_helpers.h"

#include <string.h>

#include "core/memory.h"
#include "core/messages.h"
#include "core/zarn_constants.h"

namespace {

template <typename T>
void copyStretch(T *dst, const T *src, int n) {
  for (int i = 0; i < n; i++) dst[i] = src[i];
}

// True when a stretch of n entries from offset can be touched at all.
bool validStretch(const void *v, int offset, const void *a, int n) {
  return v != NULL && a != NULL && offset >= 0 && n > 0;
}

// A new buffer of size bytes for a name field: the name cut to size - 1 bytes and a zero.
char *newNameBuffer(const char *name, size_t size) {
  int err;
  char *buf = (char *)ZARNMalloc(size, 1, &err);
  if (buf == NULL) return NULL;
  size_t len = strnlen(name, size - 1);
  memcpy(buf, name, len);
  memset(buf + len, 0, size - len);
  return buf;
}

// Replaces *field by n flags taken from a (non-zero: 1); n <= 0 leaves NULL. The old flags are
// released only once the new ones exist. A zero byte follows the flags: the generic accessor
// reads a flag array as text and must find its end inside the allocation.
void replaceFlags(BOOLEAN **field, const int *a, int n) {
  if (n <= 0 || a == NULL) {
    ZARNFree(*field);
    *field = NULL;
    return;
  }
  int err;
  BOOLEAN *flags = (BOOLEAN *)ZARNMalloc((size_t)n + 1, 1, &err);
  if (flags == NULL) return;
  for (int i = 0; i < n; i++) flags[i] = a[i] != 0 ? 1 : 0;
  flags[n] = 0;
  ZARNFree(*field);
  *field = flags;
}

void readFlags(const BOOLEAN *field, int *out, int n) {
  if (field == NULL || out == NULL) return;
  for (int i = 0; i < n; i++) out[i] = field[i] != 0 ? 1 : 0;
}

// The flag array field of record, given new flags from a or read into out.
template <typename Record>
void setFlagField(Record *record, BOOLEAN *Record::*field, const int *a, int n) {
  if (record != NULL) replaceFlags(&(record->*field), a, n);
}

template <typename Record>
void getFlagField(const Record *record, BOOLEAN *Record::*field, int *out, int n) {
  if (record != NULL) readFlags(record->*field, out, n);
}

// Replaces *field by a buffer of size bytes holding name; the old text is released only once
// the new buffer exists.
void replaceName(char **field, const char *name, size_t size) {
  if (name == NULL) return;
  char *buf = newNameBuffer(name, size);
  if (buf == NULL) return;
  ZARNFree(*field);
  *field = buf;
}

}  // namespace

extern "C" {

const char *zarn_get_error_message(int code) { return ZARNGetErrorMessage(code); }

const char *zarn_get_warning_message(int code) { return ZARNGetWarningMessage(code); }

void zarn_set_int_vector_from_array(int *vector, int offset, int *arrayIn, int n) {
  if (validStretch(vector, offset, arrayIn, n)) copyStretch(vector + offset, arrayIn, n);
}

void zarn_set_double_vector_from_array(double *vector, int offset, double *arrayIn, int n) {
  if (validStretch(vector, offset, arrayIn, n)) copyStretch(vector + offset, arrayIn, n);
}

void zarn_set_real_vector_from_array(real *vector, int offset, real *arrayIn, int n) {
  if (validStretch(vector, offset, arrayIn, n)) copyStretch(vector + offset, arrayIn, n);
}

void zarn_get_array_from_int_vector(int *vector, int offset, int *arrayOut, int n) {
  if (validStretch(vector, offset, arrayOut, n)) copyStretch(arrayOut, vector + offset, n);
}

void zarn_get_array_from_double_vector(double *vector, int offset, double *arrayOut, int n) {
  if (validStretch(vector, offset, arrayOut, n)) copyStretch(arrayOut, vector + offset, n);
}

void zarn_get_array_from_real_vector(real *vector, int offset, real *arrayOut, int n) {
  if (validStretch(vector, offset, arrayOut, n)) copyStretch(arrayOut, vector + offset, n);
}

void zarn_set_real_vector_to_cst(real *vector, int offset, real value, int n) {
  if (!validStretch(vector, offset, vector, n)) return;
  for (int i = 0; i < n; i++) vector[offset + i] = value;
}

void zarn_allocate_and_set_outputVarFlag(ZARN_SIMINPUT *record, int *arrayIn, int n) {
  setFlagField(record, &ZARN_SIMINPUT::outputVarFlag, arrayIn, n);
}

void zarn_get_outputVarFlag(ZARN_SIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_SIMINPUT::outputVarFlag, arrayOut, n);
}

void zarn_x_allocate_and_set_outputVarFlag(ZARN_XSIMINPUT *record, int *arrayIn, int n) {
  setFlagField(record, &ZARN_XSIMINPUT::outputVarFlag, arrayIn, n);
}

void zarn_x_get_outputVarFlag(ZARN_XSIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_XSIMINPUT::outputVarFlag, arrayOut, n);
}

void zarn_allocate_and_set_simGridAsTiFlag(ZARN_SIMINPUT *record, int *arrayIn, int n) {
  setFlagField(record, &ZARN_SIMINPUT::simGridAsTiFlag, arrayIn, n);
}

void zarn_get_simGridAsTiFlag(ZARN_SIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_SIMINPUT::simGridAsTiFlag, arrayOut, n);
}

void zarn_xsub_allocate_and_set_simGridAsTiFlag(ZARN_XSUBSIMINPUT *record, int *arrayIn, int n) {
  setFlagField(record, &ZARN_XSUBSIMINPUT::simGridAsTiFlag, arrayIn, n);
}

void zarn_xsub_get_simGridAsTiFlag(ZARN_XSUBSIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_XSUBSIMINPUT::simGridAsTiFlag, arrayOut, n);
}

void zarn_allocate_and_set_relativeDistanceFlag(ZARN_SIMINPUT *record, int *arrayIn, int n) {
  setFlagField(record, &ZARN_SIMINPUT::relativeDistanceFlag, arrayIn, n);
}

void zarn_get_relativeDistanceFlag(ZARN_SIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_SIMINPUT::relativeDistanceFlag, arrayOut, n);
}

void zarn_x_allocate_and_set_relativeDistanceFlag(ZARN_XSIMINPUT *record, int *arrayIn, int n) {
  setFlagField(record, &ZARN_XSIMINPUT::relativeDistanceFlag, arrayIn, n);
}

void zarn_x_get_relativeDistanceFlag(ZARN_XSIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_XSIMINPUT::relativeDistanceFlag, arrayOut, n);
}

void zarn_allocate_and_set_pyramid_outputLevelFlag(ZARN_PYRAMIDPARAMETERS *record, int *arrayIn,
                                                   int n) {
  setFlagField(record, &ZARN_PYRAMIDPARAMETERS::outputLevelFlag, arrayIn, n);
}

void zarn_get_pyramid_outputLevelFlag(ZARN_PYRAMIDPARAMETERS *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_PYRAMIDPARAMETERS::outputLevelFlag, arrayOut, n);
}

void zarn_allocate_and_set_simname(ZARN_SIMINPUT *record, char *name) {
  if (record != NULL) replaceName(&record->simName, name, ZARN_VARNAME_LENGTH);
}

void zarn_x_allocate_and_set_simname(ZARN_XSIMINPUT *record, char *name) {
  if (record != NULL) replaceName(&record->simName, name, ZARN_VARNAME_LENGTH);
}

void zarn_allocate_and_set_outputReportFileName(ZARN_SIMINPUT *record, char *name) {
  if (record != NULL) replaceName(&record->outputReportFileName, name, ZARN_FILENAME_LENGTH);
}

void zarn_x_allocate_and_set_outputReportFileName(ZARN_XSIMINPUT *record, char *name) {
  if (record != NULL) replaceName(&record->outputReportFileName, name, ZARN_FILENAME_LENGTH);
}

void zarn_allocate_and_set_connectivity_varname(ZARN_CONNECTIVITY *record, char *name) {
  if (record != NULL) replaceName(&record->varName, name, ZARN_VARNAME_LENGTH);
}

void zarn_set_varname(char **nameTable, int i, char *s) {
  if (nameTable == NULL || i < 0 || nameTable[i] == NULL || s == NULL) return;
  size_t len = strnlen(s, ZARN_VARNAME_LENGTH - 1);
  memcpy(nameTable[i], s, len);
  nameTable[i][len] = '\0';
}

void zarn_get_varname(char **nameTable, int i, char *nameOut) {
  if (nameOut == NULL) return;
  nameOut[0] = '\0';
  if (nameTable == NULL || i < 0 || nameTable[i] == NULL) return;
  size_t len = strnlen(nameTable[i], ZARN_VARNAME_LENGTH);
  memcpy(nameOut, nameTable[i], len);
  nameOut[len] = '\0';
}

}  // extern "C"
