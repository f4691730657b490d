// WAVE loader: the RIFF header and format chunk, the walk to the data chunk, and the streams over it.
#include "audio/decoders/wave.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/adpcm.h"
#include "audio/decoders/raw.h"
#include "core/debug.h"
#include "core/disposable-ptr.h"
#include "core/endian-fields.h"
#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

enum { kWaveFormatPCM = 1, kWaveFormatMSADPCM = 2, kWaveFormatMSIMAADPCM = 17 };

// Reads four bytes and tells whether they are tag; a short read never matches.
bool readTag(Common::SeekableReadStream &stream, const char *tag) {
	char buf[4];
	return stream.read(buf, 4) == 4 && memcmp(buf, tag, 4) == 0;
}

// The RIFF header up to the body of the format chunk, which must come first.
struct RiffHeader {
	char riff[4]; // "RIFF"
	Common::LE32 riffLength;
	char wave[4]; // "WAVE"
	char fmt[4];  // "fmt "
	Common::LE32 fmtLength;
};
static_assert(sizeof(RiffHeader) == 20, "RIFF header size");

// The first 16 bytes of the format chunk, the part every format has.
struct FormatChunk {
	Common::LE16 type;
	Common::LE16 numChannels;
	Common::LE32 samplesPerSec;
	Common::LE32 avgBytesPerSec;
	Common::LE16 blockAlign;
	Common::LE16 bitsPerSample;
};
static_assert(sizeof(FormatChunk) == 16, "WAVE format chunk size");

bool checkRiffHeader(const RiffHeader &header) {
	if (memcmp(header.riff, "RIFF", 4) != 0) {
		warning("getWavInfo: No 'RIFF' header");
		return false;
	}
	if (memcmp(header.wave, "WAVE", 4) != 0) {
		warning("getWavInfo: No 'WAVE' header");
		return false;
	}
	if (memcmp(header.fmt, "fmt ", 4) != 0) {
		warning("getWavInfo: No 'fmt' header");
		return false;
	}
	if (header.fmtLength < 16) {
		warning("getWavInfo: 'fmt' header is too short");
		return false;
	}
	return true;
}

// The rate and raw stream flags of a format; false, with a warning, for one the loaders do not play.
bool takeFormat(const FormatChunk &format, int &rate, byte &flags) {
	const uint16 type = format.type, numChannels = format.numChannels, bitsPerSample = format.bitsPerSample;
	if (type != kWaveFormatPCM && type != kWaveFormatMSADPCM && type != kWaveFormatMSIMAADPCM) {
		warning("getWavInfo: only PCM, MS ADPCM or IMA ADPCM data is supported (type %d)", type);
		return false;
	}
	if (type != kWaveFormatMSADPCM) {
		if (format.blockAlign != (uint32)numChannels * bitsPerSample / 8)
			debug(0, "getWavInfo: blockAlign is invalid");
		if ((uint64)format.blockAlign * format.samplesPerSec != format.avgBytesPerSec)
			debug(0, "getWavInfo: avgBytesPerSec is invalid");
	}

	rate = (int)(uint32)format.samplesPerSec;
	flags = 0;
	if (bitsPerSample == 8) {
		flags |= kRawUnsigned;
	} else if (bitsPerSample == 16) {
		flags |= (kRaw16Bits | kRawLittleEndian);
	} else if (bitsPerSample == 4 && (type == kWaveFormatMSADPCM || type == kWaveFormatMSIMAADPCM)) {
		flags |= kRaw16Bits;
	} else {
		warning("getWavInfo: unsupported bitsPerSample %d", bitsPerSample);
		return false;
	}
	if (numChannels == 2) {
		flags |= kRawStereo;
	} else if (numChannels != 1) {
		warning("getWavInfo: unsupported number of channels %d", numChannels);
		return false;
	}
	return true;
}

// Walks the chunks after the format chunk up to "data" and leaves the stream at its samples; false, with
// a warning, when there is none. Every step moves forward by at least a chunk header, and the walk ends at
// riffEnd or at the end of the stream, whatever the lengths say.
bool findDataChunk(Common::SeekableReadStream &stream, int64 riffEnd, int64 skip, uint32 &length) {
	const int64 streamSize = stream.size();
	for (;;) {
		const int64 target = (int64)stream.pos() + skip;
		if (target + 8 > streamSize || target >= riffEnd || !stream.seek((int32)target, SEEK_SET)) {
			warning("getWavInfo: Can't find 'data' chunk");
			return false;
		}
		const bool isData = readTag(stream, "data");
		length = stream.readUint32LE();
		if (isData)
			return true;
		skip = length;
	}
}

} // namespace

bool loadWAVFromStream(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags, uint16 *wavType,
                       int *blockAlign_) {
	const int32 initialPos = stream.pos();
	RiffHeader header;
	memset(&header, 0, sizeof(header));
	stream.read(&header, sizeof(header));
	if (!checkRiffHeader(header))
		return false;

	FormatChunk format;
	memset(&format, 0, sizeof(format));
	stream.read(&format, sizeof(format));
	if (wavType)
		*wavType = format.type;
	if (blockAlign_)
		*blockAlign_ = format.blockAlign;
	if (!takeFormat(format, rate, flags))
		return false;

	uint32 length = 0;
	const int64 riffEnd = (int64)initialPos + header.riffLength + 8;
	if (!findDataChunk(stream, riffEnd, (int64)header.fmtLength - 16, length))
		return false;
	// A length that promises more than the stream holds is cut to what is there.
	const int64 held = (int64)stream.size() - stream.pos();
	size = (int)(length < held ? (int64)length : held);
	return true;
}

RewindableAudioStream *makeWAVStream(Common::SeekableReadStream *stream,
                                     DisposeAfterUse::Flag disposeAfterUse) {
	if (!stream) {
		warning("makeWAVStream: no stream");
		return nullptr;
	}

	Common::DisposablePtr<Common::SeekableReadStream> source(stream, disposeAfterUse);
	int size = 0, rate = 0, blockAlign = 0;
	byte flags = 0;
	uint16 type = 0;
	bool ok = loadWAVFromStream(*stream, size, rate, flags, &type, &blockAlign);
	if (ok && rate < 1) {
		warning("makeWAVStream: invalid sample rate %d", rate);
		ok = false;
	}
	if (!ok)
		return nullptr;

	const int channels = (flags & kRawStereo) ? 2 : 1;
	if (type == kWaveFormatMSIMAADPCM)
		return makeADPCMStream(source.release(), disposeAfterUse, (uint32)size, kMSImaADPCM, rate, channels,
		                       (uint32)blockAlign);
	if (type == kWaveFormatMSADPCM)
		return makeADPCMStream(source.release(), disposeAfterUse, (uint32)size, kMSADPCM, rate, channels,
		                       (uint32)blockAlign);

	byte *data = (byte *)malloc(size > 0 ? (size_t)size : 1);
	if (!data) {
		warning("makeWAVStream: cannot allocate %d bytes of sample data", size);
		return nullptr;
	}
	// Only what was really read is played.
	const uint32 got = stream->read(data, (uint32)size);
	source.reset();
	return makeRawStream(data, got, rate, flags, DisposeAfterUse::YES);
}

} // End of namespace Audio
