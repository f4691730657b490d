// The decoder classes behind makeADPCMStream, one per ADPCM variant, on a common base that keeps the
// source window, the block bookkeeping and the IMA predictor state. Callers outside the decoders use only
// the RewindableAudioStream operations; the classes are visible for the decoders' own tests.
#ifndef AUDIO_DECODERS_ADPCM_INTERN_H
#define AUDIO_DECODERS_ADPCM_INTERN_H

#include "audio/audiostream.h"
#include "audio/decoders/adpcm.h"
#include "core/disposable-ptr.h"
#include "core/stream.h"
#include "core/types.h"

namespace Audio {

// The source window, block positions and IMA state every variant shares. A decoder takes its data one
// unit at a time from a read buffer that is filled from the source in large reads, and decodes no byte at
// or past the end position nor past the point where the source stopped delivering. Samples of a unit that
// do not fit into the caller's buffer are held and handed out first by the next readBuffer.
class ADPCMStream : public RewindableAudioStream {
public:
	// Reads from the stream's current position; the end position is that position plus size, clamped to
	// the stream's size. With YES the stream is deleted with the decoder.
	ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse, uint32 size,
	            int rate, int channels, uint32 blockAlign);

	bool isStereo() const override { return _channels == 2; }
	int getRate() const override { return _rate; }
	// True once nothing is held and no data byte is left: at the end position or where the source stopped.
	bool endOfData() const override;
	// Back to the first sample with the state of a new decoder; true.
	bool rewind() override;

	// Puts the decoder state back to that of a new decoder (the source is left where it is).
	virtual void reset();

	// The IMA step-index adjustment of a code (its low three bits count).
	int16 stepAdjust(byte code) const;

protected:
	// Per-channel IMA predictor state.
	struct ImaChannelState {
		int32 last;      // latest output sample
		int32 stepIndex; // 0..88 (0..48 for Oki)
	};

	// True while a next data byte lies before the end position and the source delivers it.
	bool dataLeft() {
		if (_bufPos == _bufEnd)
			refill();
		return _bufPos < _bufEnd;
	}
	// True when the next n bytes all lie before the end position and the source delivers them: a block
	// header or a group (at most 14 bytes, far less than the buffer) is read whole.
	bool fits(int32 n) {
		if (_bufEnd - _bufPos < n)
			refill();
		return _bufEnd - _bufPos >= n;
	}
	// Data bytes in the read buffer; every one of them may be taken.
	int32 buffered() const { return (int32)(_bufEnd - _bufPos); }
	// The next data byte, or the 16-bit little- or big-endian value of the next two; dataLeft() or fits()
	// has vouched for them.
	byte nextByte() { return *_bufPos++; }
	uint16 nextUint16LE();
	uint16 nextUint16BE();
	// Gives up the rest of the data, too short for a whole unit.
	void dropTail();
	// The source position of the next data byte.
	int32 dataPos() const { return _bufFilePos - buffered(); }
	// Moves the next data byte to the source position pos (inside the buffer when it is there); false when
	// the source refuses the move.
	bool seekData(int32 pos);
	// Moves held samples into buffer; returns how many it moved.
	int takeHeld(int16 *buffer, int numSamples);
	// Writes s at buffer[written] when the caller's buffer has room, else holds it.
	void emit(int16 *buffer, int &written, int numSamples, int16 s) {
		if (written < numSamples)
			buffer[written++] = s;
		else
			_held[_heldEnd++] = s;
	}

	Common::DisposablePtr<Common::SeekableReadStream> _stream;
	int32 _startpos;     // the source's position when the decoder was made
	int32 _endpos;       // one past the last data byte
	int _channels;       // 1 or 2
	uint32 _blockAlign;  // bytes per block; 0 when not given
	uint32 _blockPos[2]; // bytes of the current block consumed, per channel; at _blockAlign a header is due
	int _rate;
	ImaChannelState _imaState[2];

private:
	enum { kReadBufferSize = 4096 }; // bytes per read from the source

	// Keeps the unread bytes and reads behind them up to the end position; a source that comes up short
	// (end of stream or an error) has delivered its last byte.
	void refill();

	byte _buf[kReadBufferSize];
	const byte *_bufPos; // next data byte
	byte *_bufEnd;       // one past the last data byte read
	int32 _bufFilePos;   // the source position of _bufEnd
	bool _sourceEnded;   // the source stopped short of the end position: no more reads

	int16 _held[16]; // samples of the last unit the caller had no room for
	uint8 _heldPos;  // next held sample to hand out
	uint8 _heldEnd;  // one past the last held sample
};

// Oki / Dialogic ADPCM: a byte holds two codes, high nibble first; 12-bit samples scaled to 16 bits.
class Oki_ADPCMStream : public ADPCMStream {
public:
	Oki_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse, uint32 size,
	                int rate, int channels, uint32 blockAlign)
	    : ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign) {}

	int readBuffer(int16 *buffer, const int numSamples) override;

	// One code on the predictor state; the 12-bit sample times 16.
	int16 decodeOKI(byte code);
};

// Plain IMA ADPCM without blocks: a byte holds two codes, high nibble first; in stereo the high nibble is
// the left sample and the low nibble the right one.
class Ima_ADPCMStream : public ADPCMStream {
public:
	Ima_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse, uint32 size,
	                int rate, int channels, uint32 blockAlign);

	int readBuffer(int16 *buffer, const int numSamples) override;

	// One code on the state of channel; the new sample.
	int16 decodeIMA(byte code, int channel = 0);

protected:
	// Reads a Microsoft IMA block header (sample, step index) into the state of channel.
	void readImaHeader(int channel);
};

// Microsoft IMA ADPCM (WAVE tag 17): blocks of blockAlign bytes, each a 4-byte header per channel that
// seeds the predictor, then the codes, low nibble first; stereo data comes in 4-byte groups per channel.
class MSIma_ADPCMStream : public Ima_ADPCMStream {
public:
	// A block alignment of 0 is fatal.
	MSIma_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse, uint32 size,
	                  int rate, int channels, uint32 blockAlign);

	int readBuffer(int16 *buffer, const int numSamples) override;
	// The mono layout.
	int readBufferMSIMA1(int16 *buffer, const int numSamples);
	// The stereo layout.
	int readBufferMSIMA2(int16 *buffer, const int numSamples);
};

// Apple IMA4: every channel has its own packets of blockAlign bytes (a 2-byte big-endian header with the
// predictor and step index, then codes, low nibble first); in stereo the packets alternate left, right.
class Apple_ADPCMStream : public Ima_ADPCMStream {
public:
	Apple_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse, uint32 size,
	                  int rate, int channels, uint32 blockAlign);

	int readBuffer(int16 *buffer, const int numSamples) override;
	// True once no channel holds a decoded sample and every channel's packets are used up.
	bool endOfData() const override;
	void reset() override;

private:
	uint8 _halfBytePos[2]; // 1 while the second sample of the last byte waits
	int32 _readPos[2];     // where each channel's next byte lies in the source
	int16 _samples[2][2];  // the two samples of each channel's last byte
};

// Microsoft ADPCM (WAVE tag 2): blocks of blockAlign bytes with a 7-byte header per channel (predictor
// index, delta, two seed samples), then codes, high nibble first (left, then right in stereo).
class MS_ADPCMStream : public ADPCMStream {
public:
	// The predictor state of one channel.
	struct ADPCMChannelStatus {
		uint8 predictor; // index into the coefficient tables, 0..6
		int16 delta;
		int16 coeff1;
		int16 coeff2;
		int16 sample1; // latest output
		int16 sample2; // the output before it
	};

	// A block alignment of 0 is fatal.
	MS_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse, uint32 size,
	               int rate, int channels, uint32 blockAlign);

	int readBuffer(int16 *buffer, const int numSamples) override;
	void reset() override;

	// One code on status; the new sample.
	int16 decodeMS(ADPCMChannelStatus *status, byte code);

private:
	ADPCMChannelStatus _status[2];
};

// Tinsel ADPCM: blocks of one header byte (filter and scale) followed by blockAlign bytes of codes, run
// through a two-tap filter in double precision. Mono only.
class Tinsel_ADPCMStream : public ADPCMStream {
public:
	// A block alignment of 0 or a channel count other than 1 is fatal.
	Tinsel_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse, uint32 size,
	                   int rate, int channels, uint32 blockAlign);

	void reset() override;

	// Reads a block header: filter coefficients and scale.
	void readBufferTinselHeader();
	// One code (already scaled to 16 bits) with the variant's factor; the clipped sample.
	int16 decodeTinsel(int16 code, double factor);

protected:
	// Reads the header when a block is due (the caller has checked that data is left); true when it did.
	bool startBlock();

	double _scale;
	double _coef1;
	double _coef2;
	double _last; // last output, unclipped
	double _prev; // the output before it
};

// 4-bit codes, high nibble first.
class Tinsel4_ADPCMStream : public Tinsel_ADPCMStream {
public:
	Tinsel4_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse,
	                    uint32 size, int rate, int channels, uint32 blockAlign)
	    : Tinsel_ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign) {}

	int readBuffer(int16 *buffer, const int numSamples) override;
};

// 6-bit codes: three bytes hold four codes, most significant bits first.
class Tinsel6_ADPCMStream : public Tinsel_ADPCMStream {
public:
	Tinsel6_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse,
	                    uint32 size, int rate, int channels, uint32 blockAlign)
	    : Tinsel_ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign), _chunkPos(0),
	      _chunkData(0) {}

	int readBuffer(int16 *buffer, const int numSamples) override;
	// Also false while the fourth code of the last three bytes is still to come (it needs no read).
	bool endOfData() const override;
	void reset() override;

private:
	// True when the fourth code of a 3-byte group is due: it is decoded without reading.
	bool lastCodeDue() const { return _chunkPos == 3 && _blockPos[0] < _blockAlign; }

	uint8 _chunkPos;   // 0..3: which code of the 3-byte group comes next
	uint16 _chunkData; // the last two bytes of the group read so far
};

// 8-bit codes.
class Tinsel8_ADPCMStream : public Tinsel_ADPCMStream {
public:
	Tinsel8_ADPCMStream(Common::SeekableReadStream *stream, DisposeAfterUse::Flag disposeAfterUse,
	                    uint32 size, int rate, int channels, uint32 blockAlign)
	    : Tinsel_ADPCMStream(stream, disposeAfterUse, size, rate, channels, blockAlign) {}

	int readBuffer(int16 *buffer, const int numSamples) override;
};

} // End of namespace Audio

#endif
