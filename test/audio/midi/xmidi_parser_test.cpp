// The XMIDI parser: the container checks, summed delta times, note durations, nested loops, the
// callback controller, neutralised tempo events, data that ends early and loops that take no time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "audio/midi/midiparser.h"
#include "test/audio/midi/midiparser_test_util.h"
#include "test/support/capture_output.h"

using namespace MidiTest;

namespace {

const uint32 kTick = 8333; // microseconds per tick at 60 ticks per quarter note
const Bytes kEnd = {0xFF, 0x2F, 0x00};

Bytes track(Bytes events) {
	append(events, kEnd);
	return events;
}

struct Callback {
	std::vector<int> values;
	static void proc(byte data, void *refCon) { static_cast<Callback *>(refCon)->values.push_back(data); }
};

// An XMIDI parser that has loaded the file, with the warnings it printed and its callback values.
struct Player : ParserPlayer {
	Callback callback;

	explicit Player(const Bytes &file, uint32 period = kTick) : ParserPlayer(file) {
		attach(MidiParser::createParser_XMIDI(Callback::proc, &callback), period);
		load();
	}
};

// With one tick per call, an event at tick t plays in call t - 1 (call 0 for tick 0): the end of a
// period is included in it.
std::string at(int tick, const std::string &m) {
	return std::to_string(tick ? tick - 1 : 0) + ": " + m;
}

Messages endedAt(int tick, Messages m) {
	for (const std::string &s : ended({}))
		m.push_back(at(tick, s));
	return m;
}

TEST(XmidiParserTest, RejectsBrokenContainers) {
	const Bytes oneTrack = xmidTrack(track({}));
	Bytes cat;
	putTag(cat, "XMID");
	append(cat, oneTrack);
	const Bytes goodCat = chunk("CAT ", cat);
	auto withDir = [&](const Bytes &dirContents, const Bytes &rest) {
		Bytes f = form("XDIR", dirContents);
		append(f, rest);
		return f;
	};
	const Bytes info1 = chunk("INFO", {1, 0});
	Bytes badCatType = goodCat;
	memcpy(&badCatType[8], "XMIZ", 4);
	Bytes junkTrack;
	putTag(junkTrack, "XMID");
	append(junkTrack, form("XMID", chunk("JUNK", {1, 2})));

	const struct {
		const char *name;
		Bytes data;
		const char *warning; // empty: no message at all
	} cases[] = {
	    {"not a form", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'X', 'D', 'I', 'R'}, ""},
	    {"too short", Bytes{'F', 'O'}, ""},
	    {"other form type", form("XDIZ", info1), "WARNING: Expected 'XDIR' but found 'XDIZ'!\n"},
	    {"short info", withDir(chunk("INFO", {1}), goodCat),
	     "WARNING: Invalid chunk length 1 for 'INFO' block!\n"},
	    {"count 256", withDir(chunk("INFO", {0, 1}), goodCat), "WARNING: Didn't find a valid track count!\n"},
	    {"no info", withDir(chunk("JUNK", {1, 0}), goodCat), "WARNING: Didn't find a valid track count!\n"},
	    {"no CAT", withDir(info1, chunk("LIST", cat)), "WARNING: Expected 'CAT ' but found 'LIST'!\n"},
	    {"CAT of another type", withDir(info1, badCatType), "WARNING: Expected 'XMID' but found 'XMIZ'!\n"},
	    {"121 tracks", withDir(chunk("INFO", {121, 0}), goodCat),
	     "WARNING: Can only handle 120 tracks but was handed 121!\n"},
	    {"bad block", withDir(info1, chunk("CAT ", junkTrack)),
	     "WARNING: Hit invalid block 'JUNK' while scanning for track locations!\n"},
	    {"track missing", withDir(chunk("INFO", {2, 0}), goodCat), "WARNING: "},
	    {"CAT cut off", withDir(info1, Bytes{'C', 'A', 'T', ' ', 0}), "WARNING: "},
	};
	for (const auto &c : cases) {
		Player p(c.data);
		EXPECT_FALSE(p.loaded) << c.name;
		if (*c.warning)
			EXPECT_NE(p.warnings.find(c.warning), std::string::npos) << c.name << ": " << p.warnings;
		else
			EXPECT_EQ(p.warnings, "") << c.name;
		EXPECT_FALSE(p.parser->isPlaying()) << c.name;
		p.parser->onTimer();
		EXPECT_TRUE(p.driver.log.empty()) << c.name;
	}
}

TEST(XmidiParserTest, LoadsWithAndWithoutDirectory) {
	const Bytes events = track({0x00, 0xC0, 0x05});
	Player plain(xmidi({events}));
	EXPECT_TRUE(plain.loaded);
	EXPECT_EQ(plain.warnings, "");

	// A single track form: one track, and a warning.
	Player single(xmidTrack(events));
	EXPECT_TRUE(single.loaded);
	EXPECT_EQ(single.warnings, "WARNING: XMIDI doesn't have XDIR!\n");
	EXPECT_EQ(single.run(1), plain.run(1));

	// A longer INFO chunk warns and is skipped.
	Bytes longInfo = form("XDIR", chunk("INFO", {1, 0, 9, 9}));
	Bytes cat;
	putTag(cat, "XMID");
	append(cat, xmidTrack(events));
	append(longInfo, chunk("CAT ", cat));
	Player info(longInfo);
	EXPECT_TRUE(info.loaded);
	EXPECT_EQ(info.warnings, "WARNING: Chunk length 4 is greater than 2!\n");
}

TEST(XmidiParserTest, DeltaBytesAddUp) {
	Player p(xmidi({track({0x7F, 0x7F, 0x10, 0xC0, 0x05})})); // 270 ticks
	ASSERT_TRUE(p.loaded);
	const std::vector<Messages> calls = p.run(271);
	EXPECT_EQ(flatten(calls), endedAt(270, {at(270, "c0 05 00")}));

	Bytes b = {0x01, 0x7F, 0x00, 0x90};
	byte *pos = b.data();
	EXPECT_EQ(MidiParser_XMIDI::readVLQ2(pos), 128u);
	EXPECT_EQ(pos, b.data() + 3);
}

TEST(XmidiParserTest, NoteDurationsBecomeTimedNoteOffs) {
	// Note 60 for 30 ticks at tick 0; at tick 5 note 62 with velocity 0 (a note-off) and note 64 with
	// duration 0, which sounds until the end of the track at tick 53.
	Player p(xmidi({track({0x90, 60, 100, 30, 0x05, 0x91, 62, 0, 9, 0x91, 64, 90, 0, 0x30, 0xC1, 7})}));
	ASSERT_TRUE(p.loaded);
	const Messages got = flatten(p.run(55));
	EXPECT_EQ(got, endedAt(53, {at(0, "90 3c 64"), at(5, "81 3e 00"), at(5, "91 40 5a"), at(30, "80 3c 00"),
	                            at(53, "c1 07 00"), at(53, "81 40 00")}));
}

TEST(XmidiParserTest, CountedLoopPlaysItsBodyThatOften) {
	// Loop start (controller 116) with 2, a 10-tick body, loop end (117) with 127.
	Player p(xmidi({track({0xB0, 116, 2, 0x90, 60, 100, 5, 10, 0xB0, 117, 127})}));
	ASSERT_TRUE(p.loaded);
	const Messages got = flatten(p.run(25));
	EXPECT_EQ(got, endedAt(20, {at(0, "b0 74 02"), at(0, "90 3c 64"), at(5, "80 3c 00"), at(10, "b0 75 7f"),
	                            at(10, "90 3c 64"), at(15, "80 3c 00"), at(20, "b0 75 7f")}));
}

TEST(XmidiParserTest, EndlessLoopAndBreak) {
	// Loop start with 0 repeats for ever.
	Player endless(xmidi({track({0xB0, 116, 0, 0x90, 60, 100, 5, 10, 0xB0, 117, 64})}));
	const Messages got = flatten(endless.run(40));
	Messages expected = {at(0, "b0 74 00")};
	for (int pass = 0; pass < 4; ++pass) {
		expected.push_back(at(pass * 10, "90 3c 64"));
		expected.push_back(at(pass * 10 + 5, "80 3c 00"));
		expected.push_back(at(pass * 10 + 10, "b0 75 40"));
	}
	expected.push_back(at(40, "90 3c 64"));
	EXPECT_EQ(got, expected);
	EXPECT_TRUE(endless.parser->isPlaying());

	// A loop end below 64 leaves the loop at once.
	Player brk(xmidi({track({0xB0, 116, 0, 0x90, 60, 100, 5, 10, 0xB0, 117, 63})}));
	EXPECT_EQ(flatten(brk.run(15)),
	          endedAt(10, {at(0, "b0 74 00"), at(0, "90 3c 64"), at(5, "80 3c 00"), at(10, "b0 75 3f")}));

	// A loop end without an open loop is only a controller message.
	Player lone(xmidi({track({0xB0, 117, 127, 0x02, 0xC0, 1})}));
	EXPECT_EQ(flatten(lone.run(3)), endedAt(2, {at(0, "b0 75 7f"), at(2, "c0 01 00")}));
}

TEST(XmidiParserTest, FifthNestedLoopReplacesTheInnermost) {
	// Four endless loops, then a fifth with three passes, which takes the fourth's place: its end
	// plays the body three times and the track then ends (the endless ones are never closed).
	Bytes events;
	for (int i = 0; i < 4; ++i)
		append(events, {0xB0, 116, 0});
	append(events, {0xB0, 116, 3, 0x90, 60, 100, 1, 5, 0xB0, 117, 127});
	Player p(xmidi({track(events)}));
	ASSERT_TRUE(p.loaded);
	Messages got;
	const std::string err = TestSupport::stderrOf([&] { got = flatten(p.run(20)); });
	EXPECT_EQ(err, "WARNING: XMIDI: Exceeding maximum loop count 4!\n");
	Messages expected;
	for (int i = 0; i < 4; ++i)
		expected.push_back(at(0, "b0 74 00"));
	expected.push_back(at(0, "b0 74 03"));
	for (int pass = 0; pass < 3; ++pass) {
		expected.push_back(at(pass * 5, "90 3c 64"));
		// A timed note-off goes out at the start of a call; one due within call 0 waits for call 1.
		expected.push_back(pass ? at(pass * 5 + 1, "80 3c 00") : "1: 80 3c 00");
		expected.push_back(at(pass * 5 + 5, "b0 75 7f"));
	}
	EXPECT_EQ(got, endedAt(15, expected));
}

TEST(XmidiParserTest, CallbackControllerCallsTheEngine) {
	Player p(xmidi({track({0xB0, 119, 5, 0x03, 0xB1, 119, 77})}));
	ASSERT_TRUE(p.loaded);
	// The first event is read while loading, the second while the first plays.
	EXPECT_EQ(p.callback.values, std::vector<int>{5});
	EXPECT_EQ(p.run(1)[0], (Messages{"b0 77 05"}));
	EXPECT_EQ(p.callback.values, (std::vector<int>{5, 77}));

	// Without a callback controller 119 is only sent.
	RecordingDriver d;
	Bytes data = xmidi({track({0x00, 0xB0, 119, 5})});
	std::unique_ptr<MidiParser> none(MidiParser::createParser_XMIDI(nullptr, nullptr));
	none->attachDriver(&d);
	none->setTimerPeriod(kTick);
	EXPECT_EQ(TestSupport::stderrOf([&] { ASSERT_TRUE(none->loadMusic(data.data(), data.size())); }), "");
	d.log.clear();
	none->onTimer();
	EXPECT_EQ(d.log.front(), "b0 77 05");

	// The ready-made callback only warns.
	std::unique_ptr<MidiParser> dflt(
	    MidiParser::createParser_XMIDI(MidiParser::defaultXMidiCallback, nullptr));
	EXPECT_EQ(TestSupport::stderrOf([&] { ASSERT_TRUE(dflt->loadMusic(data.data(), data.size())); }),
	          "WARNING: MidiParser: defaultXMidiCallback(5)!\n");
}

TEST(XmidiParserTest, UnsupportedControllersAndEvents) {
	Player p(xmidi({track({0xB0, 112, 1, 0xF1, 0xF8, 0xC0, 2})}));
	ASSERT_TRUE(p.loaded);
	EXPECT_EQ(p.warnings, "WARNING: Unsupported XMIDI controller 112 (0x70)!\n");
	const std::string err = TestSupport::stderrOf([&] { p.run(1); });
	EXPECT_EQ(err, "WARNING: MidiParser_XMIDI::parseNextEvent: Unsupported event code f1!\n");
}

TEST(XmidiParserTest, TempoEventsPlayAs500000) {
	Player p(xmidi({track({0xFF, 0x51, 0x03, 0x01, 0x02, 0x03, 0x3C, 0xC0, 1})}));
	ASSERT_TRUE(p.loaded);
	// The caller's bytes are overwritten when the event is read.
	const Bytes tempo = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
	EXPECT_NE(std::search(p.data.begin(), p.data.end(), tempo.begin(), tempo.end()), p.data.end());
	const Messages got = flatten(p.run(61));
	EXPECT_EQ(got, endedAt(60, {at(0, "meta 51 07 a1 20"), at(60, "c0 01 00")}));
}

TEST(XmidiParserTest, SysExAndSystemMessages) {
	Player p(xmidi({track({0xF0, 0x03, 0x41, 0x42, 0xF7, 0xF2, 1, 2, 0xF3, 4, 0xFE, 0xCF, 9, 0xDF, 10})}));
	ASSERT_TRUE(p.loaded);
	EXPECT_EQ(p.run(1)[0],
	          ended({"sysex 41 42", "f2 01 02", "f3 04 00", "fe 00 00", "cf 09 00", "df 0a 00"}));
}

TEST(XmidiParserTest, TracksAreChosenWithSetTrack) {
	Player p(xmidi({track({0x00, 0xC0, 1}), track({0x00, 0xC1, 2})}));
	ASSERT_TRUE(p.loaded);
	EXPECT_TRUE(p.parser->setTrack(1));
	EXPECT_EQ(p.driver.take(), allNotesOffTail());
	EXPECT_EQ(p.run(1)[0], ended({"c1 02 00"}));
	EXPECT_FALSE(p.parser->setTrack(2));
}

TEST(XmidiParserTest, DataEndingEarlyEndsTheTrack) {
	// The last track of the file; cutting the file makes its chunk reach past the data.
	const Bytes full = xmidi({track({0x00, 0xC0, 1, 0x02, 0x90, 60, 100, 0x81, 0x00})});
	// Cut inside the note's duration, inside the note, and behind its delta time: the track ends at
	// tick 2 without the note.
	for (size_t cut = 1; cut <= 5; ++cut) {
		const Bytes data(full.begin(), full.end() - (3 + cut)); // the end event and some of the note
		Player p(data);
		ASSERT_TRUE(p.loaded) << cut;
		EXPECT_EQ(flatten(p.run(3)), endedAt(2, {at(0, "c0 01 00")})) << cut;
		EXPECT_FALSE(p.parser->isPlaying());
	}
	// Only delta bytes left.
	Player p(xmidi({{0x00, 0xC0, 1, 0x05, 0x05}}));
	ASSERT_TRUE(p.loaded);
	EXPECT_EQ(flatten(p.run(12)), endedAt(10, {at(0, "c0 01 00")}));
}

TEST(XmidiParserTest, LoopThatTakesNoTimeDoesNotHoldTheTimer) {
	// An endless loop whose body takes no time: every call plays a bounded number of events and returns.
	Player p(xmidi({track({0xB0, 116, 0, 0xC0, 1, 0xB0, 117, 127})}));
	ASSERT_TRUE(p.loaded);
	std::string err = TestSupport::stderrOf([&] { p.parser->onTimer(); });
	EXPECT_NE(err.find("events in one timer period"), std::string::npos) << err;
	EXPECT_EQ(p.driver.take().size(), (size_t)MidiParser::kMaxEventsPerTimer);
	err = TestSupport::stderrOf([&] { p.parser->onTimer(); });
	EXPECT_EQ(err, "");
	EXPECT_EQ(p.driver.take().size(), (size_t)MidiParser::kMaxEventsPerTimer);

	// A jump into it gives up instead of scanning for ever.
	err = TestSupport::stderrOf([&] { EXPECT_FALSE(p.parser->jumpToTick(5, false, true)); });
	EXPECT_NE(err.find("jumpToTick"), std::string::npos) << err;
	EXPECT_TRUE(p.parser->isPlaying());
}

TEST(XmidiParserTest, SmartTrackChangeOutOfAnEmptyLoopEnds) {
	// A note without duration sounds until a note-off the track never reaches: the search for it
	// stops and the note is switched off.
	Player p(
	    xmidi({track({0x90, 60, 100, 0, 0xB0, 116, 0, 0xC0, 1, 0xB0, 117, 127}), track({0x7F, 0xC1, 1})}));
	ASSERT_TRUE(p.loaded);
	p.parser->property(kParserSmartJump, 1);
	TestSupport::stderrOf([&] { p.parser->onTimer(); });
	Messages first = p.driver.take();
	ASSERT_FALSE(first.empty());
	EXPECT_EQ(first[0], "90 3c 64");
	ASSERT_TRUE(p.parser->setTrack(1));
	EXPECT_EQ(p.driver.take(), (Messages{"80 3c 00"}));
}

} // namespace
