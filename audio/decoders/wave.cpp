// WAVE loader: the RIFF header and format chunk, the walk to the data chunk, and the streams over it.
#include "audio/decoders/wave.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/adpcm.h"
#include "audio/decoders/raw.h"
#include "core/debug.h"
#include "core/disposable-ptr.h"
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

} // namespace

bool loadWAVFromStream(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags, uint16 *wavType,
                       int *blockAlign_) {
	const int32 initialPos = stream.pos();

	if (!readTag(stream, "RIFF")) {
		warning("getWavInfo: No 'RIFF' header");
		return false;
	}
	const uint32 riffLength = stream.readUint32LE();
	if (!readTag(stream, "WAVE")) {
		warning("getWavInfo: No 'WAVE' header");
		return false;
	}
	if (!readTag(stream, "fmt ")) {
		warning("getWavInfo: No 'fmt' header");
		return false;
	}
	const uint32 fmtLength = stream.readUint32LE();
	if (fmtLength < 16) {
		warning("getWavInfo: 'fmt' header is too short");
		return false;
	}

	const uint16 type = stream.readUint16LE();
	const uint16 numChannels = stream.readUint16LE();
	const uint32 samplesPerSec = stream.readUint32LE();
	const uint32 avgBytesPerSec = stream.readUint32LE();
	const uint16 blockAlign = stream.readUint16LE();
	const uint16 bitsPerSample = stream.readUint16LE();
	if (wavType)
		*wavType = type;
	if (blockAlign_)
		*blockAlign_ = blockAlign;

	if (type != kWaveFormatPCM && type != kWaveFormatMSADPCM && type != kWaveFormatMSIMAADPCM) {
		warning("getWavInfo: only PCM, MS ADPCM or IMA ADPCM data is supported (type %d)", type);
		return false;
	}

	if (type != kWaveFormatMSADPCM) {
		if (blockAlign != (uint32)numChannels * bitsPerSample / 8)
			debug(0, "getWavInfo: blockAlign is invalid");
		if ((uint64)blockAlign * samplesPerSec != avgBytesPerSec)
			debug(0, "getWavInfo: avgBytesPerSec is invalid");
	}

	rate = (int)samplesPerSec;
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

	// Walk the chunks after the format chunk up to "data". Every step moves forward by at least a chunk
	// header, and the walk ends at the RIFF length or at the end of the stream, whatever the lengths say.
	const int64 riffEnd = (int64)initialPos + riffLength + 8;
	const int64 streamSize = stream.size();
	int64 skip = (int64)fmtLength - 16;
	uint32 length = 0;
	for (;;) {
		const int64 target = (int64)stream.pos() + skip;
		if (target + 8 > streamSize || target >= riffEnd || !stream.seek((int32)target, SEEK_SET)) {
			warning("getWavInfo: Can't find 'data' chunk");
			return false;
		}
		const bool isData = readTag(stream, "data");
		length = stream.readUint32LE();
		if (isData)
			break;
		skip = length;
	}

	// A length that promises more than the stream holds is cut to what is there.
	const int64 held = streamSize - stream.pos();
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
