// Helpers shared by the decoder tests: a temporary directory, files in and out, running sox and ffmpeg
// as reference tools, and reading a whole audio stream in chunks of a chosen size.
#ifndef TEST_AUDIO_DECODER_TEST_UTIL_H
#define TEST_AUDIO_DECODER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "core/memstream.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_streams.h"

namespace DecoderTest {

using TestSupport::TempDir;

inline bool toolAvailable(const char *versionCommand) {
	return system((std::string(versionCommand) + " > /dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command quietly; true when it succeeded.
inline bool run(const std::string &cmd) {
	return system((cmd + " > /dev/null 2>&1").c_str()) == 0;
}

// Little-endian signed 16-bit samples of a raw file.
inline std::vector<int16> readS16LE(const std::string &path) {
	const std::vector<uint8_t> bytes = TestSupport::readFileBytes(path);
	std::vector<int16> out;
	for (size_t i = 0; i + 1 < bytes.size(); i += 2)
		out.push_back((int16)(bytes[i] | (bytes[i + 1] << 8)));
	return out;
}

// Reads the stream to its end in chunks of chunk samples (a short read ends it).
inline std::vector<int16> readAll(Audio::AudioStream *s, int chunk, size_t limit = 1 << 24) {
	std::vector<int16> out;
	std::vector<int16> buf(chunk + 1);
	while (out.size() < limit) {
		buf[chunk] = 0x5A5A; // the stream must never write past what it was asked for
		const int n = s->readBuffer(buf.data(), chunk);
		EXPECT_GE(n, 0);
		EXPECT_LE(n, chunk);
		EXPECT_EQ(buf[chunk], 0x5A5A);
		if (n <= 0)
			break;
		out.insert(out.end(), buf.begin(), buf.begin() + n);
		if (n < chunk && s->endOfData())
			break;
	}
	return out;
}

using TestSupport::memoryStream;

} // namespace DecoderTest

#endif
