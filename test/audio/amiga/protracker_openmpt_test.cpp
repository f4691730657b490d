// The Protracker player against an independent one: openmpt123 renders the same byte-built module
// (notes, a speed change, a pattern break, a pattern loop, a position jump) and both renders must
// start every note within one tick of each other and play it at the same pitch within a few cents.
// The players resample differently, so only timing and pitch are compared.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "audio/amiga/protracker.h"
#include "core/memstream.h"
#include "test/audio/amiga/mod_builder.h"
#include "test/audio/codec_tools.h"
#include "test/support/test_system.h"

namespace {

const int kRate = 44100;
const int kTick = kRate / 50;

struct Onset {
	size_t start, end; // first loud sample, first sample of the following silence
};

// Notes as runs of sound between runs of near-silence at least a tick long.
std::vector<Onset> notesOf(const std::vector<int16_t> &s) {
	std::vector<Onset> notes;
	const int threshold = 300;
	size_t quiet = kTick, i = 0;
	bool inNote = false;
	for (; i < s.size(); ++i) {
		const bool loud = abs(s[i]) > threshold;
		if (loud) {
			if (!inNote && quiet >= (size_t)kTick / 2) {
				notes.push_back({i, s.size()});
				inNote = true;
			}
			quiet = 0;
		} else if (++quiet == (size_t)kTick / 2 && inNote) {
			notes.back().end = i + 1 - quiet;
			inNote = false;
		}
	}
	return notes;
}

// Frequency from the first and last rising zero crossings inside the run (interpolated).
double pitchOf(const std::vector<int16_t> &s, const Onset &n) {
	double first = -1, last = -1;
	int cycles = -1;
	const size_t from = n.start + kTick, to = n.end > (size_t)kTick ? n.end - kTick : n.end;
	for (size_t i = from + 1; i < to; ++i) {
		if (s[i - 1] < 0 && s[i] >= 0) {
			const double t = (double)(i - 1) + (double)-s[i - 1] / (double)(s[i] - s[i - 1]);
			if (first < 0)
				first = t;
			last = t;
			++cycles;
		}
	}
	return cycles > 0 ? cycles * (double)kRate / (last - first) : 0.0;
}

TEST(ProtrackerOpenmpt, NoteTimesAndPitchesAgree) {
	REQUIRE_TOOLS("openmpt123");
	TestSystem system;
	system.install();

	TestSupport::ModBuilder mod;
	// A looped square wave of 32 bytes: 3546895 / (32 * period) Hz.
	mod.samples[0].name = "square";
	mod.samples[0].data.assign(32, 0);
	for (int i = 0; i < 32; ++i)
		mod.samples[0].data[i] = i < 16 ? 100 : -100;
	mod.samples[0].repeatStartWords = 0;
	mod.samples[0].repeatLengthWords = 16;
	mod.samples[0].volume = 64;
	mod.orders = {0, 1};
	mod.songLength = 2;
	mod.cell(0, 0, 0, 1, 428, 0);
	mod.cell(0, 6, 0, 0, 0, 0xC00);
	mod.cell(0, 8, 0, 1, 285, 0);
	mod.cell(0, 14, 0, 0, 0, 0xC00);
	mod.cell(0, 16, 0, 1, 254, 0xF03); // speed 3 from here
	mod.cell(0, 24, 0, 0, 0, 0xC00);
	mod.cell(0, 26, 0, 0, 0, 0xD08); // to row 8 of the next position
	mod.cell(1, 8, 0, 1, 214, 0xE60);
	mod.cell(1, 11, 0, 0, 0, 0xC00);
	mod.cell(1, 12, 0, 0, 0, 0xE61); // rows 8 to 12 twice
	mod.cell(1, 14, 0, 1, 320, 0);
	mod.cell(1, 22, 0, 0, 0, 0xC00);
	mod.cell(1, 24, 0, 0, 0, 0xB00); // back to the start: the song's end for openmpt123
	const std::vector<uint8_t> bytes = mod.build();

	CodecTest::TempDir dir;
	const std::string modPath = dir.path("song.mod");
	TestSupport::writeFile(modPath, bytes);
	ASSERT_TRUE(CodecTest::run("openmpt123 --quiet --force --render --output-type wav --samplerate 44100 "
	                           "--channels 1 --no-float --repeat 0 --end-time 0 '" +
	                           modPath + "'"));
	std::vector<uint8_t> wav = TestSupport::readFileBytes(modPath + ".wav");
	ASSERT_GT(wav.size(), 44u);
	// The sample data follow the "data" chunk header.
	size_t data = 12;
	while (data + 8 <= wav.size() && memcmp(&wav[data], "data", 4) != 0)
		data += 8 + (wav[data + 4] | wav[data + 5] << 8 | wav[data + 6] << 16 | (size_t)wav[data + 7] << 24);
	ASSERT_LT(data + 8, wav.size());
	const std::vector<int16_t> theirs =
	    CodecTest::s16le(std::vector<uint8_t>(wav.begin() + data + 8, wav.end()));

	Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
	Audio::AudioStream *player = Audio::makeProtrackerStream(&stream, 0, kRate, false);
	ASSERT_NE(player, nullptr);
	std::vector<int16_t> ours(theirs.size());
	player->readBuffer(ours.data(), (int)ours.size());
	delete player;

	const std::vector<Onset> a = notesOf(ours), b = notesOf(theirs);
	// Ours loops on into the seventh note (the song's start again); openmpt123 stops at the jump.
	ASSERT_GE(a.size(), 6u);
	ASSERT_EQ(b.size(), 6u);
	// Rows of 6 ticks, then of 3 ticks: the notes start at these ticks.
	const int ticks[6] = {0, 48, 96, 96 + 33, 96 + 33 + 15, 96 + 33 + 15 + 18};
	const int periods[6] = {428, 285, 254, 214, 214, 320};
	for (size_t i = 0; i < b.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_NEAR((double)a[i].start, (double)ticks[i] * kTick, 2.0);
		EXPECT_NEAR((double)a[i].start, (double)b[i].start, kTick);
		const double expected = 3546895.0 / (32.0 * periods[i]);
		const double ourPitch = pitchOf(ours, a[i]), theirPitch = pitchOf(theirs, b[i]);
		EXPECT_NEAR(1200.0 * log2(ourPitch / expected), 0.0, 3.0);
		EXPECT_NEAR(1200.0 * log2(ourPitch / theirPitch), 0.0, 5.0);
	}
	system.uninstall();
}

} // namespace
