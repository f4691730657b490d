// The sound slices of VMD films through a recording mixer: 8-bit samples, 16-bit DPCM in mono and
// stereo, 16-bit ADPCM, several slices under a mask with silent ones, silence, and the kinds that
// switch the sound off or are unknown; each against a reference decoder written from the format.
#include "graphics/video/coktel_vmd.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "core/memstream.h"
#include "test/graphics/video/vmd_builder.h"
#include "test/support/capture_output.h"

namespace {

using namespace VideoTest;
using Graphics::CoktelVideo;
using Graphics::PaletteLUT;
using Graphics::Vmd;
using TestSupport::stderrOf;

// The sound tests' film: 1000 Hz, the given slice size and count, frames of the given parts.
class VmdSoundTest : public VmdTest {
protected:
	static Header soundHeader(int16 sliceSize, int16 slicesCount, uint16 soundFlags = 0) {
		Header h;
		h.w = 1;
		h.h = 1;
		h.freq = 1000;
		h.sliceSize = sliceSize;
		h.slicesCount = slicesCount;
		h.soundFlags = soundFlags;
		return h;
	}
	bool loadSound(int16 sliceSize, int16 slicesCount, uint16 soundFlags, const Frames &frames) {
		if (!load(vmdFilm(soundHeader(sliceSize, slicesCount, soundFlags), frames)))
			return false;
		_player.enableSound(_mixer);
		return true;
	}
	void playAll() {
		while (_player.getCurrentFrame() < _player.getFramesCount())
			_player.nextFrame();
	}

	RecordingMixer _mixer;
};

// The reference decoders, written from the format's description.
std::vector<int16> dpcmReference(std::vector<int32> values, const Bytes &codes) {
	auto entry = [](int k) -> int32 {
		if (k == 0)
			return 0;
		if (k == 1)
			return 8;
		if (k <= 33)
			return 16 * (k - 1);
		if (k <= 97)
			return 520 + 8 * (k - 34);
		if (k <= 113)
			return 1088 + 64 * (k - 98);
		if (k <= 121)
			return 2304 + 256 * (k - 114);
		const int32 last[] = {5120, 6144, 7168, 8192, 12288, 16384};
		return last[k - 122];
	};
	std::vector<int16> out(values.begin(), values.end());
	for (size_t i = 0; i < codes.size(); ++i) {
		int32 &v = values[i % values.size()];
		v += (codes[i] & 0x80) ? -entry(codes[i] & 0x7F) : entry(codes[i]);
		v = std::min(32767, std::max(-32768, v));
		out.push_back((int16)v);
	}
	return out;
}

std::vector<int16> adpcmReference(int32 sample, int index, const Bytes &codes) {
	static const int steps[89] = {
	    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
	    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
	    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
	    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
	    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
	    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
	static const int moves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
	index = std::min(88, std::max(0, index));
	std::vector<int16> out;
	for (byte b : codes) {
		for (int code : {b >> 4, b & 15}) {
			const int step = steps[index];
			int diff = step / 8 + ((code & 4) ? step : 0) + ((code & 2) ? step / 2 : 0) +
			           ((code & 1) ? step / 4 : 0);
			sample += (code & 8) ? -diff : diff;
			sample = std::min(32767, std::max(-32768, sample));
			out.push_back((int16)sample);
			index = std::min(88, std::max(0, index + moves[code & 7]));
		}
	}
	return out;
}

TEST_F(VmdSoundTest, EightBitSlicesAndSilence) {
	const Frames frames = {{sound(1, {0x80, 0x81, 0x7F, 0xFF})}, {sound(3, {})}, {sound(1, {0x00, 0x90})}};
	ASSERT_TRUE(loadSound(4, 1, 0, frames));
	_player.nextFrame();
	EXPECT_EQ(_mixer.playCount, 1);
	EXPECT_TRUE(_player.isSoundPlaying());
	_player.nextFrame();
	EXPECT_EQ(_mixer.drain(), (std::vector<int16>{0, 256, -256, 127 * 256, 0, 0, 0, 0}));
	_player.nextFrame();
	EXPECT_FALSE(_player.isSoundPlaying()); // finished and stopped on the last frame

	// Seeking back to the start prepares a new queue: the film plays again with sound.
	_player.seekFrame(0);
	_player.nextFrame();
	EXPECT_EQ(_mixer.playCount, 2);
	EXPECT_EQ(_mixer.drain(), (std::vector<int16>{0, 256, -256, 127 * 256}));
}

TEST_F(VmdSoundTest, DpcmSlices) {
	Bytes mono;
	putLE16(mono, 16384);
	for (byte c : {0x05, 0x85, 0x7F, 0x7F, 0xFF, 0x00, 0x21})
		mono.push_back(c);
	ASSERT_TRUE(loadSound(-7, 1, 0, {{sound(1, mono)}, {typed(0)}}));
	_player.nextFrame();
	const std::vector<int16> want = dpcmReference({16384}, Bytes(mono.begin() + 2, mono.end()));
	EXPECT_EQ(want[1], 16384 + 64);
	EXPECT_EQ(want[2], 16384);
	EXPECT_EQ(want[4], 32767);
	EXPECT_EQ(_mixer.drain(), want);

	// Stereo: two start values, codes alternating between the channels.
	Bytes stereo;
	putLE16(stereo, (uint16)-1000);
	putLE16(stereo, 2000);
	for (byte c : {0x10, 0x90, 0x7F, 0xFF, 0x01, 0x81})
		stereo.push_back(c);
	ASSERT_TRUE(loadSound(-3, 1, 0x200, {{sound(1, stereo)}, {typed(0)}}));
	_player.nextFrame();
	EXPECT_EQ(_mixer.drain(), dpcmReference({-1000, 2000}, Bytes(stereo.begin() + 4, stereo.end())));

	// A slice cut short by the end of the file is not queued.
	Part cut = sound(1, mono);
	cut.size = 10000;
	ASSERT_TRUE(loadSound(-7, 1, 0, {{cut}, {typed(0)}}));
	_player.nextFrame();
	EXPECT_EQ(_mixer.playCount, 3);
	EXPECT_EQ(_mixer.drain(), std::vector<int16>());
}

TEST_F(VmdSoundTest, AdpcmSlices) {
	Bytes slice;
	putLE16(slice, (uint16)-200);
	slice.push_back(100); // used as 88
	Bytes codes;
	for (int i = 0; i < 1000; ++i)
		codes.push_back((byte)(i * 37 + 11));
	append(slice, codes);
	ASSERT_TRUE(loadSound(-2000, 1, 0x10, {{sound(1, slice)}, {typed(0)}}));
	_player.nextFrame();
	const std::vector<int16> got = _mixer.drain();
	EXPECT_EQ(got.size(), 2000u);
	EXPECT_EQ(got, adpcmReference(-200, 100, codes));
	EXPECT_EQ(Vmd::_tableADPCM[88], 32767);
	EXPECT_EQ(Vmd::_tableADPCM[89], 0);
}

TEST_F(VmdSoundTest, MaskedSlices) {
	// Ten slices of 2 bytes: nine evaluated by the mask. Slices 1 and 3 are silent; the 7 filled ones share
	// the 3 bytes beyond their nominal size (one more byte each when the division leaves nothing).
	Bytes part;
	putLE32(part, 0x0A);
	Bytes expect;
	byte v = 0x81;
	for (int i = 0; i < 9; ++i) {
		if (i == 1 || i == 3) {
			expect.insert(expect.end(), 2, 0x80);
			continue;
		}
		for (int k = 0; k < 2; ++k) {
			part.push_back(v);
			expect.push_back(v++);
		}
	}
	part.insert(part.end(), 3, 0x80); // left over: 3 / 7 is 0, so read by no slice
	ASSERT_TRUE(loadSound(2, 10, 0, {{sound(2, part)}, {typed(0)}}));
	_player.nextFrame();
	std::vector<int16> want;
	for (byte b : expect)
		want.push_back((int16)((b - 128) * 256));
	EXPECT_EQ(_mixer.drain(), want);

	// Every bit set: the nine slices are silent.
	Bytes silent;
	putLE32(silent, 0x1FF);
	ASSERT_TRUE(loadSound(2, 10, 0, {{sound(2, silent)}, {typed(0)}}));
	_player.nextFrame();
	EXPECT_EQ(_mixer.drain(), std::vector<int16>(18, 0));

	// Mask 0: nine filled slices share what is left after nine data sizes equally.
	Bytes even;
	putLE32(even, 0);
	for (int i = 0; i < 27; ++i)
		even.push_back((byte)(0x80 + i));
	ASSERT_TRUE(loadSound(2, 10, 0, {{sound(2, even)}, {typed(0)}}));
	_player.nextFrame();
	want.clear();
	for (int i = 0; i < 27; ++i)
		want.push_back((int16)(i * 256));
	EXPECT_EQ(_mixer.drain(), want);
}

TEST_F(VmdSoundTest, KindsThatSwitchOffOrAreUnknown) {
	std::string err;
	ASSERT_TRUE(loadSound(2, 1, 0, {{sound(7, {1, 2})}, {sound(4, {1, 2, 3})}, {sound(1, {0x90, 0x90})}}));
	err = stderrOf([&] { _player.nextFrame(); });
	EXPECT_NE(err.find("Vmd::processFrame(): Unknown sound type 7"), std::string::npos) << err;
	EXPECT_EQ(_mixer.playCount, 0);
	err = stderrOf([&] { _player.nextFrame(); });
	EXPECT_NE(err.find("Vmd::processFrame(): TODO: Addy 5 sound type 4 (3)"), std::string::npos) << err;
	_player.nextFrame();
	EXPECT_EQ(_mixer.playCount, 0);
	EXPECT_FALSE(_player.isSoundPlaying());

	// Without sound enabled the slices are passed over; the pictures after them are still drawn.
	ASSERT_TRUE(load(vmdFilm(soundHeader(2, 1), {{sound(1, {1, 2}), picture(0, 0, 0, 0, typeAnd(2, {6}))}})));
	_player.nextFrame();
	EXPECT_EQ(_mixer.playCount, 0);
	EXPECT_EQ(frame(), std::vector<byte>{6});
}

} // End of anonymous namespace
