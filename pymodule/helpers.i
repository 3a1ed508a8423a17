/* Typed arrays of numbers and row pointers, and the array, flag and name helpers: NumPy arrays
   cross in one call. A converted input is any object NumPy turns into a 1-D array of the element
   type (a copy is made when needed); an in-place output must already be a 1-D, C-contiguous,
   native-order NumPy array of exactly the element type, and is written in place. */
%{
#include "pymodule/py_helpers.h"
%}

ZARN_TYPED_ARRAY(int, int_array)
ZARN_TYPED_ARRAY(int *, intp_array)
ZARN_TYPED_ARRAY(double, double_array)
ZARN_TYPED_ARRAY(real, real_array)
ZARN_TYPED_ARRAY(real *, realp_array)

/* Converted inputs. */
%apply (int *IN_ARRAY1, int DIM1) { (int *a, int n) };
%apply (double *IN_ARRAY1, int DIM1) { (double *a, int n), (real *a, int n) };
/* In-place outputs. */
%apply (int *INPLACE_ARRAY1, int DIM1) { (int *out, int n) };
%apply (double *INPLACE_ARRAY1, int DIM1) { (double *out, int n), (real *out, int n) };

/* The records, vectors and tables the helpers write into or read from: None is refused. */
%typemap(check) int *v, double *v, real *v, ZARN_PYRAMIDPARAMETERS *p, ZARN_CONNECTIVITY *c,
                char **names %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
%}

/* The row read by zarn_get_varname comes back as the result. */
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

%include "pymodule/py_helpers.h"

%clear (int *a, int n);
%clear (double *a, int n);
%clear (real *a, int n);
%clear (int *out, int n);
%clear (double *out, int n);
%clear (real *out, int n);
%clear int *v, double *v, real *v, ZARN_PYRAMIDPARAMETERS *p, ZARN_CONNECTIVITY *c, char **names;
%clear char *nameOut;
