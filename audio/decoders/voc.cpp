// VOC loader: the file header (optionally behind a "VTLK" prefix), the block chain, and the memory
// streams over the gathered sample data.
#include "audio/decoders/voc.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "core/debug.h"
#include "core/endian-fields.h"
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

// "Creative Voice File" 0x1A, first block offset, version, check code.
struct VocHeader {
	char description[19];
	byte eofMark;
	Common::LE16 firstBlockOffset;
	Common::LE16 version;
	Common::LE16 checkCode;
};
static_assert(sizeof(VocHeader) == 26, "VOC header size");

// The fixed fields of a new-style sound block (type 9) in front of its samples.
struct NewSoundFields {
	Common::LE32 rate;
	byte bits;
	byte channels;
	Common::LE16 packing;
	byte reserved[4];
};
static_assert(sizeof(NewSoundFields) == 12, "VOC sound block fields size");

// How a block leaves the chain: read on, end it with the data so far, or fail with no data.
enum BlockEnd { kNextBlock, kChainEnds, kLoadFails };

// Reads the file header, alone or behind a "VTLK" prefix; false (with a warning) when there is none. A
// prefix before something else is fatal.
bool readVocHeader(Common::ReadStream &stream) {
	VocHeader header;
	byte start[8];
	bool headerRead = false;
	if (stream.read(start, 8) == 8) {
		if (memcmp(start, "VTLK", 4) == 0) {
			headerRead = stream.read(&header, sizeof(header)) == sizeof(header);
		} else if (memcmp(start, "Creative", 8) == 0) {
			memcpy(&header, start, 8);
			headerRead = stream.read((byte *)&header + 8, sizeof(header) - 8) == sizeof(header) - 8;
		}
	}
	if (!headerRead) {
		warning("loadVOCFromStream: Invalid header");
		return false;
	}
	if (memcmp(header.description, "Creative Voice File", 19) != 0)
		error("loadVOCFromStream: Invalid header");
	if (header.eofMark != 0x1A)
		debug(3, "loadVOCFromStream: Partially invalid header");
	return true;
}

// Appends len bytes of samples to the buffer; false (the buffer freed) when they do not fit.
bool appendSamples(Common::ReadStream &stream, int len, byte *&buffer, int &size) {
	if ((int64)size + len > 0x7FFFFFFF) {
		warning("loadVOCFromStream: sample data too large");
	} else if (byte *grown = (byte *)realloc(buffer, (size_t)size + (size_t)len)) {
		buffer = grown;
		// Only the bytes the stream really delivered count.
		size += (int)stream.read(buffer + size, (uint32)len);
		return true;
	} else {
		warning("loadVOCFromStream: cannot allocate %d bytes of sample data", size + len);
	}
	free(buffer);
	buffer = nullptr;
	size = 0;
	return false;
}

// A sound block of either type (code) whose body holds len bytes.
BlockEnd readSoundBlock(Common::ReadStream &stream, int code, int len, byte *&buffer, int &size, int &rate) {
	// A block too short for its own fields cannot be followed any further.
	const int fixedFields = code == kVocSoundData ? 2 : (int)sizeof(NewSoundFields);
	if (len < fixedFields) {
		warning("VOC sound block too short (code %d, len %d)", code, len);
		return kChainEnds;
	}
	int packing;
	if (code == kVocSoundData) {
		// time constant (8), packing (8), samples
		const int timeConstant = stream.readByte();
		packing = stream.readByte();
		rate = getSampleRateFromVOCRate(timeConstant);
	} else {
		NewSoundFields fields;
		memset(&fields, 0, sizeof(fields));
		stream.read(&fields, sizeof(fields));
		rate = (int)(uint32)fields.rate;
		if (fields.bits != 8 || fields.channels != 1) {
			warning("Unsupported VOC file format (%d bits per sample, %d channels)", fields.bits,
			        fields.channels);
			skipBytes(stream, (uint32)(len - fixedFields));
			return kNextBlock;
		}
		packing = fields.packing;
	}
	len -= fixedFields;
	debug(9, "VOC Data Block: %d, %d, %d", rate, packing, len);
	if (packing != 0) {
		warning("VOC file packing %d unsupported", packing);
		skipBytes(stream, (uint32)len);
		return kNextBlock;
	}
	if (len == 0)
		return kNextBlock;
	return appendSamples(stream, len, buffer, size) ? kNextBlock : kLoadFails;
}

// Reads the header and the block chain; the sample data of every accepted sound block, in file order.
byte *readVOCBlocks(Common::ReadStream &stream, int &size, int &rate) {
	debug(2, "loadVOCFromStream");
	if (!readVocHeader(stream))
		return nullptr;

	byte *buffer = nullptr;
	size = 0;
	// Each block: type byte (0 ends the chain), 24-bit little-endian length, body.
	for (;;) {
		const int code = stream.readByte();
		if (code == 0)
			break;
		byte lenBytes[3] = {0, 0, 0};
		stream.read(lenBytes, 3);
		const int len = (int)READ_LE_UINT24(lenBytes);
		debug(2, "Block code %d, len %d", code, len);

		BlockEnd end = kNextBlock;
		switch (code) {
			case kVocSoundData:
			case kVocNewSoundData:
				end = readSoundBlock(stream, code, len, buffer, size, rate);
				break;
			case kVocSilence:
				// count (16), time constant (8)
				skipBytes(stream, 3);
				break;
			case kVocRepeatStart:
				// repeat count (16)
				skipBytes(stream, 2);
				break;
			case kVocRepeatEnd:
				break;
			case kVocExtended:
				// time constant (16), packing (8), mode (8)
				skipBytes(stream, 4);
				break;
			default:
				warning("Unhandled code %d in VOC file (len %d)", code, len);
				end = kChainEnds;
				break;
		}
		if (end == kLoadFails)
			return nullptr;
		if (end == kChainEnds)
			break;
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

namespace {

// The raw stream over the whole sample data, or null; size is the data's length in bytes.
SeekableAudioStream *makeRawVOCStream(Common::SeekableReadStream &stream, byte flags, int &size) {
	int rate = 0;
	byte *data = loadVOCFromStream(stream, size, rate);
	if (!data)
		return nullptr;
	return makeRawStream(data, (uint32)size, rate, flags, DisposeAfterUse::YES);
}

} // namespace

SeekableAudioStream *makeVOCStream(Common::SeekableReadStream &stream, byte flags,
                                   DisposeAfterUse::Flag disposeAfterUse) {
	(void)disposeAfterUse; // the stream always stays the caller's
	int size = 0;
	return makeRawVOCStream(stream, flags, size);
}

AudioStream *makeVOCStream(Common::SeekableReadStream &stream, byte flags, uint loopStart, uint loopEnd,
                           DisposeAfterUse::Flag disposeAfterUse) {
	(void)disposeAfterUse; // the stream always stays the caller's
	int size = 0;
	SeekableAudioStream *raw = makeRawVOCStream(stream, flags, size);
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
