// The rate converters' mixing step: its SSE2 form, where the build has it, against the portable form on
// many random blocks, byte for byte.
#include "audio/mix-block.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <iostream>
#include <random>
#include <vector>

namespace {

// Mixes through the form the converters run and through the portable form alone, from the same output.
template <bool stereo, bool swap>
void expectSameMix(const std::vector<int16> &values, const std::vector<int16> &prior, int frames,
                   int32 leftScale, int32 rightScale) {
	std::vector<int16> run = prior, portable = prior;
	Audio::mixBlock<stereo, swap>(run.data(), values.data(), frames, leftScale, rightScale);
	Audio::mixBlockPortable<stereo, swap>(portable.data(), values.data(), frames, leftScale, rightScale);
	ASSERT_EQ(0, memcmp(run.data(), portable.data(), run.size() * sizeof(int16)))
	    << (stereo ? (swap ? "swapped stereo" : "stereo") : "mono") << ", " << frames << " frames, scales "
	    << leftScale << " and " << rightScale;
}

TEST(MixBlock, Sse2FormMatchesThePortableOne) {
#ifndef AUDIO_MIX_BLOCK_SSE2
	GTEST_SKIP() << "this build has no SSE2 form of the mixing step (the scalar build, or no SSE2)";
#else
	std::mt19937 rng(44);
	// Every volume's factor: 0..255 below unity, 256 just above it.
	auto scale = [&rng] { return (int32)(rng() % 257) * 257; };
	// Values over the whole range, often at its ends, where the saturation and the split factors bite.
	auto value = [&rng] {
		const uint32_t kind = rng() % 4;
		return (int16)(kind == 0 ? 32767 - (int)(rng() % 200)
		                         : (kind == 1 ? -32768 + (int)(rng() % 200) : rng()));
	};
	const int kBlocks = 30000;
	for (int i = 0; i < kBlocks; ++i) {
		const int frames = (int)(rng() % 300);
		std::vector<int16> values(2 * frames + 1), prior(2 * frames + 2);
		for (int16 &v : values)
			v = value();
		for (int16 &v : prior)
			v = value();
		const int32 left = scale(), right = i % 3 ? scale() : left;
		switch (i % 3) {
			case 0:
				expectSameMix<false, false>(values, prior, frames, left, right);
				break;
			case 1:
				expectSameMix<true, false>(values, prior, frames, left, right);
				break;
			default:
				expectSameMix<true, true>(values, prior, frames, left, right);
				break;
		}
		if (HasFatalFailure())
			return;
	}
	// It did the whole vectors itself.
	std::vector<int16> values(64, 1000), out(64, 0);
	EXPECT_EQ(28, (Audio::mixBlockSse2<true, false>(out.data(), values.data(), 30, 65535, 65535)));
	EXPECT_EQ(24, (Audio::mixBlockSse2<false, false>(out.data(), values.data(), 30, 65535, 65535)));
	std::cout << "The SSE2 form matched the portable one on " << kBlocks << " random blocks.\n";
#endif
}

} // namespace
