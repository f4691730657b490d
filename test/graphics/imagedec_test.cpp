// The image decoder registry and the 24-bit BMP decoder: files written by ImageMagick compared pixel by
// pixel with their source, hand-made files for the layout details, and refusals of bad headers.
#include "graphics/imagedec.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "test/files/fs_fixture.h"
#include "test/graphics/surface_pixels.h"
#include "test/support/byte_writers.h"

using Graphics::BMPDecoder;
using Graphics::ImageDecoder;
using Graphics::PixelFormat;
using Graphics::Surface;

namespace {

using TestSupport::putLE16;
using TestSupport::putLE32;

struct Rgb {
	byte r, g, b;
};

// A picture as the test made it: w x h colours, top row first.
struct Picture {
	int w, h;
	std::vector<Rgb> px;
	const Rgb &at(int x, int y) const { return px[(size_t)y * w + x]; }
};

Picture pattern(int w, int h) {
	Picture p{w, h, {}};
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			p.px.push_back({(byte)(x * 37 + y * 11), (byte)(x * 5 + y * 71 + 3), (byte)(x * y * 13 + 7)});
	return p;
}

// A picture of exactly 64 colours, so that ImageMagick stores it with an 8-bit palette.
Picture fewColours(int w, int h) {
	Picture p{w, h, {}};
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x) {
			const int i = (x + y * w) % 64;
			p.px.push_back({(byte)((i & 3) * 85), (byte)(((i >> 2) & 3) * 85), (byte)((i >> 4) * 85)});
		}
	return p;
}

uint16 rgb565(const Rgb &c) {
	return (uint16)(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

uint16 rgb555(const Rgb &c) {
	return (uint16)(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
}

// A BMP file as the decoder reads it, with the sizes and offset given explicitly so that they can lie.
std::vector<byte> makeBmp(const Picture &p, int32 heightField, uint16 bpp = 24, uint32 dataOffset = 54,
                          uint32 fileSizeField = 0xFFFFFFFF) {
	std::vector<byte> f;
	const uint32 rowBytes = (uint32)p.w * 3 + (p.w & 3);
	const uint32 fileSize = dataOffset + rowBytes * p.h;
	f.push_back('B');
	f.push_back('M');
	putLE32(f, fileSizeField == 0xFFFFFFFF ? fileSize : fileSizeField);
	putLE32(f, 0);
	putLE32(f, dataOffset);
	putLE32(f, 40);
	putLE32(f, (uint32)p.w);
	putLE32(f, (uint32)heightField);
	putLE16(f, 1);
	putLE16(f, bpp);
	for (int i = 0; i < 6; ++i)
		putLE32(f, 0);
	f.resize(dataOffset, 0xCC);
	for (int y = p.h - 1; y >= 0; --y) {
		for (int x = 0; x < p.w; ++x) {
			f.push_back(p.at(x, y).b);
			f.push_back(p.at(x, y).g);
			f.push_back(p.at(x, y).r);
		}
		f.resize(f.size() + (p.w & 3), 0);
	}
	return f;
}

std::vector<uint16> expected(const Picture &p, uint16 (*pack)(const Rgb &)) {
	std::vector<uint16> out;
	for (const Rgb &c : p.px)
		out.push_back(pack(c));
	return out;
}

void release(Surface *s) {
	if (s) {
		s->free();
		delete s;
	}
}

const PixelFormat k565 = Graphics::createPixelFormat<565>();
const PixelFormat k555 = Graphics::createPixelFormat<555>();

// A stream over a copy of the bytes.
struct Bytes {
	std::vector<byte> data;
	Common::MemoryReadStream stream;
	explicit Bytes(const std::vector<byte> &d) : data(d), stream(data.data(), (uint32)data.size()) {}
};

// Files written by ImageMagick in a temporary directory.
class MagickTest : public FsTestSupport::FsTest {
protected:
	void SetUp() override {
		FsTest::SetUp();
		if (system("convert -version >/dev/null 2>&1") != 0)
			GTEST_SKIP() << "ImageMagick's convert is not available";
	}

	// Writes the picture as a PPM and converts it with the given options into the BMP3 file name
	// (relative to the temporary tree); returns the file's bytes.
	std::vector<byte> convert(const Picture &p, const std::string &options, const std::string &name) {
		std::string ppm = "P6\n" + std::to_string(p.w) + " " + std::to_string(p.h) + "\n255\n";
		for (const Rgb &c : p.px)
			ppm += std::string{(char)c.r, (char)c.g, (char)c.b};
		_tree.file("src.ppm", ppm);
		const std::string cmd =
		    "convert " + _tree.path("src.ppm") + " " + options + " BMP3:" + _tree.path(name);
		EXPECT_EQ(0, system(cmd.c_str())) << cmd;
		const std::string data = _tree.read(name);
		return std::vector<byte>(data.begin(), data.end());
	}

	static uint16 depthOf(const std::vector<byte> &bmp) {
		return bmp.size() > 29 ? bmp[28] | (bmp[29] << 8) : 0;
	}
};

TEST_F(MagickTest, TrueColourFilesDecodePixelByPixel) {
	struct Case {
		int w, h;
	} cases[] = {{1, 1}, {2, 5}, {3, 2}, {4, 3}, {5, 7}, {33, 17}};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		Picture p = pattern(c.w, c.h);
		std::vector<byte> bmp = convert(p, "-type TrueColor", "out.bmp");
		ASSERT_EQ(24, depthOf(bmp));

		Bytes in(bmp);
		Surface *s = ImageDecoder::loadFile(in.stream, k565);
		ASSERT_NE(nullptr, s);
		EXPECT_EQ(c.w, s->width);
		EXPECT_EQ(c.h, s->height);
		EXPECT_EQ(2, s->bytesPerPixel);
		EXPECT_EQ(c.w * 2, s->pitch);
		EXPECT_EQ(expected(p, rgb565), GraphicsTest::surfacePixels<uint16>(*s));
		EXPECT_EQ(0, in.stream.pos());
		release(s);

		s = BMPDecoder().decodeImage(in.stream, k555);
		ASSERT_NE(nullptr, s);
		EXPECT_EQ(expected(p, rgb555), GraphicsTest::surfacePixels<uint16>(*s));
		release(s);
	}
}

TEST_F(MagickTest, PalettedAndAlphaFilesAreRefused) {
	struct Case {
		Picture p;
		const char *options;
		uint16 depth;
	} cases[] = {
	    {fewColours(20, 20), "-type Palette", 8},
	    {pattern(6, 4), "-alpha on -define bmp3:alpha=true", 32},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.options);
		std::vector<byte> bmp = convert(c.p, c.options, "out.bmp");
		ASSERT_EQ(c.depth, depthOf(bmp));
		Bytes in(bmp);
		EXPECT_TRUE(BMPDecoder().decodeable(in.stream));
		EXPECT_EQ(nullptr, ImageDecoder::loadFile(in.stream, k565));
		EXPECT_EQ(0, in.stream.pos());
	}
}

TEST_F(MagickTest, LoadFileByNameGoesThroughTheSearchSet) {
	_tree.dir("game");
	Common::SearchManager::instance().addDirectory("game", _tree.path("game").c_str(), 0, 1, false);
	Picture p = pattern(7, 3);
	convert(p, "-type TrueColor", "game/Picture.bmp");

	Surface *s = ImageDecoder::loadFile("picture.bmp", k565);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(expected(p, rgb565), GraphicsTest::surfacePixels<uint16>(*s));
	release(s);

	EXPECT_EQ(nullptr, ImageDecoder::loadFile("missing.bmp", k565));
	_tree.file("game/text.bmp", "not a picture at all");
	EXPECT_EQ(nullptr, ImageDecoder::loadFile("text.bmp", k565));
}

TEST(BMPDecoder, RowsArePaddedAndStoredBottomFirst) {
	Picture p{3, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
	std::vector<byte> bmp = makeBmp(p, 2);
	ASSERT_EQ(54u + 2 * 12, bmp.size()); // 9 pixel bytes and 3 padding bytes per row
	// The first pixel bytes are blue, green, red of the bottom-left pixel.
	EXPECT_EQ(3, bmp[54]);
	EXPECT_EQ(2, bmp[55]);
	EXPECT_EQ(1, bmp[56]);

	Bytes in(bmp);
	Surface *s = BMPDecoder().decodeImage(in.stream, k565);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(0xF800, GraphicsTest::surfacePixels<uint16>(*s)[0]); // pure red
	EXPECT_EQ(expected(p, rgb565), GraphicsTest::surfacePixels<uint16>(*s));
	release(s);
}

TEST(BMPDecoder, PixelDataStartsAtTheGivenOffset) {
	Picture p = pattern(4, 4);
	Bytes in(makeBmp(p, 4, 24, 80));
	Surface *s = ImageDecoder::loadFile(in.stream, k565);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(expected(p, rgb565), GraphicsTest::surfacePixels<uint16>(*s));
	release(s);
}

TEST(BMPDecoder, ProbeNeedsTheSignatureAndAFileSize) {
	Picture p = pattern(2, 2);
	struct Case {
		std::vector<byte> data;
		bool decodeable;
	} cases[] = {
	    {makeBmp(p, 2), true},
	    {makeBmp(p, 2, 24, 54, 0), false},
	    {std::vector<byte>{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}, false},
	    {std::vector<byte>{'B'}, false},
	    {std::vector<byte>(), false},
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
		SCOPED_TRACE(i);
		Bytes in(cases[i].data);
		EXPECT_EQ(cases[i].decodeable, BMPDecoder().decodeable(in.stream));
		if (!cases[i].decodeable) {
			const int32 probeEnd = std::min<int32>(6, (int32)cases[i].data.size());
			EXPECT_EQ(nullptr, BMPDecoder().decodeImage(in.stream, k565));
			EXPECT_EQ(probeEnd, in.stream.pos()); // left behind the file-size field
			EXPECT_EQ(nullptr, ImageDecoder::loadFile(in.stream, k565));
			EXPECT_EQ(probeEnd, in.stream.pos());
		}
	}
}

TEST(BMPDecoder, HeadersThatDoNotFitTheDataAreRefused) {
	Picture p = pattern(5, 3);
	std::vector<byte> truncated = makeBmp(p, 3);
	truncated.pop_back();
	std::vector<byte> offsetPastEnd = makeBmp(p, 3);
	offsetPastEnd[10] = 0xF0;
	offsetPastEnd[13] = 0x7F;
	std::vector<byte> tooWide = makeBmp(p, 3);
	tooWide[18] = 6; // six pixels per row claimed, five stored

	std::vector<byte> headerOnly = makeBmp(pattern(1, 1), 0);
	headerOnly.resize(40);
	headerOnly[10] = 0; // pixel data "at" offset 0, inside the file
	headerOnly[22] = 1;

	struct Case {
		const char *what;
		std::vector<byte> data;
	} cases[] = {
	    {"headers cut short", headerOnly},           {"pixel data cut short", truncated},
	    {"data offset past the end", offsetPastEnd}, {"rows wider than stored", tooWide},
	    {"height 0", makeBmp(Picture{5, 0, {}}, 0)}, {"top-down (negative height)", makeBmp(p, -3)},
	    {"width 0", makeBmp(Picture{0, 3, {}}, 3)},  {"16 bits per pixel", makeBmp(p, 3, 16)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes in(c.data);
		EXPECT_EQ(nullptr, BMPDecoder().decodeImage(in.stream, k565));
		EXPECT_EQ(0, in.stream.pos());
	}

	// Rows of 40000 2-byte pixels do not fit a surface: null after the surface's warning.
	Picture wide{40000, 1, std::vector<Rgb>(40000, Rgb{1, 2, 3})};
	Bytes in(makeBmp(wide, 1));
	::testing::internal::CaptureStderr();
	EXPECT_EQ(nullptr, ImageDecoder::loadFile(in.stream, k565));
	EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("WARNING: "));
}

} // namespace
