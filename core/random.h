// The pseudo-random generator that engines use. Its whole state is one 32-bit seed, so the event
// recorder can store the seed of every named source and replay the same sequence.
#ifndef CORE_RANDOM_H
#define CORE_RANDOM_H

#include "core/types.h"

namespace Common {

class RandomSource {
public:
	// Seeds the generator with the system clock (g_system->getMillis()); seed 0 without a system object.
	RandomSource();

	// Replaces the seed, so that the same sequence follows every time.
	void setSeed(uint32 seed) { _randSeed = seed; }
	// The current seed.
	uint32 getSeed() const { return _randSeed; }

	// A number from 0 to max inclusive; every value of the 32 bits when max is 0xFFFFFFFF.
	uint getRandomNumber(uint max);
	// 0 or 1.
	uint getRandomBit();
	// A number from min to max inclusive; the caller keeps min at most max.
	uint getRandomNumberRng(uint min, uint max);

private:
	uint32 _randSeed;

	// Advances the seed by one step of the generator.
	void step();
};

} // End of namespace Common

#endif
