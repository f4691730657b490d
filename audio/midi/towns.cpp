// The FM-Towns driver: channel message dispatch, voice rotation, the instrument message, output mixing
// with saturation, and its music plug-in.
#include "audio/midi/towns.h"

#include <string.h>

#include "audio/mixer.h"
#include "core/system.h"
#include "core/textconsole.h"

// ---------------------------------------------------------------------------------------------------
// Channel

MidiChannel_YM2612::MidiChannel_YM2612() : _rate(0), _voices(nullptr), _nextVoice(nullptr) {}

MidiChannel_YM2612::~MidiChannel_YM2612() {
	removeAllVoices();
}

// Besides freeing the list this restarts the rotation; a _nextVoice left in place would point to a
// deleted voice at the next noteOn.
void MidiChannel_YM2612::removeAllVoices() {
	while (_voices) {
		Voice2612 *next = _voices->_next;
		delete _voices;
		_voices = next;
	}
	_nextVoice = nullptr;
}

void MidiChannel_YM2612::rate(uint16 r) {
	_rate = r;
	for (Voice2612 *v = _voices; v; v = v->_next)
		v->_rate = r;
}

void MidiChannel_YM2612::sysEx_customInstrument(uint32 type, const byte *instr) {
	if (type != MidiDriver_YM2612::kInstrumentType)
		return;
	Voice2612 *voice = new Voice2612();
	// The new voice becomes the head without moving _nextVoice: a rotation in progress runs to the
	// end of the list before it wraps to the newcomer.
	voice->_next = _voices;
	_voices = voice;
	voice->_rate = _rate;
	voice->setInstrument(instr);
}

// Takes the voices in turn, even when the one due is still sounding. With A, B and C in the list,
// three notes use A, B and C; _nextVoice is then null, so the fourth starts at A again.
void MidiChannel_YM2612::noteOn(byte note, byte velocity) {
	if (!_voices)
		return;
	Voice2612 *voice = _nextVoice ? _nextVoice : _voices;
	voice->noteOn(note, velocity);
	_nextVoice = voice->_next;
}

// Searches the ring from the next voice on and stops at the first one that accepts the note-off.
// That voice is then the next for noteOn, so a released voice is reused first.
void MidiChannel_YM2612::noteOff(byte note) {
	if (!_voices)
		return;
	// The head has to be written as null here: the walk passes through null at the end of the
	// list, and with _nextVoice equal to the head it would circle forever when no voice matches.
	if (_nextVoice == _voices)
		_nextVoice = nullptr;
	Voice2612 *voice = _nextVoice;
	do {
		if (!voice)
			voice = _voices;
		if (voice->noteOff(note)) {
			_nextVoice = voice;
			break;
		}
		voice = voice->_next;
	} while (voice != _nextVoice);
}

void MidiChannel_YM2612::pitchBend(int16 value) {
	for (Voice2612 *v = _voices; v; v = v->_next)
		v->pitchBend(value);
}

void MidiChannel_YM2612::controlChange(byte control, byte value) {
	// 121 is MIDI's reset of all controllers; here it drops the instruments too, so the channel
	// ignores notes until the next instrument message.
	if (control == 121) {
		removeAllVoices();
		return;
	}
	for (Voice2612 *v = _voices; v; v = v->_next)
		v->setControlParameter(control, value);
}

void MidiChannel_YM2612::nextTick(int32 *outbuf, int frames) {
	for (Voice2612 *v = _voices; v; v = v->_next)
		v->nextTick(outbuf, frames);
}

// ---------------------------------------------------------------------------------------------------
// Driver

MidiDriver_YM2612::MidiDriver_YM2612(Audio::Mixer *mixer)
    : MidiDriver_Emulated(mixer), _volume(256), _sums(nullptr), _sumsLength(0) {
	createLookupTables();
	for (int i = 0; i < 16; ++i)
		_channels[i] = new MidiChannel_YM2612();
	rate((uint16)getRate());
}

MidiDriver_YM2612::~MidiDriver_YM2612() {
	// The mixer must not pull from a deleted driver.
	close();
	for (int i = 0; i < 16; ++i)
		delete _channels[i];
	delete[] _sums;
	removeLookupTables();
}

void MidiDriver_YM2612::createLookupTables() {
	YM2612Tables::acquire();
}

void MidiDriver_YM2612::removeLookupTables() {
	YM2612Tables::release();
}

int MidiDriver_YM2612::open() {
	if (_opened)
		return kMidiAlreadyOpen;
	MidiDriver_Emulated::open();
	// Permanent, so that the mixer's stopAll leaves it playing; DisposeAfterUse::NO, because the
	// mixer must not delete the driver along with the channel.
	_mixer->playInputStream(Audio::Mixer::kSoundPlain, &_handle, this, -1, 255, 0, DisposeAfterUse::NO, true,
	                        false);
	return kMidiNoError;
}

void MidiDriver_YM2612::close() {
	if (!_opened)
		return;
	// _mutex is not held here: a mixing pass holds the mixer's lock while generateSamples takes
	// _mutex, and locking in the opposite order could deadlock.
	_opened = false;
	_mixer->stopHandle(_handle);
}

void MidiDriver_YM2612::send(uint32 b) {
	send((byte)(b & 0x0F), b & 0xFFFFFFF0);
}

void MidiDriver_YM2612::send(byte chan, uint32 b) {
	if (chan > 15)
		return;
	const byte status = b & 0xF0;
	const byte param1 = (b >> 8) & 0xFF;
	const byte param2 = (b >> 16) & 0xFF;
	Common::StackLock lock(_mutex);
	MidiChannel_YM2612 *c = _channels[chan];
	switch (status) {
		case 0x80:
			c->noteOff(param1);
			break;
		case 0x90:
			c->noteOn(param1, param2);
			break;
		case 0xA0: // polyphonic aftertouch
		case 0xD0: // channel pressure
			break;
		case 0xB0:
			c->controlChange(param1, param2);
			break;
		case 0xC0:
			c->programChange(param1);
			break;
		case 0xE0:
			// Two 7-bit halves, the low one first, centred on zero: 0x00 and 0x40 give 0x2000 -
			// 0x2000 = 0, 0x7F and 0x7F give 8191.
			c->pitchBend((int16)((param1 | (param2 << 7)) - 0x2000));
			break;
		case 0xF0:
			warning("MidiDriver_YM2612: Receiving SysEx command on a send() call");
			break;
		default:
			warning("MidiDriver_YM2612: Unknown send() command 0x%02X", status);
			break;
	}
}

void MidiDriver_YM2612::sysEx(const byte *msg, uint16 length) {
	// The length is tested before any byte is read: marker, channel and block need 35 bytes. Extra
	// bytes at the end are ignored.
	if (!msg || length < 2 + kInstrumentBlockSize || msg[0] != 0x7C || msg[1] >= 16)
		return;
	Common::StackLock lock(_mutex);
	_channels[msg[1]]->sysEx_customInstrument(kInstrumentType, msg + 2);
}

void MidiDriver_YM2612::generateSamples(int16 *buf, int len) {
	if (len <= 0)
		return;
	Common::StackLock lock(_mutex);
	if (len > _sumsLength) {
		delete[] _sums;
		_sums = new int32[len];
		_sumsLength = len;
	}
	memset(_sums, 0, sizeof(int32) * len);
	for (int i = 0; i < 16; ++i)
		_channels[i]->nextTick(_sums, len);
	for (int i = 0; i < len; ++i) {
		// Saturated: a loud chord must not wrap around into a click.
		const int64 v = ((int64)_sums[i] * _volume) >> 10;
		// At gain 256 a sum of 40000 comes out as 10000, while 200000 gives 50000 and is clamped
		// to 32767.
		const int16 s = (int16)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
		buf[2 * i] = s;
		buf[2 * i + 1] = s;
	}
}

void MidiDriver_YM2612::rate(uint16 r) {
	for (int i = 0; i < 16; ++i)
		_channels[i]->rate(r);
}

int MidiDriver_YM2612::volume(int val) {
	if (val >= 0)
		_volume = val;
	return _volume;
}

// ---------------------------------------------------------------------------------------------------
// Plug-in

MusicDevices TownsEmuMusicPlugin::getDevices() const {
	MusicDevices devices;
	devices.push_back(MusicDevice(this, "", kMusicTypeTowns));
	return devices;
}

// The caller owns the new driver, which still has to be opened.
Common::Error TownsEmuMusicPlugin::createInstance(MidiDriver **mididriver) const {
	*mididriver = new MidiDriver_YM2612(g_system->getMixer());
	return Common::kErrorNone;
}

MidiDriver *MidiDriver_YM2612_create() {
	return createDriverOf<TownsEmuMusicPlugin>();
}

PluginObject *g_TOWNS_getObject() {
	return new TownsEmuMusicPlugin();
}

int32 g_TOWNS_type = kPluginTypeMusic;
