// Savegame thumbnails: making them from the screen and from palettized pictures (sizes, centring, the
// 720-wide cut, the reductions checked against a per-channel reference), and the "THMB" block.
#include "graphics/thumbnail.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "core/stream.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"
#include "graphics/thumbnail-scale.h"
#include "test/graphics/surface_pixels.h"
#include "test/support/test_system.h"

namespace {

// A test system whose screen can refuse to lock and whose overlay format can be chosen.
class ThumbnailSystem : public TestSystem {
public:
	// When set, lockScreen returns null without calling the base class, so the failure paths of
	// screen thumbnails can be run without touching the base's lock state.
	bool refuseLock = false;
	// The pixel format that loadThumbnail converts into. The load test changes it between cases to
	// show that the result follows the system and not the stored 565 data.
	Graphics::PixelFormat overlayFormat = Graphics::createPixelFormat<565>();

	Graphics::Surface *lockScreen() override { return refuseLock ? nullptr : TestSystem::lockScreen(); }
	Graphics::PixelFormat getOverlayFormat() const override { return overlayFormat; }
};

// A growable in-memory write stream.
class VectorWriteStream : public Common::WriteStream {
public:
	std::vector<byte> data;
	// The full count is reported each time, so a saver writing here never sees a short write.
	uint32 write(const void *p, uint32 n) override {
		data.insert(data.end(), (const byte *)p, (const byte *)p + n);
		return n;
	}
};

// A read stream over a copy of bytes, kept alive by the caller.
struct Bytes {
	// Must stay declared before stream: members are initialised in declaration order, and the
	// stream is built on the address of this copy.
	std::vector<byte> data;
	Common::MemoryReadStream stream;
	explicit Bytes(const std::vector<byte> &d) : data(d), stream(data.data(), (uint32)data.size()) {}
};

// Builds the 14 header bytes by hand: tag (4), size (4), version (1), width (2), height (2) and
// bytes per pixel (1), numbers big-endian. The size is stored as given and not derived from the
// dimensions, so a test can make the two disagree. For example, 32014 becomes 00 00 7D 0E.
std::vector<byte> blockHeader(const char *tag, uint32 size, byte version, uint16 w, uint16 h, byte bpp) {
	std::vector<byte> b(tag, tag + 4);
	const byte rest[] = {(byte)(size >> 24),
	                     (byte)(size >> 16),
	                     (byte)(size >> 8),
	                     (byte)size,
	                     version,
	                     (byte)(w >> 8),
	                     (byte)w,
	                     (byte)(h >> 8),
	                     (byte)h,
	                     bpp};
	b.insert(b.end(), rest, rest + sizeof(rest));
	return b;
}

// Runs body and returns what it wrote to stderr. Captures cannot be nested, so body must not call
// stderrOf itself.
template <class F> std::string stderrOf(F body) {
	::testing::internal::CaptureStderr();
	body();
	return ::testing::internal::GetCapturedStderr();
}

// Reference arithmetic, channel by channel -------------------------------------------------------------

uint16 rgb565(byte r, byte g, byte b) {
	// Drops the low bits of each channel without rounding: (255, 128, 8) gives 31, 32 and 1,
	// packed as 0xFC01.
	return (uint16)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Averages four 565 pixels by unpacking each channel first, so a sum cannot carry into its
// neighbour. The division truncates: channel values 31, 1, 0 and 31 add up to 63 and give 15.
uint16 mean4Ref(uint16 a, uint16 b, uint16 c, uint16 d) {
	const int shifts[] = {11, 5, 0}, masks[] = {0x1F, 0x3F, 0x1F};
	uint16 out = 0;
	for (int i = 0; i < 3; ++i) {
		const int s = shifts[i], m = masks[i];
		const int sum = ((a >> s) & m) + ((b >> s) & m) + ((c >> s) & m) + ((d >> s) & m);
		out |= (uint16)((sum / 4) << s);
	}
	return out;
}

// A 565 picture held row by row.
struct Picture {
	int w, h;
	std::vector<uint16> px;
	// There is no range check, so callers must clamp first, as reduceRef does for rows.
	uint16 at(int x, int y) const { return px[(size_t)y * w + x]; }
};

// The thumbnail a picture of width 320 (factor 2) or 640 (factor 4) should give: outH rows, of which
// only those the picture reaches are filled; rows past the picture's end repeat its last row.
std::vector<uint16> reduceRef(const Picture &p, int factor, int outH) {
	// The row length is fixed at 160, so the picture must be exactly 160 * factor wide for its
	// columns to line up. Rows that are not reached stay 0, which is black.
	std::vector<uint16> out((size_t)160 * outH, 0);
	// Cuts off what the thumbnail cannot hold: a 320x210 picture with outH 100 uses 200 rows,
	// while a 320x199 one uses all 199.
	const int rows = std::min(p.h, outH * factor);
	// Clamps to the last usable row. With 199 rows, the final block starts at row 198 and asks for
	// row 199, which becomes 198 again, so that row is averaged with itself.
	auto row = [&](int y) { return std::min(y, rows - 1); };
	auto quad = [&](int x, int y0, int y1) {
		return mean4Ref(p.at(x, y0), p.at(x + 1, y0), p.at(x, y1), p.at(x + 1, y1));
	};
	for (int y = 0; y < rows; y += factor) {
		for (int x = 0; x < p.w; x += factor) {
			uint16 v;
			// Factor 4 averages four 2x2 averages and so truncates twice, which is not the same as
			// one mean over 16 pixels. Channel sums of 3, 7, 7 and 3 give 0, 1, 1 and 0, then 0,
			// whereas 20 / 16 would give 1. The order of the two steps therefore matters for an
			// exact match.
			if (factor == 2)
				v = quad(x, row(y), row(y + 1));
			else
				v = mean4Ref(quad(x, row(y), row(y + 1)), quad(x + 2, row(y), row(y + 1)),
				             quad(x, row(y + 2), row(y + 3)), quad(x + 2, row(y + 2), row(y + 3)));
			out[(size_t)(y / factor) * 160 + x / factor] = v;
		}
	}
	return out;
}

// Installs a test system and gives it the same random colours the fixture keeps. Screen thumbnails
// take their colours from the system's palette and createThumbnail gets _palette3 directly, so
// pictureOf can serve as the reference for both.
class ThumbnailTest : public ::testing::Test {
protected:
	void SetUp() override {
		_sys.install();
		// The fixed seed gives the same palette in every run, which keeps failures repeatable.
		std::mt19937 rng(1234);
		for (int i = 0; i < 256 * 3; ++i)
			_palette3[i] = (byte)rng();
		// The system takes four bytes per colour and createThumbnail three, so the same entries
		// are kept in both layouts with the fourth byte set to 0.
		for (int i = 0; i < 256; ++i) {
			memcpy(&_palette4[i * 4], &_palette3[i * 3], 3);
			_palette4[i * 4 + 3] = 0;
		}
		_sys.setPalette(_palette4, 0, 256);
	}
	// The system is a member of the fixture and is destroyed after this call, so it has to be
	// uninstalled here first.
	void TearDown() override { _sys.uninstall(); }

	// Random palette indices for a w x h picture (index 0 avoided, so the black borders stand out).
	std::vector<byte> indices(int w, int h, unsigned seed) {
		std::mt19937 rng(seed);
		std::vector<byte> v((size_t)w * h);
		// The remainder is 0 to 254, so adding 1 gives 1 to 255.
		for (byte &b : v)
			b = (byte)(1 + rng() % 255);
		return v;
	}

	// Turns indices into 565 colours before any averaging, because a mean of palette indices would
	// have no meaning as a colour. The size of idx is not checked against w and h.
	Picture pictureOf(const std::vector<byte> &idx, int w, int h) {
		Picture p{w, h, {}};
		for (byte i : idx)
			p.px.push_back(rgb565(_palette3[i * 3], _palette3[i * 3 + 1], _palette3[i * 3 + 2]));
		return p;
	}

	// The screen has to get its size before the copy. The source rows are packed, so the pitch
	// equals w.
	void putOnScreen(const std::vector<byte> &idx, int w, int h) {
		_sys.initSize(w, h);
		_sys.copyRectToScreen(idx.data(), w, 0, 0, w, h);
	}

	ThumbnailSystem _sys;
	byte _palette3[256 * 3];
	byte _palette4[256 * 4];
};

TEST_F(ThumbnailTest, ScreenThumbnailsReduceByWidth) {
	struct Case {
		// factor is the screen width divided by the thumbnail's 160 columns, and outH is the
		// expected thumbnail height, either 100 or 120.
		int w, h, factor, outH;
	} cases[] = {
	    {320, 200, 2, 100},
	    {320, 240, 2, 120},
	    {640, 480, 4, 120},
	    {640, 400, 4, 100},
	    // Taller pictures than the thumbnail holds stop at its last row.
	    {320, 210, 2, 100},
	    {320, 480, 2, 120},
	    {640, 440, 4, 100},
	    // Heights that end inside a block pair their last row with itself.
	    {320, 199, 2, 100},
	    {640, 398, 4, 100},
	    {640, 1, 4, 100},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		// The seed is built from the size, so each case gets its own picture: 320x200 uses 320200.
		std::vector<byte> idx = indices(c.w, c.h, c.w * 1000 + c.h);
		putOnScreen(idx, c.w, c.h);

		Graphics::Surface thumb;
		ASSERT_TRUE(createThumbnailFromScreen(&thumb));
		// The lock taken to read the screen must have been given back by the time the call
		// returns.
		EXPECT_FALSE(_sys.isScreenLocked());
		ASSERT_EQ(160, thumb.width);
		ASSERT_EQ(c.outH, thumb.height);
		EXPECT_EQ(2, thumb.bytesPerPixel);
		EXPECT_EQ(reduceRef(pictureOf(idx, c.w, c.h), c.factor, c.outH),
		          GraphicsTest::surfacePixels<uint16>(thumb));
		thumb.free();
	}
}

TEST_F(ThumbnailTest, PalettizedPicturesAreCentredCutOrLeftBlack) {
	// 256 x 192: centred in 320 columns; thumbnail columns 16..143 and rows 0..95 carry the picture.
	{
		std::vector<byte> idx = indices(256, 192, 1);
		// The expected source is the picture pasted onto a black 320-wide canvas. The left margin
		// is (320 - 256) / 2 = 32, which is thumbnail column 16 after halving.
		Picture wide{320, 192, std::vector<uint16>((size_t)320 * 192, 0)};
		Picture p = pictureOf(idx, 256, 192);
		for (int y = 0; y < 192; ++y)
			for (int x = 0; x < 256; ++x)
				wide.px[(size_t)y * 320 + 32 + x] = p.at(x, y);
		Graphics::Surface thumb;
		ASSERT_TRUE(createThumbnail(&thumb, idx.data(), 256, 192, _palette3));
		ASSERT_EQ(100, thumb.height);
		std::vector<uint16> got = GraphicsTest::surfacePixels<uint16>(thumb);
		EXPECT_EQ(reduceRef(wide, 2, 100), got);
		// Row 95 is the last one with picture data, since 192 / 2 = 96. Finding colour in it rules
		// out a picture that stops too early, and the loop below rules out one that runs on.
		EXPECT_NE(0, got[95 * 160 + 16]);
		for (int y = 96; y < 100; ++y)
			for (int x = 0; x < 160; ++x)
				ASSERT_EQ(0, got[y * 160 + x]);
		thumb.free();
	}
	// 512 wide: no reduction applies; a black 160 x 100 thumbnail.
	{
		std::vector<byte> idx = indices(512, 300, 2);
		Graphics::Surface thumb;
		ASSERT_TRUE(createThumbnail(&thumb, idx.data(), 512, 300, _palette3));
		EXPECT_EQ(std::vector<uint16>(160 * 100, 0), GraphicsTest::surfacePixels<uint16>(thumb));
		thumb.free();
	}
	// 720 x 480: the 640 x 240 region from (41, 28) fills rows 20..79 of a 160 x 100 thumbnail. A
	// 720 x 100 picture only has rows 28..99 of that region.
	for (int h : {480, 100}) {
		SCOPED_TRACE(h);
		std::vector<byte> idx = indices(720, h, 3);
		Picture p = pictureOf(idx, 720, h);
		// A 640x400 canvas reduces by 4 to 160x100. The 240 cut rows are centred from row (400 -
		// 240) / 2 = 80, which lands on thumbnail row 20.
		Picture cut{640, 400, std::vector<uint16>((size_t)640 * 400, 0)};
		// The second condition stops at the end of the picture. With h = 100, y runs from 0 to 71
		// and fills canvas rows 80 to 151, so thumbnail rows 20 to 37 have colour and the rest
		// stay black.
		for (int y = 0; y < 240 && 28 + y < h; ++y)
			for (int x = 0; x < 640; ++x)
				cut.px[(size_t)(80 + y) * 640 + x] = p.at(41 + x, 28 + y);
		Graphics::Surface thumb;
		ASSERT_TRUE(createThumbnail(&thumb, idx.data(), 720, h, _palette3));
		ASSERT_EQ(100, thumb.height);
		std::vector<uint16> got = GraphicsTest::surfacePixels<uint16>(thumb);
		EXPECT_EQ(reduceRef(cut, 4, 100), got);
		// Rows 20 and 19 lie on either side of the upper edge, so a shift by one row would show up
		// here.
		EXPECT_NE(0, got[20 * 160]);
		EXPECT_EQ(0, got[19 * 160]);
		thumb.free();
	}
}

TEST_F(ThumbnailTest, ReductionsAverageEveryChannelDownwards) {
	// Four pixels whose channel sums are not multiples of 4, and extremes that would carry across
	// channels in a plain sum.
	const uint16 block[] = {0xFFFF, 0x0001, 0xF800, 0x07FF};
	// The pitch of 4 bytes is two pixels, making block a 2x2 square. Red sums to 62, green to 126
	// and blue to 63, which truncate to 15, 31 and 15, so the result is 0x7BEF.
	EXPECT_EQ(mean4Ref(block[0], block[1], block[2], block[3]),
	          Graphics::quadBlockInterpolate<565>((const uint8 *)block, 4));
	std::mt19937 rng(7);
	for (int i = 0; i < 1000; ++i) {
		const uint16 q[4] = {(uint16)rng(), (uint16)rng(), (uint16)rng(), (uint16)rng()};
		ASSERT_EQ(mean4Ref(q[0], q[1], q[2], q[3]), Graphics::quadBlockInterpolate<565>((const uint8 *)q, 4));
	}
}

TEST_F(ThumbnailTest, UnusablePicturesAreRefused) {
	// Sixteen indices are enough for the 4x4 picture, so that call can fail only because of its
	// null pointer.
	std::vector<byte> idx(16, 1);
	Graphics::Surface thumb;
	EXPECT_FALSE(createThumbnail(&thumb, idx.data(), 0, 4, _palette3));
	EXPECT_FALSE(createThumbnail(&thumb, idx.data(), 4, -1, _palette3));
	EXPECT_FALSE(createThumbnail(&thumb, idx.data(), 70000, 1, _palette3));
	EXPECT_FALSE(createThumbnail(&thumb, nullptr, 4, 4, _palette3));
	EXPECT_EQ(nullptr, thumb.pixels);

	// A row of 40000 2-byte pixels does not fit a surface.
	std::vector<byte> wide(40000, 1);
	// The width of 40000 itself fits in 16 bits, but its row of 80000 bytes is more than the 65535
	// a surface pitch can hold. Here a warning is expected as well as the refusal.
	std::string err =
	    stderrOf([&] { EXPECT_FALSE(createThumbnail(&thumb, wide.data(), 40000, 1, _palette3)); });
	EXPECT_NE(std::string::npos, err.find("WARNING: "));
	EXPECT_EQ(nullptr, thumb.pixels);
}

TEST_F(ThumbnailTest, SavedBlockLayout) {
	struct Case {
		int screenW, screenH;
		uint16 h;
		// Size of the whole block, header included: 14 + 160 * 100 * 2 = 32014 and 14 + 160 * 120
		// * 2 = 38414. It must match both the bytes written and the size field.
		uint32 size;
	} cases[] = {{320, 200, 100, 32014}, {320, 240, 120, 38414}};
	for (const Case &c : cases) {
		std::vector<byte> idx = indices(c.screenW, c.screenH, 9);
		putOnScreen(idx, c.screenW, c.screenH);
		VectorWriteStream out;
		ASSERT_TRUE(Graphics::saveThumbnail(out));
		ASSERT_EQ(c.size, out.data.size());
		EXPECT_EQ(blockHeader("THMB", c.size, 1, 160, c.h, 2),
		          std::vector<byte>(out.data.begin(), out.data.begin() + 14));

		// The pixels follow big-endian, row by row.
		std::vector<uint16> ref = reduceRef(pictureOf(idx, c.screenW, c.screenH), 2, c.h);
		for (size_t i = 0; i < ref.size(); ++i)
			ASSERT_EQ(ref[i], (out.data[14 + i * 2] << 8) | out.data[15 + i * 2]) << i;
	}
}

TEST_F(ThumbnailTest, SaveFailuresWriteNothing) {
	VectorWriteStream out;
	Graphics::Surface one;
	one.create(4, 4, 1);
	EXPECT_EQ("WARNING: trying to save thumbnail with bpp different than 2!\n",
	          stderrOf([&] { EXPECT_FALSE(Graphics::saveThumbnail(out, one)); }));
	one.free();

	_sys.refuseLock = true;
	Graphics::Surface thumb;
	EXPECT_FALSE(createThumbnailFromScreen(&thumb));
	EXPECT_EQ("WARNING: Couldn't create thumbnail from screen, aborting thumbnail save!\n",
	          stderrOf([&] { EXPECT_FALSE(Graphics::saveThumbnail(out)); }));
	// Both refused saves were given this stream, so one check covers them: neither may leave even
	// a partial header behind.
	EXPECT_TRUE(out.data.empty());
}

TEST_F(ThumbnailTest, LoadConvertsToTheOverlayFormat) {
	Graphics::Surface src;
	src.create(3, 2, 2);
	// Each channel alone at full strength, then white, black and a mixed value, so swapped or
	// misplaced channels are noticed.
	const uint16 values[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x1234};
	memcpy(src.pixels, values, sizeof(values));
	VectorWriteStream out;
	ASSERT_TRUE(Graphics::saveThumbnail(out, src));
	out.data.push_back(0x5A); // the save data after the block
	src.free();

	struct Case {
		Graphics::PixelFormat format;
	} cases[] = {{Graphics::createPixelFormat<565>()}, {Graphics::createPixelFormat<555>()}};
	for (const Case &c : cases) {
		_sys.overlayFormat = c.format;
		Bytes in(out.data);
		Graphics::Surface thumb;
		thumb.create(50, 50, 2); // loading releases the old pixels
		ASSERT_TRUE(Graphics::loadThumbnail(in.stream, thumb));
		ASSERT_EQ(3, thumb.width);
		ASSERT_EQ(2, thumb.height);
		EXPECT_EQ(2, thumb.bytesPerPixel);
		// Loading must stop right after the block, 14 + 3 * 2 * 2 = 26 bytes in, leaving the extra
		// byte for whatever reads the save data next.
		EXPECT_EQ(in.data.size() - 1, (size_t)in.stream.pos());
		std::vector<uint16> got = GraphicsTest::surfacePixels<uint16>(thumb);
		for (int i = 0; i < 6; ++i) {
			uint8 r, g, b;
			// The expected value takes the route through 8-bit channels into the target format, so
			// the same check works for 565 and 555.
			Graphics::colorToRGB<Graphics::ColorMasks<565>>(values[i], r, g, b);
			EXPECT_EQ(c.format.RGBToColor(r, g, b), got[i]) << i;
		}
		thumb.free();
	}
}

TEST_F(ThumbnailTest, HeadersAreCheckedSkippedAndRefused) {
	const std::vector<byte> pixels(4 * 2 * 2, 0x11);
	// Makes a complete 4x2 block of 14 + 16 = 30 bytes and adds one byte that does not belong to
	// it, so the stream does not end where the block does.
	auto block = [&](const char *tag, byte version, byte bpp) {
		std::vector<byte> b = blockHeader(tag, 14 + 16, version, 4, 2, bpp);
		b.insert(b.end(), pixels.begin(), pixels.end());
		b.push_back(0x77);
		return b;
	};
	struct Case {
		const char *tag;
		byte version, bpp;
		// valid is the answer of the check and skip functions, loads that of loadThumbnail. They
		// differ for 3 bytes per pixel: the header is accepted and the block can be skipped, but
		// its pixels cannot be loaded.
		bool valid, loads;
		const char *warning;
		// Counted from the start of the block, this shows how far loading reads before it gives
		// up: 4 after the tag, 9 after size and version, 14 after the full header, and 30 after
		// the pixels.
		int32 posAfterLoad;
	} cases[] = {
	    {"THMB", 1, 2, true, true, "", 30},
	    {"BMHT", 1, 2, true, true, "", 30},
	    {"THMB", 0, 2, true, true, "", 30},
	    {"THMB", 2, 2, false, false, "WARNING: trying to load a newer thumbnail version: 2 instead of 1!\n",
	     9},
	    {"THMX", 1, 2, false, false, "WARNING: couldn't find thumbnail header type!\n", 4},
	    {"THMB", 1, 3, true, false, "WARNING: trying to load thumbnail with unsupported bit depth 3!\n", 14},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.tag) + " v" + std::to_string(c.version) + " bpp" + std::to_string(c.bpp));
		std::vector<byte> data(3, 0xEE); // the block starts after some save data
		std::vector<byte> b = block(c.tag, c.version, c.bpp);
		data.insert(data.end(), b.begin(), b.end());
		Bytes in(data);

		in.stream.seek(3);
		EXPECT_EQ(c.valid, Graphics::checkThumbnailHeader(in.stream));
		// Checking only looks ahead, so the stream must be back where it started.
		EXPECT_EQ(3, in.stream.pos());
		EXPECT_EQ(c.valid, Graphics::skipThumbnailHeader(in.stream));
		// A valid block is passed over completely, 3 + 30 = 33. An unknown one leaves the position
		// at 3, so the caller can read those bytes as something else.
		EXPECT_EQ(c.valid ? 33 : 3, in.stream.pos());

		in.stream.seek(3);
		Graphics::Surface thumb;
		thumb.create(1, 1, 2);
		// Remembered to show that a failed load keeps the caller's existing buffer and does not
		// free or replace it.
		void *before = thumb.pixels;
		std::string err = stderrOf([&] { EXPECT_EQ(c.loads, Graphics::loadThumbnail(in.stream, thumb)); });
		EXPECT_EQ(c.warning, err);
		EXPECT_EQ(3 + c.posAfterLoad, in.stream.pos());
		if (!c.loads) {
			EXPECT_EQ(before, thumb.pixels);
		}
		thumb.free();
	}
}

TEST_F(ThumbnailTest, SkipGoesBySizeFieldNotByDimensions) {
	// The dimensions would call for 14 + 300 * 300 * 2 = 180014 bytes, but the size field says 20.
	// Ending at 20 in a 40-byte stream shows which of the two is used.
	std::vector<byte> data = blockHeader("THMB", 20, 1, 300, 300, 2);
	data.resize(40, 0);
	Bytes in(data);
	EXPECT_TRUE(Graphics::skipThumbnailHeader(in.stream));
	EXPECT_EQ(20, in.stream.pos());
}

TEST_F(ThumbnailTest, OversizedBlocksAreRefusedWithTheSurfaceUntouched) {
	struct Case {
		uint16 w, h;
		size_t pixelBytes;
	} cases[] = {
	    {1000, 1000, 100}, // far more pixels than the stream holds
	    {4, 2, 15},        // one byte short
	    {40000, 1, 80000}, // rows too wide for a surface
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		// The size field agrees with the dimensions, so it gives no hint of the problem. For 4x2
		// it says 30 while 29 bytes are present. For 40000x1 all 80000 pixel bytes are there,
		// which leaves the row width as the reason to refuse.
		std::vector<byte> data = blockHeader("THMB", (uint32)(c.w * c.h * 2 + 14), 1, c.w, c.h, 2);
		data.resize(data.size() + c.pixelBytes, 0x42);
		Bytes in(data);
		Graphics::Surface thumb;
		thumb.create(2, 2, 2);
		void *before = thumb.pixels;
		std::string err = stderrOf([&] { EXPECT_FALSE(Graphics::loadThumbnail(in.stream, thumb)); });
		EXPECT_NE(std::string::npos, err.find("WARNING: "));
		// Pointer and width are both compared, so a load that changed the surface's fields before
		// refusing would be caught too.
		EXPECT_EQ(before, thumb.pixels);
		EXPECT_EQ(2, thumb.width);
		thumb.free();
	}
}

} // namespace
