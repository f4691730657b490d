// Builds TFMX mdat files byte by byte for the tests, the fuzz seeds and the benchmark: songs,
// tracksteps, patterns, macros and sound effects in the layout with explicit table offsets.
#ifndef TEST_AUDIO_AMIGA_TFMX_BUILDER_H
#define TEST_AUDIO_AMIGA_TFMX_BUILDER_H

#include <stdint.h>

#include <vector>

#include "test/support/byte_writers.h"

namespace TestSupport {

struct TfmxBuilder {
	typedef std::vector<uint8_t> Bytes;
	struct Song {
		int start, end, tempo;
	};

	int headerFlags = 0;
	std::vector<Song> songs;
	std::vector<Bytes> tracksteps; // 16 bytes each
	std::vector<Bytes> patterns;   // 4-byte steps
	std::vector<Bytes> macros;     // 4-byte steps
	std::vector<Bytes> sfx;        // 8 bytes each

	// Steps and tracksteps.
	static Bytes step(int b0, int b1, int b2, int b3) {
		return Bytes{(uint8_t)b0, (uint8_t)b1, (uint8_t)b2, (uint8_t)b3};
	}
	static Bytes steps(std::initializer_list<Bytes> list) {
		Bytes b;
		for (const Bytes &s : list)
			b.insert(b.end(), s.begin(), s.end());
		return b;
	}
	// Track 0 plays pattern p0 transposed by t0; the other tracks get 0xFF (idle) unless given.
	static Bytes trackstep(std::initializer_list<std::pair<int, int>> tracks) {
		Bytes b;
		for (const auto &t : tracks) {
			b.push_back((uint8_t)t.first);
			b.push_back((uint8_t)t.second);
		}
		while (b.size() < 16) {
			b.push_back(0xFF);
			b.push_back(0);
		}
		return b;
	}
	static Bytes command(int number, int p1 = 0, int p2 = 0) {
		Bytes b;
		putBE16(b, 0xEFFE);
		putBE16(b, number);
		putBE16(b, p1);
		putBE16(b, p2);
		b.resize(16, 0);
		return b;
	}

	// The layout: header (0x200), sound effects at 0x200 (16 entries), pattern table at 0x280, macro table
	// at 0x480, tracksteps at 0x680, then patterns and macros.
	enum { kSfxTable = 0x200, kPatternTable = 0x280, kMacroTable = 0x480, kTracksteps = 0x680 };

	Bytes build() const {
		Bytes b = {'T', 'F', 'M', 'X', '-', 'S', 'O', 'N', 'G', ' '};
		putBE16(b, headerFlags);
		b.resize(256, 0);
		for (int field = 0; field < 3; ++field)
			for (int i = 0; i < 32; ++i) {
				const Song s = i < (int)songs.size() ? songs[i] : Song{0, 0, 0};
				putBE16(b, field == 0 ? s.start : field == 1 ? s.end : s.tempo);
			}
		b.resize(464, 0);
		putBE32(b, kTracksteps);
		putBE32(b, kPatternTable);
		putBE32(b, kMacroTable);
		b.resize(kSfxTable, 0);
		for (size_t i = 0; i < 16; ++i) {
			Bytes e = i < sfx.size() ? sfx[i] : Bytes(8, 0);
			e.resize(8, 0);
			b.insert(b.end(), e.begin(), e.end());
		}
		b.resize(kTracksteps, 0);
		for (const Bytes &t : tracksteps)
			b.insert(b.end(), t.begin(), t.end());
		for (size_t i = 0; i < patterns.size(); ++i) {
			setBE32(b, kPatternTable + 4 * i, (uint32_t)b.size());
			b.insert(b.end(), patterns[i].begin(), patterns[i].end());
		}
		for (size_t i = 0; i < macros.size(); ++i) {
			setBE32(b, kMacroTable + 4 * i, (uint32_t)b.size());
			b.insert(b.end(), macros[i].begin(), macros[i].end());
		}
		return b;
	}

	// Sample data: a ramp of n bytes.
	static Bytes samples(size_t n = 1024) {
		Bytes b(n);
		for (size_t i = 0; i < n; ++i)
			b[i] = (uint8_t)(i * 5 + 1);
		return b;
	}
};

} // namespace TestSupport

#endif
