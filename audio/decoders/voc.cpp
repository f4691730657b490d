// VOC loader: the file header (optionally behind a "VTLK" prefix), the block chain, and the memory
// streams over the gathered sample data.
#include "audio/decoders/voc.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "core/debug.h"
#include "core/endian.h"
#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

enum {
	kVocSoundData = 1,
	kVocSilence = 3,
	kVocRepeatStart = 6,
	kVocRepeatEnd = 7,
	kVocExtended = 8,
	kVocNewSoundData = 9
};

// Reads and drops n bytes; stops early when the stream ends.
void skipBytes(Common::ReadStream &stream, uint32 n) {
	byte scratch[256];
	while (n > 0) {
		const uint32 want = n < sizeof(scratch) ? n : (uint32)sizeof(scratch);
		if (stream.read(scratch, want) != want)
			return;
		n -= want;
	}
}

// The gathered data as the loader hands it out: null when no sample arrived (a block may have promised
// samples the stream did not hold).
byte *finish(byte *buffer, int size) {
	if (size > 0)
		return buffer;
	free(buffer);
	return nullptr;
}

// Reads the header and the block chain; the sample data of every accepted sound block, in file order.
byte *readVOCBlocks(Common::ReadStream &stream, int &size, int &rate) {
	debug(2, "loadVOCFromStream");

	byte header[26];
	byte start[8];
	bool headerRead = false;
	if (stream.read(start, 8) == 8) {
		if (memcmp(start, "VTLK", 4) == 0) {
			headerRead = stream.read(header, 26) == 26;
		} else if (memcmp(start, "Creative", 8) == 0) {
			memcpy(header, start, 8);
			headerRead = stream.read(header + 8, 18) == 18;
		}
	}
	if (!headerRead) {
		warning("loadVOCFromStream: Invalid header");
		return nullptr;
	}
	// "Creative Voice File" 0x1A, first block offset (16), version (16), check code (16)
	if (memcmp(header, "Creative Voice File", 19) != 0)
		error("loadVOCFromStream: Invalid header");
	if (header[19] != 0x1A)
		debug(3, "loadVOCFromStream: Partially invalid header");

	byte *buffer = nullptr;
	size = 0;

	// Each block: type byte (0 ends the chain), 24-bit little-endian length, body.
	for (;;) {
		const int code = stream.readByte();
		if (code == 0)
			break;
		byte lenBytes[3] = {0, 0, 0};
		stream.read(lenBytes, 3);
		int len = (int)READ_LE_UINT24(lenBytes);
		debug(2, "Block code %d, len %d", code, len);

		switch (code) {
			case kVocSoundData:
			case kVocNewSoundData: {
				// A block too short for its own fields cannot be followed any further.
				const int fixedFields = code == kVocSoundData ? 2 : 12;
				if (len < fixedFields) {
					warning("VOC sound block too short (code %d, len %d)", code, len);
					return finish(buffer, size);
				}
				int packing;
				if (code == kVocSoundData) {
					// time constant (8), packing (8), samples
					const int timeConstant = stream.readByte();
					packing = stream.readByte();
					len -= 2;
					rate = getSampleRateFromVOCRate(timeConstant);
				} else {
					// rate (32), bits (8), channels (8), packing (16), reserved (32), samples
					rate = (int)stream.readUint32LE();
					const int bits = stream.readByte();
					const int channels = stream.readByte();
					if (bits != 8 || channels != 1) {
						warning("Unsupported VOC file format (%d bits per sample, %d channels)", bits,
						        channels);
						skipBytes(stream, (uint32)(len - 6));
						break;
					}
					packing = stream.readUint16LE();
					stream.readUint32LE();
					len -= 12;
				}
				debug(9, "VOC Data Block: %d, %d, %d", rate, packing, len);
				if (packing != 0) {
					warning("VOC file packing %d unsupported", packing);
					skipBytes(stream, (uint32)len);
					break;
				}
				if (len == 0)
					break;
				if ((int64)size + len > 0x7FFFFFFF) {
					warning("loadVOCFromStream: sample data too large");
					free(buffer);
					size = 0;
					return nullptr;
				}
				byte *grown = (byte *)realloc(buffer, (size_t)size + (size_t)len);
				if (!grown) {
					warning("loadVOCFromStream: cannot allocate %d bytes of sample data", size + len);
					free(buffer);
					size = 0;
					return nullptr;
				}
				buffer = grown;
				// Only the bytes the stream really delivered count.
				size += (int)stream.read(buffer + size, (uint32)len);
				break;
			}
			case kVocSilence:
				// count (16), time constant (8)
				stream.readUint16LE();
				stream.readByte();
				break;
			case kVocRepeatStart:
				// repeat count (16)
				stream.readUint16LE();
				break;
			case kVocRepeatEnd:
				break;
			case kVocExtended:
				// time constant (16), packing (8), mode (8)
				stream.readUint16LE();
				stream.readByte();
				stream.readByte();
				break;
			default:
				warning("Unhandled code %d in VOC file (len %d)", code, len);
				return finish(buffer, size);
		}
	}
	debug(4, "VOC Data Size : %d", size);
	return finish(buffer, size);
}

} // namespace

int getSampleRateFromVOCRate(int rateCode) {
	if (rateCode == 0xA5 || rateCode == 0xA6)
		return 11025;
	if (rateCode == 0xD2 || rateCode == 0xD3)
		return 22050;
	const int64 divisor = 256 - (int64)rateCode;
	if (divisor <= 0) {
		warning("getSampleRateFromVOCRate: invalid rate code %d", rateCode);
		return 0;
	}
	return (int)(1000000 / divisor);
}

byte *loadVOCFromStream(Common::ReadStream &stream, int &size, int &rate) {
	size = 0;
	return readVOCBlocks(stream, size, rate);
}

SeekableAudioStream *makeVOCStream(Common::SeekableReadStream &stream, byte flags,
                                   DisposeAfterUse::Flag disposeAfterUse) {
	(void)disposeAfterUse; // the stream always stays the caller's
	int size = 0, rate = 0;
	byte *data = loadVOCFromStream(stream, size, rate);
	if (!data)
		return nullptr;
	return makeRawStream(data, (uint32)size, rate, flags, DisposeAfterUse::YES);
}

AudioStream *makeVOCStream(Common::SeekableReadStream &stream, byte flags, uint loopStart, uint loopEnd,
                           DisposeAfterUse::Flag disposeAfterUse) {
	(void)disposeAfterUse; // the stream always stays the caller's
	int size = 0, rate = 0;
	byte *data = loadVOCFromStream(stream, size, rate);
	if (!data)
		return nullptr;
	SeekableAudioStream *raw = makeRawStream(data, (uint32)size, rate, flags, DisposeAfterUse::YES);
	if (!raw || loopStart == loopEnd)
		return raw;

	if (loopEnd == 0)
		loopEnd = (uint)size;
	// The loop points are byte offsets into the sample data: count them at bytes per second.
	uint64 bytesPerSecond =
	    (uint64)raw->getRate() * ((flags & kRaw16Bits) ? 2 : 1) * ((flags & kRawStereo) ? 2 : 1);
	if (bytesPerSecond > Timestamp::kMaxFramerate)
		bytesPerSecond = Timestamp::kMaxFramerate;
	const Timestamp start(0, loopStart, (uint32)bytesPerSecond);
	const Timestamp end(0, loopEnd, (uint32)bytesPerSecond);
	return new SubLoopingAudioStream(raw, 0, start, end, DisposeAfterUse::YES);
}

} // End of namespace Audio
