// ADPCM decoders over arbitrary bytes. Byte 0 picks the variant (low three bits) and the channel count
// (bit 3), bytes 1 and 2 the block alignment, byte 3 the read size; the rest is the data. The whole data
// is decoded in chunks, then again after a rewind, and both passes must agree.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "audio/decoders/adpcm.h"
#include "core/endian.h"
#include "core/memstream.h"
#include "fuzz/fuzz_check.h"

namespace {

std::vector<int16> decodeAll(Audio::AudioStream *s, int chunk) {
	std::vector<int16> out;
	int16 buffer[512];
	for (int rounds = 0; rounds < 100000; ++rounds) {
		const int n = s->readBuffer(buffer, chunk);
		FUZZ_CHECK(n >= 0 && n <= chunk);
		out.insert(out.end(), buffer, buffer + n);
		if (n == 0 || (n < chunk && s->endOfData()))
			break;
	}
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4)
		return 0;
	const Audio::typesADPCM type = (Audio::typesADPCM)(data[0] & 7);
	int channels = (data[0] & 8) ? 2 : 1;
	const uint32 blockAlign = READ_LE_UINT16(data + 1);
	const int chunk = 2 + data[3] % 255;
	// The configurations the decoders refuse as fatal are not data faults.
	const bool tinsel =
	    type == Audio::kTinsel4ADPCM || type == Audio::kTinsel6ADPCM || type == Audio::kTinsel8ADPCM;
	if (tinsel)
		channels = 1;
	if (blockAlign == 0 && (tinsel || type == Audio::kMSImaADPCM || type == Audio::kMSADPCM))
		return 0;

	Common::MemoryReadStream *source = new Common::MemoryReadStream(data, (uint32)size);
	source->seek(4);
	// The size may promise more than there is.
	const uint32 dataSize = (data[0] & 0x80) ? 0xFFFFFFFFu : (uint32)(size - 4);
	Audio::RewindableAudioStream *s =
	    Audio::makeADPCMStream(source, DisposeAfterUse::YES, dataSize, type, 11025, channels, blockAlign);
	if (!s)
		return 0;
	const std::vector<int16> first = decodeAll(s, chunk);
	FUZZ_CHECK(s->endOfData());
	s->rewind();
	const std::vector<int16> second = decodeAll(s, 512);
	FUZZ_CHECK(first == second);
	delete s;
	return 0;
}
