// Raw PCM streams: conversion of the six stored layouts to signed 16-bit samples, the memory and block
// streams, and the factories that pick a layout from the raw format flags.
#include "audio/decoders/raw.h"

#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

// One stored sample as a signed 16-bit value.
template <bool is16Bit, bool isUnsigned, bool isLE> inline int16 convertSample(const byte *p) {
	uint16 v;
	// An 8-bit sample becomes the high byte with a zero low byte, so 0x7F turns into 0x7F00 =
	// 32512 and full scale stays close to that of 16-bit data.
	if (is16Bit)
		v = isLE ? READ_LE_UINT16(p) : READ_BE_UINT16(p);
	else
		v = (uint16)(p[0] << 8);
	// Flipping the top bit moves the unsigned midpoint to zero: an unsigned 8-bit 0x80 is 0x8000
	// here and becomes 0, while 0x00 becomes 0x8000, which is -32768 as a signed value.
	if (isUnsigned)
		v ^= 0x8000;
	return (int16)v;
}

// Converts n samples from src into dst; returns the byte after the last one read.
template <bool is16Bit, bool isUnsigned, bool isLE>
inline const byte *convertSamples(const byte *src, int16 *dst, int n) {
	const int bytesPerSample = is16Bit ? 2 : 1;
	for (int i = 0; i < n; ++i, src += bytesPerSample)
		dst[i] = convertSample<is16Bit, isUnsigned, isLE>(src);
	return src;
}

// Fills n samples at dst with the stored form of silence.
template <bool is16Bit, bool isUnsigned, bool isLE> void fillSilence(byte *dst, int32 n) {
	if (!isUnsigned) {
		memset(dst, 0, (size_t)n * (is16Bit ? 2 : 1));
	} else if (!is16Bit) {
		memset(dst, 0x80, (size_t)n);
	} else {
		// The midpoint 0x8000 has two different bytes, so memset cannot write it; the 0x80 goes
		// wherever this byte order keeps its high byte.
		for (int32 i = 0; i < n; ++i, dst += 2) {
			dst[isLE ? 0 : 1] = 0x00;
			dst[isLE ? 1 : 0] = 0x80;
		}
	}
}

} // namespace

// --- RawMemoryStream ---

template <bool is16Bit, bool isUnsigned, bool isLE>
RawMemoryStream<is16Bit, isUnsigned, isLE>::RawMemoryStream(int rate, bool stereo, const byte *buffer,
                                                            uint size, DisposeAfterUse::Flag disposeBuffer)
    : _readPos(buffer), _bufferEnd(buffer), _sampleRate(rate), _bufferStart(buffer, disposeBuffer),
      _length(0, 0, (uint32)rate), _stereo(stereo) {
	const uint bytesPerSample = is16Bit ? 2 : 1;
	// With the size forced to 0 a null buffer gives equal start and end pointers, so the stream is
	// at its end from the beginning.
	if (!buffer)
		size = 0;
	// The division drops a trailing partial sample: 7 bytes of 16-bit data give 3 samples, and
	// _bufferEnd lies 6 bytes in. The length below counts frames, hence the further division by 2
	// for stereo.
	const uint samples = size / bytesPerSample;
	_bufferEnd = buffer + samples * bytesPerSample;
	_length = Timestamp(0, samples / (stereo ? 2 : 1), (uint32)rate);
}

template <bool is16Bit, bool isUnsigned, bool isLE>
int RawMemoryStream<is16Bit, isUnsigned, isLE>::readBuffer(int16 *buffer, const int numSamples) {
	const int bytesPerSample = is16Bit ? 2 : 1;
	int left = numSamples;
	if (left > 0 && _readPos < _bufferEnd) {
		// The count is limited in 64 bits before it is narrowed to int; the minimum with left
		// makes the cast lossless.
		const int64 available = (_bufferEnd - _readPos) / bytesPerSample;
		const int n = (int)(available < left ? available : left);
		_readPos = convertSamples<is16Bit, isUnsigned, isLE>(_readPos, buffer, n);
		left -= n;
	}
	return numSamples - left;
}

template <bool is16Bit, bool isUnsigned, bool isLE>
bool RawMemoryStream<is16Bit, isUnsigned, isLE>::seek(const Timestamp &where) {
	const int bytesPerSample = is16Bit ? 2 : 1;
	// The converted position is used as a count of single samples with both channels included, so
	// only the sample width is multiplied in: position 100 of 16-bit data is byte 200. The 64-bit
	// product cannot overflow.
	const int64 target =
	    (int64)convertTimeToStreamPos(where, _sampleRate, _stereo).totalNumberOfFrames() * bytesPerSample;
	const int64 end = _bufferEnd - _bufferStart.get();
	if (target < 0 || target > end) {
		_readPos = _bufferEnd;
		return false;
	}
	_readPos = _bufferStart.get() + target;
	return true;
}

// --- RawStream ---

template <bool is16Bit, bool isUnsigned, bool isLE>
RawStream<is16Bit, isUnsigned, isLE>::RawStream(int rate, bool stereo, DisposeAfterUse::Flag disposeStream,
                                                Common::SeekableReadStream *stream,
                                                const RawStreamBlockList &blocks)
    : _loadBuffer(nullptr), _loadPos(nullptr), _sampleRate(rate), _stereo(stereo),
      _length(0, 0, (uint32)rate), _source(stream, disposeStream), _sourceOffset(0), _blockLeft(0),
      _loadedLeft(0) {
	const int64 bytesPerSample = is16Bit ? 2 : 1;
	_loadBuffer = (byte *)malloc((size_t)(kLoadBufferSamples * bytesPerSample));
	if (!_loadBuffer)
		warning("RawStream: out of memory for the load buffer");
	_loadPos = _loadBuffer;

	// Keep every block inside what the source holds, so a size promised by the caller or a file header
	// can never make the stream play more than the data.
	const int64 sourceSize = (_source && _loadBuffer) ? (int64)_source->size() : 0;
	int64 totalSamples = 0;
	for (RawStreamBlockList::const_iterator i = blocks.begin(); i != blocks.end(); ++i) {
		RawStreamBlock block = *i;
		int64 held = 0;
		// A block that starts outside the source keeps held at 0 and so contributes nothing.
		// Otherwise held is the number of whole samples from its offset to the end: with 1000
		// source bytes, offset 900 and 16-bit data it is 50, and a block length of 80 is cut to
		// 50.
		if (block.offset >= 0 && block.offset < sourceSize)
			held = (sourceSize - block.offset) / bytesPerSample;
		if (block.length < 0)
			block.length = 0;
		else if (block.length > held)
			block.length = (int32)held;
		totalSamples += block.length;
		_blocks.push_back(block);
	}
	// Only the reported length is capped here; the blocks keep their own lengths.
	if (totalSamples > 0x7FFFFFFF)
		totalSamples = 0x7FFFFFFF;
	_length = Timestamp(0, (uint32)(totalSamples / (stereo ? 2 : 1)), (uint32)rate);

	// The iterator must point into the member list, not the caller's, because it lives as long as
	// the stream. Nothing is loaded yet; the first readBuffer() does that.
	_currentBlock = _blocks.begin();
	if (_currentBlock != _blocks.end()) {
		_sourceOffset = _currentBlock->offset;
		_blockLeft = _currentBlock->length;
	}
}

template <bool is16Bit, bool isUnsigned, bool isLE> RawStream<is16Bit, isUnsigned, isLE>::~RawStream() {
	free(_loadBuffer);
}

template <bool is16Bit, bool isUnsigned, bool isLE>
bool RawStream<is16Bit, isUnsigned, isLE>::endOfData() const {
	return _currentBlock == _blocks.end() && _blockLeft == 0 && _loadedLeft == 0;
}

// Needs _blockLeft above 0 and an empty load buffer, since it overwrites the buffer from its
// start. A null source or a failed allocation never gets here, because the constructor then clamps
// every block to length 0.
template <bool is16Bit, bool isUnsigned, bool isLE> void RawStream<is16Bit, isUnsigned, isLE>::refill() {
	const int32 bytesPerSample = is16Bit ? 2 : 1;
	const int32 k = _blockLeft < kLoadBufferSamples ? _blockLeft : kLoadBufferSamples;
	const uint32 wanted = (uint32)(k * bytesPerSample);
	uint32 got = 0;
	// The position is set on every refill because readBuffer() puts the source back where it found
	// it, and blocks need not be adjacent.
	if (_source->seek(_sourceOffset, SEEK_SET))
		got = _source->read(_loadBuffer, wanted);
	if (got > wanted)
		got = wanted;
	// Whatever the source could not deliver plays as silence, never as stale buffer contents.
	const int32 whole = (int32)(got / bytesPerSample);
	fillSilence<is16Bit, isUnsigned, isLE>(_loadBuffer + whole * bytesPerSample, k - whole);

	// All k samples count as loaded, even after a short read, so timing and length hold. If 1001
	// bytes of a full 16-bit piece arrive, 500 samples are real, the odd byte is overwritten, and
	// 15884 samples of silence follow.
	_loadedLeft = k;
	_blockLeft -= k;
	_loadPos = _loadBuffer;
	_sourceOffset += k * bytesPerSample;
}

template <bool is16Bit, bool isUnsigned, bool isLE>
int RawStream<is16Bit, isUnsigned, isLE>::readBuffer(int16 *buffer, const int numSamples) {
	const int32 saved = _source ? _source->pos() : 0;
	bool refilled = false;
	int left = numSamples;

	while (left > 0 && (_blockLeft > 0 || _loadedLeft > 0 || _currentBlock != _blocks.end())) {
		// Right after construction or a seek nothing is loaded, so the first pass converts 0
		// samples and only reaches the refill below.
		const int n = left < _loadedLeft ? left : (int)_loadedLeft;
		_loadPos = convertSamples<is16Bit, isUnsigned, isLE>(_loadPos, buffer, n);
		buffer += n;
		left -= n;
		_loadedLeft -= n;

		// The next block starts only when the current one is both fully loaded and fully returned.
		// An empty block has nothing to load, so the following pass steps over it.
		if (_loadedLeft == 0 && _blockLeft == 0 && _currentBlock != _blocks.end()) {
			++_currentBlock;
			if (_currentBlock != _blocks.end()) {
				_sourceOffset = _currentBlock->offset;
				_blockLeft = _currentBlock->length;
			}
		}

		// Refilling as soon as the buffer runs dry keeps the loop moving: a block of 40000 samples
		// is loaded as 16384, 16384 and 7232.
		if (_loadedLeft == 0 && _blockLeft > 0) {
			refill();
			refilled = true;
		}
	}

	if (refilled)
		_source->seek(saved, SEEK_SET);
	return numSamples - left;
}

template <bool is16Bit, bool isUnsigned, bool isLE>
bool RawStream<is16Bit, isUnsigned, isLE>::seek(const Timestamp &where) {
	const int32 bytesPerSample = is16Bit ? 2 : 1;
	// The state is set to the end first, so each failing return below leaves the stream there, and
	// samples loaded for the old position are discarded.
	_sourceOffset = 0;
	_blockLeft = 0;
	_loadedLeft = 0;
	_currentBlock = _blocks.end();

	if (where > _length)
		return false;

	const int32 target = convertTimeToStreamPos(where, _sampleRate, _stereo).totalNumberOfFrames();
	if (target < 0)
		return false;

	int64 cur = 0;
	for (RawStreamBlockList::const_iterator i = _blocks.begin(); i != _blocks.end(); ++i) {
		// With blocks of 100 and 50 samples, target 120 passes the first (cur becomes 100) and
		// lands in the second with off 20: 16-bit data then starts 40 bytes into that block, with
		// 30 samples left. Empty blocks never match.
		if (target < cur + i->length) {
			const int32 off = (int32)(target - cur);
			_currentBlock = i;
			_sourceOffset = i->offset + off * bytesPerSample;
			_blockLeft = i->length - off;
			return true;
		}
		cur += i->length;
	}
	// Equality means the exact end of the data, a valid position for which the state set above is
	// already right.
	return target == cur;
}

// The six layouts; the little-endian flag only matters for 16-bit data.
template class RawMemoryStream<false, false, false>;
template class RawMemoryStream<false, true, false>;
template class RawMemoryStream<true, false, false>;
template class RawMemoryStream<true, false, true>;
template class RawMemoryStream<true, true, false>;
template class RawMemoryStream<true, true, true>;
// The member definitions of both templates are in this .cpp, so other files can link only against
// the layouts instantiated here. A new layout in makeInstance() needs its line in this list.
template class RawStream<false, false, false>;
template class RawStream<false, true, false>;
template class RawStream<true, false, false>;
template class RawStream<true, false, true>;
template class RawStream<true, true, false>;
template class RawStream<true, true, true>;

// --- Factories ---

namespace {

// A new Stream of the layout the flags select, constructed from args.
template <template <bool, bool, bool> class Stream, typename... Args>
SeekableAudioStream *makeInstance(byte flags, const Args &...args) {
	if (flags & kRaw16Bits) {
		if (flags & kRawUnsigned) {
			if (flags & kRawLittleEndian)
				return new Stream<true, true, true>(args...);
			return new Stream<true, true, false>(args...);
		}
		if (flags & kRawLittleEndian)
			return new Stream<true, false, true>(args...);
		return new Stream<true, false, false>(args...);
	}
	// The little-endian flag is not tested for 8-bit data, so setting it selects the same class.
	if (flags & kRawUnsigned)
		return new Stream<false, true, false>(args...);
	return new Stream<false, false, false>(args...);
}

} // namespace

SeekableAudioStream *makeRawStream(const byte *buffer, uint32 size, int rate, byte flags,
                                   DisposeAfterUse::Flag disposeAfterUse) {
	// Holds the buffer during the checks, so an early return frees it if it is owned; release()
	// below then passes it to the new stream, which gets the same dispose flag.
	Common::DisposablePtr<const byte, Common::DisposeByFree> data(buffer, disposeAfterUse);
	if (rate < 1) {
		warning("makeRawStream: invalid sample rate %d", rate);
		return nullptr;
	}
	const bool stereo = (flags & kRawStereo) != 0;
	return makeInstance<RawMemoryStream>(flags, rate, stereo, data.release(), (uint)size, disposeAfterUse);
}

SeekableAudioStream *makeRawStream(Common::SeekableReadStream *stream, const RawStreamBlockList &blocks,
                                   int rate, byte flags, DisposeAfterUse::Flag disposeAfterUse) {
	Common::DisposablePtr<Common::SeekableReadStream> source(stream, disposeAfterUse);
	if (blocks.empty()) {
		warning("Empty block list passed to makeRawStream");
		return nullptr;
	}
	if (rate < 1) {
		warning("makeRawStream: invalid sample rate %d", rate);
		return nullptr;
	}
	const bool stereo = (flags & kRawStereo) != 0;
	return makeInstance<RawStream>(flags, rate, stereo, disposeAfterUse, source.release(), blocks);
}

SeekableAudioStream *makeRawStream(Common::SeekableReadStream *stream, int rate, byte flags,
                                   DisposeAfterUse::Flag disposeAfterUse) {
	RawStreamBlockList blocks;
	RawStreamBlock block;
	block.offset = 0;
	block.length = 0;
	if (stream) {
		const int32 size = stream->size();
		// Block lengths are in samples, not bytes: 7 bytes of 16-bit data make a block of 3.
		block.length = size > 0 ? size / ((flags & kRaw16Bits) ? 2 : 1) : 0;
	}
	// The block is added even when its length is 0, so a null or empty source yields a stream
	// without samples, not the null that an empty list gives.
	blocks.push_back(block);
	return makeRawStream(stream, blocks, rate, flags, disposeAfterUse);
}

SeekableAudioStream *makeRawDiskStream_OLD(Common::SeekableReadStream *stream, RawStreamBlock *block,
                                           int numBlocks, int rate, byte flags,
                                           DisposeAfterUse::Flag disposeStream) {
	RawStreamBlockList blocks;
	// A null array or a count below 1 leaves the list empty, which the list form answers with a
	// warning and null.
	for (int i = 0; block && i < numBlocks; ++i)
		blocks.push_back(block[i]);
	return makeRawStream(stream, blocks, rate, flags, disposeStream);
}

} // End of namespace Audio
