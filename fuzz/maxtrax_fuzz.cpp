// Arbitrary bytes as a MaxTrax file: loaded whole, then scores and samples apart, every score played
// (looping), with sound effects over it.
#include <stddef.h>
#include <stdint.h>

#include "audio/amiga/maxtrax.h"
#include "core/memstream.h"
#include "fuzz/amiga_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	AmigaFuzz::installSystem();
	for (int round = 0; round < 3; ++round) {
		Audio::MaxTrax *player = new Audio::MaxTrax(4000, round & 1, 50, 4);
		Common::MemoryReadStream stream(data, (uint32)size);
		bool loaded;
		if (round < 2) {
			loaded = player->load(stream);
		} else {
			Common::MemoryReadStream again(data, (uint32)size);
			loaded = player->load(stream, true, false) && player->load(again, false, true);
		}
		if (!loaded) {
			delete player;
			continue;
		}
		player->playSong(round, round != 1);
		player->advanceSong(round);
		for (int i = 0; i < 3; ++i)
			player->playNote((byte)(size * (i + 3)), (byte)i, 300, 100, i & 1);
		AmigaFuzz::play(player);
	}
	return 0;
}
