// The SID's registers, oscillators and envelopes, advanced in blocks of cycles: oscillators jump by
// delta × freq and stop only where hard sync needs an MSB change, the envelope skips whole rate periods.
#include "audio/synth/sid.h"

namespace Resid {

// ---------------------------------------------------------------------------------------------------
// Oscillator

WaveformGenerator::WaveformGenerator()
    : sync_source(this), sync_dest(this), msb_rising(false), accumulator(0), noise_register(0x7FFFF8),
      freq(0), pw(0), waveform(0), test(0), ring_mod(0), sync(0), table__ST(wave6581__ST),
      table_P_T(wave6581_P_T), table_PS_(wave6581_PS_), table_PST(wave6581_PST) {
	reset();
}

// Links both ways: this oscillator reads the source's MSB for ring modulation, and the source
// resets this accumulator through sync_dest. A source holds a single destination, so a second call
// with the same source replaces the first link.
void WaveformGenerator::set_sync_source(WaveformGenerator *source) {
	sync_source = source;
	source->sync_dest = this;
}

void WaveformGenerator::writeCONTROL_REG(uint32 v) {
	waveform = (v >> 4) & 0x0F;
	ring_mod = v & 0x04;
	sync = v & 0x02;
	const uint32 t = v & 0x08;
	// While the test bit is set, clock() returns early and both registers stay at 0. Its falling
	// edge has to reseed the noise register, because an all-zero register would shift in nothing
	// but zeros.
	if (t) {
		accumulator = 0;
		noise_register = 0;
	} else if (test) {
		noise_register = 0x7FFFF8;
	}
	test = t;
}

void WaveformGenerator::reset() {
	accumulator = 0;
	noise_register = 0x7FFFF8;
	freq = 0;
	pw = 0;
	test = 0;
	ring_mod = 0;
	sync = 0;
	msb_rising = false;
}

void WaveformGenerator::clock(int delta_t) {
	if (test)
		return;
	const uint32 prev = accumulator;
	// 64 bits: a long block times a high frequency does not fit 32.
	uint64 delta = (uint64)(uint32)delta_t * freq;
	accumulator = (uint32)((accumulator + delta) & 0xFFFFFF);
	// Compares only the two ends of the block, so a rise followed by a fall inside it goes unseen.
	// SID::clock() keeps blocks short enough when a destination syncs.
	msb_rising = !(prev & 0x800000) && (accumulator & 0x800000);

	// One shift of the noise register per rising edge of accumulator bit 19.
	uint64 shift = 0x100000;
	// Each full 0x100000 of distance holds exactly one rising edge of bit 19; only the remainder
	// needs a look at the bit before and after. Up to half a turn, an edge needs clear before and
	// set after; beyond half, only set before and clear after means none. From 0x070000 a distance
	// of 0x120000 ends at 0x190000: one full turn, then 0x170000 to 0x190000 crosses an edge, so
	// two shifts.
	while (delta) {
		if (delta < shift) {
			shift = delta;
			const uint32 before = (uint32)((accumulator - shift) & 0xFFFFFF);
			if (shift <= 0x080000) {
				if ((before & 0x080000) || !(accumulator & 0x080000))
					break;
			} else {
				if ((before & 0x080000) && !(accumulator & 0x080000))
					break;
			}
		}
		const uint32 bit0 = ((noise_register >> 22) ^ (noise_register >> 17)) & 0x1;
		noise_register = ((noise_register << 1) & 0x7FFFFF) | bit0;
		delta -= shift;
	}
}

void WaveformGenerator::synchronize() {
	// An oscillator that is itself being reset by its source in this same block does not reset its
	// destination.
	if (msb_rising && sync_dest->sync && !(sync && sync_source->msb_rising))
		sync_dest->accumulator = 0;
}

uint32 WaveformGenerator::output___T() const {
	// The MSB chooses the rising or falling half, and ring modulation replaces it with the XOR of
	// both MSBs. Accumulator 0x400000 gives 0x800, 0xC00000 gives 0x7FF.
	const uint32 msb = (ring_mod ? accumulator ^ sync_source->accumulator : accumulator) & 0x800000;
	return ((msb ? ~accumulator : accumulator) >> 11) & 0xFFF;
}

uint32 WaveformGenerator::outputN___() const {
	// Noise register bits 22 20 16 13 11 7 4 2 become output bits 11-4.
	return ((noise_register & 0x400000) >> 11) | ((noise_register & 0x100000) >> 10) |
	       ((noise_register & 0x010000) >> 7) | ((noise_register & 0x002000) >> 5) |
	       ((noise_register & 0x000800) >> 4) | ((noise_register & 0x000080) >> 1) |
	       ((noise_register & 0x000010) << 1) | ((noise_register & 0x000004) << 2);
}

uint32 WaveformGenerator::output() const {
	switch (waveform) {
		case 0x1:
			return output___T();
		case 0x2:
			return output__S_();
		case 0x3:
			return output__ST();
		case 0x4:
			return output_P__();
		case 0x5:
			return output_P_T();
		case 0x6:
			return output_PS_();
		case 0x7:
			return output_PST();
		case 0x8:
			return outputN___();
		default: // nothing selected, or noise with another waveform
			return output____();
	}
}

// ---------------------------------------------------------------------------------------------------
// Envelope

const int EnvelopeGenerator::rate_counter_period[16] = {9,   32,  63,   95,   149,  220,   267,   313,
                                                        392, 977, 1954, 3126, 3907, 11720, 19532, 31251};

// Level n is n × 0x11, so the 4-bit setting spans the full 8-bit counter.
const uint32 EnvelopeGenerator::sustain_level[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

void EnvelopeGenerator::reset() {
	envelope_counter = 0;
	attack = decay = sustain = release = 0;
	gate = 0;
	rate_counter = 0;
	exponential_counter = 0;
	exponential_counter_period = 1;
	state = RELEASE;
	rate_period = rate_counter_period[release];
	hold_zero = true;
}

void EnvelopeGenerator::writeCONTROL_REG(uint32 v) {
	const uint32 gate_next = v & 0x01;
	// Only edges of the gate act. The envelope goes on from its current level, and rate_counter is
	// not cleared, so it may already stand above the new period; clock() handles that.
	if (!gate && gate_next) {
		state = ATTACK;
		rate_period = rate_counter_period[attack];
		hold_zero = false;
	} else if (gate && !gate_next) {
		state = RELEASE;
		rate_period = rate_counter_period[release];
	}
	gate = gate_next;
}

void EnvelopeGenerator::writeATTACK_DECAY(uint32 v) {
	attack = (v >> 4) & 0x0F;
	decay = v & 0x0F;
	if (state == ATTACK)
		rate_period = rate_counter_period[attack];
	else if (state == DECAY_SUSTAIN)
		rate_period = rate_counter_period[decay];
}

void EnvelopeGenerator::writeSUSTAIN_RELEASE(uint32 v) {
	sustain = (v >> 4) & 0x0F;
	release = v & 0x0F;
	if (state == RELEASE)
		rate_period = rate_counter_period[release];
}

void EnvelopeGenerator::clock(int delta_t) {
	// Cycles until the rate counter meets its period. With counter 100 and period 9 that is -91 +
	// 32767 = 32676.
	int r = rate_period - rate_counter;
	if (r <= 0)
		r += 0x7FFF; // the period was lowered below the counter: it runs through its 15 bits first
	while (delta_t) {
		if (delta_t < r) {
			rate_counter += delta_t;
			// The counter skips 0 when it wraps, 0x8000 becoming 1, which makes a lap 0x7FFF
			// cycles as assumed above.
			if (rate_counter & 0x8000)
				rate_counter = (rate_counter + 1) & 0x7FFF;
			return;
		}
		rate_counter = 0;
		delta_t -= r;

		// An attack steps on each rate period and leaves the exponential counter unadvanced; decay
		// and release step once per exponential_counter_period rate periods. From 0 at attack 0,
		// full level takes 255 × 9 = 2295 cycles.
		if (state == ATTACK || ++exponential_counter == exponential_counter_period) {
			exponential_counter = 0;
			if (!hold_zero) {
				switch (state) {
					case ATTACK:
						envelope_counter = (envelope_counter + 1) & 0xFF;
						if (envelope_counter == 0xFF) {
							state = DECAY_SUSTAIN;
							rate_period = rate_counter_period[decay];
						}
						break;
					case DECAY_SUSTAIN:
						// Only equality stops the decay. If sustain is raised above the current
						// level, the counter falls on to 0, where hold_zero stops it.
						if (envelope_counter != sustain_level[sustain])
							envelope_counter = (envelope_counter - 1) & 0xFF;
						break;
					case RELEASE:
						envelope_counter = (envelope_counter - 1) & 0xFF;
						break;
				}
				// The counter moves by one, so these exact values cannot be skipped. They slow the
				// fall in pieces: from 0x06 down, a step at decay 0 takes 30 × 9 = 270 cycles.
				switch (envelope_counter) {
					case 0xFF:
						exponential_counter_period = 1;
						break;
					case 0x5D:
						exponential_counter_period = 2;
						break;
					case 0x36:
						exponential_counter_period = 4;
						break;
					case 0x1A:
						exponential_counter_period = 8;
						break;
					case 0x0E:
						exponential_counter_period = 16;
						break;
					case 0x06:
						exponential_counter_period = 30;
						break;
					case 0x00:
						exponential_counter_period = 1;
						// Without this the next release step would wrap from 0 to 0xFF; a rising
						// gate lifts it.
						hold_zero = true;
						break;
				}
			}
		}
		r = rate_period;
	}
}

// ---------------------------------------------------------------------------------------------------
// Chip

SID::SID() : bus_value(0), bus_value_ttl(0), cycles_per_sample(0), sample_offset(0) {
	// The sources form a ring, so each voice has exactly one source and one destination.
	voice[0].set_sync_source(&voice[2]);
	voice[1].set_sync_source(&voice[0]);
	voice[2].set_sync_source(&voice[1]);
	set_sampling_parameters(985248.0, 44100.0, -1.0, 0.97);
}

void SID::reset() {
	for (int i = 0; i < 3; ++i)
		voice[i].reset();
	filter.reset();
	extfilt.reset();
	bus_value = 0;
	bus_value_ttl = 0;
}

uint32 SID::read(uint32 offset) {
	switch (offset) {
		case 0x19: // potentiometers: no paddles
		case 0x1A:
			return 0;
		case 0x1B:
			return voice[2].wave.readOSC();
		case 0x1C:
			return voice[2].envelope.readENV();
		default: // write-only registers read the fading bus
			return bus_value;
	}
}

void SID::write(uint32 offset, uint32 value) {
	bus_value = value;
	bus_value_ttl = 0x2000;
	// Seven registers per voice: offset 0x0B is voice 1, register 4, its control register.
	if (offset <= 0x14) {
		Voice &v = voice[offset / 7];
		switch (offset % 7) {
			case 0:
				v.wave.writeFREQ_LO(value);
				break;
			case 1:
				v.wave.writeFREQ_HI(value);
				break;
			case 2:
				v.wave.writePW_LO(value);
				break;
			case 3:
				v.wave.writePW_HI(value);
				break;
			case 4:
				v.writeCONTROL_REG(value);
				break;
			case 5:
				v.envelope.writeATTACK_DECAY(value);
				break;
			case 6:
				v.envelope.writeSUSTAIN_RELEASE(value);
				break;
		}
		return;
	}
	switch (offset) {
		case 0x15:
			filter.writeFC_LO(value);
			break;
		case 0x16:
			filter.writeFC_HI(value);
			break;
		case 0x17:
			filter.writeRES_FILT(value);
			break;
		case 0x18:
			filter.writeMODE_VOL(value);
			break;
		default:
			break;
	}
}

int SID::output() const {
	const int sample = extfilt.output() / 11;
	return sample > 32767 ? 32767 : (sample < -32768 ? -32768 : sample);
}

bool SID::set_sampling_parameters(double clock_freq, double sample_freq, double pass_freq,
                                  double filter_scale) {
	// Without a positive ratio that fits the fixed-point step there is no usable sampling.
	if (!(clock_freq > 0) || !(sample_freq > 0) || !(clock_freq / sample_freq < 32767.0))
		return false;
	if (pass_freq < 0) {
		pass_freq = 20000;
		if (2 * pass_freq / sample_freq >= 0.9)
			pass_freq = 0.9 * sample_freq / 2;
	} else if (pass_freq > 0.9 * sample_freq / 2) {
		return false;
	}
	if (filter_scale < 0.9 || filter_scale > 1.0)
		return false;
	extfilt.set_sampling_parameter(pass_freq);
	cycles_per_sample = (int)(clock_freq / sample_freq * (double)(1 << FIXP_SHIFT) + 0.5);
	sample_offset = 0;
	return true;
}

void SID::clock(int delta_t) {
	if (delta_t <= 0)
		return;

	bus_value_ttl -= delta_t;
	if (bus_value_ttl <= 0) {
		bus_value = 0;
		bus_value_ttl = 0;
	}

	for (int i = 0; i < 3; ++i)
		voice[i].envelope.clock(delta_t);

	int delta_t_osc = delta_t;
	while (delta_t_osc) {
		int delta_t_min = delta_t_osc;
		for (int i = 0; i < 3; ++i) {
			const WaveformGenerator &wave = voice[i].wave;
			if (!(wave.sync_dest->sync && wave.freq))
				continue;
			// Distance to the next MSB change, rounded up to whole cycles: accumulator 0x7FFF00 at
			// freq 0x200 is 0x100 away, so 1 cycle. The distance is at least 1, hence so is t, and
			// the loop always advances.
			const uint32 d = ((wave.accumulator & 0x800000) ? 0x1000000 : 0x800000) - wave.accumulator;
			uint32 t = d / wave.freq;
			if (d % wave.freq)
				++t;
			if (t < (uint32)delta_t_min)
				delta_t_min = (int)t;
		}
		for (int i = 0; i < 3; ++i)
			voice[i].wave.clock(delta_t_min);
		// A separate pass, since synchronize() reads the source's msb_rising of the same block.
		for (int i = 0; i < 3; ++i)
			voice[i].wave.synchronize();
		delta_t_osc -= delta_t_min;
	}

	filter.clock(delta_t, voice[0].output(), voice[1].output(), voice[2].output());
	extfilt.clock(delta_t, filter.output());
}

int SID::clock(int &delta_t, int16 *buf, int n, int interleave) {
	const int half = 1 << (FIXP_SHIFT - 1);
	int s = 0;
	for (;;) {
		// Rounds to the nearest cycle and carries the error in sample_offset. At the default rates
		// the step is 1464154, giving 22 cycles and offset 22362, then 23 cycles and offset
		// -20812.
		const int next = sample_offset + cycles_per_sample + half;
		const int c = next >> FIXP_SHIFT;
		// Tested before the buffer limit, so a remainder too short for a sample is consumed even
		// when the buffer is full.
		if (delta_t < c)
			break;
		if (s >= n)
			return s;
		clock(c);
		delta_t -= c;
		sample_offset = (next & FIXP_MASK) - half;
		buf[s * interleave] = (int16)output();
		++s;
	}
	if (delta_t > 0) { // fewer cycles than one sample period: they count towards the next sample
		clock(delta_t);
		sample_offset -= delta_t * (1 << FIXP_SHIFT);
	}
	delta_t = 0;
	return s;
}

} // End of namespace Resid
