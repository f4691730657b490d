// The AdLib driver: MIDI messages, parts, voice allocation, the register cache, pitch and level
// computation and the modulation clock.
#include "audio/midi/adlib.h"

#include <string.h>

#include "audio/midi/adlib-intern.h"
#include "audio/synth/opl.h"
#include "core/textconsole.h"

namespace AdLibTables {

// The chip lays operators out in groups of six, each carrier three above its modulator: channel 3
// uses 8 and 11.
const byte kModOperator[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
const byte kCarOperator[9] = {3, 4, 5, 11, 12, 13, 19, 20, 21};

// Low 8 bits of the F-number by row * 8 + eighth of a semitone; rows 3-14 are one block's semitones.
const byte kFreqTable[18 * 8] = {
    90,  91,  92,  92,  93,  94,  94,  95,  96,  96,  97,  98,  98,  99,  100, 101, 101, 102, 103, 104, 104,
    105, 106, 107, 107, 108, 109, 110, 111, 111, 112, 113, 114, 115, 115, 116, 117, 118, 119, 120, 121, 121,
    122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141,
    142, 143, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 157, 158, 159, 160, 161, 162, 163, 165,
    166, 167, 168, 169, 171, 172, 173, 174, 176, 177, 178, 180, 181, 182, 184, 185, 186, 188, 189, 190, 192,
    193, 194, 196, 197, 199, 200, 202, 203, 205, 206, 208, 209, 211, 212, 214, 215, 217, 218, 220, 222, 223,
    225, 226, 228, 230, 231, 233, 235, 236, 238, 240, 242, 243, 245, 247, 249, 251, 252, 254};

// The curve lifts middle levels: 32 becomes 48, while 0 and 63 stay as they are.
const byte kVolumeCurve[64] = {0,  4,  7,  11, 13, 16, 18, 20, 22, 24, 26, 27, 29, 30, 31, 33,
                               34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 44, 45, 46, 47, 47,
                               48, 49, 49, 50, 51, 51, 52, 53, 53, 54, 54, 55, 55, 56, 56, 57,
                               57, 58, 58, 59, 59, 60, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63};

// Filled by open(); until then every entry reads as 0.
byte g_levelScale[64 * 32];

void fillLevelScale() {
	for (int r = 0; r < 64; ++r) {
		g_levelScale[r * 32] = 0;
		// Column 31 returns the row unchanged. Column 0 is set apart because the formula would
		// give 63 * 1 / 32 = 1 there, and zero depth or volume has to give 0.
		for (int c = 1; c < 32; ++c)
			g_levelScale[r * 32 + c] = (byte)((r * (c + 1)) / 32);
	}
}

// Out-of-range rows and columns (levels or sensitivities past the table) take the last one.
byte levelScale(int row, int column) {
	row = row < 0 ? 0 : (row > 63 ? 63 : row);
	column = column < 0 ? 0 : (column > 31 ? 31 : column);
	return g_levelScale[row * 32 + column];
}

// Volume 64 selects column 16, so level 40 becomes 40 * 17 / 32 = 21 and the curve returns 39.
// Volumes 0-3 fall in column 0 and silence the level.
byte curveLevel(int level, int volume) {
	return kVolumeCurve[levelScale(level, volume / 4)];
}

} // namespace AdLibTables

using namespace AdLibTables;

// Instruments, voices, parts ------------------------------------------------------------------------------

AdLibInstrument::AdLibInstrument() {
	memset(this, 0, sizeof(*this));
}

AdLibVoice::AdLibVoice() {
	// All zero means a free voice with both envelopes inactive; open() fills in the channel and
	// the envelope links.
	memset(this, 0, sizeof(*this));
}

AdLibPart::AdLibPart()
    : _voiceList(nullptr), _pitchBend(0), _pitchBendRange(2), _volume(0), _detune(0), _modWheel(0),
      _sustain(false), _program(0), _priority(0), _driver(nullptr), _allocated(false), _channel(0) {}

void AdLibPart::init(MidiDriver_ADLIB *owner, byte channel) {
	// Must be set before programChange, which locks the driver's mutex.
	_driver = owner;
	_channel = channel;
	_priority = 127;
	programChange(0);
}

MidiDriver *AdLibPart::device() {
	return _driver;
}

void AdLibPart::send(uint32 b) {
	_driver->sendToPart(this, b);
}

void AdLibPart::noteOff(byte note) {
	Common::StackLock lock(_driver->_mutex);
	_driver->partKeyOff(this, note);
}

void AdLibPart::noteOn(byte note, byte velocity) {
	Common::StackLock lock(_driver->_mutex);
	_driver->partKeyOn(this, &_instrument, note, velocity);
}

// Sounding voices keep their old patch, since the instrument is read only at key-on. An empty bank
// row is loaded all the same, after the warning.
void AdLibPart::programChange(byte program) {
	if (program > 127)
		return;
	Common::StackLock lock(_driver->_mutex);
	const byte *row = g_gmInstruments[program];
	bool empty = true;
	for (int i = 0; i < 30; ++i)
		empty = empty && row[i] == 0;
	if (empty)
		warning("No AdLib instrument defined for GM program %d", (int)program);
	_program = program;
	memcpy(&_instrument, row, sizeof(_instrument));
}

void AdLibPart::pitchBend(int16 bend) {
	Common::StackLock lock(_driver->_mutex);
	_pitchBend = bend;
	_driver->partRetune(this);
}

// The handlers are virtual, so on the percussion channel only volume and all-notes-off have an
// effect.
void AdLibPart::controlChange(byte control, byte value) {
	switch (control) {
		// Accepted without effect and without the default case's warning.
		case 0:
		case 32:
		case 10:
		case 91:
		case 93:
		case 119:
			break;
		case 1:
			modulationWheel(value);
			break;
		case 7:
			volume(value);
			break;
		case 16:
			pitchBendFactor(value);
			break;
		case 17:
			detune(value);
			break;
		case 18:
			priority(value);
			break;
		case 64:
			sustain(value != 0);
			break;
		// Volume, priority and the stored bend stay. With a bend range of 0 that bend has no
		// effect until a new range is set.
		case 121:
			modulationWheel(0);
			pitchBendFactor(0);
			detune(0);
			sustain(false);
			break;
		case 123:
			allNotesOff();
			break;
		default:
			warning("AdLib: Unknown control change message %d (%d)", (int)control, (int)value);
			break;
	}
}

void AdLibPart::modulationWheel(byte value) {
	Common::StackLock lock(_driver->_mutex);
	_modWheel = value > 127 ? 127 : value;
	_driver->partSetWheel(this);
}

void AdLibPart::volume(byte value) {
	Common::StackLock lock(_driver->_mutex);
	_volume = value > 127 ? 127 : value;
	_driver->partSetVolume(this);
}

void AdLibPart::pitchBendFactor(byte value) {
	Common::StackLock lock(_driver->_mutex);
	_pitchBendRange = value;
	_driver->partRetune(this);
}

void AdLibPart::detune(byte value) {
	Common::StackLock lock(_driver->_mutex);
	// The byte is read as signed, in 1/128 semitone: 64 is half a semitone up, 255 is 1/128 down.
	_detune = (int8)value;
	_driver->partRetune(this);
}

void AdLibPart::priority(byte value) {
	Common::StackLock lock(_driver->_mutex);
	// Also counts for notes already sounding, because allocateVoice reads the priority from the
	// part.
	_priority = value;
}

void AdLibPart::sustain(bool value) {
	Common::StackLock lock(_driver->_mutex);
	_sustain = value;
	// Lifting the pedal ends the notes whose note-off came while it was down; notes still held
	// play on.
	if (!value)
		_driver->partReleasePedal(this);
}

void AdLibPart::allNotesOff() {
	Common::StackLock lock(_driver->_mutex);
	_driver->partAllNotesOff(this);
}

void AdLibPart::sysEx_customInstrument(uint32 type, const byte *instr) {
	if (type != kAdLibInstrumentType)
		return;
	Common::StackLock lock(_driver->_mutex);
	memcpy(&_instrument, instr, sizeof(_instrument));
}

// The driver ------------------------------------------------------------------------------------------------

MidiDriver_ADLIB::MidiDriver_ADLIB(Audio::Mixer *mixer)
    : MidiDriver_Emulated(mixer), _compatMode(false), _chip(nullptr), _regCache(nullptr), _timerCounter(0),
      _nextVoice(0), _timerStep(kTimerStepNormal), _timerPeriod(kTimerPeriodNormal) {
	memset(_pitchOffsets, 0, sizeof(_pitchOffsets));
	memset(_noteCodes, 0, sizeof(_noteCodes));
	// Reported numbers skip 9, the percussion channel, so _parts[9] calls itself 10. Messages sent
	// through the driver pick the part by array index.
	for (int i = 0; i < 32; ++i)
		_parts[i].init(this, (byte)(i < 9 ? i : i + 1));
	_percussion.init(this, 9);
}

MidiDriver_ADLIB::~MidiDriver_ADLIB() {
	// An owner that forgot close must not leave the mixer pulling a deleted stream.
	close();
}

int MidiDriver_ADLIB::open() {
	{
		// The lock covers only the setup. It must be free again before playInputStream, because
		// the audio thread takes the mixer's lock first and ours second.
		Common::StackLock lock(_mutex);
		if (_opened)
			return kMidiAlreadyOpen;
		MidiDriver_Emulated::open();
		for (int i = 0; i < 9; ++i) {
			AdLibVoice &v = _voices[i];
			v._channel = (byte)i;
			// Each envelope points at its sibling so that parameters 30 and 31 can change the
			// sibling's depth and rate.
			v._s11a.other = &v._s10b;
			v._s11b.other = &v._s10a;
		}
		_chip = makeAdLibOPL(getRate());
		if (!_chip) {
			// Without an emulator nothing can sound; the engine sees the failure.
			_opened = false;
			return kMidiDeviceNotAvailable;
		}
		// adlibWrite skips values the cache already holds, so a zeroed cache presumes a fresh chip
		// with registers at 0.
		_regCache = new byte[256]();
		// On an OPL2 this bit enables waveform selection; without it the 0xE0 registers have no
		// effect.
		adlibWrite(0x01, 0x20);
		adlibWrite(0x08, 0x40);
		adlibWrite(0xBD, 0x00);
		fillLevelScale();
	}
	_mixer->playInputStream(Audio::Mixer::kSoundPlain, &_handle, this, -1, 255, 0, DisposeAfterUse::NO, true);
	return 0;
}

void MidiDriver_ADLIB::close() {
	if (!_opened)
		return;
	_opened = false;
	// The mixer's lock first: the audio thread holds it while it waits for ours.
	_mixer->stopHandle(_handle);
	Common::StackLock lock(_mutex);
	// Has to precede the chip's destruction, as each release writes a key-off. It also empties the
	// parts' voice lists, so a later open starts with free voices.
	for (int i = 0; i < 9; ++i) {
		if (_voices[i]._part)
			releaseVoice(&_voices[i]);
	}
	OPLDestroy(_chip);
	_chip = nullptr;
	// The chip and the cache go together: adlibWrite tests only the cache before it uses the chip.
	delete[] _regCache;
	_regCache = nullptr;
}

int MidiDriver_ADLIB::readBuffer(int16 *buffer, const int numSamples) {
	// Held for the whole buffer, so no call from the engine changes voices in the middle of
	// rendering.
	Common::StackLock lock(_mutex);
	return MidiDriver_Emulated::readBuffer(buffer, numSamples);
}

void MidiDriver_ADLIB::send(uint32 b) {
	const byte channel = b & 0x0F;
	sendToPart(channel == 9 ? &_percussion : &_parts[channel], b);
}

void MidiDriver_ADLIB::sendToPart(AdLibPart *part, uint32 b) {
	const byte cmd = b & 0xF0;
	// The data bytes are taken whole, not as 7-bit values.
	const byte param1 = (b >> 8) & 0xFF;
	const byte param2 = (b >> 16) & 0xFF;
	switch (cmd) {
		case 0x80:
			part->noteOff(param1);
			break;
		case 0x90:
			part->noteOn(param1, param2);
			break;
		case 0xA0:
		case 0xD0:
			break;
		case 0xB0:
			part->controlChange(param1, param2);
			break;
		case 0xC0:
			part->programChange(param1);
			break;
		case 0xE0:
			// Data bytes form a 14-bit value centred on 0x2000: 0 and 64 give 64 * 128 - 8192 = 0,
			// no bend.
			part->pitchBend((int16)((uint16)(param2 * 128 + param1) - 0x2000));
			break;
		case 0xF0:
			warning("MidiDriver_ADLIB: Receiving SysEx command on a send() call");
			break;
		default:
			warning("MidiDriver_ADLIB: Unknown send() command 0x%02X", (int)cmd);
			break;
	}
}

// The mode changes the modulation clock, the level formulas, the envelopes' base and voice
// stealing. Notes already sounding are not recomputed.
uint32 MidiDriver_ADLIB::property(int prop, uint32 param) {
	if (prop != kMidiPropertyAdLibCompat)
		return 0;
	Common::StackLock lock(_mutex);
	_compatMode = param != 0;
	_timerStep = _compatMode ? kTimerStepCompat : kTimerStepNormal;
	_timerPeriod = _compatMode ? kTimerPeriodCompat : kTimerPeriodNormal;
	return 1;
}

void MidiDriver_ADLIB::setPitchBendRange(byte channel, uint range) {
	if (channel >= 32)
		return;
	Common::StackLock lock(_mutex);
	_parts[channel]._pitchBendRange = (byte)range;
	partRetune(&_parts[channel]);
}

void MidiDriver_ADLIB::sysEx_customInstrument(byte channel, uint32 type, const byte *instr) {
	if (channel < 32)
		_parts[channel].sysEx_customInstrument(type, instr);
}

// Null once all 32 parts are taken. A released part is handed out again with its earlier settings.
MidiChannel *MidiDriver_ADLIB::allocateChannel() {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < 32; ++i) {
		if (!_parts[i]._allocated) {
			_parts[i].allocate();
			return &_parts[i];
		}
	}
	return nullptr;
}

void MidiDriver_ADLIB::generateSamples(int16 *buffer, int frames) {
	// Without a chip the buffer stays silent.
	memset(buffer, 0, sizeof(int16) * frames);
	if (_chip && frames > 0)
		YM3812UpdateOne(_chip, buffer, frames);
}

void MidiDriver_ADLIB::onTimer() {
	// The fraction left over carries on to later ticks: in normal mode five ticks add up to 17165,
	// which gives one step and leaves 498. That is about 51 steps a second at 250 ticks, against
	// about 118 in compatibility mode.
	_timerCounter += _timerStep;
	while (_timerCounter >= _timerPeriod) {
		_timerCounter -= _timerPeriod;
		for (int i = 0; i < 9; ++i) {
			AdLibVoice *voice = &_voices[i];
			if (!voice->_part)
				continue;
			if (voice->_duration) {
				voice->_duration -= 17;
				if (voice->_duration <= 0) {
					releaseVoice(voice);
					return;
				}
			}
			// A runs before B, so a depth that A sets for B counts in the same step.
			if (voice->_s10a.step)
				envelopeStep(voice, &voice->_s10a, &voice->_s11a);
			if (voice->_s10b.step)
				envelopeStep(voice, &voice->_s10b, &voice->_s11b);
		}
	}
}

// Registers, voices and pitch ------------------------------------------------------------------------------

void MidiDriver_ADLIB::adlibWrite(byte reg, byte value) {
	// A closed driver has no chip: its parts keep their settings but nothing sounds.
	if (!_regCache || _regCache[reg] == value)
		return;
	// OPL2 registers cannot be read back, so adlibRead depends on this copy matching the chip.
	_regCache[reg] = value;
	OPLWriteReg(_chip, reg, value);
}

// Searches round robin from the voice after the last one tried and takes the first free one.
// Failing that, it steals from the lowest priority that is not above the caller's. The voice
// returned is unlinked, and the caller must link it.
AdLibVoice *MidiDriver_ADLIB::allocateVoice(byte priority) {
	AdLibVoice *best = nullptr;
	for (int i = 0; i < 9; ++i) {
		if (++_nextVoice == 9)
			_nextVoice = 0;
		AdLibVoice *v = &_voices[_nextVoice];
		if (!v->_part)
			return v;
		// Lists run newest first, so a voice without _next is its part's oldest note and the only
		// one offered. Each candidate lowers the bar: for a request at 100, a voice at 50 leaves
		// only those at 50 or less, and a tie goes to the later one.
		if (!v->_next && v->_part->_priority <= priority) {
			priority = v->_part->_priority;
			best = v;
		}
	}
	// Compatibility mode never steals; the new note is dropped instead.
	if (_compatMode || !best)
		return nullptr;
	releaseVoice(best);
	return best;
}

// The voice must be free. Inserting at the head keeps the newest-first order that allocateVoice
// relies on.
void MidiDriver_ADLIB::linkVoice(AdLibPart *part, AdLibVoice *voice) {
	voice->_part = part;
	voice->_next = part->_voiceList;
	voice->_prev = nullptr;
	if (part->_voiceList)
		part->_voiceList->_prev = voice;
	part->_voiceList = voice;
}

void MidiDriver_ADLIB::releaseVoice(AdLibVoice *voice) {
	AdLibPart *part = voice->_part;
	const byte ch = voice->_channel;
	// Clears only the key bit; block and frequency stay, so the chip's release phase fades at the
	// same pitch.
	adlibWrite(0xB0 + ch, adlibRead(0xB0 + ch) & ~0x20);
	if (voice->_prev)
		voice->_prev->_next = voice->_next;
	else if (part)
		part->_voiceList = voice->_next;
	if (voice->_next)
		voice->_next->_prev = voice->_prev;
	voice->_next = voice->_prev = nullptr;
	// A null part marks the voice free. onTimer then skips it, so envelope steps left over do not
	// run.
	voice->_part = nullptr;
}

void MidiDriver_ADLIB::partKeyOn(AdLibPart *part, const AdLibInstrument *instr, byte note, byte velocity) {
	AdLibVoice *voice = allocateVoice(part->_priority);
	if (!voice)
		return;
	// Linking comes before keyOn, which reads volume, wheel and tuning through the voice's part.
	linkVoice(part, voice);
	// A velocity past 127 would index past the level-scaling rows.
	keyOn(voice, instr, note, velocity > 127 ? 127 : velocity);
}

void MidiDriver_ADLIB::partKeyOff(AdLibPart *part, byte note) {
	for (AdLibVoice *v = part->_voiceList; v;) {
		// Fetched first because releaseVoice clears the voice's links.
		AdLibVoice *next = v->_next;
		if (v->_note == note) {
			if (part->_sustain)
				v->_waitForPedal = true;
			else
				releaseVoice(v);
		}
		v = next;
	}
}

void MidiDriver_ADLIB::partReleasePedal(AdLibPart *part) {
	for (AdLibVoice *v = part->_voiceList; v;) {
		AdLibVoice *next = v->_next;
		if (v->_waitForPedal)
			releaseVoice(v);
		v = next;
	}
}

void MidiDriver_ADLIB::partAllNotesOff(AdLibPart *part) {
	while (part->_voiceList)
		releaseVoice(part->_voiceList);
}

int MidiDriver_ADLIB::fineTune(const AdLibPart *part) const {
	// In 1/128 semitone: a full bend of 8191 with range 2 gives 16382 / 64 = 255, just under two
	// semitones.
	return part->_detune + ((part->_pitchBend * part->_pitchBendRange) >> 6);
}

void MidiDriver_ADLIB::partRetune(AdLibPart *part) {
	for (AdLibVoice *v = part->_voiceList; v; v = v->_next) {
		const int code = v->_note * 128 + fineTune(part);
		// Stored without the envelope's offset, which is added only for playing, so bend and
		// envelope do not overwrite each other.
		_noteCodes[v->_channel] = (uint16)code;
		playNote(v->_channel, code + _pitchOffsets[v->_channel]);
	}
}

void MidiDriver_ADLIB::partSetVolume(AdLibPart *part) {
	for (AdLibVoice *v = part->_voiceList; v; v = v->_next) {
		// Starts from the stored level, not from the register, so repeated volume changes do not
		// pile up.
		paramWrite(v->_channel, 0, curveLevel(v->_carLevel, part->_volume));
		if (v->_additive)
			paramWrite(v->_channel, 13, curveLevel(v->_modLevel, part->_volume));
	}
}

void MidiDriver_ADLIB::partSetWheel(AdLibPart *part) {
	for (AdLibVoice *v = part->_voiceList; v; v = v->_next) {
		// Only the depth changes here; envelopeStep sees that it differs from lastDepth and
		// updates the output on its next step.
		if (v->_s10a.step && v->_s11a.followWheel)
			v->_s10a.depth = part->_modWheel >> 2;
		if (v->_s10b.step && v->_s11b.followWheel)
			v->_s10b.depth = part->_modWheel >> 2;
	}
}

// Order matters: levels and patch registers are written before playNote sets the key bit, and
// envelopes start last because they read the levels and registers set here.
void MidiDriver_ADLIB::keyOn(AdLibVoice *voice, const AdLibInstrument *instr, byte note, byte velocity) {
	const AdLibPart *part = voice->_part;
	const byte ch = voice->_channel;
	voice->_additive = instr->feedback & 1;
	voice->_note = note;
	voice->_waitForPedal = false;
	voice->_duration = (int16)(instr->duration * 63);

	int modLevel, carLevel;
	if (!_compatMode) {
		// Harder notes are louder by the patch's sensitivity: level 30, velocity 100 and
		// sensitivity 15 give 30 + 50 * 16 / 32 = 55. The sum is capped at 63 below.
		modLevel =
		    (instr->modScalingOutputLevel & 0x3F) + levelScale(velocity >> 1, instr->modWaveformSelect >> 2);
		carLevel =
		    (instr->carScalingOutputLevel & 0x3F) + levelScale(velocity >> 1, instr->carWaveformSelect >> 2);
		modLevel = modLevel > 63 ? 63 : modLevel;
		carLevel = carLevel > 63 ? 63 : carLevel;
	} else {
		// Here the patch's level bits count as attenuation and velocity has no influence.
		modLevel = 63 - (instr->modScalingOutputLevel & 0x3F);
		carLevel = 63 - (instr->carScalingOutputLevel & 0x3F);
	}
	voice->_modLevel = (byte)modLevel;
	voice->_carLevel = (byte)carLevel;

	int modOut = modLevel, carOut = carLevel;
	if (!_compatMode) {
		carOut = curveLevel(carLevel, part->_volume);
		if (voice->_additive)
			modOut = curveLevel(modLevel, part->_volume);
	}

	const byte m = kModOperator[ch], c = kCarOperator[ch];
	adlibWrite(0x20 + m, instr->modCharacteristic);
	// Setting the low six bits to 63 before subtracting turns loudness into attenuation without
	// borrowing from the key scale bits: 0x80 at loudness 40 gives 0xBF - 0x28 = 0x97, an
	// attenuation of 23.
	adlibWrite(0x40 + m, (instr->modScalingOutputLevel | 0x3F) - modOut);
	adlibWrite(0x60 + m, ~instr->modAttackDecay);
	adlibWrite(0x80 + m, ~instr->modSustainRelease);
	adlibWrite(0xE0 + m, instr->modWaveformSelect);
	adlibWrite(0x20 + c, instr->carCharacteristic);
	adlibWrite(0x40 + c, (instr->carScalingOutputLevel | 0x3F) - carOut);
	adlibWrite(0x60 + c, ~instr->carAttackDecay);
	adlibWrite(0x80 + c, ~instr->carSustainRelease);
	adlibWrite(0xE0 + c, instr->carWaveformSelect);
	adlibWrite(0xC0 + ch, instr->feedback);

	const int code = note * 128 + fineTune(part);
	_noteCodes[ch] = (uint16)code;
	// Clears the pitch offset left by the voice's previous note.
	_pitchOffsets[ch] = 0;
	playNote(ch, code);

	// Without the else branch an envelope of the voice's previous note would run on into this one.
	if (instr->flagsA & 0x80)
		envelopeStart(voice, &voice->_s10a, &voice->_s11a, instr->flagsA, &instr->extraA.lifetime);
	else
		voice->_s10a.step = 0;
	if (instr->flagsB & 0x80)
		envelopeStart(voice, &voice->_s10b, &voice->_s11b, instr->flagsB, &instr->extraB.lifetime);
	else
		voice->_s10b.step = 0;
}

// Turns a code in 1/128 semitone into block and table row, then sets the key bit. Note 60 is code
// 7680: n = 56, block 4, row 8 + 3 = 11.
void MidiDriver_ADLIB::playNote(int channel, int code) {
	int n = (code >> 7) - 4;
	// Codes below the table's lowest note play that note.
	if (n > 127 || n < 0)
		n = 0;
	int block = n / 12;
	// The chip's block field has three bits, so higher notes repeat the top octave.
	if (block > 7)
		block = 7;
	int blockField = block * 4;
	int row = n % 12 + 3;

	const byte old = adlibRead(0xB0 + channel);
	// While the key is on, a slide just over an octave edge stays in the old block by using the
	// table's spare rows: from block 4 to block 5 row 3 becomes block 4 row 15. A new note skips
	// this because releaseVoice has cleared the key bit.
	if (old & 0x20) {
		const int oldField = old & 0x1C;
		if (blockField > oldField && row <= 5) {
			row += 12;
			blockField -= 4;
		} else if (blockField < oldField && row >= 12) {
			row -= 12;
			blockField += 4;
		}
	}
	// Bits 4-6 of the code pick the eighth of a semitone. The low frequency byte goes out before
	// the key bit, so a new note does not start on the old one.
	adlibWrite(0xA0 + channel, kFreqTable[row * 8 + ((code >> 4) & 7)]);
	// On a voice whose key is already on this changes only the pitch and does not restart the
	// note.
	adlibWrite(0xB0 + channel, (byte)(blockField | 0x20));
}
