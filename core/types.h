// Fixed-width integer names and compiler helpers shared by the whole host and its plug-ins.
#ifndef CORE_TYPES_H
#define CORE_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t byte;
typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;
typedef uint64_t uint64;
typedef int64_t int64;
typedef unsigned int uint;

#if defined(__GNUC__)
#define NORETURN_PRE
#define NORETURN_POST __attribute__((__noreturn__))
#define GCC_PRINTF(x, y) __attribute__((__format__(__printf__, x, y)))
#define TAVRION_EXPORT __attribute__((__visibility__("default")))
// For the small steps of per-sample and per-pixel loops, which must be inlined into the loop to be cheap.
#define FORCE_INLINE inline __attribute__((__always_inline__))
#else
#define NORETURN_PRE
#define NORETURN_POST
#define GCC_PRINTF(x, y)
#define TAVRION_EXPORT
#define FORCE_INLINE inline
#endif

// Number of elements of a true array (not a pointer).
#define ARRAYSIZE(x) ((int)(sizeof(x) / sizeof((x)[0])))

#endif
