// The AdLib MIDI driver: General MIDI style music on one emulated OPL2 chip. 32 parts and a percussion
// channel share the nine FM voices by priority; instruments are 30-byte OPL2 patches with two optional
// modulation envelopes each, stepped by a slow modulation clock derived from the 250 Hz driver tick.
#ifndef AUDIO_MIDI_ADLIB_H
#define AUDIO_MIDI_ADLIB_H

#include "audio/midi/emumidi.h"
#include "audio/midi/musicplugin.h"
#include "core/mutex.h"

namespace OPL {
class OPL;
}

class MidiDriver_ADLIB;
class AdLibPart;

// One modulation block of an instrument.
struct InstrumentExtra {
	byte lifetime; // in units of 63 (one step subtracts 17); 0 = unlimited
	byte rate1, level1, rate2, level2, rate3, rate4, level4; // bits 0-6 value, bit 7 randomise
};

// A 30-byte instrument: the OPL2 register values of both operators (attack/decay and sustain/release
// stored complemented), the velocity sensitivity in the upper six bits of the waveform bytes, two
// optional modulation envelopes and a note duration.
struct AdLibInstrument {
	byte modCharacteristic;     // 0x20: tremolo, vibrato, sustaining, key scale rate, multiple
	byte modScalingOutputLevel; // 0x40: key scale level, loudness 0..63
	byte modAttackDecay;        // NOT 0x60
	byte modSustainRelease;     // NOT 0x80
	byte modWaveformSelect;     // 0xE0 waveform in bits 0-1, velocity sensitivity in bits 2-7
	byte carCharacteristic;
	byte carScalingOutputLevel;
	byte carAttackDecay;
	byte carSustainRelease;
	byte carWaveformSelect;
	byte feedback; // 0xC0: feedback in bits 1-3, connection in bit 0
	byte flagsA;   // envelope A: 0x80 present, 0x40 follows the wheel, 0x20 loop, 0x10 retrigger, 0-3 target
	InstrumentExtra extraA;
	byte flagsB;
	InstrumentExtra extraB;
	byte duration; // in units of 63 (one step subtracts 17); 0 = until released

	AdLibInstrument();
};
static_assert(sizeof(AdLibInstrument) == 30, "instruments are 30 bytes");

// One modulation envelope of a voice.
struct Struct10 {
	byte step; // 0 inactive, 1-4 current segment
	int16 value;
	int16 lifetime;
	uint16 maxValue;
	int16 startValue;
	byte loop;
	byte rateCodes[4];
	byte levelCodes[4];
	int8 rateColumn;
	int8 depth;
	int8 lastDepth;
	uint16 segmentSteps;
	uint16 stepsLeft;
	int16 increment;
	int8 direction;
	uint16 remainder;
	uint16 remainderAcc;
};

// Where an envelope's output goes.
struct Struct11 {
	int16 offset; // current output, added to the envelope's start value
	byte param;   // parameter number 0-31
	byte followWheel;
	byte retrigger;
	Struct10 *other; // the voice's other envelope
};

// One OPL voice; voice i always plays on OPL channel i.
struct AdLibVoice {
	AdLibPart *_part; // null when free
	AdLibVoice *_next, *_prev;
	bool _waitForPedal;
	byte _note;
	byte _channel;
	bool _additive;
	byte _modLevel;
	byte _carLevel;
	int16 _duration;
	Struct10 _s10a;
	Struct11 _s11a;
	Struct10 _s10b;
	Struct11 _s11b;

	AdLibVoice();
};

// One MIDI part of the driver. Every operation takes the driver's lock.
class AdLibPart : public MidiChannel {
	friend class MidiDriver_ADLIB;

public:
	AdLibPart();

	MidiDriver *device() override;
	byte getNumber() override { return _channel; }
	void release() override { _allocated = false; }

	// The message applied to this part; its channel nibble is ignored.
	void send(uint32 b) override;

	void noteOff(byte note) override;
	void noteOn(byte note, byte velocity) override;
	void programChange(byte program) override;
	void pitchBend(int16 bend) override;
	void controlChange(byte control, byte value) override;
	void modulationWheel(byte value) override;
	void volume(byte value) override;
	void panPosition(byte /*value*/) override {}
	void pitchBendFactor(byte value) override;
	void detune(byte value) override;
	void priority(byte value) override;
	void sustain(bool value) override;
	void effectLevel(byte /*value*/) override {}
	void chorusLevel(byte /*value*/) override {}
	void allNotesOff() override;
	// Type 'ADL ' loads a 30-byte instrument; other types are ignored.
	void sysEx_customInstrument(uint32 type, const byte *instr) override;

	void init(MidiDriver_ADLIB *owner, byte channel);
	void allocate() { _allocated = true; }

protected:
	AdLibVoice *_voiceList; // sounding voices, newest first
	int16 _pitchBend;
	byte _pitchBendRange;
	byte _volume;
	int8 _detune;
	byte _modWheel;
	bool _sustain;
	byte _program;
	byte _priority;
	AdLibInstrument _instrument;
	MidiDriver_ADLIB *_driver;
	bool _allocated;
	byte _channel;
};

// MIDI channel 9: every key picks its own drum instrument; notes end by duration, not by note-off.
class AdLibPercussionChannel : public AdLibPart {
	friend class MidiDriver_ADLIB;

public:
	AdLibPercussionChannel();
	~AdLibPercussionChannel() override;

	void init(MidiDriver_ADLIB *owner, byte channel);

	void noteOff(byte /*note*/) override {}
	void noteOn(byte note, byte velocity) override;
	void programChange(byte /*program*/) override {}
	void pitchBend(int16 /*bend*/) override {}
	void modulationWheel(byte /*value*/) override {}
	void pitchBendFactor(byte /*value*/) override {}
	void detune(byte /*value*/) override {}
	void priority(byte /*value*/) override {}
	void sustain(bool /*value*/) override {}
	// Type 'ADLP': key, note, then the 11 register bytes of a drum instrument for that key.
	void sysEx_customInstrument(uint32 type, const byte *instr) override;

private:
	byte _notes[256];                         // per key: the note its custom drum plays
	AdLibInstrument *_customInstruments[256]; // per key, owned; null = the built-in drum
};

class MidiDriver_ADLIB : public MidiDriver_Emulated {
	friend class AdLibPart;
	friend class AdLibPercussionChannel;
	friend struct AdLibDriverTestAccess;

public:
	explicit MidiDriver_ADLIB(Audio::Mixer *mixer);
	// Closes the driver when the owner has not.
	~MidiDriver_ADLIB() override;

	// Makes the chip and starts playing on the mixer; kMidiAlreadyOpen when open, kMidiDeviceNotAvailable
	// when no OPL emulator can be made.
	int open() override;
	void close() override;
	void send(uint32 b) override;
	using MidiDriver::send;
	// Property 2 switches compatibility mode (returns 1); other properties return 0.
	uint32 property(int prop, uint32 param) override;
	void setPitchBendRange(byte channel, uint range) override;
	void sysEx_customInstrument(byte channel, uint32 type, const byte *instr) override;
	MidiChannel *allocateChannel() override;
	MidiChannel *getPercussionChannel() override { return &_percussion; }

	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	int getRate() const override { return (int)_mixer->getOutputRate(); }

protected:
	void generateSamples(int16 *buffer, int frames) override;
	// The modulation clock.
	void onTimer() override;

private:
	bool _compatMode;
	OPL::OPL *_chip;
	byte *_regCache; // the last value written to each of the 256 registers
	int _timerCounter;
	int16 _pitchOffsets[9];
	int _nextVoice;
	int _timerStep;
	int _timerPeriod;
	uint16 _noteCodes[9];
	AdLibVoice _voices[9];
	AdLibPart _parts[32];
	AdLibPercussionChannel _percussion;
	// Guards everything above between the engine's calls and the audio thread's rendering.
	Common::Mutex _mutex;

	void sendToPart(AdLibPart *part, uint32 b);
	void adlibWrite(byte reg, byte value);
	byte adlibRead(byte reg) const { return _regCache ? _regCache[reg] : 0; }

	AdLibVoice *allocateVoice(byte priority);
	void linkVoice(AdLibPart *part, AdLibVoice *voice);
	void releaseVoice(AdLibVoice *voice);
	void partKeyOn(AdLibPart *part, const AdLibInstrument *instr, byte note, byte velocity);
	void partKeyOff(AdLibPart *part, byte note);
	void partReleasePedal(AdLibPart *part);
	void partAllNotesOff(AdLibPart *part);
	void partRetune(AdLibPart *part);
	void partSetVolume(AdLibPart *part);
	void partSetWheel(AdLibPart *part);
	void keyOn(AdLibVoice *voice, const AdLibInstrument *instr, byte note, byte velocity);
	void playNote(int channel, int code);
	int fineTune(const AdLibPart *part) const;
	void modulationStep();

	// Instrument parameters and the modulation envelopes.
	void paramWrite(int channel, byte param, int value);
	int paramRead(int channel, byte param) const;
	void envelopeStart(AdLibVoice *voice, Struct10 *env, Struct11 *target, byte flags, const byte *extra);
	void envelopeStep(AdLibVoice *voice, Struct10 *env, Struct11 *target);
	void segmentSetup(Struct10 *env);
};

class AdLibEmuMusicPlugin : public MusicPluginObject {
public:
	const char *getName() const override { return "AdLib Emulator"; }
	const char *getId() const override { return "adlib"; }
	MusicDevices getDevices() const override;
	// A new, unopened driver on the system's mixer.
	Common::Error createInstance(MidiDriver **mididriver) const override;
};

// The built-in banks: General MIDI programs 0-127 and the drums of the percussion map.
extern const byte g_gmInstruments[128][30];
extern const byte g_gmPercussionInstruments[39][30];
// Percussion key -> row of g_gmPercussionInstruments; 255 = no drum.
extern const byte g_gmPercussionInstrumentMap[128];

#endif
