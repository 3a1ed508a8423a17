/* How the module takes its arguments beyond SWIG's defaults, all typemaps in one place: records
   and typed arrays that must not be None, typed arrays and allocators counted in size_t and taken
   from the library's allocator, records moved into record arrays, flags as the ints 0 and 1,
   writable byte buffers for the functions that write flags through a BOOLEAN * argument, and the
   NumPy arrays of the helpers, whose copies stay inside the C arrays they touch. */

/* Owning pointer objects of this module release nothing when they go: its records are plain
   pointers that the caller frees (the classes of the proxy module name their own destructor).
   Without a class, SWIG would print a leak notice for each of them. */
%begin %{
#define SWIG_PYTHON_SILENT_MEMLEAK
%}

%{
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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
%}

/* The typed arrays of row pointers (intp, realp) are made once, in helpers.i. */
#define ZARN_SWIG_POINTER_ARRAYS

/* The record of a field accessor, the array of a typed-array helper and a pointer cell: None is
   refused before the C code would follow it. */
%typemap(check) SWIGTYPE *self, SWIGTYPE *ary, SWIGTYPE **ary, SWIGTYPE **cell %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
%}

/* The element of a typed array, the array being argument 1: an index past its end is refused
   before the element is read or written. */
%typemap(check) size_t index %{
  if (zarn_refuse_call("$symname", zarn_index_refusal(arg1, sizeof *arg1, $1))) SWIG_fail;
%}

/* Allocation, release and reading of a typed array of TYPE elements: new_NAME(n), delete_NAME(a)
   and NAME_getitem(a, i). The array is zero-filled, from the library's allocator, which keeps
   its size; new_NAME gives None when memory fails. */
%define ZARN_ARRAY_STORAGE(TYPE, NAME)
%{
static TYPE *new_##NAME(size_t nelements) { return (TYPE *)zarn_new_block(nelements, sizeof(TYPE)); }
static void delete_##NAME(TYPE *ary) { ZARNFree(ary); }
static TYPE NAME##_getitem(TYPE *ary, size_t index) { return ary[index]; }
%}
TYPE *new_##NAME(size_t nelements);
void delete_##NAME(TYPE *ary);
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
   empty it; refused as a record passed by value is. */
%typemap(in) SWIGTYPE *movedRecord (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    SWIG_exception_fail(SWIG_ArgError(res), "in method '$symname', argument $argnum of type '$*1_type'");
  }
  if (!argp) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$*1_type'");
  }
  $1 = ($1_ltype)argp;
}

/* Typed array of records: the storage above, and NAME_setitem(a, i, r), which moves the record
   into element i. The element takes the members of r and r is left as INIT leaves it, so that
   its Free releases nothing: the members are released once, with the element. */
%define ZARN_RECORD_ARRAY(TYPE, NAME, INIT)
ZARN_ARRAY_STORAGE(TYPE, NAME)
%{
static void NAME##_setitem(TYPE *ary, size_t index, TYPE *movedRecord) {
  if (&ary[index] == movedRecord) return;
  ary[index] = *movedRecord;
  INIT(movedRecord);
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
  if (nitems == 0) {
    ZARNFree(ptr);
    return NULL;
  }
  p = (TYPE *)ZARNRealloc(ptr, nitems, sizeof(TYPE), &err);
  return err ? NULL : p;
}
static void free_##TYPE(TYPE *ptr) { ZARNFree(ptr); }
%}
%typemap(default) size_t nbytes "$1 = sizeof(TYPE);"
%typemap(default) size_t nobj "$1 = 1;"
%typemap(default) size_t sz "$1 = sizeof(TYPE);"
TYPE *malloc_##TYPE(size_t nbytes);
TYPE *calloc_##TYPE(size_t nobj, size_t sz);
TYPE *realloc_##TYPE(TYPE *ptr, size_t nitems);
void free_##TYPE(TYPE *ptr);
%typemap(default) size_t nbytes;
%typemap(default) size_t nobj;
%typemap(default) size_t sz;
%constant int sizeof_##TYPE = sizeof(TYPE);
%enddef

/* Pointer cell holding one TYPE *, for the functions that hand back a new record through a
   TYPE ** argument: new_TYPEp() holds NULL, copy_TYPEp(v) holds v, TYPEp_assign(cell, v),
   TYPEp_value(cell) (the record, not owned) and delete_TYPEp(cell), which releases the cell only.
   The two allocating forms give None on failure. */
%define ZARN_POINTER_CELL(TYPE)
%{
static TYPE **copy_##TYPE##p(TYPE *value) {
  TYPE **cell = (TYPE **)malloc(sizeof(TYPE *));
  if (cell) *cell = value;
  return cell;
}
static TYPE **new_##TYPE##p(void) { return copy_##TYPE##p(NULL); }
static void delete_##TYPE##p(TYPE **cell) { free(cell); }
static void TYPE##p_assign(TYPE **cell, TYPE *value) { *cell = value; }
static TYPE *TYPE##p_value(TYPE **cell) { return *cell; }
%}
TYPE **new_##TYPE##p(void);
TYPE **copy_##TYPE##p(TYPE *value);
void delete_##TYPE##p(TYPE **cell);
void TYPE##p_assign(TYPE **cell, TYPE *value);
TYPE *TYPE##p_value(TYPE **cell);
%enddef

/* BOOLEAN flags (a C char) cross as the ints 0 and 1: the setters and arguments take 0, 1, True
   or False, anything else being refused (TypeError for a non-int, OverflowError for another
   int); the getters and results give an int. */
%typemap(in) BOOLEAN (long flag) {
  if (!PyLong_Check($input)) {
    SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
  }
  flag = PyLong_AsLong($input);
  if (flag != 0 && flag != 1) {
    PyErr_Clear();
    SWIG_exception_fail(SWIG_OverflowError, "in method '$symname', argument $argnum of type '$1_type'");
  }
  $1 = (BOOLEAN)flag;
}
%typemap(out) BOOLEAN "$result = PyLong_FromLong((long)$1);";

/* A BOOLEAN * argument that a function writes (or reads as flags): a one-dimensional,
   C-contiguous, writable NumPy array of one-byte elements (bool, int8 or uint8) used in place,
   a char * pointer object, or None. A str is refused: its text is a temporary copy. The length
   of a NumPy array is kept in <name>Length<argnum> for a length check. */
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

/* A record returned by value (the getitem of a record array) comes back as an owned copy; a
   failed allocation of the copy raises MemoryError. */
%typemap(out) SWIGTYPE {
  $&1_ltype copy = ($&1_ltype)malloc(sizeof($1_ltype));
  if (!copy) {
    SWIG_exception_fail(SWIG_MemoryError, "in method '$symname', copy of the result");
  }
  memcpy(copy, &$1, sizeof($1_ltype));
  $result = SWIG_NewPointerObj(copy, $&descriptor, SWIG_POINTER_OWN);
}

/* Text fields (char *, and BOOLEAN * read as text): the setter stores a copy of the str made
   with malloc, releasing the old text with ZARNFree, so that the size the library kept for a
   text it allocated goes with it; a failed copy raises MemoryError and keeps the old text. */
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

/* NumPy arrays of the array, flag and name helpers (py_helpers.h), in place of the C pair of a
   pointer and a length. arrayIn is a converted input: any object NumPy turns into a 1-D array of
   the element type, copied for the call when needed. arrayOut is an in-place output: a 1-D,
   C-contiguous, native-order NumPy array of exactly the element type, written in place. */
%apply (int *IN_ARRAY1, int DIM1) { (int *arrayIn, int n) };
%apply (double *IN_ARRAY1, int DIM1) { (double *arrayIn, int n), (real *arrayIn, int n) };
%apply (int *INPLACE_ARRAY1, int DIM1) { (int *arrayOut, int n) };
%apply (double *INPLACE_ARRAY1, int DIM1) { (double *arrayOut, int n), (real *arrayOut, int n) };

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
