// What the video decoder tests share: a fixture with the test system installed on a fake clock, a memory
// stream over a copy of built bytes, a random palette, and the frame buffer read out; and a fixture of a
// Coktel player over a film in memory.
#ifndef TEST_GRAPHICS_VIDEO_DECODER_FIXTURE_H
#define TEST_GRAPHICS_VIDEO_DECODER_FIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include "core/memstream.h"
#include "test/graphics/video/video_test_support.h"
#include "test/support/test_streams.h"
#include "test/support/test_system.h"

namespace VideoTest {

using TestSupport::memoryStream;

inline std::vector<byte> randomPalette(unsigned seed) {
	std::mt19937 rng(seed);
	std::vector<byte> p(768);
	for (byte &v : p)
		v = (byte)rng();
	return p;
}

class DecoderTest : public ::testing::Test {
protected:
	void SetUp() override {
		_sys.install();
		_sys.useFakeClock(1000);
	}
	void TearDown() override { _sys.uninstall(); }

	// The decoder's frame buffer, getWidth() x getHeight() bytes.
	template <class Decoder> std::vector<byte> frameOf(Decoder &decoder) {
		std::vector<byte> f(decoder.getWidth() * decoder.getHeight());
		decoder.copyFrameToBuffer(f.data(), 0, 0, decoder.getWidth());
		return f;
	}

	TestSystem _sys;
};

// A fixture for a player of a Coktel film format (IMD, VMD) reading films held in memory, on an
// installed test system. A sound queue left in the player needs the system for its lock until it is
// freed, so the player is unloaded first.
template <class Player> class CoktelFilmTest : public ::testing::Test {
protected:
	void SetUp() override { _sys.install(); }
	void TearDown() override {
		_player.unload();
		_sys.uninstall();
	}

	bool load(const Bytes &file) { return _player.load(_film.open(file)); }
	std::vector<byte> frame() { return framePicture(_player); }

	TestSystem _sys;
	FilmFile _film;
	Player _player;
};

} // namespace VideoTest

#endif
