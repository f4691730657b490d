// The YM2612-style FM engine: table construction, operator and voice parameters (instrument, velocity,
// frequency and envelope rates). The samples are made in ym2612-render.cpp.
#include "audio/synth/ym2612.h"

#include <math.h>

#include "core/util.h"

namespace {

// These are the F-numbers of C to B for one octave, and the block exponent in acquire() shifts
// them to the others. A is 0x410 = 1040, and 1040 × 166400 / 3 × 2^(4 - 21) is 440.1 Hz.
const int semitoneFnums[12] = {0x26A, 0x28F, 0x2B6, 0x2DF, 0x30B, 0x339,
                               0x36A, 0x39E, 0x3D5, 0x410, 0x44E, 0x48F};

// Whether operators 0-3 reach the output (and so take the note velocity), per algorithm.
const byte carrierOperators[8][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                     {0, 1, 0, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};

const int kMaxFrequency = 0x7FFFFFFF; // Hz × 2^18 just below 8192 Hz

int clampMidi(int v) {
	return v < 0 ? 0 : (v > 127 ? 127 : v);
}

int32 *newTable(int n) {
	return new int32[n];
}

void freeTable(int32 *&t) {
	delete[] t;
	t = nullptr;
}

} // End of anonymous namespace

int32 *YM2612Tables::sineTable = nullptr;
int32 *YM2612Tables::powerTable = nullptr;
int32 *YM2612Tables::noteFrequencyTable = nullptr;
int32 *YM2612Tables::keyScaleTable = nullptr;
int32 *YM2612Tables::attackCurve = nullptr;
int YM2612Tables::_users = 0;

void YM2612Tables::acquire() {
	if (_users++ > 0)
		return;

	sineTable = newTable(2048);
	for (int i = 0; i < 2048; ++i)
		sineTable[i] = (int32)(65535.0 * sin((i / 2048.0) * 2 * M_PI));

	powerTable = newTable(1025);
	for (int i = 0; i < 1025; ++i)
		powerTable[i] = (int32)(65536.0 * pow(2.0, (i - 512) / 512.0));

	noteFrequencyTable = newTable(120);
	const double fnumScale = 166400.0 / 3;
	// Block -1 starts at index 0 and block 8 ends at index 119, so the table is filled exactly.
	// Note 69 is block 4, semitone 9, and holds 112666.
	for (int block = -1; block < 9; ++block) {
		for (int s = 0; s < 12; ++s)
			noteFrequencyTable[12 * block + s + 12] =
			    (int32)((semitoneFnums[s] * fnumScale * pow(2.0, block - 21)) * 256.0);
	}

	keyScaleTable = newTable(8192);
	// Set by hand because log(0) has no finite value. The loop then runs from -1 at entry 1 up to
	// 30 at entry 8191.
	keyScaleTable[0] = 0;
	for (int i = 1; i < 8192; ++i)
		keyScaleTable[i] = (int32)(log((double)i) / 9.03 * 32.0) - 1;

	attackCurve = newTable(1024);
	for (int i = 0; i < 1024; ++i)
		attackCurve[i] = (int32)(1011000.0 / (i + 30.0)) - 933;
}

void YM2612Tables::release() {
	if (_users == 0 || --_users > 0)
		return;
	freeTable(sineTable);
	freeTable(powerTable);
	freeTable(noteFrequencyTable);
	freeTable(keyScaleTable);
	freeTable(attackCurve);
}

// ---------------------------------------------------------------------------------------------------
// Operator

Operator2612::Operator2612(Voice2612 *owner)
    : _voice(owner), _state(kStateOff), _level(kLevelOff), _phaseStep(0), _phase(0), _lastOutput(0),
      _feedback(0), _detune(0), _multiple(1), _attenuation(0), _keyScale(0), _velocity(0),
      _instrTotalLevel(127), _instrAttackRate(0), _instrDecayRate(0), _instrSustainLevel(0),
      _instrSustainRate(0), _instrReleaseRate(15), _attackTick(0), _attackStep(0), _decayStep(0),
      _sustainAttenuation(0), _sustainStep(0), _releaseStep(0) {
	velocity(0);
}

// Parameter bytes lie four apart because the four operators are interleaved in the block. The
// rates stored here reach the envelope steps only when frequency() next runs, which noteOn()
// ensures before it keys the operators on.
void Operator2612::setInstrument(const byte *bytes) {
	_detune = (bytes[8] >> 4) & 7;
	_multiple = bytes[8] & 15;
	_instrTotalLevel = bytes[12] & 127;
	_keyScale = bytes[16] >> 6;
	_instrAttackRate = bytes[16] & 31;
	_instrDecayRate = bytes[20] & 31;
	_instrSustainRate = bytes[24] & 31;
	_instrSustainLevel = bytes[28] >> 4;
	_instrReleaseRate = bytes[28] & 15;
	_state = kStateOff;
	velocity(_velocity);
}

void Operator2612::velocity(int velo) {
	_velocity = velo;
	// A total level step is 2^15, an eighth of a halving, and a velocity step is 2^13, a quarter
	// of that. Total level 16 with velocity 95 gives 524288 + 262144 = 786432, three halvings, or
	// an eighth of the amplitude. Velocities below 0, which a low channel volume produces, simply
	// attenuate further.
	_attenuation = (_instrTotalLevel << 15) + ((127 - velo) << 13);
	_sustainAttenuation = _instrSustainLevel << 17;
}

void Operator2612::keyOn() {
	_state = kStateAttack;
	_attackTick = 0;
	_phase = 0;
	_level = kLevelOff;
}

void Operator2612::keyOff() {
	if (_state != kStateOff)
		_state = kStateRelease;
}

void Operator2612::frequency(int freq) {
	const int rate = _voice->_rate;
	if (rate <= 0) { // no output: nothing advances
		_phaseStep = _attackStep = _decayStep = _sustainStep = _releaseStep = 0;
		return;
	}
	const int32 *powerTable = YM2612Tables::powerTable;
	// One cycle spans 2^18 phase units: 440 Hz at 44100 gives 115343360 / 44100 = 2615 per sample.
	// The instrument's _multiple is not applied here.
	_phaseStep = freq / rate;

	int hz = freq / 262205;
	if (hz > 8191)
		hz = 8191;
	// A _keyScale of 3 adds the whole table entry to the rates, 0 only an eighth. Near 440 Hz the
	// entry is 20, so they add 20 and 2.
	const int keyScale = YM2612Tables::keyScaleTable[hz < 0 ? 0 : hz] >> (3 - _keyScale);

	int r = _instrAttackRate ? MIN(63, 2 * _instrAttackRate + keyScale) : 0;
	// Attack is inverted because v is a divisor below: a higher rate gives a smaller v and so a
	// larger step.
	r = 63 - r;
	double v = powerTable[(r & 3) * 128] * pow(2.0, (double)(r >> 2)) * 41.0 / 1048576.0 *
	           (127 - _instrTotalLevel) / 127.0;
	_attackStep = (int)v;
	// At total level 127 v is 0, and this test keeps it out of the division. The product needs 64
	// bits: attack rate 0 at total level 0 makes v about 70600, which times 44100 exceeds 2^31.
	if (_attackStep > 0)
		_attackStep = (int)(4194304LL / ((int64)rate * _attackStep));

	r = _instrDecayRate ? MIN(63, 2 * _instrDecayRate + keyScale) : 0;
	// The low two bits of r choose a quarter-octave factor and the rest double it. Decay rate 10
	// with key scaling 2 gives r = 22, then 46340 × 512 / 31 = 765357, and a step of 17 at 44100
	// Hz.
	_decayStep = (int)((double)powerTable[(r & 3) * 128] * (16 << (r >> 2)) / 31.0) / rate;

	r = _instrSustainRate ? MIN(63, 2 * _instrSustainRate + keyScale) : 0;
	_sustainStep = (int)((double)powerTable[(r & 3) * 128] * (16 << (r >> 2)) / 31.0) / rate;

	// The 4-bit release rate is first widened to the 5-bit scale of the other rates, so 15 becomes
	// 31.
	r = _instrReleaseRate ? MIN(63, 2 * (2 * _instrReleaseRate + 1) + keyScale) : 0;
	_releaseStep = (int)((double)powerTable[(r & 3) * 128] * (16 << (r >> 2)) / 31.0) / rate;
}

// ---------------------------------------------------------------------------------------------------
// Voice

Voice2612::Voice2612()
    : _next(nullptr), _rate(0), _velocity(0), _channelVolume(127), _note(40), _pitchOffset(8192),
      _frequency(440), _algorithm(7) {
	// The operators must exist before velocity(0) below, which writes to all four.
	for (int i = 0; i < 4; ++i)
		_operators[i] = new Operator2612(this);
	velocity(0);
}

Voice2612::~Voice2612() {
	for (int i = 0; i < 4; ++i)
		delete _operators[i];
}

void Voice2612::setInstrument(const byte *data) {
	if (!data)
		return;
	_algorithm = data[32] & 7;
	_operators[0]->feedbackLevel((data[32] >> 3) & 7);
	_operators[1]->feedbackLevel(0);
	_operators[2]->feedbackLevel(0);
	_operators[3]->feedbackLevel(0);
	_operators[0]->setInstrument(data);
	// The middle two operators are stored in swapped order. The last operator byte read is
	// data[31], just before the algorithm and feedback byte.
	_operators[1]->setInstrument(data + 2);
	_operators[2]->setInstrument(data + 1);
	_operators[3]->setInstrument(data + 3);
}

void Voice2612::velocity(int velo) {
	_velocity = clampMidi(velo);
	// Full channel volume cancels the 508, and each volume step below it costs 4 velocity steps:
	// velocity 100 at volume 120 gives 72. Modulators stay at 127, so loudness does not alter the
	// modulation depth.
	const int effective = _velocity + 4 * _channelVolume - 508;
	for (int i = 0; i < 4; ++i)
		_operators[i]->velocity(carrierOperators[_algorithm][i] ? effective : 127);
}

void Voice2612::noteOn(int n, int onVelo) {
	// The tables must be held and _rate set by now. Keying on comes last so that the envelopes
	// start with the new note's levels and rates.
	_note = n;
	velocity(onVelo);
	recalculateFrequency();
	for (int i = 0; i < 4; ++i)
		_operators[i]->keyOn();
}

bool Voice2612::noteOff(int note) {
	if (_note != note)
		return false;
	for (int i = 0; i < 4; ++i)
		_operators[i]->keyOff();
	return true;
}

void Voice2612::pitchBend(int value) {
	_pitchOffset = value + 8192;
	recalculateFrequency();
}

void Voice2612::setControlParameter(int control, int value) {
	switch (control) {
		case 7:
			_channelVolume = clampMidi(value);
			velocity(_velocity);
			break;
		case 123:
			noteOff(_note);
			break;
		default:
			break;
	}
}

void Voice2612::recalculateFrequency() {
	const int32 *table = YM2612Tables::noteFrequencyTable;
	// Notes beyond the table play as its last (or first) note.
	const int n = _note < 0 ? 0 : (_note > 119 ? 119 : _note);
	const int32 base = table[n];
	const int32 c = table[n - (n % 12)];
	int octave = n / 12;
	// f places the note within its octave, 0x2000 being C and 0x4000 the next C. Note 69 gives
	// 112666 × 8192 / 66950 = 13785. A bend of 8192 is thus one octave, and a single fold below is
	// enough for the whole bend range.
	int f = (int)(base * 8192.0 / c);
	f += _pitchOffset - 8192;
	if (f < 0x2000) {
		f += 0x2000;
		--octave;
	}
	if (f > 0x3FFF) {
		f -= 0x2000;
		++octave;
	}
	// A bend past either end of the table reaches the octave beyond it: half or twice its C.
	double octaveC;
	if (octave < 0)
		octaveC = table[0] / 2.0;
	else if (octave > 9)
		octaveC = table[108] * 2.0;
	else
		octaveC = table[12 * octave];
	// Hz × 2^8 times 2^13, divided by 2^3, yields Hz × 2^18.
	const double freq = octaveC * (double)f / 8.0;
	// Compared as a double first, since converting a value beyond the int range is undefined.
	// Unbent note 119, about 7902 Hz, still fits.
	_frequency = freq >= (double)kMaxFrequency ? kMaxFrequency : (int)freq;
	for (int i = 0; i < 4; ++i)
		_operators[i]->frequency(_frequency);
}
