// The 30-byte instrument record that Soundtracker-family modules (Protracker, SoundFX) store for each
// sample in their header, lengths and loop points counted in 16-bit words.
#ifndef AUDIO_AMIGA_SAMPLE_RECORD_H
#define AUDIO_AMIGA_SAMPLE_RECORD_H

#include "core/endian-fields.h"

namespace Audio {

struct AmigaSampleRecord {
	char name[22]; // not terminated when all 22 are used
	Common::BE16 lengthWords;
	byte finetune;
	byte volume;
	Common::BE16 repeatStartWords;
	Common::BE16 repeatLengthWords;
};
static_assert(sizeof(AmigaSampleRecord) == 30, "sample record size");

} // End of namespace Audio

#endif
