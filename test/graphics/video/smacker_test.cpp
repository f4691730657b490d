// The Smacker reader: files written by the generator of smacker_builder.h (random block runs in every
// block type and full-block mode, codes sent through the cache leaves, palette changes) decoded frame by
// frame and compared with the pictures they were made from and, pixel for pixel, with ffmpeg's decoding;
// line doubling, header checks, the sound of track 0 raw and compressed, and the bit reader and trees.
#include "graphics/video/smacker_decoder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>

#include "core/memstream.h"
#include "test/graphics/video/decoder_fixture.h"
#include "test/graphics/video/smacker_builder.h"
#include "test/support/capture_output.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace VideoTest;

// Codes of a palette chunk that keep 10 entries, copy 5 from entry 20, set one, and keep the rest.
Bytes paletteChangeCodes(const std::vector<byte> &before, std::vector<byte> &after) {
	after = before;
	for (int i = 0; i < 5; ++i)
		memcpy(&after[(10 + i) * 3], &before[(20 + i) * 3], 3);
	after[15 * 3] = 3 << 2;
	after[15 * 3 + 1] = 9 << 2;
	after[15 * 3 + 2] = 14 << 2;
	return Bytes{0x80 | 9, 0x40 | 4, 20, 3, 9, 14, 0xFF, 0x80 | 111};
}

class SmackerTest : public DecoderTest {
protected:
	// A clip of frames made by the generator, with a full palette first and a change at frame 3.
	Bytes makeClip(SmkSpec &spec, std::vector<std::vector<byte>> &pictures,
	               std::vector<std::vector<byte>> &palettes, int count, unsigned seed) {
		SmkFrameGenerator gen(spec.width, spec.height, spec.flags != 0, spec.signature != "SMK2", seed);
		std::vector<byte> pal;
		spec.palettes.assign(count, Bytes());
		spec.palettes[0] = fullPaletteCodes(seed, pal);
		for (int i = 0; i < count; ++i) {
			if (i == 3) {
				std::vector<byte> next;
				spec.palettes[3] = paletteChangeCodes(pal, next);
				pal = next;
			}
			spec.frames.push_back(gen.frame(i == 0));
			pictures.push_back(gen.picture);
			palettes.push_back(pal);
		}
		return buildSmacker(spec);
	}

	std::vector<byte> screenPalette() {
		std::vector<byte> p(768);
		for (int i = 0; i < 256; ++i)
			memcpy(&p[i * 3], _sys.paletteEntry(i), 3);
		return p;
	}

	void checkAgainstFfmpeg(const char *signature, unsigned seed) {
		SmkSpec spec;
		spec.signature = signature;
		spec.width = 64;
		spec.height = 36;
		std::vector<std::vector<byte>> pictures, palettes;
		const Bytes file = makeClip(spec, pictures, palettes, 8, seed);

		Graphics::SmackerDecoder smk(&_mixer);
		ASSERT_TRUE(smk.loadStream(memoryStream(file)));
		std::vector<Bytes> ours;
		for (size_t i = 0; i < pictures.size(); ++i) {
			EXPECT_EQ(i + 1 < pictures.size(), smk.decodeNextFrame());
			const std::vector<byte> f = frameOf(smk);
			EXPECT_EQ(pictures[i], f) << signature << " frame " << i;
			EXPECT_EQ(palettes[i], screenPalette()) << signature << " frame " << i;
			ours.push_back(toRGB(f.data(), f.size(), palettes[i].data()));
		}
		if (!haveFfmpeg())
			GTEST_SKIP() << "ffmpeg is not available";
		const std::string path = _tree.path("clip.smk");
		writeFile(path, file);
		const Bytes theirs = ffmpegFrames(path);
		const size_t frameBytes = 64 * 36 * 3;
		ASSERT_EQ(ours.size() * frameBytes, theirs.size()) << signature;
		for (size_t i = 0; i < ours.size(); ++i)
			EXPECT_TRUE(std::equal(ours[i].begin(), ours[i].end(), theirs.begin() + i * frameBytes))
			    << signature << " frame " << i;
	}

	RecordingMixer _mixer;
	TestSupport::TempDir _tree;
};

TEST_F(SmackerTest, Version2FramesMatchFfmpeg) {
	checkAgainstFfmpeg("SMK2", 3);
}

TEST_F(SmackerTest, Version4FramesWithFullBlockModesMatchFfmpeg) {
	checkAgainstFfmpeg("SMK4", 11);
}

TEST_F(SmackerTest, NonZeroFlagsDoubleEveryLine) {
	SmkSpec spec;
	spec.signature = "SMK4";
	spec.width = 16;
	spec.height = 12;
	spec.flags = 4;
	std::vector<std::vector<byte>> pictures, palettes;
	const Bytes file = makeClip(spec, pictures, palettes, 5, 21);
	Graphics::SmackerDecoder smk(&_mixer);
	ASSERT_TRUE(smk.loadStream(memoryStream(file)));
	EXPECT_EQ(24u, smk.getHeight());
	for (size_t i = 0; i < pictures.size(); ++i) {
		smk.decodeNextFrame();
		EXPECT_EQ(pictures[i], frameOf(smk)) << "frame " << i;
	}
}

TEST_F(SmackerTest, HeaderNumbers) {
	struct Case {
		int32 rate;
		int32 frameRate, frameDelay;
	} cases[] = {
	    {0, 10, 10000}, {-2500, 40, 2500}, {66, 15, 6600}, {(int32)0x80000000, 0, (int32)0x80000000}};
	for (const Case &c : cases) {
		SmkSpec spec;
		spec.rate = c.rate;
		spec.frames.push_back({});
		Graphics::SmackerDecoder smk(&_mixer);
		ASSERT_TRUE(smk.loadStream(memoryStream(buildSmacker(spec)))) << c.rate;
		EXPECT_EQ(c.frameRate, smk.getFrameRate()) << c.rate;
		EXPECT_EQ(c.frameDelay, smk.getFrameDelay()) << c.rate;
		EXPECT_EQ(0, smk.getCurFrame());
		EXPECT_EQ(1u, smk.getFrameCount());
	}
}

TEST_F(SmackerTest, BinkAndBrokenHeadersAreRefused) {
	SmkSpec spec;
	spec.frames.push_back({});
	const Bytes good = buildSmacker(spec);
	Bytes bink = good;
	memcpy(&bink[0], "BIKi", 4);
	Bytes manyFrames = good;
	manyFrames[12] = 0xFF;
	manyFrames[13] = 0xFF;
	Bytes hugeTrees = good;
	hugeTrees[55] = 0x7F;
	Bytes hugePicture = good;
	hugePicture[7] = 0x40;
	hugePicture[11] = 0x40;
	for (const Bytes &b :
	     {bink, manyFrames, hugeTrees, hugePicture, Bytes(good.begin(), good.begin() + 90)}) {
		Graphics::SmackerDecoder smk(&_mixer);
		bool ok = true;
		TestSupport::stderrOf([&] { ok = smk.loadStream(memoryStream(b)); });
		EXPECT_FALSE(ok);
		EXPECT_EQ(-1, smk.getCurFrame());
	}
	// Any other signature is taken.
	Bytes other = good;
	memcpy(&other[0], "ABCD", 4);
	Graphics::SmackerDecoder smk(&_mixer);
	EXPECT_TRUE(smk.loadStream(memoryStream(other)));
}

TEST_F(SmackerTest, SkipBlocksKeepThePictureAndOverlongSoundKeepsTheFrame) {
	// Frame 0 fills everything with colour 5; frame 1 skips every block; frame 2's sound chunk claims
	// more than its frame holds, so its picture (a fill with 6) is not decoded.
	SmkSpec spec;
	spec.width = 8;
	spec.height = 4;
	spec.trackDesc[0] = 0x40000000 | 22050;
	spec.useCache = false;
	spec.frames = {
	    {{kType, 3 | 1 << 2 | 5 << 8, 0}}, {{kType, 2 | 1 << 2, 0}}, {{kType, 3 | 1 << 2 | 6 << 8, 0}}};
	Bytes file = buildSmacker(spec);
	// Frame 2 gets a sound chunk of length 0x100 in front of its picture data.
	Graphics::SmackerDecoder smk(&_mixer);
	ASSERT_TRUE(smk.loadStream(memoryStream(file)));
	smk.decodeNextFrame();
	EXPECT_EQ(std::vector<byte>(32, 5), frameOf(smk));
	smk.decodeNextFrame();
	EXPECT_EQ(std::vector<byte>(32, 5), frameOf(smk));

	SmkSpec bad = spec;
	bad.sound = {Bytes(), Bytes(), Bytes{1, 2, 3, 4}};
	Bytes badFile = buildSmacker(bad);
	// The sound chunk is the first thing of the last frame; make its length overrun the frame.
	const size_t lastFrameStart = badFile.size() - 12;
	ASSERT_EQ(8u, badFile[lastFrameStart]);
	badFile[lastFrameStart + 1] = 0x10;
	Graphics::SmackerDecoder smk2(&_mixer);
	ASSERT_TRUE(smk2.loadStream(memoryStream(badFile)));
	smk2.decodeNextFrame();
	smk2.decodeNextFrame();
	EXPECT_FALSE(smk2.decodeNextFrame());
	EXPECT_EQ(std::vector<byte>(32, 5), frameOf(smk2));
	EXPECT_EQ(3, smk2.getCurFrame());
}

TEST_F(SmackerTest, RawTrackSoundIsQueuedInItsRealFormat) {
	struct Case {
		uint32 desc;
		Bytes data;
		std::vector<int16> expected;
	} cases[] = {
	    {0x40000000 | 11025, {0x80, 0xFF, 0x00, 0x81}, {0, 0x7F00, -0x8000, 0x100}},
	    {0x40000000 | 0x20000000 | 0x10000000 | 22050, {0x34, 0x12, 0x00, 0x80}, {0x1234, -0x8000}},
	};
	for (const Case &c : cases) {
		SmkSpec spec;
		spec.width = 4;
		spec.height = 4;
		spec.trackDesc[0] = c.desc;
		spec.frames = {{{kType, 2, 0}}, {{kType, 2, 0}}};
		spec.sound = {c.data, c.data};
		Graphics::SmackerDecoder smk(&_mixer);
		ASSERT_TRUE(smk.loadStream(memoryStream(buildSmacker(spec))));
		EXPECT_EQ(0, _mixer.playCount);
		smk.decodeNextFrame();
		ASSERT_NE(nullptr, _mixer.stream);
		EXPECT_EQ((int)(c.desc & 0xFFFFFF), _mixer.stream->getRate());
		EXPECT_EQ((c.desc & 0x10000000) != 0, _mixer.stream->isStereo());
		smk.decodeNextFrame();
		std::vector<int16> twice = c.expected;
		twice.insert(twice.end(), c.expected.begin(), c.expected.end());
		EXPECT_EQ(twice, _mixer.drain((int)twice.size()));
		EXPECT_EQ(1, _mixer.playCount);
		smk.closeFile();
		EXPECT_EQ(nullptr, _mixer.stream);
		_mixer.playCount = 0;
	}
}

// A compressed sound chunk: deltas coded with one small tree per channel and byte, start values first.
Bytes compressedSound(bool stereo, bool sixteen, const std::vector<std::vector<int>> &samples) {
	LsbBitWriter w;
	w.put(1, 1);
	w.put(stereo, 1);
	w.put(sixteen, 1);
	const int channels = stereo ? 2 : 1;
	// Per channel the deltas between its samples, which are 32-bit numbers that wrap.
	std::vector<std::vector<int>> deltas(channels);
	for (int c = 0; c < channels; ++c)
		for (size_t i = 1; i < samples[c].size(); ++i)
			deltas[c].push_back((int)(int32)((uint32)samples[c][i] - (uint32)samples[c][i - 1]));
	std::vector<SmallTreeEnc> trees;
	for (int c = 0; c < channels; ++c) {
		std::set<byte> lo, hi;
		for (int d : deltas[c]) {
			lo.insert((byte)d);
			hi.insert((byte)(d >> 8));
		}
		trees.emplace_back(lo);
		if (sixteen)
			trees.emplace_back(hi);
	}
	for (const SmallTreeEnc &t : trees)
		t.write(w);
	for (int c = channels - 1; c >= 0; --c) {
		if (sixteen) {
			w.put((uint32)(samples[c][0] >> 8) & 0xFF, 8);
			w.put((uint32)samples[c][0] & 0xFF, 8);
		} else {
			w.put((uint32)samples[c][0], 8);
		}
	}
	for (size_t i = 0; i < deltas[0].size(); ++i)
		for (int c = 0; c < channels; ++c) {
			const int d = deltas[c][i];
			const SmallTreeEnc &lo = trees[c * (sixteen ? 2 : 1)];
			w.putCode(lo.code.at((byte)d));
			if (sixteen)
				w.putCode(trees[c * 2 + 1].code.at((byte)(d >> 8)));
		}
	return w.finish();
}

TEST_F(SmackerTest, CompressedTrackSoundDecodesItsDeltas) {
	struct Case {
		bool stereo, sixteen;
		std::vector<std::vector<int>> samples; // per channel
		std::vector<int16> expected;           // interleaved, as the queue delivers them
	} cases[] = {
	    // 8-bit values stay unsigned (128 is silence); the running value is clipped only when written.
	    {false, false, {{128, 130, 100, 200}}, {0, 0x200, -0x1C00, 0x4800}},
	    {false,
	     false,
	     {{250, 300, 250, 130, 20, -20, 10}},
	     {0x7A00, 0x7F00, 0x7A00, 0x200, -0x6C00, -0x8000, -0x7600}},
	    // The first start value in the stream is channel 1's.
	    {true, false, {{10, 20}, {200, 190}}, {-0x7600, 0x4800, -0x6C00, 0x3E00}},
	    {true,
	     true,
	     {{1000, -3000, 20000, 30000, 40000, 30000}, {-30000, 0, 300, -20000, -30000, -40000}},
	     {1000, -30000, -3000, 0, 20000, 300, 30000, -20000, 32767, -30000, 30000, -32768}},
	};
	for (const Case &c : cases) {
		SmkSpec spec;
		spec.width = 4;
		spec.height = 4;
		spec.trackDesc[0] =
		    0x80000000 | 0x40000000 | (c.sixteen ? 0x20000000 : 0) | (c.stereo ? 0x10000000 : 0) | 8000;
		spec.frames = {{{kType, 2, 0}}};
		spec.sound = {compressedSound(c.stereo, c.sixteen, c.samples)};
		spec.unpackedSizes = {(uint32)(c.expected.size() * (c.sixteen ? 2 : 1))};
		Graphics::SmackerDecoder smk(&_mixer);
		ASSERT_TRUE(smk.loadStream(memoryStream(buildSmacker(spec))));
		smk.decodeNextFrame();
		ASSERT_NE(nullptr, _mixer.stream);
		EXPECT_EQ(c.expected, _mixer.drain((int)c.expected.size() + 4)) << c.stereo << c.sixteen;
	}
}

// A long run of the largest negative deltas takes the running value past the 32-bit range: it wraps, and
// every sample is still the clipped value.
TEST_F(SmackerTest, TheRunningSoundValueWrapsPastItsRange) {
	const int count = 70000; // more than 2^31 / 32767 deltas
	std::vector<int> samples(count);
	for (int i = 0; i < count; ++i)
		samples[i] = (int)(int32)(uint32)(-32768 - 32767 * (int64)i);
	SmkSpec spec;
	spec.width = 4;
	spec.height = 4;
	spec.trackDesc[0] = 0x80000000 | 0x40000000 | 0x20000000 | 8000;
	spec.frames = {{{kType, 2, 0}}};
	spec.sound = {compressedSound(false, true, {samples})};
	spec.unpackedSizes = {(uint32)count * 2};
	Graphics::SmackerDecoder smk(&_mixer);
	ASSERT_TRUE(smk.loadStream(memoryStream(buildSmacker(spec))));
	smk.decodeNextFrame();
	ASSERT_NE(nullptr, _mixer.stream);
	const std::vector<int16> got = _mixer.drain(count + 4);
	ASSERT_EQ((size_t)count, got.size());
	for (int i = 0; i < count; ++i)
		ASSERT_EQ(samples[i] < -32768 ? -32768 : samples[i] > 32767 ? 32767 : samples[i], got[i]) << i;
	EXPECT_EQ(32767, got[count - 1]);
}

TEST_F(SmackerTest, TrackSoundMatchesFfmpeg) {
	if (!haveFfmpeg())
		GTEST_SKIP() << "ffmpeg is not available";
	struct Case {
		bool compressed, stereo, sixteen;
	} cases[] = {{true, false, false},
	             {true, true, true},
	             {true, false, true},
	             {false, true, true},
	             {false, false, false}};
	for (const Case &c : cases) {
		SmkSpec spec;
		spec.width = 16;
		spec.height = 8;
		spec.trackDesc[0] = (c.compressed ? 0x80000000 : 0) | 0x40000000 | (c.sixteen ? 0x20000000 : 0) |
		                    (c.stereo ? 0x10000000 : 0) | 11025;
		std::mt19937 rng(c.compressed * 4 + c.stereo * 2 + c.sixteen);
		SmkFrameGenerator gen(16, 8, false, false, 9);
		std::vector<byte> pal;
		spec.palettes = {fullPaletteCodes(2, pal)};
		const int channels = c.stereo ? 2 : 1;
		for (int f = 0; f < 4; ++f) {
			spec.frames.push_back(gen.frame(f == 0));
			// A random walk per channel that stays inside the sample range.
			std::vector<std::vector<int>> samples(channels);
			for (int ch = 0; ch < channels; ++ch) {
				int v = c.sixteen ? (int)(rng() % 20000) - 10000 : 100 + (int)(rng() % 50);
				for (int i = 0; i < 40; ++i) {
					samples[ch].push_back(v);
					v += c.sixteen ? (int)(rng() % 2001) - 1000 : (int)(rng() % 7) - 3;
				}
			}
			const uint32 bytes = 40 * channels * (c.sixteen ? 2 : 1);
			if (c.compressed) {
				spec.sound.push_back(compressedSound(c.stereo, c.sixteen, samples));
				spec.unpackedSizes.push_back(bytes);
			} else {
				Bytes raw;
				for (int i = 0; i < 40; ++i)
					for (int ch = 0; ch < channels; ++ch) {
						if (c.sixteen)
							putLE16(raw, (uint32)samples[ch][i] & 0xFFFF);
						else
							raw.push_back((byte)samples[ch][i]);
					}
				spec.sound.push_back(raw);
			}
		}
		const Bytes file = buildSmacker(spec);
		Graphics::SmackerDecoder smk(&_mixer);
		ASSERT_TRUE(smk.loadStream(memoryStream(file)));
		std::vector<int16> ours;
		for (int f = 0; f < 4; ++f) {
			smk.decodeNextFrame();
			const std::vector<int16> got = _mixer.drain();
			ours.insert(ours.end(), got.begin(), got.end());
		}
		const std::string path = _tree.path("sound.smk");
		writeFile(path, file);
		const std::string pcm = TestSupport::runTool("ffmpeg -v error -i '" + path +
		                                             "' -map 0:a -f s16le -acodec pcm_s16le - 2>/dev/null");
		std::vector<int16> theirs(pcm.size() / 2);
		memcpy(theirs.data(), pcm.data(), theirs.size() * 2);
		EXPECT_EQ(4u * 40 * channels, ours.size());
		EXPECT_EQ(theirs, ours) << c.compressed << c.stereo << c.sixteen;
	}
}

TEST_F(SmackerTest, AnEmptyCompressedChunkStillStartsTheSound) {
	SmkSpec spec;
	spec.width = 4;
	spec.height = 4;
	spec.trackDesc[0] = 0x80000000 | 0x40000000 | 8000;
	spec.frames = {{{kType, 2, 0}}};
	spec.sound = {Bytes{0x00, 0x00}};
	spec.unpackedSizes = {100};
	Graphics::SmackerDecoder smk(&_mixer);
	ASSERT_TRUE(smk.loadStream(memoryStream(buildSmacker(spec))));
	smk.decodeNextFrame();
	EXPECT_EQ(1, _mixer.playCount);
	ASSERT_NE(nullptr, _mixer.stream);
	EXPECT_TRUE(_mixer.drain(10).empty());
	// The sound clock now drives the lag.
	_mixer.elapsedMs = 25;
	EXPECT_EQ(10000 - 2500, smk.getAudioLag());
}

TEST_F(SmackerTest, ASoundNeverHandedToTheMixerIsReleasedWithTheFile) {
	SmkSpec spec;
	spec.width = 4;
	spec.height = 4;
	spec.trackDesc[0] = 0x40000000 | 8000;
	spec.frames = {{{kType, 2, 0}}};
	Graphics::SmackerDecoder smk(&_mixer);
	ASSERT_TRUE(smk.loadStream(memoryStream(buildSmacker(spec))));
	smk.decodeNextFrame();
	EXPECT_EQ(0, _mixer.playCount);
	// Reopening closes the first file; the sanitizer build reports the queue if it leaked.
	ASSERT_TRUE(smk.loadStream(memoryStream(buildSmacker(spec))));
	smk.closeFile();
	EXPECT_EQ(0, smk.getAudioLag());
}

TEST(SmackerBlockRun, RunIndices) {
	EXPECT_EQ(1u, Graphics::SmackerDecoder::getBlockRun(0));
	EXPECT_EQ(59u, Graphics::SmackerDecoder::getBlockRun(58));
	EXPECT_EQ(128u, Graphics::SmackerDecoder::getBlockRun(59));
	EXPECT_EQ(2048u, Graphics::SmackerDecoder::getBlockRun(63));
}

TEST(SmackerBitStream, BitsGroupsPeeksAndSkips) {
	const byte data[] = {0xB5, 0x3C};
	Graphics::BitStream bs(data, 2);
	// At eight bits left a group is the current byte, and the next byte becomes current whole.
	EXPECT_EQ(0xB5, bs.peek8());
	EXPECT_EQ(0xB5, bs.getBits8());
	EXPECT_EQ(0, bs.getBit()); // 0x3C: bits 0, 0, 1, 1, 1, 1, 0, 0
	EXPECT_EQ(0, bs.getBit());
	bs.skip(0);
	EXPECT_EQ(1, bs.getBit());
	// At the end of the buffer the peek is the remaining bits with zeros above them.
	EXPECT_EQ(0x07, bs.peek8());
	bs.skip(3);
	EXPECT_EQ(0, bs.getBit());
	// Past the end everything reads as 0.
	EXPECT_EQ(0, bs.getBits8());
	bs.skip(8);
	EXPECT_EQ(0, bs.getBit());

	const byte two[] = {0xF0, 0x0F};
	Graphics::BitStream s2(two, 2);
	s2.skip(3);
	EXPECT_EQ(0xFE, s2.getBits8()); // bits 3..10
	s2.skip(6);
	EXPECT_EQ(0, s2.getBit());
}

TEST(SmackerTrees, SmallTreesOfOneLeafAndOfDepthEight) {
	// A single leaf: every code is that value and consumes nothing.
	LsbBitWriter w;
	w.put(1, 1);
	w.put(0, 1);
	w.put(0x5A, 8);
	w.put(0, 1);
	w.put(0xAAAA, 16);
	Bytes b = w.finish();
	Graphics::BitStream bs(b.data(), (uint32)b.size());
	Graphics::SmallHuffmanTree one(bs);
	EXPECT_EQ(0x5A, one.getCode(bs));
	EXPECT_EQ(0x5A, one.getCode(bs));
	EXPECT_EQ(0, bs.getBit());
	EXPECT_EQ(1, bs.getBit());

	// Leaves at depths 1 to 10 (a chain of right children): codes 0, 10, 110, ...; the deep ones pass the
	// look-ahead and walk bit by bit.
	std::set<byte> vals;
	LsbBitWriter t;
	t.put(1, 1);
	for (int depth = 0; depth < 10; ++depth) {
		t.put(1, 1);
		t.put(0, 1);
		t.put((uint32)(depth + 1), 8);
	}
	t.put(0, 1);
	t.put(99, 8);
	t.put(0, 1);
	for (int k = 10; k >= 0; --k) { // code of leaf k: k ones then a zero (the last leaf: ten ones)
		for (int i = 0; i < k; ++i)
			t.put(1, 1);
		if (k < 10)
			t.put(0, 1);
	}
	Bytes tb = t.finish();
	Graphics::BitStream ts(tb.data(), (uint32)tb.size());
	Graphics::SmallHuffmanTree chain(ts);
	for (int k = 10; k >= 0; --k)
		EXPECT_EQ(k == 10 ? 99 : k + 1, chain.getCode(ts)) << k;
}

TEST(SmackerTrees, BigTreeCacheLeavesFollowTheLastValues) {
	// Leaves 5, 7, 9, 0x100 and the escapes 0xE0, 0xE1, 0xE2 as leaves of their own.
	BigTreeEnc enc(std::set<uint32>{5, 7, 9, 0x100});
	LsbBitWriter w;
	enc.write(w);
	// Decode 9, 7, 5 (cache 5, 7, 9), then slot 1 (7: cache 7, 5, 7), then 7 (no change), then slot 2.
	for (uint32 v : {9u, 7u, 5u})
		enc.emit(w, v, false);
	w.putCode(enc.escapeCode[1]);
	enc.emit(w, 7, false);
	w.putCode(enc.escapeCode[2]);
	w.putCode(enc.escapeCode[0]);
	Bytes b = w.finish();
	Graphics::BitStream bs(b.data(), (uint32)b.size());
	Graphics::BigHuffmanTree tree(bs, (int)enc.allocSize());
	EXPECT_EQ(9u, tree.getCode(bs));
	EXPECT_EQ(7u, tree.getCode(bs));
	EXPECT_EQ(5u, tree.getCode(bs));
	EXPECT_EQ(7u, tree.getCode(bs));
	EXPECT_EQ(7u, tree.getCode(bs));
	EXPECT_EQ(7u, tree.getCode(bs)); // slot 2 held 7
	EXPECT_EQ(7u, tree.getCode(bs));
}

TEST(SmackerTrees, AbsentAndOverfullBigTrees) {
	const byte zero[] = {0xFE, 0xFF};
	Graphics::BitStream bs(zero, 2);
	Graphics::BigHuffmanTree absent(bs, 1 << 30);
	EXPECT_EQ(0u, absent.getCode(bs));
	absent.reset();
	EXPECT_EQ(0u, absent.getCode(bs));
	EXPECT_EQ(1, bs.getBit()); // only the absence bit was read

	// A tree description of all ones (inner nodes only) and a capacity that is too small: both stop
	// inside their bounds and decode to 0.
	std::vector<byte> ones(64, 0xFF);
	for (int capacity : {0, 8, 1 << 30}) {
		Graphics::BitStream s(ones.data(), (uint32)ones.size());
		Graphics::BigHuffmanTree t(s, capacity);
		t.reset();
		t.getCode(s);
	}
}

} // namespace
