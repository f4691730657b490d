// Writing Indeo 3 frames for the tests: the code bytes of a plane, and a frame of three planes with their
// motion vectors, laid out so that ffmpeg's decoder takes it too (codec version 32, the data size in
// bits, spare bytes after every plane and at the end).
#ifndef TEST_GRAPHICS_VIDEO_INDEO3_BUILDER_H
#define TEST_GRAPHICS_VIDEO_INDEO3_BUILDER_H

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/types.h"
#include "test/support/byte_writers.h"

namespace Indeo3Test {

typedef std::vector<byte> Bytes;

using TestSupport::setLE32;

// The code bytes of a plane: 2-bit codes packed from the top of a byte down, and whole bytes after the
// byte the codes are being read from, as the decoder reads them.
struct Codes {
	Bytes bytes;
	int bitByte = -1, used = 4;
	Codes &c(int code) {
		if (used == 4) {
			bytes.push_back(0);
			bitByte = (int)bytes.size() - 1;
			used = 0;
		}
		bytes[bitByte] |= (byte)(code << (6 - 2 * used));
		++used;
		return *this;
	}
	Codes &b(std::initializer_list<int> values) {
		for (int v : values)
			bytes.push_back((byte)v);
		return *this;
	}
};

struct Plane {
	std::vector<std::pair<int, int>> vectors; // (rows, columns)
	Codes codes;
};

// ffmpeg reads a little past the last code of some cell modes.
const size_t kPlaneSpare = 16;

inline Bytes buildFrame(uint16 width, uint16 height, uint16 flags, byte cbOffset, const Plane &y,
                        const Plane &v, const Plane &u, const Bytes &pairTable = Bytes(16, 0),
                        uint32 number = 0) {
	Bytes f(48, 0);
	f.insert(f.end(), pairTable.begin(), pairTable.end());
	uint32 offsets[3];
	const Plane *planes[3] = {&y, &v, &u};
	for (int i = 0; i < 3; ++i) {
		offsets[i] = (uint32)f.size() - 16;
		Bytes p(4, 0);
		setLE32(p, 0, (uint32)planes[i]->vectors.size());
		for (auto mv : planes[i]->vectors) {
			p.push_back((byte)(int8)mv.first);
			p.push_back((byte)(int8)mv.second);
		}
		p.insert(p.end(), planes[i]->codes.bytes.begin(), planes[i]->codes.bytes.end());
		p.resize(p.size() + kPlaneSpare, 0);
		f.insert(f.end(), p.begin(), p.end());
	}
	f.resize(f.size() + 32, 0);
	const uint32 size = (uint32)f.size();
	setLE32(f, 8, number);
	setLE32(f, 12, size);
	setLE32(f, 0, 0x46524D48 ^ number ^ size);
	f[16] = 32; // the codec version
	f[18] = (byte)flags;
	f[19] = (byte)(flags >> 8);
	setLE32(f, 20, size * 8);
	f[24] = cbOffset;
	f[28] = (byte)height;
	f[29] = (byte)(height >> 8);
	f[30] = (byte)width;
	f[31] = (byte)(width >> 8);
	for (int i = 0; i < 3; ++i)
		setLE32(f, 32 + 4 * i, offsets[i]);
	return f;
}

} // namespace Indeo3Test

#endif
