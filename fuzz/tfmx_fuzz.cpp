// Arbitrary bytes as a TFMX mdat file and a sample file (the first two bytes give the mdat's size):
// loaded, then a song, sound effects and single macros played from them for a few hundred ticks.
#include <stddef.h>
#include <stdint.h>

#include "audio/amiga/tfmx.h"
#include "core/memstream.h"
#include "fuzz/amiga_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3)
		return 0;
	AmigaFuzz::installSystem();
	size_t mdatSize = ((size_t)data[0] << 8 | data[1]) * 8;
	if (mdatSize > size - 2)
		mdatSize = size - 2;
	const uint8_t *mdat = data + 2;
	const uint8_t choice = data[2];
	for (int round = 0; round < 2; ++round) {
		Common::MemoryReadStream m(mdat, (uint32)mdatSize);
		Common::MemoryReadStream s(mdat + mdatSize, (uint32)(size - 2 - mdatSize));
		Audio::Tfmx *player = new Audio::Tfmx(250, round == 1);
		if (!player->load(m, s)) {
			delete player;
			return 0;
		}
		uint16 signals[4];
		player->setSignalPtr(signals, 4);
		player->stopWithLastPattern(round == 1);
		if (round == 0) {
			player->doSong(choice & 31, true);
			player->doSfx((uint16)(choice >> 3), true);
		} else {
			player->doMacro(choice & 0x3F, choice >> 1, 15, 0, choice);
			player->doSfx(choice);
			player->doSong(0);
		}
		AmigaFuzz::play(player, 3);
	}
	return 0;
}
