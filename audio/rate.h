// Sample-rate converters of the mixer: each channel owns one, which pulls its stream, converts it to the
// output rate, scales it by the channel's left and right volumes and adds it, saturating, into the
// interleaved stereo output. Copy for equal rates, decimation for exact multiples, linear interpolation
// for everything else; 32-bit integer and 16.16 fixed-point arithmetic only.
#ifndef AUDIO_RATE_H
#define AUDIO_RATE_H

#include "core/types.h"

namespace Audio {

class AudioStream;

// One channel's converter. Volumes are 0..256 (256 is slightly above unity, 255 slightly below).
class RateConverter {
public:
	virtual ~RateConverter() {}

	// Adds up to frames stereo frames of input, converted and scaled, into output; returns how many it
	// wrote. Fewer (also 0) when the input has nothing more at the moment; output beyond is untouched.
	virtual int flow(AudioStream &input, int16 *output, uint frames, uint16 leftVolume,
	                 uint16 rightVolume) = 0;
	// Nothing is held back at the end of a sound: writes nothing and returns 0.
	virtual int drain(int16 *output, uint frames, uint16 volume) = 0;
};

// Equal rates: the input passes through with volume only. The read buffer grows to the largest pass.
template <bool stereo, bool reverseStereo> class CopyRateConverter : public RateConverter {
public:
	CopyRateConverter();
	~CopyRateConverter() override;

	int flow(AudioStream &input, int16 *output, uint frames, uint16 leftVolume, uint16 rightVolume) override;
	int drain(int16 *, uint, uint16) override { return 0; }

private:
	int16 *_buffer;   // malloc'ed; null until the first pass
	uint _bufferSize; // in samples
};

// The input side of the resampling converters: a fixed buffer refilled from the stream.
class BufferedRateConverter : public RateConverter {
public:
	int drain(int16 *, uint, uint16) override { return 0; }

protected:
	enum { kBufferSize = 512 }; // samples per refill

	BufferedRateConverter() : _inPtr(_inBuf), _inLen(0) {}

	const int16 *_inPtr; // next sample of _inBuf not yet taken
	int _inLen;          // samples left at _inPtr
	int16 _inBuf[kBufferSize];
};

// Input rate an exact multiple (2 or more) of the output rate: output frame j is input frame
// 1 + j * step, continued exactly across calls.
template <bool stereo, bool reverseStereo> class SimpleRateConverter : public BufferedRateConverter {
public:
	// Fatal for a zero rate, equal rates, an input rate that is no multiple of the output rate, or a
	// rate above 65535.
	SimpleRateConverter(uint inputRate, uint outputRate);

	int flow(AudioStream &input, int16 *output, uint frames, uint16 leftVolume, uint16 rightVolume) override;

private:
	int _pos;  // frames still to skip before the next one is used, minus one
	int _step; // input frames per output frame
};

// Any other pair of rates: linear interpolation between neighbouring input frames, with a 16.16
// position. Output frame k lies at input time k * inputRate / outputRate; frame 0 is input frame 0.
// The output does not depend on how it is split into calls.
template <bool stereo, bool reverseStereo> class LinearRateConverter : public BufferedRateConverter {
public:
	// Fatal for a zero rate, equal rates, a rate above 65535, or a ratio of 32768 or more (its step
	// would not fit the position).
	LinearRateConverter(uint inputRate, uint outputRate);

	int flow(AudioStream &input, int16 *output, uint frames, uint16 leftVolume, uint16 rightVolume) override;

private:
	// Time of the next output frame relative to the current input frame, in 1/65536 input frames; the
	// previous input frame sits at -1.0. Input is consumed while it is 0 or more.
	int32 _pos;
	uint32 _step; // input frames per output frame, 16.16
	int16 _curL, _curR;
	int16 _prevL, _prevR;
};

// A new converter for the stream's rate, the output rate and the stream's layout (reverseStereo is
// ignored for mono); the caller owns it. Null with a warning when either rate is 0. A rate above 65535
// with unequal rates is fatal.
RateConverter *makeRateConverter(uint inputRate, uint outputRate, bool stereo, bool reverseStereo = false);

} // End of namespace Audio

#endif
