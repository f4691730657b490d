// Sample generation of the MAME OPL emulator: envelopes, phases, frequency modulation with feedback and
// the rhythm sounds, all in integer arithmetic on the shared tables.
#include "audio/synth/mame-opl-intern.h"

namespace OPL {
namespace MAME {

// Unlike the file-local cache below, these have external linkage. They are null until selectChip
// points them into a chip's channels 7 and 8, and rhythmStep dereferences them unchecked.
fm_opl_slot *SLOT7_1 = nullptr;
fm_opl_slot *SLOT7_2 = nullptr;
fm_opl_slot *SLOT8_1 = nullptr;
fm_opl_slot *SLOT8_2 = nullptr;
const int *ams_table = nullptr;
const int *vib_table = nullptr;

int32 g_outSum = 0;
int32 g_phaseIn = 0;

namespace {

// The chip rendered last and what the renderer keeps of it.
const FM_OPL *g_curChip = nullptr;
fm_opl_channel *g_firstChannel = nullptr;
fm_opl_channel *g_rhythmChannel = nullptr; // channel 6
uint32 g_amIncrement = 0, g_vibIncrement = 0;

// Per-sample oscillator values.
int32 g_tremolo = 0;
int32 g_vibrato = 0;

// Advances the envelope by one sample and returns the total attenuation. Each phase change sets
// the counter to a fixed start, dropping any overshoot, so the curve index stays within the phase.
// A sustaining slot gets step 0 and holds its level in mode 1.
inline int envelopeStep(fm_opl_slot &s) {
	s.egCounter += s.egStep;
	if (s.egCounter >= s.egEnd) {
		switch (s.egMode) {
			case 2: // attack -> decay
				s.egMode = 1;
				s.egCounter = EG_DST;
				s.egEnd = s.sustainLevel;
				s.egStep = s.decayStep;
				break;
			case 1: // decay -> sustain or release
				s.egCounter = s.sustainLevel;
				s.egEnd = EG_DED;
				if (s.sustaining) {
					s.egStep = 0;
				} else {
					s.egMode = 0;
					s.egStep = s.releaseStep;
				}
				break;
			default: // release -> off
				s.egCounter = EG_OFF;
				s.egEnd = EG_OFF + 1;
				s.egStep = 0;
				break;
		}
	}
	return s.tll + g_envCurve[s.egCounter >> ENV_BITS] + (s.amOn ? g_tremolo : 0);
}

inline void phaseStep(fm_opl_slot &s) {
	if (s.vibOn)
		s.phase += (s.phaseInc * (uint32)g_vibrato) >> 8;
	else
		s.phase += s.phaseInc;
}

// The wave entry is an offset into g_levelTable, so adding env attenuates without a
// multiplication. The unsigned sum and the mask wrap a negative in to a valid position.
inline int32 output(const fm_opl_slot &s, int env, int32 in) {
	return g_levelTable[s.wave[((s.phase + (uint32)in) >> kWaveShift) & (kWaveLength - 1)] + env];
}

// The modulator with feedback into its target.
inline void modulatorStep(fm_opl_channel &ch, fm_opl_slot &m, int32 *target) {
	const int env = envelopeStep(m);
	// From EG_ENT - 1 on the level table is silent, so the output is skipped and the phase stands
	// still.
	if (env < EG_ENT - 1) {
		phaseStep(m);
		if (ch.feedbackShift) {
			// The feedback comes from the two previous outputs, so it must be computed before the
			// history shifts.
			const int32 fb = (ch.modHistory[0] + ch.modHistory[1]) >> ch.feedbackShift;
			ch.modHistory[1] = ch.modHistory[0];
			ch.modHistory[0] = output(m, env, fb);
			*target += ch.modHistory[0];
		} else {
			*target += output(m, env, 0);
		}
	} else {
		// Shifting in zeros clears old feedback after two silent samples.
		ch.modHistory[1] = ch.modHistory[0];
		ch.modHistory[0] = 0;
	}
}

inline void channelStep(fm_opl_channel &ch) {
	// If modOutput points to g_outSum instead, this zero remains and the carrier runs unmodulated.
	g_phaseIn = 0;
	modulatorStep(ch, ch.slots[0], ch.modOutput);
	fm_opl_slot &c = ch.slots[1];
	const int env = envelopeStep(c);
	if (env < EG_ENT - 1) {
		phaseStep(c);
		*ch.carOutput += output(c, env, g_phaseIn);
	}
}

void rhythmStep(FM_OPL *opl) {
	// One random bit per sample, shared by the snare, hi-hat and tone: an extra attenuation of 0
	// or EG_ENT / 16.
	const int noise = (int)opl->noise.getRandomBit() * (EG_ENT >> 4);
	fm_opl_channel &bd = g_rhythmChannel[0];

	// Bass drum: always frequency modulation, twice as loud.
	g_phaseIn = 0;
	modulatorStep(bd, bd.slots[0], &g_phaseIn);
	{
		fm_opl_slot &c = bd.slots[1];
		const int env = envelopeStep(c);
		if (env < EG_ENT - 1) {
			phaseStep(c);
			g_outSum += output(c, env, g_phaseIn) * 2;
		}
	}

	const fm_opl_channel &ch7 = g_rhythmChannel[1], &ch8 = g_rhythmChannel[2];
	const int snare = envelopeStep(*SLOT7_2) + noise;
	const int tom = envelopeStep(*SLOT8_1);
	const int cymbal = envelopeStep(*SLOT8_2);
	const int hihat = envelopeStep(*SLOT7_1) + noise;

	// These phases advance even when a sound is silent, since one slot's wave can serve another's
	// envelope. The shifts fold the multiplier into the vibrato scale: at the neutral factor 256,
	// 3 * 256 >> 4 gives the 48 of the plain branch.
	if (SLOT7_1->vibOn)
		SLOT7_1->phase += (SLOT7_1->phaseInc * (uint32)g_vibrato) >> 7;
	else
		SLOT7_1->phase += 2 * SLOT7_1->phaseInc;
	if (SLOT7_2->vibOn)
		SLOT7_2->phase += (ch7.fc * (uint32)g_vibrato) >> 5;
	else
		SLOT7_2->phase += ch7.fc * 8;
	if (SLOT8_1->vibOn)
		SLOT8_1->phase += (SLOT8_1->phaseInc * (uint32)g_vibrato) >> 8;
	else
		SLOT8_1->phase += SLOT8_1->phaseInc;
	if (SLOT8_2->vibOn)
		SLOT8_2->phase += (ch8.fc * 3 * (uint32)g_vibrato) >> 4;
	else
		SLOT8_2->phase += ch8.fc * 48;

	// The tone shifts the phase of SLOT7_2, which both cymbal and hi-hat sound through.
	const int32 tone = output(*SLOT8_2, noise, 0);
	if (snare < EG_ENT - 1)
		g_outSum += output(*SLOT7_1, snare, 0) * 8;
	if (tom < EG_ENT - 1)
		g_outSum += output(*SLOT8_1, tom, 0) * 2;
	if (cymbal < EG_ENT - 1)
		g_outSum += output(*SLOT7_2, cymbal, tone) * 2;
	if (hihat < EG_ENT - 1)
		g_outSum += output(*SLOT7_2, hihat, tone) * 2;
}

void selectChip(FM_OPL *opl) {
	// The match is by address alone, so changed increments go unnoticed until clearRenderCache or
	// another chip intervenes.
	if (g_curChip == opl)
		return;
	g_curChip = opl;
	g_firstChannel = opl->channels;
	g_rhythmChannel = &opl->channels[6];
	SLOT7_1 = &opl->channels[7].slots[0];
	SLOT7_2 = &opl->channels[7].slots[1];
	SLOT8_1 = &opl->channels[8].slots[0];
	SLOT8_2 = &opl->channels[8].slots[1];
	g_amIncrement = opl->amIncrement;
	g_vibIncrement = opl->vibIncrement;
}

} // namespace

void clearRenderCache() {
	g_curChip = nullptr;
}

void YM3812UpdateOne(FM_OPL *opl, int16 *buffer, int length) {
	selectChip(opl);
	// Read on every call, outside the cache, so a new depth choice applies from the next buffer.
	ams_table = opl->amDepth;
	vib_table = opl->vibDepth;
	const bool rhythm = (opl->rhythm & 0x20) != 0;
	const int melodic = rhythm ? 6 : 9;
	uint32 amCounter = opl->amCounter, vibCounter = opl->vibCounter;

	for (int i = 0; i < length; ++i) {
		amCounter += g_amIncrement;
		// The 32-bit counter shifted by 23 leaves 0 to 511, so its overflow loops the 512-entry
		// table.
		g_tremolo = ams_table[amCounter >> kLfoShift];
		vibCounter += g_vibIncrement;
		g_vibrato = vib_table[vibCounter >> kLfoShift];

		g_outSum = 0;
		for (int c = 0; c < melodic; ++c)
			channelStep(g_firstChannel[c]);
		if (rhythm)
			rhythmStep(opl);

		int32 sum = g_outSum;
		// The limits are the 16-bit range before the shift: 0x0FFFE000 >> 13 is 32767 and
		// -0x10000000 >> 13 is -32768.
		if (sum > 0x0FFFE000)
			sum = 0x0FFFE000;
		else if (sum < -0x10000000)
			sum = -0x10000000;
		buffer[i] = (int16)(sum >> kOutShift);
	}
	opl->amCounter = amCounter;
	opl->vibCounter = vibCounter;
}

} // End of namespace MAME
} // End of namespace OPL
