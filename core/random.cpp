#include "core/random.h"

#include "core/system.h"

namespace Common {

RandomSource::RandomSource() {
	_randSeed = g_system ? g_system->getMillis() : 0;
}

void RandomSource::step() {
	_randSeed = _randSeed * 0xDEADBF03 + 0xDEADBF03;
	_randSeed = (_randSeed >> 13) | (_randSeed << 19);
}

uint RandomSource::getRandomNumber(uint max) {
	step();
	// max + 1 would wrap to 0 for the full range; every 32-bit value is then a valid result.
	if (max == 0xFFFFFFFF)
		return _randSeed;
	return _randSeed % (max + 1);
}

uint RandomSource::getRandomBit() {
	step();
	return _randSeed & 1;
}

uint RandomSource::getRandomNumberRng(uint min, uint max) {
	return getRandomNumber(max - min) + min;
}

} // End of namespace Common
