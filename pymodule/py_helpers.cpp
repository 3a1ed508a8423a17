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

}  // namespace

extern "C" {

const char *zarn_get_error_message(int code) { return ZARNGetErrorMessage(code); }

const char *zarn_get_warning_message(int code) { return ZARNGetWarningMessage(code); }

void zarn_set_int_vector_from_array(int *v, int offset, int *a, int n) {
  if (validStretch(v, offset, a, n)) copyStretch(v + offset, a, n);
}

void zarn_set_double_vector_from_array(double *v, int offset, double *a, int n) {
  if (validStretch(v, offset, a, n)) copyStretch(v + offset, a, n);
}

void zarn_set_real_vector_from_array(real *v, int offset, real *a, int n) {
  if (validStretch(v, offset, a, n)) copyStretch(v + offset, a, n);
}

void zarn_get_array_from_int_vector(int *v, int offset, int *out, int n) {
  if (validStretch(v, offset, out, n)) copyStretch(out, v + offset, n);
}

void zarn_get_array_from_double_vector(double *v, int offset, double *out, int n) {
  if (validStretch(v, offset, out, n)) copyStretch(out, v + offset, n);
}

void zarn_get_array_from_real_vector(real *v, int offset, real *out, int n) {
  if (validStretch(v, offset, out, n)) copyStretch(out, v + offset, n);
}

void zarn_set_real_vector_to_cst(real *v, int offset, real value, int n) {
  if (!validStretch(v, offset, v, n)) return;
  for (int i = 0; i < n; i++) v[offset + i] = value;
}

void zarn_allocate_and_set_pyramid_outputLevelFlag(ZARN_PYRAMIDPARAMETERS *p, int *a, int n) {
  if (p != NULL) replaceFlags(&p->outputLevelFlag, a, n);
}

void zarn_get_pyramid_outputLevelFlag(ZARN_PYRAMIDPARAMETERS *p, int *out, int n) {
  if (p != NULL) readFlags(p->outputLevelFlag, out, n);
}

void zarn_allocate_and_set_connectivity_varname(ZARN_CONNECTIVITY *c, char *name) {
  if (c == NULL || name == NULL) return;
  char *buf = newNameBuffer(name, ZARN_VARNAME_LENGTH);
  if (buf == NULL) return;
  ZARNFree(c->varName);
  c->varName = buf;
}

void zarn_set_varname(char **names, int i, char *s) {
  if (names == NULL || i < 0 || names[i] == NULL || s == NULL) return;
  size_t len = strnlen(s, ZARN_VARNAME_LENGTH - 1);
  memcpy(names[i], s, len);
  names[i][len] = '\0';
}

void zarn_get_varname(char **names, int i, char *nameOut) {
  if (nameOut == NULL) return;
  nameOut[0] = '\0';
  if (names == NULL || i < 0 || names[i] == NULL) return;
  size_t len = strnlen(names[i], ZARN_VARNAME_LENGTH);
  memcpy(nameOut, names[i], len);
  nameOut[len] = '\0';
}

}  // extern "C"
