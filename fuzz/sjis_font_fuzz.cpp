// Shift-JIS fonts from arbitrary bytes: the input is "SJIS.FNT", and "FMT_FNT.ROM" as it is and (when
// the first byte is odd) padded to a full ROM, served from memory by an archive at the top of the search
// set. A font that loads has every glyph looked up and characters drawn, plain and outlined, around the
// edges of small 1- and 2-byte surfaces. Refusals are fine; crashes and bad reads are not.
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

// Reads the first and last byte of every glyph the font hands out, so any pointer past its table shows.
void lookUpEverything(const Graphics::FontSJISBase &font) {
	uint32_t sum = 0;
	for (uint32_t ch = 0; ch < 0x10000; ++ch) {
		if (const uint8_t *g = font.getCharData((uint16)ch))
			sum += g[0] + g[31];
		if (const uint8_t *g = font.getCharData8x16((uint16)ch))
			sum += g[0] + g[15];
	}
	g_sink = sum;
}

void drawAround(Graphics::FontSJISBase &font, const uint8_t *data, size_t size) {
	uint16 chars[24] = {0x0041, 0x00A1, 0x00DF, 0x0080, 0x4081, 0xFC81, 0x40EF, 0x7F81};
	int count = 8;
	for (size_t i = 0; i + 1 < size && count < 24; i += 2)
		chars[count++] = READ_BE_UINT16(data + size - 2 - i);

	const int positions[][2] = {{0, 0}, {-17, -17}, {-5, 3}, {6, 6}, {15, -3}, {19, 19}, {20, 0}};
	for (int bpp = 1; bpp <= 2; ++bpp) {
		Graphics::Surface surface;
		surface.create(20, 20, (uint8)bpp);
		for (int outline = 0; outline < 2; ++outline) {
			font.enableOutline(outline != 0);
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
	if (!input) {
		input = new InputArchive;
		Common::SearchManager::instance().add("fuzz-input", input, 1000, false);
	}
	input->_file = data;
	input->_fileSize = size;
	input->_rom = data;
	input->_romSize = size;

	Graphics::FontSjisTVR *file = new Graphics::FontSjisTVR();
	if (file->loadData()) {
		lookUpEverything(*file);
		drawAround(*file, data, size);
	}
	delete file;

	Graphics::FontTowns *towns = new Graphics::FontTowns();
	towns->loadData();
	if (size > 0 && (data[0] & 1)) {
		const size_t romSize = Graphics::FontTowns::kRomSize;
		uint8_t *rom = (uint8_t *)calloc(1, romSize);
		memcpy(rom, data, size < romSize ? size : romSize);
		input->_rom = rom;
		input->_romSize = romSize;
		if (towns->loadData()) {
			lookUpEverything(*towns);
			drawAround(*towns, data, size);
		}
		free(rom);
	}
	delete towns;
	return 0;
}
