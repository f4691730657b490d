/*
 * Checks that a random source steps its seed by a fixed formula, takes its numbers from the new
 * seed and keeps to inclusive ranges. The tests set the seed by hand to be repeatable, except the
 * last, where the constructor reads it from the installed system's clock.
 */
#include "core/random.h"

#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RandomSourceTest, GeneratorSteps) {
	// Values of seed = rotr13(seed * 0xDEADBF03 + 0xDEADBF03), worked out independently.
	Common::RandomSource rnd;
	rnd.setSeed(0);
	// From seed 0 the product vanishes, so the new seed is 0xDEADBF03 rotated right by 13. A
	// maximum of 0 can only give 0, yet the seed still advances.
	EXPECT_EQ(0u, rnd.getRandomNumber(0));
	EXPECT_EQ(0xF81EF56Du, rnd.getSeed());

	rnd.setSeed(12345);
	const uint32 expectedSeeds[] = {0xB570396E, 0xEA6F696B, 0x8226278E, 0x3D6DDCC9, 0x62F08432};
	const uint32 max[] = {99, 1, 1000000, 6, 0};
	// Each number is the new seed modulo max + 1: 0xB570396E is 3044030830, and modulo 100 that
	// leaves 30.
	const uint32 expectedNumbers[] = {30, 1, 536391, 2, 0};
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ(expectedNumbers[i], rnd.getRandomNumber(max[i])) << i;
		EXPECT_EQ(expectedSeeds[i], rnd.getSeed()) << i;
	}
}

TEST(RandomSourceTest, SameSeedSameSequence) {
	Common::RandomSource a, b;
	a.setSeed(777);
	b.setSeed(777);
	for (int i = 0; i < 100; ++i) {
		ASSERT_EQ(a.getRandomNumber(1000), b.getRandomNumber(1000));
		ASSERT_EQ(a.getRandomBit(), b.getRandomBit());
	}
}

TEST(RandomSourceTest, RangesAreInclusiveAndCovered) {
	Common::RandomSource rnd;
	rnd.setSeed(1);
	std::set<uint> seen, bits;
	for (int i = 0; i < 2000; ++i) {
		const uint v = rnd.getRandomNumberRng(5, 9);
		ASSERT_GE(v, 5u);
		ASSERT_LE(v, 9u);
		seen.insert(v);
		bits.insert(rnd.getRandomBit());
	}
	EXPECT_EQ((std::set<uint>{5, 6, 7, 8, 9}), seen);
	EXPECT_EQ((std::set<uint>{0, 1}), bits);
	EXPECT_EQ(42u, rnd.getRandomNumberRng(42, 42));
}

TEST(RandomSourceTest, FullRangeDoesNotDivideByZero) {
	Common::RandomSource rnd;
	rnd.setSeed(12345);
	// The whole 32-bit seed is the result: every value from 0 to max is possible.
	EXPECT_EQ(0xB570396Eu, rnd.getRandomNumber(0xFFFFFFFF));
	EXPECT_EQ(0xEA6F696Bu, rnd.getRandomNumberRng(0, 0xFFFFFFFF));
}

TEST(RandomSourceTest, SeededFromSystemClock) {
	TestSystem system;
	system.install();
	system.useFakeClock(4321);
	// The clock must be in place before this line, because the seed is taken during construction.
	Common::RandomSource rnd;
	EXPECT_EQ(4321u, rnd.getSeed());
}

} // namespace
