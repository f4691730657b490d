// Sample generation of the DOSBox OPL emulator with every channel keyed (sustained FM voices with
// feedback, vibrato and tremolo): one OPL2 (9 channels), a dual OPL2 (9 + 9) and an OPL3 in OPL3 mode
// (18), 1024 frames per pass at 44100 Hz. The reference is the barest oscillator bank for the same
// number of operators: a phase accumulator, a sine table look-up and a level multiply per operator and
// frame, summed and clamped. The counters give frames per second and how many times faster than real
// time that is (the goal is 100 or more).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>

#include <vector>

#include "audio/synth/dosbox-opl.h"

namespace {

const int kRate = 44100;
const int kFramesPerPass = 1024;

void setCounters(benchmark::State &state) {
	const double frames = (double)state.iterations() * kFramesPerPass;
	state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// A sustained FM voice on channel ch (0-8) of the register set reached through the two ports.
void keyVoice(OPL::DOSBox::OPL &opl, int addressPort, int ch, int fnum) {
	static const uint8 kOffsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
	const int m = kOffsets[ch], c = m + 3;
	const int regs[][2] = {{0x20 + m, 0xE1},
	                       {0x40 + m, 0x10},
	                       {0x60 + m, 0xF2},
	                       {0x80 + m, 0x24},
	                       {0x20 + c, 0xE2},
	                       {0x40 + c, 0x04},
	                       {0x60 + c, 0xD3},
	                       {0x80 + c, 0x15},
	                       {0xC0 + ch, 0x36},
	                       {0xA0 + ch, fnum & 0xFF},
	                       {0xB0 + ch, 0x30 | (fnum >> 8)}};
	for (const auto &r : regs) {
		opl.write(addressPort, r[0]);
		opl.write(addressPort + 1, r[1]);
	}
}

void runOurs(benchmark::State &state, OPL::Config::OplType type) {
	OPL::DOSBox::OPL opl(type);
	opl.init(kRate);
	switch (type) {
		case OPL::Config::kOpl2:
			for (int ch = 0; ch < 9; ++ch)
				keyVoice(opl, 0x388, ch, 0x200 + ch * 17);
			break;
		case OPL::Config::kDualOpl2:
			for (int ch = 0; ch < 9; ++ch) {
				keyVoice(opl, 0x220, ch, 0x200 + ch * 17);
				keyVoice(opl, 0x222, ch, 0x240 + ch * 13);
			}
			break;
		default:
			opl.write(0x38A, 0x05);
			opl.write(0x38B, 0x01);
			for (int ch = 0; ch < 9; ++ch) {
				keyVoice(opl, 0x388, ch, 0x200 + ch * 17);
				keyVoice(opl, 0x38A, ch, 0x240 + ch * 13);
			}
			break;
	}
	const int values = opl.isStereo() ? 2 * kFramesPerPass : kFramesPerPass;
	std::vector<int16> out(values);
	for (auto _ : state) {
		opl.readBuffer(out.data(), values);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

// operators oscillators per frame; stereo writes each sum twice.
void runRef(benchmark::State &state, int operators, bool stereo) {
	std::vector<int16> table(1024);
	for (int i = 0; i < 1024; ++i)
		table[i] = (int16)(16384 * sin(i * M_PI * 2 / 1024));
	std::vector<uint32_t> phase(operators, 0), step(operators);
	std::vector<int32_t> level(operators);
	for (int o = 0; o < operators; ++o) {
		step[o] = 600000u + o * 7919u;
		level[o] = 1024 + o * 64;
	}
	std::vector<int16> out(stereo ? 2 * kFramesPerPass : kFramesPerPass);
	for (auto _ : state) {
		int16 *dst = out.data();
		for (int i = 0; i < kFramesPerPass; ++i) {
			int32_t sum = 0;
			for (int o = 0; o < operators; ++o) {
				phase[o] += step[o];
				sum += (table[(phase[o] >> 16) & 1023] * level[o]) >> 12;
			}
			int16 v = (int16)(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
			*dst++ = v;
			if (stereo)
				*dst++ = v;
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

void BM_Opl2AllChannels_Ours(benchmark::State &state) {
	runOurs(state, OPL::Config::kOpl2);
}
void BM_Opl2AllChannels_Ref(benchmark::State &state) {
	runRef(state, 18, false);
}
void BM_DualOpl2AllChannels_Ours(benchmark::State &state) {
	runOurs(state, OPL::Config::kDualOpl2);
}
void BM_DualOpl2AllChannels_Ref(benchmark::State &state) {
	runRef(state, 36, true);
}
void BM_Opl3AllChannels_Ours(benchmark::State &state) {
	runOurs(state, OPL::Config::kOpl3);
}
void BM_Opl3AllChannels_Ref(benchmark::State &state) {
	runRef(state, 36, true);
}

BENCHMARK(BM_Opl2AllChannels_Ours);
BENCHMARK(BM_Opl2AllChannels_Ref);
BENCHMARK(BM_DualOpl2AllChannels_Ours);
BENCHMARK(BM_DualOpl2AllChannels_Ref);
BENCHMARK(BM_Opl3AllChannels_Ours);
BENCHMARK(BM_Opl3AllChannels_Ref);

} // namespace
