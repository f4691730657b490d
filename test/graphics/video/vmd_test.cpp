// The VMD reader: films written byte by byte (header variants and refused ones, the properties they
// state, every picture mode including run-length runs and LZ77, full-colour pictures through the
// palette lookup and ditherer against a plain reference, Indeo 3 pictures, palettes, subtitles,
// embedded files, seeking).
#include "graphics/video/coktel_vmd.h"

#include <gtest/gtest.h>

#include <string.h>

#include <array>
#include <set>

#include "core/endian.h"
#include "core/memstream.h"
#include "test/graphics/video/vmd_builder.h"
#include "test/support/capture_output.h"

namespace {

using namespace VideoTest;
using Graphics::CoktelVideo;
using Graphics::PaletteLUT;
using Graphics::Vmd;
using TestSupport::stderrOf;

TEST_F(VmdTest, BrokenHeadersAreRefusedWithTheirWarnings) {
	struct Case {
		const char *what;
		Header h;
		const char *message;
	};
	std::vector<Case> cases;
	Header h;
	h.headerSize = 100;
	h.handle = 7;
	h.version = 3;
	cases.push_back({"header size", h, "Vmd::load(): Version incorrect (100, 7, 3)"});
	h = Header();
	h.version = 4;
	h.handle = 3;
	cases.push_back({"4 bytes per pixel", h, "Vmd::load(): Requested 4 bytes per pixel (814, 3, 4)"});
	h.handle = 0xFF; // 256 bytes per pixel must not wrap round to 0
	cases.push_back({"256 bytes per pixel", h, "Requested 256 bytes per pixel"});
	h = Header();
	h.version = 2;
	h.codec = 0x58595A57; // "XYZW"
	cases.push_back({"codec", h, "Vmd::assessVideoProperties(): Unknow video codec FourCC 'XYZW'"});
	h = Header();
	h.freq = 22050;
	h.sliceSize = 2205;
	h.soundFlags = 0x200;
	cases.push_back({"8-bit stereo", h, "Unsupported audio format: 8 bits, encoding 0, stereo 2"});
	h.sliceSize = -2205;
	h.soundFlags = 0x8000;
	cases.push_back({"DPCM stereo 1", h, "Unsupported audio format: 16 bits, encoding 1, stereo 1"});
	h.soundFlags = 0x210;
	cases.push_back({"ADPCM stereo", h, "Unsupported audio format: 16 bits, encoding 2, stereo 2"});
	h = Header();
	h.freq = 22050;
	h.sliceSize = 0;
	cases.push_back({"slice size 0", h, "Unusable sound (22050 Hz, slices of 0 bytes)"});
	h.sliceSize = 10; // shorter than a millisecond: a frame length of 0
	cases.push_back({"tiny slices", h, "Unusable sound"});
	h.freq = -100;
	h.sliceSize = 100;
	cases.push_back({"negative rate", h, "Unusable sound"});
	h.freq = 1;
	h.sliceSize = -32768;
	cases.push_back({"slice size -32768", h, "Unusable sound"});
	h = Header();
	h.w = -4;
	cases.push_back({"negative width", h, "Vmd::load(): Broken header"});
	h = Header();
	h.w = 4096;
	h.h = 4096;
	cases.push_back({"huge film", h, "Film of 4096x4096 pixels is too large"});
	for (const Case &c : cases) {
		bool ok = true;
		const std::string err = stderrOf([&] { ok = load(vmdFilm(c.h, {{}})); });
		EXPECT_FALSE(ok) << c.what;
		EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
		EXPECT_EQ(_player.getFramesCount(), 0) << c.what;
		EXPECT_EQ(_player.getFeatures(), 0u) << c.what;
	}

	// A frame table past the end of the file, or a header cut short.
	Bytes film = vmdFilm(Header(), {{typed(0)}, {typed(0)}});
	Bytes cut(film.begin(), film.end() - 1);
	std::string err = stderrOf([&] { EXPECT_FALSE(load(cut)); });
	EXPECT_NE(err.find("Frame table runs past the end of the file"), std::string::npos) << err;
	cut.assign(film.begin(), film.begin() + 500);
	err = stderrOf([&] { EXPECT_FALSE(load(cut)); });
	EXPECT_NE(err.find("Broken header"), std::string::npos) << err;
	// Huge counts of frames and parts are refused before anything is allocated.
	film = vmdFilm(Header(), {{typed(0)}});
	film[6] = film[7] = film[18] = film[19] = 0xFF;
	EXPECT_FALSE(load(film));
	EXPECT_TRUE(load(vmdFilm(Header(), {{typed(0)}})));
}

TEST_F(VmdTest, HeaderDecidesPicturesAndSound) {
	struct Case {
		const char *what;
		Header h;
		uint32 features;
		int16 width;
		uint8 blitMode, bytesPerPixel, preScale, postScale, scaleExternal;
	};
	const uint32 kVideo = CoktelVideo::kFeatureVideo, kPal = CoktelVideo::kFeaturePalette,
	             kFull = CoktelVideo::kFeatureFullColor, kDouble = CoktelVideo::kFeatureSupportsDouble;
	std::vector<Case> cases;
	Header h;
	cases.push_back({"palette", h, kVideo | kPal, 4, 0, 1, 1, 1, 1});
	h.version = 4;
	h.handle = 1; // 2 bytes per pixel in the header
	h.flags = 0x80;
	h.w = 8;
	cases.push_back({"2 bytes, 16-bit", h, kVideo | kFull, 4, 1, 2, 2, 1, 2});
	h.flags = 0;
	h.w = 9;
	cases.push_back({"2 bytes, 24-bit", h, kVideo | kFull, 3, 2, 3, 3, 1, 3});
	h.handle = 2; // 3 bytes per pixel in the header
	h.w = 3;
	h.flags = 0x1000; // positions unscaled
	cases.push_back({"3 bytes, 24-bit", h, kVideo | kFull, 3, 2, 3, 1, 3, 1});
	h.flags = 0x80;
	cases.push_back({"3 bytes, 16-bit", h, kVideo | kFull, 3, 1, 2, 1, 2, 2});
	h = Header();
	h.version = 0x0A; // codec bit with bit 0x08: no external codec
	h.codec = 0x58595A57;
	cases.push_back({"version 0x0A", h, kVideo | kPal, 4, 0, 1, 1, 1, 1});
	h.version = 2;
	h.codec = 0x69763332;
	h.w = 16;
	h.h = 16;
	cases.push_back({"Indeo 3", h, kVideo | kFull | kDouble, 16, 0, 1, 1, 1, 1});
	h = Header();
	h.w = 0;
	cases.push_back({"no video", h, 0, 0, 0, 1, 1, 1, 1});
	for (const Case &c : cases) {
		PaletteLUT lut(5, PaletteLUT::kPaletteYUV);
		VmdProbe vmd(&lut);
		Bytes file = vmdFilm(c.h, {{typed(0)}});
		Common::MemoryReadStream stream(file.data(), (uint32)file.size());
		ASSERT_TRUE(vmd.load(stream)) << c.what;
		EXPECT_EQ(vmd.getFeatures(), c.features) << c.what;
		EXPECT_EQ(vmd.getWidth(), c.width) << c.what;
		EXPECT_EQ(vmd._blitMode, c.blitMode) << c.what;
		EXPECT_EQ(vmd._bytesPerPixel, c.bytesPerPixel) << c.what;
		EXPECT_EQ(vmd._preScaleX, c.preScale) << c.what;
		EXPECT_EQ(vmd._postScaleX, c.postScale) << c.what;
		EXPECT_EQ(vmd._scaleExternalX, c.scaleExternal) << c.what;
	}

	struct Sound {
		const char *what;
		int16 sliceSize;
		uint16 soundFlags;
		int32 format, headerSize, dataSize;
		uint8 bytesPerSample, stereo;
	};
	const Sound sounds[] = {
	    {"8-bit", 2205, 0, 0, 0, 2205, 1, 0},
	    {"DPCM", -2205, 0, 1, 1, 2205, 2, 0},
	    {"DPCM stereo", -2205, 0x200, 1, 4, 4412, 2, 2},
	    {"ADPCM", -2048, 0x10, 2, 3, 1024, 2, 0},
	};
	for (const Sound &s : sounds) {
		Header sh;
		sh.freq = 22050;
		sh.sliceSize = s.sliceSize;
		sh.slicesCount = 50; // no limit on the count, unlike IMD
		sh.soundFlags = s.soundFlags;
		ASSERT_TRUE(load(vmdFilm(sh, {{typed(0)}}))) << s.what;
		EXPECT_TRUE(_player.getFeatures() & CoktelVideo::kFeatureSound) << s.what;
		EXPECT_EQ(_player._audioFormat, s.format) << s.what;
		EXPECT_EQ(_player._soundHeaderSize, s.headerSize) << s.what;
		EXPECT_EQ(_player._soundDataSize, s.dataSize) << s.what;
		EXPECT_EQ(_player._soundBytesPerSample, s.bytesPerSample) << s.what;
		EXPECT_EQ(_player._soundStereo, s.stereo) << s.what;
	}
	Header sh;
	sh.freq = 22050;
	sh.sliceSize = 2205;
	ASSERT_TRUE(load(vmdFilm(sh, {{typed(0)}})));
	EXPECT_EQ(_player._soundSliceLength, 6553600u);
	EXPECT_EQ(_player.getFrameRate(), 10);
	ASSERT_TRUE(load(vmdFilm(Header(), {{typed(0)}})));
	EXPECT_EQ(_player.getFrameRate(), 12);
	EXPECT_EQ(_player.getFrameWaitTime(), 83u);

	// The short header has no palette: the fields after the codec follow at once.
	Header shortHeader;
	shortHeader.headerSize = 50;
	shortHeader.freq = 22050;
	shortHeader.sliceSize = 2205;
	const std::string err = stderrOf([&] { ASSERT_TRUE(load(vmdFilm(shortHeader, {{typed(0)}}))); });
	EXPECT_NE(err.find("Vmd::load(): TODO: Addy 5 videos"), std::string::npos);
	EXPECT_EQ(_player.getFrameRate(), 10);
}

TEST_F(VmdTest, PictureModesDrawTheirRows) {
	struct Case {
		const char *what;
		int16 w, h;
		Bytes data;
		std::vector<byte> expect;
	};
	const std::vector<Case> cases = {
	    {"whole", 3, 2, {2, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
	    {"whole 4X", 8, 1, {0x42, 7, 9}, {7, 7, 7, 7, 9, 9, 9, 9}},
	    {"whole 2Y odd rows", 2, 3, {0x12, 1, 2, 3, 4}, {1, 2, 1, 2, 3, 4}},
	    {"sparse", 3, 2, {1, 0x81, 5, 6, 0x00, 0x01, 0x80, 7}, {5, 6, 0, 0, 0, 7}},
	    {"sparse 2Y odd rows", 2, 3, {0, 0x81, 1, 2, 0x81, 3, 4}, {1, 2, 1, 2, 3, 4}},
	    // Raw run of 2, skip 1; then a coded run of 3: the odd literal, one pair repeated once.
	    {"RLE raw and pairs", 3, 2, {3, 0x81, 8, 9, 0x00, 0x82, 0xFF, 4, 1, 5, 6}, {8, 9, 0, 4, 5, 6}},
	    // A coded run of 6: two literal pairs, then a pair repeated once.
	    {"RLE literal pairs", 6, 1, {3, 0x85, 0xFF, 0x82, 1, 2, 3, 4, 1, 7, 8}, {1, 2, 3, 4, 7, 8}},
	    // A coded run of 4: a pair repeated twice.
	    {"RLE repeat", 4, 1, {3, 0x83, 0xFF, 2, 5, 6}, {5, 6, 5, 6}},
	};
	for (const Case &c : cases) {
		Header h;
		h.w = c.w;
		h.h = c.h;
		ASSERT_TRUE(load(vmdFilm(h, {{picture(0, 0, c.w - 1, c.h - 1, c.data)}}))) << c.what;
		CoktelVideo::State s = _player.nextFrame();
		EXPECT_EQ(s.flags, 0u) << c.what;
		EXPECT_EQ(s.right, c.w - 1) << c.what;
		EXPECT_EQ(s.bottom, c.h - 1) << c.what;
		EXPECT_EQ(frame(), c.expect) << c.what;
	}
}

TEST_F(VmdTest, RunsAreClippedToTheFrameBufferButConsumed) {
	// A 4 pixel wide picture at x 2 of a 4 pixel buffer: sparse and RLE rows write 2 pixels each and
	// still consume their whole runs.
	const Bytes datas[] = {{1, 0x83, 1, 2, 3, 4, 0x83, 5, 6, 7, 8},
	                       {3, 0x83, 0xFF, 0x82, 1, 2, 3, 4, 0x83, 0xFF, 2, 5, 6}};
	const std::vector<byte> expect[] = {{0, 0, 1, 2, 0, 0, 5, 6}, {0, 0, 1, 2, 0, 0, 5, 6}};
	for (int i = 0; i < 2; ++i) {
		Header h;
		ASSERT_TRUE(load(vmdFilm(h, {{picture(2, 0, 5, 1, datas[i])}})));
		byte buffer[8] = {};
		_player.setVideoMemory(buffer, 4, 2);
		CoktelVideo::State s = _player.nextFrame();
		EXPECT_EQ(s.left, 2) << i;
		EXPECT_EQ(s.right, 5) << i;
		EXPECT_EQ(std::vector<byte>(buffer, buffer + 8), expect[i]) << i;
	}

	// deRLE on its own: the room given bounds what is written, the source what is read.
	const byte run[] = {0xFF, 9, 0x83, 1, 2, 3, 4, 5, 6};
	byte out[8] = {};
	uint32 pos = 0;
	Vmd::deRLE(out, run, sizeof(run), pos, 3, 7);
	EXPECT_EQ(pos, sizeof(run));
	EXPECT_EQ(std::vector<byte>(out, out + 4), (std::vector<byte>{9, 1, 2, 0}));
	pos = 0;
	memset(out, 0, sizeof(out));
	Vmd::deRLE(out, run, 5, pos, 8, 7);
	EXPECT_EQ(pos, 5u);
	EXPECT_EQ(std::vector<byte>(out, out + 4), (std::vector<byte>{9, 1, 2, 0}));
}

TEST_F(VmdTest, PackedPicturesInBothVariants) {
	const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	for (int extended = 0; extended < 2; ++extended) {
		// Whole pictures as wide as the frame buffer unpack straight into it; narrower ones and other
		// modes go through the scratch buffer.
		Header h;
		h.w = 4;
		h.h = 3;
		ASSERT_TRUE(load(vmdFilm(h, {{picture(0, 0, 3, 2, typeAnd(0x82, lz77Literals(pixels, extended)))}})));
		_player.nextFrame();
		EXPECT_EQ(frame(), pixels) << extended;

		ASSERT_TRUE(
		    load(vmdFilm(h, {{picture(1, 1, 2, 2, typeAnd(0x82, lz77Literals({7, 8, 9, 10}, extended)))},
		                     {picture(0, 0, 1, 0, typeAnd(0x81, lz77Literals({0x81, 5, 6}, extended)))}})));
		_player.nextFrame();
		EXPECT_EQ(frame(), (std::vector<byte>{0, 0, 0, 0, 0, 7, 8, 0, 0, 9, 10, 0})) << extended;
		_player.nextFrame();
		EXPECT_EQ(frame(), (std::vector<byte>{5, 6, 0, 0, 0, 7, 8, 0, 0, 9, 10, 0})) << extended;
	}

	// A back reference in the extended variant with the length byte: 18 + 2 copies of what came before.
	Bytes ext;
	putLE32(ext, 21);
	putLE16(ext, 0x1234);
	putLE16(ext, 0x5678);
	ext.push_back(0x01);
	ext.push_back(3);
	putLE16(ext, (uint16)(0x0F00 | (273 & 0xFF) | ((273 & 0xF00) << 4)));
	ext.push_back(2);
	Header h;
	h.w = 21;
	h.h = 1;
	ASSERT_TRUE(load(vmdFilm(h, {{picture(0, 0, 20, 0, typeAnd(0x82, ext))}})));
	_player.nextFrame();
	EXPECT_EQ(frame(), std::vector<byte>(21, 3));
}

// The palette of the full-colour tests: a grey ramp and a few colours, as YUV for the lookup.
struct ColourLookup {
	PaletteLUT lut{5, PaletteLUT::kPaletteYUV};
	ColourLookup() {
		byte pal[768] = {};
		for (int i = 0; i < 256; ++i) {
			pal[i * 3] = (byte)((i * 37) & 0xFF);
			pal[i * 3 + 1] = (byte)((i * 91 + 40) & 0xFF);
			pal[i * 3 + 2] = (byte)((i * 53 + 7) & 0xFF);
		}
		lut.setPalette(pal, PaletteLUT::kPaletteRGB, 8, -1);
	}
};

// The plain conversion: every pixel's colour through RGB2YUV and a fresh ditherer over the lookup, 0
// for black or zero luma.
std::vector<byte> referencePicture(const std::vector<std::array<byte, 3>> &rgb, int w, int h,
                                   PaletteLUT &lut) {
	std::vector<byte> out(w * h);
	Graphics::SierraLight dither((int16)w, &lut);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			const auto &c = rgb[y * w + x];
			byte Y, U, V;
			PaletteLUT::RGB2YUV(c[0], c[1], c[2], Y, U, V);
			const byte index = dither.dither(Y, U, V, x);
			out[y * w + x] = (Y == 0 || (c[0] | c[1] | c[2]) == 0) ? 0 : index;
		}
		dither.nextLine();
	}
	return out;
}

TEST_F(VmdTest, FullColourPicturesGoThroughTheLookupAndDitherer) {
	const int w = 6, h = 3;
	std::vector<std::array<byte, 3>> rgb;
	for (int i = 0; i < w * h; ++i)
		rgb.push_back({(byte)(i * 41 & 0xF8), (byte)(i * 23 & 0xF8), (byte)(i * 67 & 0xF8)});
	rgb[4] = {0, 0, 0};
	for (int mode = 0; mode < 4; ++mode) {
		// 16-bit and 24-bit pixels, each raw and LZ77-packed.
		const bool is16 = mode < 2, packed = mode & 1;
		ColourLookup ref, ours;
		Header hd;
		hd.version = 4;
		hd.handle = 2; // 3 bytes per pixel in the header: x values count pixels
		hd.flags = is16 ? 0x80 : 0;
		hd.w = w;
		hd.h = h;
		Bytes data;
		for (const auto &c : rgb) {
			if (is16) {
				putLE16(data, (uint32)((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3)));
			} else {
				data.push_back(c[2]);
				data.push_back(c[1]);
				data.push_back(c[0]);
			}
		}
		if (packed)
			data = lz77Literals(data);
		VmdProbe vmd(&ours.lut);
		Bytes file = vmdFilm(hd, {{picture(0, 0, w - 1, h - 1, typeAnd(packed ? 0x82 : 2, data))}});
		Common::MemoryReadStream stream(file.data(), (uint32)file.size());
		ASSERT_TRUE(vmd.load(stream)) << mode;
		CoktelVideo::State s = vmd.nextFrame();
		EXPECT_EQ(s.right, w - 1) << mode;
		std::vector<byte> got(w * h);
		vmd.copyCurrentFrame(got.data(), 0, 0, w, h, 0, 0, w);
		EXPECT_EQ(got, referencePicture(rgb, w, h, ref.lut)) << mode;
		EXPECT_EQ(got[4], 0) << mode;
		EXPECT_GE(std::set<byte>(got.begin(), got.end()).size(), 6u) << mode;
	}

	// Pre-scaled positions (2 bytes per pixel in the header, 24-bit pixels): x values count bytes, so a
	// picture at byte 3 lands at pixel 1, and the state's rectangle is in pixels.
	ColourLookup ref, ours;
	Header hd;
	hd.version = 4;
	hd.handle = 1;
	hd.w = 9;
	hd.h = 1;
	VmdProbe vmd(&ours.lut);
	Bytes data;
	for (int i = 0; i < 2; ++i)
		for (byte v : {(byte)0x40, (byte)0x80, (byte)0xC0})
			data.push_back((byte)(v + i * 8));
	Bytes file = vmdFilm(hd, {{picture(3, 0, 8, 0, typeAnd(2, data))}});
	Common::MemoryReadStream stream(file.data(), (uint32)file.size());
	ASSERT_TRUE(vmd.load(stream));
	CoktelVideo::State s = vmd.nextFrame();
	EXPECT_EQ(s.left, 1);
	EXPECT_EQ(s.right, 2);
	std::vector<byte> got(3);
	vmd.copyCurrentFrame(got.data(), 0, 0, 3, 1, 0, 0, 9);
	const std::vector<std::array<byte, 3>> two = {{0xC0, 0x80, 0x40}, {0xC8, 0x88, 0x48}};
	const std::vector<byte> want = referencePicture(two, 2, 1, ref.lut);
	EXPECT_EQ(got[0], 0);
	EXPECT_NE(want[0], 0);
	EXPECT_EQ(got[1], want[0]);
	EXPECT_EQ(got[2], want[1]);
}

// A grey Indeo 3 frame: every plane copies its guard row.
Bytes greyIndeo3(uint16 width, uint16 height) {
	Bytes f(48, 0);
	f.insert(f.end(), 16, 0);
	uint32 offsets[3];
	for (int i = 0; i < 3; ++i) {
		offsets[i] = (uint32)f.size() - 16;
		putLE32(f, 0);
		f.push_back((byte)(2 << 6 | 2 << 4 | 0 << 2)); // no motion, copy from the row above
	}
	const uint32 size = (uint32)f.size();
	setLE32(f, 8, 0x12345678);
	setLE32(f, 12, size);
	setLE32(f, 0, 0x46524D48 ^ 0x12345678 ^ size);
	setLE32(f, 20, size);
	setLE16(f, 28, height);
	setLE16(f, 30, width);
	for (int i = 0; i < 3; ++i)
		setLE32(f, 32 + 4 * i, offsets[i]);
	return f;
}

TEST_F(VmdTest, Indeo3PicturesAndDoubleMode) {
	const int16 w = 10, h = 6; // not a multiple of 4: the codec writes whole blocks
	ColourLookup ref, ours;
	Header hd;
	hd.version = 2;
	hd.codec = 0x69763332;
	hd.w = w;
	hd.h = h;
	VmdProbe vmd(&ours.lut);
	const Bytes frameData = greyIndeo3(w, h);
	Bytes file =
	    vmdFilm(hd, {{picture(0, 0, w - 1, h - 1, frameData)}, {picture(0, 0, 3, 3, typeAnd(2, {1}))}});
	Common::MemoryReadStream stream(file.data(), (uint32)file.size());
	ASSERT_TRUE(vmd.load(stream));
	EXPECT_GE(vmd._vidBufferSize, 12u * 8u);
	CoktelVideo::State s = vmd.nextFrame();
	EXPECT_EQ(s.right, w - 1);
	EXPECT_EQ(s.bottom, h - 1);

	Graphics::Indeo3 codec(w, h, &ref.lut);
	std::vector<byte> want(12 * 8);
	Bytes copy = frameData;
	ASSERT_TRUE(codec.decompressFrame(copy.data(), (uint32)copy.size(), want.data(), w, h));
	std::vector<byte> got(w * h);
	vmd.copyCurrentFrame(got.data(), 0, 0, w, h, 0, 0, w);
	for (int y = 0; y < h; ++y)
		EXPECT_EQ(std::vector<byte>(got.begin() + y * w, got.begin() + y * w + w),
		          std::vector<byte>(want.begin() + y * w, want.begin() + y * w + w))
		    << y;

	// A picture that is not Indeo 3 in a film of the external codec is refused and draws nothing.
	std::string err;
	err = stderrOf([&] { s = vmd.nextFrame(); });
	EXPECT_NE(err.find("Unknown external codec"), std::string::npos);
	EXPECT_EQ(s.flags, 0u);
	EXPECT_EQ(s.right, 0);

	// Double mode: the codec decodes at twice the size and the rectangle covers the doubled picture.
	vmd.setDoubleMode(true);
	EXPECT_GE(vmd._vidBufferSize, 20u * 12u);
	byte screen[20 * 12];
	memset(screen, 0xEE, sizeof(screen));
	vmd.setVideoMemory(screen, 20, 12);
	vmd.seekFrame(0);
	s = vmd.nextFrame();
	EXPECT_EQ(s.right, 2 * w - 1);
	EXPECT_EQ(s.bottom, 2 * h - 1);
	EXPECT_NE(screen[20 * 12 - 1], 0xEE);
	EXPECT_NE(screen[0], 0xEE);
	vmd.setDoubleMode(false);
	EXPECT_GE(vmd._vidBufferSize, 12u * 8u);
}

TEST_F(VmdTest, PartsGiveTheirFlagsPalettesAndRectangle) {
	Header h;
	h.w = 8;
	h.h = 4;
	h.palFill = 9;
	Bytes palette = {16, 15}; // entries 16 to 31
	for (int i = 0; i < 768; ++i)
		palette.push_back((byte)i);
	Bytes withPalette = palette;
	append(withPalette, typeAnd(2, {1, 2}));
	Part subtitle = typed(5, {0xAA, 0xBB});
	subtitle.id = 42;
	Part unknown = typed(9, {1, 2, 3});
	const Frames frames = {
	    {picture(1, 1, 2, 1, withPalette, 0x02), picture(5, 2, 6, 3, typeAnd(2, {3, 4, 5, 6})), subtitle},
	    {typed(3, {1, 2, 3}), typed(4, {1}), unknown, picture(0, 0, 0, 0, typeAnd(2, {7}))},
	    {},
	    // A picture off the top of the frame is not drawn; a rectangle that is empty neither.
	    {picture(-1, 0, 0, 0, typeAnd(2, {8})), picture(3, 0, 2, 0, typeAnd(2, {8}))},
	};
	ASSERT_TRUE(load(vmdFilm(h, frames)));
	CoktelVideo::State s = _player.nextFrame();
	EXPECT_EQ(s.flags, (uint32)(CoktelVideo::kStatePalette | CoktelVideo::kStateSpeech));
	EXPECT_EQ(s.speechId, 42);
	EXPECT_EQ(s.left, 1);
	EXPECT_EQ(s.top, 1);
	EXPECT_EQ(s.right, 6);
	EXPECT_EQ(s.bottom, 3);
	const byte *pal = _player.getPalette();
	EXPECT_EQ(pal[16 * 3 - 1], 9);
	EXPECT_EQ(pal[16 * 3], 0);
	EXPECT_EQ(pal[32 * 3 - 1], 47);
	EXPECT_EQ(pal[32 * 3], 9);
	std::vector<byte> f = frame();
	EXPECT_EQ(f[8 + 1], 1);
	EXPECT_EQ(f[8 + 2], 2);
	EXPECT_EQ(f[16 + 5], 3);
	EXPECT_EQ(f[24 + 6], 6);

	// Files, type 4 and unknown types are skipped over (the latter with a warning); the picture after
	// them is still found.
	std::string err = stderrOf([&] { s = _player.nextFrame(); });
	EXPECT_NE(err.find("Vmd::processFrame(): Unknown frame part type 9, size 3 (3 of 4)"), std::string::npos)
	    << err;
	EXPECT_EQ(s.flags, 0u);
	EXPECT_EQ(frame()[0], 7);

	s = _player.nextFrame();
	EXPECT_EQ(s.flags, (uint32)CoktelVideo::kStateNoVideoData);
	EXPECT_EQ(s.left + s.top + s.right + s.bottom, 0);
	// Pictures off the frame or empty count as handled: they widen the rectangle but draw nothing.
	s = _player.nextFrame();
	EXPECT_EQ(s.flags, 0u);
	EXPECT_EQ(s.left, -1);
	EXPECT_EQ(s.right, 2);
	EXPECT_EQ(frame()[0], 7);
	EXPECT_EQ(_player.getCurrentFrame(), 4);
	EXPECT_EQ(_player.nextFrame().flags, (uint32)CoktelVideo::kStateBreak);
	EXPECT_EQ(_player.getCurrentFrame(), 4);

	// Coordinates of parts; a frame whose first part is a separator gives 0, 0, 1, 1.
	int16 x, y, w, ht;
	ASSERT_TRUE(_player.getFrameCoords(0, x, y, w, ht));
	EXPECT_EQ(std::vector<int16>({x, y, w, ht}), std::vector<int16>({1, 1, 2, 1}));
	ASSERT_TRUE(_player.getPartCoords(2, Vmd::kPartTypeVideo, x, y, w, ht));
	EXPECT_EQ(std::vector<int16>({x, y, w, ht}), std::vector<int16>({0, 0, 1, 1}));
	EXPECT_FALSE(_player.getFrameCoords(4, x, y, w, ht));

	// Moving the film moves the pictures, x scaled as the header says.
	_player.setXY(10, -1);
	ASSERT_TRUE(_player.getFrameCoords(0, x, y, w, ht));
	EXPECT_EQ(x, 11);
	EXPECT_EQ(y, 1);
	EXPECT_EQ(_player.getX(), 10);

	// A film without video warns about pictures and skips them.
	h.w = 0;
	ASSERT_TRUE(load(vmdFilm(h, {{picture(0, 0, 0, 0, typeAnd(2, {1}))}})));
	err = stderrOf([&] { s = _player.nextFrame(); });
	EXPECT_NE(err.find("Header claims there's no video, but video found (2)"), std::string::npos) << err;
	EXPECT_EQ(s.flags, (uint32)CoktelVideo::kStateNoVideoData);
}

// The film with its frame table moved in front of the frames, so that the last frame's data ends the
// file.
Bytes tableFirst(const Bytes &film) {
	const uint32 first = READ_LE_UINT32(&film[20]), info = READ_LE_UINT32(&film[812]);
	Bytes table(film.begin() + info, film.end());
	for (uint32 i = 0; i < READ_LE_UINT16(&film[6]); ++i)
		WRITE_LE_UINT32(&table[i * 6 + 2], READ_LE_UINT32(&table[i * 6 + 2]) + (uint32)table.size());
	Bytes moved(film.begin(), film.begin() + first);
	WRITE_LE_UINT32(&moved[20], first + (uint32)table.size());
	WRITE_LE_UINT32(&moved[812], first);
	append(moved, table);
	moved.insert(moved.end(), film.begin() + first, film.begin() + info);
	return moved;
}

TEST_F(VmdTest, APaletteCutShortByTheFileEndsInBlack) {
	Header h;
	h.palFill = 9;
	// Entries 16 to 19, of which the file holds one and two bytes.
	const Bytes film = tableFirst(vmdFilm(h, {{picture(0, 0, 3, 1, {16, 3, 1, 2, 3, 4, 5}, 0x02)}}));
	ScribblingStream stream(film);
	ASSERT_TRUE(_player.load(stream));
	EXPECT_EQ(_player.nextFrame().flags & CoktelVideo::kStatePalette, (uint32)CoktelVideo::kStatePalette);
	const byte *pal = _player.getPalette();
	EXPECT_EQ(Bytes(pal + 15 * 3, pal + 21 * 3),
	          Bytes({9, 9, 9, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9}));
	_player.unload();
}

TEST_F(VmdTest, PicturesLargerThanTheBuffersAreRefused) {
	Header h;
	h.frameDataSize = 16; // a picture of 20 bytes does not fit
	ASSERT_TRUE(load(vmdFilm(h, {{picture(0, 0, 3, 1, typeAnd(2, Bytes(19, 5)))}})));
	const std::string err = stderrOf([&] { _player.nextFrame(); });
	EXPECT_NE(err.find("does not fit"), std::string::npos) << err;
	EXPECT_EQ(frame(), std::vector<byte>(8, 0));

	// A part whose recorded size runs past the file reads what is there.
	Part p = picture(0, 0, 3, 1, typeAnd(2, {1, 2, 3}));
	p.size = 0x7FFFFFF0;
	ASSERT_TRUE(load(vmdFilm(Header(), {{p}})));
	stderrOf([&] { _player.nextFrame(); });
}

TEST_F(VmdTest, EmbeddedFilesAreFetchedByName) {
	Header h;
	Part a = typed(3, fileData("Notes.TXT", {'h', 'i', '!'}));
	Part big = typed(3, fileData("big", {1}, 100000)); // larger than the film: not listed
	Part unnamed = typed(3, fileData("", {1}));
	Part mismatch = typed(3, fileData("odd", {1, 2}, 1));
	Part after = typed(3, fileData("after", {1}));
	const Frames frames = {{a, picture(0, 0, 0, 0, typeAnd(2, {4}))},
	                       {big, unnamed, mismatch, typed(0), after}};
	ASSERT_TRUE(load(vmdFilm(h, frames)));
	EXPECT_TRUE(_player.hasExtraData());
	EXPECT_TRUE(_player.hasExtraData("notes.txt"));
	EXPECT_TRUE(_player.hasExtraData("odd"));
	EXPECT_FALSE(_player.hasExtraData("big"));
	EXPECT_FALSE(_player.hasExtraData(""));
	EXPECT_FALSE(_player.hasExtraData("after"));

	Common::MemoryReadStream *file = _player.getExtraData("NOTES.txt");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(file->size(), 3);
	char text[4] = {};
	file->read(text, 3);
	EXPECT_STREQ(text, "hi!");
	delete file;
	EXPECT_EQ(_player.getExtraData("missing"), nullptr);
	const std::string err = stderrOf([&] { EXPECT_EQ(_player.getExtraData("odd"), nullptr); });
	EXPECT_NE(err.find("Vmd::getExtraData(): Sizes for \"odd\" differ! (2, 1)"), std::string::npos) << err;

	// The frame step finds its frame again after the fetch.
	_player.nextFrame();
	EXPECT_EQ(frame()[0], 4);

	// A real size equal to the film's size is not listed; one byte less is.
	Bytes film = vmdFilm(h, {{typed(3, fileData("edge", {1}))}});
	const size_t at = film.size() - 16 - 6 - 21; // the part data starts the frame
	for (uint32 less = 0; less < 2; ++less) {
		const uint32 realSize = (uint32)film.size() - less;
		for (int k = 0; k < 4; ++k)
			film[at + k] = (byte)(realSize >> (8 * k));
		ASSERT_TRUE(load(film));
		EXPECT_EQ(_player.hasExtraData("edge"), less == 1) << less;
	}
}

TEST_F(VmdTest, SeekingGoesThroughTheFrameTable) {
	Header h;
	h.w = 1;
	h.h = 1;
	Frames frames;
	for (byte i = 0; i < 4; ++i)
		frames.push_back({picture(0, 0, 0, 0, typeAnd(2, {(byte)(10 + i)}))});
	ASSERT_TRUE(load(vmdFilm(h, frames)));
	struct Case {
		int32 frame;
		int16 whence;
		uint16 expect;
	};
	const Case cases[] = {{2, SEEK_SET, 2},  {1, SEEK_CUR, 3}, {-3, SEEK_CUR, 0},
	                      {0, SEEK_END, 3},  {3, SEEK_END, 0}, {4, SEEK_SET, 0},
	                      {-1, SEEK_SET, 0}, {1, 7, 0},        {0, SEEK_SET, 0}};
	for (const Case &c : cases) {
		_player.seekFrame(c.frame, c.whence);
		EXPECT_EQ(_player.getCurrentFrame(), c.expect) << c.frame << " " << c.whence;
	}
	_player.seekFrame(2);
	_player.nextFrame();
	EXPECT_EQ(frame(), std::vector<byte>{12});
	EXPECT_EQ(_player.getCurrentFrame(), 3);
	_player.seekFrame(1);
	_player.nextFrame();
	EXPECT_EQ(frame(), std::vector<byte>{11});

	// Nothing loaded: no seek, no frame.
	_player.unload();
	_player.seekFrame(1);
	EXPECT_EQ(_player.getCurrentFrame(), 0);
	EXPECT_EQ(_player.nextFrame().flags, (uint32)CoktelVideo::kStateBreak);
}

} // End of anonymous namespace
