// SPU ADPCM decoding: block headers, the nibble scaling and the two-tap prediction filters.
#include "audio/decoders/vag.h"

#include <math.h>
#include <string.h>

#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

// Prediction coefficients (k0, k1) by filter index, n/64 each.
const double kFilters[5][2] = {{0.0, 0.0},
                               {60.0 / 64.0, 0.0},
                               {115.0 / 64.0, -52.0 / 64.0},
                               {98.0 / 64.0, -55.0 / 64.0},
                               {122.0 / 64.0, -60.0 / 64.0}};

const int kNumFilters = 5;

// v + 0.5 truncated toward zero, of which the low 16 bits are the sample (no clipping). Switching
// between filters can make values grow beyond any integer type, so huge values are reduced first.
int16 toSample(double v) {
	const double t = v + 0.5;
	if (t > -2147483648.0 && t < 2147483648.0)
		return (int16)(uint16)(uint32)(int32)t;
	if (!isfinite(t))
		return 0;
	return (int16)(uint16)(uint32)(int32)fmod(t, 65536.0);
}

} // namespace

VagStream::VagStream(Common::SeekableReadStream *source, int rate)
    : _source(source), _predictor(0), _samplesPending(0), _sampleRate(rate), _history1(0), _history2(0) {
	memset(_blockSamples, 0, sizeof(_blockSamples));
}

VagStream::~VagStream() {
	delete _source;
}

bool VagStream::endOfData() const {
	return _source->pos() >= _source->size();
}

bool VagStream::rewind() {
	_source->seek(0, SEEK_SET);
	_samplesPending = 0;
	_predictor = 0;
	_history1 = 0;
	_history2 = 0;
	return true;
}

int16 VagStream::filterStep(int j) {
	// Filter indices beyond the table are taken as filter 0 (no prediction).
	const double *k = kFilters[_predictor < kNumFilters ? _predictor : 0];
	const double v = _blockSamples[j] + _history1 * k[0] + _history2 * k[1];
	_blockSamples[j] = v;
	_history2 = _history1;
	_history1 = v;
	return toSample(v);
}

int VagStream::readBuffer(int16 *buffer, const int numSamples) {
	int written = 0;

	if (_samplesPending > 0) {
		int j = kSamplesPerBlock - _samplesPending;
		for (; j < kSamplesPerBlock && written < numSamples; ++j)
			buffer[written++] = filterStep(j);
		if (j < kSamplesPerBlock) {
			_samplesPending = (uint8)(kSamplesPerBlock - j);
			return written;
		}
		_samplesPending = 0;
	}

	while (written < numSamples) {
		const byte header = _source->readByte();
		const int shift = header & 0x0F;
		_predictor = header >> 4;
		if (_source->readByte() == 7)
			return written;

		// Bytes the source cannot deliver count as 0.
		byte data[kSamplesPerBlock / 2];
		memset(data, 0, sizeof(data));
		_source->read(data, sizeof(data));
		for (int i = 0; i < kSamplesPerBlock / 2; ++i) {
			_blockSamples[2 * i] = (double)((int16)(uint16)((data[i] & 0x0F) << 12) >> shift);
			_blockSamples[2 * i + 1] = (double)((int16)(uint16)((data[i] & 0xF0) << 8) >> shift);
		}

		int j = 0;
		for (; j < kSamplesPerBlock && written < numSamples; ++j)
			buffer[written++] = filterStep(j);
		if (j < kSamplesPerBlock)
			_samplesPending = (uint8)(kSamplesPerBlock - j);
	}
	return written;
}

RewindableAudioStream *makeVagStream(Common::SeekableReadStream *stream, int rate) {
	if (!stream) {
		warning("makeVagStream: no stream");
		return nullptr;
	}
	if (rate < 1) {
		warning("makeVagStream: invalid sample rate %d", rate);
		delete stream;
		return nullptr;
	}
	return new VagStream(stream, rate);
}

} // End of namespace Audio
