// The sound slices of VMD films: 8-bit samples, 16-bit DPCM and 16-bit ADPCM, single or several slices
// per part with a mask of silent ones, decoded and queued on the film's sound queue.
#include <stdlib.h>
#include <string.h>

#include "audio/decoders/raw.h"
#include "core/endian.h"
#include "core/util.h"
#include "graphics/video/coktel_vmd.h"

namespace Graphics {

// Indexed by the low 7 bits of a code, whose top bit is the sign: 0x05 adds 64 and 0x85 subtracts
// 64.
const int16 Vmd::_tableDPCM[128] = {
    0,    8,    16,   32,   48,   64,   80,   96,   112,  128,  144,  160,  176,  192,  208,   224,
    240,  256,  272,  288,  304,  320,  336,  352,  368,  384,  400,  416,  432,  448,  464,   480,
    496,  512,  520,  528,  536,  544,  552,  560,  568,  576,  584,  592,  600,  608,  616,   624,
    632,  640,  648,  656,  664,  672,  680,  688,  696,  704,  712,  720,  728,  736,  744,   752,
    760,  768,  776,  784,  792,  800,  808,  816,  824,  832,  840,  848,  856,  864,  872,   880,
    888,  896,  904,  912,  920,  928,  936,  944,  952,  960,  968,  976,  984,  992,  1000,  1008,
    1016, 1024, 1088, 1152, 1216, 1280, 1344, 1408, 1472, 1536, 1600, 1664, 1728, 1792, 1856,  1920,
    1984, 2048, 2304, 2560, 2816, 3072, 3328, 3584, 3840, 4096, 5120, 6144, 7168, 8192, 12288, 16384};

const int32 Vmd::_tableADPCM[90] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767, 0};

// Indexed by the whole 4-bit code. Both halves are equal because the sign bit does not affect the
// step; small differences lower the index by 1, large ones raise it by up to 8.
const int32 Vmd::_tableADPCMStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

namespace {

// Moves out past the sample written; v must already lie in the 16-bit range, as the cast would
// wrap it.
inline void putSample(byte *&out, int32 v) {
	WRITE_BE_UINT16(out, (uint16)(int16)v);
	out += 2;
}

} // End of anonymous namespace

// The start values are samples themselves and come out first. For one channel starting at 100,
// codes 0x02 and 0x81 give 100, 116, 108.
void Vmd::deDPCM(byte *out, const byte *data, uint32 n, const int32 *init, int channels) {
	int32 value[2] = {init[0], channels > 1 ? init[1] : 0};
	for (int c = 0; c < channels; ++c)
		putSample(out, value[c]);
	int c = 0;
	for (uint32 i = 0; i < n; ++i) {
		const byte code = data[i];
		if (code & 0x80)
			value[c] -= _tableDPCM[code & 0x7F];
		else
			value[c] += _tableDPCM[code];
		// The clipped value is also the base of the next difference, so overshoot is not carried
		// along.
		value[c] = CLIP<int32>(value[c], -32768, 32767);
		putSample(out, value[c]);
		if (channels > 1)
			c ^= 1;
	}
}

// Unlike in deDPCM the start value is not written out; it only serves as the base of the first
// difference.
void Vmd::deADPCM(byte *out, const byte *data, uint32 n, int32 init, int32 index) {
	int32 sample = init;
	// The index comes from a byte of the film and may be as high as 255, beyond the table.
	index = CLIP<int32>(index, 0, 88);
	int32 step = _tableADPCM[index];
	for (uint32 i = 0; i < 2 * n; ++i) {
		const byte code = (i & 1) ? (data[i >> 1] & 0x0F) : (data[i >> 1] >> 4);
		// The difference is an eighth of the step plus the parts chosen by the code's bits. At
		// index 8 the step is 16, so code 5 adds 2 + 16 + 4 = 22; the index then rises by 4 to 12
		// and the next step is 23.
		int32 diff = step >> 3;
		if (code & 4)
			diff += step;
		if (code & 2)
			diff += step >> 1;
		if (code & 1)
			diff += step >> 2;
		sample = (code & 8) ? sample - diff : sample + diff;
		sample = CLIP<int32>(sample, -32768, 32767);
		putSample(out, sample);
		index = CLIP<int32>(index + _tableADPCMStep[code], 0, 88);
		step = _tableADPCM[index];
	}
}

// Takes over the buffer: it is either freed here or handed to the queue, which disposes of it
// after use. Callers must not touch it afterwards.
void Vmd::queueSound(byte *buffer, uint32 size) {
	if (!buffer)
		return;
	if (size == 0 || !_audioStream) {
		free(buffer);
		return;
	}
	byte flags = 0;
	if (_soundBytesPerSample == 2)
		flags |= Audio::kRaw16Bits;
	if (_soundStereo != 0)
		flags |= Audio::kRawStereo;
	_audioStream->queueBuffer(buffer, size, DisposeAfterUse::YES, flags);
}

byte *Vmd::sound8bitDirect(uint32 &size) {
	const int32 left = _stream->size() - _stream->pos();
	if (!_audioStream || left <= 0) {
		skipTo((uint64)(uint32)_stream->pos() + size);
		return nullptr;
	}
	// A slice cut short by the end of the film keeps what was there.
	const uint32 n = MIN<uint32>(size, (uint32)left);
	byte *buffer = (byte *)malloc(n ? n : 1);
	size = _stream->read(buffer, n);
	// Samples centred on 128 become signed ones centred on 0, so that the zero bytes of soundEmpty
	// are silence here too.
	for (uint32 i = 0; i < size; ++i)
		buffer[i] = (byte)(buffer[i] - 128);
	return buffer;
}

byte *Vmd::sound16bitDPCM(uint32 &size) {
	const uint32 start = (uint32)_stream->pos();
	const int channels = _soundStereo != 0 ? 2 : 1;
	const uint32 header = 2 * channels;
	const int32 left = _stream->size() - _stream->pos();
	// A slice that does not fit is dropped whole, unlike 8-bit sound, but still skipped so that
	// the next one starts at its place.
	if (!_audioStream || size < header || left < 0 || size > (uint32)left) {
		skipTo((uint64)start + size);
		return nullptr;
	}
	int32 init[2];
	for (int c = 0; c < channels; ++c)
		init[c] = (int16)_stream->readUint16LE();
	const uint32 n = size - header;
	byte *data = (byte *)malloc(n ? n : 1);
	_stream->read(data, n);
	// Every code byte becomes one 2-byte sample: a stereo slice of 1004 bytes has 4 of start
	// values and 1000 codes, giving 2004 bytes.
	size = (channels + n) * 2;
	byte *out = (byte *)malloc(size);
	deDPCM(out, data, n, init, channels);
	free(data);
	return out;
}

byte *Vmd::sound16bitADPCM(uint32 &size) {
	const uint32 start = (uint32)_stream->pos();
	const int32 left = _stream->size() - _stream->pos();
	if (!_audioStream || size < 3 || left < 0 || size > (uint32)left) {
		skipTo((uint64)start + size);
		return nullptr;
	}
	// Three bytes come before the codes: the signed start value and the step index.
	const int32 init = (int16)_stream->readUint16LE();
	const int32 index = _stream->readByte();
	const uint32 n = size - 3;
	byte *data = (byte *)malloc(n ? n : 1);
	_stream->read(data, n);
	// Each byte holds two codes of one sample each: a slice of 1003 bytes gives 4000.
	size = n * 4;
	byte *out = (byte *)malloc(size ? size : 1);
	deADPCM(out, data, n, init, index);
	free(data);
	return out;
}

// Reads nothing from the film; size is already in output bytes, and zero is silence for both
// sample widths.
byte *Vmd::soundEmpty(uint32 &size) {
	if (!_audioStream)
		return nullptr;
	return (byte *)calloc(size ? size : 1, 1);
}

void Vmd::filledSoundSlice(uint32 size) {
	byte *buffer;
	if (_audioFormat == 1)
		buffer = sound16bitDPCM(size);
	else if (_audioFormat == 2)
		buffer = sound16bitADPCM(size);
	else
		buffer = sound8bitDirect(size);
	// The decoder has by now changed size from the bytes of the slice to those of the buffer,
	// which is what the queue needs.
	queueSound(buffer, size);
}

void Vmd::emptySoundSlice(uint32 size) {
	queueSound(soundEmpty(size), size);
}

void Vmd::evaluateMask(uint32 mask, bool *fillInfo, uint8 &max) {
	// One slice fewer than the count, and at most 31. With 5 slices and mask 5 (binary 0101),
	// slices 0 and 2 are silent, 1 and 3 filled.
	max = (uint8)CLIP<int32>(_soundSlicesCount - 1, 0, 31);
	for (uint8 i = 0; i < max; ++i, mask >>= 1)
		fillInfo[i] = !(mask & 1);
}

void Vmd::filledSoundSlices(uint32 size, uint32 mask) {
	bool fillInfo[32];
	uint8 max;
	evaluateMask(mask, fillInfo, max);
	int64 filled = 0;
	for (uint8 i = 0; i < max; ++i)
		filled += fillInfo[i] ? 1 : 0;

	// The bytes beyond the nominal slices are shared equally by the filled ones.
	int64 extra = (int64)size - filled * _soundDataSize;
	if (_soundSlicesCount > 32)
		extra -= (int64)(_soundSlicesCount - 32) * _soundDataSize;
	// With a nominal 1000 bytes, 3 filled slices in 3060 bytes get 20 more each. A short part
	// makes extra negative, hence the clipping below. With no filled slice the share is not used.
	if (filled != 0)
		extra /= filled;

	const uint32 filledSize = (uint32)CLIP<int64>((int64)_soundDataSize + extra, 0, 0x7FFFFFFF);
	// The order matters: each filled slice reads on from where the one before ended, while silent
	// ones leave the stream alone.
	for (uint8 i = 0; i < max; ++i) {
		if (fillInfo[i])
			filledSoundSlice(filledSize);
		else
			emptySoundSlice((uint32)(_soundDataSize * _soundBytesPerSample));
	}
	// The slices beyond 32 have no mask bits and are read as one long slice with a single header:
	// 40 slices give 8 nominal lengths plus the header.
	if (_soundSlicesCount > 32)
		filledSoundSlice((uint32)((_soundSlicesCount - 32) * _soundDataSize + _soundHeaderSize));
}

} // End of namespace Graphics
