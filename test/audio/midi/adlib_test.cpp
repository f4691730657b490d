// The AdLib driver on a test mixer with both OPL emulators: registers a note writes, the pitch heard,
// channel volume, voice allocation, the pedal, controllers, percussion, instruments and envelopes,
// a Standard MIDI File played through the parser, and the music plug-in.
#include "audio/midi/adlib.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "audio/midi/midiparser.h"
#include "core/debug.h"
#include "files/config-manager.h"
#include "test/audio/midi/adlib_fixture.h"
#include "test/audio/signal_measures.h"
#include "test/support/capture_output.h"

// Reads the driver's register cache and voices.
struct AdLibDriverTestAccess {
	static byte reg(const MidiDriver_ADLIB &d, int r) { return d.adlibRead((byte)r); }
	static const AdLibVoice &voice(const MidiDriver_ADLIB &d, int i) { return d._voices[i]; }
	static bool compat(const MidiDriver_ADLIB &d) { return d._compatMode; }
	static int timerCounter(const MidiDriver_ADLIB &d) { return d._timerCounter; }
	static int noteCode(const MidiDriver_ADLIB &d, int voice) { return d._noteCodes[voice]; }
};

namespace {

typedef AdLibDriverTestAccess Access;
using AudioTest::rms;

const int kRate = 22050;

// A pure sine on the carrier (multiple 1, loudness 63, instant attack, held); the modulator is silent.
std::vector<byte> sineInstrument(byte duration = 0) {
	std::vector<byte> i(30, 0);
	const byte head[11] = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x21, 0x3F, 0x0F, 0xF0, 0x00, 0x00};
	memcpy(i.data(), head, 11);
	i[29] = duration;
	return i;
}

// Frequency in Hz of the strongest period between 40 and 2000 Hz, by autocorrelation.
double pitchOf(const std::vector<int16> &v) {
	const int n = (int)v.size() / 2;
	auto ac = [&](int lag) {
		double s = 0;
		for (int i = 0; i < n; ++i)
			s += (double)v[i] * v[i + lag];
		return s;
	};
	const int minLag = kRate / 2000, maxLag = kRate / 40;
	std::vector<double> r(maxLag + 2);
	double best = 0;
	for (int lag = minLag; lag <= maxLag + 1; ++lag) {
		r[lag] = ac(lag);
		best = std::max(best, r[lag]);
	}
	// The first peak near the strongest: multiples of the period correlate as well.
	int bestLag = minLag;
	for (int lag = minLag + 1; lag <= maxLag; ++lag) {
		if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
			bestLag = lag;
			break;
		}
	}
	const double a = ac(bestLag - 1), b = ac(bestLag), c = ac(bestLag + 1);
	const double shift = (a - c) / (2 * (a - 2 * b + c));
	return kRate / (bestLag + shift);
}

class AdLibTest : public AudioTest::OplEmulatorFixture {
protected:
	AdLibTest() : OplEmulatorFixture(kRate) {}
	void SetUp() override {
		OplEmulatorFixture::SetUp();
		_driver = new MidiDriver_ADLIB(_mixer);
		ASSERT_EQ(_driver->open(), 0);
	}
	void TearDown() override {
		_driver->close();
		delete _driver;
		OplEmulatorFixture::TearDown();
	}

	std::vector<int16> render(int frames) {
		std::vector<int16> out(frames);
		_driver->readBuffer(out.data(), frames);
		return out;
	}
	void send(int status, int d1, int d2 = 0) { _driver->send((uint32)(status | d1 << 8 | d2 << 16)); }
	void sine(int channel, byte duration = 0) {
		_driver->sysEx_customInstrument(channel, 0x41444C20, sineInstrument(duration).data());
	}
	byte reg(int r) const { return Access::reg(*_driver, r); }

	MidiDriver_ADLIB *_driver = nullptr;
};

TEST_P(AdLibTest, OpenPlaysOnTheMixerAndCloseStops) {
	EXPECT_TRUE(_mixer->hasActiveChannelOfType(Audio::Mixer::kSoundPlain));
	EXPECT_EQ(_driver->open(), 4);
	EXPECT_EQ(reg(0x01), 0x20);
	EXPECT_EQ(reg(0x08), 0x40);
	_mixer->stopAll(); // permanent: stays
	EXPECT_TRUE(_mixer->hasActiveChannelOfType(Audio::Mixer::kSoundPlain));
	// The mixer pulls it: the stream runs the timer.
	int ticks = 0;
	_driver->setTimerCallback(&ticks, [](void *p) { ++*(int *)p; });
	std::vector<int16> mix(2 * 2205);
	_mixer->mixCallback((byte *)mix.data(), 2205 * 4);
	EXPECT_GE(ticks, 25);
	EXPECT_EQ(_driver->getBaseTempo(), 4000u);
	_driver->close();
	EXPECT_FALSE(_mixer->hasActiveChannelOfType(Audio::Mixer::kSoundPlain));
	EXPECT_EQ(_driver->open(), 0);
}

TEST_P(AdLibTest, NoteRegisters) {
	// The first note takes voice 1. Volume never set: total attenuation on the carrier.
	send(0x90, 60, 100);
	EXPECT_EQ(reg(0xA1), 171);
	EXPECT_EQ(reg(0xB1), 0x30);
	EXPECT_EQ(reg(0x44) & 0x3F, 63);
	send(0x80, 60);
	EXPECT_EQ(reg(0xB1), 0x10);
	// With a volume, the level follows velocity and volume through the curve.
	sine(0);
	send(0xB0, 7, 127);
	send(0x90, 69, 127);
	EXPECT_EQ(reg(0xA2), 143);
	EXPECT_EQ(reg(0xB2), 0x34);
	EXPECT_EQ(reg(0x45) & 0x3F, 0);
	EXPECT_EQ(reg(0x42) & 0x3F, 63); // the FM modulator is silent
	send(0xB0, 7, 64);
	EXPECT_EQ(reg(0x45) & 0x3F, 63 - 49); // curve[63 * 17 / 32]
}

TEST_P(AdLibTest, PitchHeardFollowsNoteAndBend) {
	sine(0);
	send(0xB0, 7, 127);
	const struct {
		int note, bend;
		double hz;
	} cases[] = {{69, 0, 143 * 49716.0 / (1 << 15)},
	             {57, 0, 143 * 49716.0 / (1 << 16)},
	             {60, 0, 171 * 49716.0 / (1 << 16)},
	             {69, 8191, 161 * 49716.0 / (1 << 15)}}; // two semitones up: row 10 entry 0
	for (const auto &c : cases) {
		send(0xE0, (c.bend + 8192) & 0x7F, (c.bend + 8192) >> 7);
		send(0x90, c.note, 127);
		render(500);
		const double hz = pitchOf(render(8192));
		EXPECT_NEAR(hz / c.hz, 1.0, 0.01) << c.note << " " << c.bend << " heard " << hz;
		send(0x80, c.note);
		render(2000);
	}
}

TEST_P(AdLibTest, ChannelVolumeScalesTheOutput) {
	sine(0);
	double last = 1e9;
	for (int vol : {127, 96, 64, 32, 0}) {
		send(0xB0, 7, vol);
		send(0x90, 69, 127);
		render(500);
		const double level = rms(render(4096));
		EXPECT_LT(level, last) << vol;
		last = level;
		send(0x80, 69);
		render(2000);
	}
	EXPECT_LT(last, 200);
	// Changing the volume while a note sounds re-levels it.
	send(0xB0, 7, 127);
	send(0x90, 69, 127);
	render(500);
	const double loud = rms(render(4096));
	send(0xB0, 7, 20);
	render(500);
	EXPECT_LT(rms(render(4096)), loud / 4);
}

TEST_P(AdLibTest, VoiceAllocation) {
	sine(0);
	for (int n = 0; n < 9; ++n)
		send(0x90, 40 + n, 100);
	const int firstVoice = 1; // the allocator advances before it looks
	EXPECT_EQ(Access::voice(*_driver, firstVoice)._note, 40);
	send(0x90, 60, 100); // the tenth takes the part's oldest voice
	EXPECT_EQ(Access::voice(*_driver, firstVoice)._note, 60);
	for (int v = 0; v < 9; ++v)
		EXPECT_NE(Access::voice(*_driver, v)._part, nullptr);

	// A part of lower priority takes nothing from a higher one.
	MidiChannel *busy = _driver->allocateChannel(); // part 0, which holds the voices
	MidiChannel *low = _driver->allocateChannel();
	ASSERT_EQ(busy->getNumber(), 0);
	ASSERT_EQ(low->getNumber(), 1);
	low->priority(5);
	for (int v = 0; v < 9; ++v)
		EXPECT_NE(Access::voice(*_driver, v)._note, 70);
	low->noteOn(70, 100);
	for (int v = 0; v < 9; ++v)
		EXPECT_NE(Access::voice(*_driver, v)._note, 70);

	// Compatibility mode drops the tenth note.
	EXPECT_EQ(_driver->property(2, 5), 1u);
	EXPECT_TRUE(Access::compat(*_driver));
	EXPECT_EQ(_driver->property(7, 1), 0u);
	send(0x90, 61, 100);
	for (int v = 0; v < 9; ++v)
		EXPECT_NE(Access::voice(*_driver, v)._note, 61);
	_driver->property(2, 0);
	EXPECT_FALSE(Access::compat(*_driver));
}

TEST_P(AdLibTest, PedalAndResetControllers) {
	sine(0);
	send(0x90, 60, 100);
	send(0x90, 64, 100);
	send(0xB0, 64, 1);
	send(0x80, 60);
	EXPECT_EQ(reg(0xB1) & 0x20, 0x20); // held by the pedal
	send(0x90, 67, 100);
	send(0xB0, 64, 0);
	EXPECT_EQ(reg(0xB1) & 0x20, 0);    // the held one is released
	EXPECT_EQ(reg(0xB2) & 0x20, 0x20); // the others sound on
	EXPECT_EQ(reg(0xB3) & 0x20, 0x20);

	// 121: the bend range becomes 0, so bends do nothing.
	send(0xB0, 121, 0);
	const byte before = reg(0xA2);
	send(0xE0, 0x7F, 0x7F);
	EXPECT_EQ(reg(0xA2), before);
	send(0xB0, 16, 12);
	EXPECT_NE(reg(0xA2), before);

	send(0xB0, 123, 0);
	EXPECT_EQ(reg(0xB2) & 0x20, 0);
	EXPECT_EQ(reg(0xB3) & 0x20, 0);

	EXPECT_EQ(TestSupport::stderrOf([&] { send(0xB0, 2, 5); }),
	          "WARNING: AdLib: Unknown control change message 2 (5)!\n");
	EXPECT_EQ(TestSupport::stderrOf([&] { send(0xB0, 10, 5); }), "");
	EXPECT_EQ(TestSupport::stderrOf([&] { _driver->send(0x40); }),
	          "WARNING: MidiDriver_ADLIB: Unknown send() command 0x40!\n");
	EXPECT_EQ(TestSupport::stderrOf([&] { _driver->send(0xF0); }),
	          "WARNING: MidiDriver_ADLIB: Receiving SysEx command on a send() call!\n");
}

TEST_P(AdLibTest, DataBytesAreTakenWhole) {
	// Controller 0x87 is not volume (7).
	EXPECT_EQ(TestSupport::stderrOf([&] { send(0xB0, 0x87, 100); }),
	          "WARNING: AdLib: Unknown control change message 135 (100)!\n");
	// Key 0xBC is not key 60; its note off finds it. Past the table's keys it plays the lowest note,
	// at total attenuation: the channel volume is still 0.
	send(0x90, 0xBC, 0xFF);
	EXPECT_EQ(Access::voice(*_driver, 1)._note, 0xBC);
	EXPECT_EQ(reg(0xB1), 0x20);
	EXPECT_EQ(reg(0x44) & 0x3F, 0x3F);
	render(1000);
	send(0x80, 0xBC);
	EXPECT_EQ(Access::voice(*_driver, 1)._part, nullptr);
	// A bend of 0x40 * 128 + 0x80 - 8192 = 128 moves the code by 128 * 2 >> 6 = 4.
	send(0x90, 60, 100);
	send(0xE0, 0x80, 0x40);
	EXPECT_EQ(Access::noteCode(*_driver, 2), 60 * 128 + 4);
	// Direct channel calls with bytes past the tables are clamped.
	MidiChannel *ch = _driver->allocateChannel();
	ch->volume(255);
	ch->modulationWheel(255);
	ch->noteOn(200, 255);
	render(1000);
	// Bends beyond the table at the lowest key, and past the top, play.
	ch->pitchBendFactor(96);
	ch->pitchBend(-8192);
	ch->noteOn(0, 100);
	ch->pitchBend(8191);
	render(1000);
}

TEST_P(AdLibTest, NotesEndByDuration) {
	sine(0, 5); // 5 * 63 = 315 units, 17 a modulation step: 19 steps at about 51.5 a second
	send(0xB0, 7, 127);
	send(0x90, 60, 100);
	render(kRate * 30 / 100);
	EXPECT_NE(Access::voice(*_driver, 1)._part, nullptr);
	render(kRate * 12 / 100);
	EXPECT_EQ(Access::voice(*_driver, 1)._part, nullptr);
	EXPECT_EQ(reg(0xB1) & 0x20, 0);
}

TEST_P(AdLibTest, Percussion) {
	MidiChannel *drums = _driver->getPercussionChannel();
	ASSERT_NE(drums, nullptr);
	EXPECT_EQ(drums->getNumber(), 9);
	send(0x99, 36, 127); // bass drum: drum row 1 at pitch 36
	EXPECT_EQ(Access::voice(*_driver, 1)._note, 36);
	EXPECT_EQ(reg(0x21), 0x11);
	EXPECT_EQ(reg(0xB1), 0x28);
	EXPECT_GT(rms(render(2000)), 100);
	send(0x89, 36); // ignored: the duration ends it
	EXPECT_EQ(reg(0xB1) & 0x20, 0x20);
	render(kRate / 2);
	EXPECT_EQ(Access::voice(*_driver, 1)._part, nullptr);

	gDebugLevel = 2;
	EXPECT_EQ(TestSupport::stdoutOf([&] { send(0x99, 58, 127); }),
	          "No instrument FM definition for GM percussion key 58\n");
	gDebugLevel = 0;
	EXPECT_EQ(Access::voice(*_driver, 2)._part, nullptr);

	// A custom drum for key 58 plays at its own note; redefining it keeps one instrument.
	byte custom[13] = {58, 40, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x21, 0x3F, 0x0F, 0xF0, 0x00, 0x00};
	drums->sysEx_customInstrument(0x41444C50, custom);
	custom[1] = 41;
	drums->sysEx_customInstrument(0x41444C50, custom);
	drums->sysEx_customInstrument(0x41444C20, custom); // not a drum type: ignored
	send(0x99, 58, 127);
	EXPECT_EQ(Access::voice(*_driver, 2)._note, 41);
	EXPECT_EQ(reg(0x22), 0x01);

	// Bends, wheel, program changes on channel 9 change nothing.
	const byte a = reg(0xA2);
	send(0xE9, 0x7F, 0x7F);
	send(0xC9, 5);
	send(0xB9, 1, 127);
	EXPECT_EQ(reg(0xA2), a);
	send(0xB9, 123, 0);
	EXPECT_EQ(Access::voice(*_driver, 2)._part, nullptr);
}

TEST_P(AdLibTest, ProgramsAndInstrumentEnvelopes) {
	// Every built-in program has an instrument: no warning.
	EXPECT_EQ(TestSupport::stderrOf([&] {
		          for (int p = 0; p < 128; ++p)
			          send(0xC0, p);
	          }),
	          "");
	send(0xC0, 0);
	send(0xB0, 7, 127);
	send(0x90, 60, 100);
	EXPECT_EQ(reg(0x21), 0xC2);
	EXPECT_EQ(reg(0x61), (byte)~0x2B);

	// Envelope A on the carrier level: loudness falls to the target, then the lifetime ends it.
	std::vector<byte> instr = sineInstrument();
	instr[11] = 0x80 | 3; // carrier level, no loop
	const byte extra[8] = {3, 0x05, 0x1F - 20, 0x05, 0x1F - 20, 0x00, 0x05, 0x1F - 20}; // down
	memcpy(&instr[12], extra, 8);
	_driver->sysEx_customInstrument(1, 0x41444C20, instr.data());
	send(0xB1, 7, 127);
	send(0x91, 69, 127);
	const int v = 2;
	const byte start = reg(0x45) & 0x3F;
	render(kRate / 4);
	const byte later = reg(0x45) & 0x3F;
	EXPECT_GT(later, start);                             // more attenuation
	EXPECT_EQ(Access::voice(*_driver, v)._s10a.step, 0); // lifetime 3: dead after about 11 steps
}

TEST_P(AdLibTest, BendAcrossABlockKeepsTheSoundingBlock) {
	sine(0);
	send(0x90, 63, 100); // row 14 of block 4
	EXPECT_EQ(reg(0xA1), 203);
	EXPECT_EQ(reg(0xB1), 0x30);
	send(0xE0, 0x7F, 0x7F); // two semitones up: block 5 row 3, kept in block 4 as row 15
	EXPECT_EQ(reg(0xA1), 226);
	EXPECT_EQ(reg(0xB1), 0x30);
	send(0x80, 63);
	send(0x90, 63, 100); // a new note (on the next voice) starts in its own block
	EXPECT_EQ(reg(0xB2), 0x34);
}

// Runs driver ticks one frame at a time until count ticks have run since the counter was reset.
void runTicks(MidiDriver_ADLIB *d, int *ticks, int count) {
	int16 frame;
	while (*ticks < count)
		d->readBuffer(&frame, 1);
}

TEST_P(AdLibTest, ModulationEnvelopeSteps) {
	int ticks = 0;
	_driver->setTimerCallback(&ticks, [](void *p) { ++*(int *)p; });
	// A fine-pitch envelope: one step to +1 (a sixteenth of a semitone in the code), then holding.
	std::vector<byte> instr = sineInstrument();
	instr[11] = 0x80 | 1;
	const byte up[8] = {0, 0x00, 32, 0x00, 32, 0x00, 0x00, 32};
	memcpy(&instr[12], up, 8);
	_driver->sysEx_customInstrument(0, 0x41444C20, instr.data());
	send(0x90, 60, 100);
	EXPECT_EQ(reg(0xA1), 171);
	// The modulation clock steps once 16667 has been reached in steps of 3433: on the fifth tick.
	runTicks(_driver, &ticks, 4);
	EXPECT_EQ(reg(0xA1), 171);
	runTicks(_driver, &ticks, 5);
	EXPECT_EQ(reg(0xA1), 172);

	// Lifetime 1 (63 units): alive after three steps, dead on the fourth.
	send(0x80, 60);
	instr[12] = 1;
	_driver->sysEx_customInstrument(0, 0x41444C20, instr.data());
	ticks = 0;
	send(0x90, 62, 100); // the next voice
	const AdLibVoice &v = Access::voice(*_driver, 2);
	ASSERT_EQ(v._note, 62);
	EXPECT_EQ(v._s10a.step, 1);
	// At most one step per tick (3433 < 16667): a step happened when the counter went down.
	int steps = 0;
	while (steps < 4) {
		const int before = Access::timerCounter(*_driver);
		runTicks(_driver, &ticks, ticks + 1);
		if (Access::timerCounter(*_driver) < before) {
			++steps;
			EXPECT_EQ(v._s10a.step != 0, steps < 4) << steps;
		}
	}
	_driver->setTimerCallback(nullptr, nullptr);
}

// A format 0 file: tempo 500000, program 0, volume, two notes of half a second a second apart.
std::vector<byte> smallSong() {
	std::vector<byte> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00, 0x00, 0xB0,
	                           0x07, 0x7F, 0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x60, 0x90,
	                           0x48, 0x64, 0x60, 0x80, 0x48, 0x00, 0x00, 0xFF, 0x2F, 0x00};
	std::vector<byte> smf = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
	                         1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, (byte)track.size()};
	smf.insert(smf.end(), track.begin(), track.end());
	return smf;
}

TEST_P(AdLibTest, PlaysASongThroughTheParser) {
	std::vector<byte> song = smallSong();
	MidiParser *parser = MidiParser::createParser_SMF();
	parser->attachDriver(_driver);
	parser->setTimerPeriod(_driver->getBaseTempo());
	ASSERT_TRUE(parser->loadMusic(song.data(), (uint32)song.size()));
	_driver->setTimerCallback(parser, [](void *p) { ((MidiParser *)p)->onTimer(); });
	std::vector<int16> out = render(2 * kRate);
	_driver->setTimerCallback(nullptr, nullptr);
	const double first = rms(out, kRate / 20, kRate * 9 / 20);
	const double gap = rms(out, kRate * 17 / 20, kRate * 19 / 20);
	const double second = rms(out, kRate * 21 / 20, kRate * 29 / 20);
	EXPECT_GT(first, 300);
	EXPECT_GT(second, 300);
	EXPECT_LT(gap, first / 4);
	delete parser;
}

// The engine's thread sends while the audio thread renders: the driver's lock keeps voices from being
// taken or freed during a render (the sanitizer build sees any race on the voices).
TEST_P(AdLibTest, SendingWhileTheAudioThreadRenders) {
	sine(0, 2);
	send(0xB0, 7, 127);
	std::atomic<bool> stop(false);
	std::thread audio([&] {
		std::vector<int16> mix(2 * 256);
		while (!stop)
			_mixer->mixCallback((byte *)mix.data(), 256 * 4);
	});
	for (int i = 0; i < 3000; ++i) {
		send(0x90 | (i % 3), 40 + i % 40, 100);
		if (i % 5 == 0)
			send(0xB0 | (i % 3), 123, 0);
		send(0x80 | (i % 3), 40 + (i + 20) % 40);
	}
	stop = true;
	audio.join();
}

INSTANTIATE_TEST_SUITE_P(BothEmulators, AdLibTest, ::testing::Values("mame", "db"));

TEST(AdLibPluginTest, OffersOneDeviceAndMakesUnopenedDrivers) {
	TestSystem system;
	system.install();
	Audio::MixerImpl *mixerObj = new Audio::MixerImpl(&system);
	Audio::MixerImpl &mixer = *mixerObj;
	mixer.setOutputRate(kRate);
	mixer.setReady(true);
	system.setMixer(&mixer);

	PluginObject *obj = g_ADLIB_getObject();
	EXPECT_EQ(g_ADLIB_type, kPluginTypeMusic);
	MusicPluginObject *plugin = dynamic_cast<MusicPluginObject *>(obj);
	ASSERT_NE(plugin, nullptr);
	EXPECT_STREQ(plugin->getName(), "AdLib Emulator");
	EXPECT_STREQ(plugin->getId(), "adlib");
	MusicDevices devices = plugin->getDevices();
	ASSERT_EQ(devices.size(), 1u);
	EXPECT_EQ(devices.front().getName(), "");
	EXPECT_EQ(devices.front().getMusicType(), kMusicTypeAdLib);
	EXPECT_EQ(devices.front().getMusicDriverId(), "adlib");
	MidiDriver *d = nullptr;
	EXPECT_EQ(plugin->createInstance(&d), Common::kErrorNone);
	ASSERT_NE(dynamic_cast<MidiDriver_ADLIB *>(d), nullptr);
	EXPECT_FALSE(mixer.hasActiveChannelOfType(Audio::Mixer::kSoundPlain));
	delete d;
	delete obj;

	MidiDriver *made = MidiDriver_ADLIB_create();
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->open(), 0);
	EXPECT_NE(made->getPercussionChannel(), nullptr);
	made->close();
	delete made;
	system.setMixer(nullptr);
	delete mixerObj;
	system.uninstall();
}

} // namespace
