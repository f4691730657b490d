// What the Amiga player tests share: the player under test with its interrupt driven by the test, tick
// by tick, instead of by the mixer.
#ifndef TEST_AUDIO_AMIGA_AMIGA_TEST_UTIL_H
#define TEST_AUDIO_AMIGA_AMIGA_TEST_UTIL_H

#include "audio/amiga/paula.h"

namespace AmigaTest {

template <typename Player> class Driven : public Player {
public:
	using Player::Player;

	void tick() { this->interrupt(); }
	void ticks(int n) {
		for (int i = 0; i < n; ++i)
			this->interrupt();
	}
	using Audio::Paula::_intFreq;
	using Audio::Paula::_voice;
};

} // namespace AmigaTest

#endif
