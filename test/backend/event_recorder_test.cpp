// The event recorder over a real save directory: a scripted session recorded and replayed (events at
// their dispatch passes, clock readings, random seeds), the exact layouts of the files it writes
// (cross-checked with gzip), hand-made record files, the choice of mode and file names, missing, broken
// and hostile playback files, the settings a playback carries, and finishing a recording at shutdown.
#include "backend/events/event-recorder.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/random.h"
#include "files/config-manager.h"
#include "files/default-saves.h"
#include "files/posix-fs-factory.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"
#include "test/support/event_makers.h"
#include "test/support/file_io.h"
#include "test/support/quiet_event_manager.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

typedef std::vector<uint8_t> Bytes;
using Common::Event;
using TestSupport::keyEvent;
using TestSupport::mouseEvent;
using TestSupport::stderrOf;
using TestSupport::typedEvent;

// Record file contents, little-endian as the recorder writes them.
struct Builder {
	// Every method appends to b and returns the builder, so a record reads as one chain in file
	// order.
	Bytes b;
	Builder &u8(uint32 v) {
		b.push_back((uint8_t)v);
		return *this;
	}
	// The higher bytes come from shifts and u8 keeps the low eight bits, so negative coordinates
	// passed as int come out in two's complement: -3 becomes FD FF.
	Builder &u16(uint32 v) { return u8(v).u8(v >> 8); }
	Builder &u32(uint32 v) { return u16(v).u16(v >> 16); }
	Builder &text(const std::string &s) {
		b.insert(b.end(), s.begin(), s.end());
		return *this;
	}
	// Fixed part of 21 bytes: signature at 0, a 32-bit 1 at 4, the subtitles flag at 8, event
	// count at 9, clock reading count at 13, seed count at 17. Each seed then follows as name
	// length, name without a terminator, and value. The counts are taken as given, so a test can
	// announce more records than it appends.
	Builder &header(bool subtitles, uint32 events, uint32 times,
	                const std::vector<std::pair<std::string, uint32>> &seeds = {}) {
		text("TSET").u32(1).u8(subtitles ? 1 : 0).u32(events).u32(times).u32((uint32)seeds.size());
		for (const auto &s : seeds)
			u32((uint32)s.first.size()).text(s.first).u32(s.second);
		return *this;
	}
	// The three record shapes differ in length: 15 bytes for a key, 12 for a mouse event with a
	// position, 8 for any other type. A reader must look at the type to know where the next record
	// starts.
	Builder &key(uint32 delay, uint32 type, uint32 keycode, uint32 ascii, uint32 flags) {
		return u32(delay).u32(type).u32(keycode).u16(ascii).u8(flags);
	}
	Builder &mouse(uint32 delay, uint32 type, int x, int y) { return u32(delay).u32(type).u16(x).u16(y); }
	Builder &plain(uint32 delay, uint32 type) { return u32(delay).u32(type); }
};

// The type and the fields a record of that type carries.
std::string describe(const Event &e) {
	// The mouse test relies on the enum keeping the position-carrying types together, from 3
	// (move) to 9 (wheel down). The middle button is 13 and so falls to the last branch, which
	// leaves its position out of comparisons.
	char buf[96];
	if (e.type == Common::EVENT_KEYDOWN || e.type == Common::EVENT_KEYUP)
		snprintf(buf, sizeof(buf), "%d key %d/%d/%d", (int)e.type, (int)e.kbd.keycode, e.kbd.ascii,
		         e.kbd.flags);
	else if (e.type >= Common::EVENT_MOUSEMOVE && e.type <= Common::EVENT_WHEELDOWN)
		snprintf(buf, sizeof(buf), "%d at %d,%d", (int)e.type, e.mouse.x, e.mouse.y);
	else
		snprintf(buf, sizeof(buf), "%d", (int)e.type);
	return buf;
}

// The event's mouse position as "x,y".
std::string where(const Event &e) {
	return std::to_string(e.mouse.x) + "," + std::to_string(e.mouse.y);
}

// An event source handing out, in each dispatch pass, the events scripted for that pass.
class ScriptSource : public Common::EventSource {
public:
	std::map<int, std::vector<Event>> script; // pass number (from 1) -> events
	int pass = 0;
	size_t next = 0;

	// A pass with no script entry yields nothing, and so does one whose events are used up. The
	// dispatcher keeps asking until it gets false, so all events of a pass come out in one
	// dispatch.
	bool pollEvent(Event &event) override {
		auto it = script.find(pass);
		if (it == script.end() || next >= it->second.size())
			return false;
		event = it->second[next++];
		return true;
	}
};

struct Seen {
	int pass;
	Event event;
};

// The event manager's part the recorder relies on: a dispatcher polling the backend (here a script)
// before the recorder, and an observer of priority 0 that takes every event, kept with its pass.
class TestEventManager : public TestSupport::QuietEventManager, public Common::EventObserver {
public:
	ScriptSource source;
	std::vector<Seen> seen;

	TestEventManager() {
		_dispatcher.registerSource(&source, false);
		_dispatcher.registerObserver(this, 0, false);
	}

	// One dispatch pass, as every pollEvent of the real event manager makes.
	void runPass() {
		// The pass number goes up before dispatching, which makes the first pass 1, and next
		// returns to 0 so that the new pass's list is read from its front. The observer stamps
		// events with this same number.
		++source.pass;
		source.next = 0;
		_dispatcher.dispatch();
	}

	// The position within a pass needs no reset here, because runPass clears it before each
	// dispatch.
	void reset() {
		source.script.clear();
		source.pass = 0;
		seen.clear();
	}

	bool notifyEvent(const Event &event) override {
		seen.push_back({source.pass, event});
		return true;
	}

	// Always reports no event: what the dispatch delivered has already been taken by notifyEvent
	// and is found in seen.
	bool pollEvent(Event &) override {
		runPass();
		return false;
	}
	void pushEvent(const Event &) override {}
};

// Reduces each event to its pass and description, giving pairs that compare with == and that a
// failed expectation can print. A recording and its playback are compared in this form.
std::vector<std::pair<int, std::string>> passesAndEvents(const std::vector<Seen> &seen) {
	std::vector<std::pair<int, std::string>> out;
	for (const Seen &s : seen)
		out.push_back({s.pass, describe(s.event)});
	return out;
}

// Produces a zlib stream, not a gzip file. The zlib format does not store the uncompressed length,
// whereas gzip has it in its trailer, so this is how the tests make data of unknown size.
// compress() lowers len from the worst-case bound to the real size, and the buffer is trimmed to
// that.
Bytes zlibCompress(const Bytes &data) {
	uLongf len = compressBound((uLong)data.size());
	Bytes out(len);
	EXPECT_EQ(Z_OK, compress(out.data(), &len, data.data(), (uLong)data.size()));
	out.resize(len);
	return out;
}

class EventRecorderTest : public ::testing::Test {
protected:
	// The system must be in place before a recorder starts, since the recorder works through its
	// clock, save-file manager and event manager. The subtitles default of true is what a
	// recording's header holds unless a test overrides it.
	void SetUp() override {
		ASSERT_TRUE(_tree.ok());
		_sys.setFilesystemFactory(&_factory);
		_sys.install();
		_sys.useFakeClock(0);
		_saves = new DefaultSaveFileManager(_dir.c_str());
		_sys.setSavefileManager(_saves);
		_sys.setEventManager(&_events);
		config().registerDefault("subtitles", true);
	}

	// The recorder goes first: destroying it may still write a recording, which needs the
	// save-file manager and the configuration. The mutex count is checked only after both
	// singletons are gone, so a mutex that either left behind fails the test.
	void TearDown() override {
		Common::EventRecorder::destroy();
		_sys.setEventManager(nullptr);
		_sys.setSavefileManager(nullptr);
		delete _saves;
		Common::ConfigManager::destroy();
		EXPECT_EQ(0, _sys.liveMutexCount());
		_sys.uninstall();
	}

	Common::ConfigManager &config() { return Common::ConfigManager::instance(); }
	Common::EventRecorder &rec() { return Common::EventRecorder::instance(); }

	void setTransient(const char *key, const char *value) {
		config().set(key, value, Common::ConfigManager::kTransientDomain);
	}

	// A fresh recorder started in the mode; the event manager's passes start again from 1.
	void start(const char *mode) {
		// Destroying comes before the mode changes, so a recording still open finishes under its
		// old settings. The mode has to be set before init(), which reads it. Other transient
		// keys, such as file names, survive from one start to the next.
		Common::EventRecorder::destroy();
		_events.reset();
		setTransient("record_mode", mode);
		rec().init();
	}

	// What the shutdown does: destroying the recorder finishes a recording.
	void finish() { Common::EventRecorder::destroy(); }

	// processMillis takes its argument by reference and may replace it. The result is therefore
	// the recorded reading during playback, and the given one when recording or switched off.
	uint32 clock(uint32 real) {
		rec().processMillis(real);
		return real;
	}

	void runPasses(int count) {
		for (int i = 0; i < count; ++i)
			_events.runPass();
	}

	std::string path(const std::string &name) const { return _dir + "/" + name; }
	bool exists(const std::string &name) const {
		struct stat st;
		return stat(path(name).c_str(), &st) == 0;
	}

	// The save's contents as the save-file manager reads them back (decompressed).
	Bytes load(const std::string &name) {
		Common::SeekableReadStream *in = _saves->openForLoading(name.c_str());
		EXPECT_NE(nullptr, in) << name;
		Bytes out;
		if (!in)
			return out;
		uint8_t buf[512];
		uint32 n;
		while ((n = in->read(buf, sizeof(buf))) > 0)
			out.insert(out.end(), buf, buf + n);
		EXPECT_FALSE(in->err());
		delete in;
		return out;
	}

	// Bypasses the save-file manager, so the bytes land uncompressed and broken contents can be
	// placed exactly as given.
	void writePlain(const std::string &name, const Bytes &data) {
		ASSERT_TRUE(TestSupport::writeFile(path(name), data));
	}

	// Goes through the save-file manager and so writes a compressed file. finalize() comes before
	// err(), because buffered data may fail only when it is flushed.
	void writeSave(const std::string &name, const Bytes &data) {
		Common::WriteStream *out = _saves->openForSaving(name.c_str());
		ASSERT_NE(nullptr, out);
		out->write(data.data(), (uint32)data.size());
		out->finalize();
		ASSERT_FALSE(out->err());
		delete out;
	}

	TestSystem _sys;
	POSIXFilesystemFactory _factory;
	DefaultSaveFileManager *_saves = nullptr;
	TestEventManager _events;
	TestSupport::TempDir _tree;
	// Initialised from _tree, so it must stay declared after it; members are constructed in
	// declaration order.
	const std::string _dir = _tree.root();
};

TEST_F(EventRecorderTest, RecordedSessionReplaysAtTheSamePassesWithItsClockAndSeeds) {
	start("record");
	Common::RandomSource first, second, other;
	first.setSeed(111);
	second.setSeed(222);
	other.setSeed(333);
	// Two sources share a name on purpose: seeds are matched by name and, within a name, by order
	// of registration.
	rec().registerRandomSource(first, "engine");
	rec().registerRandomSource(second, "engine");
	rec().registerRandomSource(other, "other");

	_events.source.script = {
	    {1,
	     {keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_a, 'A', Common::KBD_SHIFT),
	      mouseEvent(Common::EVENT_MOUSEMOVE, -5, 300)}},
	    {3,
	     {mouseEvent(Common::EVENT_LBUTTONDOWN, 10, 20),
	      keyEvent(Common::EVENT_KEYUP, Common::KEYCODE_a, 'A', 0)}},
	    {4, {typedEvent(Common::EVENT_MBUTTONDOWN)}},
	    {7, {typedEvent(Common::EVENT_QUIT), mouseEvent(Common::EVENT_WHEELUP, 1, 2)}},
	};
	// The readings cover the kinds of step the time file must hold: none (5, 5), 254, the largest
	// that fits one byte (5 to 259), a large jump, one step back (100000 to 99999), a value above
	// the signed range, and a drop to 12 that only works modulo 2^32.
	const std::vector<uint32> readings = {5, 5, 259, 260, 100000, 99999, 4000000000u, 12};
	for (size_t i = 0; i < readings.size(); ++i) {
		_events.runPass();
		EXPECT_EQ(readings[i], clock(readings[i])) << "recording hands the reading on unchanged";
	}
	const auto recorded = passesAndEvents(_events.seen);
	ASSERT_EQ(7u, recorded.size());
	EXPECT_FALSE(exists("record.bin")) << "the record file is written when the recorder is destroyed";
	finish();
	EXPECT_TRUE(exists("record.bin"));
	EXPECT_TRUE(exists("record.tmp"));
	EXPECT_TRUE(exists("record.time"));

	// Playback: no live events; real clock readings that differ from the recorded ones.
	start("playback");
	// The sources start with seeds other than the recorded ones, so a seed that was not restored
	// shows up.
	Common::RandomSource a, b, c, d;
	a.setSeed(1);
	b.setSeed(2);
	c.setSeed(3);
	d.setSeed(4);
	rec().registerRandomSource(a, "engine");
	rec().registerRandomSource(b, "engine");
	rec().registerRandomSource(c, "engine");
	rec().registerRandomSource(d, "other");
	EXPECT_EQ(111u, a.getSeed());
	EXPECT_EQ(222u, b.getSeed());
	EXPECT_EQ(3u, c.getSeed()) << "a third source of the name gets no seed";
	EXPECT_EQ(333u, d.getSeed());

	// Ten passes for eight recorded readings: the last two must hand back the real clock, 7008 and
	// 7009.
	std::vector<uint32> played;
	for (uint32 i = 0; i < 10; ++i) {
		_events.runPass();
		played.push_back(clock(7000 + i));
	}
	EXPECT_EQ(recorded, passesAndEvents(_events.seen));
	for (const Seen &s : _events.seen)
		EXPECT_FALSE(s.event.synthetic);
	for (size_t i = 0; i < played.size(); ++i) {
		const uint32 expected = i < readings.size() ? readings[i] : 7000 + (uint32)i;
		EXPECT_EQ(expected, played[i]) << "reading " << i << " (the real clock after the last record)";
	}
	// The last replayed event with a position is the wheel event at 1,2, and replaying it moved
	// the system's mouse there.
	EXPECT_EQ(1, _sys.mouseX());
	EXPECT_EQ(2, _sys.mouseY());
}

TEST_F(EventRecorderTest, WrittenFilesHaveTheExactLayout) {
	setTransient("subtitles", "false");
	start("record");
	Common::RandomSource rnd;
	rnd.setSeed(0xDEADBEEF);
	rec().registerRandomSource(rnd, "rnd");

	Event middle = typedEvent(Common::EVENT_MBUTTONDOWN);
	middle.mouse = Common::Point(4, 4); // not stored: middle-button records carry no position
	_events.source.script = {
	    {1,
	     {keyEvent(Common::EVENT_KEYDOWN, Common::KEYCODE_F5, 315, Common::KBD_CTRL | Common::KBD_NUM_LOCK),
	      mouseEvent(Common::EVENT_MOUSEMOVE, -1, 32767)}},
	    {3, {middle, typedEvent(Common::EVENT_SCREEN_CHANGED)}},
	    {4, {mouseEvent(Common::EVENT_WHEELDOWN, 3, -3)}},
	};
	runPasses(5);
	// Each entry is the difference from the previous reading, starting from 0. Up to 254 it takes
	// one byte; otherwise FF is followed by the 32-bit difference. So 254 and 508 give FE each,
	// 763 is 255 further and gives FF FF 00 00 00, the repeat gives 00, and 762 is -1, giving FF
	// and four more FF.
	for (uint32 reading : {254u, 508u, 763u, 763u, 762u})
		clock(reading);
	finish();

	// Delays count the calls playback makes: 1 within a pass, passes between plus 1 across passes.
	Builder events;
	// The middle button's delay of 3 counts the call that ends pass 1 empty-handed, the empty call
	// of pass 2 and the delivering call of pass 3. The wheel event one pass later needs 2. The
	// coordinates -1 and -3 appear as 0xFFFF and 0xFFFD.
	events.key(1, 1, 286, 315, 0x09)
	    .mouse(1, 3, 0xFFFF, 0x7FFF)
	    .plain(3, 13)
	    .plain(1, 11)
	    .mouse(2, 9, 3, 0xFFFD);
	Builder file;
	file.header(false, 5, 5, {{"rnd", 0xDEADBEEF}});
	file.b.insert(file.b.end(), events.b.begin(), events.b.end());

	// The temporary file holds the event records alone. The final file repeats them behind the
	// header, whose counts are known only once the recording ends.
	EXPECT_EQ(events.b, load("record.tmp"));
	EXPECT_EQ(file.b, load("record.bin"));
	const Bytes time = {0xFE, 0xFE, 0xFF, 0xFF, 0, 0, 0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	EXPECT_EQ(time, load("record.time"));

	// The files are complete gzip data: the gzip tool reads the same bytes.
	FILE *gz = popen(("gzip -dc '" + path("record.bin") + "'").c_str(), "r");
	ASSERT_NE(nullptr, gz);
	Bytes unzipped;
	// An int, so that EOF stays distinct from a data byte of 0xFF.
	int c;
	while ((c = fgetc(gz)) != EOF)
		unzipped.push_back((uint8_t)c);
	// An exit status of 0 also means that gzip accepted the checksum and length in the trailer.
	EXPECT_EQ(0, pclose(gz));
	EXPECT_EQ(file.b, unzipped);
}

TEST_F(EventRecorderTest, EmptyRecordingIsTheHeaderAlone) {
	start("record");
	finish();
	Builder expected;
	expected.header(true, 0, 0);
	EXPECT_EQ(21u, expected.b.size());
	EXPECT_EQ(expected.b, load("record.bin"));
	EXPECT_TRUE(load("record.time").empty());
}

// Traced by calls: three delays of 1 deliver on the first three calls of pass 1, and the fourth
// call finds nothing. That call and the first of pass 2 make up the delay of 2. The delay of 3 is
// the empty call ending pass 2, the one in pass 3 and the first in pass 4, where the last record
// follows at once.
TEST_F(EventRecorderTest, DelaysHoldEventsBackByCallsSinceTheLastDelivery) {
	Builder file;
	file.header(false, 6, 0)
	    .key(1, 1, 97, 97, 0)
	    .mouse(1, 3, 7, 8)
	    .key(1, 2, 97, 97, 0)
	    .plain(2, 13)
	    .mouse(3, 4, 20, 30)
	    .plain(1, 10);
	writePlain("record.bin", file.b);
	writePlain("record.time", {});
	start("playback");

	runPasses(4);
	ASSERT_EQ(6u, _events.seen.size());
	const std::vector<int> passes = {1, 1, 1, 2, 4, 4};
	for (size_t i = 0; i < passes.size(); ++i) {
		EXPECT_EQ(passes[i], _events.seen[i].pass) << "event " << i;
		EXPECT_FALSE(_events.seen[i].event.synthetic);
	}
	// Records that carry no position leave the one of the last replayed mouse event.
	EXPECT_EQ("0,0", where(_events.seen[0].event));
	EXPECT_EQ("7,8", where(_events.seen[2].event));
	EXPECT_EQ("7,8", where(_events.seen[3].event));
	EXPECT_EQ("20,30", where(_events.seen[5].event));
	EXPECT_EQ(Common::EVENT_QUIT, _events.seen[5].event.type);
	EXPECT_EQ(20, _sys.mouseX());
	EXPECT_EQ(30, _sys.mouseY());
}

TEST_F(EventRecorderTest, MiddleButtonDoesNotWarpTheMouse) {
	Builder file;
	file.header(false, 2, 0).mouse(1, 3, 7, 8).plain(2, 13);
	writePlain("record.bin", file.b);
	writePlain("record.time", {});
	start("playback");
	_events.runPass();
	EXPECT_EQ(7, _sys.mouseX());
	// Moves the pointer away from the last replayed position. The middle-button event in pass 2
	// still carries 7,8, so a warp on replay would bring the mouse back there.
	_sys.warpMouse(50, 50);
	_events.runPass();
	ASSERT_EQ(2u, _events.seen.size());
	EXPECT_EQ(Common::EVENT_MBUTTONDOWN, _events.seen[1].event.type);
	EXPECT_EQ(50, _sys.mouseX());
	EXPECT_EQ(50, _sys.mouseY());
}

// The value must match as a whole, ignoring case; anything else means off. Each mode leaves its
// own trace: playback delivers the mute event and turns the clock into 42, recording creates
// record.tmp, and off does neither.
TEST_F(EventRecorderTest, RecordModeSelection) {
	enum Mode { kOff, kRecord, kPlayback };
	struct Case {
		const char *value;
		Mode mode;
	} cases[] = {
	    {"record", kRecord},     {"ReCoRd", kRecord}, {"playback", kPlayback}, {"PlayBack", kPlayback},
	    {"PLAYBACK", kPlayback}, {"", kOff},          {"recordx", kOff},       {" playback", kOff},
	    {"play", kOff},          {"off", kOff},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		// The playback files are written anew for each case because a recording case replaces
		// them, and record.tmp is removed so that it can only come from the current case.
		Builder file;
		file.header(false, 1, 1).plain(1, Common::EVENT_MUTE);
		writePlain("record.bin", file.b);
		writePlain("record.time", {42});
		std::filesystem::remove(path("record.tmp"));

		start(c.value);
		_events.runPass();
		const uint32 reading = clock(1000);
		finish();

		EXPECT_EQ(c.mode == kPlayback ? 1u : 0u, _events.seen.size());
		EXPECT_EQ(c.mode == kPlayback ? 42u : 1000u, reading);
		EXPECT_EQ(c.mode == kRecord, exists("record.tmp"));
	}
}

TEST_F(EventRecorderTest, FileNamesComeFromTheConfiguration) {
	setTransient("record_file_name", "mine.bin");
	setTransient("record_temp_file_name", "mine.tmp");
	setTransient("record_time_file_name", "mine.time");
	start("record");
	_events.source.script = {{1, {typedEvent(Common::EVENT_RTL)}}};
	_events.runPass();
	clock(3);
	finish();
	EXPECT_TRUE(exists("mine.bin"));
	EXPECT_TRUE(exists("mine.tmp"));
	EXPECT_TRUE(exists("mine.time"));
	EXPECT_FALSE(exists("record.bin"));

	start("playback");
	_events.runPass();
	ASSERT_EQ(1u, _events.seen.size());
	EXPECT_EQ(Common::EVENT_RTL, _events.seen[0].event.type);
	EXPECT_EQ(3u, clock(99));
}

// Each missing file gets its own warning, even when both are missing, and either one is enough to
// stop both events and clock readings from being replayed.
TEST_F(EventRecorderTest, MissingPlaybackFilesWarnAndSwitchOff) {
	struct Case {
		bool record, time;
	} cases[] = {{false, false}, {true, false}, {false, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "record " << c.record << " time " << c.time);
		std::filesystem::remove(path("record.bin"));
		std::filesystem::remove(path("record.time"));
		Builder file;
		file.header(false, 1, 1).plain(1, Common::EVENT_MUTE);
		if (c.record)
			writePlain("record.bin", file.b);
		if (c.time)
			writePlain("record.time", {42});

		const std::string warnings = stderrOf([&] { start("playback"); });
		EXPECT_EQ(!c.record,
		          warnings.find("Cannot open playback file record.bin. Playback was switched off") !=
		              std::string::npos);
		EXPECT_EQ(!c.time,
		          warnings.find("Cannot open playback time file record.time. Playback was switched off") !=
		              std::string::npos);
		_events.runPass();
		EXPECT_TRUE(_events.seen.empty());
		EXPECT_EQ(1000u, clock(1000));
		finish();
	}
}

TEST_F(EventRecorderTest, WrongSignatureIsFatal) {
	Builder file;
	file.text("TSEX").u32(1).u8(0).u32(0).u32(0).u32(0);
	writePlain("record.bin", file.b);
	writePlain("record.time", {});
	// The fatal error ends the process, so it runs in a child. All four signature bytes are
	// present but wrong; a signature cut short only switches playback off, as the next test shows.
	const TestSupport::ChildResult r = TestSupport::runInChild([&] { start("playback"); });
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("Unknown record file signature")) << r.err;
}

TEST_F(EventRecorderTest, BrokenHeadersSwitchPlaybackOffWithAWarning) {
	std::vector<uint8_t> manySources = Builder().header(false, 0, 0).b;
	// Overwrites the low bytes of the seed count at offset 17: 88 13 is 0x1388, or 5000. Each
	// source is eight zero bytes, an empty name with seed 0, so the data is complete and only the
	// cap on the count can refuse it.
	manySources[17] = 0x88; // 5000 random sources, each present in the data
	manySources[18] = 0x13;
	for (int i = 0; i < 5000; ++i)
		manySources.insert(manySources.end(), 8, 0);

	struct Case {
		const char *what;
		Bytes data;
		bool zlib;
	} cases[] = {
	    {"empty file", {}, false},
	    {"signature cut", Builder().text("TSE").b, false},
	    {"signature only", Builder().text("TSET").b, false},
	    {"header cut", Builder().text("TSET").u32(1).u8(1).u32(0).u32(0).u8(0).b, false},
	    {"random source count beyond the file",
	     Builder().text("TSET").u32(1).u8(1).u32(0).u32(0).u32(0xFFFFFFFF).u32(0).u32(0).b, false},
	    {"second random source missing",
	     Builder().text("TSET").u32(1).u8(1).u32(0).u32(0).u32(2).u32(1).text("x").u32(7).b, false},
	    {"name length beyond the file",
	     Builder().text("TSET").u32(1).u8(1).u32(0).u32(0).u32(1).u32(0xFFFFFFFF).text("x").u32(7).b, false},
	    {"name cut", Builder().text("TSET").u32(1).u8(1).u32(0).u32(0).u32(1).u32(10).text("abc").b, false},
	    {"name cut in data of unknown size",
	     Builder().text("TSET").u32(1).u8(1).u32(0).u32(0).u32(1).u32(10).text("abc").b, true},
	    {"seed cut in data of unknown size",
	     Builder().text("TSET").u32(1).u8(1).u32(0).u32(0).u32(1).u32(1).text("x").u16(7).b, true},
	    {"random sources beyond the cap in data of unknown size", manySources, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		writePlain("record.bin", c.zlib ? zlibCompress(c.data) : c.data);
		writePlain("record.time", {42});
		// With the key cleared, the check below proves that a refused header passes no subtitles
		// setting on, not even one that was read before the damage.
		config().getDomain(Common::ConfigManager::kTransientDomain)->erase("subtitles");

		const std::string warnings = stderrOf([&] { start("playback"); });
		EXPECT_NE(std::string::npos, warnings.find("Playback file record.bin")) << warnings;
		EXPECT_NE(std::string::npos, warnings.find("Playback was switched off")) << warnings;
		// Some cases hold a complete seed of 7 for the name x before the broken part. The source
		// keeping its 5 shows that seeds from a refused header are dropped.
		Common::RandomSource rnd;
		rnd.setSeed(5);
		rec().registerRandomSource(rnd, "x");
		EXPECT_EQ(5u, rnd.getSeed());
		_events.runPass();
		EXPECT_TRUE(_events.seen.empty());
		EXPECT_EQ(1000u, clock(1000));
		EXPECT_FALSE(config().hasKey("subtitles", Common::ConfigManager::kTransientDomain));
		finish();
	}
}

TEST_F(EventRecorderTest, PlaybackStopsAtTheEndOfItsFiles) {
	struct Case {
		const char *what;
		uint32 events, times;
	} cases[] = {{"one record more than present", 3, 4},
	             {"counts far beyond the files", 0xFFFFFFFF, 0xFFFFFFFF}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Builder file;
		// Two whole records are followed by five bytes of a third, its delay and one byte of its
		// type. Playback must deliver the two and nothing of the third, whatever count the header
		// announces.
		file.header(false, c.events, c.times).plain(1, Common::EVENT_MUTE).mouse(2, 3, 5, 6).u32(1).u8(4);
		writePlain("record.bin", file.b);
		writePlain("record.time", {5, 0xFF, 1, 2}); // one entry, then a long entry cut short

		std::string warnings = stderrOf([&] {
			start("playback");
			runPasses(6);
		});
		EXPECT_NE(std::string::npos, warnings.find("Playback file record.bin ended after 2 of")) << warnings;
		const std::vector<std::pair<int, std::string>> expected = {{1, "17"}, {2, "3 at 5,6"}};
		EXPECT_EQ(expected, passesAndEvents(_events.seen));

		warnings = stderrOf([&] {
			// The first entry, 5, is complete. The second starts with FF but has only two of its
			// four bytes, so that reading and the later ones come from the real clock.
			EXPECT_EQ(5u, clock(100));
			EXPECT_EQ(200u, clock(200));
			EXPECT_EQ(300u, clock(300));
		});
		EXPECT_NE(std::string::npos, warnings.find("Playback time file record.time ended after 1 of"))
		    << warnings;
		finish();
	}
}

TEST_F(EventRecorderTest, GzipRecordFilesReplay) {
	Builder file;
	file.header(false, 1, 1).key(1, 1, 13, 13, 0);
	writeSave("record.bin", file.b);
	// FF introduces a 32-bit difference, here 0x2710, so the first reading is 0 + 10000.
	writeSave("record.time", {0xFF, 0x10, 0x27, 0, 0});
	start("playback");
	_events.runPass();
	ASSERT_EQ(1u, _events.seen.size());
	EXPECT_EQ("1 key 13/13/0", describe(_events.seen[0].event));
	EXPECT_EQ(10000u, clock(1));
}

TEST_F(EventRecorderTest, PlaybackSettingsGoToTheTransientDomain) {
	for (bool recorded : {true, false}) {
		SCOPED_TRACE(recorded);
		// The application domain gets the opposite of the recorded value, so the checks can tell
		// which domain answered: the transient one wins and the user's own setting stays
		// untouched.
		const char *saved = recorded ? "false" : "true";
		config().set("subtitles", saved, Common::ConfigManager::kApplicationDomain);
		writePlain("record.bin", Builder().header(recorded, 0, 0).b);
		writePlain("record.time", {});
		start("playback");
		EXPECT_EQ(recorded, config().getBool("subtitles"));
		EXPECT_EQ(
		    saved,
		    std::string(
		        config().getDomain(Common::ConfigManager::kApplicationDomain)->get("subtitles").c_str()));
		EXPECT_EQ(recorded ? "true" : "false",
		          std::string(
		              config().getDomain(Common::ConfigManager::kTransientDomain)->get("subtitles").c_str()));
		finish();
	}
}

// The transient save path points to a directory that does not exist. Recording gives up with a
// warning and does not create it, while live events and clock readings pass through as usual.
TEST_F(EventRecorderTest, RecordingWithoutUsableSaveDirectoryIsOff) {
	setTransient("savepath", (_dir + "/missing").c_str());
	const std::string warnings = stderrOf([&] { start("record"); });
	EXPECT_NE(std::string::npos, warnings.find("Recording was switched off")) << warnings;
	_events.source.script = {{1, {typedEvent(Common::EVENT_QUIT)}}};
	_events.runPass();
	EXPECT_EQ(1u, _events.seen.size());
	EXPECT_EQ(77u, clock(77));
	finish();
	EXPECT_FALSE(exists("missing"));
}

// What comes after deinit(), the second event and the reading of 5, must not reach the file. The
// later deinit() and the destruction must leave it as it is too, so the same bytes are compared
// twice.
TEST_F(EventRecorderTest, ExplicitDeinitFinishesOnceAndUnregisters) {
	start("record");
	_events.source.script = {{1, {typedEvent(Common::EVENT_MAINMENU)}},
	                         {2, {typedEvent(Common::EVENT_MUTE)}}};
	_events.runPass();
	rec().deinit();
	EXPECT_EQ(Builder().header(true, 1, 0).plain(1, 15).b, load("record.bin"));
	_events.runPass(); // the recorder no longer takes part
	EXPECT_EQ(2u, _events.seen.size());
	EXPECT_EQ(5u, clock(5));
	rec().deinit();
	finish();
	EXPECT_EQ(Builder().header(true, 1, 0).plain(1, 15).b, load("record.bin"));
}

// The threads' readings interleave in an unpredictable order, so the test checks the count, 4
// times 500, and not the values.
TEST_F(EventRecorderTest, ClockReadingsFromSeveralThreadsAreAllRecorded) {
	start("record");
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t) {
		threads.emplace_back([this, t] {
			for (uint32 i = 0; i < 500; ++i) {
				uint32 reading = (uint32)t * 100000 + i * 3;
				rec().processMillis(reading);
			}
		});
	}
	for (std::thread &t : threads)
		t.join();
	finish();

	const Bytes header = load("record.bin");
	ASSERT_EQ(21u, header.size());
	// Offset 13 is the header's count of clock readings. The length of 21 above shows that no
	// events or seeds were written and keeps these indexes in range.
	EXPECT_EQ(2000u, header[13] | (header[14] << 8) | (header[15] << 16) | ((uint32)header[16] << 24));
	const Bytes time = load("record.time");
	size_t entries = 0;
	// Walks the entries by their first byte: FF takes five bytes, anything else one. Entries torn
	// by two threads writing at once would throw the walk out of step and most likely change the
	// count.
	for (size_t at = 0; at < time.size(); ++entries)
		at += time[at] == 0xFF ? 5 : 1;
	EXPECT_EQ(2000u, entries);
}

} // namespace

TEST_F(EventRecorderTest, RecordingFinishesInTheDirectoryItBeganIn) {
	// A save path given on the command line lives in the transient domain, which the launcher clears
	// before the shut-down finishes the recording.
	const std::string commandLineDir = path("from-command-line");
	ASSERT_EQ(0, mkdir(commandLineDir.c_str(), 0755));
	setTransient("savepath", commandLineDir.c_str());
	start("record");
	_events.source.script = {{1, {typedEvent(Common::EVENT_LBUTTONDOWN)}}};
	_events.runPass();
	clock(40);
	// From here on, a newly looked-up save path would be the manager's own directory. The
	// recording must still end up in the one in force at init(), which the two file checks below
	// tell apart.
	config().removeKey("savepath", Common::ConfigManager::kTransientDomain);

	finish();
	struct stat st;
	EXPECT_EQ(0, stat((commandLineDir + "/record.bin").c_str(), &st));
	EXPECT_FALSE(exists("record.bin"));
	EXPECT_FALSE(config().hasKey("savepath", Common::ConfigManager::kTransientDomain))
	    << "the save path in force is left as it was";
}
