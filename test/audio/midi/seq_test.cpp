// The OSS sequencer device driver: the exact events it writes to the device named by "TAVRION_MIDI"
// (a pre-created file or a FIFO here), its fallback to "/dev/null", open/close and the plug-in.
#include "audio/midi/seq.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test/audio/midi/midi_test_util.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"
#include "test/support/file_io.h"
#include "test/support/scoped_env.h"
#include "test/support/temp_dir.h"

namespace {

using MidiTest::seqEvents;
using TestSupport::ScopedEnv;

typedef std::vector<byte> Bytes;

class SeqDriverTest : public ::testing::Test {
protected:
	// Creates the device file empty.
	void createDevice() {
		const int fd = ::open(_device.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		ASSERT_GE(fd, 0);
		::close(fd);
	}

	// Opens the driver on a fresh device file with TAVRION_MIDIPORT set to port (unset when null); the
	// settings stay until the next call or the end of the test.
	void openOnDevice(MidiDriver_SEQ &d, const char *port) {
		createDevice();
		_portEnv.reset(); // restored in the reverse order they were set
		_midiEnv.reset();
		_midiEnv.reset(new ScopedEnv("TAVRION_MIDI", _device.c_str()));
		_portEnv.reset(new ScopedEnv("TAVRION_MIDIPORT", port));
		ASSERT_EQ(d.open(), kMidiNoError);
	}

	Bytes deviceBytes() const { return TestSupport::readFileBytes(_device); }

	TestSupport::TempDir _dir;
	const std::string _device = _dir.path("sequencer");
	std::unique_ptr<ScopedEnv> _midiEnv, _portEnv;
};

TEST_F(SeqDriverTest, ChannelMessagesBecomeOneEventPerByte) {
	struct Case {
		uint32 packed;
		std::initializer_list<int> midi; // bytes that reach the device
	};
	const Case cases[] = {
	    {0x00643C91, {0x91, 0x3C, 0x64}}, // note on
	    {0x00403C80, {0x80, 0x3C, 0x40}}, // note off
	    {0x00102AA5, {0xA5, 0x2A, 0x10}}, // key pressure
	    {0x007F07BF, {0xBF, 0x07, 0x7F}}, // controller
	    {0x004000E3, {0xE3, 0x00, 0x40}}, // pitch bend
	    {0x000005C2, {0xC2, 0x05}},       // program change: two events
	    {0x00DD33D4, {0xD4, 0x33}},       // channel pressure: second data byte dropped
	    {0x00FFFF90, {0x90, 0x7F, 0x7F}}, // data bytes keep 7 bits
	    {0xAB00FFC0, {0xC0, 0x7F}},       // the top byte is ignored
	};
	for (const Case &c : cases) {
		MidiDriver_SEQ d;
		ASSERT_NO_FATAL_FAILURE(openOnDevice(d, "3"));
		d.send(c.packed);
		EXPECT_EQ(deviceBytes(), seqEvents(c.midi, 3)) << std::hex << c.packed;
		d.close();
	}
}

TEST_F(SeqDriverTest, NoteOnWithPortThreeIsTheDocumentedTwelveBytes) {
	MidiDriver_SEQ d;
	ASSERT_NO_FATAL_FAILURE(openOnDevice(d, "3"));
	d.send(0x91, 60, 100);
	const Bytes expected = {0x05, 0x91, 0x03, 0x00, 0x05, 0x3C, 0x03, 0x00, 0x05, 0x64, 0x03, 0x00};
	EXPECT_EQ(deviceBytes(), expected);
	d.close();
}

TEST_F(SeqDriverTest, SystemMessagesAreRefusedWithAWarning) {
	MidiDriver_SEQ d;
	ASSERT_NO_FATAL_FAILURE(openOnDevice(d, nullptr));
	const std::string err = TestSupport::stderrOf([&] {
		d.send(0x000000F8);
		d.send(0x00017FF0);
	});
	EXPECT_NE(err.find("WARNING: MidiDriver_SEQ::send: unknown : 000000f8!"), std::string::npos) << err;
	EXPECT_NE(err.find("unknown : 00017ff0"), std::string::npos) << err;
	EXPECT_TRUE(deviceBytes().empty());
	d.close();
}

TEST_F(SeqDriverTest, SysExIsFramedAndMaskedInOneWrite) {
	MidiDriver_SEQ d;
	ASSERT_NO_FATAL_FAILURE(openOnDevice(d, "2"));
	const byte msg[] = {0x41, 0xC3};
	d.sysEx(msg, 2);
	EXPECT_EQ(deviceBytes(), seqEvents({0xF0, 0x41, 0x43, 0xF7}, 2));

	// An empty message is just the frame.
	d.close();
	createDevice();
	ASSERT_EQ(d.open(), kMidiNoError);
	d.sysEx(msg, 0);
	EXPECT_EQ(deviceBytes(), seqEvents({0xF0, 0xF7}, 2));
	d.close();
}

TEST_F(SeqDriverTest, SysExFillsTheBufferButLongerMessagesAreRefused) {
	MidiDriver_SEQ d;
	ASSERT_NO_FATAL_FAILURE(openOnDevice(d, nullptr));
	std::vector<byte> msg(265);
	for (size_t i = 0; i < msg.size(); ++i)
		msg[i] = (byte)(i * 7);

	d.sysEx(msg.data(), 264);
	const Bytes out = deviceBytes();
	ASSERT_EQ(out.size(), 4u * 266);
	EXPECT_EQ(out[1], 0xF0);
	EXPECT_EQ(out[4 * 100 + 1], msg[99] & 0x7F);
	EXPECT_EQ(out[4 * 265 + 1], 0xF7);

	const std::string err = TestSupport::stderrOf([&] { d.sysEx(msg.data(), 265); });
	EXPECT_NE(err.find("WARNING: MidiDriver_SEQ::sysEx"), std::string::npos) << err;
	EXPECT_EQ(deviceBytes().size(), 4u * 266); // nothing more written
	d.close();
}

TEST_F(SeqDriverTest, ChannelsOfTheBaseReachTheDevice) {
	MidiDriver_SEQ d;
	ASSERT_NO_FATAL_FAILURE(openOnDevice(d, "1"));
	MidiChannel *ch = d.allocateChannel();
	ASSERT_NE(ch, nullptr);
	ch->noteOn(64, 90);
	d.getPercussionChannel()->programChange(3);
	Bytes expected = seqEvents({0x90, 64, 90}, 1);
	const Bytes pc = seqEvents({0xC9, 3}, 1);
	expected.insert(expected.end(), pc.begin(), pc.end());
	EXPECT_EQ(deviceBytes(), expected);
	d.close();
}

TEST_F(SeqDriverTest, CloseSilencesEveryChannelThenWritesNothingMore) {
	MidiDriver_SEQ d;
	ASSERT_NO_FATAL_FAILURE(openOnDevice(d, "4"));
	d.close();
	Bytes expected;
	for (int i = 0; i < 16; ++i) {
		const Bytes off = seqEvents({0xB0 | i, 123, 0}, 4);
		expected.insert(expected.end(), off.begin(), off.end());
	}
	EXPECT_EQ(deviceBytes(), expected);

	// Closed: no device, nothing written.
	const byte msg[] = {1};
	d.send(0x90, 1, 1);
	d.sysEx(msg, 1);
	EXPECT_EQ(deviceBytes(), expected);
}

TEST_F(SeqDriverTest, SecondOpenAnswersAlreadyOpenAndChangesNothing) {
	MidiDriver_SEQ d;
	ASSERT_NO_FATAL_FAILURE(openOnDevice(d, "5"));
	{
		ScopedEnv port2("TAVRION_MIDIPORT", "9");
		EXPECT_EQ(d.open(), kMidiAlreadyOpen);
	}
	d.send(0xC0, 1, 0);
	EXPECT_EQ(deviceBytes(), seqEvents({0xC0, 1}, 5));
	d.close();
}

TEST_F(SeqDriverTest, DeviceNumberIsReadAtEachOpenAndKeptWhenUnset) {
	ScopedEnv midi("TAVRION_MIDI", _device.c_str());
	MidiDriver_SEQ d;
	struct Step {
		const char *port; // null: unset
		int expected;
	};
	const Step steps[] = {{nullptr, 0}, {"7", 7}, {nullptr, 7}, {"junk", 0}, {"258", 2}};
	for (const Step &s : steps) {
		createDevice();
		ScopedEnv port("TAVRION_MIDIPORT", s.port);
		ASSERT_EQ(d.open(), kMidiNoError);
		d.send(0xD0, 1, 0);
		EXPECT_EQ(deviceBytes(), seqEvents({0xD0, 1}, s.expected)) << (s.port ? s.port : "(unset)");
		d.close();
	}
}

TEST_F(SeqDriverTest, MissingDeviceFallsBackToDevNullWithoutCreatingIt) {
	ScopedEnv midi("TAVRION_MIDI", _device.c_str()); // not created
	MidiDriver_SEQ d;
	std::string err;
	err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), kMidiNoError); });
	EXPECT_NE(err.find("WARNING: Cannot open rawmidi device " + _device +
	                   " - using /dev/null (no music will be heard) !"),
	          std::string::npos)
	    << err;
	d.send(0x90, 60, 100);
	d.close();
	EXPECT_NE(access(_device.c_str(), F_OK), 0) << "the device must not be created";

	// The driver can be opened again afterwards.
	createDevice();
	ASSERT_EQ(d.open(), kMidiNoError);
	d.send(0xC1, 2, 0);
	EXPECT_EQ(deviceBytes().size(), 8u);
	d.close();
}

TEST_F(SeqDriverTest, UnsetVariableMeansDevSequencer) {
	if (access("/dev/sequencer", F_OK) == 0)
		GTEST_SKIP() << "a real sequencer device exists here";
	ScopedEnv midi("TAVRION_MIDI", nullptr);
	MidiDriver_SEQ d;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), kMidiNoError); });
	EXPECT_NE(err.find("WARNING: TAVRION_MIDI environment variable not set, using /dev/sequencer!"),
	          std::string::npos)
	    << err;
	EXPECT_NE(err.find("Cannot open rawmidi device /dev/sequencer - using /dev/null"), std::string::npos)
	    << err;
	d.close();
}

TEST_F(SeqDriverTest, DeviceNeedsOnlyWritePermission) {
	if (geteuid() == 0)
		GTEST_SKIP() << "permissions do not apply to root";
	createDevice();
	chmod(_device.c_str(), 0200);
	ScopedEnv midi("TAVRION_MIDI", _device.c_str());
	ScopedEnv port("TAVRION_MIDIPORT", nullptr);
	MidiDriver_SEQ d;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), kMidiNoError); });
	EXPECT_EQ(err, "");
	d.send(0xC0, 1, 0);
	chmod(_device.c_str(), 0600);
	EXPECT_EQ(deviceBytes(), seqEvents({0xC0, 1}, 0));
	d.close();
}

TEST_F(SeqDriverTest, UnwritablePathFallsBackToDevNull) {
	ASSERT_EQ(mkdir(_device.c_str(), 0700), 0); // a directory cannot be opened for writing
	ScopedEnv midi("TAVRION_MIDI", _device.c_str());
	MidiDriver_SEQ d;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), kMidiNoError); });
	EXPECT_NE(err.find("Cannot open rawmidi device " + _device), std::string::npos) << err;
	d.send(0x90, 1, 2);
	d.close();
	rmdir(_device.c_str());
}

TEST_F(SeqDriverTest, FifoReaderReceivesTheExactStream) {
	ASSERT_EQ(mkfifo(_device.c_str(), 0600), 0);
	const int reader = ::open(_device.c_str(), O_RDONLY | O_NONBLOCK);
	ASSERT_GE(reader, 0);
	ScopedEnv midi("TAVRION_MIDI", _device.c_str());
	ScopedEnv port("TAVRION_MIDIPORT", "6");
	MidiDriver_SEQ d;
	ASSERT_EQ(d.open(), kMidiNoError);
	d.send(0x92, 0x30, 0x50);
	const byte msg[] = {0x7E};
	d.sysEx(msg, 1);

	Bytes got(64);
	const ssize_t n = ::read(reader, got.data(), got.size());
	ASSERT_GE(n, 0);
	got.resize(n);
	Bytes expected = seqEvents({0x92, 0x30, 0x50}, 6);
	const Bytes sx = seqEvents({0xF0, 0x7E, 0xF7}, 6);
	expected.insert(expected.end(), sx.begin(), sx.end());
	EXPECT_EQ(got, expected);
	d.close();
	::close(reader);
}

TEST_F(SeqDriverTest, FifoReaderThatIsStillStartingIsWaitedFor) {
	ASSERT_EQ(mkfifo(_device.c_str(), 0600), 0);
	ScopedEnv midi("TAVRION_MIDI", _device.c_str());
	ScopedEnv port("TAVRION_MIDIPORT", nullptr);
	// The reader opens the FIFO (blocking, as a player would) a little after the driver began to.
	Bytes got;
	std::thread reader([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		const int fd = ::open(_device.c_str(), O_RDONLY);
		if (fd < 0)
			return;
		byte buf[64];
		ssize_t n;
		while ((n = ::read(fd, buf, sizeof(buf))) > 0)
			got.insert(got.end(), buf, buf + n);
		::close(fd);
	});
	MidiDriver_SEQ d;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), kMidiNoError); });
	EXPECT_EQ(err, "");
	d.send(0xC1, 0x05, 0);
	d.close(); // the reader sees the end of the stream
	// Should the reader still wait in its open (the driver went elsewhere), let it go.
	const int release = ::open(_device.c_str(), O_WRONLY | O_NONBLOCK);
	if (release >= 0)
		::close(release);
	reader.join();
	const Bytes expected = seqEvents({0xC1, 0x05}, 0);
	ASSERT_GE(got.size(), expected.size());
	EXPECT_EQ(Bytes(got.begin(), got.begin() + expected.size()), expected);
	EXPECT_EQ(got.size(), expected.size() + 16 * 12); // and the notes-off of close
}

// A player reading the FIFO quits: the writes fail with EPIPE and would raise SIGPIPE, which ends a
// process by default. The output is dropped and the program goes on (in a child, where a death by the
// signal shows), with no SIGPIPE left pending.
TEST_F(SeqDriverTest, FifoReaderThatLeavesDoesNotEndTheProgram) {
	ASSERT_EQ(mkfifo(_device.c_str(), 0600), 0);
	ScopedEnv midi("TAVRION_MIDI", _device.c_str());
	const TestSupport::ChildResult r = TestSupport::runInChild([&] {
		const int reader = ::open(_device.c_str(), O_RDONLY | O_NONBLOCK);
		if (reader < 0)
			return;
		MidiDriver_SEQ d;
		if (d.open() != kMidiNoError)
			return;
		d.send(0x90, 0x40, 0x7F);
		::close(reader); // the player goes away
		d.send(0x80, 0x40, 0x00);
		const byte msg[] = {0x7E, 0x01};
		d.sysEx(msg, 2);
		d.close(); // its notes-off go nowhere too
		sigset_t pending;
		sigpending(&pending);
		fprintf(stderr, "alive, SIGPIPE pending: %d\n", sigismember(&pending, SIGPIPE));
	});
	EXPECT_TRUE(r.exited) << "signal " << r.signal;
	EXPECT_EQ(0, r.exitStatus);
	EXPECT_EQ("alive, SIGPIPE pending: 0\n", r.err);
}

TEST_F(SeqDriverTest, FifoWithoutReaderDoesNotBlockOpen) {
	ASSERT_EQ(mkfifo(_device.c_str(), 0600), 0);
	ScopedEnv midi("TAVRION_MIDI", _device.c_str());
	MidiDriver_SEQ d;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), kMidiNoError); });
	EXPECT_NE(err.find("Cannot open rawmidi device"), std::string::npos) << err;
	d.send(0x90, 1, 2); // into /dev/null
	d.close();
}

// The plug-in's name, id, device and driver are checked with the other music plug-ins in
// musicplugin_test.cpp.
TEST(SeqMusicPluginTest, DriversAreMadeUnopened) {
	// The factory's driver is not open yet: its first open succeeds, the second reports it.
	MidiDriver *f = MidiDriver_SEQ_create();
	ASSERT_NE(f, nullptr);
	ScopedEnv midi("TAVRION_MIDI", "/dev/null");
	EXPECT_EQ(f->open(), kMidiNoError);
	EXPECT_EQ(f->open(), kMidiAlreadyOpen);
	f->close();
	delete f;
}

} // End of anonymous namespace
