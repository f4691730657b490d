// The AdLib driver's percussion channel (a drum instrument per key) and the music plug-in that offers
// the driver.
#include <string.h>

#include "audio/midi/adlib-intern.h"
#include "audio/midi/adlib.h"
#include "core/debug.h"
#include "core/system.h"

AdLibPercussionChannel::AdLibPercussionChannel() {
	memset(_notes, 0, sizeof(_notes));
	// Null entries matter twice: noteOn falls back to the built-in drum and the destructor's
	// delete does nothing.
	memset(_customInstruments, 0, sizeof(_customInstruments));
}

AdLibPercussionChannel::~AdLibPercussionChannel() {
	for (int i = 0; i < 256; ++i)
		delete _customInstruments[i];
}

void AdLibPercussionChannel::init(MidiDriver_ADLIB *owner, byte channel) {
	// The base call reaches this class's empty programChange, so no melodic patch is loaded. It
	// also sets priority 127, so the lines below must follow it.
	AdLibPart::init(owner, channel);
	// At priority 0 drums can take over only voices of priority 0 parts, while a part of any
	// priority can take theirs.
	_priority = 0;
	_volume = 127;
}

void AdLibPercussionChannel::noteOn(byte note, byte velocity) {
	Common::StackLock lock(_driver->_mutex);
	// A custom drum wins over the built-in one and plays its stored note; a built-in drum plays at
	// the key's own pitch.
	const AdLibInstrument *instr = _customInstruments[note];
	AdLibInstrument drum;
	byte pitch = note;
	if (instr) {
		pitch = _notes[note];
	} else if (note < 128 && g_gmPercussionInstrumentMap[note] != 255) {
		// A local copy is enough, as keyOn copies what it needs and keeps no pointer to the
		// instrument.
		memcpy(&drum, g_gmPercussionInstruments[g_gmPercussionInstrumentMap[note]], sizeof(drum));
		instr = &drum;
	} else {
		debug(2, "No instrument FM definition for GM percussion key %d", (int)note);
		return;
	}
	_driver->partKeyOn(this, instr, pitch, velocity);
}

void AdLibPercussionChannel::sysEx_customInstrument(uint32 type, const byte *instr) {
	if (type != kAdLibPercussionType)
		return;
	Common::StackLock lock(_driver->_mutex);
	const byte key = instr[0];
	_notes[key] = instr[1];
	if (!_customInstruments[key])
		_customInstruments[key] = new AdLibInstrument();
	// Only the register bytes are replaced; the envelope flags and duration keep the constructor's
	// zeros.
	memcpy((void *)_customInstruments[key], instr + 2, 11);
}

// The plug-in -----------------------------------------------------------------------------------------------

MusicDevices AdLibEmuMusicPlugin::getDevices() const {
	MusicDevices devices;
	devices.push_back(MusicDevice(this, "", kMusicTypeAdLib));
	return devices;
}

Common::Error AdLibEmuMusicPlugin::createInstance(MidiDriver **mididriver) const {
	*mididriver = new MidiDriver_ADLIB(g_system->getMixer());
	return Common::kErrorNone;
}

MidiDriver *MidiDriver_ADLIB_create() {
	return createDriverOf<AdLibEmuMusicPlugin>();
}

PluginObject *g_ADLIB_getObject() {
	return new AdLibEmuMusicPlugin();
}

int32 g_ADLIB_type = kPluginTypeMusic;
