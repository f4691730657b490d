// The FM-Towns music device: a software synthesizer of 16 MIDI channels on the four-operator FM engine
// of audio/synth/ym2612.h, with no built-in instruments (each instrument SysEx adds one voice to its
// channel), and the built-in music plug-in "FM Towns Emulator" that offers it.
#ifndef AUDIO_MIDI_TOWNS_H
#define AUDIO_MIDI_TOWNS_H

#include "audio/midi/emumidi.h"
#include "audio/midi/musicplugin.h"
#include "audio/synth/ym2612.h"
#include "core/mutex.h"

class MidiDriver_YM2612;

// One MIDI channel: a list of voices, one per instrument received, used in rotation by note-ons.
class MidiChannel_YM2612 : public MidiChannel {
public:
	MidiChannel_YM2612();
	~MidiChannel_YM2612() override;

	MidiDriver *device() override { return nullptr; }
	byte getNumber() override { return 0; }
	void release() override {}
	void send(uint32 /*b*/) override {}
	void noteOff(byte note) override;
	void noteOn(byte note, byte velocity) override;
	void programChange(byte /*program*/) override {}
	void pitchBend(int16 value) override;
	void controlChange(byte control, byte value) override;
	void pitchBendFactor(byte /*value*/) override {}
	// Adds a voice playing the 33-byte instrument block when type is 'EUP '; other types are ignored.
	void sysEx_customInstrument(uint32 type, const byte *instr) override;

	void removeAllVoices();
	// Lets every voice add frames samples into the sums.
	void nextTick(int32 *outbuf, int frames);
	// The output rate of this channel's voices; their steps follow at the next note-on or bend.
	void rate(uint16 r);

	Voice2612 *voices() const { return _voices; }

private:
	uint16 _rate;
	Voice2612 *_voices;    // newest first
	Voice2612 *_nextVoice; // the next note-on's voice; null for the head
};

// The synthesizer: 16 channels whose voices come from instrument messages (sysEx: 0x7C, the channel,
// a 33-byte block). Both output sides are equal, saturated to 16 bits. Sends, instrument messages and
// rendering take the driver's mutex, so no voice is freed while it renders.
class MidiDriver_YM2612 : public MidiDriver_Emulated {
public:
	enum { kInstrumentType = 0x45555020 /* 'EUP ' */, kInstrumentBlockSize = 33 };

	explicit MidiDriver_YM2612(Audio::Mixer *mixer);
	// Closes the driver when it is still open, then frees channels and tables.
	~MidiDriver_YM2612() override;

	// kMidiAlreadyOpen when open; otherwise starts playing on the mixer and returns 0.
	int open() override;
	void close() override;
	void send(uint32 b) override;
	// A channel message for channel 0-15; other channels are ignored.
	void send(byte channel, uint32 b);
	using MidiDriver::send;
	// An instrument definition (0x7C, channel, 33 bytes); anything else, and a message too short to
	// hold the block, is ignored.
	void sysEx(const byte *msg, uint16 length) override;
	uint32 property(int /*prop*/, uint32 /*param*/) override { return 0; }
	void setPitchBendRange(byte /*channel*/, uint /*range*/) override {}
	MidiChannel *allocateChannel() override { return nullptr; }
	MidiChannel *getPercussionChannel() override { return nullptr; }

	bool isStereo() const override { return true; }
	int getRate() const override { return _mixer ? (int)_mixer->getOutputRate() : 0; }

	// Sets the output gain when value >= 0 (256 divides the sum of the voices by 4); returns it.
	int volume(int val = -1);
	void rate(uint16 r);

	MidiChannel_YM2612 *channel(int i) const { return _channels[i]; }

	static void createLookupTables();
	static void removeLookupTables();

protected:
	void generateSamples(int16 *buf, int len) override;

private:
	MidiChannel_YM2612 *_channels[16];
	int _volume;
	int32 *_sums; // the voices' sums of one render call, grown to the largest
	int _sumsLength;
	Common::Mutex _mutex; // the voice lists between the engine's thread and the audio thread
};

class TownsEmuMusicPlugin : public MusicPluginObject {
public:
	const char *getName() const override { return "FM Towns Emulator"; }
	const char *getId() const override { return "towns"; }
	MusicDevices getDevices() const override;
	Common::Error createInstance(MidiDriver **mididriver) const override;
};

#endif
