/* How the module takes its arguments beyond SWIG's defaults, all typemaps in one place: records
   and typed arrays that must not be None, typed arrays and allocators counted in size_t and taken
   from the library's allocator, integers from any object Python indexes with, records moved into
   record arrays, flags as the ints 0 and 1, flag-array fields read and set by their blocks,
   writable byte buffers for the functions that write flags through a BOOLEAN * argument, and the
   NumPy arrays of the helpers, whose copies stay inside the C arrays they touch. */

/* Owning pointer objects of this module release nothing when they go: its records are plain
   pointers that the caller frees (the classes of the proxy module name their own destructor).
   Without a class, SWIG would print a leak notice for each of them. */
%begin %{
#define SWIG_PYTHON_SILENT_MEMLEAK
%}

%{
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "pymodule/py_helpers.h"

/* A zero-filled block of n elements of size bytes from the library's allocator, which keeps its
   size for the checks of the helpers. An empty request gets one element, as calloc gives a block
   even then; NULL when memory fails. */
static void *zarn_new_block(size_t n, size_t size) {
  int err;
  void *p;
  if (n == 0) n = 1;
  if (size == 0) size = 1;
  p = ZARNMalloc(n, size, &err);
  if (p) memset(p, 0, n * size);
  return p;
}

/* A zero-filled typed array of n elements of size bytes, as zarn_new_block gives, but an empty
   one holds no element: the allocators keep no block of 0 bytes (a size of 0 stands for an
   address in no block), so it is a block of one byte, fewer than an element of every typed
   array, whose size the checks read as 0 elements. */
static void *zarn_new_array_block(size_t n, size_t size) {
  return n == 0 && size > 1 ? zarn_new_block(1, 1) : zarn_new_block(n, size);
}

/* Raises the ValueError of a pointer refused where it enters (refusal not NULL). */
static int zarn_refuse_block(const char *method, const char *refusal) {
  if (!refusal) return 0;
  PyErr_Format(PyExc_ValueError, "in method '%s', %s", method, refusal);
  return 1;
}

/* What a released handle holds in place of its block: a byte of the module's own, which lies in
   no block of the library's allocators, so that every check that refuses a released block
   refuses the handle too, whatever the allocator has since done with the block's address. None
   would not do: it passes where a record or an array may be absent. */
static const char zarn_released_block = 0;

/* After p was released through obj (a pointer object, or an instance whose 'this' holds one):
   each pointer object of obj that held p holds the released address instead and owns nothing.
   Other objects that hold p (an earlier getter's result) are not reached. */
static void zarn_release_handle(PyObject *obj, const void *p) {
  SwigPyObject *s;
  if (!p || !obj || obj == Py_None) return;
  for (s = SWIG_Python_GetSwigThis(obj); s; s = (SwigPyObject *)s->next) {
    if (s->ptr == p) {
      s->ptr = (void *)&zarn_released_block;
      s->own = 0;
    }
  }
}
%}

/* The destructor of a record (delete_<tag>) leaves its handle released. */
%typemap(argout) SWIGTYPE *self %{
  if (strncmp("$symname", "delete_", 7) == 0) zarn_release_handle($input, $1);
%}

/* The typed arrays of row pointers (intp, realp) are made once, in helpers.i. */
#define ZARN_SWIG_POINTER_ARRAYS

/* The record of a field accessor, the array of a typed-array helper and a pointer cell: None is
   refused before the C code would follow it. */
%typemap(check) SWIGTYPE **cell %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
%}

/* The record of an accessor or a destructor, the array of a typed-array helper: besides None,
   a pointer that lies in no block of the library's allocators (one released, one released
   twice, one made elsewhere) is refused with ValueError before it is followed; an element of an
   array or a record held inside another passes, but a destructor takes only the start of a
   block. The handle a block was released through (delete_, free_, realloc_) is refused however
   the allocator has used the address since (zarn_release_handle). Another handle to the same
   block, obtained before the release (a getter's result, the record a getter gave again), still
   holds the address: once the allocator gives it to a new block, that handle passes for it.
   A record must hold a whole one (BYTES); a typed array need only lie in a block, as the index
   check of its getitem and setitem sizes the access: an empty one is refused by that check. */
%define ZARN_KNOWN_BLOCK_CHECK(PATTERN, BYTES, WHAT)
%typemap(check) PATTERN %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, BYTES, strncmp("$symname", "delete_", 7) == 0, $argnum, WHAT))) SWIG_fail;
%}
%enddef
ZARN_KNOWN_BLOCK_CHECK(SWIGTYPE *self, sizeof *$1, "a record")
ZARN_KNOWN_BLOCK_CHECK(%arg(SWIGTYPE *ary, SWIGTYPE **ary, int *ary, double *ary, int **ary, double **ary,
                              char **ary, int ***ary, double ***ary, char ***ary, ZARN_IMAGE **ary,
                              enum SWIGTYPE *ary), 1, "an array")

/* A typed array given as an argument or stored into a pointer field: None passes (the library
   refuses it with its code), a pointer into no block of the library's allocators is refused, and
   so is an array that holds fewer entries than the call will read or write (an empty one is
   refused as the block check refuses it), before the call. What
   each argument must hold is stated once, by its function's rule in array_lengths.txt, from the
   counts beside it; the build turns the rules into the table of ZARN_ARRAY_NEED read here
   (tools/gen_array_lengths.py), and fails when a function has a typed-array argument and no rule.
   A field setter stores the pointer and touches nothing: the count checks of its record hold the
   array to the count beside it when a function reads the record. A record argument that is an
   array of records (the training images of a kernel, its neighbourhoods, the images of a
   statistic over several) is held by the same rules to the records its call reads
   (ZARN_RECORDS_HELD, in the record checks below); the build fails as well when an argument
   that the tool takes for such an array has no rule. */
%{
#include "array_lengths.h"
%}
%typemap(check) int *, double *, int **, double **, char **, int ***, double ***, char ***, ZARN_IMAGE **, enum SWIGTYPE * %{
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, 0, $argnum, "an array"))) SWIG_fail;
  if (zarn_refuse_block("$symname", zarn_length_refusal($1, sizeof *$1, ZARN_ARRAY_NEED($symname, $argnum), $argnum,
                                                         ZARN_ARRAY_NAME($symname, $argnum)))) SWIG_fail;
%}
/* The value of a fixed-size array field (the warning list of a monitor) is read whole: an array
   that holds fewer elements, or lies in no block, is refused before it is read. */
%typemap(check) int [ANY] %{
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, 0, $argnum, "an array"))) SWIG_fail;
  if ($1 && ZARNBlockBytes($1) < $1_dim0 * sizeof *$1) {
    PyErr_Format(PyExc_ValueError, "in method '$symname', argument $argnum holds %zu values, fewer than the $1_dim0 of the field",
                 ZARNBlockBytes($1) / sizeof *$1);
    SWIG_fail;
  }
%}
/* The NumPy arrays of the helpers are not blocks of the library. */
%typemap(check) int *arrayIn, int *arrayOut, double *arrayIn, double *arrayOut, real *arrayIn, real *arrayOut, int *flagsIn "";

/* The records a function reads, one set of checks per record type of the library's list
   (ZARN_MODULE_RECORDS, xsim/record_counts_module_checks.h). A record argument or a record stored
   into a field must lie in a block of the library's allocators, as a typed array must. The counts
   of a record a library function reads are checked before the call, by the library's count check
   of its type (ZARNModuleRecordCounts_<tag>, which records the field as any other check does): the
   code of the first count its array does not hold becomes the function's result, and the function
   is not called. The records of a call are checked in turn, and none after the first that refuses:
   its check would forget that refusal. A function that holds the counts of every record it reads
   against their arrays itself, before it reads one, is preceded by no check, so that it refuses
   what it refuses from C, in its own order: its header says so beside its declaration
   (#define ZARN_COUNTS_CHECKED_<name>, core/zarn_types.h), which the check of each record
   argument reads when the wrapper is compiled. The Init functions, which
   write the record without reading it, and the Free functions, which the library stops at the
   arrays the counts pass, are called all the same. The record of an accessor, a helper or a
   pointer cell is only checked as a block, so that a record whose counts are wrong can still be
   mended. The library's record of refusals needs no clearing here: every function that names a
   refused field, a count check included, forgets the last call's when it starts. */
%{
#include "xsim/record_counts_module_checks.h"

/* The code of the first record of the current call whose counts fail, 0 when none has, and the
   function it was noted for: a call refused after its records were checked leaves a code that
   no other function takes, and the next call of that function starts by clearing it. */
static int zarn_record_code = 0;
static const char *zarn_record_owner = NULL;

static void zarn_note_record_code(const char *name, int code) {
  zarn_record_code = code;
  zarn_record_owner = name;
}

/* 1 for a function whose records are checked: a library function, but not an Init function
   (its record may hold anything yet) nor a Free function. */
static int zarn_checks_records(const char *name) {
  if (strncmp(name, "ZARN", 4) != 0 || name[4] == '_') return 0;
  return strncmp(name, "ZARNInit", 8) != 0 && strncmp(name, "ZARNFree", 8) != 0;
}

/* 1 when the next record argument of the call of name about to be made has its counts
   checked: a function whose records are checked (and that does not check them itself, which
   its check tells before it asks), no earlier record of the call having refused (the code
   noted is this call's: its record arguments cleared it when the call began). */
static int zarn_checks_counts_of(const char *name) {
  return zarn_checks_records(name) && zarn_record_code == 0;
}

/* The code noted for the call of name about to be made, cleared for the next one. */
static int zarn_take_record_code(const char *name) {
  const int code = zarn_record_owner && strcmp(zarn_record_owner, name) == 0 ? zarn_record_code : 0;
  zarn_record_code = 0;
  zarn_record_owner = NULL;
  return code;
}
%}

/* A record held by two records would be released by the Free of each, and the second would
   follow what the first released: a block stored into a pointer field has one holder. The setter
   of a pointer field (the records, images, typed arrays and tables a Free releases) refuses with
   ValueError a block another record's field holds, the copy getitem gave of an element of a
   record array (whose members the element holds) and a pointer inside a block; None, a block of
   no record, and the value the field holds already pass. Which fields hold a block is noted where
   the module sees it: each setter notes its field, and each getter of a pointer field, or of a
   row of a table, notes the fields of its record that hold what it gives (zarn_note_fields), so
   a record a library function filled is known by its members once Python holds one of them. */
%{
/* The record of the accessor being called (its argument 1), for the getter's result. */
static const void *zarn_accessed = NULL;
static size_t zarn_accessed_bytes = 0;

/* After a function of the module gave the pointer value: a getter notes which fields of its
   record hold it. */
static void zarn_note_result(const char *name, const void *value) {
  const size_t len = strlen(name);
  if (zarn_accessed && len > 4 && strcmp(name + len - 4, "_get") == 0)
    zarn_note_fields(zarn_accessed, zarn_accessed_bytes, value);
  zarn_accessed = NULL;
}
%}
%typemap(memberin, noblock=1) SWIGTYPE * {
  if (zarn_refuse_block("$symname", zarn_holder_refusal(arg1, sizeof *arg1, (const void *const *)&$1, $input, 2))) SWIG_fail;
  if (arg1) (arg1)->$1_name = $input;
  zarn_note_field(arg1, sizeof *arg1, (const void *const *)&$1);
}
%typemap(ret) SWIGTYPE * "zarn_note_result(\"$symname\", $1);";
%typemap(ret) ZARN_IMAGE *ZARN_IMAGEp_array_getitem, int *intp_array_getitem, real *realp_array_getitem
  "zarn_note_fields(&arg1[arg2], sizeof *arg1, $1);";

%define ZARN_MODULE_RECORD(TAG, TYPE)
%typemap(arginit) TYPE *, struct TAG * "zarn_record_code = 0;\n  zarn_record_owner = NULL;\n"
%typemap(check, noblock=1) TYPE *, struct TAG * {
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, 0, $argnum, "a record"))) SWIG_fail;
  if (zarn_refuse_block("$symname", ZARN_RECORDS_HELD($symname, $argnum, $1))) SWIG_fail;
%#if !defined(ZARN_COUNTS_CHECKED_$symname)
  if (zarn_checks_counts_of("$symname")) zarn_note_record_code("$symname", ZARNModuleRecordCounts_##TAG($1));
%#endif
}
/* The record of an accessor or a destructor: checked as every record of one is
   (ZARN_KNOWN_BLOCK_CHECK), and kept for the getter's result. */
%typemap(check) TYPE *self, struct TAG *self %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, strncmp("$symname", "delete_", 7) == 0, $argnum, "a record"))) SWIG_fail;
  zarn_accessed = $1;
  zarn_accessed_bytes = sizeof *$1;
%}
%typemap(check) TYPE *ary = SWIGTYPE *ary;
%typemap(check) TYPE *record %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, 0, $argnum, "a record"))) SWIG_fail;
%}
%typemap(check) TYPE *value %{
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, 0, $argnum, "a record"))) SWIG_fail;
%}
%typemap(check) TYPE *ptr %{
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, 1, $argnum, "a record"))) SWIG_fail;
%}
%typemap(check) TYPE *movedRecord "";
%enddef
%include "xsim/record_counts_module_checks.h"
ZARN_MODULE_RECORDS(ZARN_MODULE_RECORD)

/* Every call: the code of a record whose counts fail stands for the call (see above). A call
   held back leaves its code for its int result; the functions held back all give an int, and a
   void one (GridCoordToId) gives None. */
%{
static int zarn_held_back = 0;

static int zarn_take_held_back(void) {
  const int code = zarn_held_back;
  zarn_held_back = 0;
  return code;
}
%}
%exception %{
  zarn_held_back = zarn_take_record_code("$symname");
  if (!zarn_held_back) {
    $action
  }
%}
%typemap(out, noblock=1, fragment=SWIG_From_frag(int)) int {
  $result = SWIG_From_int(zarn_held_back ? zarn_take_held_back() : (int)($1));
}
%typemap(out, noblock=1) void {
  zarn_held_back = 0;
  $result = SWIG_Py_Void();
}

/* The element of a typed array, the array being argument 1: an index past its end is refused
   before the element is read or written. */
%typemap(check) size_t index %{
  if (zarn_refuse_call("$symname", zarn_index_refusal(arg1, sizeof *arg1, $1))) SWIG_fail;
%}

/* Allocation, release and reading of a typed array of TYPE elements: new_NAME(n), delete_NAME(a)
   and NAME_getitem(a, i). The array is zero-filled, from the library's allocator, which keeps
   its size; new_NAME gives None when memory fails. new_NAME(0) holds no element: its getitem and
   setitem are refused, as its use as an argument or a field value is. */
%define ZARN_ARRAY_STORAGE(TYPE, NAME)
%{
static TYPE *new_##NAME(size_t nelements) { return (TYPE *)zarn_new_array_block(nelements, sizeof(TYPE)); }
static void delete_##NAME(TYPE *ary) {
  zarn_forget_block(ary);
  ZARNFree(ary);
}
static TYPE NAME##_getitem(TYPE *ary, size_t index) { return ary[index]; }
%}
TYPE *new_##NAME(size_t nelements);
%typemap(argout) TYPE *ary "zarn_release_handle($input, $1);";
void delete_##NAME(TYPE *ary);
%typemap(argout) TYPE *ary;
TYPE NAME##_getitem(TYPE *ary, size_t index);
%enddef

/* Typed array of TYPE elements: the storage above and NAME_setitem(a, i, v). */
%define ZARN_TYPED_ARRAY(TYPE, NAME)
ZARN_ARRAY_STORAGE(TYPE, NAME)
%{
static void NAME##_setitem(TYPE *ary, size_t index, TYPE value) { ary[index] = value; }
%}
void NAME##_setitem(TYPE *ary, size_t index, TYPE value);
%enddef

/* The record given to the setitem of a record array, taken by pointer so that the store can
   empty it; refused as a record passed by value is. A record whose block the library does not
   know is refused with ValueError before it is read (one already released), and so is the copy
   that getitem gave of an element, unless it goes back to that element: so two elements never
   share members. */
%typemap(in) SWIGTYPE *movedRecord (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    SWIG_exception_fail(SWIG_ArgError(res), "in method '$symname', argument $argnum of type '$*1_type'");
  }
  if (!argp) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$*1_type'");
  }
  if (ZARNBlockBytes(argp) < sizeof($*1_ltype)) {
    SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum is not a record the module knows (one released, or one the library did not allocate)");
  }
  $1 = ($1_ltype)argp;
}

/* Typed array of records: the storage above, and NAME_setitem(a, i, r), which moves the record
   into element i. The element takes the members of r and r is left as INIT leaves it, so that
   its Free releases nothing: the members are released once, with the element. The copy getitem
   gave of element i, stored back at i, gives the element its fields and stays as it is: both
   hold the same members, which the element owns (an edit of a field through the copy). */
%define ZARN_RECORD_ARRAY(TYPE, NAME, INIT)
ZARN_ARRAY_STORAGE(TYPE, NAME)
%{
static void NAME##_setitem(TYPE *ary, size_t index, TYPE *movedRecord) {
  const void *origin = NULL;
  size_t at = 0;
  if (&ary[index] == movedRecord) return;
  ary[index] = *movedRecord;
  if (!zarn_copy_origin(movedRecord, &origin, &at)) INIT(movedRecord);
}
%}
%typemap(check) TYPE *movedRecord %{
  {
    const void *origin = NULL;
    size_t at = 0;
    if (zarn_copy_origin($1, &origin, &at) && (origin != (const void *)arg1 || at != arg2)) {
      SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum is not a record the module knows (the copy getitem gave of another element, which goes back only to its own)");
    }
  }
%}
void NAME##_setitem(TYPE *ary, size_t index, TYPE *movedRecord);
%enddef

/* malloc_TYPE(nbytes = sizeof), calloc_TYPE(n = 1, size = sizeof), realloc_TYPE(p, n elements)
   and free_TYPE(p), with the constant sizeof_TYPE, through the library's allocator (which keeps
   the sizes of its blocks). Each allocating form gives None on failure; realloc_TYPE(p, 0)
   releases p, as realloc does. */
%define ZARN_ALLOCATORS(TYPE)
%{
static TYPE *malloc_##TYPE(size_t nbytes) {
  int err;
  return (TYPE *)ZARNMalloc(nbytes ? nbytes : 1, 1, &err);
}
static TYPE *calloc_##TYPE(size_t nobj, size_t sz) { return (TYPE *)zarn_new_block(nobj, sz); }
static TYPE *realloc_##TYPE(TYPE *ptr, size_t nitems) {
  int err = 0;
  TYPE *p;
  zarn_forget_block(ptr);
  if (nitems == 0) {
    ZARNFree(ptr);
    return NULL;
  }
  p = (TYPE *)ZARNRealloc(ptr, nitems, sizeof(TYPE), &err);
  return err ? NULL : p;
}
static void free_##TYPE(TYPE *ptr) {
  zarn_forget_block(ptr);
  ZARNFree(ptr);
}
%}
%typemap(default) size_t nbytes "$1 = sizeof(TYPE);"
%typemap(default) size_t nobj "$1 = 1;"
%typemap(default) size_t sz "$1 = sizeof(TYPE);"
TYPE *malloc_##TYPE(size_t nbytes);
TYPE *calloc_##TYPE(size_t nobj, size_t sz);
/* The handle given to realloc_ is released once the block has moved or gone; a failed
   realloc_ keeps the block, and the handle. */
%typemap(argout) TYPE *ptr "if (result || arg2 == 0) zarn_release_handle($input, $1);";
TYPE *realloc_##TYPE(TYPE *ptr, size_t nitems);
%typemap(argout) TYPE *ptr "zarn_release_handle($input, $1);";
void free_##TYPE(TYPE *ptr);
%typemap(argout) TYPE *ptr;
%typemap(default) size_t nbytes;
%typemap(default) size_t nobj;
%typemap(default) size_t sz;
%constant int sizeof_##TYPE = sizeof(TYPE);
%enddef

/* The block given to realloc_ or free_: None passes, anything but the start of a block of the
   library's allocators is refused. */
%typemap(check) SWIGTYPE *ptr, enum SWIGTYPE *ptr %{
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, 1, $argnum, "an array"))) SWIG_fail;
%}

/* Pointer cell holding one TYPE *, for the functions that hand back a new record through a
   TYPE ** argument: new_TYPEp() holds NULL, copy_TYPEp(v) holds v, TYPEp_assign(cell, v),
   TYPEp_value(cell) (the record, not owned) and delete_TYPEp(cell), which releases the cell only.
   The two allocating forms give None on failure. */
%define ZARN_POINTER_CELL(TYPE)
%{
static TYPE **copy_##TYPE##p(TYPE *value) {
  TYPE **cell = (TYPE **)zarn_new_block(1, sizeof(TYPE *));
  if (cell) *cell = value;
  return cell;
}
static TYPE **new_##TYPE##p(void) { return copy_##TYPE##p(NULL); }
static void delete_##TYPE##p(TYPE **cell) { ZARNFree(cell); }
static void TYPE##p_assign(TYPE **cell, TYPE *value) { *cell = value; }
static TYPE *TYPE##p_value(TYPE **cell) { return *cell; }
%}
/* A cell, a block of the library's allocator, is refused as a typed array is when it lies in
   no block (one released); the argument a function writes a new record into as well. */
%typemap(check) TYPE **cell %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, strncmp("$symname", "delete_", 7) == 0, $argnum, "a pointer cell"))) SWIG_fail;
%}
%typemap(check) TYPE ** %{
  if (zarn_refuse_block("$symname", zarn_block_refusal($1, sizeof *$1, 0, $argnum, "a pointer cell"))) SWIG_fail;
%}
TYPE **new_##TYPE##p(void);
TYPE **copy_##TYPE##p(TYPE *value);
%typemap(argout) TYPE **cell "zarn_release_handle($input, $1);";
void delete_##TYPE##p(TYPE **cell);
%typemap(argout) TYPE **cell;
void TYPE##p_assign(TYPE **cell, TYPE *value);
TYPE *TYPE##p_value(TYPE **cell);
%enddef

/* Integers: an int, size_t, enumeration or BOOLEAN argument or field also takes any object that
   Python can index with (operator.index), so NumPy integers and np.bool_; its value then goes
   through the same range checks as an int. A float stays refused. zarn_integer gives the int
   such an object stands for (a new reference), or NULL when the object is to be converted as it
   is: an int, a float, or anything that is not an integer. */
%fragment("zarn_integer", "header") %{
static PyObject *zarn_integer(PyObject *obj) {
  PyObject *n;
  if (PyLong_Check(obj) || PyFloat_Check(obj)) return NULL;
  /* np.bool_ as an index is deprecated by NumPy: its truth is its value. */
  if (PyArray_IsScalar(obj, Bool)) return PyBool_FromLong(PyObject_IsTrue(obj));
  if (!PyIndex_Check(obj)) return NULL;
  n = PyNumber_Index(obj);
  if (!n) PyErr_Clear();
  return n;
}
%}

%define ZARN_INDEXED_IN(ASVAL, TYPE)
%typemap(in, noblock=1, fragment="zarn_integer", fragment=SWIG_AsVal_frag(ASVAL)) TYPE (ASVAL val, int ecode = 0, PyObject *indexed = 0) {
  indexed = zarn_integer($input);
  ecode = SWIG_AsVal(ASVAL)(indexed ? indexed : $input, &val);
  Py_XDECREF(indexed);
  if (!SWIG_IsOK(ecode)) {
    %argument_fail(ecode, "$ltype", $symname, $argnum);
  }
  $1 = %static_cast(val, $ltype);
}
%enddef
ZARN_INDEXED_IN(int, int)
ZARN_INDEXED_IN(int, enum SWIGTYPE)
ZARN_INDEXED_IN(size_t, size_t)

/* BOOLEAN flags (a C char) cross as the ints 0 and 1: the setters and arguments take 0, 1, True
   or False, an integer object of those values, or a one-character str whose byte is 0 or 1
   ('\x01'; '1' is the byte 49). Anything else is refused: TypeError for a non-int (a float, a
   longer str), OverflowError for another value. The getters and results give an int. */
%fragment("zarn_flag_value", "header", fragment="zarn_integer") %{
/* The flag obj stands for, in *flag: SWIG_OK, SWIG_TypeError or SWIG_OverflowError. */
static int zarn_flag_value(PyObject *obj, BOOLEAN *flag) {
  long value;
  PyObject *indexed;
  if (PyUnicode_Check(obj)) {
    Py_ssize_t size;
    const char *bytes = PyUnicode_AsUTF8AndSize(obj, &size);
    if (!bytes || size != 1) {
      PyErr_Clear();
      return SWIG_TypeError;
    }
    value = (unsigned char)bytes[0];
  } else {
    indexed = zarn_integer(obj);
    if (!PyLong_Check(indexed ? indexed : obj)) {
      Py_XDECREF(indexed);
      return SWIG_TypeError;
    }
    value = PyLong_AsLong(indexed ? indexed : obj);
    Py_XDECREF(indexed);
    if (value == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return SWIG_OverflowError;
    }
  }
  if (value != 0 && value != 1) return SWIG_OverflowError;
  *flag = (BOOLEAN)value;
  return SWIG_OK;
}
%}
%typemap(in, fragment="zarn_flag_value") BOOLEAN (int ecode = 0) {
  ecode = zarn_flag_value($input, &$1);
  if (!SWIG_IsOK(ecode)) {
    SWIG_exception_fail(SWIG_ArgError(ecode), "in method '$symname', argument $argnum of type '$1_type'");
  }
}
%typemap(out) BOOLEAN "$result = PyLong_FromLong((long)$1);";

/* A BOOLEAN * argument that a function writes (or reads as flags): a one-dimensional,
   C-contiguous, writable NumPy array of one-byte elements (bool, int8 or uint8) used in place,
   a char * pointer object, or None. A str is refused: its text is a temporary copy. The length
   of a NumPy array is kept in <name>Length<argnum> for a length check. One-byte elements have no
   byte order and lie aligned at any address, so such an array is used as it lies. */
%{
static int zarn_byte_buffer(PyObject *obj, void **data, npy_intp *length) {
  PyArrayObject *a;
  if (!PyArray_Check(obj)) return 0;
  a = (PyArrayObject *)obj;
  if (PyArray_ITEMSIZE(a) != 1 || !(PyArray_ISBOOL(a) || PyArray_ISINTEGER(a))) return 0;
  if (PyArray_NDIM(a) != 1 || !PyArray_IS_C_CONTIGUOUS(a) || !PyArray_ISWRITEABLE(a)) return 0;
  *data = PyArray_DATA(a);
  *length = PyArray_DIM(a, 0);
  return 1;
}
%}
%typemap(in) BOOLEAN *ZARN_FLAG_BUFFER (npy_intp flagLength = -1) {
  void *data = NULL;
  if ($input != Py_None && !zarn_byte_buffer($input, &data, &flagLength)) {
    if (!SWIG_IsOK(SWIG_ConvertPtr($input, &data, $descriptor(char *), 0))) {
      SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
    }
  }
  $1 = ($1_ltype)data;
}
%typemap(typecheck) BOOLEAN *ZARN_FLAG_BUFFER = char *;

/* A BOOLEAN * argument the engine reads as flags, one per variable (relativeDistanceFlag,
   searchNeighborhoodWeightUnifFlag and their cond... forms): a str whose UTF-8 bytes are the
   flags ('\x01\x00', as a flag-array field's getter gives them), passed as a copy that holds them
   and a terminating zero; a char * pointer object in a block of the library's allocators, which
   holds the bytes to the block's end; or None, which the library refuses with its code. It must
   hold the flags its function's rule states (array_lengths.txt), as a typed array must, or the
   call is refused with ValueError before it is made. */
%typemap(in) BOOLEAN *ZARN_FLAG_ARGUMENT (char *flagText = NULL, int flagAlloc = 0, size_t flagHeld = 0) {
  $1 = NULL;
  if (PyUnicode_Check($input)) {
    if (!SWIG_IsOK(SWIG_AsCharPtrAndSize($input, &flagText, &flagHeld, &flagAlloc))) {
      SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
    }
    $1 = ($1_ltype)flagText;
  } else if ($input != Py_None) {
    void *p = NULL;
    if (!SWIG_IsOK(SWIG_ConvertPtr($input, &p, $descriptor(char *), 0))) {
      SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
    }
    if (zarn_refuse_block("$symname", zarn_block_refusal(p, 1, 0, $argnum, "an array"))) SWIG_fail;
    flagHeld = ZARNBlockBytes(p);
    $1 = ($1_ltype)p;
  }
}
%typemap(freearg) BOOLEAN *ZARN_FLAG_ARGUMENT "if (flagAlloc$argnum == SWIG_NEWOBJ) free(flagText$argnum);";
%typemap(typecheck) BOOLEAN *ZARN_FLAG_ARGUMENT = char *;
%typemap(check) BOOLEAN *ZARN_FLAG_ARGUMENT %{
  if ($1 && zarn_refuse_block("$symname", zarn_count_refusal(flagHeld$argnum, ZARN_ARRAY_NEED($symname, $argnum), $argnum,
                                                             ZARN_ARRAY_NAME($symname, $argnum), "flag"))) SWIG_fail;
%}

/* The same buffer holding one flag per grid node of the image that is the first argument
   (ZARNGetImageVarVectorMissing), or one flag per point, the count being the first argument
   (the k-means mask): a shorter NumPy array is refused before the function writes past it. */
%typemap(in) BOOLEAN *ZARN_NODE_FLAGS = BOOLEAN *ZARN_FLAG_BUFFER;
%typemap(typecheck) BOOLEAN *ZARN_NODE_FLAGS = char *;
%typemap(check) BOOLEAN *ZARN_NODE_FLAGS %{
  if (flagLength$argnum >= 0 && arg1 && arg1->grid && flagLength$argnum < arg1->grid->nxyz) {
    SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum holds fewer flags than the grid has nodes");
  }
%}
%typemap(in) BOOLEAN *ZARN_POINT_FLAGS = BOOLEAN *ZARN_FLAG_BUFFER;
%typemap(typecheck) BOOLEAN *ZARN_POINT_FLAGS = char *;
%typemap(check) BOOLEAN *ZARN_POINT_FLAGS %{
  if (flagLength$argnum >= 0 && flagLength$argnum < arg1) {
    SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum holds fewer flags than there are points");
  }
%}

/* A record returned by value (the getitem of a record array, arguments 1 and 2 its array and
   index) comes back as an owned copy that shares the element's members; a failed allocation of
   the copy raises MemoryError. The copy is a block of the library's allocator, so that its
   accessors take it, and the module keeps which element it stands for: a setitem takes it back
   only into that element. */
%typemap(out) SWIGTYPE {
  $&1_ltype copy = ($&1_ltype)zarn_new_block(1, sizeof($1_ltype));
  if (!copy) {
    SWIG_exception_fail(SWIG_MemoryError, "in method '$symname', copy of the result");
  }
  memcpy(copy, &$1, sizeof($1_ltype));
  zarn_note_copy(copy, arg1, arg2);
  $result = SWIG_NewPointerObj(copy, $&descriptor, SWIG_POINTER_OWN);
}

/* Text fields (char *): the setter stores a copy of the str made with malloc, releasing the old
   text with ZARNFree, so that the size the library kept for a text it allocated goes with it; a
   failed copy raises MemoryError and keeps the old text. */
%typemap(memberin, noblock=1) char * {
  {
    char *copy = 0;
    if ($input) {
      size_t size = strlen((const char *)($input)) + 1;
      copy = (char *)malloc(size);
      if (!copy) {
        SWIG_exception_fail(SWIG_MemoryError, "in method '$symname', copy of the text");
      }
      memcpy(copy, $input, size);
    }
    ZARNFree((char *)$1);
    $1 = copy;
  }
}

/* Flag-array fields (BOOLEAN *, such as outputVarFlag), which have no terminating zero. The
   getter gives the flags as a str of one character per byte, as many as the array's block holds,
   None for NULL; an array whose block the library does not know is refused with ValueError
   rather than read. The setter takes a str (its UTF-8 bytes, every one a flag: '\x01\x00'), a
   char * pointer object whose block the library knows (its bytes to the block's end), or None;
   it stores a copy from the library's allocator, so that its size is kept and the record's Free
   releases it, and releases the old flags. An empty str or None leaves NULL. */
%typemap(in) BOOLEAN *ZARN_FLAG_TEXT (PyObject *flagBytes = NULL, size_t flagCount = 0) {
  $1 = NULL;
  if (PyUnicode_Check($input)) {
    flagBytes = PyUnicode_AsEncodedString($input, "utf-8", "surrogateescape");
    if (!flagBytes) SWIG_fail;
    $1 = ($1_ltype)PyBytes_AS_STRING(flagBytes);
    flagCount = (size_t)PyBytes_GET_SIZE(flagBytes);
  } else if ($input != Py_None) {
    void *p = NULL;
    if (!SWIG_IsOK(SWIG_ConvertPtr($input, &p, $descriptor(char *), 0))) {
      SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
    }
    flagCount = ZARNBlockBytes(p);
    if (p && flagCount == 0) {
      SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum is not an array whose size the module knows");
    }
    $1 = ($1_ltype)p;
  }
}
%typemap(freearg) BOOLEAN *ZARN_FLAG_TEXT "Py_XDECREF(flagBytes$argnum);";
/* A setter's value is its argument 2, whose in typemap counted the flags in flagCount2. */
%typemap(memberin, noblock=1) BOOLEAN *ZARN_FLAG_TEXT {
  {
    BOOLEAN *copy = 0;
    if ($input && flagCount2 > 0) {
      int err;
      copy = (BOOLEAN *)ZARNMalloc(flagCount2, 1, &err);
      if (!copy) {
        SWIG_exception_fail(SWIG_MemoryError, "in method '$symname', copy of the flags");
      }
      memcpy(copy, $input, flagCount2);
    }
    ZARNFree($1);
    $1 = copy;
  }
}
%typemap(out) BOOLEAN *ZARN_FLAG_TEXT {
  if (!$1) {
    $result = SWIG_Py_Void();
  } else {
    size_t count = ZARNBlockBytes($1);
    if (count == 0) {
      SWIG_exception_fail(SWIG_ValueError, "in method '$symname', the flag array is not an array whose size the module knows");
    }
    $result = PyUnicode_DecodeUTF8((const char *)$1, (Py_ssize_t)count, "surrogateescape");
    if (!$result) SWIG_fail;
  }
}

/* The flag-array fields of the records whose headers are included between these two. */
%define ZARN_FLAG_ARRAY_FIELDS
%apply BOOLEAN *ZARN_FLAG_TEXT { BOOLEAN *outputVarFlag, BOOLEAN *simGridAsTiFlag, BOOLEAN *relativeDistanceFlag, BOOLEAN *outputLevelFlag };
%enddef
%define ZARN_END_FLAG_ARRAY_FIELDS
%clear BOOLEAN *outputVarFlag, BOOLEAN *simGridAsTiFlag, BOOLEAN *relativeDistanceFlag, BOOLEAN *outputLevelFlag;
%enddef

/* NumPy arrays of the array, flag and name helpers (py_helpers.h), in place of the C pair of a
   pointer and a length. arrayIn is a converted input: any object NumPy turns into a 1-D array of
   the element type, copied for the call when needed (an int vector's values are taken as an int
   field takes its value, below). An array of the element type is copied too when its bytes are
   in the other byte order or its first value lies at an address that is not a multiple of the
   type's alignment (a view of a buffer from an odd offset): C reads the values the array holds,
   as it does for an array of another type, never its bytes as they lie. arrayOut is an in-place
   output: a 1-D, C-contiguous, native-order, aligned, writable NumPy array of exactly the element
   type, written in place. A read-only array (writeable False, one over a bytes object or a
   read-only mmap) is refused with ValueError before anything is written: NumPy's in-place
   typemap does not look at the flag, and the memory under it may not be writable at all. An
   unaligned one is refused with ValueError too: C would write its values through misaligned
   addresses. */
%fragment("zarn_native_array", "header", fragment="NumPy_Fragments") %{
/* obj as a C-contiguous, aligned, native-order array of typecode's elements (a new reference):
   obj itself when it is one already, else NumPy's conversion of it, which raises its TypeError
   for an object it makes no such array of. */
static PyArrayObject *zarn_native_array(PyObject *obj, int typecode, int *is_new_object) {
  *is_new_object = 1;
  return (PyArrayObject *)PyArray_FROMANY(obj, typecode, 0, 0, NPY_ARRAY_IN_ARRAY);
}
%}
%define ZARN_ARRAY_IN(TYPE, TYPECODE)
%typemap(in, fragment="zarn_native_array") (TYPE *arrayIn, int n) (PyArrayObject *array = NULL, int is_new_object = 0) {
  npy_intp size[1] = { -1 };
  array = zarn_native_array($input, TYPECODE, &is_new_object);
  if (!array || !require_dimensions(array, 1) || !require_size(array, size, 1)) SWIG_fail;
  if (array_size(array, 0) > INT_MAX) {
    PyErr_Format(PyExc_OverflowError, "in method '$symname', argument $argnum holds more than %d values", INT_MAX);
    SWIG_fail;
  }
  $1 = (TYPE *)array_data(array);
  $2 = (int)array_size(array, 0);
}
%typemap(freearg) (TYPE *arrayIn, int n) {
  if (is_new_object$argnum && array$argnum) Py_DECREF(array$argnum);
}
%typemap(typecheck) (TYPE *arrayIn, int n) = (double *IN_ARRAY1, int DIM1);
%enddef
ZARN_ARRAY_IN(double, NPY_DOUBLE)
ZARN_ARRAY_IN(real, NPY_DOUBLE)

%define ZARN_ARRAY_OUT(TYPE, TYPECODE)
%typemap(in, fragment="NumPy_Fragments") (TYPE *arrayOut, int n) (PyArrayObject *outArray = NULL) {
  outArray = obj_to_array_no_conversion($input, TYPECODE);
  if (!outArray || !require_dimensions(outArray, 1) || !require_contiguous(outArray) || !require_native(outArray)) SWIG_fail;
  if (!PyArray_ISWRITEABLE(outArray)) {
    SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum is a read-only array");
  }
  if (!PyArray_ISALIGNED(outArray)) {
    SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum is an unaligned array");
  }
  if (array_size(outArray, 0) > INT_MAX) {
    PyErr_Format(PyExc_OverflowError, "in method '$symname', argument $argnum holds more than %d values", INT_MAX);
    SWIG_fail;
  }
  $1 = (TYPE *)array_data(outArray);
  $2 = (int)array_size(outArray, 0);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_DOUBLE_ARRAY, fragment="NumPy_Macros") (TYPE *arrayOut, int n) {
  $1 = is_array($input) && PyArray_EquivTypenums(array_type($input), TYPECODE);
}
%enddef
ZARN_ARRAY_OUT(int, NPY_INT)
ZARN_ARRAY_OUT(double, NPY_DOUBLE)
ZARN_ARRAY_OUT(real, NPY_DOUBLE)

/* The flags of a flag-array helper: a converted input of C int, as the other helpers' arrays are,
   in which any non-zero value is true. NumPy refuses an array of floats or of wider integers, but
   converts a list by truncating its floats and wrapping its integers that do not fit C int; so the
   elements NumPy makes of the input must be integers or bools, and a list's must fit C int, before
   the conversion. */
%fragment("zarn_int_flags", "header", fragment="zarn_native_array") %{
/* 1 if every value of wide, a C-contiguous native array of the widest integer type of its kind
   ('i' or 'u'), fits C int; 0 with an OverflowError raised otherwise. */
static int zarn_fits_c_int(PyArrayObject *wide, char kind, const char *method, int argnum) {
  const npy_intp count = PyArray_SIZE(wide);
  npy_intp i;
  int ok = 1;
  for (i = 0; ok && i < count; i++) {
    if (kind == 'u') {
      ok = ((const npy_ulonglong *)PyArray_DATA(wide))[i] <= (npy_ulonglong)INT_MAX;
    } else {
      const npy_longlong v = ((const npy_longlong *)PyArray_DATA(wide))[i];
      ok = v >= INT_MIN && v <= INT_MAX;
    }
  }
  if (!ok) {
    PyErr_Format(PyExc_OverflowError, "in method '%s', argument %d holds a value out of range of type 'int'", method,
                 argnum);
  }
  return ok;
}

/* The flags of a flag-array helper: integers or bools that fit C int, in a new C-contiguous,
   aligned, native-order array of C int; NULL with a TypeError or an OverflowError raised
   otherwise. Integers are read once, into the widest type of their kind, whatever their width,
   byte order or alignment; the range is checked on that array and the C int array is cast from
   it, so the values stored are the values checked. */
static PyArrayObject *zarn_int_flags(PyObject *obj, const char *method, int argnum, int *is_new_object) {
  PyArrayObject *seen = (PyArrayObject *)PyArray_FromAny(obj, NULL, 0, 0, 0, NULL);
  PyArrayObject *wide, *ints = NULL;
  char kind;
  if (!seen) return NULL;
  kind = PyArray_DESCR(seen)->kind;
  /* An empty list is an array of floats to NumPy, yet holds nothing to refuse. */
  if (PyArray_SIZE(seen) > 0 && kind != 'b' && kind != 'i' && kind != 'u') {
    PyArray_Descr *cInt = PyArray_DescrFromType(NPY_INT);
    PyErr_Format(PyExc_TypeError, "Cannot cast array data from %R to %R according to the rule 'safe'",
                 (PyObject *)PyArray_DESCR(seen), (PyObject *)cInt);
    Py_DECREF(cInt);
    Py_DECREF(seen);
    return NULL;
  }
  if (kind != 'i' && kind != 'u') {
    Py_DECREF(seen);
    return zarn_native_array(obj, NPY_INT, is_new_object);
  }
  wide = (PyArrayObject *)PyArray_FROMANY((PyObject *)seen, kind == 'u' ? NPY_ULONGLONG : NPY_LONGLONG, 0, 0,
                                          NPY_ARRAY_IN_ARRAY);
  Py_DECREF(seen);
  if (!wide) return NULL;
  if (zarn_fits_c_int(wide, kind, method, argnum)) {
    ints = (PyArrayObject *)PyArray_FROMANY((PyObject *)wide, NPY_INT, 0, 0, NPY_ARRAY_IN_ARRAY | NPY_ARRAY_FORCECAST);
    *is_new_object = 1;
  }
  Py_DECREF(wide);
  return ints;
}
%}

/* The values of an int vector helper, each taken as an int field takes its value: an integer
   (a NumPy one included) or a bool, in the range of C int. NumPy's conversion of a list would
   cut a float (1.5, and 2.0 alike, are refused as an int field refuses them) and would make a
   float or an object of an integer too wide for its types (refused as out of range), so a list
   or any object other than an array of integers or bools is read element by element. */
%fragment("zarn_int_values", "header", fragment="zarn_int_flags", fragment="zarn_integer",
          fragment=SWIG_AsVal_frag(int)) %{
/* The C int obj stands for, in *value, by the rule of an int field: SWIG_OK, SWIG_TypeError or
   SWIG_OverflowError. */
static int zarn_int_element(PyObject *obj, int *value) {
  PyObject *indexed = zarn_integer(obj);
  const int code = SWIG_AsVal_int(indexed ? indexed : obj, value);
  Py_XDECREF(indexed);
  return SWIG_IsOK(code) ? SWIG_OK : code;
}

/* A new array of C int holding the values obj stands for, or obj's array of another shape for
   the dimension check to refuse; NULL with TypeError or OverflowError raised, nothing kept. */
static PyArrayObject *zarn_int_values(PyObject *obj, const char *method, int argnum, int *is_new_object) {
  PyArrayObject *items, *values;
  npy_intp i, count;
  if (is_array(obj)) {
    PyArrayObject *a = (PyArrayObject *)obj;
    if (PyArray_ISINTEGER(a) || PyArray_ISBOOL(a)) return zarn_int_flags(obj, method, argnum, is_new_object);
    if (!PyArray_ISOBJECT(a) && PyArray_SIZE(a) > 0) {
      PyErr_Format(PyExc_TypeError, "in method '%s', argument %d holds a value not of type 'int'", method, argnum);
      return NULL;
    }
  }
  items = (PyArrayObject *)PyArray_FromAny(obj, PyArray_DescrFromType(NPY_OBJECT), 0, 0, 0, NULL);
  if (!items) return NULL;
  *is_new_object = 1;
  if (PyArray_NDIM(items) != 1) return items;
  count = PyArray_DIM(items, 0);
  values = (PyArrayObject *)PyArray_SimpleNew(1, &count, NPY_INT);
  for (i = 0; values && i < count; i++) {
    const int code = zarn_int_element(*(PyObject **)PyArray_GETPTR1(items, i), (int *)PyArray_GETPTR1(values, i));
    if (code != SWIG_OK) {
      PyErr_Format(code == SWIG_OverflowError ? PyExc_OverflowError : PyExc_TypeError,
                   code == SWIG_OverflowError ? "in method '%s', argument %d holds a value out of range of type 'int'"
                                              : "in method '%s', argument %d holds a value not of type 'int'",
                   method, argnum);
      Py_CLEAR(values);
    }
  }
  Py_DECREF(items);
  return values;
}
%}

%define ZARN_INT_VECTOR_IN(PAIR, CONVERT, WHAT)
%typemap(in, fragment="zarn_int_values") PAIR
    (PyArrayObject *array = NULL, int is_new_object = 0) {
  npy_intp size[1] = { -1 };
  array = CONVERT($input, "$symname", $argnum, &is_new_object);
  if (!array || !require_dimensions(array, 1) || !require_size(array, size, 1)) SWIG_fail;
  if (array_size(array, 0) > INT_MAX) {
    PyErr_Format(PyExc_OverflowError, "in method '$symname', argument $argnum holds more than %d " WHAT, INT_MAX);
    SWIG_fail;
  }
  $1 = (int *)array_data(array);
  $2 = (int)array_size(array, 0);
}
%typemap(freearg) PAIR {
  if (is_new_object$argnum && array$argnum) Py_DECREF(array$argnum);
}
%typemap(typecheck) PAIR = (int *IN_ARRAY1, int DIM1);
%enddef
ZARN_INT_VECTOR_IN(%arg((int *flagsIn, int n)), zarn_int_flags, "flags")
ZARN_INT_VECTOR_IN(%arg((int *arrayIn, int n)), zarn_int_values, "values")

/* The vector, record or table a helper writes into or reads from: None is refused. */
%typemap(check) SWIGTYPE *record %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
%}

%{
/* Raises the ValueError of a helper call refused before it runs (refusal not NULL). */
static int zarn_refuse_call(const char *method, const char *refusal) {
  if (!refusal) return 0;
  PyErr_Format(PyExc_ValueError, "in method '%s', %s", method, refusal);
  return 1;
}
%}

/* The vector of a copy, the offset being argument 2 and the count argument 4: a stretch that
   would pass either end of the vector, or a vector whose size the library does not know, is
   refused before anything is written. */
%typemap(check) int *vector, double *vector, real *vector %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
  if (zarn_refuse_call("$symname", zarn_stretch_refusal($1, sizeof *$1, arg2, arg4, 1))) SWIG_fail;
%}

%typemap(check) char **nameTable %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
%}

/* The row read by zarn_get_varname comes back as the result, from a 257-byte buffer whose last
   byte stays zero. */
%typemap(in, numinputs=0) char *nameOut (char buffer[ZARN_VARNAME_LENGTH + 1]) {
  buffer[0] = '\0';
  buffer[ZARN_VARNAME_LENGTH] = '\0';
  $1 = buffer;
}
%typemap(argout) char *nameOut {
  Py_XDECREF($result);
  $result = PyUnicode_DecodeUTF8($1, (Py_ssize_t)strlen($1), "surrogateescape");
  if (!$result) SWIG_fail;
}

/* The C standard library's fclose does not accept NULL: None is refused before it. */
%typemap(check) FILE *fileToClose %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
%}

/* Runs: a long run of the library stops at Ctrl-C. While it runs, without the interpreter's lock,
   SIGINT sets the abort flag of its progress monitor, which the engines poll at every step; the
   run then returns -1000, the previous handler is put back, the flag is given back its value and
   KeyboardInterrupt is raised. The input and the monitor stay the caller's to release, as after
   any other failure; the output record is left empty (ZARN_RUN). Only the main thread's runs take SIGINT; a run whose
   interruption the process ignores is left alone. */
%{
#include <pthread.h>

#include "core/refusal_site.h"

static pthread_t zarn_main_thread;
static ZARN_PROGRESSMONITOR *volatile zarn_running_monitor = NULL;
static volatile sig_atomic_t zarn_interrupted = 0;

static void zarn_on_interrupt(int sig) {
  ZARN_PROGRESSMONITOR *pm = zarn_running_monitor;
  (void)sig;
  zarn_interrupted = 1;
  if (pm) pm->abortedJobFlag = 1;
}

/* What a run changes to catch SIGINT, to be given back after it. */
typedef struct {
  int installed;
  struct sigaction previous;
  BOOLEAN abortFlag;
} zarn_interrupt_guard;

static void zarn_catch_interrupt(zarn_interrupt_guard *g, ZARN_PROGRESSMONITOR *pm) {
  struct sigaction mine;
  g->installed = 0;
  if (pm == NULL || !pthread_equal(pthread_self(), zarn_main_thread)) return;
  if (sigaction(SIGINT, NULL, &g->previous) != 0 || g->previous.sa_handler == SIG_IGN) return;
  g->abortFlag = pm->abortedJobFlag;
  zarn_interrupted = 0;
  zarn_running_monitor = pm;
  memset(&mine, 0, sizeof mine);
  mine.sa_handler = zarn_on_interrupt;
  sigemptyset(&mine.sa_mask);
  g->installed = sigaction(SIGINT, &mine, NULL) == 0;
  if (!g->installed) zarn_running_monitor = NULL;
}

/* 1 when SIGINT came during the run: the monitor's flag is given back its value. */
static int zarn_release_interrupt(zarn_interrupt_guard *g, ZARN_PROGRESSMONITOR *pm) {
  int hit;
  if (!g->installed) return 0;
  sigaction(SIGINT, &g->previous, NULL);
  zarn_running_monitor = NULL;
  hit = zarn_interrupted != 0;
  zarn_interrupted = 0;
  if (hit) pm->abortedJobFlag = g->abortFlag;
  return hit;
}

/* The code of the validation of a simulation input, for the drivers that take validated input.
   A missing input, output or monitor and a thread count out of range are left to the driver,
   which gives its own code for them. */
static int zarn_validated_sim(ZARN_SIMINPUT *in, void *out, ZARN_PROGRESSMONITOR *pm,
                              int (*cb)(ZARN_PROGRESSMONITOR *), int nth) {
  int error = 0, code;
  if (!in || !out || !pm || nth < 1 || nth > 1024) return 0;
  code = ZARNValidateSimInput(in, pm, cb, &error);
  return code ? code : error;
}

static int zarn_validated_xsim(ZARN_XSIMINPUT *in, void *out, ZARN_PROGRESSMONITOR *pm,
                               int (*cb)(ZARN_PROGRESSMONITOR *), int nth) {
  int error = 0, code;
  if (!in || !out || !pm || nth < 1 || nth > 1024) return 0;
  code = ZARNValidateXSimInput(in, pm, cb, &error);
  return code ? code : error;
}

/* 1 when an output record holds blocks (an earlier run's results): a run fills the record
   without releasing what it holds. */
static int zarn_holds_SimOutput(const ZARN_SIMOUTPUT *o) {
  return o->originalVarIndex || o->outputSimImage || o->nvarSimPerRealPyramidLevel || o->originalVarIndexPyramidLevel ||
         o->pyramidIndexOfOriginalVarPyramidLevel || o->outputSimImagePyramidLevel || o->outputPathIndexImage ||
         o->outputErrorImage || o->outputTiGridNodeIndexImage || o->outputTiIndexImage;
}

static int zarn_holds_XSimOutput(const ZARN_XSIMOUTPUT *o) {
  return o->originalVarIndex || o->outputSimImage || o->outputSectionTypeImage || o->outputSectionStepImage ||
         o->outputSectionStepFileName;
}

/* A console run (consoleAppFlag 1) whose output job writes no file keeps none of its
   realizations: said as a UserWarning; -1 when the warning was turned into an exception. */
static int zarn_warn_lost_realizations(const char *method, BOOLEAN console, int job, int nrealization) {
  if (!console || job != OUTPUT_SIM_NO_FILE || nrealization < 1) return 0;
  return PyErr_WarnFormat(PyExc_UserWarning, 1,
                          "%s: consoleAppFlag is 1 and the output job writes no file, so the realizations are kept "
                          "nowhere; set consoleAppFlag to 0 to have them in the output record", method);
}

/* A refusal said as a UserWarning naming the field whose check failed, as the library recorded
   it at the check: "<method>: code <code>: <record>.<field> <what it held>", such as
   "ZARNOMPSim: code -601: zarn_simInput.simImage.grid.nx is 0". record is the type of the record
   the call was given; a field the library names from another record (a sub-input's parent) comes
   with its own record's name. Nothing is said when the library recorded no field for the code.
   -1 when the warning was turned into an exception. */
/* The input record of a run, by the kind of its output record. */
#define ZARN_RECORD_OF_SimOutput "zarn_simInput"
#define ZARN_RECORD_OF_XSimOutput "zarn_XSimInput"

static int zarn_warn_refusal(const char *method, const char *record, int code) {
  char text[640];
  const char *join = ".";
  if (code >= 0 || !ZARNRefusalField(code, text, (int)sizeof text)) return 0;
  if (strncmp(text, "zarn_", 5) == 0) {
    record = "";
    join = "";
  } else if (strncmp(text, "is ", 3) == 0) {
    join = " "; /* the record itself */
  }
  return PyErr_WarnFormat(PyExc_UserWarning, 1, "%s: code %d: %s%s%s", method, code, record, join, text);
}
%}
%init %{
  zarn_main_thread = pthread_self();
%}

/* The wrapper of run NAME, whose progress monitor is argument MONITOR: PREPARE gives the code
   that stands for the run when it is not 0 (the validation of a driver's input), INPUT is the
   input record whose console flag and output job tell whether the realizations go anywhere, and
   OUTPUT the output record (argument 2), a ZARN_<KIND>.
   A run that fills its output record is refused with ValueError while the record holds an
   earlier run's results, rather than leaking them or releasing blocks the caller may still hold
   elsewhere. So what the record holds after a failed or interrupted run is that run's own, and
   is released: the record then holds no realization that could pass for a result. */
%define ZARN_RUN(NAME, MONITOR, PREPARE, INPUT, OUTPUT, KIND)
%exception NAME %{
  int zarnRefused = 0;
  zarn_held_back = 0;
  {
    zarn_interrupt_guard zarnGuard;
    int zarnHit, zarnWarned;
    const BOOLEAN zarnConsole = INPUT ? INPUT->consoleAppFlag : 0;
    const int zarnJob = INPUT ? (int)INPUT->outputSimJob : 0, zarnReals = INPUT ? INPUT->nrealization : 0;
    const int zarnFills = OUTPUT && !zarnConsole;
    if (zarnFills && zarn_holds_##KIND(OUTPUT)) {
      PyErr_SetString(PyExc_ValueError, "in method '$symname', argument 2 (the output record) still holds the results of an "
                      "earlier run: release them with ZARNFree" #KIND " first (or clear it with ZARNInit" #KIND
                      " if they are kept elsewhere)");
      SWIG_fail;
    }
    zarn_catch_interrupt(&zarnGuard, MONITOR);
    Py_BEGIN_ALLOW_THREADS
    zarnRefused = PREPARE;
    if (!zarnRefused) {
      $action
    }
    Py_END_ALLOW_THREADS
    zarnHit = zarn_release_interrupt(&zarnGuard, MONITOR);
    /* A refusal is told with the field the library's check named, from its validation or its
       run: read before the output record is released, a call of its own that forgets it. */
    zarnWarned = zarnHit ? 0 : zarn_warn_refusal("$symname", ZARN_RECORD_OF_##KIND, zarnRefused ? zarnRefused : result);
    if (zarnFills && (zarnHit || zarnRefused || result != 0)) (void)ZARNFree##KIND(OUTPUT);
    if (zarnHit) {
      PyErr_SetNone(PyExc_KeyboardInterrupt);
      SWIG_fail;
    }
    if (zarnWarned < 0) SWIG_fail;
    if (!zarnRefused && result == 0 && INPUT && zarn_warn_lost_realizations("$symname", zarnConsole, zarnJob, zarnReals) < 0) SWIG_fail;
  }
  zarn_held_back = zarnRefused;
%}
%enddef

/* The validations offered to Python, and the exporters: a refusal is said as the runs say it
   (zarn_warn_refusal), for RECORD, the type of the record validated or exported; CODE gives the
   refusal, a validation's own result being 0 and its input error in its last argument. They
   check the counts of their records themselves (ZARN_COUNTS_CHECKED_<name>): a count above its
   array is their own refusal, named as their count check names it. */
%define ZARN_NAMED_REFUSAL(NAME, RECORD, CODE)
%exception NAME %{
  zarn_held_back = 0;
  $action
  if (zarn_warn_refusal("$symname", RECORD, (CODE)) < 0) SWIG_fail;
%}
%enddef
%define ZARN_VALIDATION(NAME, RECORD, ERROR)
ZARN_NAMED_REFUSAL(NAME, RECORD, result != 0 ? result : ERROR ? *ERROR : 0)
%enddef
ZARN_VALIDATION(ZARNValidateSimInput, "zarn_simInput", arg4)
ZARN_VALIDATION(ZARNValidateXSimInput, "zarn_XSimInput", arg4)
ZARN_VALIDATION(ZARNValidateXSubSimInput, "zarn_XSubSimInput", arg5)
ZARN_VALIDATION(ZARNValidateGrid, "zarn_grid", arg2)
ZARN_VALIDATION(ZARNValidateImage, "zarn_image", arg3)
ZARN_VALIDATION(ZARNValidatePointSet, "zarn_pointSet", arg2)
ZARN_VALIDATION(ZARNValidateSearchNeighborhoodParameters, "zarn_searchNeighborhoodParameters", arg2)
ZARN_VALIDATION(ZARNValidateSimAndPathParameters, "zarn_simAndPathParameters", arg2)
ZARN_VALIDATION(ZARNValidateBlockData, "zarn_blockData", arg4)
ZARN_VALIDATION(ZARNValidateClassOfValues, "zarn_classOfValues", arg2)
ZARN_VALIDATION(ZARNValidateConnectivity, "zarn_connectivity", arg2)
ZARN_VALIDATION(ZARNValidatePyramidGeneralParameters, "zarn_pyramidGeneralParameters", arg4)
ZARN_VALIDATION(ZARNValidatePyramidParameters, "zarn_pyramidParameters", arg4)
ZARN_VALIDATION(ZARNValidateSoftProbability, "zarn_softProbability", arg4)
ZARN_VALIDATION(ZARNValidateXSectionParameters, "zarn_XSectionParameters", arg5)
ZARN_NAMED_REFUSAL(ZARNExportSimInput, "zarn_simInput", result)
ZARN_NAMED_REFUSAL(ZARNExportXSimInput, "zarn_XSimInput", result)
ZARN_NAMED_REFUSAL(ZARNExportXSubSimInput, "zarn_XSubSimInput", result)
ZARN_NAMED_REFUSAL(ZARNWriteBlockData, "zarn_blockData", result)
