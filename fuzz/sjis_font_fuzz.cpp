// Shift-JIS fonts from arbitrary bytes: the input is "SJIS.FNT", and "FMT_FNT.ROM" as it is and (when
// the first byte is odd) padded to a full ROM, served from memory by an archive at the top of the search
// set. A font that loads has the glyphs at the edges of its tables looked up and characters drawn, plain
// and outlined, around the edges of small 1- and 2-byte surfaces. Refusals are fine; crashes and bad
// reads are not.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/memstream.h"
#include "files/archive.h"
#include "graphics/sjis.h"
#include "graphics/surface.h"

namespace {

// The font files of the current input.
class InputArchive : public Common::Archive {
public:
	const uint8_t *_file = nullptr;
	size_t _fileSize = 0;
	const uint8_t *_rom = nullptr;
	size_t _romSize = 0;

	bool hasFile(const Common::String &name) override { return name == "SJIS.FNT" || name == "FMT_FNT.ROM"; }
	int listMembers(Common::ArchiveMemberList &) override { return 0; }
	Common::ArchiveMemberPtr getMember(const Common::String &) override { return Common::ArchiveMemberPtr(); }
	Common::SeekableReadStream *createReadStreamForMember(const Common::String &name) const override {
		if (name == "SJIS.FNT")
			return new Common::MemoryReadStream(_file, (uint32)_fileSize);
		if (name == "FMT_FNT.ROM")
			return new Common::MemoryReadStream(_rom, (uint32)_romSize);
		return nullptr;
	}
};

volatile uint32_t g_sink;

// Reads the first and last byte of the glyph of ch, so any pointer past its table shows.
uint32_t touch(const Graphics::FontSJISBase &font, uint16 ch) {
	uint32_t sum = 0;
	if (const uint8_t *g = font.getCharData(ch))
		sum += g[0] + g[31];
	if (const uint8_t *g = font.getCharData8x16(ch))
		sum += g[0] + g[15];
	return sum;
}

// Looks up every character code the font knows.
void lookUpEverything(const Graphics::FontSJISBase &font) {
	uint32_t sum = 0;
	for (uint32_t ch = 0; ch < 0x10000; ++ch)
		sum += touch(font, (uint16)ch);
	g_sink = sum;
}

// Looks up the single-byte codes and codes taken from the input, and (when allTwoByte) every code
// whose first byte lies in or next to the two-byte ranges (0x81-0x9F, 0xE0-0xEF): wherever a table of
// the file ends, these reach past it.
void lookUpEdges(const Graphics::FontSJISBase &font, const uint8_t *data, size_t size, bool allTwoByte) {
	static const uint8_t ranges[][2] = {{0x00, 0x00}, {0x7F, 0xA0}, {0xDF, 0xF0}, {0xFC, 0xFF}};
	uint32_t sum = 0;
	for (const auto &r : ranges)
		for (uint32_t lead = r[0]; allTwoByte && lead <= r[1]; ++lead)
			for (uint32_t trail = 0; trail < 0x100; ++trail)
				sum += touch(font, (uint16)(lead | trail << 8));
	for (uint32_t ch = 0; ch < 0x200; ++ch)
		sum += touch(font, (uint16)ch);
	for (size_t i = 0; i + 1 < size && i < 512; i += 2)
		sum += touch(font, (uint16)(data[i] | data[i + 1] << 8));
	g_sink = sum;
}

// Draws, plain and outlined on 1- and 2-byte surfaces, fixed characters of each kind (single-byte,
// two-byte, invalid) inside and across two corners, and characters taken from the input at positions
// around every edge.
void drawAround(Graphics::FontSJISBase &font, const uint8_t *data, size_t size) {
	const uint16 fixed[] = {0x0041, 0x00A1, 0x00DF, 0x0080, 0x4081, 0xFC81, 0x40EF, 0x7F81};
	uint16 chars[8];
	int count = 0;
	for (size_t i = 0; i + 1 < size && count < 8; i += 2)
		chars[count++] = READ_BE_UINT16(data + size - 2 - i);

	const int corners[][2] = {{2, 2}, {-17, -17}, {19, 19}};
	const int positions[][2] = {{0, 0}, {-17, -17}, {-5, 3}, {6, 6}, {15, -3}, {19, 19}, {20, 0}};
	for (int bpp = 1; bpp <= 2; ++bpp) {
		Graphics::Surface surface;
		surface.create(20, 20, (uint8)bpp);
		for (int outline = 0; outline < 2; ++outline) {
			font.enableOutline(outline != 0);
			for (uint16 ch : fixed)
				for (const auto &p : corners)
					font.drawChar(surface, ch, p[0], p[1], 0xFFFF, 0x1234);
			for (int c = 0; c < count; ++c)
				for (const auto &p : positions)
					font.drawChar(surface, chars[c], p[0], p[1], 0xFFFF, 0x1234);
		}
		surface.free();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static InputArchive *input = nullptr;
	// The ROM font keeps its 250 KB of glyphs inside the object, and its padded ROM is as large: both
	// are made once and reused, so that an input costs what it holds.
	static Graphics::FontTowns *towns = nullptr;
	static uint8_t *rom = nullptr;
	static size_t romUsed = 0;
	const size_t romSize = Graphics::FontTowns::kRomSize;
	if (!input) {
		input = new InputArchive;
		Common::SearchManager::instance().add("fuzz-input", input, 1000, false);
		towns = new Graphics::FontTowns();
		rom = (uint8_t *)calloc(1, romSize);
	}
	input->_file = data;
	input->_fileSize = size;
	input->_rom = data;
	input->_romSize = size;

	Graphics::FontSjisTVR *file = new Graphics::FontSjisTVR();
	if (file->loadData()) {
		lookUpEdges(*file, data, size, true);
		drawAround(*file, data, size);
	}
	delete file;

	towns->loadData();
	if (size > 0 && (data[0] & 1)) {
		const size_t used = size < romSize ? size : romSize;
		if (romUsed > used)
			memset(rom + used, 0, romUsed - used);
		memcpy(rom, data, used);
		romUsed = used;
		input->_rom = rom;
		input->_romSize = romSize;
		if (towns->loadData()) {
			// Where a code leads into the ROM does not depend on the ROM's bytes: every code once.
			static bool everyCodeLookedUp = false;
			if (!everyCodeLookedUp)
				lookUpEverything(*towns);
			everyCodeLookedUp = true;
			lookUpEdges(*towns, data, size, false);
			drawAround(*towns, data, size);
		}
	}
	return 0;
}
