// Pixel formats: layout, packing and unpacking, the compile-time 565 layout and crossBlit.
#include "graphics/pixelformat.h"

#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <vector>

using Graphics::PixelFormat;

namespace {

const PixelFormat kClut8 = PixelFormat::createFormatCLUT8();
const PixelFormat k555 = Graphics::createPixelFormat<555>();
const PixelFormat k565 = Graphics::createPixelFormat<565>();
// The arguments are the bytes per pixel, the bit counts of red, green, blue and alpha, then their
// shifts in the same order. Here alpha starts at bit 24 and blue at bit 0.
const PixelFormat kARGB8888(4, 8, 8, 8, 8, 16, 8, 0, 24);
// The colour shifts match kARGB8888, but alpha has no bits, so the top byte carries nothing.
const PixelFormat kXRGB8888(4, 8, 8, 8, 0, 16, 8, 0, 0);
const PixelFormat kABGR8888(4, 8, 8, 8, 8, 0, 8, 16, 24);
const PixelFormat kRGBA8888(4, 8, 8, 8, 8, 24, 16, 8, 0);
const PixelFormat kRGB888(3, 8, 8, 8, 0, 16, 8, 0, 0);
const PixelFormat kARGB4444(2, 4, 4, 4, 4, 8, 4, 0, 12);

// The nine fields in their interface order.
std::vector<int> fields(const PixelFormat &f) {
	return {f.bytesPerPixel, f.redLoss,    f.greenLoss, f.blueLoss,  f.alphaLoss,
	        f.redShift,      f.greenShift, f.blueShift, f.alphaShift};
}

} // End of anonymous namespace

TEST(PixelFormatTest, ConstructedFormats) {
	struct Case {
		const char *name;
		PixelFormat format;
		std::vector<int> expected;
	};
	// A loss is 8 minus the bit count, so a channel without bits has loss 8, as alpha does in 555
	// and 565. A default-constructed format has loss 0 throughout, which sets it apart from CLUT8.
	const Case cases[] = {
	    {"empty", PixelFormat(), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
	    {"CLUT8", kClut8, {1, 8, 8, 8, 8, 0, 0, 0, 0}},
	    {"555", k555, {2, 3, 3, 3, 8, 10, 5, 0, 0}},
	    {"565", k565, {2, 3, 2, 3, 8, 11, 5, 0, 0}},
	    {"4444", kARGB4444, {2, 4, 4, 4, 4, 8, 4, 0, 12}},
	    // Bit counts above 8 wrap in 8-bit arithmetic.
	    {"wide", PixelFormat(4, 9, 8, 8, 8, 0, 0, 0, 0), {4, 255, 0, 0, 0, 0, 0, 0, 0}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, fields(c.format)) << c.name;

	EXPECT_TRUE(PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0) == k565);
	EXPECT_TRUE(PixelFormat(1, 0, 0, 0, 0, 0, 0, 0, 0) == kClut8);
}

TEST(PixelFormatTest, EqualityComparesEveryField) {
	const PixelFormat empty;
	EXPECT_TRUE(empty == PixelFormat());
	EXPECT_FALSE(empty != PixelFormat());
	// The loop walks the object byte by byte, which works because each byte belongs to a one-byte
	// field. Padding, or a field left out of operator==, would make the checks below fail at its
	// index.
	for (size_t i = 0; i < sizeof(PixelFormat); ++i) {
		PixelFormat other;
		reinterpret_cast<uint8 *>(&other)[i] = 1;
		EXPECT_FALSE(empty == other) << "field " << i;
		EXPECT_TRUE(empty != other) << "field " << i;
	}
	EXPECT_TRUE(k555 != k565);
}

TEST(PixelFormatTest, Packing) {
	struct Case {
		const char *name;
		PixelFormat format;
		uint8 a, r, g, b;
		uint32 argb; // ARGBToColor(a, r, g, b)
		uint32 rgb;  // RGBToColor(r, g, b)
	};
	// Each channel is shifted right by its loss, then left to its place. For the 565 grey, 0x80 >>
	// 3 = 16 goes to bit 11 as 0x8000, 0x80 >> 2 = 32 goes to bit 5 as 0x0400, and blue adds 0x10:
	// 0x8410. Values below one step, such as 7 in 5 bits, become 0.
	const Case cases[] = {
	    {"565 white", k565, 0, 255, 255, 255, 0xFFFF, 0xFFFF},
	    {"565 red", k565, 0, 255, 0, 0, 0xF800, 0xF800},
	    {"565 dropped bits", k565, 255, 7, 3, 7, 0, 0},
	    {"565 mid grey", k565, 9, 0x80, 0x80, 0x80, 0x8410, 0x8410},
	    {"555 red", k555, 255, 255, 0, 0, 0x7C00, 0x7C00},
	    {"555 green", k555, 0, 0, 255, 0, 0x03E0, 0x03E0},
	    {"CLUT8", kClut8, 255, 255, 255, 255, 0, 0},
	    {"ARGB8888", kARGB8888, 0x12, 0x34, 0x56, 0x78, 0x12345678, 0xFF345678},
	    {"RGBA8888", kRGBA8888, 0x12, 0x34, 0x56, 0x78, 0x34567812, 0x345678FF},
	    {"4444", kARGB4444, 0x1F, 0x2F, 0x3F, 0x4F, 0x1234, 0xF234},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.argb, c.format.ARGBToColor(c.a, c.r, c.g, c.b)) << c.name;
		// RGBToColor packs as if alpha were 255, so 4444 gives 0xF234 where ARGBToColor with alpha
		// 0x1F gives 0x1234. In formats without alpha bits the two results agree.
		EXPECT_EQ(c.rgb, c.format.RGBToColor(c.r, c.g, c.b)) << c.name;
	}
}

TEST(PixelFormatTest, Unpacking) {
	struct Case {
		const char *name;
		PixelFormat format;
		uint32 color;
		uint8 a, r, g, b;
	};
	// Unpacking shifts a channel back up and leaves the lost low bits at zero, so full 5-bit red
	// gives 31 << 3 = 248 and full 6-bit green 63 << 2 = 252, not 255. A channel without bits
	// comes out as 0, alpha included.
	const Case cases[] = {
	    {"565 white", k565, 0xFFFF, 0, 248, 252, 248},
	    {"565 ignores bits above 16", k565, 0xFFFF0000, 0, 0, 0, 0},
	    {"555 top bit unused", k555, 0xFFFF, 0, 248, 248, 248},
	    {"CLUT8", kClut8, 0xFFFFFFFF, 0, 0, 0, 0},
	    {"ARGB8888", kARGB8888, 0x12345678, 0x12, 0x34, 0x56, 0x78},
	    {"XRGB8888 has no alpha", kXRGB8888, 0xFF345678, 0, 0x34, 0x56, 0x78},
	    {"4444", kARGB4444, 0x1234, 0x10, 0x20, 0x30, 0x40},
	};
	for (const Case &c : cases) {
		// No case expects 1, so an output that the call leaves unwritten fails its check.
		uint8 a = 1, r = 1, g = 1, b = 1;
		c.format.colorToARGB(c.color, a, r, g, b);
		EXPECT_EQ(c.a, a) << c.name;
		EXPECT_EQ(c.r, r) << c.name;
		EXPECT_EQ(c.g, g) << c.name;
		EXPECT_EQ(c.b, b) << c.name;
		// The reset is needed because colorToARGB has just stored the right values, which would
		// hide a channel that colorToRGB does not write.
		r = g = b = 1;
		c.format.colorToRGB(c.color, r, g, b);
		EXPECT_EQ(c.r, r) << c.name;
		EXPECT_EQ(c.g, g) << c.name;
		EXPECT_EQ(c.b, b) << c.name;
	}
}

TEST(PixelFormatTest, RoundTripKeepsTheTopBitsOfEachChannel) {
	struct Case {
		const char *name;
		PixelFormat format;
		uint8 keepR, keepG, keepB, keepA;
	};
	// The keep masks have zeros where the format drops bits: a loss of 3 gives 0xF8 and a loss of
	// 8 gives 0x00.
	const Case cases[] = {
	    {"565", k565, 0xF8, 0xFC, 0xF8, 0x00},       {"555", k555, 0xF8, 0xF8, 0xF8, 0x00},
	    {"4444", kARGB4444, 0xF0, 0xF0, 0xF0, 0xF0}, {"ARGB8888", kARGB8888, 0xFF, 0xFF, 0xFF, 0xFF},
	    {"RGB888", kRGB888, 0xFF, 0xFF, 0xFF, 0x00},
	};
	for (const Case &c : cases) {
		for (int v = 0; v < 256; ++v) {
			// Each channel on its own and all together, so that neighbours cannot bleed into it.
			const uint8 x = (uint8)v, y = (uint8)(255 - v);
			uint8 a, r, g, b;
			// Alpha and green get v while red and blue get 255 - v, so neighbouring channels carry
			// opposite bits. For 565 and v = 0x55, green comes back as 0x55 & 0xFC = 0x54 and red
			// as 0xAA & 0xF8 = 0xA8.
			c.format.colorToARGB(c.format.ARGBToColor(x, y, x, y), a, r, g, b);
			ASSERT_EQ(x & c.keepA, a) << c.name << " " << v;
			ASSERT_EQ(y & c.keepR, r) << c.name << " " << v;
			ASSERT_EQ(x & c.keepG, g) << c.name << " " << v;
			ASSERT_EQ(y & c.keepB, b) << c.name << " " << v;
		}
	}
}

TEST(PixelFormatTest, CompileTime565AgreesWithTheRunTimeFormat) {
	typedef Graphics::ColorMasks<565> Masks;
	EXPECT_EQ(0xF800, (int)Masks::kRedMask);
	EXPECT_EQ(0x07E0, (int)Masks::kGreenMask);
	EXPECT_EQ(0x001F, (int)Masks::kBlueMask);

	// All 65536 colours are tried. ASSERT stops at the first difference, so a broken mask does not
	// print thousands of failures.
	for (uint32 color = 0; color <= 0xFFFF; ++color) {
		uint8 r1, g1, b1, r2, g2, b2;
		Graphics::colorToRGB<Masks>(color, r1, g1, b1);
		k565.colorToRGB(color, r2, g2, b2);
		ASSERT_EQ(r2, r1) << color;
		ASSERT_EQ(g2, g1) << color;
		ASSERT_EQ(b2, b1) << color;
	}
	// Steps of 3, 5 and 7 keep this to 86 * 52 * 37 = 165464 combinations. Blue ends at 252 and
	// does not reach 255, so full white is checked on its own below.
	for (int r = 0; r < 256; r += 3) {
		for (int g = 0; g < 256; g += 5) {
			for (int b = 0; b < 256; b += 7) {
				ASSERT_EQ(k565.RGBToColor(r, g, b), Graphics::RGBToColor<Masks>(r, g, b))
				    << r << "," << g << "," << b;
			}
		}
	}
	EXPECT_EQ(0xFFFFu, Graphics::RGBToColor<Masks>(255, 255, 255));
}

// crossBlit ---------------------------------------------------------------------------------------------

TEST(CrossBlitTest, RefusesAndLeavesTheDestinationAlone) {
	const PixelFormat k5Byte(5, 8, 8, 8, 8, 0, 8, 16, 24);
	// It has the same size as k5Byte but other shifts. Equal formats are copied whatever their
	// pixel size, while differing ones need a conversion, and none exists for 5 bytes.
	const PixelFormat k5ByteOther(5, 8, 8, 8, 8, 24, 16, 8, 0);
	struct Case {
		const char *name;
		PixelFormat dst, src;
		int w, h;
		bool result;
	};
	// A source pixel wider than the destination's is refused, and so is CLUT8 even when both sides
	// are equal. A negative size is refused for equal formats too, while a size of zero counts as
	// success.
	const Case cases[] = {
	    {"empty destination", PixelFormat(), k565, 2, 2, false},
	    {"empty source", k565, PixelFormat(), 2, 2, false},
	    {"both empty", PixelFormat(), PixelFormat(), 2, 2, false},
	    {"CLUT8 to CLUT8", kClut8, kClut8, 2, 2, false},
	    {"CLUT8 to 565", k565, kClut8, 2, 2, false},
	    {"4 bytes into 2", k565, kARGB8888, 2, 2, false},
	    {"3 bytes into 2", k565, kRGB888, 2, 2, false},
	    {"differing 5-byte formats", k5Byte, k5ByteOther, 2, 2, false},
	    {"2 bytes into 5", k5Byte, k565, 2, 2, false},
	    {"negative width", kARGB8888, k565, -1, 2, false},
	    {"negative height", k565, k565, 2, -3, false},
	    {"2 bytes into 4", kARGB8888, k565, 2, 2, true},
	    {"equal 5-byte formats are copied", k5Byte, k5Byte, 2, 2, true},
	    {"zero size", kARGB8888, k565, 0, 0, true},
	};
	for (const Case &c : cases) {
		// Source and destination hold different bytes, so a single copied byte would show in the
		// check after a refusal. With a pitch of 16, each block has room for 4 rows.
		std::vector<byte> src(64, 0x5A), dst(64, 0xAA);
		const bool result = Graphics::crossBlit(dst.data(), src.data(), 16, 16, c.w, c.h, c.dst, c.src);
		EXPECT_EQ(c.result, result) << c.name;
		if (!result) {
			EXPECT_EQ(std::vector<byte>(64, 0xAA), dst) << c.name;
		}
	}
}

// Equal source and destination pointers give true before the sizes are used. A walk over 1000 x
// 1000 pixels would leave this 4-byte block at once.
TEST(CrossBlitTest, SameBlockIsAcceptedWithoutCopying) {
	std::vector<byte> block = {1, 2, 3, 4};
	// The pitches are nonsense; nothing is read or written.
	EXPECT_TRUE(Graphics::crossBlit(block.data(), block.data(), -1000, 77, 1000, 1000, k565, k565));
	EXPECT_EQ(std::vector<byte>({1, 2, 3, 4}), block);
}

TEST(CrossBlitTest, EqualFormatsCopyRowsAndLeavePaddingAlone) {
	// Contiguous: 3x2 pixels of 2 bytes, both pitches 6.
	std::vector<byte> src(12), dst(12, 0);
	for (size_t i = 0; i < src.size(); ++i)
		src[i] = (byte)(i + 1);
	// Both pitches equal the row length, 3 * 2 = 6 bytes, so the block has no gaps and all 12
	// bytes must arrive.
	EXPECT_TRUE(Graphics::crossBlit(dst.data(), src.data(), 6, 6, 3, 2, k565, k565));
	EXPECT_EQ(src, dst);

	// Rows with gaps on both sides: source pitch 8, destination pitch 10, 2x3 pixels.
	std::vector<byte> srcGap(24), dstGap(30, 0xEE);
	for (size_t i = 0; i < srcGap.size(); ++i)
		srcGap[i] = (byte)(i + 1);
	// Only 2 * 2 = 4 bytes of a row are pixels. Row 1 is read from offset 8, where the value is 9,
	// and written to offset 10; the 6 bytes between the destination rows keep their 0xEE.
	EXPECT_TRUE(Graphics::crossBlit(dstGap.data(), srcGap.data(), 10, 8, 2, 3, k565, k565));
	const std::vector<byte> expected = {
	    1,    2,    3,    4,    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 9,    10,   11,   12,   0xEE,
	    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 17,   18,   19,   20,   0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
	};
	EXPECT_EQ(expected, dstGap);
}

namespace {

// Gives the values as they lie in memory, in the machine's byte order, so 2-byte and 4-byte pixels
// can be written as plain numbers in the table below.
template <typename T> std::vector<byte> bytesOf(const std::vector<T> &values) {
	std::vector<byte> out(values.size() * sizeof(T));
	memcpy(out.data(), values.data(), out.size());
	return out;
}

} // End of anonymous namespace

TEST(CrossBlitTest, ConvertsPixelByPixel) {
	struct Case {
		const char *name;
		PixelFormat dst, src;
		std::vector<byte> in;       // one row
		std::vector<byte> expected; // one row
	};
	// Channels are unpacked to 8 bits and packed again, and low bits are lost on the way. In 565
	// to 555, 0x0821 has 1 in each channel: green unpacks to 1 << 2 = 4 and packs to 4 >> 3 = 0,
	// which leaves 0x0401. In 4444 to 565, full red is 0xF0, so it packs to 30 and not 31.
	const Case cases[] = {
	    // The 565 source has no alpha, so the 8888 destination gets alpha 0.
	    {"565 to ARGB8888", kARGB8888, k565,
	     bytesOf<uint16>({0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410}),
	     bytesOf<uint32>({0x00F80000, 0x0000FC00, 0x000000F8, 0x00F8FCF8, 0x00000000, 0x00808080})},
	    {"565 to 555", k555, k565, bytesOf<uint16>({0xFFFF, 0x07E0, 0xF81F, 0x0821}),
	     bytesOf<uint16>({0x7FFF, 0x03E0, 0x7C1F, 0x0401})},
	    {"4444 to 565", k565, kARGB4444, bytesOf<uint16>({0xFFFF, 0x0F00, 0x00F0, 0x000F}),
	     bytesOf<uint16>({0xF79E, 0xF000, 0x0780, 0x001E})},
	    {"ARGB8888 to RGBA8888", kRGBA8888, kARGB8888, bytesOf<uint32>({0x11223344, 0xFF000080}),
	     bytesOf<uint32>({0x22334411, 0x000080FF})},
	    {"ARGB8888 to XRGB8888 drops alpha", kXRGB8888, kARGB8888, bytesOf<uint32>({0x80FFFFFF}),
	     bytesOf<uint32>({0x00FFFFFF})},
	    // Three source bytes per pixel, low byte first; the byte after the row is never read.
	    {"RGB888 to ABGR8888",
	     kABGR8888,
	     kRGB888,
	     {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99},
	     bytesOf<uint32>({0x00112233, 0x00445566, 0x00778899})},
	    // Three destination bytes per pixel, low byte first.
	    {"565 to RGB888",
	     kRGB888,
	     k565,
	     bytesOf<uint16>({0xF800, 0x001F, 0x07E0}),
	     {0x00, 0x00, 0xF8, 0xF8, 0x00, 0x00, 0x00, 0xFC, 0x00}},
	    {"RGB888 to other RGB888",
	     PixelFormat(3, 8, 8, 8, 0, 0, 8, 16, 0),
	     kRGB888,
	     {0x11, 0x22, 0x33},
	     {0x33, 0x22, 0x11}},
	};
	for (const Case &c : cases) {
		// The width follows from the row's bytes: 9 bytes of RGB888 are 3 pixels.
		const int w = (int)(c.in.size() / c.src.bytesPerPixel);
		std::vector<byte> in = c.in;
		in.push_back(0xC3); // sentinel right after the row
		// The four extra bytes guard the end of the row. Writing the last 3-byte pixel as a 4-byte
		// value would change the first of them.
		std::vector<byte> out(c.expected.size() + 4, 0xEE);
		ASSERT_TRUE(Graphics::crossBlit(out.data(), in.data(), (int)c.expected.size(), (int)c.in.size(), w, 1,
		                                c.dst, c.src))
		    << c.name;
		EXPECT_EQ(c.expected, std::vector<byte>(out.begin(), out.begin() + c.expected.size())) << c.name;
		EXPECT_EQ(std::vector<byte>(4, 0xEE), std::vector<byte>(out.end() - 4, out.end()))
		    << c.name << ": wrote past the block";
	}
}

TEST(CrossBlitTest, ConversionFollowsEachPitch) {
	// 2x2 pixels of 565 in rows of 6 bytes into 8888 rows of 12 bytes; the gaps stay untouched on both
	// sides.
	const std::vector<byte> src = bytesOf<uint16>({0xF800, 0x001F, 0x1234, 0x07E0, 0xFFFF, 0x4321});
	// Each destination row holds 3 values of which 2 are pixels. In the source, 0x1234 and 0x4321
	// lie in the gaps, so they must not turn up in the result.
	std::vector<uint32> dst(6, 0xEEEEEEEE);
	ASSERT_TRUE(Graphics::crossBlit((byte *)dst.data(), src.data(), 12, 6, 2, 2, kARGB8888, k565));
	const std::vector<uint32> expected = {0x00F80000, 0x000000F8, 0xEEEEEEEE,
	                                      0x0000FC00, 0x00F8FCF8, 0xEEEEEEEE};
	EXPECT_EQ(expected, dst);
}
