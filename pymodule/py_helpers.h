/* Array, flag and name helpers of the Python module: the C forms behind the module entries that
   move NumPy arrays into and out of C vectors, fill flag arrays and name buffers of the records,
   and return the texts of the codes. None of them returns an error code; a NULL record, vector
   or table, a count below 1, or a copy that would pass either end of a C array whose size the
   allocators keep (ZARNBlockBytes) makes them do nothing. */
#ifndef ZARN_PY_HELPERS_H
#define ZARN_PY_HELPERS_H

#include "core/zarn_types.h"
#include "core/grid.h"
#include "core/image.h"
#include "core/pointset.h"
#include "core/progress.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/block_data.h"
#include "siminput/class_of_values.h"
#include "siminput/connectivity.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/sim_input.h"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_output.h"
#include "siminput/soft_probability.h"
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input.h"
#include "xsim/xsim_input_ascii.h"

ZARN_EXTERN_C_BEGIN

/* Text of error code code (a function that failed with -c is looked up with c). */
ZARN_API const char *zarn_get_error_message(int code);
/* Text of warning code code. */
ZARN_API const char *zarn_get_warning_message(int code);

/* vector[offset + i] = arrayIn[i] for 0 <= i < n. */
ZARN_API void zarn_set_int_vector_from_array(int *vector, int offset, int *arrayIn, int n);
ZARN_API void zarn_set_double_vector_from_array(double *vector, int offset, double *arrayIn, int n);
ZARN_API void zarn_set_real_vector_from_array(real *vector, int offset, real *arrayIn, int n);
/* arrayOut[i] = vector[offset + i] for 0 <= i < n. */
ZARN_API void zarn_get_array_from_int_vector(int *vector, int offset, int *arrayOut, int n);
ZARN_API void zarn_get_array_from_double_vector(double *vector, int offset, double *arrayOut, int n);
ZARN_API void zarn_get_array_from_real_vector(real *vector, int offset, real *arrayOut, int n);
/* vector[offset + i] = value for 0 <= i < n. */
ZARN_API void zarn_set_real_vector_to_cst(real *vector, int offset, real value, int n);

/* Flag arrays. zarn_allocate_and_set_<field> gives the field a block of n new flags, 1 where
   flagsIn[i] is non-zero, and releases the old ones; n = 0 leaves the field NULL. If
   the allocation fails the field is left as it was. zarn_get_<field> sets arrayOut[i] to 1 where
   flag i of the field is set and to 0 elsewhere, for 0 <= i < n; the field must hold n flags. */
ZARN_API void zarn_allocate_and_set_outputVarFlag(ZARN_SIMINPUT *record, int *flagsIn, int n);
ZARN_API void zarn_get_outputVarFlag(ZARN_SIMINPUT *record, int *arrayOut, int n);
ZARN_API void zarn_x_allocate_and_set_outputVarFlag(ZARN_XSIMINPUT *record, int *flagsIn, int n);
ZARN_API void zarn_x_get_outputVarFlag(ZARN_XSIMINPUT *record, int *arrayOut, int n);
ZARN_API void zarn_allocate_and_set_simGridAsTiFlag(ZARN_SIMINPUT *record, int *flagsIn, int n);
ZARN_API void zarn_get_simGridAsTiFlag(ZARN_SIMINPUT *record, int *arrayOut, int n);
ZARN_API void zarn_xsub_allocate_and_set_simGridAsTiFlag(ZARN_XSUBSIMINPUT *record, int *flagsIn, int n);
ZARN_API void zarn_xsub_get_simGridAsTiFlag(ZARN_XSUBSIMINPUT *record, int *arrayOut, int n);
ZARN_API void zarn_allocate_and_set_relativeDistanceFlag(ZARN_SIMINPUT *record, int *flagsIn, int n);
ZARN_API void zarn_get_relativeDistanceFlag(ZARN_SIMINPUT *record, int *arrayOut, int n);
ZARN_API void zarn_x_allocate_and_set_relativeDistanceFlag(ZARN_XSIMINPUT *record, int *flagsIn, int n);
ZARN_API void zarn_x_get_relativeDistanceFlag(ZARN_XSIMINPUT *record, int *arrayOut, int n);
ZARN_API void zarn_allocate_and_set_pyramid_outputLevelFlag(ZARN_PYRAMIDPARAMETERS *record, int *flagsIn,
                                                            int n);
ZARN_API void zarn_get_pyramid_outputLevelFlag(ZARN_PYRAMIDPARAMETERS *record, int *arrayOut, int n);

/* Name buffers. Each gives its field a new buffer of fixed size holding name (cut to at most the
   size less one byte, never inside a UTF-8 character), releasing the old one: simName has ZARN_VARNAME_LENGTH bytes,
   outputReportFileName ZARN_FILENAME_LENGTH. If the allocation fails the field is left as it
   was; a NULL name changes nothing. */
ZARN_API void zarn_allocate_and_set_simname(ZARN_SIMINPUT *record, char *name);
ZARN_API void zarn_x_allocate_and_set_simname(ZARN_XSIMINPUT *record, char *name);
ZARN_API void zarn_allocate_and_set_outputReportFileName(ZARN_SIMINPUT *record, char *name);
ZARN_API void zarn_x_allocate_and_set_outputReportFileName(ZARN_XSIMINPUT *record, char *name);

/* The same for the varName of a connectivity constraint (ZARN_VARNAME_LENGTH bytes). */
ZARN_API void zarn_allocate_and_set_connectivity_varname(ZARN_CONNECTIVITY *record, char *name);

/* Copies s (cut to at most ZARN_VARNAME_LENGTH - 1 bytes, never inside a UTF-8 character) and a
   terminating zero into row i of a table of names whose rows hold ZARN_VARNAME_LENGTH bytes. */
ZARN_API void zarn_set_varname(char **nameTable, int i, char *s);
/* Copies row i (at most ZARN_VARNAME_LENGTH bytes, and never past the end of its block) and a
   terminating zero into nameOut, which holds ZARN_VARNAME_LENGTH + 1 bytes; an empty text when
   the row does not exist. */
ZARN_API void zarn_get_varname(char **nameTable, int i, char *nameOut);

#ifndef SWIG
/* Why a helper call would reach outside a C array, told before the helper runs: NULL when it
   stays inside, else a text that names the sizes (kept until the next call in the thread). An
   array whose size the allocators do not know is refused only when strict is set: the module
   sets it, a C caller vouches for its own arrays.
   - zarn_stretch_refusal: n elements of elemSize bytes from element offset of vector;
   - zarn_flags_refusal: n flags read from the flag array flags;
   - zarn_name_row_refusal: row i of nameTable, and the copy of name into it (name NULL: the
     row is only read);
   - zarn_index_refusal: element index of the typed array ary, of elemSize-byte elements (the
     array's size must be known). */
ZARN_API const char *zarn_stretch_refusal(const void *vector, size_t elemSize, int offset, int n, int strict);
ZARN_API const char *zarn_flags_refusal(const BOOLEAN *flags, int n, int strict);
ZARN_API const char *zarn_name_row_refusal(char **nameTable, int i, const char *name, int strict);
ZARN_API const char *zarn_index_refusal(const void *ary, size_t elemSize, size_t index);

/* Why a pointer given to the module is not one of its blocks, told before it is used: NULL when
   p is NULL or lies in a block the library's allocators gave and holds at least bytes bytes
   from p to the block's end (an element of an array, a record held inside another), else a
   text naming argument argnum, what ("a record" or "an array"). With whole set, p must instead be
   the start of its block, of any size (a block to release). */
ZARN_API const char *zarn_block_refusal(const void *p, size_t bytes, int whole, int argnum, const char *what);

/* The lengths the typed arrays of a call must hold, told before the call (the rules of
   pymodule/array_lengths.txt): zarn_length_refusal gives NULL when the array ary of elemSize-byte
   elements is NULL, lies in no block the allocators keep (the block check refuses it) or holds at
   least need entries from ary to its block's end, else a text naming argument argnum, its name,
   the entries it holds and the entries the call needs.
   A need is worked out as the library works out its counts, in signed arithmetic (two negative
   counts make a positive product), but with no overflow: a zarn_need holds a sign and a
   magnitude that saturates at SIZE_MAX. zarn_need_count takes a count; zarn_need_image_nodes,
   zarn_need_image_nvar, zarn_need_grid_nodes, zarn_need_pointset_npoint,
   zarn_need_pointset_nvar, zarn_need_siminput_nvar, zarn_need_siminput_ntrainImage and
   zarn_need_siminput_npyramidLevel (of its pyramid general parameters) a count of a record (0
   for a record, or the record it is read from, that is not a whole block); zarn_need_add, zarn_need_sub and zarn_need_mul combine them,
   and zarn_need_entries gives the entries needed: 0 for a negative result, which the library
   refuses or touches nothing for. */
typedef struct {
  int negative;
  size_t magnitude;
} zarn_need;
ZARN_API const char *zarn_length_refusal(const void *ary, size_t elemSize, size_t need, int argnum, const char *name);
/* The same for an argument that is an array of records (zarn_records_refusal: the records of
   recordSize bytes from p to its block's end; a NULL p, or one that holds no whole record, is
   left to the block check) and for a count of entries held that the caller knows
   (zarn_count_refusal: held entries, named unit, such as the flags of a str with its
   terminating zero). */
ZARN_API const char *zarn_records_refusal(const void *p, size_t recordSize, size_t need, int argnum, const char *name);
ZARN_API const char *zarn_count_refusal(size_t held, size_t need, int argnum, const char *name, const char *unit);
ZARN_API zarn_need zarn_need_count(long long n);
ZARN_API zarn_need zarn_need_add(zarn_need a, zarn_need b);
ZARN_API zarn_need zarn_need_sub(zarn_need a, zarn_need b);
ZARN_API zarn_need zarn_need_mul(zarn_need a, zarn_need b);
ZARN_API size_t zarn_need_entries(zarn_need a);
ZARN_API zarn_need zarn_need_image_nodes(const ZARN_IMAGE *img);
ZARN_API zarn_need zarn_need_image_nvar(const ZARN_IMAGE *img);
ZARN_API zarn_need zarn_need_grid_nodes(const ZARN_GRID *grid);
ZARN_API zarn_need zarn_need_pointset_npoint(const ZARN_POINTSET *ps);
ZARN_API zarn_need zarn_need_pointset_nvar(const ZARN_POINTSET *ps);
ZARN_API zarn_need zarn_need_siminput_nvar(const ZARN_SIMINPUT *in);
ZARN_API zarn_need zarn_need_siminput_ntrainImage(const ZARN_SIMINPUT *in);
ZARN_API zarn_need zarn_need_siminput_npyramidLevel(const ZARN_SIMINPUT *in);

/* The copies of record-array elements that getitem gives: zarn_note_copy keeps that copy (a
   block of the library's allocator) stands for element index of ary; zarn_copy_origin gives 1 and
   the array and index of a copy it keeps, else 0; zarn_forget_block drops the copy p, and every
   copy of an element of p (p being released). */
ZARN_API void zarn_note_copy(const void *copy, const void *ary, size_t index);
ZARN_API int zarn_copy_origin(const void *copy, const void **ary, size_t *index);
ZARN_API void zarn_forget_block(const void *p);

/* Who holds a block stored in a pointer field of a record, which the record's Free releases. The
   module notes each field it sees hold a block: zarn_note_field, the field a setter has just
   given its value (slot, inside record of bytes bytes); zarn_note_fields, every field of record
   that holds value, a getter having read it there. A field of the copy getitem gave of an
   element of a record array stands for the same field of that element too, which a store of the
   copy back fills. zarn_holder_refusal tells, before value is stored at slot, why it may not
   be: NULL when it may (NULL, the value slot holds already, a block no other noted field holds
   now), else a text naming argument argnum: the copy getitem gave of an element (whose members
   the element holds), a pointer inside a block, or a block another field holds. A note is
   checked when read, against the field as it is then: a field given another value since, or
   released with its record, no longer holds the block. */
ZARN_API void zarn_note_field(const void *record, size_t bytes, const void *const *slot);
ZARN_API void zarn_note_fields(const void *record, size_t bytes, const void *value);
ZARN_API const char *zarn_holder_refusal(const void *record, size_t bytes, const void *const *slot, const void *value,
                                         int argnum);
#endif

ZARN_EXTERN_C_END

#endif
