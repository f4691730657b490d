// Four-channel music played through Paula at 44100 Hz stereo: a Protracker module (looped samples,
// slides, vibrato and arpeggio on every channel), a TFMX song (macros with vibrato, envelopes and
// portamento on all four channels) and a MaxTrax score (notes with envelopes on all four voices), each
// against zeroing and adding four ready-made sample buffers of the same output size. x_realtime says
// how many times faster than real time the player runs (the goal is 200 or more).
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "audio/amiga/maxtrax.h"
#include "audio/amiga/protracker.h"
#include "audio/amiga/tfmx.h"
#include "core/memstream.h"
#include "test/audio/amiga/mod_builder.h"
#include "test/audio/amiga/tfmx_builder.h"
#include "test/support/byte_writers.h"

// The players need a system object for their mutex; the test double has no test-framework dependency.
#include "test/support/test_system.cpp"

namespace {

using TestSupport::putBE16;
using TestSupport::putBE32;

const int kOutputRate = 44100;
const int kFramesPerPass = 1024;

std::vector<uint8_t> benchModule() {
	TestSupport::ModBuilder mod;
	for (int s = 0; s < 4; ++s) {
		mod.samples[s].name = "wave";
		mod.samples[s].data.resize(2048);
		for (int i = 0; i < 2048; ++i)
			mod.samples[s].data[i] = (int8_t)(((i * (s + 3)) & 0xFF) - 128);
		mod.samples[s].repeatStartWords = 256;
		mod.samples[s].repeatLengthWords = 768;
	}
	const int effects[4] = {0x037, 0x446, 0x301, 0xA01};
	const int periods[8] = {428, 381, 339, 320, 285, 254, 226, 214};
	for (int row = 0; row < 64; ++row)
		for (int ch = 0; ch < 4; ++ch)
			mod.cell(0, row, ch, row % 4 == 0 ? ch + 1 : 0, row % 4 == 0 ? periods[(row / 4 + ch) % 8] : 0,
			         effects[ch]);
	return mod.build();
}

void setCounters(benchmark::State &state) {
	const double frames = (double)state.iterations() * kFramesPerPass;
	state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["x_realtime"] = benchmark::Counter(frames / kOutputRate, benchmark::Counter::kIsRate);
}

// Pulls the player's output until the benchmark ends, then deletes it.
void runPlayer(benchmark::State &state, Audio::AudioStream *player) {
	std::vector<int16> out(2 * kFramesPerPass);
	for (auto _ : state) {
		player->readBuffer(out.data(), 2 * kFramesPerPass);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	delete player;
}

void BM_Protracker4Channels_Ours(benchmark::State &state) {
	TestSystem system;
	system.install();
	{
		const std::vector<uint8_t> bytes = benchModule();
		Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
		runPlayer(state, Audio::makeProtrackerStream(&stream, 0, kOutputRate, true));
	}
	system.uninstall();
	setCounters(state);
}

void mixReference(benchmark::State &state) {
	std::vector<std::vector<int16>> sources(4, std::vector<int16>(2 * kFramesPerPass));
	for (int c = 0; c < 4; ++c)
		for (int i = 0; i < 2 * kFramesPerPass; ++i)
			sources[c][i] = (int16)((i * 37 + c * 101) & 0x7FF);
	std::vector<int16> out(2 * kFramesPerPass);
	for (auto _ : state) {
		memset(out.data(), 0, out.size() * sizeof(int16));
		for (int c = 0; c < 4; ++c)
			for (int i = 0; i < 2 * kFramesPerPass; ++i)
				out[i] = (int16)(out[i] + sources[c][i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	setCounters(state);
}

// A song of one trackstep that wraps onto itself: four tracks, each a note on its own channel every
// four pattern ticks, with a macro that loops a sample with vibrato and an envelope, or slides.
std::vector<uint8_t> benchTfmxSong() {
	using TestSupport::TfmxBuilder;
	TfmxBuilder b;
	b.songs = {{0, 0, 125}};
	b.tracksteps = {TfmxBuilder::trackstep({{0, 0}, {1, 0}, {2, 0}, {3, 0}})};
	for (int ch = 0; ch < 4; ++ch)
		b.patterns.push_back(TfmxBuilder::steps({TfmxBuilder::step(0x80 + 12 + ch * 5, ch & 1, 0xF0 | ch, 3),
		                                         TfmxBuilder::step(0x80 + 19 + ch * 3, ch & 1, 0xF0 | ch, 3),
		                                         TfmxBuilder::step(0xF0, 0, 0, 0)}));
	b.macros = {TfmxBuilder::steps({TfmxBuilder::step(0x00, 0, 0, 0), TfmxBuilder::step(0x02, 0, 0x01, 0),
	                                TfmxBuilder::step(0x03, 0, 0x04, 0), TfmxBuilder::step(0x08, 0, 0, 0),
	                                TfmxBuilder::step(0x01, 0, 0, 0), TfmxBuilder::step(0x0E, 0, 0, 60),
	                                TfmxBuilder::step(0x0C, 8, 0, 4), TfmxBuilder::step(0x0F, 1, 2, 20),
	                                TfmxBuilder::step(0x04, 0, 0, 200), TfmxBuilder::step(0x07, 0, 0, 0)}),
	            TfmxBuilder::steps({TfmxBuilder::step(0x00, 0, 0, 0), TfmxBuilder::step(0x02, 0, 0x10, 0),
	                                TfmxBuilder::step(0x03, 0, 0x02, 0), TfmxBuilder::step(0x08, 0, 0, 0),
	                                TfmxBuilder::step(0x0B, 1, 0, 4), TfmxBuilder::step(0x08, 12, 0, 0),
	                                TfmxBuilder::step(0x01, 0, 0, 0), TfmxBuilder::step(0x0E, 0, 0, 50),
	                                TfmxBuilder::step(0x04, 0, 0, 200), TfmxBuilder::step(0x07, 0, 0, 0)})};
	return b.build();
}

void BM_Tfmx4Channels_Ours(benchmark::State &state) {
	TestSystem system;
	system.install();
	{
		const std::vector<uint8_t> mdat = benchTfmxSong();
		const std::vector<uint8_t> samples = TestSupport::TfmxBuilder::samples(8192);
		Common::MemoryReadStream m(mdat.data(), (uint32)mdat.size());
		Common::MemoryReadStream s(samples.data(), (uint32)samples.size());
		Audio::Tfmx *player = new Audio::Tfmx(kOutputRate, true);
		if (!player->load(m, s))
			state.SkipWithError("the song does not load");
		player->doSong(0);
		runPlayer(state, player);
	}
	system.uninstall();
	setCounters(state);
}

void BM_Tfmx4Channels_Ref(benchmark::State &state) {
	mixReference(state);
}

// A looping score: a chord of four notes (one voice each) every beat, with attack and release
// envelopes, a pitch bend and a pan change between them.
std::vector<uint8_t> benchMaxTraxScore() {
	std::vector<uint8_t> b = {'M', 'X', 'T', 'X'};
	auto ev = [&](int command, int parameter, int start, int data) {
		b.push_back((uint8_t)command);
		b.push_back((uint8_t)parameter);
		putBE16(b, start);
		putBE16(b, data);
	};
	putBE16(b, 120);
	putBE16(b, 0);
	putBE16(b, 1);
	const int beats = 16;
	putBE32(b, beats * 6 + 1);
	for (int beat = 0; beat < beats; ++beat) {
		for (int ch = 0; ch < 4; ++ch)
			ev(48 + ch * 4 + beat % 5, 0x70 | ch, ch == 0 ? 192 : 0, 150);
		ev(0xE0, 1, 0, 0x4000 + beat * 0x100);
		ev(0xB0, 2, 0, (10 << 8) | (beat * 8));
	}
	ev(0xFF, 0, 192, 0);
	putBE16(b, 1);
	putBE16(b, 0);
	putBE16(b, 0);
	putBE16(b, 0x8000);
	putBE16(b, 2);
	putBE32(b, 512);
	putBE32(b, 1536);
	putBE16(b, 2);
	putBE16(b, 1);
	putBE16(b, 30);
	putBE16(b, 0x8000);
	putBE16(b, 100);
	putBE16(b, 0x5000);
	putBE16(b, 200);
	putBE16(b, 0);
	for (int i = 0; i < 2048 * 3; ++i)
		b.push_back((uint8_t)((i * 11) & 0xFF));
	return b;
}

void BM_MaxTrax4Voices_Ours(benchmark::State &state) {
	TestSystem system;
	system.install();
	{
		const std::vector<uint8_t> bytes = benchMaxTraxScore();
		Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
		Audio::MaxTrax *player = new Audio::MaxTrax(kOutputRate, true);
		if (!player->load(stream) || !player->playSong(0, true))
			state.SkipWithError("the score does not load");
		runPlayer(state, player);
	}
	system.uninstall();
	setCounters(state);
}

void BM_MaxTrax4Voices_Ref(benchmark::State &state) {
	mixReference(state);
}

void BM_Protracker4Channels_Ref(benchmark::State &state) {
	mixReference(state);
}

} // namespace

BENCHMARK(BM_Protracker4Channels_Ours);
BENCHMARK(BM_Protracker4Channels_Ref);
BENCHMARK(BM_Tfmx4Channels_Ours);
BENCHMARK(BM_Tfmx4Channels_Ref);
BENCHMARK(BM_MaxTrax4Voices_Ours);
BENCHMARK(BM_MaxTrax4Voices_Ref);
