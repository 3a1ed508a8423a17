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

/* Before a flag array is read or a row of a table of names is written or read, the call is
   refused when it would pass either end of the C array (or the library does not know its
   size). The vector copies are checked by the typemap of their vector (conventions.i). */
%define ZARN_FLAG_READER(NAME, FIELD)
%exception NAME %{
  if (zarn_refuse_call("$symname", zarn_flags_refusal(arg1->FIELD, arg3, 1))) SWIG_fail;
  $action
%}
%enddef
ZARN_FLAG_READER(zarn_get_outputVarFlag, outputVarFlag)
ZARN_FLAG_READER(zarn_x_get_outputVarFlag, outputVarFlag)
ZARN_FLAG_READER(zarn_get_simGridAsTiFlag, simGridAsTiFlag)
ZARN_FLAG_READER(zarn_xsub_get_simGridAsTiFlag, simGridAsTiFlag)
ZARN_FLAG_READER(zarn_get_relativeDistanceFlag, relativeDistanceFlag)
ZARN_FLAG_READER(zarn_x_get_relativeDistanceFlag, relativeDistanceFlag)
ZARN_FLAG_READER(zarn_get_pyramid_outputLevelFlag, outputLevelFlag)

%exception zarn_set_varname %{
  if (zarn_refuse_call("$symname", zarn_name_row_refusal(arg1, arg2, arg3, 1))) SWIG_fail;
  $action
%}
%exception zarn_get_varname %{
  if (zarn_refuse_call("$symname", zarn_name_row_refusal(arg1, arg2, NULL, 1))) SWIG_fail;
  $action
%}

%include "pymodule/py_helpers.h"
%exception;
