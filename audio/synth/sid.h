// An emulation of the MOS 6581 SID, the Commodore 64's sound chip: the engine writes its 25 registers
// and advances it by clock cycles, and gets signed 16-bit mono samples at the output rate. Three voices
// of oscillator (with the 6581's combined waveforms, hard sync and ring modulation) and envelope feed
// the filter and output stage of sid-filter.h. No lock: the caller serialises all calls.
#ifndef AUDIO_SYNTH_SID_H
#define AUDIO_SYNTH_SID_H

#include "audio/synth/sid-filter.h"
#include "core/types.h"

namespace Resid {

// A 24-bit phase-accumulator oscillator with the chip's waveforms.
class WaveformGenerator {
public:
	WaveformGenerator();

	// Hard sync and ring modulation come from source's MSB; source synchronises this oscillator.
	void set_sync_source(WaveformGenerator *source);

	void clock(int delta_t);
	// Resets the destination's accumulator when this MSB rose and the destination syncs.
	void synchronize();
	void reset();

	void writeFREQ_LO(uint32 v) { freq = (freq & 0xFF00) | (v & 0x00FF); }
	void writeFREQ_HI(uint32 v) { freq = ((v << 8) & 0xFF00) | (freq & 0x00FF); }
	void writePW_LO(uint32 v) { pw = (pw & 0xF00) | (v & 0x0FF); }
	void writePW_HI(uint32 v) { pw = ((v << 8) & 0xF00) | (pw & 0x0FF); }
	// nptsrtsg  noise, pulse, sawtooth, triangle, test, ring modulation, sync, (gate: envelope)
	void writeCONTROL_REG(uint32 v);
	// The upper 8 bits of the waveform output (register 0x1B for voice 3).
	uint32 readOSC() const { return output() >> 4; }

	// The 12-bit output of the selected waveforms.
	uint32 output() const;

	uint32 output____() const { return 0; }
	uint32 output___T() const;
	uint32 output__S_() const { return accumulator >> 12; }
	uint32 output__ST() const { return table__ST[output__S_()] << 4; }
	uint32 output_P__() const { return (test || (accumulator >> 12) >= pw) ? 0xFFF : 0x000; }
	uint32 output_P_T() const { return (table_P_T[output___T() >> 1] << 4) & output_P__(); }
	uint32 output_PS_() const { return (table_PS_[output__S_()] << 4) & output_P__(); }
	uint32 output_PST() const { return (table_PST[output__S_()] << 4) & output_P__(); }
	uint32 outputN___() const;

	// Combined waveforms of the 6581, 8-bit values: the known measured entries, the rest modelled by
	// tools/gen_sid_waves.py.
	static const uint32 wave6581__ST[4096];
	static const uint32 wave6581_P_T[4096];
	static const uint32 wave6581_PS_[4096];
	static const uint32 wave6581_PST[4096];

	const WaveformGenerator *sync_source;
	WaveformGenerator *sync_dest;
	bool msb_rising;
	uint32 accumulator;
	uint32 noise_register;
	uint32 freq;
	uint32 pw;
	uint32 waveform;
	uint32 test;
	uint32 ring_mod;
	uint32 sync;
	const uint32 *table__ST;
	const uint32 *table_P_T;
	const uint32 *table_PS_;
	const uint32 *table_PST;
};

// The ADSR envelope: a linear attack and a piecewise exponential decay and release.
class EnvelopeGenerator {
public:
	enum State { ATTACK = 0, DECAY_SUSTAIN = 1, RELEASE = 2 };

	EnvelopeGenerator() { reset(); }

	void clock(int delta_t);
	void reset();

	// -------g  gate (the other bits belong to the oscillator)
	void writeCONTROL_REG(uint32 v);
	// aaaadddd  attack, decay
	void writeATTACK_DECAY(uint32 v);
	// ssssrrrr  sustain level, release
	void writeSUSTAIN_RELEASE(uint32 v);
	uint32 readENV() const { return envelope_counter; }
	uint32 output() const { return envelope_counter; }

	static const int rate_counter_period[16];
	static const uint32 sustain_level[16];

	int rate_counter;
	int rate_period;
	int exponential_counter;
	int exponential_counter_period;
	uint32 envelope_counter;
	bool hold_zero;
	uint32 attack, decay, sustain, release;
	uint32 gate;
	State state;
};

// One voice: oscillator times envelope with the DC level of the chip's output stage.
class Voice {
public:
	Voice() : wave_zero(0x380), voice_DC(0x7F800) {}

	void set_sync_source(Voice *source) { wave.set_sync_source(&source->wave); }
	void writeCONTROL_REG(uint32 v) {
		wave.writeCONTROL_REG(v);
		envelope.writeCONTROL_REG(v);
	}
	void reset() {
		wave.reset();
		envelope.reset();
	}
	// 293760..1337985; 522240 for silence.
	int output() const {
		return ((int)wave.output() - (int)wave_zero) * (int)envelope.output() + (int)voice_DC;
	}

	WaveformGenerator wave;
	EnvelopeGenerator envelope;
	uint32 wave_zero;
	uint32 voice_DC;
};

class SID {
public:
	enum { FIXP_SHIFT = 16, FIXP_MASK = 0xFFFF };

	// A PAL Commodore 64 clock at 44.1 kHz.
	SID();
	~SID() {}

	void enable_filter(bool enable) { filter.enable_filter(enable); }
	void enable_external_filter(bool enable) { extfilt.enable_filter(enable); }
	// Chooses clock and output rate; pass_freq below 0 takes the default. False, changing nothing, for
	// a pass frequency above 0.45 × sample_freq, a filter_scale outside 0.9..1.0, or rates that give
	// no usable number of cycles per sample.
	bool set_sampling_parameters(double clock_freq, double sample_freq, double pass_freq = -1,
	                             double filter_scale = 0.97);

	// Advances the chip by delta_t cycles.
	void clock(int delta_t);
	// Advances the chip and writes up to n samples at buf[0], buf[interleave], ...; returns the number
	// written. Cycles not consumed because the buffer filled stay in delta_t.
	int clock(int &delta_t, int16 *buf, int n, int interleave = 1);
	void reset();

	uint32 read(uint32 offset);
	void write(uint32 offset, uint32 value);

	// The current sample.
	int output() const;

	Voice voice[3];
	Filter filter;
	ExternalFilter extfilt;
	uint32 bus_value;
	int bus_value_ttl;
	int cycles_per_sample;
	int sample_offset;
};

} // End of namespace Resid

#endif
