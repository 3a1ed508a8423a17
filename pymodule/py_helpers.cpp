// Array, flag and name helpers of the Python module.
#include "pymodule/py_helpers.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "core/character_cut.hpp"
#include "core/memory.h"
#include "core/messages.h"
#include "core/zarn_constants.h"

namespace {

// The copies getitem gave, by address: the array and the index of the element each stands for.
struct CopyTable {
  std::mutex lock;
  std::map<const void *, std::pair<const void *, size_t>> origin;
};

CopyTable &copyTable() {
  static CopyTable *table = new CopyTable;
  return *table;
}

// The fields seen holding each block, by the block: a field is the address of a pointer inside
// a record (or an element of a record array).
using Slot = const void *const *;
struct HolderTable {
  std::mutex lock;
  std::map<const void *, std::set<Slot>> fields;
  size_t notes = 0;          // the slots noted in fields
  size_t sweepAbove = 1024;  // the count of notes at which the ones that no longer hold are dropped
};

HolderTable &holderTable() {
  static HolderTable *table = new HolderTable;
  return *table;
}

// True when slot still lies in a block of the library's allocators and holds value.
bool holds(Slot slot, const void *value) {
  if (ZARNBlockBytes(slot) < sizeof *slot) return false;
  const void *now;
  memcpy(&now, slot, sizeof now);
  return now == value;
}

// The same field of the element that record stands for, a copy getitem gave; NULL for a record
// that is no such copy.
Slot elementSlot(const void *record, size_t bytes, Slot slot) {
  const void *ary = NULL;
  size_t index = 0;
  if (!zarn_copy_origin(record, &ary, &index)) return NULL;
  return (Slot)((const char *)ary + index * bytes + ((const char *)slot - (const char *)record));
}

// Drops the notes of the slots that no longer hold their block, of one block or of all.
size_t dropStale(std::set<Slot> &seen, const void *value, Slot kept) {
  size_t dropped = 0;
  for (auto it = seen.begin(); it != seen.end();) {
    if (*it != kept && !holds(*it, value)) {
      it = seen.erase(it);
      dropped++;
    } else {
      ++it;
    }
  }
  return dropped;
}

void sweep(HolderTable &t) {
  for (auto it = t.fields.begin(); it != t.fields.end();) {
    t.notes -= dropStale(it->second, it->first, NULL);
    if (it->second.empty()) it = t.fields.erase(it);
    else ++it;
  }
  // The records of a job come and go: the table keeps at most about twice the notes that hold.
  t.sweepAbove = t.notes * 2 > 1024 ? t.notes * 2 : 1024;
}

// Notes that slot holds value, and drops the notes of value that no longer hold.
void noteSlot(HolderTable &t, Slot slot, const void *value) {
  std::set<Slot> &seen = t.fields[value];
  t.notes -= dropStale(seen, value, slot);
  if (seen.insert(slot).second) t.notes++;
  if (t.notes > t.sweepAbove) sweep(t);
}

// Notes slot and the field of the element it stands for.
void noteField(const void *record, size_t bytes, Slot slot, const void *value) {
  HolderTable &t = holderTable();
  const Slot mirror = elementSlot(record, bytes, slot);
  try {
    std::lock_guard<std::mutex> hold(t.lock);
    noteSlot(t, slot, value);
    if (mirror != NULL) noteSlot(t, mirror, value);
  } catch (...) {
    // No room for the note: the field stays unknown, as one a library function filled.
  }
}

template <typename T>
void copyStretch(T *dst, const T *src, int n) {
  for (int i = 0; i < n; i++) dst[i] = src[i];
}

// The text of the last refusal: one per thread, as the module's calls come one at a time.
thread_local char refusalText[256];

const char *refuse(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(refusalText, sizeof refusalText, format, args);
  va_end(args);
  return refusalText;
}

// The ending of a noun counted by n, and of the verb that follows it.
const char *plural(uint64_t n) { return n == 1 ? "" : "s"; }
const char *verbEnd(uint64_t n) { return n == 1 ? "es" : ""; }

const char *unknownSize(const char *what) {
  return refuse("%s is not an array whose size the module knows", what);
}

// True when a stretch of n entries of elemSize bytes from offset can be touched at all and
// stays inside v.
bool validStretch(const void *v, int offset, const void *a, int n, size_t elemSize) {
  return v != NULL && a != NULL && offset >= 0 && n > 0 &&
         zarn_stretch_refusal(v, elemSize, offset, n, 0) == NULL;
}

// A new buffer of size bytes for a name field: the name cut to size - 1 bytes and a zero.
char *newNameBuffer(const char *name, size_t size) {
  int err;
  char *buf = (char *)ZARNMalloc(size, 1, &err);
  if (buf == NULL) return NULL;
  size_t len = zarn::detail::characterCut(name, size - 1);
  memcpy(buf, name, len);
  memset(buf + len, 0, size - len);
  return buf;
}

// Replaces *field by n flags taken from a (non-zero: 1); n <= 0 leaves NULL. The old flags are
// released only once the new ones exist. The block holds the flags alone, so that its size is
// their count.
void replaceFlags(BOOLEAN **field, const int *a, int n) {
  if (n <= 0 || a == NULL) {
    ZARNFree(*field);
    *field = NULL;
    return;
  }
  int err;
  BOOLEAN *flags = (BOOLEAN *)ZARNMalloc((size_t)n, 1, &err);
  if (flags == NULL) return;
  for (int i = 0; i < n; i++) flags[i] = a[i] != 0 ? 1 : 0;
  ZARNFree(*field);
  *field = flags;
}

void readFlags(const BOOLEAN *field, int *out, int n) {
  if (field == NULL || out == NULL || zarn_flags_refusal(field, n, 0) != NULL) return;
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

// True when p lies inside a block, past its start: the byte before a block's start lies in no
// block (the allocator keeps its own header there), while the byte before an inner address lies
// in the same block, one byte longer.
bool insideBlock(const void *p) {
  const size_t held = ZARNBlockBytes(p);
  return held != 0 && ZARNBlockBytes((const char *)p - 1) == held + 1;
}

// A record the module can read whole (NULL or a block too short for it reads as no record).
template <class Record> bool wholeRecord(const Record *r) { return r != NULL && ZARNBlockBytes(r) >= sizeof *r; }

}  // namespace

extern "C" {

const char *zarn_stretch_refusal(const void *vector, size_t elemSize, int offset, int n, int strict) {
  if (n <= 0 || vector == NULL || elemSize == 0) return NULL;  // nothing is touched
  const size_t bytes = ZARNBlockBytes(vector);
  if (bytes == 0) {
    if (offset < 0) return refuse("offset %d passes the start of argument 1", offset);
    return strict ? unknownSize("argument 1") : NULL;
  }
  const size_t held = bytes / elemSize;
  if (offset < 0)
    return refuse("offset %d passes the start of argument 1, which holds %zu value%s", offset, held, plural(held));
  if ((uint64_t)offset + (uint64_t)n > (uint64_t)held)
    return refuse("%d value%s from offset %d pass%s the end of argument 1, which holds %zu value%s", n, plural(n),
                  offset, verbEnd(n), held, plural(held));
  return NULL;
}

const char *zarn_index_refusal(const void *ary, size_t elemSize, size_t index) {
  if (ary == NULL || elemSize == 0) return NULL;  // the null check of the array refuses it
  const size_t bytes = ZARNBlockBytes(ary);
  if (bytes == 0) return unknownSize("argument 1");
  const size_t held = bytes / elemSize;
  if (index >= held)
    return refuse("index %zu passes the end of argument 1, which holds %zu value%s", index, held, plural(held));
  return NULL;
}

const char *zarn_flags_refusal(const BOOLEAN *flags, int n, int strict) {
  if (n <= 0) return NULL;
  const size_t held = flags == NULL ? 0 : ZARNBlockBytes(flags);
  if (flags != NULL && held == 0) return strict ? unknownSize("the flag array of argument 1") : NULL;
  if ((size_t)n > held)
    return refuse("%d flag%s pass%s the end of the flag array of argument 1, which holds %zu flag%s", n, plural(n),
                  verbEnd(n), held, plural(held));
  return NULL;
}

const char *zarn_name_row_refusal(char **nameTable, int i, const char *name, int strict) {
  if (nameTable == NULL) return NULL;
  const size_t tableBytes = ZARNBlockBytes(nameTable);
  const size_t rows = tableBytes / sizeof(char *);
  if (i < 0) return refuse("row %d passes the start of argument 1", i);
  if (tableBytes == 0) {
    if (strict) return unknownSize("argument 1");
  } else if ((size_t)i >= rows) {
    return refuse("row %d passes the end of argument 1, which holds %zu row%s", i, rows, plural(rows));
  }
  const char *row = nameTable[i];
  if (row == NULL) return NULL;  // nothing is read or written
  const size_t rowBytes = ZARNBlockBytes(row);
  if (rowBytes == 0) return strict ? refuse("row %d of argument 1 is not an array whose size the module knows", i) : NULL;
  if (name != NULL) {
    const size_t len = zarn::detail::characterCut(name, ZARN_VARNAME_LENGTH - 1);
    if (len + 1 > rowBytes)
      return refuse("a name of %zu bytes and its zero pass the end of row %d of argument 1, which holds %zu bytes",
                    len, i, rowBytes);
  }
  return NULL;
}

const char *zarn_block_refusal(const void *p, size_t bytes, int whole, int argnum, const char *what) {
  if (p == NULL) return NULL;
  const size_t held = ZARNBlockBytes(p);
  const bool inner = insideBlock(p);
  // A block to release need only be one: an empty typed array holds less than an element.
  if (whole ? held != 0 && !inner : held >= (bytes ? bytes : 1)) return NULL;
  if (held != 0 && whole && inner)
    return refuse("argument %d is not %s the module knows (it lies inside a block: release the block that holds it)",
                  argnum, what);
  if (held != 0 && !inner) {
    if (strcmp(what, "an array") == 0) return refuse("argument %d is an empty array (it holds no value)", argnum);
    return refuse("argument %d holds %zu byte%s, less than %s", argnum, held, plural(held), what);
  }
  return refuse("argument %d is not %s the module knows (one released, or one the library did not allocate)",
                argnum, what);
}

const char *zarn_count_refusal(size_t held, size_t need, int argnum, const char *name, const char *unit) {
  if (held >= need) return NULL;
  return refuse("argument %d (%s) holds %zu %s%s, fewer than the %zu the call needs", argnum, name, held, unit,
                plural(held), need);
}

// The entries of elemSize bytes from p to the end of its block: 0 for an address in no block.
static size_t heldEntries(const void *p, size_t elemSize) { return ZARNBlockBytes(p) / elemSize; }

const char *zarn_length_refusal(const void *ary, size_t elemSize, size_t need, int argnum, const char *name) {
  if (ary == NULL || elemSize == 0 || need == 0) return NULL;
  if (ZARNBlockBytes(ary) == 0) return NULL;  // not a block: the block check refuses it
  return zarn_count_refusal(heldEntries(ary, elemSize), need, argnum, name, "value");
}

const char *zarn_records_refusal(const void *p, size_t recordSize, size_t need, int argnum, const char *name) {
  if (p == NULL || recordSize == 0 || need == 0) return NULL;
  if (ZARNBlockBytes(p) < recordSize) return NULL;  // not a whole record: the block check refuses it
  return zarn_count_refusal(heldEntries(p, recordSize), need, argnum, name, "record");
}

zarn_need zarn_need_count(long long n) {
  zarn_need r;
  r.negative = n < 0;
  const unsigned long long m = n < 0 ? 0ULL - (unsigned long long)n : (unsigned long long)n;
  r.magnitude = m > SIZE_MAX ? SIZE_MAX : (size_t)m;
  return r;
}

zarn_need zarn_need_add(zarn_need a, zarn_need b) {
  zarn_need r;
  if (a.negative == b.negative) {
    r.negative = a.negative;
    r.magnitude = a.magnitude > SIZE_MAX - b.magnitude ? SIZE_MAX : a.magnitude + b.magnitude;
  } else if (a.magnitude >= b.magnitude) {
    r.negative = a.negative;
    r.magnitude = a.magnitude - b.magnitude;
  } else {
    r.negative = b.negative;
    r.magnitude = b.magnitude - a.magnitude;
  }
  if (r.magnitude == 0) r.negative = 0;
  return r;
}

zarn_need zarn_need_sub(zarn_need a, zarn_need b) {
  b.negative = b.magnitude != 0 && !b.negative;
  return zarn_need_add(a, b);
}

zarn_need zarn_need_mul(zarn_need a, zarn_need b) {
  zarn_need r;
  if (a.magnitude == 0 || b.magnitude == 0) {
    r.negative = 0;
    r.magnitude = 0;
    return r;
  }
  r.negative = a.negative != b.negative;
  r.magnitude = a.magnitude > SIZE_MAX / b.magnitude ? SIZE_MAX : a.magnitude * b.magnitude;
  return r;
}

size_t zarn_need_entries(zarn_need a) { return a.negative ? 0 : a.magnitude; }

zarn_need zarn_need_grid_nodes(const ZARN_GRID *grid) { return zarn_need_count(wholeRecord(grid) ? grid->nxyz : 0); }

zarn_need zarn_need_image_nodes(const ZARN_IMAGE *img) {
  return wholeRecord(img) ? zarn_need_grid_nodes(img->grid) : zarn_need_count(0);
}

zarn_need zarn_need_image_nvar(const ZARN_IMAGE *img) { return zarn_need_count(wholeRecord(img) ? img->nvar : 0); }

zarn_need zarn_need_pointset_npoint(const ZARN_POINTSET *ps) {
  return zarn_need_count(wholeRecord(ps) ? ps->npoint : 0);
}

zarn_need zarn_need_pointset_nvar(const ZARN_POINTSET *ps) { return zarn_need_count(wholeRecord(ps) ? ps->nvar : 0); }

zarn_need zarn_need_siminput_nvar(const ZARN_SIMINPUT *in) { return zarn_need_count(wholeRecord(in) ? in->nvar : 0); }

zarn_need zarn_need_siminput_ntrainImage(const ZARN_SIMINPUT *in) {
  return zarn_need_count(wholeRecord(in) ? in->ntrainImage : 0);
}

zarn_need zarn_need_siminput_npyramidLevel(const ZARN_SIMINPUT *in) {
  const ZARN_PYRAMIDGENERALPARAMETERS *p = wholeRecord(in) ? in->pyramidGeneralParameters : NULL;
  return zarn_need_count(wholeRecord(p) ? p->npyramidLevel : 0);
}

void zarn_note_copy(const void *copy, const void *ary, size_t index) {
  CopyTable &t = copyTable();
  try {
    std::lock_guard<std::mutex> hold(t.lock);
    t.origin[copy] = std::make_pair(ary, index);
  } catch (...) {
    // No room for the entry: the copy stays unknown, and a store of it is refused.
  }
}

int zarn_copy_origin(const void *copy, const void **ary, size_t *index) {
  CopyTable &t = copyTable();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.origin.find(copy);
  if (it == t.origin.end()) return 0;
  *ary = it->second.first;
  *index = it->second.second;
  return 1;
}

void zarn_forget_block(const void *p) {
  if (p == NULL) return;
  CopyTable &t = copyTable();
  std::lock_guard<std::mutex> hold(t.lock);
  t.origin.erase(p);
  for (auto it = t.origin.begin(); it != t.origin.end();) {
    if (it->second.first == p) it = t.origin.erase(it);
    else ++it;
  }
}

void zarn_note_field(const void *record, size_t bytes, const void *const *slot) {
  if (record == NULL || slot == NULL || *slot == NULL) return;
  noteField(record, bytes, slot, *slot);
}

void zarn_note_fields(const void *record, size_t bytes, const void *value) {
  if (record == NULL || value == NULL) return;
  // Only as far as the record's block goes: a record of unknown size is not read.
  const size_t held = ZARNBlockBytes(record);
  const size_t scan = held < bytes ? held : bytes;
  for (size_t off = 0; off + sizeof(void *) <= scan; off += alignof(void *)) {
    const Slot slot = (Slot)((const char *)record + off);
    const void *v;
    memcpy(&v, slot, sizeof v);
    if (v == value) noteField(record, bytes, slot, value);
  }
}

const char *zarn_holder_refusal(const void *record, size_t bytes, const void *const *slot, const void *value,
                                int argnum) {
  if (value == NULL || slot == NULL || *slot == value) return NULL;
  const void *ary = NULL;
  size_t index = 0;
  if (zarn_copy_origin(value, &ary, &index))
    return refuse("argument %d is the copy getitem gave of an element of a record array, whose members the element "
                  "holds: copy the element into a record of your own first (ZARNCopy...)",
                  argnum);
  if (insideBlock(value))
    return refuse("argument %d lies inside a block (an element or a field of another record), which the record's Free "
                  "cannot release",
                  argnum);
  const Slot mirror = record != NULL ? elementSlot(record, bytes, slot) : NULL;
  HolderTable &t = holderTable();
  std::lock_guard<std::mutex> hold(t.lock);
  auto found = t.fields.find(value);
  if (found == t.fields.end()) return NULL;
  // the notes that no longer hold are dropped when the field is noted
  for (Slot seen : found->second)
    if (seen != slot && seen != mirror && holds(seen, value))
      return refuse("argument %d is held by another record already (a pointer field its Free releases): set that "
                    "field to None first, or store a copy",
                    argnum);
  return NULL;
}

const char *zarn_get_error_message(int code) { return ZARNGetErrorMessage(code); }

const char *zarn_get_warning_message(int code) { return ZARNGetWarningMessage(code); }

void zarn_set_int_vector_from_array(int *vector, int offset, int *arrayIn, int n) {
  if (validStretch(vector, offset, arrayIn, n, sizeof *vector)) copyStretch(vector + offset, arrayIn, n);
}

void zarn_set_double_vector_from_array(double *vector, int offset, double *arrayIn, int n) {
  if (validStretch(vector, offset, arrayIn, n, sizeof *vector)) copyStretch(vector + offset, arrayIn, n);
}

void zarn_set_real_vector_from_array(real *vector, int offset, real *arrayIn, int n) {
  if (validStretch(vector, offset, arrayIn, n, sizeof *vector)) copyStretch(vector + offset, arrayIn, n);
}

void zarn_get_array_from_int_vector(int *vector, int offset, int *arrayOut, int n) {
  if (validStretch(vector, offset, arrayOut, n, sizeof *vector)) copyStretch(arrayOut, vector + offset, n);
}

void zarn_get_array_from_double_vector(double *vector, int offset, double *arrayOut, int n) {
  if (validStretch(vector, offset, arrayOut, n, sizeof *vector)) copyStretch(arrayOut, vector + offset, n);
}

void zarn_get_array_from_real_vector(real *vector, int offset, real *arrayOut, int n) {
  if (validStretch(vector, offset, arrayOut, n, sizeof *vector)) copyStretch(arrayOut, vector + offset, n);
}

void zarn_set_real_vector_to_cst(real *vector, int offset, real value, int n) {
  if (!validStretch(vector, offset, vector, n, sizeof *vector)) return;
  for (int i = 0; i < n; i++) vector[offset + i] = value;
}

void zarn_allocate_and_set_outputVarFlag(ZARN_SIMINPUT *record, int *flagsIn, int n) {
  setFlagField(record, &ZARN_SIMINPUT::outputVarFlag, flagsIn, n);
}

void zarn_get_outputVarFlag(ZARN_SIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_SIMINPUT::outputVarFlag, arrayOut, n);
}

void zarn_x_allocate_and_set_outputVarFlag(ZARN_XSIMINPUT *record, int *flagsIn, int n) {
  setFlagField(record, &ZARN_XSIMINPUT::outputVarFlag, flagsIn, n);
}

void zarn_x_get_outputVarFlag(ZARN_XSIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_XSIMINPUT::outputVarFlag, arrayOut, n);
}

void zarn_allocate_and_set_simGridAsTiFlag(ZARN_SIMINPUT *record, int *flagsIn, int n) {
  setFlagField(record, &ZARN_SIMINPUT::simGridAsTiFlag, flagsIn, n);
}

void zarn_get_simGridAsTiFlag(ZARN_SIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_SIMINPUT::simGridAsTiFlag, arrayOut, n);
}

void zarn_xsub_allocate_and_set_simGridAsTiFlag(ZARN_XSUBSIMINPUT *record, int *flagsIn, int n) {
  setFlagField(record, &ZARN_XSUBSIMINPUT::simGridAsTiFlag, flagsIn, n);
}

void zarn_xsub_get_simGridAsTiFlag(ZARN_XSUBSIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_XSUBSIMINPUT::simGridAsTiFlag, arrayOut, n);
}

void zarn_allocate_and_set_relativeDistanceFlag(ZARN_SIMINPUT *record, int *flagsIn, int n) {
  setFlagField(record, &ZARN_SIMINPUT::relativeDistanceFlag, flagsIn, n);
}

void zarn_get_relativeDistanceFlag(ZARN_SIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_SIMINPUT::relativeDistanceFlag, arrayOut, n);
}

void zarn_x_allocate_and_set_relativeDistanceFlag(ZARN_XSIMINPUT *record, int *flagsIn, int n) {
  setFlagField(record, &ZARN_XSIMINPUT::relativeDistanceFlag, flagsIn, n);
}

void zarn_x_get_relativeDistanceFlag(ZARN_XSIMINPUT *record, int *arrayOut, int n) {
  getFlagField(record, &ZARN_XSIMINPUT::relativeDistanceFlag, arrayOut, n);
}

void zarn_allocate_and_set_pyramid_outputLevelFlag(ZARN_PYRAMIDPARAMETERS *record, int *flagsIn,
                                                   int n) {
  setFlagField(record, &ZARN_PYRAMIDPARAMETERS::outputLevelFlag, flagsIn, n);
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
  if (nameTable == NULL || s == NULL || zarn_name_row_refusal(nameTable, i, s, 0) != NULL) return;
  if (nameTable[i] == NULL) return;
  size_t len = zarn::detail::characterCut(s, ZARN_VARNAME_LENGTH - 1);
  memcpy(nameTable[i], s, len);
  nameTable[i][len] = '\0';
}

void zarn_get_varname(char **nameTable, int i, char *nameOut) {
  if (nameOut == NULL) return;
  nameOut[0] = '\0';
  if (nameTable == NULL || zarn_name_row_refusal(nameTable, i, NULL, 0) != NULL) return;
  if (nameTable[i] == NULL) return;
  // A row shorter than a name buffer is read only as far as its block goes.
  const size_t rowBytes = ZARNBlockBytes(nameTable[i]);
  const size_t limit = rowBytes != 0 && rowBytes < ZARN_VARNAME_LENGTH ? rowBytes : ZARN_VARNAME_LENGTH;
  size_t len = strnlen(nameTable[i], limit);
  memcpy(nameOut, nameTable[i], len);
  nameOut[len] = '\0';
}

}  // extern "C"
