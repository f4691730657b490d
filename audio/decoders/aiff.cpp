// AIFF loader: the FORM header, the walk over the chunks to "COMM" and "SSND", and the memory stream
// over the sample data.
#include "audio/decoders/aiff.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "core/endian.h"
#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

// Reads four bytes and tells whether they are tag; a short read never matches.
bool readTag(Common::SeekableReadStream &stream, const char *tag) {
	char buf[4];
	return stream.read(buf, 4) == 4 && memcmp(buf, tag, 4) == 0;
}

} // namespace

int readExtended(Common::SeekableReadStream &stream) {
	// 0  1  sign and high exponent bits (unused)
	// 1  1  low exponent byte
	// 2  8  mantissa, integer bit first; only its top 32 bits matter for a rate
	byte buf[10];
	memset(buf, 0, sizeof(buf));
	stream.read(buf, 10);

	uint32 mantissa = READ_BE_UINT32(buf + 2);
	const byte shifts = (byte)(30 - buf[1]); // wraps modulo 256
	uint32 last = 0;
	for (uint i = 0; i < shifts; ++i) {
		last = mantissa;
		mantissa >>= 1;
	}
	// The last bit shifted out rounds up.
	if (last & 1)
		++mantissa;
	return (int)mantissa;
}

bool loadAIFFFromStream(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags) {
	if (!readTag(stream, "FORM")) {
		warning("loadAIFFFromStream: No 'FORM' header");
		return false;
	}
	stream.readUint32BE(); // the form size is not needed: the chunk walk is bounded by the stream
	if (!readTag(stream, "AIFF")) {
		warning("loadAIFFFromStream: No 'AIFF' header");
		return false;
	}

	// Chunks: id (4), length N (4), N bytes of body; no pad byte after an odd N.
	//   "COMM": channels (2), sample frames (4), bits per sample (2), rate (10, extended)
	//   "SSND": data offset (4), block size (4), samples
	// Every step moves past at least a chunk header, and the walk ends when the next header would not
	// fit in the stream, so no length can make it loop or leave the stream.
	const int64 streamSize = stream.size();
	bool foundCOMM = false, foundSSND = false;
	uint16 numChannels = 0, bitsPerSample = 0;
	uint32 numSampleFrames = 0, offset = 0, blockSize = 0;
	int64 dataStart = 0;

	while (!(foundCOMM && foundSSND) && !stream.err() && !stream.eos()) {
		if ((int64)stream.pos() + 8 > streamSize)
			break;
		char id[4];
		if (stream.read(id, 4) != 4)
			break;
		const uint32 length = stream.readUint32BE();
		const int64 bodyStart = stream.pos();

		if (memcmp(id, "COMM", 4) == 0) {
			foundCOMM = true;
			numChannels = stream.readUint16BE();
			numSampleFrames = stream.readUint32BE();
			bitsPerSample = stream.readUint16BE();
			rate = readExtended(stream);
			// As the header states it; checked and clamped once the walk is done.
			size = (int)(numChannels * numSampleFrames * (uint32)(bitsPerSample / 8));
		} else if (memcmp(id, "SSND", 4) == 0) {
			foundSSND = true;
			offset = stream.readUint32BE();
			blockSize = stream.readUint32BE();
			dataStart = stream.pos();
		}

		const int64 next = bodyStart + length;
		if (next > streamSize || !stream.seek((int32)next, SEEK_SET))
			break;
	}

	if (!foundCOMM) {
		warning("loadAIFFFromStream: Cound not find 'COMM' chunk");
		return false;
	}
	if (!foundSSND) {
		warning("loadAIFFFromStream: Cound not find 'SSND' chunk");
		return false;
	}
	if (numChannels < 1 || numChannels > 2) {
		warning("loadAIFFFromStream: Only 1 or 2 channels are supported, not %d", numChannels);
		return false;
	}
	if (bitsPerSample != 8 && bitsPerSample != 16) {
		warning("loadAIFFFromStream: Only 8 or 16 bits per sample are supported, not %d", bitsPerSample);
		return false;
	}
	if (offset != 0 || blockSize != 0) {
		warning("loadAIFFFromStream: Block-aligned data is not supported");
		return false;
	}

	const uint64 declared = (uint64)numChannels * numSampleFrames * (bitsPerSample / 8);
	if (declared > 0x7FFFFFFF) {
		warning("loadAIFFFromStream: sample data of %u frames is too large", numSampleFrames);
		return false;
	}
	// A header that promises more than the stream holds is cut to what is there.
	const int64 held = streamSize > dataStart ? streamSize - dataStart : 0;
	size = (int)((int64)declared < held ? (int64)declared : held);

	flags = 0;
	if (bitsPerSample == 16)
		flags |= kRaw16Bits;
	if (numChannels == 2)
		flags |= kRawStereo;

	if (!stream.seek((int32)dataStart, SEEK_SET)) {
		warning("loadAIFFFromStream: cannot seek to the sample data");
		return false;
	}
	return true;
}

SeekableAudioStream *makeAIFFStream(Common::SeekableReadStream &stream) {
	int size = 0, rate = 0;
	byte flags = 0;
	if (!loadAIFFFromStream(stream, size, rate, flags))
		return nullptr;
	if (rate < 1) {
		warning("makeAIFFStream: invalid sample rate %d", rate);
		return nullptr;
	}

	byte *data = (byte *)malloc(size > 0 ? (size_t)size : 1);
	if (!data) {
		warning("makeAIFFStream: cannot allocate %d bytes of sample data", size);
		return nullptr;
	}
	// Only what was really read is played.
	const uint32 got = stream.read(data, (uint32)size);
	return makeRawStream(data, got, rate, flags, DisposeAfterUse::YES);
}

} // End of namespace Audio
