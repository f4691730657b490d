// What the MAME OPL emulator's register side and its renderer share: the process-wide tables (valid
// while a chip holds them) and the renderer's cache of the chip it rendered last.
#ifndef AUDIO_SYNTH_MAME_OPL_INTERN_H
#define AUDIO_SYNTH_MAME_OPL_INTERN_H

#include "audio/synth/mame-opl.h"

namespace OPL {
namespace MAME {

enum {
	kWaveLength = 2048, // entries per waveform period
	kWaveShift = 13,    // phase bits below the wave index
	kLfoShift = 23,     // tremolo and vibrato counter bits below the table index
	kOutShift = 13      // bits dropped from the output sum
};

// Linear amplitudes, 4 * EG_ENT: positive half then negative half, silent from EG_ENT - 1 in each.
extern int *g_levelTable;
// 4 waveforms x 2048 positions in g_levelTable.
extern int *g_waveTable;
// 2 * EG_ENT + 1 attenuations by egCounter >> ENV_BITS: the attack part, then the decay part.
extern int *g_envCurve;
// 2 x 512 tremolo attenuations (1 dB, 4.8 dB) and vibrato factors in 1/256 (7 and 14 cents).
extern int *g_amTable;
extern int *g_vibTable;

// The output sum and the carrier phase input of the channel being rendered; channels point their
// modOutput and carOutput here.
extern int32 g_outSum;
extern int32 g_phaseIn;

// Forgets the chip the renderer rendered last.
void clearRenderCache();

} // End of namespace MAME
} // End of namespace OPL

#endif
