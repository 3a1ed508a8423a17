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

/* A function that holds every count of the records it reads against the array it counts before
   it reads one, and refuses with that count's code, says so beside its declaration with an empty
   macro, #define ZARN_COUNTS_CHECKED_<name>: the Python module checks no record of such a
   function before the call. */

#endif
