// The Standard MIDI File parser: header checks, the RIFF and GMF forms, running status, the merge of
// format 1 files, malformed pitch bends, data that ends early, and files written by python3-mido played
// against mido's own timing.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <sstream>

#include "audio/midi/midiparser.h"
#include "test/audio/midi/midiparser_test_util.h"
#include "test/support/capture_output.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/tool_run.h"

using namespace MidiTest;

namespace {

// A Standard MIDI File parser that has loaded the file, with the warnings it printed.
struct Player : ParserPlayer {
	explicit Player(const Bytes &file, uint32 period = 10000, int malformedPitchBends = 0)
	    : ParserPlayer(file) {
		attach(MidiParser::createParser_SMF(), period);
		if (malformedPitchBends)
			parser->property(kParserMalformedPitchBends, malformedPitchBends);
		load();
	}
};

TEST(SmfParserTest, RejectsBrokenHeaders) {
	Bytes lengthSeven = smf(0, 96, {smfTrack({})});
	lengthSeven[7] = 7;
	Bytes format3 = smf(3, 96, {smfTrack({}), smfTrack({})});
	Bytes tooMany = smf(1, 96, {});
	tooMany[11] = 121;
	Bytes badChunk = smf(0, 96, {smfTrack({})});
	memcpy(&badChunk[14], "JUNK", 4);
	Bytes missingTrack = smf(1, 96, {smfTrack({0x00, 0x90, 60, 100})});
	missingTrack[11] = 2;

	const struct {
		const char *name;
		Bytes data;
		const char *warning;
	} cases[] = {
	    {"header length 7", lengthSeven, "WARNING: MThd length 6 expected but found 7!\n"},
	    {"format 3", format3, "WARNING: No support for a Type 3 MIDI with 2 tracks!\n"},
	    {"unknown magic", Bytes{'X', 'Y', 'Z', 'W', 0, 0, 0, 6}, "found 'XYZW' instead!\n"},
	    {"121 tracks", tooMany, "WARNING: Can only handle 120 tracks but was handed 121!\n"},
	    {"not a track chunk", badChunk, "Hit invalid block 'JUNK' while scanning for track locations!\n"},
	    {"track missing", missingTrack, "WARNING: "},
	    {"header cut off", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "WARNING: "},
	    {"RIFF only", Bytes{'R', 'I', 'F', 'F', 1, 2}, "WARNING: "},
	    {"empty", Bytes{}, "WARNING: "},
	};
	for (const auto &c : cases) {
		Player p(c.data);
		EXPECT_FALSE(p.loaded) << c.name;
		EXPECT_NE(p.warnings.find(c.warning), std::string::npos) << c.name << ": " << p.warnings;
		EXPECT_FALSE(p.parser->isPlaying()) << c.name;
		EXPECT_FALSE(p.parser->setTrack(0)) << c.name;
		p.parser->onTimer();
		EXPECT_TRUE(p.driver.log.empty()) << c.name;
	}

	// The bad chunk also names its position.
	Player p(badChunk);
	EXPECT_NE(p.warnings.find("WARNING: Position: "), std::string::npos);
	EXPECT_NE(p.warnings.find(" ('J')!\n"), std::string::npos);
}

TEST(SmfParserTest, FailedLoadUnloadsThePreviousMusic) {
	Player p(smf(0, 96, {smfTrack({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0})}));
	ASSERT_TRUE(p.loaded);
	p.parser->onTimer();
	p.driver.log.clear();
	Bytes bad = {'M', 'T', 'h', 'd', 0, 0, 0, 7};
	TestSupport::stderrOf([&] { EXPECT_FALSE(p.parser->loadMusic(bad.data(), bad.size())); });
	EXPECT_EQ(p.driver.take(), concat({"80 3c 00"}, allNotesOffTail()));
	EXPECT_FALSE(p.parser->isPlaying());
}

TEST(SmfParserTest, RiffPrefixedFileLoadsLikeThePlainOne) {
	const Bytes plain = smf(0, 96, {smfTrack({0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0})});
	Bytes riff = {'R', 'I', 'F', 'F', 0x12, 0x34, 0x56, 0x78};
	append(riff, plain);
	Player a(plain), b(riff);
	ASSERT_TRUE(a.loaded);
	ASSERT_TRUE(b.loaded);
	EXPECT_EQ(a.run(12), b.run(12));
}

TEST(SmfParserTest, RunningStatusAndNoteOnWithVelocityZero) {
	Player p(smf(0, 100, {smfTrack({0x00, 0x90, 60,   100, // note on
	                                0x00, 62,   90,        // running status: another note on
	                                0x03, 60,   0,         // running status note on, velocity 0: a note-off
	                                0x00, 0xC3, 5,         // program change
	                                0x00, 6,               // running status with one data byte
	                                0x00, 0xFF, 0x01, 0x01, 'a',  0x00, 0x01, 0x01,
	                                'b', // running status 0xFF: another meta event
	                                0x00, 0x92, 64,   0,    0x00, 0xE1, 0x00, 0x40})}),
	         10000);
	ASSERT_TRUE(p.loaded);
	const std::vector<Messages> calls = p.run(2);
	EXPECT_EQ(calls[0], (Messages{"90 3c 64", "90 3e 5a"}));
	EXPECT_EQ(calls[1], concat(concat({"80 3c 00", "c3 05 00", "c3 06 00", "meta 01 61", "meta 01 62",
	                                   "82 40 00", "e1 00 40", "80 3e 00"},
	                                  allNotesOffTail()),
	                           {"meta 2f"}));
}

TEST(SmfParserTest, SystemMessagesAndUnsupportedStatuses) {
	Player p(smf(
	    0, 96,
	    {smfTrack({0x00, 0xF2, 0x11, 0x22, 0x00, 0xF3, 0x05, 0x00, 0xF8, 0x00, 0xF1, 0x00, 0xC0, 0x07})}));
	ASSERT_TRUE(p.loaded);
	const std::string err = TestSupport::stderrOf([&] { p.parser->onTimer(); });
	// 0xF1 reads no data and is handed on with the bytes the previous event left.
	EXPECT_EQ(err, "WARNING: MidiParser_SMF::parseNextEvent: Unsupported event code f1!\n");
	const Messages log = p.driver.take();
	ASSERT_GE(log.size(), 5u);
	EXPECT_EQ(Messages(log.begin(), log.begin() + 5),
	          (Messages{"f2 11 22", "f3 05 00", "f8 00 00", "f1 00 00", "c0 07 00"}));
}

TEST(SmfParserTest, Format1TracksAreMergedInTimeOrder) {
	const Bytes t0 = smfTrack({0x00, 0x90, 60, 100, 0x0A, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
	const Bytes t1 = {0x00, 0x91, 70,   100, // same tick as track 0's first note: after it
	                  0x05, 0xB1, 7,    80,  // tick 5
	                  0x05, 71,   0, // tick 10, running status (a controller): after track 0's note-off
	                  0x0A, 0xFF, 0x2F, 0x00};
	const Bytes t2 = {0x03, 0xF0, 0x02, 0x7E, 0xF7, 0x7F, 0xFF, 0x2F, 0x00}; // the last to end, at tick 130
	// Per tick 5208 us; one tick per call.
	Player p(smf(1, 96, {t0, t1, t2}), 5208);
	ASSERT_TRUE(p.loaded) << p.warnings;
	EXPECT_EQ(p.warnings, "");
	const std::vector<Messages> calls = p.run(132);
	Messages all = flatten(calls);
	EXPECT_EQ(
	    Messages(all.begin(), all.begin() + 6),
	    (Messages{"0: 90 3c 64", "0: 91 46 64", "2: sysex 7e", "4: b1 07 50", "9: 80 3c 00", "9: b1 47 00"}));
	// Only the last end of track is kept: track 2's, at tick 130, where the stop ends note 70.
	EXPECT_EQ(calls[129], ended({"81 46 00"}));
	EXPECT_EQ(all.size(), 6u + 18u);
}

TEST(SmfParserTest, Format1WithoutEndsOfTrackPlaysWhatWasMerged) {
	// Neither track has an end-of-track event; the second one ends in the middle of an event.
	Player p(smf(1, 96, {{0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0}, {0x00, 0x91, 61, 100, 0x02, 0x81}}), 5208);
	ASSERT_TRUE(p.loaded);
	EXPECT_EQ(p.warnings, "WARNING: Premature end of tracks!\n");
	const std::vector<Messages> calls = p.run(4);
	// The cut-off note-off is never played; the end of the merged data stops the music.
	EXPECT_EQ(calls[0], ended({"90 3c 64", "91 3d 64", "80 3c 00", "81 3d 00"}));
	EXPECT_EQ(calls[1], Messages{});
}

TEST(SmfParserTest, MergeDropsATrackWithoutStatus) {
	Player p(smf(1, 96, {smfTrack({0x00, 0x3C, 0x40}), smfTrack({0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0})}));
	ASSERT_TRUE(p.loaded);
	// The dropped track never ends, so the other one's end of track is dropped as an inner one.
	EXPECT_EQ(p.warnings, "WARNING: Bad MIDI command 00!\nWARNING: Premature end of tracks!\n");
	EXPECT_EQ(p.run(1)[0], ended({"90 3c 64", "80 3c 00"}));
}

TEST(SmfParserTest, MalformedPitchBendsAreSkipped) {
	const Bytes events = smfTrack({0x00, 0x90, 60, 100, 0x00, 0xE0, 0x40, 0x91, 62, 100, 0x00, 0xC0, 0x05});
	// Without the property the pitch bend takes two data bytes: 0x40 0x91, and 62 100 are read as a delta
	// time and a running-status pitch bend.
	Player normal(smf(0, 96, {events}));
	const Messages n = normal.run(1)[0];
	ASSERT_GE(n.size(), 2u);
	EXPECT_EQ(n[1], "e0 40 91");

	// With it, the pitch bend's one byte is skipped and 0x91 is the status of the next event, which
	// takes the pitch bend's delta time. The merge of a format 1 file skips the same way.
	for (int format = 0; format < 2; ++format) {
		Player p(smf(format, 96, {events}), 10000, 1);
		ASSERT_TRUE(p.loaded);
		EXPECT_EQ(p.run(1)[0], ended({"90 3c 64", "91 3e 64", "c0 05 00", "80 3c 00", "81 3e 00"}))
		    << "format " << format;
	}
}

TEST(SmfParserTest, GmfTrackPlaysAt192TicksToItsAddedEnd) {
	// 'G' 'M' 'F' 1, three unread bytes, then the events; the data ends right behind the last delta.
	Bytes gmf = {0x47, 0x4D, 0x46, 0x01, 0xAA, 0xBB, 0xCC, 0x00, 0x90, 60, 100, 0x40, 0x80, 60, 0, 0x00};
	const Bytes original = gmf;
	// 64 ticks at 2604 us per tick: 166656 us, just after the first period.
	Player p(gmf, 166655);
	ASSERT_TRUE(p.loaded);
	const std::vector<Messages> calls = p.run(3);
	EXPECT_EQ(calls[0], (Messages{"90 3c 64"}));
	EXPECT_EQ(calls[1], ended({"80 3c 00"}));
	EXPECT_FALSE(p.parser->isPlaying());
	// The caller's data is not written (the added end lives in the parser).
	EXPECT_EQ(p.data, original);

	// The exact buffer, nothing behind it: the sanitizer build sees any write past it.
	byte *exact = (byte *)malloc(original.size());
	memcpy(exact, original.data(), original.size());
	RecordingDriver d;
	std::unique_ptr<MidiParser> parser(MidiParser::createParser_SMF());
	parser->attachDriver(&d);
	parser->setTimerPeriod(166656);
	EXPECT_TRUE(parser->loadMusic(exact, original.size()));
	parser->onTimer();
	parser->onTimer();
	EXPECT_EQ(d.log.back(), "meta 2f");
	parser.reset();
	free(exact);
}

TEST(SmfParserTest, DataEndingEarlyEndsTheTrack) {
	Bytes longChunk = smf(0, 96, {});
	longChunk[11] = 1;
	append(longChunk, mtrk({0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0}, 1000)); // claims 1000 bytes

	const struct {
		const char *name;
		Bytes file;
		Messages played; // in the first call, before the stop at the end of the track
	} cases[] = {
	    {"chunk longer than the file", longChunk, {"90 3c 64", "80 3c 00"}},
	    // The stop switches the sounding note off.
	    {"event cut off", smf(0, 96, {{0x00, 0x90, 60, 100, 0x00, 0x91, 61}}), {"90 3c 64", "80 3c 00"}},
	    {"meta longer than the track",
	     smf(0, 96, {{0x00, 0xC0, 1, 0x00, 0xFF, 0x01, 0x7F, 'a', 'b'}}),
	     {"c0 01 00"}},
	    {"sysex longer than the track",
	     smf(0, 96, {{0x00, 0xC0, 1, 0x00, 0xF0, 0x8F, 0xFF, 0x7F, 1}}),
	     {"c0 01 00"}},
	    {"delta cut off", smf(0, 96, {{0x00, 0xC0, 1, 0x81, 0x80}}), {"c0 01 00"}},
	    {"status missing", smf(0, 96, {{0x00, 0xC0, 1, 0x00}}), {"c0 01 00"}},
	    {"no events", smf(0, 96, {{}}), {}},
	};
	for (const auto &c : cases) {
		for (int format = 0; format < 2; ++format) {
			Bytes f = c.file;
			f[9] = format;
			Player p(f);
			ASSERT_TRUE(p.loaded) << c.name;
			const std::vector<Messages> calls = p.run(2);
			EXPECT_EQ(calls[0], ended(c.played)) << c.name << ", format " << format;
			EXPECT_EQ(calls[1], Messages{}) << c.name << ", format " << format;
			EXPECT_FALSE(p.parser->isPlaying());
		}
	}
}

// ---- Files written by python3-mido -------------------------------------------------------------

// The system interpreter that has mido, or empty.
std::string midoPython() {
	for (const char *py : {"/usr/bin/python3", "python3"}) {
		const std::string out =
		    TestSupport::runTool(std::string(py) + " -c 'import mido; print(1)' 2>/dev/null");
		if (out == "1\n")
			return py;
	}
	return "";
}

// Writes a seeded random song of the given format to path and prints, for every message mido plays,
// its time in microseconds and the message as the recording driver shows it.
const char *kMidoScript = R"PY(
import random, sys
import mido

fmt, seed, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rnd = random.Random(seed)
mid = mido.MidiFile(type=fmt, ticks_per_beat=100)
ntracks = 1 if fmt == 0 else 3
for t in range(ntracks):
    trk = mido.MidiTrack()
    mid.tracks.append(trk)
    trk.append(mido.MetaMessage('track_name', name='t%d' % t, time=0))
    if t == 0:
        trk.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    pending = []
    for i in range(60):
        dt = rnd.choice([0, 0, 1, 3, 7, 20, 150])
        ch = (t * 3 + rnd.randrange(3)) % 16
        kind = rnd.randrange(10)
        if pending and kind < 3:
            c, n = pending.pop(0)
            if rnd.randrange(2):
                trk.append(mido.Message('note_off', channel=c, note=n, velocity=rnd.randrange(128), time=dt))
            else:
                trk.append(mido.Message('note_on', channel=c, note=n, velocity=0, time=dt))
        elif kind < 6:
            n = rnd.randrange(128)
            trk.append(mido.Message('note_on', channel=ch, note=n, velocity=rnd.randrange(1, 128), time=dt))
            pending.append((ch, n))
        elif kind == 6:
            trk.append(mido.Message('control_change', channel=ch, control=rnd.choice([1, 7, 10, 64, 91]), value=rnd.randrange(128), time=dt))
        elif kind == 7:
            if rnd.randrange(2):
                trk.append(mido.Message('program_change', channel=ch, program=rnd.randrange(128), time=dt))
            else:
                trk.append(mido.Message('aftertouch', channel=ch, value=rnd.randrange(128), time=dt))
        elif kind == 8:
            trk.append(mido.Message('pitchwheel', channel=ch, pitch=rnd.randrange(-8192, 8192), time=dt))
        else:
            if t == 0:
                trk.append(mido.MetaMessage('set_tempo', tempo=rnd.choice([250000, 400000, 600000, 1000000]), time=dt))
            else:
                trk.append(mido.Message('sysex', data=[rnd.randrange(128) for _ in range(rnd.randrange(1, 5))], time=dt))
    for c, n in pending:
        trk.append(mido.Message('note_off', channel=c, note=n, velocity=0, time=rnd.choice([0, 5])))
mid.save(path)

now = 0.0
for msg in mido.MidiFile(path):
    now += msg.time
    us = int(round(now * 1e6))
    if msg.type == 'end_of_track':
        print(us, 'end')
        continue
    b = msg.bytes()
    if msg.is_meta:
        s = 'meta ' + ' '.join('%02x' % x for x in [b[1]] + b[3:])
    elif msg.type == 'sysex':
        s = 'sysex ' + ' '.join('%02x' % x for x in b[1:-1])
    else:
        if msg.type == 'note_on' and msg.velocity == 0:
            b = [0x80 | msg.channel, msg.note, 0]
        b = b + [0] * (3 - len(b))
        s = ' '.join('%02x' % x for x in b)
    print(us, s)
)PY";

TEST(SmfParserTest, FilesWrittenByMidoPlayAtMidosTimes) {
	const std::string py = midoPython();
	if (py.empty())
		GTEST_SKIP() << "python3-mido is not installed";

	TestSupport::TempDir dir;
	const std::string script = dir.file("song.py", kMidoScript);

	const uint32 period = 10000;
	for (int format = 0; format < 2; ++format) {
		for (int seed = 1; seed <= 3; ++seed) {
			const std::string mid = dir.path("song.mid");
			const std::string listing = TestSupport::runTool(
			    py + " " + script + " " + std::to_string(format) + " " + std::to_string(seed) + " " + mid);
			ASSERT_FALSE(listing.empty()) << "mido script failed";

			// What mido plays, as call index: messages.
			Messages expected;
			uint32 endUs = 0;
			std::istringstream in(listing);
			std::string line;
			while (std::getline(in, line)) {
				const size_t sp = line.find(' ');
				const uint32 us = (uint32)strtoul(line.c_str(), nullptr, 10);
				const std::string msg = line.substr(sp + 1);
				if (msg == "end") {
					endUs = us;
					continue;
				}
				const uint32 call = us == 0 ? 0 : (us + period - 1) / period - 1;
				expected.push_back(std::to_string(call) + ": " + msg);
			}
			const uint32 endCall = endUs == 0 ? 0 : (endUs + period - 1) / period - 1;
			for (const std::string &m : ended({}))
				expected.push_back(std::to_string(endCall) + ": " + m);

			const Bytes file = TestSupport::readFileBytes(mid);
			ASSERT_FALSE(file.empty()) << "mido wrote no file";

			Player p(file, period);
			ASSERT_TRUE(p.loaded) << p.warnings;
			EXPECT_EQ(p.warnings, "");
			const Messages got = flatten(p.run(endCall + 3));
			EXPECT_EQ(got, expected) << "format " << format << " seed " << seed;
			unlink(mid.c_str());
		}
	}
}

} // namespace
