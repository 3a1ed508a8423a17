/* Typed arrays of numbers and row pointers, and the array, flag and name helpers, whose NumPy
   arrays cross in one call (typemaps in conventions.i). */
%{
#include "pymodule/py_helpers.h"
%}

ZARN_TYPED_ARRAY(int, int_array)
ZARN_TYPED_ARRAY(int *, intp_array)
ZARN_TYPED_ARRAY(double, double_array)
ZARN_TYPED_ARRAY(real, real_array)
ZARN_TYPED_ARRAY(real *, realp_array)

%include "pymodule/py_helpers.h"
