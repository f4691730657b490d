// The common base of the drivers that hand MIDI bytes to something outside the host (null driver,
// sequencer device, network synthesizer): sixteen channel objects, a channel mask, the 10 ms tick on
// the timer manager and a close that silences every channel. Derived drivers supply open and send.
#ifndef AUDIO_MIDI_MPU401_H
#define AUDIO_MIDI_MPU401_H

#include "audio/midi/mididrv.h"

// One channel of an MPU-401 style driver: formats channel messages and passes them to its owner's
// send. The operations do not look at the allocated flag: a released channel still sends.
class MidiChannel_MPU401 : public MidiChannel {
public:
	MidiChannel_MPU401() : _owner(nullptr), _allocated(false), _channel(0) {}

	MidiDriver *device() override { return _owner; }
	byte getNumber() override { return _channel; }
	void release() override { _allocated = false; }

	// The message goes out with its channel replaced by this channel's number.
	void send(uint32 b) override;

	void noteOff(byte note) override;
	void noteOn(byte note, byte velocity) override;
	void programChange(byte program) override;
	void pitchBend(int16 bend) override;
	void controlChange(byte control, byte value) override;
	void pitchBendFactor(byte value) override;

	void sysEx_customInstrument(uint32 type, const byte *instr) override;

	// Binds the channel to its driver and number; the channel is then free.
	void init(MidiDriver *owner, byte channel);
	// Marks the channel handed out; false when it already was.
	bool allocate();

private:
	MidiDriver *_owner;
	bool _allocated;
	byte _channel;
};

class MidiDriver_MPU401 : public MidiDriver {
public:
	MidiDriver_MPU401();
	// Does not close the driver nor remove a timer procedure: close the driver before deleting it.
	~MidiDriver_MPU401() override;

	// Removes the timer procedure, then sends all-notes-off (controller 123) on every channel.
	void close() override;
	// kMidiPropertyChannelMask sets the mask of channels allocateChannel may hand out (result 1);
	// every other property is ignored (result 0).
	uint32 property(int prop, uint32 param) override;
	// Installs timerProc on the system's timer manager with a period of 10000 microseconds. While one
	// procedure is installed a second one is ignored; pass null first to change it.
	void setTimerCallback(void *timerParam, TimerProc timerProc) override;
	uint32 getBaseTempo() override { return 10000; }
	// The lowest free channel whose mask bit is set, never channel 9; null when none is left.
	MidiChannel *allocateChannel() override;
	// Channel 9, whatever the mask and its allocated flag.
	MidiChannel *getPercussionChannel() override;

	using MidiDriver::send;

private:
	MidiChannel_MPU401 _midiChannels[16];
	TimerProc _timerProc;
	uint16 _channelMask;
};

#endif
