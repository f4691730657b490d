// What the video fuzz targets share: the input as a stream with a stub system in place, the budget that
// keeps every input cheap, a decoder whose file a target can watch, and a frame buffer kept from input
// to input.
#ifndef FUZZ_VIDEO_EXERCISE_H
#define FUZZ_VIDEO_EXERCISE_H

#include <stddef.h>
#include <stdint.h>

#include "core/memstream.h"
#include "core/system.h"
#include "test/support/stub_system.h"

// How much of a video one input plays. A frame is decoded while the pictures decoded so far and this one
// cost at most kBudget in all (a pixel costs 1, a row kRowCost more: narrow pictures are worked through
// row by row), within the frame limit, and not after the first frame begun with the whole file read:
// every later frame takes that one's path again. A picture that costs more than the budget is only
// loaded; decoding it takes the paths a small one takes, at a far higher cost.
class FrameBudget {
public:
	static const uint64 kBudget = 1 << 16;
	static const uint64 kRowCost = 16;
	static const uint64 kFrames = 64;

	explicit FrameBudget(uint64 frames = kFrames)
	    : _framesLeft(frames < kFrames ? frames : kFrames), _left(kBudget), _ended(false) {}

	// Whether one more frame of a width x height picture is decoded; fileRead tells that the whole file
	// has been read.
	bool allows(uint64 width, uint64 height, bool fileRead) {
		const uint64 cost = (width + kRowCost) * height;
		if (_ended || _framesLeft == 0 || cost > _left)
			return false;
		_ended = fileRead;
		--_framesLeft;
		_left -= cost;
		return true;
	}

private:
	uint64 _framesLeft;
	uint64 _left;
	bool _ended;
};

// A video decoder whose open file the target can watch.
template <class Decoder> class WatchedDecoder : public Decoder {
public:
	using Decoder::Decoder;
	// True when the whole file has been read, or none is open.
	bool fileRead() const {
		return !this->_fileStream || this->_fileStream->pos() >= this->_fileStream->size();
	}
};

// A frame buffer for every picture the budget lets through, kept from input to input.
inline byte *frameScratch() {
	static byte buffer[FrameBudget::kBudget];
	return buffer;
}

// Hands play a stream over the input (inputs past 1 MiB are passed over) while a stub system is in place.
template <class Play> int exerciseVideo(const uint8_t *data, size_t size, Play play) {
	static TestSupport::StubSystem sys;
	if (size > (1 << 20))
		return 0;
	g_system = &sys;
	play(new Common::MemoryReadStream(data, (uint32)size));
	g_system = nullptr;
	return 0;
}

#endif
