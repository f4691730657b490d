// Raw PCM streams over arbitrary bytes. Byte 0 holds the raw format flags, byte 1 the rate and the
// form (memory, blocks of a read stream, or a looped window); the rest is both the sample data and the
// script of reads, seeks and rewinds run on the stream.
#include <stddef.h>
#include <stdint.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "core/memstream.h"
#include "fuzz/fuzz_check.h"

namespace {

// Runs the script on the stream: every operation must stay within the stream's data.
void exercise(Audio::AudioStream *s, Audio::SeekableAudioStream *seekable, const uint8_t *script,
              size_t size) {
	int16 buffer[2048];
	for (size_t i = 0; i + 1 < size && i < 256; i += 2) {
		const uint8_t op = script[i] & 3;
		const uint8_t arg = script[i + 1];
		if (op == 0 || !seekable) {
			const int n = s->readBuffer(buffer, arg * 8);
			FUZZ_CHECK(n >= 0 && n <= arg * 8);
		} else if (op == 1) {
			seekable->seek((uint32)arg * 13);
		} else if (op == 2) {
			seekable->seek(seekable->getLength().addFrames((int)arg - 128));
		} else {
			seekable->rewind();
		}
		s->endOfData();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2)
		return 0;
	const byte flags = data[0];
	const int rate = 1 + (data[1] & 0x3F) * 700;
	const int form = data[1] >> 6;
	const uint8_t *body = data + 2;
	const size_t bodySize = size - 2;

	if (form == 0) {
		Audio::SeekableAudioStream *s =
		    Audio::makeRawStream(body, (uint32)bodySize, rate, flags, DisposeAfterUse::NO);
		exercise(s, s, body, bodySize);
		delete s;
		return 0;
	}

	// Blocks whose offsets and lengths come from the data itself, in or out of range.
	Audio::RawStreamBlockList blocks;
	for (size_t i = 0; i + 3 < bodySize && i < 24; i += 4) {
		Audio::RawStreamBlock block;
		block.offset = (int32)(int8_t)body[i] * 64 + body[i + 1];
		block.length = (int32)(int8_t)body[i + 2] * 128 + body[i + 3];
		blocks.push_back(block);
	}
	Common::MemoryReadStream *source = new Common::MemoryReadStream(body, (uint32)bodySize);
	Audio::SeekableAudioStream *s = Audio::makeRawStream(source, blocks, rate, flags, DisposeAfterUse::YES);
	if (!s)
		return 0;
	if (form == 1) {
		exercise(s, s, body, bodySize);
		delete s;
		return 0;
	}

	// A looped window of the stream; the start and end may lie anywhere.
	const uint32 startMs = bodySize > 0 ? body[0] * 3u : 0;
	const uint32 endMs = bodySize > 1 ? body[1] * 5u : 0;
	if (form == 2) {
		Audio::AudioStream *looped = Audio::makeLoopingAudioStream(s, Audio::Timestamp(startMs, 1000),
		                                                           Audio::Timestamp(endMs, 1000), 3);
		if (looped)
			exercise(looped, nullptr, body, bodySize);
		delete looped;
	} else {
		Audio::SubLoopingAudioStream looped(s, 4, Audio::Timestamp(startMs, 1000),
		                                    Audio::Timestamp(endMs, 1000));
		exercise(&looped, nullptr, body, bodySize);
	}
	return 0;
}
