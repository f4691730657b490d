// The MIDI output device interface: MidiDriver (one device) and MidiChannel (one of its channels), the
// packed message word, the shared enumerations and error codes, the table of music drivers with the
// choice of a driver for a game, and the MT-32/General MIDI program maps engines use.
#ifndef AUDIO_MIDI_MIDIDRV_H
#define AUDIO_MIDI_MIDIDRV_H

#include "core/str.h"
#include "core/timer.h"
#include "core/types.h"

class MidiChannel;

// Ids of the music driver table; the values are stored nowhere but must not change.
enum MidiDriverType : int {
	kMidiDriverAuto = 0,       // automatic choice
	kMidiDriverNull = 1,       // null driver
	kMidiDriverSeq = 5,        // OSS sequencer device
	kMidiDriverAdLib = 15,     // AdLib emulation
	kMidiDriverPCSpeaker = 16, // PC speaker
	kMidiDriverCMS = 17,       // Creative Music System
	kMidiDriverPCjr = 18,      // IBM PCjr
	kMidiDriverTowns = 19,     // FM-Towns emulation
	kMidiDriverTimidity = 20   // network synthesizer
};

// Kind of a device offered by a music plug-in.
enum MusicType : int {
	kMusicTypeAdLib = 3, // the AdLib emulator plug-in
	kMusicTypeTowns = 4, // the FM-Towns emulator plug-in
	kMusicTypeMidi = 5   // null, sequencer and network synthesizer plug-ins
};

// The kinds of music hardware a game accepts (argument of detectMusicDriver) and a driver serves.
enum MidiDriverFlags : int {
	kMusicFlagPCSpeaker = 0x01, // PC speaker or IBM PCjr sound
	kMusicFlagCMS = 0x02,       // Creative Music System
	kMusicFlagAdLib = 0x04,     // AdLib (OPL2)
	kMusicFlagTowns = 0x08,     // FM-Towns
	kMusicFlagMidi = 0x10,      // MIDI output to an external or software synthesizer
	kMusicFlagPreferMidi = 0x20 // prefer a MIDI device when one is available
};

// Results of MidiDriver::open.
enum MidiDriverError : int {
	kMidiNoError = 0,
	kMidiCannotConnect = 1,
	kMidiStreamingNotAvailable = 2,
	kMidiDeviceNotAvailable = 3,
	kMidiAlreadyOpen = 4
};

// Ids of MidiDriver::property; every other id is ignored and answered with 0.
enum MidiDriverProperty : int {
	kMidiPropertyAdLibCompat = 2, // compatibility timing switch of the AdLib driver
	kMidiPropertyChannelMask = 3  // 16-bit mask of the channels an MPU-401 style driver hands out
};

// One row of the music driver table. The table ends with a row whose name is null.
struct MusicDriverEntry {
	const char *name;        // value of "music_driver" and of the command-line option
	const char *description; // text shown in the options dialogs
	MidiDriverType id;
	uint32 flags; // MidiDriverFlags this driver can serve
};

// An abstract MIDI output device.
//
// Packed channel message (argument of every send(uint32)):
//   bits  0- 7  status: command in the high nibble, channel 0-15 in the low nibble
//   bits  8-15  first data byte
//   bits 16-23  second data byte (0 for two-byte messages)
//   bits 24-31  0
class MidiDriver {
public:
	// The periodic procedure of setTimerCallback.
	typedef Common::TimerManager::TimerProc TimerProc;

	virtual ~MidiDriver() {}

	// Prepares the device; returns a MidiDriverError (or a driver's own negative code).
	virtual int open() = 0;
	// Stops the timer callback and releases the device.
	virtual void close() = 0;
	// Sends one packed channel message.
	virtual void send(uint32 b) = 0;
	// Sets a driver property (MidiDriverProperty); returns 0 for properties the driver ignores.
	virtual uint32 property(int prop, uint32 param);
	// Sets the pitch-bend sensitivity of a channel in semitones (registered parameter 0).
	virtual void setPitchBendRange(byte channel, uint range);
	// A System Exclusive message without its leading 0xF0 and trailing 0xF7.
	virtual void sysEx(const byte *msg, uint16 length);
	// A driver-specific instrument (type is a four-character code) for a channel.
	virtual void sysEx_customInstrument(byte channel, uint32 type, const byte *instr);
	// A Standard MIDI File meta event as the parsers meet it.
	virtual void metaEvent(byte type, byte *data, uint16 length);
	// Calls timerProc(timerParam) every getBaseTempo() microseconds; a null procedure removes it.
	virtual void setTimerCallback(void *timerParam, TimerProc timerProc) = 0;
	// Microseconds between two calls of the timer procedure.
	virtual uint32 getBaseTempo() = 0;
	// A free channel, or null when none is left; give it back with MidiChannel::release.
	virtual MidiChannel *allocateChannel() = 0;
	// The rhythm channel, or null when the driver has none.
	virtual MidiChannel *getPercussionChannel() = 0;

	// Packs status | data1 << 8 | data2 << 16 and sends it through send(uint32).
	void send(byte status, byte data1, byte data2);

	// The text of an open() result; "Unknown Error" for codes outside 0-4.
	static const char *getErrorName(int error_code);

	// The music driver table, ended by a row with a null name.
	static const MusicDriverEntry *getAvailableMidiDrivers();
	// The first row whose name starts with the part of name before its first ':' (ignoring case);
	// null for an empty name or when no row matches.
	static const MusicDriverEntry *findMusicDriver(const Common::String &name);
	// The id of the row findMusicDriver finds; kMidiDriverAuto when there is none.
	static MidiDriverType parseMusicDriver(const Common::String &name);
	// The driver for a game accepting the MidiDriverFlags in flags: the configured "music_driver"
	// when it serves one of them, otherwise an automatic choice.
	static MidiDriverType detectMusicDriver(int flags);
	// A new, unopened driver for the id, owned by the caller; null for the ids without a MIDI driver
	// (PC speaker, CMS, PCjr). Any id outside the table is fatal.
	static MidiDriver *createMidi(int midiDriver);

	// General MIDI program for each MT-32 program.
	static const byte _mt32ToGm[128];
	// MT-32 program for each General MIDI program; 128 where the MT-32 has no counterpart.
	static const byte _gmToMt32[128];
};

// One MIDI channel of a driver. The defaults all go through the virtual controlChange.
class MidiChannel {
public:
	virtual ~MidiChannel() {}

	// The driver that owns this channel.
	virtual MidiDriver *device() = 0;
	// The MIDI channel number 0-15.
	virtual byte getNumber() = 0;
	// Gives the channel back to its driver.
	virtual void release() = 0;

	// Sends a packed message on this channel.
	virtual void send(uint32 b) = 0;

	virtual void noteOff(byte note) = 0;
	virtual void noteOn(byte note, byte velocity) = 0;
	virtual void programChange(byte program) = 0;
	// bend is signed around the centre: -8192..8191.
	virtual void pitchBend(int16 bend) = 0;
	virtual void controlChange(byte control, byte value) = 0;

	virtual void modulationWheel(byte value) { controlChange(1, value); }
	virtual void volume(byte value) { controlChange(7, value); }
	virtual void panPosition(byte value) { controlChange(10, value); }
	// Pitch-bend range in semitones.
	virtual void pitchBendFactor(byte value) = 0;
	virtual void detune(byte value) { controlChange(17, value); }
	virtual void priority(byte /*value*/) {}
	virtual void sustain(bool value) { controlChange(64, value ? 1 : 0); }
	virtual void effectLevel(byte value) { controlChange(91, value); }
	virtual void chorusLevel(byte value) { controlChange(93, value); }
	virtual void allNotesOff() { controlChange(123, 0); }

	// A driver-specific instrument (type is a four-character code) for this channel.
	virtual void sysEx_customInstrument(uint32 type, const byte *instr) = 0;
};

#endif
