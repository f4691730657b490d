// The null music plug-in and its driver, which accepts everything and produces nothing.
#ifndef AUDIO_MIDI_NULL_H
#define AUDIO_MIDI_NULL_H

#include "audio/midi/mpu401.h"
#include "audio/midi/musicplugin.h"

// A driver without output: open always succeeds (it keeps no open state) and send ignores the
// message; channels, the timer tick and close are the MPU-401 base's.
class MidiDriver_NULL : public MidiDriver_MPU401 {
public:
	int open() override { return kMidiNoError; }
	void send(uint32 /*b*/) override {}

	using MidiDriver_MPU401::send;
};

class NullMusicPlugin : public MidiDevicePlugin<MidiDriver_NULL> {
public:
	const char *getName() const override { return "No music"; }
	const char *getId() const override { return "null"; }
};

#endif
