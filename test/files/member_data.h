// Member contents for the tests of the archive readers, and reading a member back in one piece.
#ifndef TEST_FILES_MEMBER_DATA_H
#define TEST_FILES_MEMBER_DATA_H

#include <stddef.h>

#include <random>
#include <string>

#include "core/stream.h"

namespace ArchiveTestSupport {

// n bytes of noise from the given seed: what no archiver can compress.
inline std::string randomBytes(size_t n, unsigned seed) {
	std::mt19937 rng(seed);
	std::string s(n, '\0');
	for (char &c : s)
		c = (char)(rng() & 0xFF);
	return s;
}

// n bytes of numbered text lines: well compressible, with repeats near and far.
inline std::string textBytes(size_t n) {
	std::string s;
	for (int line = 0; s.size() < n; ++line)
		s += "line " + std::to_string(line * 7919 % 1000) + " of the test text\n";
	s.resize(n);
	return s;
}

// The whole stream, asked for with one read of its size; "<null>" for a null stream. The stream is
// deleted.
inline std::string drain(Common::SeekableReadStream *s) {
	if (!s)
		return "<null>";
	std::string out((size_t)s->size(), '\0');
	const uint32 got = s->read(&out[0], (uint32)out.size());
	out.resize(got);
	delete s;
	return out;
}

} // namespace ArchiveTestSupport

#endif
