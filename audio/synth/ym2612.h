// The four-operator FM engine behind the FM-Towns driver: a voice plays one note with one instrument
// on four operators connected by one of eight algorithms, with attack/decay/sustain/release envelopes
// and process-wide lookup tables. Driven by notes, velocities and instrument blocks, not registers;
// every per-sample path is integer arithmetic on the tables.
#ifndef AUDIO_SYNTH_YM2612_H
#define AUDIO_SYNTH_YM2612_H

#include "core/types.h"

// The lookup tables shared by every voice of the process. Each user acquires them before its voices
// render and releases them afterwards; the tables exist while at least one user holds them.
class YM2612Tables {
public:
	// Builds the tables for the first user; later users share them.
	static void acquire();
	// Frees the tables when the last user lets go; an unbalanced call does nothing.
	static void release();
	// Users holding the tables now.
	static int users() { return _users; }

	static int32 *sineTable;          // 2048: one sine cycle of amplitude 65535
	static int32 *powerTable;         // 1025: 65536 × 2^((i - 512) / 512)
	static int32 *noteFrequencyTable; // 120: MIDI notes 0-119 in Hz × 256
	static int32 *keyScaleTable;      // 8192: key scaling by frequency in whole Hz
	static int32 *attackCurve;        // 1024: attack shape, 32767 down to 27

private:
	static int _users;
};

class Voice2612;

// One FM operator. Levels are attenuations: 2^18 units halve the amplitude; above 0x3F7FFF is silence.
class Operator2612 {
public:
	explicit Operator2612(Voice2612 *owner);

	// Reads this operator's bytes of an instrument block (its first byte at bytes[8]); the envelope
	// goes off.
	void setInstrument(const byte *bytes);
	// Feedback 0 (none) to 7; other values are clamped to that range.
	void feedbackLevel(int level) { _feedback = level < 0 ? 0 : (level > 7 ? 7 : level); }
	// The effective velocity (127 = full level) sets the attenuation with the total level.
	void velocity(int velo);
	void keyOn();
	void keyOff();
	// Phase step and envelope rates for a voice frequency in Hz × 2^18.
	void frequency(int freq);
	// Adds frames samples into output, modulated by input (which may be the same buffer, or null for
	// none).
	void nextTick(const int32 *input, int32 *output, int frames);

	int state() const { return _state; }
	int level() const { return _level; }
	int attenuation() const { return _attenuation; }
	int phaseStep() const { return _phaseStep; }
	int attackStep() const { return _attackStep; }
	int decayStep() const { return _decayStep; }
	int sustainStep() const { return _sustainStep; }
	int releaseStep() const { return _releaseStep; }
	int feedback() const { return _feedback; }

	enum State { kStateOff = 0, kStateAttack, kStateDecay, kStateSustain, kStateRelease };
	enum {
		kLevelSilent = 0x3F7FFF, // above this nothing sounds
		kLevelOff = 0x3F8000     // the envelope turns off here
	};

	// The operator while a render call runs (in ym2612-render.cpp).
	class Run;

private:
	Voice2612 *_voice;
	int _state;
	int _level;
	int _phaseStep;
	int _phase;
	int _lastOutput;
	int _feedback;
	int _detune; // kept from the instrument; no effect on the sound
	int _multiple;
	int _attenuation;
	int _keyScale;
	int _velocity;
	int _instrTotalLevel;
	int _instrAttackRate;
	int _instrDecayRate;
	int _instrSustainLevel;
	int _instrSustainRate;
	int _instrReleaseRate;
	int _attackTick;
	int _attackStep;
	int _decayStep;
	int _sustainAttenuation;
	int _sustainStep;
	int _releaseStep;
};

// One voice: an instrument on four operators. The lookup tables must be held (YM2612Tables).
class Voice2612 {
public:
	Voice2612();
	~Voice2612();

	Voice2612(const Voice2612 &) = delete;
	Voice2612 &operator=(const Voice2612 &) = delete;

	// Instrument block of 33 bytes (layout in the FM-Towns driver); null does nothing.
	void setInstrument(const byte *data);
	// Note velocity 0-127 (larger values count as 127); 0 silences the voice.
	void velocity(int velo);
	void noteOn(int n, int onVelo);
	// Releases the note when it is the voice's note; returns whether it was.
	bool noteOff(int note);
	// bend -8192..8191, 0 for none; the frequency changes at once.
	void pitchBend(int value);
	// Controller 7 sets the channel volume (0-127), 123 releases the note; others are ignored.
	void setControlParameter(int control, int value);
	void recalculateFrequency();
	// Adds frames samples of the voice into the sums.
	void nextTick(int32 *outbuf, int frames);

	Voice2612 *_next; // next voice of the channel's list
	uint16 _rate;     // output rate in Hz, set by the channel

	int frequency() const { return _frequency; }
	int note() const { return _note; }
	int algorithm() const { return _algorithm; }
	Operator2612 *op(int i) const { return _operators[i]; }

private:
	Operator2612 *_operators[4];
	int _velocity;
	int _channelVolume;
	int _note;
	int _pitchOffset;
	int _frequency;
	int _algorithm;
};

#endif
