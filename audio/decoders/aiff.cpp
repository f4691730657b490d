// AIFF loader: the FORM header, the walk over the chunks to "COMM" and "SSND", and the memory stream
// over the sample data.
#include "audio/decoders/aiff.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "core/endian-fields.h"
#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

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

namespace {

// The start of the file.
struct FormHeader {
	char form[4]; // "FORM"
	Common::BE32 size;
	char type[4]; // "AIFF"
};
static_assert(sizeof(FormHeader) == 12, "AIFF form header size");

// Chunks: id (4), length N (4), N bytes of body; no pad byte after an odd N.
struct ChunkHeader {
	char id[4];
	Common::BE32 length;
};
static_assert(sizeof(ChunkHeader) == 8, "AIFF chunk header size");

// The "COMM" body up to its rate, a 10-byte extended number.
struct CommonChunk {
	Common::BE16 channels;
	Common::BE32 sampleFrames;
	Common::BE16 bitsPerSample;
};
static_assert(sizeof(CommonChunk) == 8, "AIFF COMM chunk size");

// The "SSND" body before its samples.
struct SoundDataChunk {
	Common::BE32 offset;
	Common::BE32 blockSize;
};
static_assert(sizeof(SoundDataChunk) == 8, "AIFF SSND chunk size");

// What the chunk walk found.
struct AiffInfo {
	bool foundCOMM = false, foundSSND = false;
	uint16 numChannels = 0, bitsPerSample = 0;
	uint32 numSampleFrames = 0, offset = 0, blockSize = 0;
	int64 dataStart = 0;
};

// Reads into the zeroed record; a short read leaves its end at zero.
template <typename Record> void readRecord(Common::SeekableReadStream &stream, Record &record) {
	memset(&record, 0, sizeof(record));
	stream.read(&record, sizeof(record));
}

// Walks the chunks to "COMM" and "SSND". Every step moves past at least a chunk header, and the walk
// ends when the next header would not fit in the stream, so no length can make it loop or leave it.
AiffInfo walkChunks(Common::SeekableReadStream &stream, int &size, int &rate) {
	const int64 streamSize = stream.size();
	AiffInfo info;
	while (!(info.foundCOMM && info.foundSSND) && !stream.err() && !stream.eos()) {
		if ((int64)stream.pos() + (int64)sizeof(ChunkHeader) > streamSize)
			break;
		ChunkHeader header;
		readRecord(stream, header);
		const int64 bodyStart = stream.pos();

		if (memcmp(header.id, "COMM", 4) == 0) {
			CommonChunk comm;
			readRecord(stream, comm);
			info.foundCOMM = true;
			info.numChannels = comm.channels;
			info.numSampleFrames = comm.sampleFrames;
			info.bitsPerSample = comm.bitsPerSample;
			rate = readExtended(stream);
			// As the header states it; checked and clamped once the walk is done.
			size = (int)(info.numChannels * info.numSampleFrames * (uint32)(info.bitsPerSample / 8));
		} else if (memcmp(header.id, "SSND", 4) == 0) {
			SoundDataChunk ssnd;
			readRecord(stream, ssnd);
			info.foundSSND = true;
			info.offset = ssnd.offset;
			info.blockSize = ssnd.blockSize;
			info.dataStart = stream.pos();
		}

		const int64 next = bodyStart + header.length;
		if (next > streamSize || !stream.seek((int32)next, SEEK_SET))
			break;
	}
	return info;
}

// False, with a warning, for what the loader cannot play.
bool checkInfo(const AiffInfo &info) {
	if (!info.foundCOMM) {
		warning("loadAIFFFromStream: Cound not find 'COMM' chunk");
		return false;
	}
	if (!info.foundSSND) {
		warning("loadAIFFFromStream: Cound not find 'SSND' chunk");
		return false;
	}
	if (info.numChannels < 1 || info.numChannels > 2) {
		warning("loadAIFFFromStream: Only 1 or 2 channels are supported, not %d", info.numChannels);
		return false;
	}
	if (info.bitsPerSample != 8 && info.bitsPerSample != 16) {
		warning("loadAIFFFromStream: Only 8 or 16 bits per sample are supported, not %d", info.bitsPerSample);
		return false;
	}
	if (info.offset != 0 || info.blockSize != 0) {
		warning("loadAIFFFromStream: Block-aligned data is not supported");
		return false;
	}
	return true;
}

} // namespace

bool loadAIFFFromStream(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags) {
	FormHeader form;
	readRecord(stream, form);
	if (memcmp(form.form, "FORM", 4) != 0) {
		warning("loadAIFFFromStream: No 'FORM' header");
		return false;
	}
	// The form size is not needed: the chunk walk is bounded by the stream.
	if (memcmp(form.type, "AIFF", 4) != 0) {
		warning("loadAIFFFromStream: No 'AIFF' header");
		return false;
	}

	const AiffInfo info = walkChunks(stream, size, rate);
	if (!checkInfo(info))
		return false;
	const uint64 declared = (uint64)info.numChannels * info.numSampleFrames * (info.bitsPerSample / 8);
	if (declared > 0x7FFFFFFF) {
		warning("loadAIFFFromStream: sample data of %u frames is too large", info.numSampleFrames);
		return false;
	}
	// A header that promises more than the stream holds is cut to what is there.
	const int64 streamSize = stream.size();
	const int64 held = streamSize > info.dataStart ? streamSize - info.dataStart : 0;
	size = (int)((int64)declared < held ? (int64)declared : held);

	flags = 0;
	if (info.bitsPerSample == 16)
		flags |= kRaw16Bits;
	if (info.numChannels == 2)
		flags |= kRawStereo;

	if (!stream.seek((int32)info.dataStart, SEEK_SET)) {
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
