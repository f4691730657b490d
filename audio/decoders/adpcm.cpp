// The ADPCM decoders: the shared source window and held samples, the code arithmetic of each family
// (IMA, Oki, Microsoft, Tinsel), the block layouts, and the factory.
#include "audio/decoders/adpcm.h"

#include <math.h>
#include <string.h>

#include "audio/decoders/adpcm_intern.h"
#include "core/endian.h"
#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

// The IMA ADPCM step sizes, indexed by the step index 0..88.
const int16 kImaStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The Oki / Dialogic step sizes (16 .. 1552), indexed by 0..48: entries 8 to 56 of the IMA table.
const int16 *const kOkiStepTable = kImaStepTable + 8;
// The pointer still has larger IMA steps behind entry 48, so this bound and not the array end
// limits the Oki step: index 49 would read 1707.
const int kOkiMaxStepIndex = 48;

// The IMA index adjustment for the low three bits of a code.
const int16 kImaIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Microsoft ADPCM predictor coefficients (scaled by 256) by predictor index, and the delta adaptation
// (scaled by 256) by code.
const int16 kMSCoeff1[7] = {256, 512, 0, 192, 240, 460, 392};
// Both coefficients are picked by the same index. Index 1 (512, -256) continues a straight line:
// after samples 100 and 110 it predicts 2 * 110 - 100 = 120. Index 0 (256, 0) repeats the last
// sample.
const int16 kMSCoeff2[7] = {0, -256, 0, 64, 0, -208, -232};
// The index is the raw code, so entries 8 to 15 belong to the signed codes -8 to -1. Small
// magnitudes shrink the delta (230 / 256, about 0.9), large ones grow it, up to 768 / 256 = 3 for
// code 8.
const int16 kMSAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};

// Tinsel filter coefficient pairs by the header's filter field.
const double kTinselFilter[4][2] = {{0, 0}, {0.9375, 0}, {1.796875, -0.8125}, {1.53125, -0.859375}};

// Per-variant factors that bring the scaled codes to full range.
const double kTinsel4Factor = 1.142822265;
const double kTinsel6Factor = 1.032226562;
const double kTinsel8Factor = 1.007843258;

inline int32 clip(int32 v, int32 lo, int32 hi) {
	return v < lo ? lo : (v > hi ? hi : v);
}

// The difference an IMA-style code makes at a step size: ((2 * magnitude + 1) * step) / 8, signed by bit 3.
inline int32 imaDifference(byte code, int32 step) {
	// The division truncates once, after the multiplication. Code 7 at step 7 gives 15 * 7 / 8 =
	// 13, and code 15 gives -13; adding separately truncated shares of the step (7 + 3 + 1 + 0)
	// would give 11 and drift away. The largest product, 15 * 32767, fits an int32.
	const int32 e = ((2 * (code & 7) + 1) * step) / 8;
	return (code & 8) ? -e : e;
}

} // namespace

// --- ADPCMStream ---

ADPCMStream::ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse,
                         uint32 size, int rate, int channels, uint32 blockAlign)
    : _stream(stream, disposeAfterUse), _startpos(0), _endpos(0), _channels(channels),
      _blockAlign(blockAlign), _rate(rate), _bufPos(_buf), _bufEnd(_buf), _bufFilePos(0), _sourceEnded(false),
      _heldPos(0), _heldEnd(0) {
	// The data begins wherever the caller has left the stream, not at offset 0, and rewind()
	// returns to this position.
	_startpos = _stream->pos();
	// Never promise more data than the source holds.
	int64 end = (int64)_startpos + size;
	// The sum is formed in 64 bits because size is a full uint32. With a start of 44, a size of
	// 1000 and a stream of 500 bytes the end becomes 500.
	const int64 streamSize = _stream->size();
	if (end > streamSize)
		end = streamSize;
	// A stream that ends before the start position gives an empty range instead of a negative one,
	// so the base endOfData() is true from the beginning.
	if (end < _startpos)
		end = _startpos;
	_endpos = (int32)end;
	_bufFilePos = _startpos;
	// During construction a virtual call cannot reach a derived override, and the qualified name
	// makes that plain. A derived class has to set up its own state in its own constructor.
	ADPCMStream::reset();
}

// Setting the block position to the alignment marks the block as finished, so the block decoders
// read a header before the first code. Held samples are dropped because they belong to the old
// position.
void ADPCMStream::reset() {
	for (int i = 0; i < 2; ++i) {
		_imaState[i].last = 0;
		_imaState[i].stepIndex = 0;
		_blockPos[i] = _blockAlign;
	}
	_heldPos = 0;
	_heldEnd = 0;
}

// reset() is virtual here, so the filters, chunk and packet positions of derived decoders restart
// too. The buffer has to be emptied along with the seek, otherwise bytes from the old position
// would be decoded first.
bool ADPCMStream::rewind() {
	reset();
	_stream->seek(_startpos, SEEK_SET);
	_bufPos = _bufEnd = _buf;
	_bufFilePos = _stream->pos();
	_sourceEnded = false;
	return true;
}

// Output can still come from three places: samples already decoded, bytes already buffered and
// bytes not yet read from the source. All three must be exhausted.
bool ADPCMStream::endOfData() const {
	return _heldPos == _heldEnd && _bufPos == _bufEnd && (_sourceEnded || _bufFilePos >= _endpos);
}

// The sign bit is masked off, so a code and its negative counterpart adapt alike: magnitudes 0 to
// 3 lower the index by one, 4 to 7 raise it by 2 to 8.
int16 ADPCMStream::stepAdjust(byte code) const {
	return kImaIndexAdjust[code & 7];
}

// Unread bytes move to the front before new ones are appended, so a header or group that straddles
// two fills ends up contiguous. _bufFilePos is the source position just behind the last buffered
// byte and is therefore unaffected by the move.
void ADPCMStream::refill() {
	const int32 kept = buffered();
	memmove(_buf, _bufPos, (size_t)kept);
	_bufPos = _buf;
	_bufEnd = _buf + kept;
	if (_sourceEnded || _bufFilePos >= _endpos)
		return;
	// The request is limited by the free space and by the end of the sound data, so bytes that
	// follow the data in the same file are not taken for codes.
	const int64 room = (int64)kReadBufferSize - kept;
	const int64 rest = (int64)_endpos - _bufFilePos;
	uint32 wanted = (uint32)(room < rest ? room : rest);
	while (wanted > 0) {
		// A source may deliver less than asked without having ended (a pipe): ask again then.
		const uint32 got = _stream->read(_bufEnd, wanted);
		_bufEnd += got;
		_bufFilePos += (int32)got;
		wanted -= got;
		// A read of 0 bytes counts as the end even without an end or error flag, otherwise this
		// loop could spin forever. _sourceEnded then lets endOfData() become true although _endpos
		// was not reached.
		if (wanted > 0 && (got == 0 || _stream->eos() || _stream->err())) {
			_sourceEnded = true;
			return;
		}
	}
}

// No check is made here: the caller must have made sure with fits() that both bytes are buffered.
// Combining single bytes makes the result independent of the host's byte order.
uint16 ADPCMStream::nextUint16LE() {
	const uint16 value = (uint16)(_bufPos[0] | (_bufPos[1] << 8));
	_bufPos += 2;
	return value;
}

uint16 ADPCMStream::nextUint16BE() {
	const uint16 value = READ_BE_UINT16(_bufPos);
	_bufPos += 2;
	return value;
}

// Called when the remaining bytes are too few for a header or group. Moving the file position to
// the end as well is what stops the read loops; leftover bytes would keep endOfData() false while
// no read could deliver anything.
void ADPCMStream::dropTail() {
	_bufPos = _bufEnd = _buf;
	_bufFilePos = _endpos;
}

bool ADPCMStream::seekData(int32 pos) {
	// Consumed bytes stay in _buf until the next refill, so a short jump back needs no source
	// seek. With 200 bytes filled and _bufFilePos at 1000, positions 800 to 1000 are reached by
	// moving the pointer; 1000 itself leaves the buffer empty and reading goes on from there.
	const int32 bufferStart = _bufFilePos - (int32)(_bufEnd - _buf);
	if (pos >= bufferStart && pos <= _bufFilePos) {
		_bufPos = _buf + (pos - bufferStart);
		return true;
	}
	// A refused seek returns before the buffer fields are touched. After a successful one the end
	// mark is cleared, since there may be data again at the new position.
	if (!_stream->seek(pos, SEEK_SET))
		return false;
	_bufPos = _bufEnd = _buf;
	_bufFilePos = pos;
	_sourceEnded = false;
	return true;
}

// Hands out samples decoded earlier than there was room for them. Every readBuffer() that uses
// emit() calls this first and continues from the returned count, otherwise newer samples would
// overtake older ones.
int ADPCMStream::takeHeld(int16 *buffer, int numSamples) {
	int n = 0;
	while (n < numSamples && _heldPos < _heldEnd)
		buffer[n++] = _held[_heldPos++];
	if (_heldPos == _heldEnd)
		_heldPos = _heldEnd = 0;
	return n;
}

// --- Oki ---

int16 Oki_ADPCMStream::decodeOKI(byte code) {
	// Both codes of every byte go through state 0, whatever the channel count. From the initial
	// state, code 7 gives 15 * 16 / 8 = 30, returned as 480, and raises the index to 8. The stored
	// value stays in the 12-bit range; the factor 16 is applied to the output alone.
	ImaChannelState &s = _imaState[0];
	const int32 sample = clip(s.last + imaDifference(code, kOkiStepTable[s.stepIndex]), -2048, 2047);
	s.last = sample;
	s.stepIndex = clip(s.stepIndex + stepAdjust(code), 0, kOkiMaxStepIndex);
	return (int16)(sample * 16);
}

int Oki_ADPCMStream::readBuffer(int16 *buffer, const int numSamples) {
	int written = takeHeld(buffer, numSamples);
	// A byte yields two samples, high four bits first. Both are decoded even if one slot is left,
	// because the byte is consumed and the second code has already to act on the state.
	while (written < numSamples && dataLeft()) {
		const byte data = nextByte();
		emit(buffer, written, numSamples, decodeOKI(data >> 4));
		emit(buffer, written, numSamples, decodeOKI(data & 0x0F));
	}
	return written;
}

// --- IMA ---

Ima_ADPCMStream::Ima_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse,
                                 uint32 size, int rate, int channels, uint32 blockAlign)
    : ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign) {
	for (int i = 0; i < 2; ++i) {
		_imaState[i].last = 0;
		_imaState[i].stepIndex = 0;
	}
}

int16 Ima_ADPCMStream::decodeIMA(byte code, int channel) {
	ImaChannelState &s = _imaState[channel];
	// The difference uses the step from before this code, and the index moves afterwards; swapping
	// the two would change every following sample. From the initial state, code 7 gives 13 and
	// index 8, so the next step is 16.
	const int32 sample = clip(s.last + imaDifference(code, kImaStepTable[s.stepIndex]), -32768, 32767);
	s.last = sample;
	s.stepIndex = clip(s.stepIndex + stepAdjust(code), 0, 88);
	return (int16)sample;
}

void Ima_ADPCMStream::readImaHeader(int channel) {
	// sample: int16 LE, step index: byte + reserved byte (taken together as uint16 LE)
	_imaState[channel].last = (int16)nextUint16LE();
	// The index comes from the file and addresses an 89-entry table, so it is limited before use.
	// Because the reserved byte is part of the value, index 20 with a reserved byte of 1 reads as
	// 276 and becomes 88.
	_imaState[channel].stepIndex = clip(nextUint16LE(), 0, 88);
}

int Ima_ADPCMStream::readBuffer(int16 *buffer, const int numSamples) {
	// In stereo the high four bits are the left sample and the low four the right one. In mono
	// both codes run through channel 0 in time order.
	const int second = _channels == 2 ? 1 : 0;
	int written = takeHeld(buffer, numSamples);
	while (written < numSamples && dataLeft()) {
		const byte data = nextByte();
		emit(buffer, written, numSamples, decodeIMA(data >> 4, 0));
		emit(buffer, written, numSamples, decodeIMA(data & 0x0F, second));
	}
	return written;
}

// --- Microsoft IMA ---

MSIma_ADPCMStream::MSIma_ADPCMStream(Common::SeekableReadStream *stream,
                                     DisposeAfterUse::Flag disposeAfterUse, uint32 size, int rate,
                                     int channels, uint32 blockAlign)
    : Ima_ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign) {
	// With an alignment of 0 every position would count as a block end, and headers would be read
	// in place of codes.
	if (blockAlign == 0)
		error("ADPCMStream(): blockAlign isn't specified for MS IMA ADPCM");
}

int MSIma_ADPCMStream::readBuffer(int16 *buffer, const int numSamples) {
	if (_channels == 1)
		return readBufferMSIMA1(buffer, numSamples);
	return readBufferMSIMA2(buffer, numSamples);
}

int MSIma_ADPCMStream::readBufferMSIMA1(int16 *buffer, const int numSamples) {
	int written = takeHeld(buffer, numSamples);
	while (written < numSamples && dataLeft()) {
		// A block position at or past the alignment starts a new block, so an alignment smaller than
		// the header cannot stall the decoder.
		if (_blockPos[0] >= _blockAlign) {
			if (!fits(4)) {
				dropTail();
				break;
			}
			// The header sample seeds the predictor and is not output itself; the first output
			// sample is decoded from the first code.
			readImaHeader(0);
			_blockPos[0] = 4;
		}
		while (written < numSamples && _blockPos[0] < _blockAlign && dataLeft()) {
			const byte data = nextByte();
			_blockPos[0]++;
			// The low four bits come first here, the reverse of the plain IMA layout above.
			emit(buffer, written, numSamples, decodeIMA(data & 0x0F, 0));
			emit(buffer, written, numSamples, decodeIMA(data >> 4, 0));
		}
	}
	return written;
}

int MSIma_ADPCMStream::readBufferMSIMA2(int16 *buffer, const int numSamples) {
	int written = takeHeld(buffer, numSamples);
	while (written < numSamples && dataLeft()) {
		if (_blockPos[0] >= _blockAlign) {
			if (!fits(8)) {
				dropTail();
				break;
			}
			readImaHeader(0);
			readImaHeader(1);
			// In stereo _blockPos[0] counts the bytes of both channels together; _blockPos[1] is
			// not used. Going back to the loop condition afterwards covers data that ends right
			// behind a header.
			_blockPos[0] = 8;
			continue;
		}
		// A group: 4 bytes (8 codes) of the left channel, then 4 of the right, decoded whole.
		if (!fits(8)) {
			dropTail();
			break;
		}
		// Reordering buffer for eight frames. Byte i of a channel fills its slots 4 * i and 4 * i
		// + 2, shifted by one for the right channel: the right channel's byte 2 lands in slots 9
		// and 11.
		int16 unit[16];
		for (int channel = 0; channel < 2; ++channel) {
			for (int i = 0; i < 4; ++i) {
				const byte data = nextByte();
				unit[channel + 4 * i] = decodeIMA(data & 0x0F, channel);
				unit[channel + 4 * i + 2] = decodeIMA(data >> 4, channel);
			}
			_blockPos[0] += 4;
		}
		// All 16 samples are passed on even when the caller has room for fewer, since the group's
		// bytes cannot be read again; takeHeld() delivers the surplus on the next call.
		for (int i = 0; i < 16; ++i)
			emit(buffer, written, numSamples, unit[i]);
	}
	return written;
}

// --- Apple IMA4 ---

Apple_ADPCMStream::Apple_ADPCMStream(Common::SeekableReadStream *stream,
                                     DisposeAfterUse::Flag disposeAfterUse, uint32 size, int rate,
                                     int channels, uint32 blockAlign)
    : Ima_ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign) {
	// The base constructors have run their own reset() alone, so the packet positions and pending
	// samples are set up here.
	Apple_ADPCMStream::reset();
}

void Apple_ADPCMStream::reset() {
	Ima_ADPCMStream::reset();
	for (int c = 0; c < 2; ++c) {
		_halfBytePos[c] = 0;
		_samples[c][0] = _samples[c][1] = 0;
	}
	// The right channel's first packet follows the left channel's.
	const int64 right = (int64)_startpos + _blockAlign;
	_readPos[0] = _startpos;
	_readPos[1] = right < _endpos ? (int32)right : _endpos;
}

// Each channel reads at its own position, so the shared buffer says nothing about the end. A
// nonzero _halfBytePos means the second sample of a decoded byte is still waiting.
bool Apple_ADPCMStream::endOfData() const {
	for (int c = 0; c < _channels; ++c) {
		if (_halfBytePos[c] != 0 || _readPos[c] < _endpos)
			return false;
	}
	return true;
}

int Apple_ADPCMStream::readBuffer(int16 *buffer, const int numSamples) {
	// An odd request in stereo is rounded down: 7 samples give 3 frames, and at most 6 is
	// returned. Each channel is then decoded in a pass of its own into every _channels-th slot.
	const int perChannel = numSamples / _channels;
	int counts[2] = {0, 0};
	for (int c = 0; c < _channels; ++c) {
		// The other channel's pass has moved the shared read position, so it is restored first. If
		// the channel is at its end or the seek fails, a pending second sample can still be
		// delivered.
		const bool positioned = _readPos[c] < _endpos && seekData(_readPos[c]);
		int count = 0;
		while (count < perChannel && (_halfBytePos[c] != 0 || (positioned && dataLeft()))) {
			if (_halfBytePos[c] == 0) {
				if (_blockPos[c] >= _blockAlign) {
					// header: big-endian, ppppppppp iiiiiii (predictor's top 9 bits, step index)
					if (!fits(2)) {
						dropTail();
						break;
					}
					// A header of 0x1234 splits into the predictor 0x1200 and the step index 0x34
					// = 52. The low seven bits of the predictor are zero.
					const uint16 header = nextUint16BE();
					_imaState[c].last = (int16)(header & 0xFF80);
					_imaState[c].stepIndex = clip(header & 0x7F, 0, 88);
					_blockPos[c] = 2;
					if (!dataLeft())
						break;
				}
				const byte data = nextByte();
				_samples[c][0] = decodeIMA(data & 0x0F, c);
				_samples[c][1] = decodeIMA(data >> 4, c);
			}

			buffer[count * _channels + c] = _samples[c][_halfBytePos[c]];
			_halfBytePos[c] ^= 1;
			++count;
			// The byte counts as used once both its samples are out, so a call that ends between
			// them resumes with the second sample and without reading.
			if (_halfBytePos[c] == 0) {
				_blockPos[c]++;
				// The other channel's packet follows this one.
				if (_channels == 2 && _blockPos[c] >= _blockAlign) {
					// With an alignment of 34 and a first packet at offset 0, the pass stands at
					// 34 here and skips to 68, this channel's next packet. Near the end the skip
					// is shortened to land exactly on _endpos.
					const int64 rest = (int64)_endpos - dataPos();
					const int64 skip = (int64)_blockAlign < rest ? (int64)_blockAlign : rest;
					if (skip > 0)
						seekData(dataPos() + (int32)skip);
				}
			}
		}
		if (positioned)
			_readPos[c] = dataPos();
		counts[c] = count;
	}

	// A channel whose packets ran out before the other's plays silence for the frames it lacks, so no
	// slot of the frames handed out is left unwritten.
	const int frames = counts[0] > counts[1] ? counts[0] : counts[1];
	for (int c = 0; c < _channels; ++c) {
		for (int i = counts[c]; i < frames; ++i)
			buffer[i * _channels + c] = 0;
	}
	return frames * _channels;
}

// --- Microsoft ADPCM ---

MS_ADPCMStream::MS_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse,
                               uint32 size, int rate, int channels, uint32 blockAlign)
    : ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign) {
	if (blockAlign == 0)
		error("MS_ADPCMStream(): blockAlign isn't specified for MS ADPCM");
	for (int c = 0; c < 2; ++c)
		_status[c] = ADPCMChannelStatus();
}

void MS_ADPCMStream::reset() {
	ADPCMStream::reset();
	for (int c = 0; c < 2; ++c)
		_status[c] = ADPCMChannelStatus();
}

int16 MS_ADPCMStream::decodeMS(ADPCMChannelStatus *status, byte code) {
	// With coefficients 512 and -256, samples 110 and 100, delta 16 and code 2, the prediction is
	// 120 and the result 120 + 2 * 16 = 152. The delta then becomes 230 * 16 >> 8 = 14, which is
	// raised to 16.
	int32 predictor =
	    ((int32)status->sample1 * status->coeff1 + (int32)status->sample2 * status->coeff2) / 256;
	const int32 signedCode = code >= 8 ? code - 16 : code;
	predictor = clip(predictor + signedCode * status->delta, -32768, 32767);

	// The older sample has to be overwritten first, or the previous value of sample1 would be
	// lost.
	status->sample2 = status->sample1;
	status->sample1 = (int16)predictor;

	int16 delta = (int16)((kMSAdaptation[code] * status->delta) >> 8);
	// The floor keeps the delta from shrinking to 0, where codes would no longer change the
	// prediction.
	if (delta < 16)
		delta = 16;
	status->delta = delta;
	return (int16)predictor;
}

int MS_ADPCMStream::readBuffer(int16 *buffer, const int numSamples) {
	const int32 headerSize = 7 * _channels;
	int written = takeHeld(buffer, numSamples);
	while (written < numSamples && dataLeft()) {
		if (_blockPos[0] >= _blockAlign) {
			// Each field for every channel before the next field: predictor index (1), delta (2),
			// sample 1 (2), sample 2 (2).
			if (!fits(headerSize)) {
				dropTail();
				break;
			}
			for (int c = 0; c < _channels; ++c) {
				byte predictor = nextByte();
				// The index comes from the file and the coefficient tables have seven entries, so
				// larger values use the last one.
				if (predictor > 6)
					predictor = 6;
				_status[c].predictor = predictor;
				_status[c].coeff1 = kMSCoeff1[predictor];
				_status[c].coeff2 = kMSCoeff2[predictor];
			}
			for (int c = 0; c < _channels; ++c)
				_status[c].delta = (int16)nextUint16LE();
			for (int c = 0; c < _channels; ++c)
				_status[c].sample1 = (int16)nextUint16LE();
			for (int c = 0; c < _channels; ++c)
				_status[c].sample2 = (int16)nextUint16LE();
			// The two header samples are output as well, the older sample2 before sample1. A mono
			// block of 256 bytes thus yields 2 + 249 * 2 = 500 samples.
			for (int c = 0; c < _channels; ++c)
				emit(buffer, written, numSamples, _status[c].sample2);
			for (int c = 0; c < _channels; ++c)
				emit(buffer, written, numSamples, _status[c].sample1);
			_blockPos[0] = headerSize;
		}
		while (written < numSamples && _blockPos[0] < _blockAlign && dataLeft()) {
			const byte data = nextByte();
			_blockPos[0]++;
			emit(buffer, written, numSamples, decodeMS(&_status[0], data >> 4));
			// _channels - 1 selects the right channel in stereo and channel 0 again in mono.
			emit(buffer, written, numSamples, decodeMS(&_status[_channels - 1], data & 0x0F));
		}
	}
	return written;
}

// --- Tinsel ---

Tinsel_ADPCMStream::Tinsel_ADPCMStream(Common::SeekableReadStream *stream,
                                       DisposeAfterUse::Flag disposeAfterUse, uint32 size, int rate,
                                       int channels, uint32 blockAlign)
    : ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign), _scale(0), _coef1(0), _coef2(0),
      _last(0), _prev(0) {
	if (blockAlign == 0)
		error("Tinsel_ADPCMStream(): blockAlign isn't specified");
	if (channels != 1)
		error("Tinsel_ADPCMStream(): Tinsel ADPCM only supports mono");
}

void Tinsel_ADPCMStream::reset() {
	ADPCMStream::reset();
	_scale = _coef1 = _coef2 = _last = _prev = 0;
}

void Tinsel_ADPCMStream::readBufferTinselHeader() {
	// ffeeeeee: filter index f, signed exponent e; scale = 2^-e
	const byte h = nextByte();
	// The top two bits select one of the four filters. A header of 0x45 means filter 1 (0.9375, 0)
	// and exponent 5, a scale of 1/32.
	_coef1 = kTinselFilter[h >> 6][0];
	_coef2 = kTinselFilter[h >> 6][1];
	// Bit 5 is the sign of the six-bit exponent: 0x3F stands for -1 and gives 2^(64 - 63) = 2.
	if (h & 0x20)
		_scale = ldexp(1.0, 64 - (h & 0x3F));
	else
		_scale = ldexp(1.0, -(h & 0x1F));
}

int16 Tinsel_ADPCMStream::decodeTinsel(int16 code, double factor) {
	const double t = code * (_scale * factor);
	const double u = _last * _coef1 + _prev * _coef2;
	double out = t + u;
	// The history keeps the unlimited value; limiting applies to the returned sample alone.
	// Storing the limited value would alter the samples that follow a peak.
	_prev = _last;
	_last = out;
	if (out > 32767.0)
		out = 32767.0;
	else if (out < -32768.0)
		out = -32768.0;
	return (int16)out;
}

bool Tinsel_ADPCMStream::startBlock() {
	// Needs one readable byte when a block is due, which the callers' loop conditions ensure. The
	// position restarts at 0, so here the alignment counts the data bytes behind the header,
	// unlike in the Microsoft layouts, where the header is included.
	if (_blockPos[0] < _blockAlign)
		return false;
	readBufferTinselHeader();
	_blockPos[0] = 0;
	return true;
}

int Tinsel4_ADPCMStream::readBuffer(int16 *buffer, const int numSamples) {
	int written = takeHeld(buffer, numSamples);
	while (written < numSamples && dataLeft()) {
		startBlock();
		while (written < numSamples && _blockPos[0] < _blockAlign && dataLeft()) {
			const byte data = nextByte();
			// Each nibble as a signed 4-bit value times 4096.
			emit(buffer, written, numSamples,
			     decodeTinsel((int16)((int8)(data & 0xF0) * 256), kTinsel4Factor));
			// Shifting the low four bits up puts their top bit in the sign position. For 0xF3 the
			// high code gives -16 * 256 = -4096 and the low one 48 * 256 = 12288.
			emit(buffer, written, numSamples, decodeTinsel((int16)((int8)(data << 4) * 256), kTinsel4Factor));
			_blockPos[0]++;
		}
	}
	return written;
}

int Tinsel8_ADPCMStream::readBuffer(int16 *buffer, const int numSamples) {
	int written = takeHeld(buffer, numSamples);
	while (written < numSamples && dataLeft()) {
		startBlock();
		while (written < numSamples && _blockPos[0] < _blockAlign && dataLeft()) {
			const byte data = nextByte();
			emit(buffer, written, numSamples, decodeTinsel((int16)((int8)data * 256), kTinsel8Factor));
			_blockPos[0]++;
		}
	}
	return written;
}

void Tinsel6_ADPCMStream::reset() {
	Tinsel_ADPCMStream::reset();
	_chunkPos = 0;
	_chunkData = 0;
}

bool Tinsel6_ADPCMStream::endOfData() const {
	// The fourth code of a group lies in bits already read, so a sample can be due after the last
	// byte is gone.
	return !lastCodeDue() && Tinsel_ADPCMStream::endOfData();
}

int Tinsel6_ADPCMStream::readBuffer(int16 *buffer, const int numSamples) {
	// b0 b1 b2 = aaaaaabb bbbbcccc ccdddddd; each code a signed 6-bit value times 1024
	int written = takeHeld(buffer, numSamples);
	while (written < numSamples && (lastCodeDue() || dataLeft())) {
		// A due fourth code is finished before a new header is looked for. A new block starts a
		// fresh group, dropping the bits of an incomplete one.
		if (!lastCodeDue() && startBlock())
			_chunkPos = 0;
		while (written < numSamples && _blockPos[0] < _blockAlign && (lastCodeDue() || dataLeft())) {
			byte code;
			// Bytes 0x12 0x34 0x56 give the codes 4, 35, 17 and 22. _blockPos advances on the last
			// three codes, so a group counts as three bytes and a block ending with it stays open
			// until the fourth code is out.
			switch (_chunkPos) {
				case 0: {
					const byte b0 = nextByte();
					_chunkData = b0;
					code = b0 >> 2;
					break;
				}
				case 1: {
					const byte b1 = nextByte();
					code = (byte)(((_chunkData & 0x03) << 4) | (b1 >> 4));
					_chunkData = (uint16)((_chunkData << 8) | b1);
					_blockPos[0]++;
					break;
				}
				case 2: {
					const byte b2 = nextByte();
					code = (byte)(((_chunkData & 0x0F) << 2) | (b2 >> 6));
					_chunkData = (uint16)((_chunkData << 8) | b2);
					_blockPos[0]++;
					break;
				}
				default:
					code = _chunkData & 0x3F;
					_blockPos[0]++;
					break;
			}
			_chunkPos = (_chunkPos + 1) & 3;
			// The shift by two puts bit 5 of the code in the sign position: 35 becomes 140, read
			// as -116, times 256 = -29696, which is (35 - 64) * 1024.
			emit(buffer, written, numSamples, decodeTinsel((int16)((int8)(code << 2) * 256), kTinsel6Factor));
		}
	}
	return written;
}

// --- Factory ---

RewindableAudioStream *makeADPCMStream(Common::SeekableReadStream *stream,
                                       DisposeAfterUse::Flag disposeAfterUse, uint32 size, typesADPCM type,
                                       int rate, int channels, uint32 blockAlign) {
	// The test relies on kOkiADPCM and kAppleADPCM being the lowest and highest supported values;
	// a type added outside them has to widen it.
	if ((int)type < kOkiADPCM || (int)type > kAppleADPCM)
		error("Unsupported ADPCM encoding");

	// Holding the stream here lets a refusal dispose of it according to the flag. Each case below
	// calls release(), so the new decoder becomes the sole owner.
	Common::DisposablePtr<Common::SeekableReadStream> source(stream, disposeAfterUse);
	const char *refusal = nullptr;
	// The Tinsel types skip the channel check because their constructor insists on exactly one
	// channel.
	if (!stream)
		refusal = "no source stream";
	else if (rate < 1)
		refusal = "invalid sample rate";
	else if ((channels < 1 || channels > 2) && type != kTinsel4ADPCM && type != kTinsel6ADPCM &&
	         type != kTinsel8ADPCM)
		refusal = "unsupported number of channels";
	if (refusal) {
		warning("makeADPCMStream: %s (rate %d, %d channels)", refusal, rate, channels);
		return nullptr;
	}

	switch (type) {
		case kOkiADPCM:
			return new Oki_ADPCMStream(source.release(), disposeAfterUse, size, rate, channels, blockAlign);
		case kMSImaADPCM:
			return new MSIma_ADPCMStream(source.release(), disposeAfterUse, size, rate, channels, blockAlign);
		case kMSADPCM:
			return new MS_ADPCMStream(source.release(), disposeAfterUse, size, rate, channels, blockAlign);
		case kTinsel4ADPCM:
			return new Tinsel4_ADPCMStream(source.release(), disposeAfterUse, size, rate, channels,
			                               blockAlign);
		case kTinsel6ADPCM:
			return new Tinsel6_ADPCMStream(source.release(), disposeAfterUse, size, rate, channels,
			                               blockAlign);
		case kTinsel8ADPCM:
			return new Tinsel8_ADPCMStream(source.release(), disposeAfterUse, size, rate, channels,
			                               blockAlign);
		case kImaADPCM:
			return new Ima_ADPCMStream(source.release(), disposeAfterUse, size, rate, channels, blockAlign);
		case kAppleADPCM:
			return new Apple_ADPCMStream(source.release(), disposeAfterUse, size, rate, channels, blockAlign);
	}
	// A type inside the accepted range but without a case above ends here.
	error("Unsupported ADPCM encoding");
}

} // End of namespace Audio
