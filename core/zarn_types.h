/* Basic scalar types shared by every part of the library. */
#ifndef ZARN_TYPES_H
#define ZARN_TYPES_H

#include <stddef.h>

typedef double real;
typedef char BOOLEAN;
typedef char classIdType;

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

#ifdef __cplusplus
#define ZARN_EXTERN_C_BEGIN extern "C" {
#define ZARN_EXTERN_C_END }
#else
#define ZARN_EXTERN_C_BEGIN
#define ZARN_EXTERN_C_END
#endif

/* Marks the functions of the C interface: the only symbols the shared library exports. */
#if defined(SWIG)
#define ZARN_API
#elif defined(_WIN32)
#define ZARN_API __declspec(dllexport)
#else
#define ZARN_API __attribute__((visibility("default")))
#endif

/* Marks, after ZARN_API, a function that holds every count of the records it reads against the
   array it counts before it reads one, and refuses with that count's code: the Python module
   checks no record of such a function before the call. In C it is nothing; the module's
   interface sees it as a const on the int result, which its typemaps tell apart. */
#if defined(SWIG)
#define ZARN_COUNTS_CHECKED const
#else
#define ZARN_COUNTS_CHECKED
#endif

#endif
