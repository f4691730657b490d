// MaxTrax files built byte by byte: note periods and octaves, note lengths and the envelope, voice
// allocation, the sustain pedal, pitch bends, controllers, tempo changes, repeat points, sound effects
// and broken files.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <vector>

#include "audio/amiga/maxtrax.h"
#include "core/memstream.h"
#include "test/audio/amiga/amiga_test_util.h"
#include "test/support/byte_writers.h"
#include "test/support/test_system.h"

namespace {

using TestSupport::putBE16;
using TestSupport::putBE32;

typedef std::vector<uint8_t> Bytes;

class TestMaxTrax : public AmigaTest::Driven<Audio::MaxTrax> {
public:
	explicit TestMaxTrax(uint16 scoreLimit = 128) : Driven(44100, false, 50, scoreLimit) {}
	using MaxTrax::_channels;
	using MaxTrax::_fileTempo;
	using MaxTrax::_nextEvent;
	using MaxTrax::_patches;
	using MaxTrax::_scoreCount;
	using MaxTrax::_scoreIndex;
	using MaxTrax::_scores;
	using MaxTrax::_tickUnit;
	using MaxTrax::_voices;
	using MaxTrax::controlCh;
	using Paula::_voice;
};

struct Ev {
	int command, parameter, startTime, data;
};

struct Sample {
	int patch = 0, tune = 0, volume = 0x8000, octaves = 1;
	uint32_t attack = 0, sustain = 64;
	std::vector<std::pair<int, int>> attackPoints, releasePoints;
};

struct MxBuilder {
	int tempo = 120, flags = 0;
	std::vector<std::vector<Ev>> scores;
	std::vector<Sample> samples;

	Bytes build() const {
		Bytes b = {'M', 'X', 'T', 'X'};
		putBE16(b, tempo);
		putBE16(b, flags);
		if (flags & 0x8000)
			b.insert(b.end(), 256, 0);
		putBE16(b, (int)scores.size());
		for (const std::vector<Ev> &s : scores) {
			putBE32(b, (uint32_t)s.size());
			for (const Ev &e : s) {
				b.push_back((uint8_t)e.command);
				b.push_back((uint8_t)e.parameter);
				putBE16(b, e.startTime);
				putBE16(b, e.data);
			}
		}
		putBE16(b, (int)samples.size());
		for (const Sample &s : samples) {
			putBE16(b, s.patch);
			putBE16(b, s.tune);
			putBE16(b, s.volume);
			putBE16(b, s.octaves);
			putBE32(b, s.attack);
			putBE32(b, s.sustain);
			putBE16(b, (int)s.attackPoints.size());
			putBE16(b, (int)s.releasePoints.size());
			for (const auto &p : s.attackPoints) {
				putBE16(b, p.first);
				putBE16(b, p.second);
			}
			for (const auto &p : s.releasePoints) {
				putBE16(b, p.first);
				putBE16(b, p.second);
			}
			const uint32_t size = (s.attack + s.sustain) * ((1u << s.octaves) - 1);
			for (uint32_t i = 0; i < size; ++i)
				b.push_back((uint8_t)(i * 7));
		}
		return b;
	}
};

// Event helpers: a note on channel ch, a controller, a special event.
Ev note(int n, int ch, int length, int start = 0, int velocity = 0x70) {
	return Ev{n, ch | velocity, start, length};
}
Ev control(int ch, int controller, int value, int start = 0) {
	return Ev{0xB0, ch, start, controller << 8 | value};
}
Ev special(int kind, int value, int start = 0) {
	return Ev{0xA0, 0, start, kind << 8 | value};
}
const Ev kEnd = {0xFF, 0, 0, 0};

// The period 2 ^ (x / 65536) that a note's logarithm gives.
int periodOf(int note, int octave) {
	const int32_t x = 900471 - (note * 16384) / 3 - octave * 65536;
	return (int)lround(pow(2.0, x / 65536.0));
}

class MaxTraxTest : public testing::Test {
protected:
	void SetUp() override { _system.install(); }
	void TearDown() override { _system.uninstall(); }

	bool load(TestMaxTrax &p, const MxBuilder &b, bool scores = true, bool samples = true) {
		_file = b.build();
		Common::MemoryReadStream s(_file.data(), (uint32)_file.size());
		return p.load(s, scores, samples);
	}
	// Loads a file of the one sample and a score of the one note, and starts the score.
	void playOneNote(TestMaxTrax &p, const Sample &sample, const Ev &noteEvent) {
		MxBuilder b;
		b.samples = {sample};
		b.scores = {{noteEvent, kEnd}};
		ASSERT_TRUE(load(p, b));
		ASSERT_TRUE(p.playSong(0));
	}

	Bytes _file;
	TestSystem _system;
};

TEST_F(MaxTraxTest, NotePeriodsAndOctaves) {
	struct Case {
		int note, octave;
	};
	// Octave 0 for notes from 57 up; lower notes take higher octaves, up to the patch's last.
	const Case cases[] = {{60, 0}, {72, 0}, {57, 0}, {56, 1}, {45, 1}, {44, 2}, {20, 2}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.note);
		MxBuilder b;
		Sample s;
		s.octaves = 3;
		s.sustain = 32;
		b.samples = {s};
		b.scores = {{note(c.note, 0, 1000), kEnd}};
		TestMaxTrax p;
		ASSERT_TRUE(load(p, b));
		ASSERT_TRUE(p.playSong(0));
		p.tick();
		EXPECT_EQ(p._voices[0].octave, c.octave);
		EXPECT_NEAR(p._voice[0].period, periodOf(c.note, c.octave), 1);
		// Octave n's sample: after 32 * (2^n - 1) bytes, 32 * 2^n bytes long, looping.
		const int8 *data = p._patches[0].samples + 32 * ((1 << c.octave) - 1);
		EXPECT_EQ(p._voice[0].data, data);
		EXPECT_EQ(p._voice[0].length, 32u << c.octave);
		EXPECT_EQ(p._voice[0].dataRepeat, data);
		EXPECT_EQ(p._voice[0].volume, 64);
	}
	EXPECT_EQ(periodOf(60, 0), 428);
	EXPECT_EQ(periodOf(72, 0), 214);
}

TEST_F(MaxTraxTest, NoteLengthFollowsTheScoreClock) {
	Sample s;
	s.attack = 16;
	s.sustain = 48;
	// 100 score units at 120 beats a minute and 50 ticks a second (7.68 units a tick): 13 ticks.
	TestMaxTrax p;
	ASSERT_NO_FATAL_FAILURE(playOneNote(p, s, note(60, 0, 100)));
	EXPECT_EQ(p._tickUnit, 1966);
	std::vector<int> volumes;
	for (int t = 0; t < 15; ++t) {
		p.tick();
		volumes.push_back(p._voice[0].volume);
	}
	EXPECT_EQ(volumes, (std::vector<int>{64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 0, 0}));
	EXPECT_EQ(p._voices[0].channel, nullptr);
	// Attack first (16 bytes), then the sustain part loops.
	EXPECT_EQ(p._scoreIndex, -1);
}

TEST_F(MaxTraxTest, AttackAndReleaseEnvelope) {
	Sample s;
	// Attack: to full in 40 ms (two ticks); release: to 0 in 40 ms.
	s.attackPoints = {{40, 0x8000}};
	s.releasePoints = {{40, 0}};
	TestMaxTrax p;
	ASSERT_NO_FATAL_FAILURE(playOneNote(p, s, note(60, 0, 40)));
	std::vector<int> volumes, statuses;
	for (int t = 0; t < 10; ++t) {
		p.tick();
		volumes.push_back(p._voice[0].volume);
		statuses.push_back(p._voices[0].status);
	}
	// Each tick adds half the way (volume scale 64, capped at 64 by Paula when mixed).
	EXPECT_EQ(volumes[0], 32);
	EXPECT_EQ(volumes[1], 64);
	EXPECT_EQ(statuses[1], TestMaxTrax::kStatusSustain);
	EXPECT_EQ(statuses[5], TestMaxTrax::kStatusDecay);
	EXPECT_EQ(statuses.back(), TestMaxTrax::kStatusFree);
	EXPECT_EQ(volumes.back(), 0);
}

TEST_F(MaxTraxTest, SampleWithoutSustainEndsWithItsAttack) {
	Sample s;
	s.attack = 32;
	s.sustain = 0;
	TestMaxTrax p;
	ASSERT_NO_FATAL_FAILURE(playOneNote(p, s, note(60, 0, 5000)));
	p.ticks(3);
	EXPECT_EQ(p._voice[0].dataRepeat, nullptr);
	EXPECT_EQ(p._voices[0].status, TestMaxTrax::kStatusSustain);
	// Paula reports the end of the attack; the note ends on the next tick and is released.
	p._voice[0].dmaCount = 1;
	p.tick();
	EXPECT_EQ(p._voices[0].stopTime, 0);
	p.ticks(3);
	EXPECT_EQ(p._voices[0].channel, nullptr);
}

TEST_F(MaxTraxTest, VoicesForSoundEffectsAndScoreNotes) {
	MxBuilder b;
	b.samples = {Sample()};
	b.scores = {{note(60, 0, 1000), kEnd}};
	TestMaxTrax p;
	ASSERT_TRUE(load(p, b));
	// Four effects take all four voices, alternating sides as each side fills.
	std::vector<int> voices;
	for (int i = 0; i < 4; ++i)
		voices.push_back(p.playNote(60, 0, 1000, 100, i & 1));
	std::sort(voices.begin(), voices.end());
	EXPECT_EQ(voices, (std::vector<int>{0, 1, 2, 3}));
	// A fifth effect takes over a voice of its side (same priority); a patch without samples plays not.
	EXPECT_GE(p.playNote(60, 0, 1000, 100, false), 0);
	EXPECT_EQ(p.playNote(60, 7, 1000, 100, false), -1);
	// stopMusic keeps the effects.
	p.stopMusic();
	for (int v = 0; v < 4; ++v)
		EXPECT_NE(p._voices[v].channel, nullptr);
}

TEST_F(MaxTraxTest, SoundEffectLastsItsDurationAtAnyTempo) {
	for (int tempo : {30, 240}) {
		SCOPED_TRACE(tempo);
		MxBuilder b;
		b.tempo = tempo;
		b.samples = {Sample()};
		b.scores = {{kEnd}};
		TestMaxTrax p;
		ASSERT_TRUE(load(p, b));
		const int v = p.playNote(60, 0, 1000, 100, false);
		ASSERT_GE(v, 0);
		EXPECT_FALSE(p.endOfData());
		int ticks = 0;
		while (p._voices[v].status >= TestMaxTrax::kStatusSustain && ticks < 200) {
			p.tick();
			++ticks;
		}
		EXPECT_EQ(ticks, 50); // 1000 ms at 50 ticks a second
	}
}

TEST_F(MaxTraxTest, ScoreNoteFindsNoVoiceBehindEffects) {
	MxBuilder b;
	b.samples = {Sample()};
	b.scores = {{note(60, 0, 1000, 1), kEnd}};
	TestMaxTrax p;
	ASSERT_TRUE(load(p, b));
	// playSong resets the voices, so the effects start after it.
	ASSERT_TRUE(p.playSong(0));
	for (int i = 0; i < 4; ++i)
		ASSERT_GE(p.playNote(60, 0, 5000, 100, i & 1), 0);
	p.ticks(3);
	for (int v = 0; v < 4; ++v)
		EXPECT_EQ(p._voices[v].channel, &p._channels[TestMaxTrax::kSfxChannel]);
}

TEST_F(MaxTraxTest, SustainPedalHoldsTheNote) {
	MxBuilder b;
	b.samples = {Sample()};
	b.scores = {{control(0, 64, 127), note(60, 0, 20), control(0, 64, 0, 100), kEnd}};
	TestMaxTrax p;
	ASSERT_TRUE(load(p, b));
	ASSERT_TRUE(p.playSong(0));
	p.ticks(10);
	EXPECT_TRUE(p._voices[0].releasePending);
	EXPECT_EQ(p._voice[0].volume, 64);
	p.ticks(5); // the pedal goes up at 100 units (tick 14)
	EXPECT_EQ(p._voices[0].channel, nullptr);
}

TEST_F(MaxTraxTest, PitchBendAndControllers) {
	struct Case {
		const char *name;
		std::vector<Ev> events;
		double semitones; // the note's pitch against its unbent one
		int volume;
	};
	const Case cases[] = {
	    {"bend up, range 2", {control(0, 6, 2), Ev{0xE0, 0, 0, 0x7F7F}, note(60, 0, 500)}, 511 / 256.0, 64},
	    {"bend down, range 2", {control(0, 6, 2), Ev{0xE0, 0, 0, 0}, note(60, 0, 500)}, -2, 64},
	    {"range 2 ignored off RPN 0",
	     {control(0, 101, 1), control(0, 6, 2), Ev{0xE0, 0, 0, 0}, note(60, 0, 500)},
	     -24,
	     64},
	    {"volume 63 halves", {control(0, 7, 63), note(60, 0, 500)}, 0, 32},
	    {"volume 0 silences", {control(0, 7, 0), note(60, 0, 500)}, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MxBuilder b;
		b.samples = {Sample()};
		std::vector<Ev> events = c.events;
		events.push_back(kEnd);
		b.scores = {events};
		TestMaxTrax p;
		ASSERT_TRUE(load(p, b));
		ASSERT_TRUE(p.playSong(0));
		p.ticks(2);
		// Note 60 is 427.6 before rounding.
		const double expected = 427.6 / pow(2.0, c.semitones / 12);
		EXPECT_NEAR(p._voice[0].period, expected, 1.0);
		EXPECT_EQ(p._voice[0].volume, c.volume);
	}
}

TEST_F(MaxTraxTest, PanControllerPicksTheSide) {
	struct Case {
		int channel, pan;
		bool right;
	};
	const Case cases[] = {{0, 100, true}, {0, 64, false}, {1, 64, true}, {1, 10, false}};
	for (const Case &c : cases) {
		TestMaxTrax p;
		p.controlCh(p._channels[c.channel], 10, (uint8_t)c.pan);
		EXPECT_EQ((p._channels[c.channel].flags & TestMaxTrax::kFlagRightSide) != 0, c.right) << c.channel;
	}
}

TEST_F(MaxTraxTest, LegatoSlidesWithoutRestart) {
	MxBuilder b;
	b.samples = {Sample()};
	// Mono and portamento on channel 0, 100 ms slide; note 60, then 72 while it sounds.
	b.scores = {{control(0, 126, 0), control(0, 65, 127), control(0, 5, 0), control(0, 37, 100),
	             note(60, 0, 2000), note(72, 0, 2000, 20), kEnd}};
	TestMaxTrax p;
	ASSERT_TRUE(load(p, b));
	ASSERT_TRUE(p.playSong(0));
	p.ticks(2);
	EXPECT_EQ(p._voice[0].period, 428);
	const int8 *data = p._voice[0].data;
	// The second note comes on tick 3; after 40 of the 100 ms the pitch is 4.8 semitones up.
	p.ticks(2);
	EXPECT_TRUE(p._voices[0].sliding);
	EXPECT_NEAR(p._voice[0].period, 428 / pow(2.0, 4.8 / 12), 1.5);
	EXPECT_EQ(p._voice[0].data, data);
	p.ticks(5); // 100 ms = 5 ticks
	EXPECT_FALSE(p._voices[0].sliding);
	EXPECT_EQ(p._voice[0].period, 214);
}

TEST_F(MaxTraxTest, TempoEventsAndRepeats) {
	static int signals;
	signals = 0;
	struct Case {
		const char *name;
		std::vector<Ev> events;
		int signals;
	};
	const Case cases[] = {
	    {"repeat count 1 plays twice", {special(2, 1), special(1, 5), special(3, 0), kEnd}, 2},
	    {"repeat count 0 plays once", {special(2, 0), special(1, 5), special(3, 0), kEnd}, 1},
	    {"nested", {special(2, 1), special(2, 2), special(1, 5), special(3, 0), special(3, 0), kEnd}, 6},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MxBuilder b;
		b.scores = {c.events};
		TestMaxTrax p;
		ASSERT_TRUE(load(p, b));
		p.setSignalCallback([](int v) { signals += v == 5; });
		signals = 0;
		ASSERT_TRUE(p.playSong(0));
		p.tick();
		EXPECT_EQ(signals, c.signals);
		EXPECT_EQ(p._scoreIndex, -1);
	}

	// A tempo event with a fade length below the tick unit takes effect at once; a longer one fades.
	MxBuilder b;
	b.scores = {{Ev{0x80, 240, 0, 0}, Ev{0x80, 60, 10, 400}, Ev{0, 0, 5000, 0}, kEnd}};
	TestMaxTrax p;
	ASSERT_TRUE(load(p, b));
	ASSERT_TRUE(p.playSong(0));
	p.tick();
	EXPECT_EQ(p._tickUnit, (240 * 16 << 8) / 250);
	int last = p._tickUnit;
	p.ticks(3); // the second tempo event starts a fade down to 60 beats a minute
	EXPECT_LT(p._tickUnit, last);
	p.ticks(200);
	EXPECT_EQ(p._tickUnit, (60 * 16 << 8) / 250);
}

TEST_F(MaxTraxTest, LoopAndAdvance) {
	MxBuilder b;
	b.scores = {{special(0, 0, 10), Ev{0xC0, 0, 10, 3}, special(0, 0, 10), kEnd}};
	TestMaxTrax p;
	ASSERT_TRUE(load(p, b));
	ASSERT_TRUE(p.playSong(0, true));
	p.ticks(100);
	EXPECT_EQ(p._scoreIndex, 0); // looping
	EXPECT_EQ(p._channels[0].patch, &p._patches[3]);
	ASSERT_TRUE(p.playSong(0, true));
	p.advanceSong(2);
	EXPECT_EQ(p._nextEvent, 2u);
	EXPECT_FALSE(p.playSong(1));
	EXPECT_FALSE(p.playSong(-1));
}

TEST_F(MaxTraxTest, LoadingPartsOfFiles) {
	MxBuilder b;
	b.tempo = 90;
	b.flags = 0x8003;
	b.scores = {{kEnd}, {note(1, 0, 1), kEnd}, {note(2, 0, 1), note(3, 0, 1), kEnd}};
	Sample s;
	s.patch = 5;
	b.samples = {s};

	TestMaxTrax limited(2);
	ASSERT_TRUE(load(limited, b));
	EXPECT_EQ(limited._scoreCount, 2);
	EXPECT_EQ(limited._scores[1].eventCount, 2u);
	EXPECT_NE(limited._patches[5].samples, nullptr);
	EXPECT_EQ(limited._fileTempo, 90);

	// Samples only: the scores, tempo and flags stay.
	MxBuilder other;
	other.tempo = 200;
	Sample t;
	t.patch = 9;
	other.samples = {t};
	ASSERT_TRUE(load(limited, other, false, true));
	EXPECT_EQ(limited._scoreCount, 2);
	EXPECT_EQ(limited._fileTempo, 90);
	EXPECT_EQ(limited._patches[5].samples, nullptr);
	EXPECT_NE(limited._patches[9].samples, nullptr);
}

TEST_F(MaxTraxTest, FreeingStopsWhatUsesIt) {
	MxBuilder b;
	b.samples = {Sample()};
	b.scores = {{note(60, 0, 1000, 50), kEnd}};
	TestMaxTrax p;
	ASSERT_TRUE(load(p, b));
	ASSERT_TRUE(p.playSong(0));
	ASSERT_GE(p.playNote(60, 0, 1000, 100, false), 0);
	p.tick();
	// Effects keep playing through stopMusic, but not past the samples they play.
	p.freeScores();
	EXPECT_EQ(p._scoreIndex, -1);
	p.freePatches();
	for (int v = 0; v < 4; ++v) {
		EXPECT_EQ(p._voices[v].channel, nullptr);
		EXPECT_EQ(p._voice[v].data, nullptr);
		EXPECT_EQ(p._voice[v].dataRepeat, nullptr);
	}
	p.ticks(5);
}

TEST_F(MaxTraxTest, BrokenFiles) {
	MxBuilder good;
	good.scores = {{note(60, 0, 10), kEnd}};
	good.samples = {Sample()};
	const Bytes valid = good.build();

	struct Case {
		const char *name;
		Bytes file;
	};
	std::vector<Case> cases;
	cases.push_back({"wrong tag", valid});
	cases.back().file[0] = 'X';
	cases.push_back({"nine bytes", Bytes(valid.begin(), valid.begin() + 9)});
	for (size_t cut : {12, 20, 30, 40, 50}) {
		cases.push_back({"cut", Bytes(valid.begin(), valid.begin() + (long)cut)});
	}
	Bytes hugeScore = valid;
	hugeScore[10] = 0x7F; // event count 0x7F000002
	cases.push_back({"event count beyond the file", hugeScore});
	MxBuilder octaves = good;
	octaves.samples[0].octaves = 1;
	Bytes manyOctaves = octaves.build();
	const size_t octavesAt = 10 + 4 + 2 * 6 + 2 + 2 + 2 + 2 + 1; // low byte of the sample's octaves
	manyOctaves[octavesAt] = 40;
	cases.push_back({"sample data beyond the file", manyOctaves});

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestMaxTrax p;
		Common::MemoryReadStream s(c.file.data(), (uint32)c.file.size());
		EXPECT_FALSE(p.load(s));
		EXPECT_EQ(p._scoreCount, 0);
		for (int i = 0; i < TestMaxTrax::kNumPatches; ++i)
			EXPECT_EQ(p._patches[i].samples, nullptr);
	}

	// Patch numbers beyond the 64 patches are read past.
	MxBuilder far = good;
	far.samples[0].patch = 200;
	far.samples.push_back(Sample());
	far.samples[1].patch = 1;
	TestMaxTrax p;
	ASSERT_TRUE(load(p, far));
	EXPECT_NE(p._patches[1].samples, nullptr);
}

} // namespace
