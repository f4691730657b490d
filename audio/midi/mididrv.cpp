// The MidiDriver defaults, the error texts, the program maps and the music driver table with the choice
// of a driver for a game.
#include "audio/midi/mididrv.h"

#include <strings.h>

#include "files/config-manager.h"

// Indexed by a zero-based MT-32 program. Several programs share one target, so the two maps do not
// undo each other: MT-32 program 2 gives 0, _gmToMt32[0] gives 5, and entry 5 here gives 4.
const byte MidiDriver::_mt32ToGm[128] = {
    0,  1,   0,   2,   4,   4,   5,   3,   16,  17,  18,  16,  16,  19,  20, 21,  //
    6,  6,   6,   7,   7,   7,   8,   112, 62,  62,  63,  63,  38,  38,  39, 39,  //
    88, 95,  52,  98,  97,  99,  14,  54,  102, 96,  53,  102, 81,  100, 14, 80,  //
    48, 48,  49,  45,  41,  40,  42,  42,  43,  46,  45,  24,  25,  28,  27, 104, //
    32, 32,  34,  33,  36,  37,  35,  35,  79,  73,  72,  72,  74,  75,  64, 65,  //
    66, 67,  71,  71,  68,  69,  70,  22,  56,  59,  57,  57,  60,  60,  58, 61,  //
    61, 11,  11,  98,  14,  9,   14,  13,  12,  107, 107, 77,  78,  78,  76, 76,  //
    47, 117, 127, 118, 118, 116, 115, 119, 115, 112, 55,  124, 123, 0,   14, 117  //
};

// Test an entry for 128 before sending it or indexing _mt32ToGm with it: it lies just past the
// 0-127 program range. General MIDI program 119 is the first such entry.
const byte MidiDriver::_gmToMt32[128] = {
    5,   1,   2,   7,   3,   5,   16, 21,  22,  101, 101, 97,  104, 103, 102, 20,  //
    8,   9,   11,  12,  14,  15,  87, 15,  59,  60,  61,  62,  67,  44,  79,  23,  //
    64,  67,  66,  70,  68,  69,  28, 31,  52,  54,  55,  56,  49,  51,  57,  112, //
    48,  50,  45,  26,  34,  35,  45, 122, 89,  90,  94,  81,  92,  95,  24,  25,  //
    80,  78,  79,  78,  84,  85,  86, 82,  74,  72,  76,  77,  110, 107, 108, 76,  //
    47,  44,  111, 45,  44,  34,  44, 30,  32,  33,  88,  34,  35,  35,  38,  33,  //
    41,  36,  100, 37,  40,  34,  43, 40,  63,  21,  99,  105, 103, 86,  55,  84,  //
    101, 103, 100, 120, 117, 113, 99, 128, 128, 128, 128, 124, 123, 128, 128, 128  //
};

// The position in the list is the error code, so the order must follow MidiDriverError.
static const char *const s_errorNames[] = {"No error", "Cannot connect", "Streaming not available",
                                           "Device not available", "Driver already open"};

// Walkers stop at the first row with a null name; the order decides which row a prefix finds.
static const MusicDriverEntry s_musicDrivers[] = {
    {"auto", "<default>", kMidiDriverAuto, 0x1D},
    {"null", "No music", kMidiDriverNull, 0x1D},
    {"seq", "SEQ", kMidiDriverSeq, kMusicFlagMidi},
    {"adlib", "AdLib", kMidiDriverAdLib, kMusicFlagAdLib},
    {"pcspk", "PC Speaker", kMidiDriverPCSpeaker, kMusicFlagPCSpeaker},
    {"pcjr", "IBM PCjr", kMidiDriverPCjr, kMusicFlagPCSpeaker},
    {"cms", "Creative Music System", kMidiDriverCMS, kMusicFlagCMS},
    {"towns", "FM Towns", kMidiDriverTowns, kMusicFlagTowns},
    {"timidity", "TiMidity", kMidiDriverTimidity, kMusicFlagMidi},
    {nullptr, nullptr, kMidiDriverNull, 0}};

// The native MIDI output of the platform; the handheld has none.
static MidiDriverType defaultMidiDriverForPlatform() {
	return kMidiDriverNull;
}

uint32 MidiDriver::property(int /*prop*/, uint32 /*param*/) {
	return 0;
}

// Works for a driver that implements only the packed send, since each message is packed and passed
// on to it. The channel must be 0-15, because higher bits would mix into the command nibble.
void MidiDriver::setPitchBendRange(byte channel, uint range) {
	const byte status = 0xB0 | channel;
	send(status, 101, 0); // select registered parameter 0, pitch-bend sensitivity
	send(status, 100, 0);
	send(status, 6, range & 0xFF); // coarse: semitones
	send(status, 38, 0);           // fine: cents
	// Without this, a later controller 6 or 38 on the channel would still change the bend range.
	send(status, 101, 127);        // deselect the registered parameter
	send(status, 100, 127);
}

void MidiDriver::sysEx(const byte * /*msg*/, uint16 /*length*/) {}

void MidiDriver::sysEx_customInstrument(byte /*channel*/, uint32 /*type*/, const byte * /*instr*/) {}

void MidiDriver::metaEvent(byte /*type*/, byte * /*data*/, uint16 /*length*/) {}

void MidiDriver::send(byte status, byte data1, byte data2) {
	// For example 0xB3, 7, 100 becomes 0x006407B3.
	send((uint32)status | ((uint32)data1 << 8) | ((uint32)data2 << 16));
}

const char *MidiDriver::getErrorName(int error_code) {
	// The unsigned cast turns a driver's negative code into a huge value, so one comparison
	// rejects both ends.
	if ((uint)error_code >= (uint)ARRAYSIZE(s_errorNames))
		return "Unknown Error";
	return s_errorNames[error_code];
}

const MusicDriverEntry *MidiDriver::getAvailableMidiDrivers() {
	return s_musicDrivers;
}

const MusicDriverEntry *MidiDriver::findMusicDriver(const Common::String &name) {
	// A zero-length prefix would match the first row, "auto".
	if (name.empty())
		return nullptr;

	const char *s = name.c_str();
	size_t len = 0;
	while (s[len] && s[len] != ':')
		len++;

	for (const MusicDriverEntry *md = s_musicDrivers; md->name; ++md) {
		// Only len characters are compared, so abbreviations work and table order settles ties:
		// "pc" finds "pcspk", not "pcjr". "adlib:0" is compared as "adlib".
		if (!strncasecmp(md->name, s, len))
			return md;
	}
	return nullptr;
}

MidiDriverType MidiDriver::parseMusicDriver(const Common::String &name) {
	const MusicDriverEntry *md = findMusicDriver(name);
	// An unknown name and "auto" give the same result, so callers cannot tell them apart.
	return md ? md->id : kMidiDriverAuto;
}

MidiDriverType MidiDriver::detectMusicDriver(int flags) {
	MidiDriverType musicDriver = kMidiDriverAuto;

	const MusicDriverEntry *md = findMusicDriver(Common::ConfigManager::instance().get("music_driver"));
	// A configured driver that serves none of the accepted kinds is ignored: "seq" (0x10) against
	// flags 0x04 gives 0.
	if (md && (md->flags & (uint32)flags))
		musicDriver = md->id;
	if (musicDriver != kMidiDriverAuto)
		return musicDriver;

	if (flags & kMusicFlagPreferMidi) {
		musicDriver = defaultMidiDriverForPlatform();
		// Null here means no native device; as a final answer it would silence a game that can
		// also use an emulated driver. Flags 0x24 therefore go on to AdLib.
		if (musicDriver == kMidiDriverNull)
			musicDriver = kMidiDriverAuto;
		if (musicDriver != kMidiDriverAuto)
			return musicDriver;
	}

	// The order of these tests is the ranking: flags 0x0C give FM-Towns, not AdLib.
	if (flags & kMusicFlagTowns)
		return kMidiDriverTowns;
	if (flags & kMusicFlagAdLib)
		return kMidiDriverAdLib;
	// createMidi returns null for this id, so the caller must handle the sound itself.
	if (flags & kMusicFlagPCSpeaker)
		return kMidiDriverPCjr;
	if (flags & kMusicFlagMidi)
		return defaultMidiDriverForPlatform();
	// Reached, for instance, when only CMS is accepted: that driver is chosen only through the
	// configuration.
	return kMidiDriverNull;
}
