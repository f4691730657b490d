// The MAME OPL emulator's shared tables, chip creation and reset, register writes, timers and status,
// and the OPL chip wrapper.
#include "audio/synth/mame-opl.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "audio/synth/mame-opl-intern.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace OPL {
namespace MAME {

// Turns register writes into per-operator state that the renderer reads: phase increments,
// attenuation levels, envelope steps and wave pointers. Sizes must be set before the shared tables
// are built, and the tables must exist before a chip is made, which is the order makeAdLibOPL
// follows. The tables are counted by holder, so the first chip builds them and the last one frees
// them. OPLWriteReg sorts each write by its top three bits into a handler, which recomputes just
// the values that depend on that register. Timers are not run here: the owner is told intervals
// through a handler and reports expiry through OPLTimerOver.
int ENV_BITS = 16;
int EG_ENT = 4096;
int EG_DST = 4096 << 16;
int EG_AED = 4096 << 16;
int EG_OFF = (2 * 4096) << 16;
int EG_DED = (2 * 4096) << 16;

int *g_levelTable = nullptr;
int *g_waveTable = nullptr;
int *g_envCurve = nullptr;
int *g_amTable = nullptr;
int *g_vibTable = nullptr;

namespace {

const int kClock = 3579545;
const int kLevelBits = 26;

// Key-scale attenuation per block * 16 + (F-number >> 6), in half envelope steps.
uint32 g_kslTable[8 * 16];
// Counter values where decay stops, by register 0x80 bits 4-7.
int g_sustainTable[16];
// The rate row of rate 0.
const int kZeroRow[16] = {0};
// Twice the frequency multiple, by register 0x20 bits 0-3.
const uint32 kMulTable[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Register offset 0-31 -> channel * 2 + operator (modulator even); -1 for no operator.
const int8 kSlotMap[32] = {0,  2,  4,  1,  3,  5,  -1, -1, 6,  8,  10, 7,  9,  11, -1, -1,
                           12, 14, 16, 13, 15, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int g_tableHolds = 0;

double envStep() {
	return 96.0 / EG_ENT;
}

// A double as an int, capped at the int range (rates far below any real output rate reach it).
int toInt(double v) {
	// Converting a double outside the target range is undefined in C++, so the limits are tested
	// before the cast.
	if (v >= 2147483647.0)
		return 2147483647;
	if (v <= -2147483648.0)
		return (-2147483647 - 1);
	return (int)v;
}

uint32 toUint(double v) {
	if (v >= 4294967295.0)
		return 0xFFFFFFFFu;
	if (v <= 0)
		return 0;
	return (uint32)v;
}

void freeTables() {
	free(g_levelTable);
	free(g_waveTable);
	free(g_envCurve);
	free(g_amTable);
	free(g_vibTable);
	// Nulling the pointers makes a second call harmless, and lets buildTables use this after a
	// partly failed allocation.
	g_levelTable = g_waveTable = g_envCurve = g_amTable = g_vibTable = nullptr;
}

// Either every table is allocated and filled, or none stays allocated and the result is false.
bool buildTables() {
	g_levelTable = (int *)malloc(sizeof(int) * 4 * EG_ENT);
	g_waveTable = (int *)malloc(sizeof(int) * 4 * kWaveLength);
	g_envCurve = (int *)malloc(sizeof(int) * (2 * EG_ENT + 1));
	g_amTable = (int *)malloc(sizeof(int) * 2 * 512);
	g_vibTable = (int *)malloc(sizeof(int) * 2 * 512);
	if (!g_levelTable || !g_waveTable || !g_envCurve || !g_amTable || !g_vibTable) {
		freeTables();
		return false;
	}
	const double step = envStep();

	// Maps attenuation to linear amplitude: index 0 gives 2^26 - 1, and about 6 dB more (256 steps
	// of 96/4096 dB) halves it. From EG_ENT - 1 up the result is exactly 0. The negated copy
	// begins at 2 * EG_ENT, so one index carries both sign and attenuation.
	for (int t = 0; t < 2 * EG_ENT; ++t) {
		int v = 0;
		if (t < EG_ENT - 1)
			v = (int)(((1 << kLevelBits) - 1) / pow(10.0, step * t / 20));
		g_levelTable[t] = v;
		g_levelTable[2 * EG_ENT + t] = -v;
	}

	int *sine = g_waveTable;
	// The logarithm is infinite at the zero crossings, so they get the first index whose amplitude
	// is 0.
	sine[0] = sine[kWaveLength / 2] = EG_ENT - 1;
	for (int s = 1; s <= kWaveLength / 4; ++s) {
		double pom = 20 * log10(1 / sin(2 * M_PI * s / kWaveLength));
		int j = (int)(pom / step);
		sine[s] = sine[kWaveLength / 2 - s] = j;
		// The offset of 2 * EG_ENT selects the negated half of the level table for the second half
		// of the sine.
		sine[kWaveLength / 2 + s] = sine[kWaveLength - s] = 2 * EG_ENT + j;
	}
	// The other three waves derive from the sine: its positive half then silence, the positive
	// half twice, and the rising quarter of each half followed by silence. EG_ENT serves as
	// silence because the level table is 0 there.
	for (int s = 0; s < kWaveLength; ++s) {
		g_waveTable[kWaveLength + s] = s < kWaveLength / 2 ? sine[s] : EG_ENT;
		g_waveTable[2 * kWaveLength + s] = sine[s % (kWaveLength / 2)];
		g_waveTable[3 * kWaveLength + s] =
		    ((s / (kWaveLength / 4)) & 1) ? EG_ENT : g_waveTable[2 * kWaveLength + s];
	}

	// The attack part falls along an eighth-power curve from 4088 to 0, and the decay part rises
	// linearly from 0 to 4095. The extra last entry serves a counter resting at EG_OFF, whose
	// whole part is 2 * EG_ENT.
	for (int i = 0; i < EG_ENT; ++i) {
		g_envCurve[i] = (int)(pow((double)(EG_ENT - 1 - i) / EG_ENT, 8) * EG_ENT);
		g_envCurve[EG_ENT + i] = i;
	}
	g_envCurve[2 * EG_ENT] = EG_ENT - 1;

	// Tremolo entries are envelope steps, peaking at 42 (1 dB) or 204 (4.8 dB) in the deep half.
	// Vibrato entries centre on 256 and span 254 to 257, or 253 to 258 in the deep half.
	for (int i = 0; i < 512; ++i) {
		double p = (1 + sin(2 * M_PI * i / 512)) / 2;
		g_amTable[i] = (int)(p / step);
		g_amTable[512 + i] = (int)(4.8 * p / step);
		double v = 256 * 0.06 * sin(2 * M_PI * i / 512);
		g_vibTable[i] = (int)(256 + 0.07 * v);
		g_vibTable[512 + i] = (int)(256 + 0.14 * v);
	}
	return true;
}

// The hold is counted only after a successful build, so a failed call needs no matching
// releaseTables.
bool takeTables() {
	if (g_tableHolds == 0) {
		if (!buildTables())
			return false;
		clearRenderCache();
	}
	++g_tableHolds;
	return true;
}

void releaseTables() {
	if (g_tableHolds == 0)
		return;
	if (--g_tableHolds == 0) {
		clearRenderCache();
		freeTables();
	}
}

// n is channel * 2 + operator, as in kSlotMap: 15 is the carrier of channel 7.
fm_opl_slot &slotAt(FM_OPL *opl, int n) {
	return opl->channels[n / 2].slots[n & 1];
}

// Derives everything that depends on clock and output rate. freqBase is the number of chip samples
// (clock / 72, about 49716 Hz) per output sample. A rate of 0 gives zero increments instead of a
// division by zero.
void initRates(FM_OPL *opl) {
	opl->freqBase = opl->rate ? (double)opl->clock / opl->rate / 72 : 0;
	opl->timerBase = 1.0 / ((double)opl->clock / 72);

	for (int i = 0; i < 4; ++i)
		opl->attackRates[i] = opl->decayRates[i] = 0;
	// Every four entries double the speed and the entries between add quarters: entry 6 is 1.5
	// times entry 4, entry 9 is 2.5 times. Rows start at rate * 4 and are read up to 15 further
	// on, so rate 15 reaches entry 75.
	for (int i = 4; i <= 60; ++i) {
		double r = opl->freqBase;
		if (i < 60)
			r *= 1.0 + (i & 3) * 0.25;
		r *= (double)(1 << ((i >> 2) - 1));
		r *= (double)(EG_ENT << ENV_BITS);
		// Capped at an instant step: only output rates below about 5 kHz reach it.
		opl->attackRates[i] = MIN(toInt(r / 141280), EG_AED - 1);
		opl->decayRates[i] = MIN(toInt(r / 1956000), EG_AED - 1);
	}
	for (int i = 60; i < 76; ++i) {
		opl->attackRates[i] = EG_AED - 1;
		opl->decayRates[i] = opl->decayRates[60];
	}

	// Holds the step for block 7; setFrequency shifts it down for lower blocks. At a freqBase of
	// 1, an F-number of 580 gives 593920.
	for (int f = 0; f < 1024; ++f)
		opl->fnTable[f] = toUint(opl->freqBase * f * 16 * 128 / 2);

	if (opl->rate) {
		// One tremolo or vibrato cycle is a full wrap of a 32-bit counter, at 3.7 and 6.4 Hz for a
		// 3.6 MHz clock and scaled with the real one.
		const double perSample = 4294967296.0 / opl->rate;
		const double clockRatio = (double)opl->clock / 3600000;
		opl->amIncrement = toUint(perSample * 3.7 * clockRatio);
		opl->vibIncrement = toUint(perSample * 6.4 * clockRatio);
	} else {
		opl->amIncrement = opl->vibIncrement = 0;
	}
}

// Status bits -------------------------------------------------------------------------------------------

void statusSet(FM_OPL *opl, int flags) {
	opl->status |= flags;
	// Bit 7 is the IRQ line. The handler is called only when the line changes, not for further
	// flags while it is already raised.
	if (!(opl->status & 0x80) && (opl->status & opl->statusMask)) {
		opl->status |= 0x80;
		if (opl->irqHandler)
			opl->irqHandler(opl->irqParam, 1);
	}
}

void statusReset(FM_OPL *opl, int flags) {
	opl->status &= ~flags;
	if ((opl->status & 0x80) && !(opl->status & opl->statusMask)) {
		opl->status &= 0x7F;
		if (opl->irqHandler)
			opl->irqHandler(opl->irqParam, 0);
	}
}

void statusMaskSet(FM_OPL *opl, int mask) {
	opl->statusMask = mask;
	// Passing no flags changes none but re-evaluates the IRQ line against the new mask, which may
	// raise or drop it.
	statusSet(opl, 0);
	statusReset(opl, 0);
}

// Operators ---------------------------------------------------------------------------------------------

void keyOn(fm_opl_slot &s) {
	s.phase = 0;
	s.egMode = 2;
	s.egStep = s.attackStep;
	s.egCounter = 0;
	s.egEnd = EG_AED;
}

// Does nothing when the operator is already released. An attack that has not moved yet goes
// straight to the silent end; one under way jumps to EG_DST, where the release starts from zero
// envelope attenuation. EG_DST is a single bit, so the test tells attack positions from decay
// positions.
void keyOff(fm_opl_slot &s) {
	if (s.egMode == 0)
		return;
	if (s.egMode == 2 && s.egCounter == 0)
		s.egCounter = EG_DED;
	else if (!(s.egCounter & EG_DST))
		s.egCounter = EG_DST;
	s.egEnd = EG_DED;
	s.egStep = s.releaseStep;
	s.egMode = 0;
}

// After a change of the multiplier, the key scale rate or the channel's frequency.
void updateSlot(const fm_opl_channel &ch, fm_opl_slot &s) {
	s.phaseInc = ch.fc * s.mul;
	const uint8 index = ch.keyCode >> s.ksrShift;
	// The steps are reloaded only when the index moves. egStep is left alone, so the phase in
	// progress keeps its speed.
	if (index != s.ksrIndex) {
		s.ksrIndex = index;
		s.attackStep = s.attackRow[index];
		s.decayStep = s.decayRow[index];
		s.releaseStep = s.releaseRow[index];
	}
	s.tll = s.tl + (ch.kslBase >> s.kslShift);
}

// An unchanged value returns early, which is right for a new channel too, as its zeroed fields
// already match F-number 0. For 0x1244 the block is 4 and the F-number 580, so fc is fnTable[580]
// >> 3 and the key code is 9.
void setFrequency(fm_opl_channel &ch, uint32 blockFnum, const FM_OPL *opl) {
	if (ch.blockFnum == blockFnum)
		return;
	ch.blockFnum = blockFnum;
	ch.kslBase = g_kslTable[blockFnum >> 6];
	ch.fc = opl->fnTable[blockFnum & 1023] >> (7 - (blockFnum >> 10));
	ch.keyCode = blockFnum >> 9;
	updateSlot(ch, ch.slots[0]);
	updateSlot(ch, ch.slots[1]);
}

//   0x20  avsk mmmm  tremolo, vibrato, sustaining, key scale rate, multiple
void writeFlags(FM_OPL *opl, int n, int v) {
	fm_opl_slot &s = slotAt(opl, n);
	s.mul = kMulTable[v & 0x0F];
	s.ksrShift = (v & 0x10) ? 0 : 2;
	s.sustaining = v & 0x20;
	s.vibOn = v & 0x40;
	s.amOn = v & 0x80;
	updateSlot(opl->channels[n / 2], s);
}

//   0x40  kk tttttt  key scale level, total level
void writeLevel(FM_OPL *opl, int n, int v) {
	fm_opl_slot &s = slotAt(opl, n);
	const int ksl = v >> 6;
	// The table holds half steps, so level 3 (shift 0) doubles its dB values to 6 dB per octave,
	// level 2 gives 3 and level 1 gives 1.5. Shift 31 turns any table entry into 0.
	s.kslShift = ksl ? 3 - ksl : 31;
	s.tl = (v & 0x3F) * (int)(0.75 / envStep());
	s.tll = s.tl + (opl->channels[n / 2].kslBase >> s.kslShift);
}

//   0x60  aaaa dddd  attack rate, decay rate
void writeAttackDecay(FM_OPL *opl, int n, int v) {
	fm_opl_slot &s = slotAt(opl, n);
	const int ar = v >> 4, dr = v & 0x0F;
	// Rate 0 uses a row of zeros, so key scaling cannot make it move.
	s.attackRow = ar ? &opl->attackRates[ar << 2] : kZeroRow;
	s.attackStep = s.attackRow[s.ksrIndex];
	// A running attack, like a running decay below, takes the new speed at once; otherwise the
	// step waits for its phase.
	if (s.egMode == 2)
		s.egStep = s.attackStep;
	s.decayRow = dr ? &opl->decayRates[dr << 2] : kZeroRow;
	s.decayStep = s.decayRow[s.ksrIndex];
	if (s.egMode == 1)
		s.egStep = s.decayStep;
}

//   0x80  ssss rrrr  sustain level, release rate
void writeSustainRelease(FM_OPL *opl, int n, int v) {
	fm_opl_slot &s = slotAt(opl, n);
	s.sustainLevel = g_sustainTable[v >> 4];
	if (s.egMode == 1)
		s.egEnd = s.sustainLevel;
	// Release rate 0 reads the decay table itself, not the zero row: its first four entries are 0,
	// but a ksrIndex of 4 or more still gives a slow release.
	s.releaseRow = &opl->decayRates[(v & 0x0F) << 2];
	s.releaseStep = s.releaseRow[s.ksrIndex];
	if (s.egMode == 0)
		s.egStep = s.releaseStep;
}

//   0xBD  ab r ddddd  deep tremolo, deep vibrato, rhythm mode, bass drum, snare, tom, cymbal, hi-hat
void writeRhythm(FM_OPL *opl, int v) {
	// The depths apply to the melodic channels too, so they are set before the rhythm mode test.
	opl->amDepth = &g_amTable[(v & 0x80) ? 512 : 0];
	opl->vibDepth = &g_vibTable[(v & 0x40) ? 512 : 0];
	const uint8 old = opl->rhythm;
	opl->rhythm = v & 0x3F;
	if (!(v & 0x20))
		return;
	fm_opl_channel *ch = opl->channels;
	struct Drum {
		int bit;
		fm_opl_slot *slots[2];
	};
	const Drum drums[5] = {{0x10, {&ch[6].slots[0], &ch[6].slots[1]}},
	                       {0x08, {&ch[7].slots[1], nullptr}},
	                       {0x04, {&ch[8].slots[0], nullptr}},
	                       {0x02, {&ch[8].slots[1], nullptr}},
	                       {0x01, {&ch[7].slots[0], nullptr}}};
	// Only drums whose bit changed are keyed, so repeating a value does not retrigger them: going
	// from 0x30 to 0x38 starts the snare and leaves the bass drum running.
	for (const Drum &d : drums) {
		if (((old ^ opl->rhythm) & d.bit) == 0)
			continue;
		const bool on = (opl->rhythm & d.bit) != 0;
		if (on && d.bit == 0x10)
			ch[6].modHistory[0] = ch[6].modHistory[1] = 0;
		for (fm_opl_slot *s : d.slots) {
			if (!s)
				continue;
			if (on)
				keyOn(*s);
			else
				keyOff(*s);
		}
	}
}

//   0xA0+c  ffffffff  F-number bits 0-7
//   0xB0+c  --kbbbff  key on, block, F-number bits 8-9
void writeFrequency(FM_OPL *opl, int r, int v) {
	// Each of the two registers replaces its own part of blockFnum and keeps the other. Writing
	// 0x44 to 0xA0 and 0x32 to 0xB0 gives key on and 0x1244, about 440 Hz at multiple 1.
	const int c = r & 0x0F;
	if (c >= 9)
		return;
	fm_opl_channel &ch = opl->channels[c];
	uint32 blockFnum;
	if (!(r & 0x10)) {
		blockFnum = (ch.blockFnum & 0x1F00) | v;
	} else {
		blockFnum = ((v & 0x1F) << 8) | (ch.blockFnum & 0xFF);
		const uint8 key = (v & 0x20) ? 1 : 0;
		// Only a change of the key bit restarts or releases the operators, so the pitch of a held
		// note can be changed freely.
		if (key != ch.keyOn) {
			ch.keyOn = key;
			if (key) {
				ch.modHistory[0] = ch.modHistory[1] = 0;
				keyOn(ch.slots[0]);
				keyOn(ch.slots[1]);
			} else {
				keyOff(ch.slots[0]);
				keyOff(ch.slots[1]);
			}
		}
	}
	setFrequency(ch, blockFnum, opl);
}

//   0xC0+c  ---- fffc  feedback, connection
void writeConnection(FM_OPL *opl, int r, int v) {
	const int c = r & 0x0F;
	if (c >= 9)
		return;
	fm_opl_channel &ch = opl->channels[c];
	const int fb = (v >> 1) & 7;
	// Stronger feedback means a smaller shift: 1 gives 8 and 7 gives 2. 0 is kept to mean none.
	ch.feedbackShift = fb ? 9 - fb : 0;
	ch.connection = v & 1;
	ch.carOutput = &g_outSum;
	ch.modOutput = ch.connection ? &g_outSum : &g_phaseIn;
}

//   0x01  --w- ----  waveform select enable
//   0x02  tttttttt  timer 1 preset (80 us per count)
//   0x03  tttttttt  timer 2 preset (320 us per count)
//   0x04  rmm- --ss  reset flags, mask timer 1, mask timer 2, start timer 2, start timer 1
void writeControl(FM_OPL *opl, int r, int v) {
	switch (r & 0x1F) {
		case 0x01:
			if (opl->type & 1) {
				opl->waveSelect = v & 0x20;
				// Switching wave selection off returns every operator to the sine; writes to 0xE0
				// and up are then ignored until it is enabled again.
				if (!opl->waveSelect) {
					for (int c = 0; c < opl->channelCount; ++c)
						opl->channels[c].slots[0].wave = opl->channels[c].slots[1].wave = g_waveTable;
				}
			}
			break;
		case 0x02:
			// Counts are in units of timerBase, about 20 us: preset 255 gives 4 units or 80 us,
			// preset 0 gives 1024. A running timer picks up a new preset at its next restart.
			opl->timerCounts[0] = (256 - v) * 4;
			break;
		case 0x03:
			opl->timerCounts[1] = (256 - v) * 16;
			break;
		case 0x04:
			// With bit 7 set the other bits are ignored, so masks and running timers stay as they
			// are.
			if (v & 0x80) {
				statusReset(opl, 0x7F);
				break;
			}
			statusReset(opl, v & 0x78);
			// A set mask bit removes that timer from the IRQ mask. Writing 0x21 clears the timer 2
			// flag, leaves the mask at 0x59 so that only timer 1 can raise the line, and starts
			// timer 1.
			statusMaskSet(opl, ((~v) & 0x78) | 0x01);
			for (int n = 1; n >= 0; --n) {
				const uint8 run = (v >> n) & 1;
				if (run == opl->timerRunning[n])
					continue;
				opl->timerRunning[n] = run;
				if (opl->timerHandler)
					opl->timerHandler(opl->timerParam + n, run ? opl->timerCounts[n] * opl->timerBase : 0);
			}
			break;
		default:
			break;
	}
}

} // namespace

// Must not change the sizes while a chip exists: the shared tables and the chip's rates were
// computed from the old ones. 2 * egEnt shifted by envBits must fit an int.
void OPLBuildTables(int envBits, int egEnt) {
	ENV_BITS = envBits;
	EG_ENT = egEnt;
	EG_OFF = (2 * egEnt) << envBits;
	EG_DED = EG_OFF;
	EG_DST = egEnt << envBits;
	EG_AED = EG_DST;

	static const double kKslDb[8][16] = {
	    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
	    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75, 1.125, 1.5, 1.875, 2.25, 2.625, 3},
	    {0, 0, 0, 0, 0, 1.125, 1.875, 2.625, 3, 3.75, 4.125, 4.5, 4.875, 5.25, 5.625, 6},
	    {0, 0, 0, 1.875, 3, 4.125, 4.875, 5.625, 6, 6.75, 7.125, 7.5, 7.875, 8.25, 8.625, 9},
	    {0, 0, 3, 4.875, 6, 7.125, 7.875, 8.625, 9, 9.75, 10.125, 10.5, 10.875, 11.25, 11.625, 12},
	    {0, 3, 6, 7.875, 9, 10.125, 10.875, 11.625, 12, 12.75, 13.125, 13.5, 13.875, 14.25, 14.625, 15},
	    {0, 6, 9, 10.875, 12, 13.125, 13.875, 14.625, 15, 15.75, 16.125, 16.5, 16.875, 17.25, 17.625, 18},
	    {0, 9, 12, 13.875, 15, 16.125, 16.875, 17.625, 18, 18.75, 19.125, 19.5, 19.875, 20.25, 20.625, 21}};
	const double step = envStep();
	for (int b = 0; b < 8; ++b) {
		for (int f = 0; f < 16; ++f)
			g_kslTable[b * 16 + f] = (uint32)(kKslDb[b][f] / (step / 2));
	}
	for (int n = 0; n < 16; ++n) {
		// Levels go in steps of 3 dB, but 15 means 93 dB instead of 45. Level 1 stops 128 steps
		// past EG_DST.
		const double s = n < 15 ? n : 31;
		g_sustainTable[n] = toInt(s * 3 / step * (1 << ENV_BITS) + EG_DST);
	}
}

// The tables come first because the operators point into them; the hold is given back if the chip
// cannot be allocated.
FM_OPL *OPLCreate(int type, int clock, int rate) {
	if (!takeTables())
		return nullptr;
	void *block = calloc(1, sizeof(FM_OPL) + 9 * sizeof(fm_opl_channel));
	if (!block) {
		releaseTables();
		return nullptr;
	}
	// Built in place so that the noise member is constructed. The channels follow in the same
	// block, so OPLDestroy needs the explicit destructor call and a single free.
	FM_OPL *opl = new (block) FM_OPL;
	opl->noise.setSeed(0);
	opl->channels = (fm_opl_channel *)((byte *)block + sizeof(FM_OPL));
	opl->type = (uint8)type;
	opl->clock = clock;
	opl->rate = rate;
	opl->channelCount = 9;
	initRates(opl);
	opl->amDepth = g_amTable;
	opl->vibDepth = g_vibTable;
	for (int n = 0; n < 18; ++n) {
		fm_opl_slot &s = slotAt(opl, n);
		s.attackRow = s.decayRow = kZeroRow;
		s.releaseRow = opl->decayRates;
		s.wave = g_waveTable;
	}
	OPLResetChip(opl);
	return opl;
}

FM_OPL *makeAdLibOPL(int rate) {
	OPLBuildTables(16, 4096);
	return OPLCreate(1, kClock, rate);
}

void OPLDestroy(FM_OPL *opl) {
	if (!opl)
		return;
	// A later chip may be given the same address: the renderer must not take it for this one.
	clearRenderCache();
	releaseTables();
	opl->~FM_OPL();
	free(opl);
}

// Goes through the normal register writes so that derived values are reset as well, and also stops
// the timers.
void OPLResetChip(FM_OPL *opl) {
	statusReset(opl, 0x7F);
	OPLWriteReg(opl, 0x01, 0);
	OPLWriteReg(opl, 0x02, 0);
	OPLWriteReg(opl, 0x03, 0);
	OPLWriteReg(opl, 0x04, 0);
	for (int r = 0xFF; r >= 0x20; --r)
		OPLWriteReg(opl, r, 0);
	// Key off alone would leave a sounding operator fading out, so each one is placed at the
	// silent position with a zero step.
	for (int n = 0; n < opl->channelCount * 2; ++n) {
		fm_opl_slot &s = slotAt(opl, n);
		s.wave = g_waveTable;
		s.egCounter = EG_OFF;
		s.egEnd = EG_OFF + 1;
		s.egStep = 0;
	}
}

int OPLWrite(FM_OPL *opl, int port, int value) {
	if (!(port & 1)) {
		opl->address = value & 0xFF;
	} else {
		// Called while the registers still hold their old values. Latching an address does not
		// trigger it, nor does a direct OPLWriteReg.
		if (opl->updateHandler)
			opl->updateHandler(opl->updateParam, 0);
		OPLWriteReg(opl, opl->address, value);
	}
	return opl->status >> 7;
}

unsigned char OPLRead(FM_OPL *opl, int port) {
	// Flags of masked timers read as 0, though they stay recorded in status.
	if (!(port & 1))
		return opl->status & (opl->statusMask | 0x80);
	if (opl->address == 0x05)
		warning("OPL:read unmapped KEYBOARD port");
	else if (opl->address == 0x19)
		warning("OPL:read unmapped I/O port");
	return 0;
}

void OPLWriteReg(FM_OPL *opl, int r, int v) {
	r &= 0xFF;
	v &= 0xFF;
	// The low five bits pick the operator: 0x43 gives slot 1, the carrier of channel 0. Registers
	// in the gaps give -1 and are ignored.
	const int slot = kSlotMap[r & 0x1F];
	switch (r & 0xE0) {
		case 0x00:
			writeControl(opl, r, v);
			break;
		case 0x20:
			if (slot >= 0)
				writeFlags(opl, slot, v);
			break;
		case 0x40:
			if (slot >= 0)
				writeLevel(opl, slot, v);
			break;
		case 0x60:
			if (slot >= 0)
				writeAttackDecay(opl, slot, v);
			break;
		case 0x80:
			if (slot >= 0)
				writeSustainRelease(opl, slot, v);
			break;
		case 0xA0:
			if (r == 0xBD)
				writeRhythm(opl, v);
			else
				writeFrequency(opl, r, v);
			break;
		case 0xC0:
			writeConnection(opl, r, v);
			break;
		case 0xE0:
			if (slot >= 0 && opl->waveSelect)
				slotAt(opl, slot).wave = &g_waveTable[(v & 3) * kWaveLength];
			break;
		default:
			break;
	}
}

// The flag is set even for a masked timer; the mask decides only whether the IRQ line rises. The
// restart reads the current preset.
int OPLTimerOver(FM_OPL *opl, int c) {
	statusSet(opl, c ? 0x20 : 0x40);
	if (opl->timerHandler)
		opl->timerHandler(opl->timerParam + c, opl->timerCounts[c] * opl->timerBase);
	return opl->status >> 7;
}

void OPLSetTimerHandler(FM_OPL *opl, OPL_TIMERHANDLER handler, int param) {
	opl->timerHandler = handler;
	opl->timerParam = param;
}

void OPLSetIRQHandler(FM_OPL *opl, OPL_IRQHANDLER handler, int param) {
	opl->irqHandler = handler;
	opl->irqParam = param;
}

void OPLSetUpdateHandler(FM_OPL *opl, OPL_UPDATEHANDLER handler, int param) {
	opl->updateHandler = handler;
	opl->updateParam = param;
}

// The chip wrapper ---------------------------------------------------------------------------------------

OPL::~OPL() {
	if (_opl)
		OPLDestroy(_opl);
}

// Can be called again for another rate: the old chip and its register state are dropped first.
// After a failure _opl is null, and the calls below must not be made, as they don't check it.
bool OPL::init(int rate) {
	if (_opl)
		OPLDestroy(_opl);
	_opl = makeAdLibOPL(rate);
	return _opl != nullptr;
}

void OPL::reset() {
	OPLResetChip(_opl);
}

void OPL::write(int a, int v) {
	OPLWrite(_opl, a, v);
}

byte OPL::read(int a) {
	return OPLRead(_opl, a);
}

void OPL::writeReg(int r, int v) {
	OPLWriteReg(_opl, r, v);
}

void OPL::readBuffer(int16 *buffer, int length) {
	YM3812UpdateOne(_opl, buffer, length);
}

} // End of namespace MAME
} // End of namespace OPL
