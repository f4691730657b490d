// The Vorbis stream: Tremor reads the source through four callbacks, and decoded samples pass through
// one fixed buffer that is refilled whole when it runs empty.
#include "audio/decoders/vorbis.h"

#include <stdint.h>
#include <string.h>
#include <tremor/ivorbisfile.h>

#include "audio/audiostream.h"
#include "core/disposable-ptr.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Audio {

namespace {

// Tremor's data source is the Common::SeekableReadStream.

size_t vorbisReadCallback(void *ptr, size_t size, size_t nmemb, void *datasource) {
	Common::SeekableReadStream *stream = (Common::SeekableReadStream *)datasource;
	if (size == 0 || nmemb == 0)
		return 0;
	// One request of at most 2^31 bytes; Tremor asks for a few kilobytes at a time.
	size_t bytes = nmemb > (size_t)0x7FFFFFFF / size ? (size_t)0x7FFFFFFF : size * nmemb;
	return stream->read(ptr, (uint32)bytes) / size;
}

// 0 on success; -1 when the stream cannot go there, so that Tremor never reads from a wrong place.
int vorbisSeekCallback(void *datasource, ogg_int64_t offset, int whence) {
	Common::SeekableReadStream *stream = (Common::SeekableReadStream *)datasource;
	if (offset < INT32_MIN || offset > INT32_MAX)
		return -1;
	if (!stream->seek((int32)offset, whence))
		return -1;
	return 0;
}

// The stream lives as the dispose flag says.
int vorbisCloseCallback(void *) {
	return 0;
}

long vorbisTellCallback(void *datasource) {
	Common::SeekableReadStream *stream = (Common::SeekableReadStream *)datasource;
	return stream->pos();
}

const ov_callbacks vorbisStreamCallbacks = {vorbisReadCallback, vorbisSeekCallback, vorbisCloseCallback,
                                            vorbisTellCallback};

class VorbisStream : public SeekableAudioStream {
public:
	// Opens the file and decodes the first buffer; a file that does not open leaves the stream at its end.
	VorbisStream(Common::SeekableReadStream *inStream, DisposeAfterUse::Flag dispose);
	~VorbisStream() override;

	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _isStereo; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return _pos >= _bufferEnd; }

	// Goes to the sample frame of the time and refills from there; false (and at the end) when Tremor
	// cannot seek there.
	bool seek(const Timestamp &where) override;
	using SeekableAudioStream::seek;
	Timestamp getLength() const override { return _length; }

private:
	enum { kBufferSamples = 4096 };

	// Decodes up to a whole buffer; false (and at the end) on a decoding error. At the end of the data it
	// succeeds with an empty buffer.
	bool refill();

	Common::DisposablePtr<Common::SeekableReadStream> _inStream;
	bool _isStereo;
	int32 _rate;
	Timestamp _length;
	OggVorbis_File _ovFile;
	bool _opened; // _ovFile holds an open file
	int16 _buffer[kBufferSamples];
	const int16 *_bufferEnd; // behind the valid samples
	const int16 *_pos;       // next sample to hand out
};

VorbisStream::VorbisStream(Common::SeekableReadStream *inStream, DisposeAfterUse::Flag dispose)
    : _inStream(inStream, dispose), _isStereo(false), _rate(0), _length(0, 1000), _opened(false),
      _bufferEnd(_buffer + kBufferSamples), _pos(_buffer + kBufferSamples) {
	memset(&_ovFile, 0, sizeof(_ovFile));
	const int res = ov_open_callbacks(inStream, &_ovFile, nullptr, 0, vorbisStreamCallbacks);
	if (res < 0) {
		warning("Could not create Vorbis stream (%d)", res);
		_pos = _bufferEnd;
		return;
	}
	_opened = true;

	if (refill()) {
		const vorbis_info *info = ov_info(&_ovFile, -1);
		_isStereo = info && info->channels >= 2;
		_rate = info ? (int32)info->rate : 0;
		const ogg_int64_t total = ov_time_total(&_ovFile, -1); // milliseconds; negative on failure
		_length = Timestamp(total > 0 ? (uint32)total : 0, (uint32)getRate());
	}
}

VorbisStream::~VorbisStream() {
	// Tremor clears a file that failed to open itself.
	if (_opened)
		ov_clear(&_ovFile);
}

bool VorbisStream::refill() {
	uint len_left = sizeof(_buffer);
	char *read_pos = (char *)_buffer;

	while (len_left > 0) {
		const long result = ov_read(&_ovFile, read_pos, (int)len_left, nullptr);
		if (result == OV_HOLE) {
			warning("Corrupted data in Vorbis file");
			continue;
		}
		if (result == 0)
			break; // the end of the data
		if (result < 0) {
			warning("Error reading from Vorbis stream (%d)", (int)result);
			_pos = _bufferEnd;
			return false;
		}
		len_left -= (uint)result;
		read_pos += result;
	}

	_pos = _buffer;
	_bufferEnd = (const int16 *)read_pos;
	return true;
}

int VorbisStream::readBuffer(int16 *buffer, const int numSamples) {
	int written = 0;
	while (written < numSamples && _pos < _bufferEnd) {
		const int n = MIN(numSamples - written, (int)(_bufferEnd - _pos));
		memcpy(buffer + written, _pos, n * sizeof(int16));
		written += n;
		_pos += n;
		if (_pos >= _bufferEnd && !refill())
			break;
	}
	return written;
}

bool VorbisStream::seek(const Timestamp &where) {
	if (!_opened) {
		_pos = _bufferEnd;
		return false;
	}
	const int32 frame = convertTimeToStreamPos(where, getRate(), false).totalNumberOfFrames();
	const int res = ov_pcm_seek(&_ovFile, (ogg_int64_t)frame);
	if (res) {
		warning("Error seeking in Vorbis stream (%d)", res);
		_pos = _bufferEnd;
		return false;
	}
	return refill();
}

} // namespace

SeekableAudioStream *makeVorbisStream(Common::SeekableReadStream *stream,
                                      DisposeAfterUse::Flag disposeAfterUse) {
	if (!stream) {
		warning("makeVorbisStream: no stream");
		return nullptr;
	}
	SeekableAudioStream *s = new VorbisStream(stream, disposeAfterUse);
	if (s->endOfData()) {
		delete s;
		return nullptr;
	}
	return s;
}

} // End of namespace Audio
