// Arbitrary bytes as an Infogrames instruments file and song (the first two bytes give the
// instruments' size), played with a few repeats.
#include <stddef.h>
#include <stdint.h>

#include "audio/amiga/infogrames.h"
#include "core/memstream.h"
#include "fuzz/amiga_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3)
		return 0;
	AmigaFuzz::installSystem();
	size_t insSize = ((size_t)data[0] << 8) | data[1];
	if (insSize > size - 2)
		insSize = size - 2;
	Common::MemoryReadStream insStream(data + 2, (uint32)insSize);
	Audio::Infogrames::Instruments ins;
	ins.load(insStream);

	Common::MemoryReadStream song(data + 2 + insSize, (uint32)(size - 2 - insSize));
	Audio::Infogrames *player = new Audio::Infogrames(ins, true, 4000, 80);
	player->setRepeat(2);
	if (player->load(song))
		AmigaFuzz::play(player);
	else
		delete player;
	return 0;
}
