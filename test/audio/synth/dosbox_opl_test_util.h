// Patches and measurements shared by the DOSBox OPL tests.
#ifndef TEST_AUDIO_SYNTH_DOSBOX_OPL_TEST_UTIL_H
#define TEST_AUDIO_SYNTH_DOSBOX_OPL_TEST_UTIL_H

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include <vector>

#include "core/types.h"
#include "test/audio/signal_measures.h"
#include "test/support/sample_hash.h"

namespace DosboxOplTest {

struct Reg {
	uint32 reg;
	uint8 val;
};

// The first operator offset of channel ch (0-8) of a register set.
inline uint32 modOffset(int ch) {
	static const uint8 kOffsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
	return kOffsets[ch];
}

// A keyed two-operator voice on channel ch: the modulator's and the carrier's bytes for registers 0x20,
// 0x40, 0x60 and 0x80 (in that order), then the feedback and connection byte.
inline std::vector<Reg> voicePatch(int ch, int fnum, int block, const uint8 (&mod)[4], const uint8 (&car)[4],
                                   uint8 feedback) {
	const uint32 m = modOffset(ch), c = m + 3;
	return {{0x20 + m, mod[0]},
	        {0x40 + m, mod[1]},
	        {0x60 + m, mod[2]},
	        {0x80 + m, mod[3]},
	        {0x20 + c, car[0]},
	        {0x40 + c, car[1]},
	        {0x60 + c, car[2]},
	        {0x80 + c, car[3]},
	        {0xC0u + ch, feedback},
	        {0xA0u + ch, (uint8)(fnum & 0xFF)},
	        {0xB0u + ch, (uint8)(0x20 | (block << 2) | (fnum >> 8))}};
}

// A pure sine on channel ch, keyed: the modulator never rises (attack rate 0), the carrier has total
// level 0, multiplier 1, an instant attack, sustain at full level with the hold bit and release rate 15.
inline std::vector<Reg> sinePatch(int ch, int fnum, int block) {
	return voicePatch(ch, fnum, block, {0x01, 0x3F, 0x00, 0x0F}, {0x21, 0x00, 0xF0, 0x0F}, 0x00);
}

// A keyed FM voice with feedback, tremolo and vibrato on both operators and a shaped envelope.
inline std::vector<Reg> fmPatch(int ch, int fnum, int block) {
	return voicePatch(ch, fnum, block, {0xE1, 0x10, 0xF2, 0x24}, {0xE2, 0x00, 0xD3, 0x15}, 0x06);
}

// Changes the value the patch writes to the register.
inline void setReg(std::vector<Reg> &patch, uint32 reg, uint8 val) {
	for (Reg &r : patch) {
		if (r.reg == reg)
			r.val = val;
	}
}

// The samples of one side (0 left, 1 right) of interleaved stereo.
inline std::vector<int16> channelOf(const std::vector<int16> &stereo, int side) {
	std::vector<int16> v;
	for (size_t i = side; i < stereo.size(); i += 2)
		v.push_back(stereo[i]);
	return v;
}

using AudioTest::peak;
using AudioTest::risingCrossings;

using TestSupport::fnv1a;

} // namespace DosboxOplTest

#endif
