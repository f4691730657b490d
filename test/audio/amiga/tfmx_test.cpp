// TFMX data built byte by byte: loading and sharing the two files, macros driving a Paula channel,
// effects, sound effects, the song sequencer with its pattern and trackstep commands, commands that
// jump in rings, and broken files.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "audio/amiga/tfmx.h"
#include "core/memstream.h"
#include "test/audio/amiga/amiga_test_util.h"
#include "test/audio/amiga/tfmx_builder.h"
#include "test/support/test_system.h"

namespace {

typedef std::vector<uint8_t> Bytes;
using TestSupport::TfmxBuilder;

class TestTfmx : public AmigaTest::Driven<Audio::Tfmx> {
public:
	TestTfmx() : Driven(44100, false) {}
	using Tfmx::_channels;
	using Tfmx::_fadeDelta;
	using Tfmx::_masterVolume;
	using Tfmx::_patterns;
	using Tfmx::_resource;
	using Tfmx::_samples;
	using Tfmx::_song;
	using Tfmx::_tickCount;
	using Tfmx::_ticksPerStep;
	using Tfmx::_trackPos;
	using Tfmx::initFadeCommand;
	using Tfmx::noteCommand;
	using Tfmx::setNoteMacro;
};

Bytes step(int b0, int b1, int b2, int b3) {
	return TfmxBuilder::step(b0, b1, b2, b3);
}

class TfmxTest : public testing::Test {
protected:
	void SetUp() override { _system.install(); }
	void TearDown() override { _system.uninstall(); }

	bool load(TestTfmx &p, const TfmxBuilder &b, size_t sampleBytes = 1024) {
		const Bytes mdat = b.build();
		const Bytes smpl = TfmxBuilder::samples(sampleBytes);
		Common::MemoryReadStream m(mdat.data(), (uint32)mdat.size());
		Common::MemoryReadStream s(smpl.data(), (uint32)smpl.size());
		return p.load(m, s);
	}

	TestSystem _system;
};

TEST_F(TfmxTest, LoadsBothFiles) {
	TfmxBuilder b;
	b.songs = {{0, 0, 5}};
	b.tracksteps = {TfmxBuilder::command(0)};
	b.patterns = {TfmxBuilder::steps({step(0xF0, 0, 0, 0)})};
	b.macros = {TfmxBuilder::steps({step(0x07, 0, 0, 0)})};
	TestTfmx p;
	EXPECT_FALSE(p.hasResources());
	ASSERT_TRUE(load(p, b));
	ASSERT_TRUE(p.hasResources());
	const Audio::Tfmx::MdatResource &r = *p._resource;
	EXPECT_EQ(r.dataStart, 0x200u);
	EXPECT_EQ(r.trackstepOffset, (uint32)TfmxBuilder::kTracksteps);
	EXPECT_EQ(r.sfxTableOffset, 0x200u);
	EXPECT_EQ(r.songs[0].tempo, 5);
	EXPECT_EQ(r.patternOffsets[0], (uint32)TfmxBuilder::kTracksteps + 16);
	EXPECT_EQ(r.macroOffsets[0], (uint32)TfmxBuilder::kTracksteps + 20);
	EXPECT_EQ(r.dataAt(r.macroOffsets[0])[0], 0x07);
	// The samples start with four zero bytes.
	EXPECT_EQ(p._samples.length, 1024u);
	EXPECT_EQ(memcmp(p._samples.data, "\0\0\0\0", 4), 0);
	EXPECT_EQ(p._samples.data[4], (int8)21);
}

TEST_F(TfmxTest, FixedLayoutAndEdgeSizes) {
	// Trackstep offset 0: tables at 0x400 and 0x600, tracksteps at 0x800, data from 0x600, and the sound
	// effects where pattern 127 starts.
	Bytes fixed = TfmxBuilder().build();
	fixed.resize(0x900, 0);
	TestSupport::setBE32(fixed, 464, 0);
	TestSupport::setBE32(fixed, 0x400 + 4 * 127, 0x880);
	Common::MemoryReadStream m(fixed.data(), (uint32)fixed.size());
	Audio::Tfmx::MdatResource *r = Audio::Tfmx::loadMdatFile(m);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->dataStart, 0x600u);
	EXPECT_EQ(r->trackstepOffset, 0x800u);
	EXPECT_EQ(r->sfxTableOffset, 0x880u);
	EXPECT_EQ(r->fileSize, 0x900u);
	EXPECT_TRUE(r->boundaryCheck(0x8FC, 4));
	EXPECT_FALSE(r->boundaryCheck(0x8FD, 4));
	EXPECT_FALSE(r->boundaryCheck(0x5FF, 1));
	delete r;

	// Sample files: 4 bytes load (as silence), 3 do not.
	for (int size : {3, 4}) {
		const Bytes s = TfmxBuilder::samples((size_t)size);
		Common::MemoryReadStream st(s.data(), (uint32)s.size());
		uint32 length = 77;
		int8 *data = Audio::Tfmx::loadSampleFile(length, st);
		EXPECT_EQ(data != nullptr, size == 4);
		EXPECT_EQ(length, size == 4 ? 4u : 0u);
		if (data) {
			EXPECT_EQ(memcmp(data, "\0\0\0\0", 4), 0);
			free(data);
		}
	}
}

TEST_F(TfmxTest, BrokenMdatFiles) {
	TfmxBuilder b;
	b.tracksteps = {TfmxBuilder::command(0)};
	const Bytes valid = b.build();
	struct Case {
		const char *name;
		Bytes file;
	};
	std::vector<Case> cases;
	Bytes tag(512, 0);
	memcpy(tag.data(), "TFMX-SONG ", 10);
	cases.push_back({"511 bytes with the tag", Bytes(tag.begin(), tag.end() - 1)});
	cases.push_back({"wrong tag", valid});
	cases.back().file[4] = '_';
	cases.push_back({"512 bytes, fixed layout: tables beyond the file", tag});
	Bytes farTable = valid;
	TestSupport::setBE32(farTable, 468, 0x7FFFFFF0);
	cases.push_back({"pattern table beyond the file", farTable});
	Bytes cutTable = valid;
	TestSupport::setBE32(cutTable, 472, (uint32_t)valid.size() - 8);
	cases.push_back({"macro table cut short", cutTable});
	Bytes fixedSmall = tag;
	fixedSmall.resize(0x5F0, 0);
	cases.push_back({"fixed layout ending before its data", fixedSmall});
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Common::MemoryReadStream m(c.file.data(), (uint32)c.file.size());
		const Bytes s = TfmxBuilder::samples();
		Common::MemoryReadStream st(s.data(), (uint32)s.size());
		TestTfmx p;
		EXPECT_FALSE(p.load(m, st));
		EXPECT_FALSE(p.hasResources());
	}

	// A valid mdat with a sample file too short keeps the player as it was.
	TestTfmx p;
	ASSERT_TRUE(load(p, b));
	const Audio::Tfmx::MdatResource *before = p._resource;
	Common::MemoryReadStream m(valid.data(), (uint32)valid.size());
	const uint8_t three[3] = {1, 2, 3};
	Common::MemoryReadStream st(three, 3);
	EXPECT_FALSE(p.load(m, st));
	EXPECT_EQ(p._resource, before);
}

TEST_F(TfmxTest, SharedResources) {
	TfmxBuilder b;
	b.macros = {TfmxBuilder::steps({step(0x04, 0, 0, 10), step(0x07, 0, 0, 0)})};
	TestTfmx *owner = new TestTfmx();
	ASSERT_TRUE(load(*owner, b));
	{
		TestTfmx sharer;
		sharer.setModuleData(*owner);
		EXPECT_TRUE(sharer.hasResources());
		EXPECT_EQ(sharer._resource, owner->_resource);
		sharer.doMacro(12, 0, 15, 0, 2);
		sharer.ticks(3);
	} // the sharer only forgets the data
	EXPECT_TRUE(owner->hasResources());
	owner->doMacro(12, 0, 15, 0, 1);
	owner->ticks(3);
	delete owner; // frees it (the sanitizer build checks)
}

struct MacroCase {
	const char *name;
	Bytes macro;
	int note, relVol, ticks;
	int period, volume; // Paula's, -1: not checked
	int start, length;  // Paula's current data as an offset into the samples and its byte length; -1: off
	int repeatStart, repeatLength;
};

TEST_F(TfmxTest, MacrosDrivePaula) {
	const Bytes setUp = TfmxBuilder::steps({step(0x02, 0, 1, 0), step(0x03, 0, 0, 0x10)});
	auto with = [&](std::initializer_list<Bytes> tail) {
		Bytes b = setUp;
		for (const Bytes &s : tail)
			b.insert(b.end(), s.begin(), s.end());
		return b;
	};
	const MacroCase cases[] = {
	    {"begin, length, note, DMA on, volume",
	     with({step(0x09, 12, 0, 0), step(0x01, 0, 0, 0), step(0x0E, 0, 0, 40), step(0x04, 0, 0, 50)}), 0, 0,
	     3, 856, 40, 0x100, 32, 0x100, 32},
	    {"add note with detune 256", with({step(0x08, 0, 1, 0), step(0x01, 0, 0, 0), step(0x04, 0, 0, 50)}),
	     12, 0, 3, 1712, 0, 0x100, 32, 0x100, 32},
	    {"add volume uses the note's relative volume",
	     with({step(0x17, 0, 0x01, 0x2C), step(0x01, 0, 0, 0), step(0x0D, 0, 0, 4), step(0x04, 0, 0, 50)}), 0,
	     10, 3, 300, 34, 0x100, 32, 0x100, 32},
	    {"start beyond the samples plays the silence at 0",
	     TfmxBuilder::steps({step(0x02, 0x7F, 0xFF, 0), step(0x03, 0xFF, 0xFF, 0xFF), step(0x17, 0, 1, 0),
	                         step(0x01, 0, 0, 0), step(0x04, 0, 0, 50)}),
	     0, 0, 3, 256, 0, 0, 4, 0, 4},
	    {"length beyond the samples is cut",
	     TfmxBuilder::steps({step(0x02, 0, 3, 0), step(0x03, 0, 0xFF, 0xFF), step(0x17, 0, 1, 0),
	                         step(0x01, 0, 0, 0), step(0x04, 0, 0, 50)}),
	     0, 0, 3, 256, 0, 0x300, 0x100, 0x300, 0x100},
	    {"one shot repeats the silence",
	     with({step(0x17, 0, 1, 0), step(0x01, 0, 0, 0), step(0x19, 0, 0, 0), step(0x04, 0, 0, 50)}), 0, 0, 3,
	     256, 0, 0x100, 32, 0, 2},
	    {"sample loop moves the repeat part",
	     with({step(0x17, 0, 1, 0), step(0x01, 0, 0, 0), step(0x18, 0, 0, 0x08), step(0x04, 0, 0, 50)}), 0, 0,
	     3, 256, 0, 0x100, 32, 0x108, 24},
	    {"add begin and add length",
	     with({step(0x17, 0, 1, 0), step(0x01, 0, 0, 0), step(0x11, 0, 0, 0x20), step(0x12, 0, 0, 0x04),
	           step(0x04, 0, 0, 50)}),
	     0, 0, 2, 256, 0, 0x100, 32, 0x120, 40},
	    {"DMA off with defer runs the waits on",
	     TfmxBuilder::steps({step(0x13, 1, 0, 0), step(0x04, 0, 0, 50), step(0x09, 24, 0, 0),
	                         step(0x02, 0, 1, 0), step(0x03, 0, 0, 0x10), step(0x01, 0, 0, 0),
	                         step(0x04, 0, 0, 50), step(0x17, 0, 0, 100)}),
	     0, 0, 1, 428, 0, 0x100, 32, 0x100, 32},
	    {"DMA off stops the channel",
	     with({step(0x17, 0, 1, 0), step(0x01, 0, 0, 0), step(0x04, 0, 0, 0), step(0x13, 0, 0, 20),
	           step(0x04, 0, 0, 50)}),
	     0, 0, 3, 256, 20, -1, 0, 0x100, 32},
	};
	for (const MacroCase &c : cases) {
		SCOPED_TRACE(c.name);
		TfmxBuilder b;
		b.macros = {c.macro};
		TestTfmx p;
		ASSERT_TRUE(load(p, b));
		p.doMacro(c.note, 0, c.relVol, 0, 1);
		EXPECT_TRUE(p.playing());
		p.ticks(c.ticks);
		const Audio::Paula::Channel &ch = p._voice[1];
		const int8 *samples = p._samples.data;
		EXPECT_EQ(ch.period, c.period);
		if (c.volume >= 0) {
			EXPECT_EQ(ch.volume, c.volume);
		}
		if (c.start < 0) {
			EXPECT_EQ(ch.data, nullptr);
		} else {
			EXPECT_EQ(ch.data, samples + c.start);
			EXPECT_EQ(ch.length, (uint32)c.length);
		}
		EXPECT_EQ(ch.dataRepeat, samples + c.repeatStart);
		EXPECT_EQ(ch.lengthRepeat, (uint32)c.repeatLength);
		// Nothing Paula holds reaches past the samples.
		EXPECT_LE(ch.dataRepeat + ch.lengthRepeat, samples + p._samples.length);
	}
}

TEST_F(TfmxTest, MacroWaitsAndLoops) {
	struct Case {
		const char *name;
		Bytes macro;
		int ticksToStop; // ticks until the macro reaches its stop step
	};
	const Case cases[] = {
	    {"wait 3", TfmxBuilder::steps({step(0x04, 0, 0, 3), step(0x07, 0, 0, 0)}), 5},
	    {"key-up wait of 3 ticks", TfmxBuilder::steps({step(0x14, 0, 0, 3), step(0x07, 0, 0, 0)}), 4},
	    {"loop count 2 runs the section three times",
	     TfmxBuilder::steps({step(0x04, 0, 0, 0), step(0x05, 2, 0, 0), step(0x07, 0, 0, 0)}), 4},
	    {"go sub and return",
	     TfmxBuilder::steps({step(0x15, 1, 0, 0), step(0x04, 0, 0, 1), step(0x07, 0, 0, 0)}), 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TfmxBuilder b;
		b.macros = {c.macro, TfmxBuilder::steps({step(0x04, 0, 0, 0), step(0x16, 0, 0, 0)})};
		TestTfmx p;
		ASSERT_TRUE(load(p, b));
		p.doMacro(0, 0, 0, 0, 0);
		int t = 0;
		while (p._channels[0].macroRunning && t < 50) {
			p.tick();
			++t;
		}
		EXPECT_EQ(t, c.ticksToStop);
	}
}

TEST_F(TfmxTest, RingsOfCommandsStop) {
	enum Stops { kMacro, kTrack, kSong };
	struct Case {
		const char *name;
		Bytes macro, pattern;
		std::vector<Bytes> tracksteps;
		Stops stops;
	};
	const Bytes wait = TfmxBuilder::steps({step(0xF3, 0, 0, 0), step(0xF0, 0, 0, 0)});
	const Bytes stopMacro = TfmxBuilder::steps({step(0x07, 0, 0, 0)});
	const Bytes play = TfmxBuilder::trackstep({{0, 0}});
	const Case cases[] = {
	    {"macro continuing with itself", TfmxBuilder::steps({step(0x06, 0, 0, 0)}), wait, {play}, kMacro},
	    {"endless macro loop",
	     TfmxBuilder::steps({step(0x0A, 0, 0, 0), step(0x05, 0, 0, 0)}),
	     wait,
	     {play},
	     kMacro},
	    {"pattern jumping to itself", stopMacro, TfmxBuilder::steps({step(0xF2, 0, 0, 0)}), {play}, kTrack},
	    {"patterns ending at once",
	     stopMacro,
	     TfmxBuilder::steps({step(0xF0, 0, 0, 0)}),
	     {play, play},
	     kSong},
	    {"trackstep loop onto itself", stopMacro, wait, {play, TfmxBuilder::command(1, 1, 5)}, kTrack},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TfmxBuilder b;
		b.songs = {{0, (int)c.tracksteps.size() - 1, 0}};
		b.tracksteps = c.tracksteps;
		b.patterns = {c.pattern};
		b.macros = {c.macro};
		TestTfmx p;
		ASSERT_TRUE(load(p, b));
		p.doSong(0);
		p.doMacro(0, 0, 0, 0, 3);
		p.ticks(20);
		if (c.stops == kMacro) {
			EXPECT_FALSE(p._channels[3].macroRunning);
		}
		if (c.stops == kTrack) {
			EXPECT_EQ(p._patterns[0].command, 0xFF);
		}
		EXPECT_EQ(p.playing(), c.stops != kSong);
	}

	// A song whose first trackstep loops onto itself does not start.
	TfmxBuilder b;
	b.songs = {{0, 1, 0}};
	b.tracksteps = {TfmxBuilder::command(1, 0, 3), TfmxBuilder::trackstep({{0, 0}})};
	b.patterns = {TfmxBuilder::steps({step(0xF0, 0, 0, 0)})};
	TestTfmx p;
	ASSERT_TRUE(load(p, b));
	p.doSong(0);
	EXPECT_FALSE(p.playing());
}

TEST_F(TfmxTest, NoteMacroPeriods) {
	TestTfmx p;
	p.setNoteMacro(p._channels[0], 12, 0);
	EXPECT_EQ(p._channels[0].period, 856);
	p.setNoteMacro(p._channels[0], 12, 256);
	EXPECT_EQ(p._channels[0].period, 1712);
	p.setNoteMacro(p._channels[0], 12 + 64, 0); // notes are masked to 0-63
	EXPECT_EQ(p._channels[0].period, 856);
}

TEST_F(TfmxTest, EffectsAndFade) {
	// Envelope from 40 down by 8 every second tick to 16, then vibrato and a portamento.
	TfmxBuilder b;
	b.macros = {TfmxBuilder::steps({step(0x17, 0, 1, 0), step(0x0E, 0, 0, 40), step(0x0F, 8, 1, 16),
	                                step(0x01, 0, 0, 0), step(0x04, 0, 0, 200)}),
	            TfmxBuilder::steps({step(0x17, 0, 1, 0xAC), step(0x0B, 1, 0, 0x10), step(0x17, 0, 3, 0x58),
	                                step(0x01, 0, 0, 0), step(0x04, 0, 0, 200)})};
	TestTfmx p;
	ASSERT_TRUE(load(p, b));
	p.doMacro(0, 0, 0, 0, 0);
	std::vector<int> volumes;
	for (int t = 0; t < 9; ++t) {
		p.tick();
		volumes.push_back(p._voice[0].volume);
	}
	// Effects start on the tick after the note; the envelope steps every second tick.
	EXPECT_EQ(volumes, (std::vector<int>{0, 40, 32, 32, 24, 24, 16, 16, 16}));

	p.doMacro(0, 1, 0, 0, 2);
	std::vector<int> periods;
	for (int t = 0; t < 16; ++t) {
		p.tick();
		periods.push_back(p._voice[2].period);
	}
	// The slide from 428 to 856 by 16/256 a tick; it finishes short of its target.
	EXPECT_EQ(periods[1], 454);
	for (size_t i = 2; i < periods.size(); ++i)
		EXPECT_GE(periods[i], periods[i - 1]);
	EXPECT_EQ(p._channels[2].portaDelta, 0);
	EXPECT_LT(periods.back(), 856);

	// A fade with a step every tick moves by one for each channel running effects.
	p.doMacro(0, 0, 0, 0, 1);
	p.doMacro(0, 0, 0, 0, 3);
	p.ticks(2);
	p.initFadeCommand(1, 0);
	const int before = p._masterVolume;
	p.tick();
	EXPECT_EQ(p._masterVolume, before - 4);
	p.ticks(40);
	EXPECT_EQ(p._masterVolume, 0);
	EXPECT_EQ(p._fadeDelta, 0);
}

TEST_F(TfmxTest, SoundEffects) {
	TfmxBuilder b;
	b.macros = {TfmxBuilder::steps({step(0x04, 0, 0, 100), step(0x07, 0, 0, 0)})};
	b.sfx = {Bytes{0x0C, 0x00, 0x12, 0x00, 0x03, 0x05, 0, 0}, Bytes(8, 0),
	         Bytes{0x0C, 0x00, 0x01, 0x00, 0x02, 0x85, 0, 0}, Bytes{0xFB, 0, 0, 0, 0, 0, 0, 0}};
	b.songs = {{0, 0, 0}};
	b.tracksteps = {TfmxBuilder::trackstep({})};
	TestTfmx p;
	EXPECT_EQ(p.doSfx(0), -1); // no resources
	ASSERT_TRUE(load(p, b));
	EXPECT_EQ(p.doSfx(0), 3); // no song: the channel of byte 4
	p.tick();
	EXPECT_TRUE(p._channels[3].macroRunning);
	EXPECT_EQ(p._channels[3].relVolume, 1);
	EXPECT_EQ(p.doSfx(3), -1); // custom pattern

	// An empty entry never starts.
	EXPECT_EQ(p.doSfx(1), 0);
	p.tick();
	EXPECT_FALSE(p._channels[0].macroRunning);

	// Byte 5 bit 7 keeps the effect from restarting while it holds the channel with a lock time.
	EXPECT_EQ(p.doSfx(2), 2);
	p.tick();
	p._channels[2].sfxLockTime = 5;
	EXPECT_EQ(p.doSfx(2), -1);
	p._channels[2].sfxLockTime = -1;
	EXPECT_EQ(p.doSfx(2), 2);

	// While a song plays, the channel comes from byte 2.
	p.doSong(0);
	EXPECT_EQ(p.doSfx(0), 2);

	// A locked channel ignores notes but not the lock command.
	p._channels[1].sfxLocked = true;
	p.noteCommand(0x0C, 0, 0x01, 0);
	EXPECT_FALSE(p._channels[1].macroRunning);
	p.noteCommand(0xFC, 0, 0x01, 7);
	EXPECT_FALSE(p._channels[1].sfxLocked);
	EXPECT_EQ(p._channels[1].sfxLockTime, 7);
	p.noteCommand(0x0C, 0, 0x01, 0);
	EXPECT_TRUE(p._channels[1].macroRunning);
}

class TfmxSongTest : public TfmxTest {
protected:
	// Song 0 plays the tracksteps with pattern 0 on track 0 and macro 0: a wait of 100 ticks.
	void build(const std::vector<Bytes> &tracksteps, const Bytes &pattern, int tempo = 0) {
		_builder.songs = {{0, (int)tracksteps.size() - 1, tempo}};
		_builder.tracksteps = tracksteps;
		_builder.patterns = {pattern};
		_builder.macros = {TfmxBuilder::steps({step(0x04, 0, 0, 100), step(0x07, 0, 0, 0)})};
	}
	// Runs ticks, recording on which a note started a macro on channel 0.
	std::vector<int> noteTicks(TestTfmx &p, int ticks) {
		std::vector<int> at;
		for (int t = 1; t <= ticks; ++t) {
			p.tick();
			if (p._channels[0].macroRunning && p._channels[0].macroStep == 0)
				at.push_back(t);
		}
		return at;
	}

	TfmxBuilder _builder;
};

TEST_F(TfmxSongTest, PatternAndTrackstepLoops) {
	const Bytes note = step(0x0C, 0, 0x50, 0);
	const Bytes waitStep = step(0xF3, 0, 0, 0);
	struct Case {
		const char *name;
		std::vector<Bytes> tracksteps;
		Bytes pattern;
		std::vector<int> notes;
		bool playing;
	};
	const Bytes stop = TfmxBuilder::command(0);
	const Bytes play = TfmxBuilder::trackstep({{0, 0}});
	const Case cases[] = {
	    {"pattern loop 2 plays three times",
	     {play, stop},
	     TfmxBuilder::steps({note, waitStep, step(0xF1, 2, 0, 0), step(0xF0, 0, 0, 0)}),
	     {1, 2, 3},
	     false},
	    {"pattern loop 0 repeats endlessly",
	     {play, stop},
	     TfmxBuilder::steps({note, waitStep, step(0xF1, 0, 0, 0), step(0xF0, 0, 0, 0)}),
	     {1, 2, 3, 4, 5, 6, 7, 8},
	     true},
	    // A pattern that ends starts the next trackstep's patterns on the same pattern tick.
	    {"trackstep loop 0 plays twice",
	     {play, TfmxBuilder::command(1, 0, 0), stop},
	     TfmxBuilder::steps({note, waitStep, step(0xF0, 0, 0, 0)}),
	     {1, 2},
	     false},
	    {"trackstep loop 3 repeats until stopped",
	     {play, TfmxBuilder::command(1, 0, 3), stop},
	     TfmxBuilder::steps({note, waitStep, step(0xF0, 0, 0, 0)}),
	     {1, 2, 3, 4, 5, 6, 7, 8},
	     true},
	    {"the song wraps to its first trackstep",
	     {play, play},
	     TfmxBuilder::steps({note, waitStep, step(0xF0, 0, 0, 0)}),
	     {1, 2, 3, 4, 5, 6, 7, 8},
	     true},
	    {"note and wait",
	     {play, stop},
	     TfmxBuilder::steps({step(0x8C, 0, 0x50, 2), step(0xF0, 0, 0, 0)}),
	     {1},
	     false},
	    {"jump and return from a sub-pattern",
	     {play, stop},
	     TfmxBuilder::steps({step(0xF8, 0, 0, 3), note, step(0xF0, 0, 0, 0), waitStep, step(0xF9, 0, 0, 0)}),
	     {2},
	     false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		build(c.tracksteps, c.pattern);
		TestTfmx p;
		ASSERT_TRUE(load(p, _builder));
		p.doSong(0);
		EXPECT_TRUE(p.playing());
		std::vector<int> notes = noteTicks(p, 8);
		EXPECT_EQ(notes, c.notes);
		EXPECT_EQ(p.playing(), c.playing);
	}
}

TEST_F(TfmxSongTest, SongNoteSetsUpPaula) {
	// Track 0 transposed by 12 plays note 24 with relative volume 15 on channel 1; the macro sets the
	// sample, takes the note, switches DMA on and adds 4 to three times the relative volume.
	build({TfmxBuilder::trackstep({{0, 12}})},
	      TfmxBuilder::steps({step(0x18, 0, 0xF1, 0), step(0xF3, 10, 0, 0), step(0xF0, 0, 0, 0)}));
	_builder.macros = {
	    TfmxBuilder::steps({step(0x02, 0, 0, 0x80), step(0x03, 0, 0, 0x20), step(0x08, 0, 0, 0),
	                        step(0x01, 0, 0, 0), step(0x0D, 0, 0, 4), step(0x04, 0, 0, 100)})};
	TestTfmx p;
	ASSERT_TRUE(load(p, _builder));
	p.doSong(0);
	p.ticks(4);
	const Audio::Paula::Channel &ch = p._voice[1];
	EXPECT_EQ(ch.period, 214);
	EXPECT_EQ(ch.volume, 49);
	EXPECT_EQ(ch.data, p._samples.data + 0x80);
	EXPECT_EQ(ch.length, 64u);
	EXPECT_EQ(ch.dataRepeat, p._samples.data + 0x80);
	EXPECT_EQ(p._voice[0].data, nullptr);
	// Half the master volume halves the channel's.
	p.initFadeCommand(0, 32);
	p.tick();
	EXPECT_EQ(ch.volume, 24);
}

TEST_F(TfmxSongTest, TempoSetsTheTick) {
	struct Case {
		int tempo, headerFlags;
		uint intFreq;
		int ticksPerStep;
	};
	const uint64_t rate = 44100;
	const Case cases[] = {{15, 0, (uint)(14320 * rate / 709379), 15},
	                      {15, 2, (uint)(11822 * rate / 709379), 15},
	                      {16, 0, (uint)(111903 * rate / 709379), 0},
	                      {125, 0, (uint)(14323 * rate / 709379), 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tempo);
		build({TfmxBuilder::trackstep({{0, 0}})},
		      TfmxBuilder::steps({step(0x0C, 0, 0, 0), step(0xF3, 0, 0, 0), step(0xF1, 0, 0, 0)}), c.tempo);
		_builder.headerFlags = c.headerFlags;
		TestTfmx p;
		ASSERT_TRUE(load(p, _builder));
		p.doSong(0);
		EXPECT_EQ(p._intFreq, c.intFreq);
		EXPECT_EQ(p._ticksPerStep, c.ticksPerStep);
		const std::vector<int> notes = noteTicks(p, 40);
		EXPECT_EQ(notes[1] - notes[0], c.ticksPerStep + 1);
	}

	// A tempo trackstep sets the pattern speed and, with a positive timer value, the tick.
	build({TfmxBuilder::command(2, 3, 0x100), TfmxBuilder::trackstep({{0, 0}})},
	      TfmxBuilder::steps({step(0x0C, 0, 0, 0), step(0xF3, 0, 0, 0), step(0xF1, 0, 0, 0)}), 20);
	TestTfmx p;
	ASSERT_TRUE(load(p, _builder));
	p.doSong(0);
	EXPECT_EQ(p._ticksPerStep, 3);
	EXPECT_EQ(p._intFreq, 0x100 * 44100u / 709379);
}

TEST_F(TfmxSongTest, TempoSetOnEveryTickKeepsTheTickRateBounded) {
	// Timer value 2 is under a frame a tick; the pattern ends on every pattern tick, so every tick
	// passes the tempo trackstep again and resets the tick length. Each such reset lets one tick
	// follow at once; the next one waits a frame.
	build({TfmxBuilder::command(2, 0, 2), TfmxBuilder::trackstep({{0, 0}})},
	      TfmxBuilder::steps({step(0xF3, 0, 0, 0), step(0xF0, 0, 0, 0)}));
	TestTfmx p;
	ASSERT_TRUE(load(p, _builder));
	p.doSong(0);
	EXPECT_EQ(p._intFreq, 1u);
	std::vector<int16> out(4410);
	EXPECT_EQ(p.readBuffer(out.data(), (int)out.size()), (int)out.size());
	EXPECT_TRUE(p.playing());
	EXPECT_EQ(p._tickCount, 1 + 2u * 4409); // the first tick only reaches the wait
}

TEST_F(TfmxSongTest, TrackstepStatesAndTransposition) {
	// Track 0: pattern 0 (a note, then a long wait); the second trackstep keeps track 0 going with
	// 0x80, stops channel 2 with 0xFE and lets track 2 idle with 0xFF.
	build(
	    {TfmxBuilder::trackstep({{0, 0}, {1, 0}}), TfmxBuilder::trackstep({{0x80, 5}, {0xFE, 2}, {0xFF, 0}})},
	    TfmxBuilder::steps({step(0x0C, 0, 0x50, 0), step(0xF3, 50, 0, 0), step(0xF0, 0, 0, 0)}));
	_builder.patterns.push_back(TfmxBuilder::steps({step(0x8C, 0, 0x52, 0), step(0xF0, 0, 0, 0)}));
	TestTfmx p;
	ASSERT_TRUE(load(p, _builder));
	p.doSong(0);
	p.tick();
	EXPECT_TRUE(p._channels[2].macroRunning);
	p.ticks(2);
	EXPECT_EQ(p._trackPos, 1); // track 1's pattern ended on tick 2 and moved the song on
	EXPECT_EQ(p._patterns[0].command, 0x80);
	EXPECT_EQ(p._patterns[0].transpose, 5);
	EXPECT_EQ(p._patterns[0].step, 2); // still waiting in its pattern
	// 50, less one a pattern tick and one more for the restart on tick 2 that ran every track again.
	EXPECT_EQ(p._patterns[0].wait, 47);
	EXPECT_EQ(p._patterns[1].command, 0xFF);
	EXPECT_FALSE(p._channels[2].macroRunning);
	EXPECT_EQ(p._voice[2].data, nullptr);

	// A portamento event is transposed without masking: 0xC5 + 0x30 is a key-up.
	build({TfmxBuilder::trackstep({{0, 0x30}})},
	      TfmxBuilder::steps({step(0xC5, 0, 0x01, 0), step(0xF4, 0, 0, 0)}));
	TestTfmx q;
	ASSERT_TRUE(load(q, _builder));
	q.doSong(0);
	q.tick();
	EXPECT_TRUE(q._channels[1].keyUp);
	EXPECT_EQ(q._patterns[0].command, 0xFF); // stopped by F4
}

TEST_F(TfmxSongTest, PatternCommands) {
	uint16 signals[2] = {0, 0};
	build({TfmxBuilder::trackstep({{0, 0}})},
	      TfmxBuilder::steps({step(0xFD, 1, 0x12, 0x34), step(0xFD, 2, 0x56, 0x78), step(0xFC, 1, 0x03, 9),
	                          step(0x0C, 0, 0x03, 0), step(0xFA, 2, 0, 20), step(0xFB, 1, 4, 3),
	                          step(0xF3, 5, 0, 0), step(0xF4, 0, 0, 0)}));
	_builder.patterns.push_back(TfmxBuilder::steps({step(0xF3, 0, 0, 0), step(0xF0, 0, 0, 0)}));
	TestTfmx p;
	ASSERT_TRUE(load(p, _builder));
	p.setSignalPtr(signals, 2);
	p.doSong(0);
	p.tick();
	EXPECT_EQ(signals[1], 0x1234);
	EXPECT_EQ(signals[0], 0); // index 2 is beyond the two signals
	EXPECT_TRUE(p._channels[3].sfxLocked);
	EXPECT_FALSE(p._channels[3].macroRunning); // the note met the lock
	EXPECT_EQ(p._fadeDelta, -1);
	EXPECT_EQ(p._patterns[4].command, 1);
	EXPECT_EQ(p._patterns[4].transpose, 3);
	EXPECT_EQ(p._patterns[0].wait, 5);
}

} // namespace
