// A whole song played through the Standard MIDI File parser, the AdLib driver and the MAME OPL
// emulator, at 22050 and 44100 Hz, in 1024-frame pulls as the mixer makes them; the counter
// x_realtime says how many times faster than real time the song renders (the goal is 100 or more).
// The reference renders the same number of frames with the barest oscillator bank for the chip's 18
// operators. Then both OPL emulators on one register stream (nine keyed FM voices re-keyed as a
// sequencer would): the MAME emulator is "ours", the DOSBox one the reference.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "audio/midi/adlib.h"
#include "audio/midi/midiparser.h"
#include "audio/mixer_intern.h"
#include "audio/synth/dosbox-opl.h"
#include "audio/synth/mame-opl.h"
#include "files/config-manager.h"

// The driver needs a system object for its mutex and the mixer; the test double has no test-framework
// dependency, so the benchmark builds it in directly.
#include "test/support/test_system.cpp"

namespace {

const int kFramesPerPass = 1024;
const int kDivision = 96; // ticks per quarter note; 120 beats a minute
const int kBars = 16;     // 32 seconds

void putVlq(std::vector<byte> &out, uint32_t v) {
	byte tmp[5];
	int n = 0;
	do {
		tmp[n++] = v & 0x7F;
		v >>= 7;
	} while (v);
	while (n--)
		out.push_back(tmp[n] | (n ? 0x80 : 0));
}

struct Event {
	uint32_t tick;
	byte status, d1, d2;
};

// Four parts: piano chords on the beats, a bass line in eighths, a flute melody, drums in eighths.
std::vector<byte> makeSong() {
	std::vector<Event> ev;
	const byte setup[][3] = {{0xC0, 0, 0},  {0xB0, 7, 110}, {0xC1, 33, 0}, {0xB1, 7, 120},
	                         {0xC2, 73, 0}, {0xB2, 7, 100}, {0xB2, 1, 40}, {0xB9, 7, 127}};
	for (const auto &s : setup)
		ev.push_back({0, s[0], s[1], s[2]});
	const int roots[4] = {48, 53, 55, 50};
	const int melody[8] = {72, 74, 76, 79, 77, 76, 74, 71};
	for (int bar = 0; bar < kBars; ++bar) {
		const uint32_t start = bar * 4 * kDivision;
		const int root = roots[bar % 4];
		for (int beat = 0; beat < 4; ++beat) {
			const uint32_t t = start + beat * kDivision;
			for (int n : {root + 12, root + 16, root + 19}) {
				ev.push_back({t, 0x90, (byte)n, 80});
				ev.push_back({t + kDivision - 8, 0x80, (byte)n, 0});
			}
			ev.push_back({t, 0x92, (byte)melody[(bar * 4 + beat) % 8], 90});
			ev.push_back({t + kDivision - 4, 0x82, (byte)melody[(bar * 4 + beat) % 8], 0});
		}
		for (int e = 0; e < 8; ++e) {
			const uint32_t t = start + e * kDivision / 2;
			const byte bass = (byte)(root - 12 + ((e & 3) == 3 ? 7 : 0));
			ev.push_back({t, 0x91, bass, 100});
			ev.push_back({t + kDivision / 2 - 6, 0x81, bass, 0});
			ev.push_back({t, 0x99, 42, 70});
			if (e % 4 == 0)
				ev.push_back({t, 0x99, 36, 120});
			if (e % 4 == 2)
				ev.push_back({t, 0x99, 38, 110});
		}
	}
	std::stable_sort(ev.begin(), ev.end(), [](const Event &a, const Event &b) { return a.tick < b.tick; });

	std::vector<byte> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
	uint32_t now = 0;
	for (const Event &e : ev) {
		putVlq(track, e.tick - now);
		now = e.tick;
		track.push_back(e.status);
		track.push_back(e.d1);
		if ((e.status & 0xF0) != 0xC0)
			track.push_back(e.d2);
	}
	putVlq(track, kDivision);
	track.insert(track.end(), {0xFF, 0x2F, 0x00});

	std::vector<byte> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, kDivision, 'M', 'T', 'r', 'k'};
	const uint32_t len = (uint32_t)track.size();
	for (int s = 24; s >= 0; s -= 8)
		smf.push_back((byte)(len >> s));
	smf.insert(smf.end(), track.begin(), track.end());
	return smf;
}

const double kSongSeconds = kBars * 2.0 + 0.5;

void setCounters(benchmark::State &state, double secondsPerIteration, int rate) {
	const double seconds = (double)state.iterations() * secondsPerIteration;
	state.counters["frames/s"] = benchmark::Counter(seconds * rate, benchmark::Counter::kIsRate);
	state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void runSong(benchmark::State &state, int rate) {
	TestSystem system;
	system.install();
	Common::ConfigManager::instance().set("opl_driver", "mame", Common::ConfigManager::kTransientDomain);
	{
		Audio::MixerImpl mixer(&system);
		mixer.setOutputRate(rate);
		mixer.setReady(true);
		std::vector<byte> song = makeSong();
		const int passes = (int)(kSongSeconds * rate / kFramesPerPass);
		std::vector<int16> out(kFramesPerPass);
		for (auto _ : state) {
			MidiDriver_ADLIB driver(&mixer);
			driver.open();
			MidiParser *parser = MidiParser::createParser_SMF();
			parser->attachDriver(&driver);
			parser->setTimerPeriod(driver.getBaseTempo());
			parser->loadMusic(song.data(), (uint32)song.size());
			driver.setTimerCallback(parser, [](void *p) { ((MidiParser *)p)->onTimer(); });
			for (int i = 0; i < passes; ++i) {
				driver.readBuffer(out.data(), kFramesPerPass);
				benchmark::DoNotOptimize(out.data());
			}
			driver.setTimerCallback(nullptr, nullptr);
			delete parser;
			driver.close();
		}
	}
	Common::ConfigManager::destroy();
	system.uninstall();
	setCounters(state, (double)(int)(kSongSeconds * rate / kFramesPerPass) * kFramesPerPass / rate, rate);
}

// 18 operators: phase accumulator, sine look-up and level multiply per frame, summed and clamped.
void runOscillators(benchmark::State &state, int rate) {
	std::vector<int16> table(1024);
	for (int i = 0; i < 1024; ++i)
		table[i] = (int16)(16384 * sin(i * M_PI * 2 / 1024));
	const int ops = 18;
	std::vector<uint32_t> phase(ops, 0), step(ops);
	std::vector<int32_t> level(ops);
	for (int o = 0; o < ops; ++o) {
		step[o] = 600000u + o * 7919u;
		level[o] = 1024 + o * 64;
	}
	const int passes = (int)(kSongSeconds * rate / kFramesPerPass);
	std::vector<int16> out(kFramesPerPass);
	for (auto _ : state) {
		for (int p = 0; p < passes; ++p) {
			for (int i = 0; i < kFramesPerPass; ++i) {
				int32_t sum = 0;
				for (int o = 0; o < ops; ++o) {
					phase[o] += step[o];
					sum += (table[(phase[o] >> 16) & 1023] * level[o]) >> 12;
				}
				out[i] = (int16)(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
			}
			benchmark::DoNotOptimize(out.data());
		}
	}
	setCounters(state, (double)passes * kFramesPerPass / rate, rate);
}

void BM_AdLibSong22050_Ours(benchmark::State &state) {
	runSong(state, 22050);
}
void BM_AdLibSong22050_Ref(benchmark::State &state) {
	runOscillators(state, 22050);
}
void BM_AdLibSong44100_Ours(benchmark::State &state) {
	runSong(state, 44100);
}
void BM_AdLibSong44100_Ref(benchmark::State &state) {
	runOscillators(state, 44100);
}

// Nine FM voices keyed, one re-keyed at a new pitch before every pass.
void runStream(benchmark::State &state, OPL::OPL &opl) {
	static const uint8 kOffsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
	opl.init(44100);
	opl.writeReg(0x01, 0x20);
	for (int ch = 0; ch < 9; ++ch) {
		const int m = kOffsets[ch], c = m + 3;
		const int regs[][2] = {{0x20 + m, 0xE1}, {0x40 + m, 0x10}, {0x60 + m, 0xF2}, {0x80 + m, 0x24},
		                       {0xE0 + m, 0x01}, {0x20 + c, 0xE2}, {0x40 + c, 0x04}, {0x60 + c, 0xD3},
		                       {0x80 + c, 0x15}, {0xC0 + ch, 0x36}};
		for (const auto &r : regs)
			opl.writeReg(r[0], r[1]);
	}
	std::vector<int16> out(kFramesPerPass);
	int pass = 0;
	for (auto _ : state) {
		const int ch = pass % 9, fnum = 0x200 + (pass * 37) % 0x180;
		opl.writeReg(0xB0 + ch, 0x10);
		opl.writeReg(0xA0 + ch, fnum & 0xFF);
		opl.writeReg(0xB0 + ch, 0x30 | (fnum >> 8));
		opl.readBuffer(out.data(), kFramesPerPass);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
		++pass;
	}
	setCounters(state, (double)kFramesPerPass / 44100, 44100);
}

void BM_OplRegisterStream_Ours(benchmark::State &state) {
	TestSystem system;
	system.install();
	{
		OPL::MAME::OPL opl;
		runStream(state, opl);
	}
	system.uninstall();
}
void BM_OplRegisterStream_Ref(benchmark::State &state) {
	TestSystem system;
	system.install();
	{
		OPL::DOSBox::OPL opl(OPL::Config::kOpl2);
		runStream(state, opl);
	}
	system.uninstall();
}

BENCHMARK(BM_AdLibSong22050_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdLibSong22050_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdLibSong44100_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdLibSong44100_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OplRegisterStream_Ours);
BENCHMARK(BM_OplRegisterStream_Ref);

} // namespace
