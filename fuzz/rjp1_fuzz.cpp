// Arbitrary bytes as an RJP1 song and instruments file (the first two bytes give the song's size),
// played as every kind of start: sub-songs and effect patterns.
#include <stddef.h>
#include <stdint.h>

#include "audio/amiga/rjp1.h"
#include "core/memstream.h"
#include "fuzz/amiga_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3)
		return 0;
	AmigaFuzz::installSystem();
	size_t songSize = ((size_t)data[0] << 8) | data[1];
	if (songSize > size - 2)
		songSize = size - 2;
	const uint8_t *song = data + 2;
	const int starts[] = {1, 2, 0, -1, -2, -200};
	for (int num : starts) {
		Common::MemoryReadStream s(song, (uint32)songSize);
		Common::MemoryReadStream i(song + songSize, (uint32)(size - 2 - songSize));
		AmigaFuzz::play(Audio::makeRjp1Stream(&s, &i, num, 4000, num & 1));
	}
	return 0;
}
