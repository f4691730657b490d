// Coktel VMD films written byte by byte for the tests: the header fields, frames of typed parts and
// the frame-info table after them, with a fixture that loads them into a player whose header-decided
// fields are open for checking.
#ifndef TEST_GRAPHICS_VIDEO_VMD_BUILDER_H
#define TEST_GRAPHICS_VIDEO_VMD_BUILDER_H

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/memstream.h"
#include "graphics/video/coktel_vmd.h"
#include "test/graphics/video/decoder_fixture.h"
#include "test/graphics/video/video_test_support.h"
#include "test/support/test_system.h"

namespace VideoTest {

// Opens up what the header decides, for checking it.
class VmdProbe : public Graphics::Vmd {
public:
	explicit VmdProbe(Graphics::PaletteLUT *lut = nullptr) : Vmd(lut) {}
	using Graphics::Vmd::_audioFormat;
	using Graphics::Vmd::_blitMode;
	using Graphics::Vmd::_bytesPerPixel;
	using Graphics::Vmd::_externalCodec;
	using Graphics::Vmd::_postScaleX;
	using Graphics::Vmd::_preScaleX;
	using Graphics::Vmd::_scaleExternalX;
	using Graphics::Vmd::_soundBytesPerSample;
	using Graphics::Vmd::_soundDataSize;
	using Graphics::Vmd::_soundHeaderSize;
	using Graphics::Vmd::_soundSliceLength;
	using Graphics::Vmd::_soundStereo;
	using Graphics::Vmd::_vidBufferSize;
};

struct Header {
	uint16 headerSize = 814;
	uint16 handle = 0, version = 0;
	int16 x = 0, y = 0, w = 4, h = 2;
	uint16 flags = 0;
	uint32 codec = 0;
	uint32 frameDataSize = 0, vidBufferSize = 0;
	int16 freq = 0, sliceSize = 0, slicesCount = 0;
	uint16 soundFlags = 0;
	byte palFill = 0;
};

struct Part {
	byte type = 0;
	byte flags = 0; // sound: the slice kind; picture: the palette bit
	int16 left = 0, top = 0, right = 0, bottom = 0;
	uint16 id = 0;
	Bytes data;
	int64_t size = -1; // the recorded size when it is not the data's
};

inline Part picture(int16 left, int16 top, int16 right, int16 bottom, const Bytes &data, byte flags = 0) {
	Part p;
	p.type = 2;
	p.left = left;
	p.top = top;
	p.right = right;
	p.bottom = bottom;
	p.data = data;
	p.flags = flags;
	return p;
}

inline Part sound(byte kind, const Bytes &data) {
	Part p;
	p.type = 1;
	p.flags = kind;
	p.data = data;
	return p;
}

inline Part typed(byte type, const Bytes &data = Bytes()) {
	Part p;
	p.type = type;
	p.data = data;
	return p;
}

typedef std::vector<std::vector<Part>> Frames;

// The header, the frames' data one after another, then the frame-info table; every frame gets as many
// part records as the largest, padded with separators.
inline Bytes vmdFilm(const Header &h, const Frames &frames, int partsPerFrame = -1) {
	size_t parts = 0;
	for (const auto &f : frames)
		parts = std::max(parts, f.size());
	if (partsPerFrame >= 0)
		parts = partsPerFrame;
	Bytes b;
	putLE16(b, h.headerSize);
	putLE16(b, h.handle);
	putLE16(b, h.version);
	putLE16(b, (uint16)frames.size());
	putLE16(b, (uint16)h.x);
	putLE16(b, (uint16)h.y);
	putLE16(b, (uint16)h.w);
	putLE16(b, (uint16)h.h);
	putLE16(b, h.flags);
	putLE16(b, (uint16)parts);
	const size_t firstPosAt = b.size();
	putLE32(b, 0);
	for (int i = 3; i >= 0; --i)
		b.push_back((byte)(h.codec >> (8 * i)));
	if (h.headerSize == 814)
		b.insert(b.end(), 768, h.palFill);
	putLE32(b, h.frameDataSize);
	putLE32(b, h.vidBufferSize);
	putLE16(b, (uint16)h.freq);
	putLE16(b, (uint16)h.sliceSize);
	putLE16(b, (uint16)h.slicesCount);
	putLE16(b, h.soundFlags);
	const size_t infoAt = b.size();
	putLE32(b, 0);
	const uint32 first = (uint32)b.size();
	for (int i = 0; i < 4; ++i)
		b[firstPosAt + i] = (byte)(first >> (8 * i));

	std::vector<uint32> offsets;
	for (const auto &f : frames) {
		offsets.push_back((uint32)b.size());
		for (const Part &p : f)
			append(b, p.data);
	}
	const uint32 info = (uint32)b.size();
	for (int i = 0; i < 4; ++i)
		b[infoAt + i] = (byte)(info >> (8 * i));
	for (uint32 o : offsets) {
		putLE16(b, 0);
		putLE32(b, o);
	}
	for (const auto &f : frames) {
		for (size_t i = 0; i < parts; ++i) {
			Bytes rec(16, 0);
			if (i < f.size()) {
				const Part &p = f[i];
				rec[0] = p.type;
				const uint32 size = p.size >= 0 ? (uint32)p.size : (uint32)p.data.size();
				for (int k = 0; k < 4; ++k)
					rec[2 + k] = (byte)(size >> (8 * k));
				if (p.type == 1) {
					rec[6] = p.flags;
				} else if (p.type == 2) {
					const int16 c[4] = {p.left, p.top, p.right, p.bottom};
					for (int k = 0; k < 4; ++k) {
						rec[6 + 2 * k] = (byte)c[k];
						rec[7 + 2 * k] = (byte)((uint16)c[k] >> 8);
					}
					rec[15] = p.flags;
				} else if (p.type == 5) {
					rec[6] = (byte)p.id;
					rec[7] = (byte)(p.id >> 8);
				}
			}
			append(b, rec);
		}
	}
	return b;
}

// A picture's data: the type byte and what follows.
inline Bytes typeAnd(byte type, const Bytes &data) {
	Bytes b(1, type);
	append(b, data);
	return b;
}

// An embedded file's part data.
inline Bytes fileData(const char *name, const Bytes &content, int64_t realSize = -1) {
	Bytes b;
	putLE32(b, realSize >= 0 ? (uint32)realSize : (uint32)content.size());
	char n[16] = {};
	memcpy(n, name, std::min<size_t>(strlen(name), 16));
	b.insert(b.end(), n, n + 16);
	append(b, content);
	return b;
}

// LZ77 data that is all literals.
inline Bytes lz77Literals(const Bytes &data, bool extended = false) {
	Bytes b;
	putLE32(b, (uint32)data.size());
	if (extended) {
		putLE16(b, 0x1234);
		putLE16(b, 0x5678);
	}
	for (size_t i = 0; i < data.size(); i += 8) {
		b.push_back(0xFF);
		for (size_t j = i; j < i + 8 && j < data.size(); ++j)
			b.push_back(data[j]);
	}
	return b;
}

typedef CoktelFilmTest<VmdProbe> VmdTest;

} // namespace VideoTest

#endif
