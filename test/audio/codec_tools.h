// Helpers of the decoder tests: a temporary directory, running the independent command-line tools (sox,
// lame, oggenc, oggdec) that make and check the fixtures, and reading what they wrote.
#ifndef TEST_AUDIO_CODEC_TOOLS_H
#define TEST_AUDIO_CODEC_TOOLS_H

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"

namespace CodecTest {

using TestSupport::TempDir;

// True when the program can be found on the PATH.
inline bool haveTool(const char *name) {
	const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
	return system(cmd.c_str()) == 0;
}

// Runs the shell command quietly; true when it succeeded.
inline bool run(const std::string &cmd) {
	return system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Signed 16-bit little-endian samples from raw bytes.
inline std::vector<int16_t> s16le(const std::vector<uint8_t> &bytes) {
	std::vector<int16_t> out(bytes.size() / 2);
	for (size_t i = 0; i < out.size(); ++i)
		out[i] = (int16_t)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
	return out;
}

// Everything the stream delivers, pulled in requests of chunk samples, up to limit samples.
inline std::vector<int16_t> drain(Audio::AudioStream &s, int chunk = 1000, size_t limit = 50000000) {
	std::vector<int16_t> out;
	std::vector<int16_t> buf(chunk);
	while (out.size() < limit) {
		const int want = (int)std::min<size_t>((size_t)chunk, limit - out.size());
		const int n = s.readBuffer(buf.data(), want);
		if (n <= 0)
			break;
		out.insert(out.end(), buf.begin(), buf.begin() + n);
		if (n < want && s.endOfData())
			break;
	}
	return out;
}

// The largest difference between two runs of samples of the same length.
inline int maxDiff(const int16_t *a, const int16_t *b, size_t n) {
	int worst = 0;
	for (size_t i = 0; i < n; ++i) {
		const int d = abs((int)a[i] - (int)b[i]);
		if (d > worst)
			worst = d;
	}
	return worst;
}

} // namespace CodecTest

// The fixtures need these tools (scripts/install-deps.sh installs them); a missing one fails the test.
#define REQUIRE_TOOLS(...)                                                                                   \
	do {                                                                                                     \
		for (const char *tool_ : {__VA_ARGS__})                                                              \
			ASSERT_TRUE(CodecTest::haveTool(tool_)) << tool_ << " is not installed";                         \
	} while (0)

#endif
