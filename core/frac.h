// Fixed-point numbers with 16 fraction bits in a signed 32-bit integer (1.0 is FRAC_ONE), used where
// scaling and stepping must not depend on floating point.
#ifndef CORE_FRAC_H
#define CORE_FRAC_H

#include "core/types.h"

typedef int32 frac_t;

enum { FRAC_BITS = 16, FRAC_ONE = 1 << FRAC_BITS };

// The integer value as a fixed-point number.
inline frac_t intToFrac(int16 value) {
	return (frac_t)value * FRAC_ONE;
}

// The largest integer not above the fixed-point value (the sign is kept, so -1/65536 gives -1).
inline int16 fracToInt(frac_t value) {
	return (int16)(value >> FRAC_BITS);
}

// The double as a fixed-point number, truncated toward zero; values beyond the 32-bit range saturate and
// NaN gives 0 instead of an undefined conversion.
inline frac_t doubleToFrac(double value) {
	double scaled = value * FRAC_ONE;
	if (!(scaled == scaled))
		return 0;
	if (scaled >= 2147483647.0)
		return (frac_t)2147483647;
	if (scaled <= -2147483648.0)
		return (frac_t)(-2147483647 - 1);
	return (frac_t)scaled;
}

#endif
