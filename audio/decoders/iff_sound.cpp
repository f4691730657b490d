// 8SVX loader: the voice header, the IFF walk to the body, and the raw (optionally looped) stream over it.
#include "audio/decoders/iff_sound.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "core/func.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "files/iff-container.h"

namespace Audio {

namespace {

// The body is read in pieces of at most this size, so a chunk size the file does not back costs no
// more memory than the file holds (plus one piece).
const uint32 kBodyPiece = 1 << 20;

} // namespace

void Voice8Header::load(Common::ReadStream &stream) {
	oneShotHiSamples = stream.readUint32BE();
	repeatHiSamples = stream.readUint32BE();
	samplesPerHiCycle = stream.readUint32BE();
	samplesPerSec = stream.readUint16BE();
	ctOctave = stream.readByte();
	sCompression = stream.readByte();
	volume = stream.readUint32BE();
}

void A8SVXLoader::load(Common::ReadStream &input) {
	Common::IFFParser parser(&input, false);
	Common::Functor1Mem<Common::IFFChunk &, bool, A8SVXLoader> cb(this, &A8SVXLoader::callback);
	parser.parse(cb);
}

bool A8SVXLoader::callback(Common::IFFChunk &chunk) {
	switch (chunk.id) {
		case kIdVHDR:
			_header.load(*chunk.stream);
			return false;
		case kIdBODY:
			_dataSize = chunk.size;
			loadData(chunk.stream);
			return true;
		default:
			return false;
	}
}

void A8SVXLoader::loadData(Common::ReadStream *stream) {
	if (_header.sCompression == 1)
		error("compressed IFF audio is not supported");

	const uint32 chunkSize = _dataSize;
	free(_data);
	_data = nullptr;
	_dataSize = 0;

	// Grow the buffer only as far as the data really arrives: what the file does not hold is never
	// played, and a size it does not back allocates nothing big.
	uint32 capacity = 0;
	while (_dataSize < chunkSize) {
		const uint32 want = MIN(chunkSize - _dataSize, kBodyPiece);
		if (capacity - _dataSize < want) {
			const uint32 newCapacity = _dataSize + want;
			byte *grown = (byte *)realloc(_data, newCapacity);
			if (!grown) {
				warning("A8SVXLoader: cannot allocate %u bytes of sample data", newCapacity);
				break;
			}
			_data = grown;
			capacity = newCapacity;
		}
		const uint32 got = stream->read(_data + _dataSize, want);
		_dataSize += got;
		if (got < want)
			break;
	}

	// A body of an unknown coding cannot be decoded: it plays as silence of its length.
	if (_header.sCompression != 0 && _data)
		memset(_data, 0, _dataSize);
}

AudioStream *make8SVXStream(Common::ReadStream &input, bool loop) {
	A8SVXLoader loader;
	loader.load(input);

	const int rate = loader._header.samplesPerSec;
	SeekableAudioStream *raw = makeRawStream(loader._data, loader._dataSize, rate, 0, DisposeAfterUse::YES);
	if (!raw)
		return nullptr;
	if (!loop)
		return raw;

	// The loop covers the one-shot and the repeated part together; it cannot reach past the samples
	// the file really holds.
	uint32 loopEnd = loader._header.oneShotHiSamples + loader._header.repeatHiSamples;
	if (loopEnd > loader._dataSize)
		loopEnd = loader._dataSize;
	if (loopEnd == 0)
		return raw;

	return new SubLoopingAudioStream(raw, 0, Timestamp(0, 0, (uint32)rate),
	                                 Timestamp(0, loopEnd, (uint32)rate), DisposeAfterUse::YES);
}

} // End of namespace Audio
