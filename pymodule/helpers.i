/* Typed-array helpers and the message helpers of the module. */
%include "carrays.i"
%array_functions(int, int_array);
%array_functions(double, double_array);
%array_functions(real, real_array);

%inline %{
/* Text of error code c for a function that failed with -c. */
const char *zarn_get_error_message(int code) { return ZARNGetErrorMessage(code); }
/* Text of warning code c. */
const char *zarn_get_warning_message(int code) { return ZARNGetWarningMessage(code); }
%}
