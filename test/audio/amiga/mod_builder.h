// Protracker modules built byte by byte for the tests, the fuzz seeds and the benchmark.
#ifndef TEST_AUDIO_AMIGA_MOD_BUILDER_H
#define TEST_AUDIO_AMIGA_MOD_BUILDER_H

#include <stdint.h>

#include <string>
#include <vector>

#include "test/support/byte_writers.h"

namespace TestSupport {

// Collects a module's song name, samples, order list and pattern cells, and serialises them into
// one byte vector. Tests set the fields directly and fill patterns through cell(); build() then
// writes header, orders, signature, patterns and sample data in that order, without checking that
// they agree.
struct ModBuilder {
	struct Sample {
		std::string name;
		std::vector<int8_t> data;
		int finetune = 0, volume = 64;
		int repeatStartWords = 0, repeatLengthWords = 1;
		int lengthWords = -1; // -1: the data's length
	};

	std::string songName = "test";
	Sample samples[31];
	int songLength = 1;
	std::vector<int> orders = {0};
	uint32_t signature = 0x4D2E4B2E; // "M.K."
	std::vector<std::vector<uint32_t>> patterns;

	// Sets a cell, growing the pattern list as needed.
	void cell(int pattern, int row, int channel, int sample, int period, int effect) {
		while ((int)patterns.size() <= pattern)
			patterns.push_back(std::vector<uint32_t>(256, 0));
		// The sample number is split around the period: sample 0x12, period 428 and effect 0xC20
		// give 0x11AC2C20. Row must be 0 to 63 and channel 0 to 3, as neither is checked.
		patterns[pattern][row * 4 + channel] = ((uint32_t)(sample & 0xF0) << 24) |
		                                       ((uint32_t)(period & 0xFFF) << 16) |
		                                       ((uint32_t)(sample & 0x0F) << 12) | (uint32_t)(effect & 0xFFF);
	}

	std::vector<uint8_t> build() const {
		std::vector<uint8_t> b;
		std::string name = songName;
		name.resize(20, '\0');
		b.insert(b.end(), name.begin(), name.end());
		for (const Sample &s : samples) {
			std::string n = s.name;
			n.resize(22, '\0');
			b.insert(b.end(), n.begin(), n.end());
			// An explicit length changes only this header field, so it can disagree with the bytes
			// written below.
			putBE16(b, s.lengthWords >= 0 ? s.lengthWords : (int)s.data.size() / 2);
			b.push_back((uint8_t)s.finetune);
			b.push_back((uint8_t)s.volume);
			putBE16(b, s.repeatStartWords);
			putBE16(b, s.repeatLengthWords);
		}
		b.push_back((uint8_t)songLength);
		b.push_back(127);
		int highest = 0;
		for (int i = 0; i < 128; ++i) {
			const int o = i < (int)orders.size() ? orders[i] : 0;
			b.push_back((uint8_t)o);
			highest = o > highest ? o : highest;
		}
		for (int i = 3; i >= 0; --i)
			b.push_back((uint8_t)(signature >> (8 * i)));
		// The highest order decides the pattern count: orders {0, 2} with one pattern filled write
		// three, the last two empty, while patterns above it are left out.
		for (int p = 0; p <= highest; ++p)
			for (int c = 0; c < 256; ++c) {
				const uint32_t v = p < (int)patterns.size() ? patterns[p][c] : 0;
				for (int i = 3; i >= 0; --i)
					b.push_back((uint8_t)(v >> (8 * i)));
			}
		for (const Sample &s : samples)
			for (int8_t v : s.data)
				b.push_back((uint8_t)v);
		return b;
	}
};

} // namespace TestSupport

#endif
