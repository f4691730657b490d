// Measures of rendered sound for the tests of synthesizers and drivers: the loudest sample, the level
// over a stretch and how often the signal rises through zero (its pitch over a second of samples).
#ifndef TEST_AUDIO_SIGNAL_MEASURES_H
#define TEST_AUDIO_SIGNAL_MEASURES_H

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "core/types.h"

namespace AudioTest {

// The largest magnitude of the samples.
inline int peak(const std::vector<int16> &v) {
	int p = 0;
	for (int16 s : v)
		p = std::max(p, abs((int)s));
	return p;
}

// The root mean square of the samples from..to (to 0: to the end).
inline double rms(const std::vector<int16> &v, size_t from = 0, size_t to = 0) {
	if (!to)
		to = v.size();
	double s = 0;
	for (size_t i = from; i < to; ++i)
		s += (double)v[i] * v[i];
	return sqrt(s / (to - from));
}

// How often the signal crosses zero upwards.
template <typename Sample> int risingCrossings(const std::vector<Sample> &v) {
	int n = 0;
	for (size_t i = 1; i < v.size(); ++i)
		n += v[i - 1] < 0 && v[i] >= 0;
	return n;
}

} // namespace AudioTest

#endif
