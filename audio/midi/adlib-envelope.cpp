// The AdLib driver's instrument parameters (named fields of the chip registers) and the two modulation
// envelopes of each voice.
#include <stdlib.h>

#include "audio/midi/adlib-intern.h"
#include "audio/midi/adlib.h"

using namespace AdLibTables;

namespace {

// One register field a parameter addresses.
struct ParamField {
	byte reg;
	byte shift;
	// Field bits in their register position; paramWrite clears them before it puts in the new
	// value.
	byte mask;
	byte inversion; // nonzero: the parameter is inversion - chip value
};

const ParamField kParamFields[15] = {
    {0x40, 0, 0x3F, 63}, // level
    {0xE0, 2, 0x00, 0},  // velocity-sensitivity bits
    {0x40, 6, 0xC0, 0},  // key scale level
    {0x20, 0, 0x0F, 0},  // frequency multiple
    {0x60, 4, 0xF0, 15}, // attack rate
    {0x60, 0, 0x0F, 15}, // decay rate
    {0x80, 4, 0xF0, 15}, // sustain level
    {0x80, 0, 0x0F, 15}, // release rate
    {0xE0, 0, 0x03, 0},  // waveform
    {0x20, 7, 0x80, 0},  // tremolo
    {0x20, 6, 0x40, 0},  // vibrato
    {0x20, 5, 0x20, 0},  // sustaining envelope
    {0x20, 4, 0x10, 0},  // key scale rate
    {0xC0, 0, 0x01, 0},  // connection
    {0xC0, 1, 0x0E, 0}   // feedback
};

// Envelope target selector -> parameter and largest value.
struct Target {
	byte param;
	uint16 maxValue;
};

// Parameters 0-12 address the carrier, 13-25 the modulator and 26-27 the channel; 28-29 bend the
// pitch, 30-31 steer the voice's other envelope.
const Target kTargets[16] = {{29, 767}, {28, 31}, {27, 7},  {0, 63},  {3, 15}, {4, 15},  {7, 15},  {8, 3},
                             {13, 63},  {16, 15}, {17, 15}, {20, 15}, {21, 3}, {30, 62}, {31, 31}, {0, 0}};

// Segment lengths by a level-scaling entry 0-31.
const uint16 kStepCounts[32] = {1,  2,  4,  5,  6,   7,   8,   9,   10,  12,  14,  16,  18,  21,  24,   30,
                                36, 50, 64, 82, 100, 136, 160, 192, 240, 276, 340, 460, 600, 860, 1200, 1600};

// One byte of seed for the whole process.
byte g_randomSeed = 1;

// Steps an 8-bit shift register that never reaches 0 from a nonzero seed, then takes that fraction
// of x. From seed 1 the next seed is 184, so x = 100 gives 100 * 184 / 256 = 71. A positive x
// always shrinks, and 1 becomes 0.
int randomScale(int x) {
	g_randomSeed = (g_randomSeed & 1) ? (byte)((g_randomSeed >> 1) ^ 0xB8) : (byte)(g_randomSeed >> 1);
	return (x * g_randomSeed) >> 8;
}

// a scaled by (b + 1) / 32 with signs; |b| beyond 31 counts as 31.
int scale(int a, int b) {
	if (b == 0)
		return 0;
	// Full scale must return a exactly; the wide formula below would turn 767 into 768 * 31 / 32 =
	// 744.
	if (b == 31)
		return a;
	// Wide ranges such as 0-767 do not fit the table's 64 rows and are computed: a = 767, b = 15
	// gives 768 * 15 / 32 = 360.
	if (a < -63 || a > 63)
		return ((a + 1) * b) >> 5;
	const int column = abs(b) > 31 ? 31 : abs(b);
	const int v = levelScale(abs(a), column);
	return ((a < 0) != (b < 0)) ? -v : v;
}

// The register and field row of parameter p on channel ch; false for the pitch and envelope parameters.
bool paramRegister(int ch, byte p, int *reg, const ParamField **field) {
	// The last two field rows are per channel, so 26 and 27 share the modulator's subtraction of
	// 13 but add the channel number instead of an operator offset.
	if (p <= 12) {
		*field = &kParamFields[p];
		*reg = (*field)->reg + kCarOperator[ch];
	} else if (p <= 25) {
		*field = &kParamFields[p - 13];
		*reg = (*field)->reg + kModOperator[ch];
	} else if (p <= 27) {
		*field = &kParamFields[p - 13];
		*reg = (*field)->reg + ch;
	} else {
		// reg and field stay unset here, so a caller has to stop on false.
		return false;
	}
	return true;
}

} // namespace

// v is not masked to its field, so a value beyond the field's range would spill into neighbouring
// bits.
void MidiDriver_ADLIB::paramWrite(int ch, byte p, int v) {
	if (p == 28 || p == 29) {
		// 15 and 383 are the neutral middles. One unit is 16 pitch codes, an eighth of a semitone:
		// parameter 28 at 31 gives 16 * 16 = 256, two semitones up.
		v -= p == 28 ? 15 : 383;
		_pitchOffsets[ch] = (int16)(v * 16);
		// The offset is kept apart from the note code, so a later bend can recompute the code
		// without losing the envelope's share.
		playNote(ch, _noteCodes[ch] + _pitchOffsets[ch]);
		return;
	}
	int reg;
	const ParamField *f;
	if (!paramRegister(ch, p, &reg, &f))
		return;
	if (f->inversion)
		v = f->inversion - v;
	// Read-modify-write through the cache: a new level in bits 0-5 of 0x40 leaves the key scale
	// level in bits 6-7 alone.
	adlibWrite((byte)reg, (byte)((adlibRead((byte)reg) & ~f->mask) | ((v & 0xFF) << f->shift)));
}

// Undoes paramWrite's shift and inversion. The pitch parameters report their neutral middle, which
// holds at envelope start because keyOn has just zeroed the pitch offset.
int MidiDriver_ADLIB::paramRead(int ch, byte p) const {
	if (p == 28)
		return 15;
	if (p == 29)
		return 383;
	int reg;
	const ParamField *f;
	if (!paramRegister(ch, p, &reg, &f))
		return 0;
	const int v = (adlibRead((byte)reg) & f->mask) >> f->shift;
	return f->inversion ? (f->inversion - v) & 0xFF : v;
}

// x is an instrument's modulation block read as eight bytes from its lifetime on. The voice must
// already be linked to a part and have its levels and registers set, since start values are taken
// from them.
void MidiDriver_ADLIB::envelopeStart(AdLibVoice *voice, Struct10 *e, Struct11 *t, byte flags, const byte *x) {
	t->offset = 0;
	t->followWheel = flags & 0x40;
	e->loop = flags & 0x20;
	t->retrigger = flags & 0x10;
	t->param = kTargets[flags & 15].param;
	e->maxValue = kTargets[flags & 15].maxValue;
	e->rateColumn = 31;
	// The wheel's 0-127 becomes a depth of 0-31, where 31 passes the envelope through unscaled.
	e->depth = t->followWheel ? (int8)(voice->_part->_modWheel >> 2) : 31;

	switch (t->param) {
		case 0:
			e->startValue = voice->_carLevel;
			break;
		case 13:
			e->startValue = voice->_modLevel;
			break;
		case 30:
			e->startValue = 31;
			t->other->depth = 0;
			break;
		case 31:
			e->startValue = 0;
			t->other->rateColumn = 0;
			break;
		default:
			e->startValue = (int16)paramRead(voice->_channel, t->param);
			break;
	}

	e->step = 1;
	// Normally value is a deviation from startValue; in compatibility mode it is the absolute
	// value over a start of 0. A level of 40 begins as 40 + 0 or as 0 + 40, but in the second form
	// depth scales the whole level.
	if (!_compatMode) {
		e->value = 0;
	} else {
		e->value = e->startValue;
		e->startValue = 0;
	}
	e->lastDepth = 31;
	// A lifetime byte of 1 gives 63, which runs out on the fourth step of 17.
	e->lifetime = (int16)(x[0] * 63);
	e->rateCodes[0] = x[1];
	e->rateCodes[1] = x[3];
	e->rateCodes[2] = x[5];
	e->rateCodes[3] = x[6];
	e->levelCodes[0] = x[2];
	e->levelCodes[1] = x[4];
	// The third segment has no level byte because segmentSetup makes it hold the current value.
	e->levelCodes[2] = 0;
	e->levelCodes[3] = x[7];
	segmentSetup(e);
}

// Lays a straight integer line from the current value to the segment's target; step must be 1-4.
void MidiDriver_ADLIB::segmentSetup(Struct10 *e) {
	const int s = e->step - 1;
	const byte r = e->rateCodes[s];
	// Rate values and columns past the table take its last row and column.
	const int column = e->rateColumn < 0 ? 0 : e->rateColumn;
	// A smaller column shortens the segment: rate 20 at column 15 becomes 20 * 16 / 32 = 10, so 14
	// steps instead of 100.
	int index = levelScale(r & 0x7F, column);
	int steps = kStepCounts[index > 31 ? 31 : index];
	if (r & 0x80)
		steps = randomScale(steps);
	// randomScale can return 0, which would divide by zero below.
	if (steps == 0)
		steps = 1;
	e->segmentSteps = e->stepsLeft = (uint16)steps;

	int d = 0;
	if (s != 2) {
		const byte l = e->levelCodes[s];
		// Level code 31 means no deviation, lower codes go down and higher ones up: code 46 with
		// maximum 63 gives 63 * 16 / 32 = 31.
		int t = scale(e->maxValue, (l & 0x7F) - 31);
		if (l & 0x80)
			t = randomScale(t);
		// Keeps start plus deviation within 0 to maxValue: start 50, maximum 63 and t = 31 leave
		// 13.
		if (e->startValue + t > e->maxValue)
			t = e->maxValue - e->startValue;
		else if (e->startValue + t < 0)
			t = -e->startValue;
		d = t - e->value;
	}
	// The remainder is spread over the segment so it ends exactly on target: d = 10 in 4 steps
	// moves 2, 3, 2, 3.
	e->increment = (int16)(d / steps);
	e->direction = d < 0 ? -1 : 1;
	e->remainder = (uint16)(abs(d) % steps);
	e->remainderAcc = 0;
}

void MidiDriver_ADLIB::envelopeStep(AdLibVoice *voice, Struct10 *e, Struct11 *t) {
	if (e->lifetime) {
		e->lifetime -= 17;
		if (e->lifetime <= 0) {
			// The parameter keeps the last value written to it; nothing is restored.
			e->step = 0;
			return;
		}
	}

	int v = e->value + e->increment;
	e->remainderAcc += e->remainder;
	if (e->remainderAcc >= e->segmentSteps) {
		e->remainderAcc -= e->segmentSteps;
		v += e->direction;
	}

	bool changed = false;
	// A wheel move or the other envelope can change depth while the value holds, so both are
	// compared.
	if (v != e->value || e->depth != e->lastDepth) {
		e->value = (int16)v;
		e->lastDepth = e->depth;
		const int o = scale(v, e->depth);
		if (o != t->offset) {
			t->offset = (int16)o;
			changed = true;
		}
	}

	bool looped = false;
	if (--e->stepsLeft == 0) {
		if (++e->step <= 4) {
			segmentSetup(e);
		} else if (e->loop) {
			e->step = 1;
			looped = true;
			segmentSetup(e);
		} else {
			e->step = 0;
		}
	}

	if (changed) {
		const AdLibPart *part = voice->_part;
		const byte ch = voice->_channel;
		switch (t->param) {
			case 0:
				// The level is stored before volume is applied, so partSetVolume can start from it
				// again.
				voice->_carLevel = (byte)((e->startValue + t->offset) & 0xFF);
				paramWrite(ch, 0,
				           _compatMode ? voice->_carLevel : curveLevel(voice->_carLevel, part->_volume));
				break;
			case 13:
				voice->_modLevel = (byte)((e->startValue + t->offset) & 0xFF);
				// With additive connection the modulator is heard directly and follows the volume;
				// otherwise it shapes the timbre and must not.
				paramWrite(ch, 13,
				           (voice->_additive && !_compatMode) ? curveLevel(voice->_modLevel, part->_volume)
				                                              : voice->_modLevel);
				break;
			case 30:
				t->other->depth = (int8)(t->offset & 0xFF);
				break;
			case 31:
				// Read by the other envelope only when its next segment is set up, so a running
				// segment keeps its length.
				t->other->rateColumn = (int8)(t->offset & 0xFF);
				break;
			default:
				paramWrite(ch, t->param, e->startValue + t->offset);
				break;
		}
	}

	// The chip restarts its own envelope when the key bit goes from 0 to 1, so the bit has to be
	// cleared first; setting it again alone would be dropped as unchanged.
	if (looped && t->retrigger) {
		const byte reg = 0xB0 + voice->_channel;
		adlibWrite(reg, adlibRead(reg) & ~0x20);
		adlibWrite(reg, adlibRead(reg) | 0x20);
	}
}
