// The MP3 stream: libmad's stream, frame and synthesis objects over a fixed input buffer refilled from
// the source, a header scan for the length and for seeking, and the conversion of libmad's fixed-point
// samples to 16 bits.
#include "audio/decoders/mp3.h"

#include <mad.h>
#include <string.h>

#include "audio/audiostream.h"
#include "core/debug.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Audio {

namespace {

static_assert(MAD_F_FRACBITS == 28, "libmad must use its default fixed-point format");

// libmad's fixed-point sample (1.0 = 2^28) as a 16-bit sample, rounded to the nearest step, clipped.
// Samples of damaged frames can lie anywhere in the 32-bit range, hence the wide sum.
inline int16 madFixedToInt16(mad_fixed_t sample) {
	int64 s = (int64)sample + (1 << 12); // half of the step the shift drops
	if (s >= (1 << 28))
		s = (1 << 28) - 1;
	else if (s < -(1 << 28))
		s = -(1 << 28);
	return (int16)(s >> 13);
}

class MP3Stream : public SeekableAudioStream {
public:
	// Scans the whole data for its length, then decodes the first frame.
	MP3Stream(Common::SeekableReadStream *inStream, DisposeAfterUse::Flag dispose);
	~MP3Stream() override;

	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return MAD_NCHANNELS(&_frame.header) == 2; }
	int getRate() const override { return (int)_frame.header.samplerate; }
	bool endOfData() const override { return _state == kStateEOS; }

	// Restarts the header scan from the start when the time lies behind the frames passed; output
	// resumes at the start of the frame that holds the time, with the samples a decode of the whole
	// data gives there.
	bool seek(const Timestamp &where) override;
	using SeekableAudioStream::seek;
	Timestamp getLength() const override { return _length; }

private:
	enum State {
		kStateInit = 0, // libmad's objects not set up
		kStateReady = 1,
		kStateEOS = 2
	};

	// The input buffer; MAD_BUFFER_GUARD zero bytes follow the data once the source has ended, so that
	// libmad can decode the last frame too.
	enum { kBufferSize = 5 * 8192 };

	// A Layer III frame takes up to 511 bytes of its data from the frames before it (the bit
	// reservoir), and its first samples overlap those of the frame before it. After a seek, decoding
	// restarts at least kPrerollFrames frames and kPrerollBytes bytes before the frame sought, so that
	// the frames right before it, and so the frame itself, decode as in a decode from the start. The
	// start positions of the last kFrameHistory frames passed are kept for that.
	enum { kPrerollFrames = 3, kPrerollBytes = 2048, kFrameHistory = 32 };

	// Moves the unconsumed tail of the buffer to its start and reads more behind it.
	void readMP3Data();
	// Passes one frame by its header alone, counting its duration.
	void readHeader();
	// Sets libmad up afresh at the start of the data, or at the frame starting at start.
	void initStream(int32 start = 0);
	// Finishes libmad's objects.
	void deinitStream();
	// Decodes the next frame into PCM.
	void decodeMP3Data();
	// Notes the frame libmad has just read as passed, for the restarts of seeks.
	void notePassedFrame();
	// Decodes the frame whose header the scan read last as a decode from the start would, by
	// decoding (and dropping) enough frames before it first.
	void decodeSoughtFrame();

	Common::SeekableReadStream *_inStream;
	DisposeAfterUse::Flag _disposeAfterUse;
	uint _posInFrame;   // next sample (per channel) of the decoded frame
	bool _rightPending; // the left sample at _posInFrame was handed out, its right one not yet
	bool _inputEnded;   // the source's last bytes (and the guard) are in the buffer
	State _state;
	Timestamp _length;
	mad_timer_t _totalTime;         // end time of the last frame passed
	int32 _bufPos;                  // source position of the first byte of the buffer
	uint32 _framesPassed;           // frames passed since the start of the data
	int32 _framePos[kFrameHistory]; // source positions of the last frames passed, by number modulo the size

	mad_stream _stream;
	mad_frame _frame;
	mad_synth _synth;

	byte _buf[kBufferSize + MAD_BUFFER_GUARD];
};

MP3Stream::MP3Stream(Common::SeekableReadStream *inStream, DisposeAfterUse::Flag dispose)
    : _inStream(inStream), _disposeAfterUse(dispose), _posInFrame(0), _rightPending(false),
      _inputEnded(false), _state(kStateInit), _length(0, 1000), _totalTime(mad_timer_zero), _bufPos(0),
      _framesPassed(0) {
	memset(&_stream, 0, sizeof(_stream));
	memset(&_frame, 0, sizeof(_frame));
	memset(&_synth, 0, sizeof(_synth));

	// Count the duration of every frame once.
	initStream();
	while (_state != kStateEOS)
		readHeader();
	_length = Timestamp((uint32)mad_timer_count(_totalTime, MAD_UNITS_MILLISECONDS), (uint32)getRate());
	deinitStream();

	// Start over and decode the first frame.
	_state = kStateInit;
	decodeMP3Data();
}

MP3Stream::~MP3Stream() {
	deinitStream();
	if (_disposeAfterUse == DisposeAfterUse::YES)
		delete _inStream;
}

void MP3Stream::readMP3Data() {
	if (_inputEnded || _inStream->eos()) {
		_state = kStateEOS;
		return;
	}

	uint32 remaining = 0;
	if (_stream.next_frame) {
		remaining = (uint32)(_stream.bufend - _stream.next_frame);
		memmove(_buf, _stream.next_frame, remaining);
	}

	const uint32 got =
	    remaining < kBufferSize ? _inStream->read(_buf + remaining, kBufferSize - remaining) : 0;
	_bufPos = _inStream->pos() - (int32)(remaining + got);
	if (_inStream->eos() || _inStream->err()) {
		// The last frame needs MAD_BUFFER_GUARD bytes behind it before libmad decodes it.
		memset(_buf + remaining + got, 0, MAD_BUFFER_GUARD);
		_inputEnded = true;
		mad_stream_buffer(&_stream, _buf, remaining + got + MAD_BUFFER_GUARD);
		_stream.error = MAD_ERROR_NONE;
		return;
	}
	if (got == 0) {
		_state = kStateEOS;
		return;
	}
	mad_stream_buffer(&_stream, _buf, remaining + got);
	_stream.error = MAD_ERROR_NONE;
}

void MP3Stream::initStream(int32 start) {
	if (_state != kStateInit)
		deinitStream();

	mad_stream_init(&_stream);
	mad_frame_init(&_frame);
	mad_synth_init(&_synth);

	_inStream->seek(start, SEEK_SET);
	_totalTime = mad_timer_zero;
	_framesPassed = 0;
	_posInFrame = 0;
	_rightPending = false;
	_inputEnded = false;
	_state = kStateReady;
	readMP3Data();
}

void MP3Stream::deinitStream() {
	if (_state == kStateInit)
		return;
	mad_synth_finish(&_synth);
	mad_frame_finish(&_frame);
	mad_stream_finish(&_stream);
	_state = kStateEOS;
}

void MP3Stream::readHeader() {
	if (_state != kStateReady)
		return;
	if (_stream.error == MAD_ERROR_BUFLEN)
		readMP3Data();

	while (_state != kStateEOS) {
		_stream.error = MAD_ERROR_NONE;
		// Into the frame's own header: a frame decode right after it completes this frame.
		if (mad_header_decode(&_frame.header, &_stream) == 0) {
			mad_timer_add(&_totalTime, _frame.header.duration);
			notePassedFrame();
			break;
		}
		if (_stream.error == MAD_ERROR_BUFLEN) {
			readMP3Data();
			continue;
		}
		if (MAD_RECOVERABLE(_stream.error)) {
			debug(6, "MP3Stream: Recoverable error in mad_header_decode (%s)", mad_stream_errorstr(&_stream));
			continue;
		}
		warning("MP3Stream: Unrecoverable error in mad_header_decode (%s)", mad_stream_errorstr(&_stream));
		break;
	}

	if (_stream.error != MAD_ERROR_NONE)
		_state = kStateEOS;
}

void MP3Stream::decodeMP3Data() {
	do {
		if (_state == kStateInit)
			initStream();
		if (_state == kStateEOS)
			return;
		if (_stream.error == MAD_ERROR_BUFLEN)
			readMP3Data();

		while (_state == kStateReady) {
			_stream.error = MAD_ERROR_NONE;
			// A header the scan has read is counted already.
			const bool counted = (_frame.header.flags & MAD_FLAG_INCOMPLETE) != 0;
			if (mad_frame_decode(&_frame, &_stream) == 0) {
				mad_synth_frame(&_synth, &_frame);
				_posInFrame = 0;
				_rightPending = false;
				if (!counted) {
					mad_timer_add(&_totalTime, _frame.header.duration);
					notePassedFrame();
				}
				break;
			}
			if (_stream.error == MAD_ERROR_BUFLEN)
				break;
			if (MAD_RECOVERABLE(_stream.error)) {
				debug(6, "MP3Stream: Recoverable error in mad_frame_decode (%s)",
				      mad_stream_errorstr(&_stream));
				continue;
			}
			warning("MP3Stream: Unrecoverable error in mad_frame_decode (%s)", mad_stream_errorstr(&_stream));
			break;
		}
	} while (_state != kStateEOS && _stream.error == MAD_ERROR_BUFLEN);

	if (_stream.error != MAD_ERROR_NONE)
		_state = kStateEOS;
}

void MP3Stream::notePassedFrame() {
	_framePos[_framesPassed % kFrameHistory] = _bufPos + (int32)(_stream.this_frame - _buf);
	++_framesPassed;
}

void MP3Stream::decodeSoughtFrame() {
	const uint32 target = _framesPassed - 1;
	const int32 targetPos = _framePos[target % kFrameHistory];
	const mad_timer_t targetEnd = _totalTime;

	// The latest earlier frame far enough back; the start of the data when there is none.
	uint32 first = 0;
	bool fromStart = true;
	for (uint32 back = 1; back <= target && back < kFrameHistory; ++back) {
		if (back >= kPrerollFrames &&
		    targetPos - _framePos[(target - back) % kFrameHistory] >= kPrerollBytes) {
			first = target - back;
			fromStart = false;
			break;
		}
	}
	// Frames too small for the history to reach that far: the oldest one kept is far enough.
	if (fromStart && target >= kFrameHistory) {
		first = target - (kFrameHistory - 1);
		fromStart = false;
	}

	if (fromStart) {
		initStream();
	} else {
		initStream(_framePos[first % kFrameHistory]);
		_framesPassed = first;
	}

	// The frames before the target only fill libmad's reservoir and filters; their samples are dropped.
	for (;;) {
		decodeMP3Data();
		if (_state == kStateEOS || _bufPos + (int32)(_stream.this_frame - _buf) >= targetPos)
			break;
	}
	_totalTime = targetEnd;
}

int MP3Stream::readBuffer(int16 *buffer, const int numSamples) {
	int written = 0;
	while (written < numSamples && _state != kStateEOS) {
		const mad_pcm &pcm = _synth.pcm;
		const uint length = pcm.length;
		const mad_fixed_t *left = pcm.samples[0];
		// A frame of one channel in a two-channel stream plays on both.
		const mad_fixed_t *right = pcm.channels == 2 ? pcm.samples[1] : pcm.samples[0];
		uint pos = _posInFrame;

		if (isStereo()) {
			if (_rightPending && pos < length) {
				buffer[written++] = madFixedToInt16(right[pos]);
				++pos;
				_rightPending = false;
			}
			const uint pairs = MIN((uint)(numSamples - written) / 2, length - pos);
			int16 *out = buffer + written;
			for (uint i = 0; i < pairs; ++i) {
				out[2 * i] = madFixedToInt16(left[pos + i]);
				out[2 * i + 1] = madFixedToInt16(right[pos + i]);
			}
			pos += pairs;
			written += (int)pairs * 2;
			// One place left for a pair: hand out its left half now, the right one next time.
			if (written < numSamples && pos < length) {
				buffer[written++] = madFixedToInt16(left[pos]);
				_rightPending = true;
			}
		} else {
			const uint n = MIN((uint)(numSamples - written), length - pos);
			int16 *out = buffer + written;
			for (uint i = 0; i < n; ++i)
				out[i] = madFixedToInt16(left[pos + i]);
			pos += n;
			written += (int)n;
		}
		_posInFrame = pos;

		if (_posInFrame >= length)
			decodeMP3Data();
	}
	return written;
}

bool MP3Stream::seek(const Timestamp &where) {
	if (where == _length) {
		_state = kStateEOS;
		return true;
	}
	if (where > _length)
		return false;

	const uint32 ms = (uint32)where.msecs();
	mad_timer_t destination;
	mad_timer_set(&destination, ms / 1000, ms % 1000, 1000);

	if (_state != kStateReady || mad_timer_compare(destination, _totalTime) < 0)
		initStream();

	const uint32 passed = _framesPassed;
	while (mad_timer_compare(destination, _totalTime) > 0 && _state != kStateEOS)
		readHeader();

	// Frames passed by their headers alone leave libmad without their data: decode the frame sought
	// from further back. Without a header read, the next frame follows the last one decoded.
	if (_framesPassed != passed && _state != kStateEOS)
		decodeSoughtFrame();
	else
		decodeMP3Data();
	return _state != kStateEOS;
}

} // namespace

SeekableAudioStream *makeMP3Stream(Common::SeekableReadStream *stream,
                                   DisposeAfterUse::Flag disposeAfterUse) {
	if (!stream) {
		warning("makeMP3Stream: no stream");
		return nullptr;
	}
	MP3Stream *s = new MP3Stream(stream, disposeAfterUse);
	if (s->endOfData()) {
		delete s;
		return nullptr;
	}
	return s;
}

} // End of namespace Audio
