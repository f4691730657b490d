// The MIDI driver and channel interface: packing, the default operations, the error texts, the program
// maps, and the music driver table with the choice of a driver for a game.
#include "audio/midi/mididrv.h"

#include <gtest/gtest.h>

#include <vector>

#include "files/config-manager.h"
#include "test/audio/driver_table_check.h"
#include "test/audio/midi/midi_test_util.h"
#include "test/audio/sound_config_fixture.h"
#include "test/support/test_system.h"

using MidiTest::Msg;

namespace {

// The bare interface: only what MidiDriver leaves abstract, with send recording.
class BareDriver : public MidiDriver {
public:
	int open() override { return 0; }
	void close() override {}
	// Overriding one send hides the base class's other overloads by C++ name lookup, hence the
	// using line below. The three-byte form ends up here as one packed word.
	void send(uint32 b) override { words.push_back(b); }
	using MidiDriver::send;
	void setTimerCallback(void *, TimerProc) override {}
	uint32 getBaseTempo() override { return 1; }
	MidiChannel *allocateChannel() override { return nullptr; }
	MidiChannel *getPercussionChannel() override { return nullptr; }

	// Unpacking drops bits 24-31, so a test that cares about the whole word has to compare words
	// instead.
	std::vector<Msg> messages() const {
		std::vector<Msg> out;
		for (uint32 w : words)
			out.push_back(MidiTest::unpack(w));
		return out;
	}
	// Words accumulate in send order across calls; a test that reuses the driver clears them
	// itself.
	std::vector<uint32> words;
};

// A channel that records its controlChange calls; everything else is abstract in the interface.
class ControlChannel : public MidiChannel {
public:
	MidiDriver *device() override { return nullptr; }
	byte getNumber() override { return 0; }
	void release() override {}
	// Each of these operations bumps the same counter, so a test can tell that something other
	// than controlChange was reached, but not which one. The calls device, getNumber and release
	// are not counted.
	void send(uint32) override { ++other; }
	void noteOff(byte) override { ++other; }
	void noteOn(byte, byte) override { ++other; }
	void programChange(byte) override { ++other; }
	void pitchBend(int16) override { ++other; }
	void controlChange(byte control, byte value) override { controls.push_back({control, value}); }
	void pitchBendFactor(byte) override { ++other; }
	void sysEx_customInstrument(uint32, const byte *) override { ++other; }

	std::vector<std::pair<int, int>> controls;
	int other = 0;
};

TEST(MidiDriverTest, ThreeByteSendPacksIntoOneWord) {
	BareDriver d;
	d.send(0x93, 60, 100);
	d.send(0xC5, 0x7F, 0);
	ASSERT_EQ(d.words.size(), 2u);
	// The status is the lowest byte, then data1, then data2: 0x93, 60 (0x3C) and 100 (0x64) give
	// 0x643C93.
	EXPECT_EQ(d.words[0], 0x93u + 60u * 256u + 100u * 65536u);
	EXPECT_EQ(d.words[1], 0x7FC5u);
}

TEST(MidiDriverTest, DefaultPitchBendRangeSetsRegisteredParameterZero) {
	BareDriver d;
	d.setPitchBendRange(2, 12);
	// Order matters here. Controllers 101 and 100 select parameter 0, 6 and 38 enter its coarse
	// and fine value, and the closing 127, 127 deselects it so that later data entry on the
	// channel cannot change the bend range.
	const std::vector<Msg> expected = {{0xB2, 101, 0}, {0xB2, 100, 0},   {0xB2, 6, 12},
	                                   {0xB2, 38, 0},  {0xB2, 101, 127}, {0xB2, 100, 127}};
	EXPECT_EQ(d.messages(), expected);

	// Only the low byte of the range is sent.
	d.words.clear();
	// 0x102 is 258, whose low byte is 2. Index 2 of the messages is the coarse data entry, and
	// channel 15 turns the status 0xB0 into 0xBF.
	d.setPitchBendRange(15, 0x102);
	ASSERT_EQ(d.words.size(), 6u);
	EXPECT_EQ(d.messages()[2], (Msg{0xBF, 6, 2}));
}

TEST(MidiDriverTest, BaseDefaultsAnswerNothingAndSendNothing) {
	BareDriver d;
	// Known and unknown property numbers get the same 0, whatever value is passed along.
	for (int prop : {-1, 0, 1, 2, 3, 99})
		EXPECT_EQ(d.property(prop, 0xFFFFFFFF), 0u) << prop;
	byte data[3] = {1, 2, 3};
	d.sysEx(data, 3);
	d.sysEx_customInstrument(1, 0x41444C00, data);
	d.metaEvent(0x2F, data, 0);
	// One check at the end covers all the calls above, since any of them that sent something would
	// have left a word behind.
	EXPECT_TRUE(d.words.empty());
}

TEST(MidiDriverTest, ErrorNames) {
	// Codes 0 to 4 have their own text and the others tried share the fallback. The last row is
	// the smallest int, written as a subtraction because 2147483648 does not fit an int before the
	// minus sign is applied.
	const struct {
		int code;
		const char *text;
	} cases[] = {{0, "No error"},
	             {1, "Cannot connect"},
	             {2, "Streaming not available"},
	             {3, "Device not available"},
	             {4, "Driver already open"},
	             {5, "Unknown Error"},
	             {-1, "Unknown Error"},
	             {-2147483647 - 1, "Unknown Error"}};
	for (const auto &c : cases)
		EXPECT_STREQ(MidiDriver::getErrorName(c.code), c.text) << c.code;
}

TEST(MidiChannelTest, DefaultsGoThroughControlChange) {
	ControlChannel ch;
	// Each value from 11 to 16 is used once, so two operations with swapped controller numbers
	// would show up in the comparison.
	ch.modulationWheel(11);
	ch.volume(12);
	ch.panPosition(13);
	ch.detune(14);
	// Sustain passes the bool on as 1 or 0, not as 127 or 0.
	ch.sustain(true);
	ch.sustain(false);
	ch.effectLevel(15);
	ch.chorusLevel(16);
	ch.allNotesOff();
	ch.priority(99); // no effect
	const std::vector<std::pair<int, int>> expected = {{1, 11}, {7, 12},  {10, 13}, {17, 14}, {64, 1},
	                                                   {64, 0}, {91, 15}, {93, 16}, {123, 0}};
	EXPECT_EQ(ch.controls, expected);
	EXPECT_EQ(ch.other, 0);
}

TEST(MidiDriverTest, ProgramMaps) {
	// Spot checks at both ends of every row, and the entries without an MT-32 counterpart.
	const struct {
		// Both columns are looked up with the same index, but in opposite directions: program 15
		// gives 21 in one table and 20 in the other. 128 lies outside the program range 0 to 127
		// and marks an entry without a counterpart.
		int program, gm, mt32;
	} cases[] = {{0, 0, 5},     {15, 21, 20},  {16, 6, 8},     {23, 112, 15}, {47, 80, 112},
	             {55, 42, 122}, {63, 104, 25}, {64, 32, 80},   {79, 65, 76},  {87, 22, 30},
	             {96, 61, 41},  {111, 76, 84}, {112, 47, 101}, {125, 0, 128}, {127, 117, 128}};
	for (const auto &c : cases) {
		EXPECT_EQ(MidiDriver::_mt32ToGm[c.program], c.gm) << c.program;
		EXPECT_EQ(MidiDriver::_gmToMt32[c.program], c.mt32) << c.program;
	}
	// The totals reach the entries the spot checks skip: changing any single value shifts a sum.
	// An intended edit to a table therefore needs its sum, and possibly the count of 128s, updated
	// here as well.
	int sumGm = 0, sumMt = 0, none = 0;
	for (int i = 0; i < 128; ++i) {
		sumGm += MidiDriver::_mt32ToGm[i];
		sumMt += MidiDriver::_gmToMt32[i];
		EXPECT_LT(MidiDriver::_mt32ToGm[i], 128) << i;
		none += MidiDriver::_gmToMt32[i] == 128;
	}
	EXPECT_EQ(none, 7);
	EXPECT_EQ(sumGm, 6846);
	EXPECT_EQ(sumMt, 8242);
}

TEST(MusicDriverTableTest, RowsInOrderEndedByNullName) {
	// Row order is more than display order, because an abbreviated name finds the earliest row it
	// fits. The last column holds device bits that are tested against a game's flags; 0x1D has
	// every bit from 0x01 to 0x10 except 0x02.
	const AudioTest::DriverRow expected[] = {{"auto", "<default>", kMidiDriverAuto, 0x1D},
	                                         {"null", "No music", kMidiDriverNull, 0x1D},
	                                         {"seq", "SEQ", kMidiDriverSeq, 0x10},
	                                         {"adlib", "AdLib", kMidiDriverAdLib, 0x04},
	                                         {"pcspk", "PC Speaker", kMidiDriverPCSpeaker, 0x01},
	                                         {"pcjr", "IBM PCjr", kMidiDriverPCjr, 0x01},
	                                         {"cms", "Creative Music System", kMidiDriverCMS, 0x02},
	                                         {"towns", "FM Towns", kMidiDriverTowns, 0x08},
	                                         {"timidity", "TiMidity", kMidiDriverTimidity, 0x10}};
	AudioTest::expectDriverTable(MidiDriver::getAvailableMidiDrivers(), expected, kMidiDriverNull);
}

TEST(MusicDriverTableTest, FindAndParseByName) {
	// Case is ignored, the text from the first colon on is dropped, and what remains may be a
	// shortened table name but not a longer one. So "pc" finds pcspk ahead of pcjr, and "adlibx"
	// finds nothing. ":x" leaves an empty prefix that fits the first row, while a wholly empty
	// name is refused.
	const struct {
		const char *name;
		const char *found; // null: nothing found
	} cases[] = {{"adlib", "adlib"}, {"ADLIB", "adlib"},       {"Adlib:foo", "adlib"}, {"adlib:", "adlib"},
	             {"a", "auto"},      {"ad", "adlib"},          {"t", "towns"},         {"pc", "pcspk"},
	             {"pcj", "pcjr"},    {"TiMiDiTy", "timidity"}, {":x", "auto"},         {"", nullptr},
	             {"midi", nullptr},  {"adlibx", nullptr},      {"nonsense", nullptr},  {"null", "null"},
	             {"se", "seq"},      {"cms:1:2", "cms"}};
	for (const auto &c : cases) {
		const MusicDriverEntry *md = MidiDriver::findMusicDriver(c.name);
		if (!c.found) {
			EXPECT_EQ(md, nullptr) << c.name;
			// Parsing reports an unknown name with the same id as "auto", so only findMusicDriver
			// can tell the two apart.
			EXPECT_EQ(MidiDriver::parseMusicDriver(c.name), kMidiDriverAuto) << c.name;
			continue;
		}
		ASSERT_NE(md, nullptr) << c.name;
		EXPECT_STREQ(md->name, c.found) << c.name;
		EXPECT_EQ(MidiDriver::parseMusicDriver(c.name), md->id) << c.name;
	}
}

// TEST_F takes the fixture's type name as the suite name, so the alias gives the shared fixture a
// name of its own for these tests.
typedef AudioTest::SoundConfigFixture DetectMusicDriverTest;

TEST_F(DetectMusicDriverTest, ChoiceByConfigurationAndFlags) {
	// A configured row counts only if its device bits overlap the flags: "cms" has 0x02, which
	// misses 0x04, so the automatic choice gives AdLib. "adl" with 0x3F shows the configuration
	// winning, since 0x1F without one gives Towns. "auto" overlaps 0x08 but still leads to the
	// automatic choice.
	const struct {
		const char *configured; // null: key not set
		int flags;
		MidiDriverType expected;
	} cases[] = {
	    // Nothing configured: the automatic choice.
	    {nullptr, 0x24, kMidiDriverAdLib},
	    {nullptr, 0x20, kMidiDriverNull},
	    {nullptr, 0x10, kMidiDriverNull},
	    {nullptr, 0x01, kMidiDriverPCjr},
	    {nullptr, 0x0C, kMidiDriverTowns},
	    {nullptr, 0x1F, kMidiDriverTowns},
	    {nullptr, 0x02, kMidiDriverNull}, // CMS is never chosen automatically
	    {nullptr, 0, kMidiDriverNull},
	    // A configured row serving one of the game's devices wins.
	    {"cms", 0x02, kMidiDriverCMS},
	    {"cms", 0x04, kMidiDriverAdLib},
	    {"null", 0x04, kMidiDriverNull},
	    {"null", 0x02, kMidiDriverNull},
	    {"pcspk", 0x05, kMidiDriverPCSpeaker},
	    {"seq", 0x14, kMidiDriverSeq},
	    {"timidity:host", 0x10, kMidiDriverTimidity},
	    {"towns", 0x04, kMidiDriverAdLib},
	    {"auto", 0x08, kMidiDriverTowns},
	    {"adl", 0x3F, kMidiDriverAdLib},
	    // Unknown or empty names are no error: the automatic choice runs.
	    {"", 0x04, kMidiDriverAdLib},
	    {"gus", 0x01, kMidiDriverPCjr},
	};
	for (const auto &c : cases) {
		// Set anew for each row, so that no row is decided by the name the row before it
		// configured.
		configureOnly("music_driver", c.configured);
		EXPECT_EQ(MidiDriver::detectMusicDriver(c.flags), c.expected)
		    << (c.configured ? c.configured : "(unset)") << " flags " << c.flags;
	}
}

} // namespace
