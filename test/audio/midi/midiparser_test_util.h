// Helpers for the MIDI parser tests: a driver that records every message it receives, a way to play a
// parser call by call, and builders of Standard MIDI File and XMIDI data.
#ifndef TEST_AUDIO_MIDI_MIDIPARSER_TEST_UTIL_H
#define TEST_AUDIO_MIDI_MIDIPARSER_TEST_UTIL_H

#include <stdio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/midi/mididrv.h"
#include "audio/midi/midiparser.h"
#include "test/support/byte_writers.h"
#include "test/support/capture_output.h"

namespace MidiTest {

typedef std::vector<byte> Bytes;
typedef std::vector<std::string> Messages;

inline std::string hex(const byte *p, size_t n) {
	std::string s;
	char buf[4];
	for (size_t i = 0; i < n; ++i) {
		snprintf(buf, sizeof(buf), i ? " %02x" : "%02x", p[i]);
		s += buf;
	}
	return s;
}

// Records what the parser sends: "90 3c 64" for a packed message, "sysex 41 10" for System Exclusive
// data, "meta 51 07 a1 20" for a meta event (type, then data).
class RecordingDriver : public MidiDriver {
public:
	Messages log;
	// Runs after each recorded message; lets a test call back into the parser from the driver.
	std::function<void(const std::string &)> onMessage;

	int open() override { return 0; }
	void close() override {}
	void send(uint32 b) override {
		const byte m[3] = {(byte)(b & 0xFF), (byte)((b >> 8) & 0xFF), (byte)((b >> 16) & 0xFF)};
		EXPECT_EQ(0u, b >> 24) << "packed word with bits above 23";
		record(hex(m, 3));
	}
	void sysEx(const byte *msg, uint16 length) override {
		record(length ? "sysex " + hex(msg, length) : "sysex");
	}
	void metaEvent(byte type, byte *data, uint16 length) override {
		std::string s = "meta " + hex(&type, 1);
		if (length)
			s += " " + hex(data, length);
		record(s);
	}
	void setTimerCallback(void *, TimerProc) override {}
	uint32 getBaseTempo() override { return 10000; }
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

	using MidiDriver::send;

	Messages take() {
		Messages out;
		out.swap(log);
		return out;
	}

private:
	void record(const std::string &s) {
		log.push_back(s);
		if (onMessage)
			onMessage(s);
	}
};

// The 16 all-notes-off controllers the parser sends when it stops or jumps.
inline Messages allNotesOffTail() {
	Messages m;
	char buf[16];
	for (int c = 0; c < 16; ++c) {
		snprintf(buf, sizeof(buf), "%02x 7b 00", 0xB0 | c);
		m.push_back(buf);
	}
	return m;
}

inline Messages concat(Messages a, const Messages &b) {
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// The messages, then what the parser sends at the end of a track without sounding notes: the 16
// all-notes-off controllers and the end-of-track meta event.
inline Messages ended(Messages m) {
	m = concat(m, allNotesOffTail());
	m.push_back("meta 2f");
	return m;
}

// Calls onTimer count times and returns what the driver received in each call.
inline std::vector<Messages> play(MidiParser &parser, RecordingDriver &driver, int count) {
	std::vector<Messages> calls;
	driver.log.clear();
	for (int i = 0; i < count; ++i) {
		parser.onTimer();
		calls.push_back(driver.take());
	}
	return calls;
}

// A parser that plays its own copy of the music into a recording driver. The test's player hands over
// the parser, sets what properties it wants, then loads.
struct ParserPlayer {
	RecordingDriver driver;
	std::unique_ptr<MidiParser> parser;
	Bytes data;
	bool loaded = false;
	std::string warnings; // printed while loading

	explicit ParserPlayer(const Bytes &file) : data(file) {}

	// Takes the parser, attaches the driver and sets the microseconds of one timer call.
	void attach(MidiParser *p, uint32 period) {
		parser.reset(p);
		parser->attachDriver(&driver);
		parser->setTimerPeriod(period);
	}
	// Loads the data, keeping what was printed; the driver's log starts empty afterwards.
	void load() {
		warnings = TestSupport::stderrOf([&] { loaded = parser->loadMusic(data.data(), data.size()); });
		driver.log.clear();
	}
	std::vector<Messages> run(int calls) { return play(*parser, driver, calls); }
};

// Every message of the calls, each prefixed with its call index: "3: 90 3c 64".
inline Messages flatten(const std::vector<Messages> &calls) {
	Messages out;
	for (size_t i = 0; i < calls.size(); ++i)
		for (const std::string &m : calls[i])
			out.push_back(std::to_string(i) + ": " + m);
	return out;
}

using TestSupport::append;
using TestSupport::putBE32;
using TestSupport::putTag;

// The events of a Standard MIDI File track followed by its end-of-track event (delta 0).
inline Bytes smfTrack(Bytes events) {
	append(events, Bytes{0x00, 0xFF, 0x2F, 0x00});
	return events;
}

// An "MTrk" chunk around the event bytes; length overrides the chunk length when not ~0.
inline Bytes mtrk(const Bytes &events, uint32 length = ~0u) {
	Bytes out;
	putTag(out, "MTrk");
	putBE32(out, length == ~0u ? (uint32)events.size() : length);
	append(out, events);
	return out;
}

// A Standard MIDI File: header and one chunk per track.
inline Bytes smf(int format, int ppqn, const std::vector<Bytes> &tracks) {
	Bytes out;
	putTag(out, "MThd");
	putBE32(out, 6);
	out.push_back(0);
	out.push_back(format);
	out.push_back(0);
	out.push_back(tracks.size());
	out.push_back(ppqn >> 8);
	out.push_back(ppqn & 0xFF);
	for (const Bytes &t : tracks)
		append(out, mtrk(t));
	return out;
}

// An IFF chunk, padded to an even length.
inline Bytes chunk(const char *tag, const Bytes &data) {
	return TestSupport::chunk(TestSupport::Endian::kBig, tag, data, true);
}

// "FORM" length type, then the contents.
inline Bytes form(const char *type, const Bytes &contents) {
	return TestSupport::group(TestSupport::Endian::kBig, "FORM", type, {contents});
}

// One XMIDI track form: a small timbre list and the events.
inline Bytes xmidTrack(const Bytes &events) {
	Bytes contents = chunk("TIMB", Bytes{1, 0, 0, 0});
	append(contents, chunk("EVNT", events));
	return form("XMID", contents);
}

// An XMIDI file with directory: "FORM" "XDIR" with "INFO", then "CAT " "XMID" with the tracks.
inline Bytes xmidi(const std::vector<Bytes> &tracks, int count = -1) {
	if (count < 0)
		count = tracks.size();
	Bytes out = form("XDIR", chunk("INFO", Bytes{(byte)(count & 0xFF), (byte)(count >> 8)}));
	Bytes cat;
	putTag(cat, "XMID");
	for (const Bytes &t : tracks)
		append(cat, xmidTrack(t));
	append(out, chunk("CAT ", cat));
	return out;
}

} // namespace MidiTest

#endif
