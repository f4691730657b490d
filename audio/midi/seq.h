// MIDI output to an OSS sequencer device of the Linux kernel ("/dev/sequencer" unless "TAVRION_MIDI"
// names another device): every MIDI byte becomes one 4-byte sequencer output event. The channels, the
// timer tick and the notes-off on close come from the MPU-401 base.
#ifndef AUDIO_MIDI_SEQ_H
#define AUDIO_MIDI_SEQ_H

#include "audio/midi/mpu401.h"
#include "audio/midi/musicplugin.h"

// Sequencer output event (OSS "MIDI out", event code 5), one per MIDI byte:
//   byte 0  0x05
//   byte 1  the MIDI byte
//   byte 2  device number within the sequencer (low 8 bits of "TAVRION_MIDIPORT")
//   byte 3  0x00
class MidiDriver_SEQ : public MidiDriver_MPU401 {
public:
	// Data bytes one System Exclusive message may carry (the buffer holds them plus 0xF0 and 0xF7).
	enum { kMaxSysExLength = 264 };

	MidiDriver_SEQ();
	// Does not close the device: close the driver before deleting it.
	~MidiDriver_SEQ() override {}

	// Opens the device named by "TAVRION_MIDI" for writing (it is never created); when that fails the
	// output goes to "/dev/null" with a warning and the result is still kMidiNoError. kMidiAlreadyOpen
	// when already open. Fatal when even "/dev/null" cannot be opened.
	int open() override;
	// Silences all channels on the device, then closes it.
	void close() override;
	// Writes a channel message as 3 events (2 for program change and channel pressure); system
	// messages (0xF0-0xFF) are refused with a warning. Nothing is written while closed.
	void send(uint32 b) override;
	// Writes 0xF0, the data bytes (7-bit) and 0xF7 in one write; a message longer than
	// kMaxSysExLength is refused with a warning.
	void sysEx(const byte *msg, uint16 length) override;

	using MidiDriver_MPU401::send;

	// The events of a packed channel message for device deviceNum into out (room for 12 bytes); the
	// number of bytes stored, 0 for a system message (0xF0-0xFF).
	static int formatMessage(uint32 b, int deviceNum, byte *out);
	// The events of a System Exclusive message into out (room for 4 * (length + 2) bytes); the number
	// of bytes stored.
	static int formatSysEx(const byte *msg, uint16 length, int deviceNum, byte *out);

private:
	bool _isOpen;
	int _device;    // file descriptor of the device, -1 while closed
	int _deviceNum; // from "TAVRION_MIDIPORT"
};

class SeqMusicPlugin : public MidiDevicePlugin<MidiDriver_SEQ> {
public:
	const char *getName() const override { return "SEQ"; }
	const char *getId() const override { return "seq"; }
};

#endif
