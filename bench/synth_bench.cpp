// Sample generation of the sound chips without an OPL: the FM-Towns driver with 16 channels of 4
// voices, once with all 64 voices (256 operators) sounding and once with one note per channel, the SID at
// the PAL clock of 985248 Hz with all three voices through the filter, and the PC speaker playing an endless
// square tone; 1024 frames per pass at 44100 Hz. Each reference is the barest loop for the same work: a phase
// accumulator, a table look-up and a level multiply per operator (FM), three oscillators and a two-integrator
// filter per sample (SID), a period counter per sample (speaker). The counters give how many times faster
// than real time each is (the goal is 100 or more, and 40 for the FM-Towns driver with all 64 voices).
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "audio/midi/towns.h"
#include "audio/mixer_intern.h"
#include "audio/synth/pcspk.h"
#include "audio/synth/sid.h"
#include "core/system.h"
// The test system object, compiled into this benchmark program.
#include "test/support/test_system.cpp"

namespace {

const int kRate = 44100;
const int kFramesPerPass = 1024;

void setCounters(benchmark::State &state) {
	const double frames = (double)state.iterations() * kFramesPerPass;
	state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// A sustained FM instrument: operator 0 feeds back and modulates, every algorithm has carriers.
void fmInstrument(byte *data, int algorithm) {
	static const int kSlot[4] = {0, 2, 1, 3};
	memset(data, 0, 33);
	for (int op = 0; op < 4; ++op) {
		data[8 + kSlot[op]] = (byte)(1 + op);
		data[12 + kSlot[op]] = (byte)(op == 0 ? 20 : 8);
		data[16 + kSlot[op]] = 31;
		data[20 + kSlot[op]] = 4;
		data[24 + kSlot[op]] = 1;
		data[28 + kSlot[op]] = 0x25;
	}
	data[32] = (byte)(algorithm | (5 << 3));
}

// The FM-Towns driver with 16 channels of 4 instruments each; sounding is the number of notes per
// channel that play (the note-ons take the voices in rotation).
void runYm2612(benchmark::State &state, int sounding) {
	TestSystem system;
	system.install();
	{
		Audio::MixerImpl mixer(&system);
		mixer.setOutputRate(kRate);
		MidiDriver_YM2612 driver(&mixer);
		byte msg[35];
		for (int ch = 0; ch < 16; ++ch) {
			for (int i = 0; i < 4; ++i) {
				msg[0] = 0x7C;
				msg[1] = (byte)ch;
				fmInstrument(msg + 2, (ch + i) & 7);
				driver.sysEx(msg, sizeof(msg));
			}
			for (int i = 0; i < sounding; ++i)
				driver.send((uint32)(0x90 | ch | ((36 + ch * 3 + i * 5) << 8) | (100 << 16)));
		}
		std::vector<int16> out(2 * kFramesPerPass);
		for (auto _ : state) {
			driver.readBuffer(out.data(), 2 * kFramesPerPass);
			benchmark::DoNotOptimize(out.data());
			benchmark::ClobberMemory();
		}
	}
	system.uninstall();
	setCounters(state);
}

void BM_Ym2612SixtyFourVoices_Ours(benchmark::State &state) {
	runYm2612(state, 4);
}
void BM_Ym2612SixteenSounding_Ours(benchmark::State &state) {
	runYm2612(state, 1);
}

void runYm2612Ref(benchmark::State &state, int operators) {
	std::vector<int32> table(2048);
	for (int i = 0; i < 2048; ++i)
		table[i] = (int32)(65535 * sin(i * M_PI * 2 / 2048));
	std::vector<uint32> phase(operators, 0), step(operators);
	std::vector<int32> level(operators);
	for (int o = 0; o < operators; ++o) {
		step[o] = 5000u + o * 79u;
		level[o] = 512 + o;
	}
	std::vector<int32> sums(kFramesPerPass);
	for (auto _ : state) {
		memset(sums.data(), 0, sizeof(int32) * kFramesPerPass);
		for (int o = 0; o < operators; ++o) {
			uint32 p = phase[o];
			const uint32 st = step[o];
			const int32 l = level[o];
			for (int i = 0; i < kFramesPerPass; ++i) {
				sums[i] += (table[(p >> 7) & 2047] * l) >> 14;
				p = (p + st) & 0x3FFFF;
			}
			phase[o] = p;
		}
		benchmark::DoNotOptimize(sums.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

void BM_SidFilterOn_Ours(benchmark::State &state) {
	Resid::SID sid;
	sid.set_sampling_parameters(985248, kRate);
	const byte regs[][2] = {
	    {0x00, 0x51}, {0x01, 0x1C}, {0x02, 0x00}, {0x03, 0x08}, {0x05, 0x09}, {0x06, 0xA9}, {0x04, 0x41},
	    {0x07, 0xD6}, {0x08, 0x1E}, {0x0C, 0x22}, {0x0D, 0xF8}, {0x0B, 0x21}, {0x0E, 0x25}, {0x0F, 0x11},
	    {0x13, 0x09}, {0x14, 0xF4}, {0x12, 0x15}, {0x15, 0x03}, {0x16, 0x60}, {0x17, 0xF7}, {0x18, 0x3F}};
	for (const auto &r : regs)
		sid.write(r[0], r[1]);
	std::vector<int16> out(kFramesPerPass);
	const int cyclesPerPass = (int)(985248.0 * kFramesPerPass / kRate) + 50;
	for (auto _ : state) {
		int delta = cyclesPerPass;
		sid.clock(delta, out.data(), kFramesPerPass);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

void BM_SidFilterOn_Ref(benchmark::State &state) {
	uint32 acc[3] = {0, 0, 0};
	const uint32 freq[3] = {0x1C51, 0x1ED6, 0x1125};
	int lp = 0, bp = 0;
	std::vector<int16> out(kFramesPerPass);
	for (auto _ : state) {
		for (int i = 0; i < kFramesPerPass; ++i) {
			int in = 0;
			for (int v = 0; v < 3; ++v) {
				acc[v] = (acc[v] + 22 * freq[v]) & 0xFFFFFF;
				in += (int)(acc[v] >> 12) - 0x800;
			}
			for (int k = 0; k < 3; ++k) { // the chip's filter steps 8 cycles at a time
				const int hp = in - lp - (bp >> 1);
				bp += (hp * 3000) >> 14;
				lp += (bp * 3000) >> 14;
			}
			out[i] = (int16)(lp >> 2);
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

void BM_PCSpeakerSquare_Ours(benchmark::State &state) {
	TestSystem system; // the speaker's mutex comes from the system interface
	system.install();
	Audio::PCSpeaker *speaker = new Audio::PCSpeaker(kRate);
	Audio::PCSpeaker &spk = *speaker;
	spk.play(Audio::PCSpeaker::kWaveFormSquare, 440, -1);
	std::vector<int16> out(kFramesPerPass);
	for (auto _ : state) {
		spk.readBuffer(out.data(), kFramesPerPass);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	delete speaker;
	system.uninstall();
	setCounters(state);
}

void BM_PCSpeakerSquare_Ref(benchmark::State &state) {
	const uint32 period = kRate / 440;
	uint32 pos = 0;
	std::vector<int16> out(kFramesPerPass);
	for (auto _ : state) {
		for (int i = 0; i < kFramesPerPass; ++i) {
			out[i] = (int16)((pos < period / 2 ? 127 : -128) * 255);
			pos = pos >= period ? 0 : pos + 1;
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

void BM_Ym2612SixtyFourVoices_Ref(benchmark::State &state) {
	runYm2612Ref(state, 256);
}
void BM_Ym2612SixteenSounding_Ref(benchmark::State &state) {
	runYm2612Ref(state, 64);
}

BENCHMARK(BM_Ym2612SixtyFourVoices_Ours);
BENCHMARK(BM_Ym2612SixtyFourVoices_Ref);
BENCHMARK(BM_Ym2612SixteenSounding_Ours);
BENCHMARK(BM_Ym2612SixteenSounding_Ref);
BENCHMARK(BM_SidFilterOn_Ours);
BENCHMARK(BM_SidFilterOn_Ref);
BENCHMARK(BM_PCSpeakerSquare_Ours);
BENCHMARK(BM_PCSpeakerSquare_Ref);

} // namespace
