// What the AdLib driver's source files share: the custom instrument types, the modulation clock rates
// and the constant tables.
#ifndef AUDIO_MIDI_ADLIB_INTERN_H
#define AUDIO_MIDI_ADLIB_INTERN_H

#include "core/types.h"

enum {
	kAdLibInstrumentType = 0x41444C20, // 'ADL ': a 30-byte melodic instrument
	kAdLibPercussionType = 0x41444C50, // 'ADLP': key, note and 11 register bytes of a drum

	// The modulation clock advances by step per driver tick and steps once per period.
	kTimerStepNormal = 3433,
	kTimerPeriodNormal = 16667,
	kTimerStepCompat = 473,
	kTimerPeriodCompat = 1000
};

namespace AdLibTables {

// Operator offsets of OPL channels 0-8.
extern const byte kModOperator[9];
extern const byte kCarOperator[9];
// Output loudness by level 0-63.
extern const byte kVolumeCurve[64];

// Fills the level-scaling table: entry (r, c) = r * (c + 1) / 32, column 0 = 0.
void fillLevelScale();
// The level-scaling entry; rows are clamped to 0-63 and columns to 0-31.
byte levelScale(int row, int column);
// The loudness of a level at a channel volume 0-127: the curve of the scaled level.
byte curveLevel(int level, int volume);

} // namespace AdLibTables

#endif
