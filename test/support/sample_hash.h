// FNV-1a over rendered samples, for tests that pin a render: each sample's bytes go in low byte first,
// so a hash is the same on every host.
#ifndef TEST_SUPPORT_SAMPLE_HASH_H
#define TEST_SUPPORT_SAMPLE_HASH_H

#include <stdint.h>

#include <type_traits>
#include <vector>

namespace TestSupport {

// Folds the samples into h; start from kFnvBasis, or from the hash of the samples before them.
const uint32_t kFnvBasis = 2166136261u;

template <typename Sample> uint32_t fnv1a(const std::vector<Sample> &samples, uint32_t h = kFnvBasis) {
	typedef typename std::make_unsigned<Sample>::type Bits;
	for (Sample s : samples) {
		for (unsigned b = 0; b < sizeof(Sample); ++b) {
			h ^= (uint8_t)((Bits)s >> (8 * b));
			h *= 16777619u;
		}
	}
	return h;
}

} // namespace TestSupport

#endif
