// Small numeric templates used by every subsystem; one instance per argument type, comparisons follow
// that type (unsigned types compare unsigned).
#ifndef CORE_UTIL_H
#define CORE_UTIL_H

// The smaller of a and b; b on ties.
template <typename T> inline T MIN(T a, T b) {
	return (a < b) ? a : b;
}

// The larger of a and b; b on ties.
template <typename T> inline T MAX(T a, T b) {
	return (a > b) ? a : b;
}

// The magnitude of x in x's own type: the most negative value of a narrow type stays as it is.
template <typename T> inline T ABS(T x) {
	return (x < 0) ? (T)-x : x;
}

// v limited to [lo, hi]; lo wins when lo > hi and v < lo.
template <typename T> inline T CLIP(T v, T lo, T hi) {
	return (v < lo) ? lo : ((v > hi) ? hi : v);
}

#endif
