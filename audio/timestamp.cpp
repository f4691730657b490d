// Exact integer time arithmetic for the audio code. Products of frames and rates are formed in 64 bits:
// the results equal the 32-bit formulas wherever those do not overflow.
#include "audio/timestamp.h"

namespace Audio {

namespace {

// Euclid's algorithm; gcd(a, 0) is a.
uint32 gcd(uint32 a, uint32 b) {
	while (a != 0) {
		uint32 t = b % a;
		b = a;
		a = t;
	}
	return b;
}

// A wide intermediate narrowed to the 32-bit range of the results.
int clampToInt(int64 v) {
	if (v > 0x7FFFFFFFLL)
		return 0x7FFFFFFF;
	if (v < -0x7FFFFFFFLL - 1)
		return -0x7FFFFFFF - 1;
	return (int)v;
}

} // namespace

Timestamp::Timestamp(uint32 ms, uint32 framerate) {
	setFramerate(framerate);
	_secs = (int32)(ms / 1000);
	// The internal rate is a multiple of 1000, so this is exact and stays below one second: 1500
	// ms at 44100 leaves 500 × 441 = 220500 units.
	_numFrames = (int32)((ms % 1000) * (_framerate / 1000));
}

Timestamp::Timestamp(uint32 secs, uint32 frames, uint32 framerate) {
	setFramerate(framerate);
	_secs = (int32)secs;
	normalize((int64)frames * _framerateFactor);
}

void Timestamp::setFramerate(uint32 framerate) {
	if (framerate < 1)
		framerate = 1;
	else if (framerate > kMaxFramerate)
		framerate = kMaxFramerate;
	// For 44100 the gcd is 100, so the factor is 10 and the internal rate 441000.
	_framerateFactor = 1000 / gcd(1000, framerate);
	_framerate = framerate * _framerateFactor;
}

// Callers pass the complete frame count, which replaces _numFrames, while the carry is added to
// the current _secs.
void Timestamp::normalize(int64 frames) {
	const int64 rate = _framerate;
	int64 secs = _secs;
	if (frames < 0) {
		// Borrowing one extra second makes frames positive even for exact multiples; the carry
		// below returns any excess. At rate 441000, -441 becomes -1 s plus 440559 units.
		int64 d = (-frames) / rate + 1;
		frames += d * rate;
		secs -= d;
	}
	secs += frames / rate;
	frames %= rate;
	_secs = (int32)secs;
	_numFrames = (int32)frames;
}

Timestamp Timestamp::convertToFramerate(uint32 newFramerate) const {
	Timestamp ts(*this);
	if (ts.framerate() == newFramerate)
		return ts;

	ts.setFramerate(newFramerate);
	const uint32 g = gcd(_framerate, ts._framerate);
	const uint64 p = _framerate / g;
	const uint64 q = ts._framerate / g;
	// From 441000 to 48000, p is 147 and q is 16, so 220500 becomes 24000. Rounding can reach a
	// full second, as 440999 does, hence normalize().
	ts.normalize((int64)((q * (uint64)_numFrames + p / 2) / p));
	return ts;
}

int Timestamp::cmp(const Timestamp &ts) const {
	// Frames are never negative and stay under a second, so differing seconds decide the order,
	// for negative times too.
	if (_secs != ts._secs)
		return clampToInt((int64)_secs - ts._secs);
	const uint32 g = gcd(_framerate, ts._framerate);
	const int64 p = _framerate / g;
	const int64 q = ts._framerate / g;
	// Cross-multiplying compares the fractions without rounding: 220500 at 441000 and 24000 at
	// 48000 both give 3528000.
	return clampToInt(q * _numFrames - p * ts._numFrames);
}

Timestamp Timestamp::addFrames(int frames) const {
	Timestamp ts(*this);
	ts.normalize((int64)_numFrames + (int64)frames * _framerateFactor);
	return ts;
}

Timestamp Timestamp::addMsecs(int ms) const {
	Timestamp ts(*this);
	// C division truncates toward zero: -1 ms adds no second and minus one millisecond of frames.
	ts._secs = (int32)((int64)ts._secs + ms / 1000);
	ts.normalize((int64)_numFrames + (int64)(ms % 1000) * (_framerate / 1000));
	return ts;
}

void Timestamp::addIntern(const Timestamp &ts) {
	_secs = (int32)((int64)_secs + ts._secs);
	if (_framerate == ts._framerate) {
		normalize((int64)_numFrames + ts._numFrames);
		return;
	}
	const uint32 g = gcd(_framerate, ts._framerate);
	const uint64 p = _framerate / g;
	const uint64 q = ts._framerate / g;
	// This is the least common multiple: 441000 and 48000 meet at 7056000. The factor stays as it
	// was, so framerate() then reports a higher rate.
	const uint64 common = (uint64)_framerate * q;
	if (common <= 0x7FFFFFFFULL) {
		// The new rate must be in place before normalize(), which carries seconds by it.
		_framerate = (uint32)common;
		normalize((int64)(q * (uint64)_numFrames + p * (uint64)ts._numFrames));
	} else {
		// No common resolution fits: take the other's frames at ours, to the nearest unit.
		normalize((int64)_numFrames + (int64)((p * (uint64)ts._numFrames + q / 2) / q));
	}
}

Timestamp Timestamp::operator-() const {
	Timestamp ts(*this);
	ts._secs = (int32)(-(int64)_secs);
	// Frames stay non-negative, so minus 1.5 s is stored as -2 s plus half a second.
	ts.normalize(-(int64)_numFrames);
	return ts;
}

Timestamp Timestamp::operator+(const Timestamp &ts) const {
	Timestamp result(*this);
	result.addIntern(ts);
	return result;
}

Timestamp Timestamp::operator-(const Timestamp &ts) const {
	Timestamp result(*this);
	result.addIntern(-ts);
	return result;
}

int Timestamp::frameDiff(const Timestamp &ts) const {
	int64 delta = 0;
	if (_secs != ts._secs)
		delta = ((int64)_secs - ts._secs) * _framerate;
	delta += _numFrames;
	if (_framerate == ts._framerate) {
		delta -= ts._numFrames;
	} else {
		const uint32 g = gcd(_framerate, ts._framerate);
		const uint64 p = _framerate / g;
		const uint64 q = ts._framerate / g;
		// The other side's frames are rounded to this side's internal units before subtracting;
		// dividing by the factor comes last, so only whole public frames remain.
		delta -= (int64)((p * (uint64)ts._numFrames + q / 2) / q);
	}
	return clampToInt(delta / (int64)_framerateFactor);
}

int Timestamp::msecsDiff(const Timestamp &ts) const {
	return clampToInt((int64)msecs() - ts.msecs());
}

int Timestamp::msecs() const {
	// The negative seconds and positive frames combine correctly: -1 ms is -1000 + 999.
	return (int)((int64)_secs * 1000 + (uint32)_numFrames / (_framerate / 1000));
}

int Timestamp::totalNumberOfFrames() const {
	// One frame before zero at 44100 is 44099 - 44100 = -1.
	return (int)((int64)(_numFrames / (int)_framerateFactor) +
	             (int64)_secs * (_framerate / _framerateFactor));
}

} // End of namespace Audio
