// Amiga 8SVX sounds: the voice header, the loader that collects header and sample body from the IFF
// container, and the factory that plays the signed 8-bit samples, optionally looping.
#ifndef AUDIO_DECODERS_IFF_SOUND_H
#define AUDIO_DECODERS_IFF_SOUND_H

#include "core/types.h"

namespace Common {
class ReadStream;
struct IFFChunk;
} // namespace Common

namespace Audio {

class AudioStream;

// Chunk ids of 8SVX sounds: the big-endian values of their four characters.
const uint32 kIdVHDR = 0x56484452; // "VHDR"
const uint32 kIdBODY = 0x424F4459; // "BODY"

// The "VHDR" chunk: 20 bytes, big-endian, in this order. A new header is all zero.
struct Voice8Header {
	uint32 oneShotHiSamples;  // samples of the part played once
	uint32 repeatHiSamples;   // samples of the repeated part
	uint32 samplesPerHiCycle; // not used
	uint16 samplesPerSec;     // the sample rate
	byte ctOctave;            // not used
	byte sCompression;        // 0 none, 1 Fibonacci-delta (refused)
	uint32 volume;            // not used

	Voice8Header()
	    : oneShotHiSamples(0), repeatHiSamples(0), samplesPerHiCycle(0), samplesPerSec(0), ctOctave(0),
	      sCompression(0), volume(0) {}

	// Reads the seven fields in order.
	void load(Common::ReadStream &stream);
};

// Collects the voice header and the sample body of one 8SVX file. The sample memory (from malloc) is
// not freed here: the stream made from it takes it over.
class A8SVXLoader {
public:
	Voice8Header _header;
	byte *_data;      // the body's samples; null until a "BODY" chunk is read
	uint32 _dataSize; // bytes at _data

	A8SVXLoader() : _data(nullptr), _dataSize(0) {}

	// Walks the IFF file at the stream's position up to its "BODY" chunk.
	void load(Common::ReadStream &input);
	// Takes the chunks the sound needs; true (stop the walk) once the body is read.
	bool callback(Common::IFFChunk &chunk);
	// Reads the body of _dataSize bytes from the chunk's stream, as much of it as the file holds, and
	// leaves in _dataSize what arrived. A compressed body is fatal; a body of an unknown coding becomes
	// silence of the same length.
	void loadData(Common::ReadStream *stream);
};

// The sound of the 8SVX file at the stream's position, which stays the caller's. With loop the part
// from sample 0 to the end of the repeated part plays again without end. Null with a warning when the
// header gives no usable rate (also when the file has no "VHDR"); a file without a body gives an empty
// stream.
AudioStream *make8SVXStream(Common::ReadStream &input, bool loop);

} // End of namespace Audio

#endif
