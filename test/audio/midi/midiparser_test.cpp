// The sequencer base, driven through Standard MIDI File data: timing of events against timer periods,
// note bookkeeping and hanging notes, track changes, jumps, looping, unloading and the bound on the
// events of one timer call.
#include "audio/midi/midiparser.h"

#include <gtest/gtest.h>

#include <memory>

#include "test/audio/midi/midiparser_test_util.h"
#include "test/support/capture_output.h"

using namespace MidiTest;

namespace {

class MidiParserTest : public ::testing::Test {
protected:
	// Loads a format 0 file of one track (the end-of-track event is added) at the given division.
	void load(const Bytes &events, int ppqn = 96, uint32 period = 10000) {
		loadFile(smf(0, ppqn, {smfTrack(events)}), period);
	}
	void loadFile(const Bytes &file, uint32 period = 10000) {
		_data = file;
		_parser.reset(MidiParser::createParser_SMF());
		_parser->attachDriver(&_driver);
		_parser->setTimerPeriod(period);
		ASSERT_TRUE(_parser->loadMusic(_data.data(), _data.size()));
		_driver.log.clear();
	}
	std::vector<Messages> run(int calls) { return play(*_parser, _driver, calls); }

	Bytes _data;
	RecordingDriver _driver;
	std::unique_ptr<MidiParser> _parser;
};

TEST_F(MidiParserTest, TimePerTickFollowsDivisionAndTempo) {
	// The play tick after one period shows the microseconds per tick: a period of ten ticks gives 10,
	// one microsecond less gives 9.
	const struct {
		int ppqn;
		uint32 perTick;
	} cases[] = {{96, 5208}, {480, 1041}, {192, 2604}, {60, 8333}, {1, 500000}};
	for (const auto &c : cases) {
		for (uint32 less = 0; less < 2; ++less) {
			load({0x7F, 0x90, 60, 100}, c.ppqn, c.perTick * 10 - less);
			_parser->onTimer();
			EXPECT_EQ(_parser->getTick(), 10 - less) << c.ppqn;
		}
	}

	// A tempo too small for a microsecond per tick counts one microsecond per tick.
	load({0x7F, 0x90, 60, 100}, 96, 50);
	_parser->setTempo(10);
	_parser->onTimer();
	EXPECT_EQ(_parser->getTick(), 50u);
}

TEST_F(MidiParserTest, AnEventAtTheEndOfAPeriodPlaysInThatPeriod) {
	// Note at tick 10: 52080 microseconds at 96 ppqn.
	const Bytes events = {0x0A, 0x90, 60, 100, 0x0A, 0x80, 60, 0};
	load(events, 96, 52080);
	std::vector<Messages> calls = run(2);
	EXPECT_EQ(calls[0], (Messages{"90 3c 64"}));
	EXPECT_EQ(calls[1], ended({"80 3c 00"}));

	load(events, 96, 52079);
	calls = run(3);
	EXPECT_EQ(calls[0], Messages{});
	EXPECT_EQ(calls[1], (Messages{"90 3c 64"}));
	EXPECT_EQ(calls[2], ended({"80 3c 00"}));
}

TEST_F(MidiParserTest, TempoEventsChangeTheSpeedOfWhatFollows) {
	// 100 ppqn: 5000 us per tick at 500000, 2500 at 250000. Period 10000 us.
	const Bytes events = {
	    0x00, 0x90, 60,   100,                    // tick 0
	    0x04, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, // tick 4 (20000 us): tempo 250000
	    0x08, 0x80, 60,   0,                      // 8 ticks later: 20000 us later, 40000
	};
	load(events, 100);
	const std::vector<Messages> calls = run(5);
	EXPECT_EQ(calls[0], (Messages{"90 3c 64"}));
	EXPECT_EQ(calls[1], (Messages{"meta 51 03 d0 90"}));
	EXPECT_EQ(calls[2], Messages{});
	// 20000 us after the tempo event, then the end of the track at the same time.
	EXPECT_EQ(calls[3], ended({"80 3c 00"}));
	EXPECT_EQ(calls[4], Messages{});
}

TEST_F(MidiParserTest, HangingNotesEndAfterTheirTime) {
	load({0x7F, 0x90, 1, 1}, 96, 10000);
	_parser->hangingNote(2, 60, 25000);
	_parser->hangingNote(3, 61, 10000);
	_parser->hangingNote(4, 62, 0); // becomes 1 microsecond
	const std::vector<Messages> calls = run(4);
	EXPECT_EQ(flatten(calls), (Messages{"0: 83 3d 00", "0: 84 3e 00", "2: 82 3c 00"}));
}

TEST_F(MidiParserTest, HangingTheSameNoteTwiceKeepsTheEarlierEnd) {
	load({0x7F, 0x90, 1, 1}, 96, 10000);
	// A longer second time is ignored with recycle.
	_parser->hangingNote(0, 60, 15000);
	_parser->hangingNote(0, 60, 45000);
	EXPECT_EQ(_driver.take(), Messages{});
	// A shorter one switches the note off now and hangs it again.
	_parser->hangingNote(0, 61, 45000);
	_parser->hangingNote(0, 61, 15000);
	EXPECT_EQ(_driver.take(), (Messages{"80 3d 00"}));
	// Without recycle the new time wins silently.
	_parser->hangingNote(0, 62, 15000, false);
	_parser->hangingNote(0, 62, 35000, false);
	EXPECT_EQ(_driver.take(), Messages{});

	const std::vector<Messages> calls = run(5);
	EXPECT_EQ(flatten(calls), (Messages{"1: 80 3c 00", "1: 80 3d 00", "3: 80 3e 00"}));
}

TEST_F(MidiParserTest, ThirtyThirdHangingNoteIsRefused) {
	load({0x7F, 0x90, 1, 1}, 96, 10000);
	for (int n = 0; n < 32; ++n)
		_parser->hangingNote(0, n, 5000);
	const std::string err = TestSupport::stderrOf([&] { _parser->hangingNote(0, 100, 5000); });
	EXPECT_EQ(err, "WARNING: MidiParser::hangingNote(): Exceeded polyphony!\n");
	_parser->onTimer();
	const Messages log = _driver.take();
	ASSERT_EQ(log.size(), 32u);
	EXPECT_EQ(log.back(), "80 1f 00");
}

TEST_F(MidiParserTest, ExplicitNoteEventsCancelTimedNoteOffs) {
	load({0x00, 0x90, 60, 100, 0x7F, 0x80, 1, 0}, 96, 10000);
	_parser->hangingNote(0, 60, 15000);
	_parser->hangingNote(0, 61, 15000);
	_parser->activeNote(0, 61, false);
	// The note-on at tick 0 cancels the hanging note-off of note 60; 61 was cancelled by hand.
	const std::vector<Messages> calls = run(3);
	EXPECT_EQ(flatten(calls), (Messages{"0: 90 3c 64"}));
	// The note still sounds: stopping switches it off.
	_parser->stopPlaying();
	EXPECT_EQ(_driver.take(), concat({"80 3c 00"}, allNotesOffTail()));
}

TEST_F(MidiParserTest, EndOfTrackStopsAndSwitchesSoundingNotesOff) {
	load({0x00, 0x90, 60, 100, 0x00, 0x91, 62, 90});
	const std::vector<Messages> calls = run(2);
	EXPECT_EQ(calls[0], concat(concat({"90 3c 64", "91 3e 5a", "80 3c 00", "81 3e 00"}, allNotesOffTail()),
	                           {"meta 2f"}));
	EXPECT_EQ(calls[1], Messages{});
	EXPECT_FALSE(_parser->isPlaying());
	// setTrack starts it again.
	EXPECT_TRUE(_parser->setTrack(0));
	EXPECT_TRUE(_parser->isPlaying());
}

TEST_F(MidiParserTest, AutoLoopRepeatsTheTrackWithoutItsFirstEvent) {
	load({0x00, 0xC0, 5, 0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0}, 100, 4000); // 5000 us per tick
	_parser->property(kParserAutoLoop, 1);
	const std::vector<Messages> calls = run(4);
	EXPECT_EQ(calls[0], (Messages{"c0 05 00", "90 3c 64"}));
	// The end of track: everything off, and the track starts again from its second event.
	EXPECT_EQ(calls[1], concat({"80 3c 00"}, allNotesOffTail()));
	EXPECT_EQ(calls[2], (Messages{"90 3c 64"}));
	EXPECT_EQ(calls[3], concat({"80 3c 00"}, allNotesOffTail()));
	EXPECT_TRUE(_parser->isPlaying());
}

TEST_F(MidiParserTest, SetTrackChoosesAmongTheTracksOfAFormat2File) {
	loadFile(
	    smf(2, 96, {smfTrack({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}), smfTrack({0x00, 0x91, 70, 100})}));
	_parser->onTimer();
	EXPECT_EQ(_driver.take(), (Messages{"90 3c 64"}));

	// The playing track is left as it is.
	EXPECT_TRUE(_parser->setTrack(0));
	EXPECT_EQ(_driver.take(), Messages{});
	EXPECT_FALSE(_parser->setTrack(-1));
	EXPECT_FALSE(_parser->setTrack(2));

	// Another track: all notes off, then it plays from its start.
	EXPECT_TRUE(_parser->setTrack(1));
	EXPECT_EQ(_driver.take(), concat({"80 3c 00"}, allNotesOffTail()));
	EXPECT_EQ(_parser->getTick(), 0u);
	_parser->onTimer();
	EXPECT_EQ(_driver.take().front(), "91 46 64");
}

TEST_F(MidiParserTest, JumpToTick) {
	const Bytes events = {0x00, 0xC0, 7,                // tick 0
	                      0x0A, 0x90, 60,   100,        // tick 10
	                      0x0A, 0xFF, 0x01, 0x01, 'x',  // tick 20
	                      0x0A, 0xF0, 0x02, 0x41, 0xF7, // tick 30
	                      0x0A, 0x80, 60,   0};         // tick 40
	load(events, 96, 5208);
	_parser->onTimer();
	EXPECT_EQ(_driver.take(), (Messages{"c0 07 00"}));

	// Beyond the end: false, and the position is what it was.
	EXPECT_FALSE(_parser->jumpToTick(1000, true, true));
	EXPECT_EQ(_driver.take(), (Messages{"c0 07 00", "90 3c 64", "meta 01 78", "sysex 41", "80 3c 00"}));
	EXPECT_EQ(_parser->getTick(), 1u);
	std::vector<Messages> calls = run(10);
	EXPECT_EQ(calls[8], (Messages{"90 3c 64"}));

	// Fired events go out without note bookkeeping (up to tick 30); stopping the notes then switches
	// off the one that sounds.
	EXPECT_TRUE(_parser->jumpToTick(35, true, true));
	EXPECT_EQ(_driver.take(),
	          concat({"c0 07 00", "90 3c 64", "meta 01 78", "sysex 41", "80 3c 00"}, allNotesOffTail()));
	EXPECT_EQ(_parser->getTick(), 35u);
	calls = run(6);
	EXPECT_EQ(flatten(calls)[0], "4: 80 3c 00");

	// Quietly to tick 10 exactly: the note at tick 10 is the next event.
	EXPECT_TRUE(_parser->jumpToTick(10, false, false));
	EXPECT_EQ(_driver.take(), Messages{});
	_parser->onTimer();
	EXPECT_EQ(_driver.take(), (Messages{"90 3c 64"}));
}

TEST_F(MidiParserTest, SmartJumpLetsSoundingNotesEnd) {
	// Note 60 sounds from tick 0 to 20; a program change at 40 and a long silence follow.
	const Bytes events = {0x00, 0x90, 60, 100, 0x14, 0x80, 60, 0, 0x14, 0xC0, 1, 0x7F, 0x90, 1, 1};
	for (int smart = 0; smart < 2; ++smart) {
		load(events, 100, 50000); // 5000 us per tick, 10 ticks per call
		_parser->property(kParserSmartJump, smart);
		_parser->onTimer();
		EXPECT_EQ(_driver.take(), (Messages{"90 3c 64"}));

		ASSERT_TRUE(_parser->jumpToTick(100, false, true));
		if (!smart) {
			EXPECT_EQ(_driver.take(), concat({"80 3c 00"}, allNotesOffTail()));
			continue;
		}
		// No all-notes-off: the note ends when the track would have ended it, 20 ticks after the
		// last event played.
		EXPECT_EQ(_driver.take(), Messages{});
		EXPECT_EQ(_parser->getTick(), 100u);
		const std::vector<Messages> calls = run(3);
		EXPECT_EQ(flatten(calls), (Messages{"1: 80 3c 00"}));
	}
}

TEST_F(MidiParserTest, SmartTrackChangeHangsNotesOfTheOldTrack) {
	loadFile(smf(2, 100, {smfTrack({0x00, 0x90, 60, 100, 0x14, 0x80, 60, 0}), smfTrack({0x7F, 0x91, 1, 1})}),
	         50000);
	_parser->property(kParserSmartJump, 1);
	_parser->onTimer();
	EXPECT_EQ(_driver.take(), (Messages{"90 3c 64"}));
	ASSERT_TRUE(_parser->setTrack(1));
	EXPECT_EQ(_driver.take(), Messages{});
	// Note-off 20 ticks (100000 us) after the last event: in the second call of the new track.
	const std::vector<Messages> calls = run(3);
	EXPECT_EQ(flatten(calls), (Messages{"1: 80 3c 00"}));
}

TEST_F(MidiParserTest, UnloadStopsAndCanCentreThePitchWheels) {
	load({0x00, 0x90, 60, 100, 0x7F, 0x80, 60, 0});
	_parser->onTimer();
	_driver.log.clear();
	_parser->property(kParserCenterPitchWheelOnUnload, 1);
	_parser->unloadMusic();
	Messages expected = concat({"80 3c 00"}, allNotesOffTail());
	for (int c = 0; c < 16; ++c) {
		char buf[16];
		snprintf(buf, sizeof(buf), "%02x 00 40", 0xE0 | c);
		expected.push_back(buf);
	}
	EXPECT_EQ(_driver.take(), expected);
	EXPECT_FALSE(_parser->isPlaying());
	EXPECT_FALSE(_parser->setTrack(0));
	EXPECT_FALSE(_parser->jumpToTick(0));
	_parser->onTimer();
	EXPECT_EQ(_driver.take(), Messages{});
}

TEST_F(MidiParserTest, SysExLosesItsTrailingF7) {
	load({0x00, 0xF0, 0x03, 0x41, 0x10, 0xF7, 0x00, 0xF0, 0x02, 0x41, 0x10, 0x00, 0xF0, 0x00});
	_parser->onTimer();
	const Messages log = _driver.take();
	ASSERT_GE(log.size(), 3u);
	EXPECT_EQ(log[0], "sysex 41 10");
	EXPECT_EQ(log[1], "sysex 41 10");
	EXPECT_EQ(log[2], "sysex");
}

TEST_F(MidiParserTest, DriverCallingBackStopsTheRunningTimerCall) {
	load({0x00, 0xFF, 0x06, 0x01, 'A', 0x00, 0x90, 60, 100, 0x00, 0x90, 61, 100});
	bool jumped = false;
	_driver.onMessage = [&](const std::string &m) {
		if (m == "meta 06 41" && !jumped) {
			jumped = true;
			_parser->jumpToTick(0, false, false);
		}
	};
	_parser->onTimer();
	// The call ends after the meta event; the next one starts from the new position.
	EXPECT_EQ(_driver.take(), (Messages{"meta 06 41"}));
	_parser->onTimer();
	EXPECT_EQ(_driver.take(), concat(concat({"meta 06 41", "90 3c 64", "90 3d 64", "80 3c 00", "80 3d 00"},
	                                        allNotesOffTail()),
	                                 {"meta 2f"}));
}

TEST_F(MidiParserTest, OneTimerCallPlaysABoundedNumberOfEvents) {
	Bytes events;
	const int count = MidiParser::kMaxEventsPerTimer + 100;
	for (int i = 0; i < count; ++i) {
		events.push_back(0x00);
		events.push_back(0xB0);
		events.push_back(7);
		events.push_back(i & 0x7F);
	}
	load(events);
	std::string err;
	err = TestSupport::stderrOf([&] { _parser->onTimer(); });
	EXPECT_NE(err.find("WARNING: MidiParser: more than 4096 events in one timer period"), std::string::npos)
	    << err;
	EXPECT_EQ(_driver.take().size(), (size_t)MidiParser::kMaxEventsPerTimer);
	// The rest plays in the next call, then the end of track; the warning is given once.
	err = TestSupport::stderrOf([&] { _parser->onTimer(); });
	EXPECT_EQ(err, "");
	EXPECT_EQ(_driver.take().size(), 100u + 16u + 1u);
}

TEST_F(MidiParserTest, ABadStatusStopsPlaying) {
	// A track whose first event has no status byte.
	load({0x00, 0x3C, 0x40});
	const std::string err = TestSupport::stderrOf([&] { _parser->onTimer(); });
	EXPECT_EQ(err, "WARNING: Bad command or running status 00!\n");
	EXPECT_EQ(_driver.take(), Messages{});
	EXPECT_FALSE(_parser->isPlaying());
}

TEST_F(MidiParserTest, NothingHappensWithoutDriverOrMusic) {
	std::unique_ptr<MidiParser> p(MidiParser::createParser_SMF());
	p->onTimer();
	EXPECT_FALSE(p->isPlaying());
	EXPECT_FALSE(p->setTrack(0));
	EXPECT_FALSE(p->jumpToTick(5));
	p->hangingNote(0, 60, 100); // no driver: nothing to send, nothing breaks
	p->allNotesOff();

	Bytes data = smf(0, 96, {smfTrack({0x00, 0x90, 60, 100})});
	ASSERT_TRUE(p->loadMusic(data.data(), data.size()));
	EXPECT_TRUE(p->isPlaying());
	p->onTimer(); // no driver
	EXPECT_TRUE(p->isPlaying());
	EXPECT_EQ(p->getTick(), 0u);
}

TEST(MidiParserReaders, VariableLengthAndFixedNumbers) {
	const struct {
		Bytes in;
		uint32 value;
		size_t used;
	} cases[] = {
	    {{0x00}, 0, 1},
	    {{0x7F}, 0x7F, 1},
	    {{0x81, 0x00}, 0x80, 2},
	    {{0xFF, 0x7F}, 0x3FFF, 2},
	    {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4},
	    {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4}, // stops after four bytes
	};
	for (const auto &c : cases) {
		Bytes b = c.in;
		byte *p = b.data();
		EXPECT_EQ(MidiParser::readVLQ(p), c.value);
		EXPECT_EQ((size_t)(p - b.data()), c.used);
	}
	Bytes b = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
	byte *p = b.data();
	EXPECT_EQ(MidiParser::read4high(p), 0x12345678u);
	EXPECT_EQ(MidiParser::read2low(p), 0xBC9Au);
	EXPECT_EQ(p, b.data() + 6);
}

} // namespace
