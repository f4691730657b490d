// A mono stream whose every read takes 100 ms, for the tests that show that a stop or a queueing waits
// for a read in progress; it reports through flags that live with the test, since its owner may delete
// it as soon as the read is over.
#ifndef TEST_AUDIO_SLOW_STREAM_H
#define TEST_AUDIO_SLOW_STREAM_H

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/audiostream.h"

namespace AudioTest {

class SlowStream : public Audio::AudioStream {
public:
	// endsAfterRead: whether the stream has ended once a read is done (otherwise it never ends).
	SlowStream(std::atomic<bool> &inRead, std::atomic<bool> &readDone, bool endsAfterRead,
	           std::atomic<bool> *deleted = nullptr)
	    : _inRead(inRead), _readDone(readDone), _endsAfterRead(endsAfterRead), _deleted(deleted) {}
	~SlowStream() override {
		if (_deleted)
			*_deleted = true;
	}

	int readBuffer(int16 *buffer, const int numSamples) override {
		_inRead = true;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		for (int i = 0; i < numSamples; ++i)
			buffer[i] = 1;
		_readDone = true;
		return numSamples;
	}
	bool isStereo() const override { return false; }
	int getRate() const override { return 22050; }
	bool endOfData() const override { return _endsAfterRead && _readDone; }

private:
	std::atomic<bool> &_inRead, &_readDone;
	const bool _endsAfterRead;
	std::atomic<bool> *_deleted;
};

} // namespace AudioTest

#endif
