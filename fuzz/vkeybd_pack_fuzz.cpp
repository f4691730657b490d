// Arbitrary bytes as a virtual keyboard pack in a directory: the input up to a line "--BMP--" is the
// description P.xml, the rest (when present) the picture "k.bmp", else a small valid picture is used.
// A pack that loads is then re-checked for another overlay size and clicked all over in every mode.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "backend/vkeybd/virtual-keyboard-gui.h"
#include "backend/vkeybd/virtual-keyboard.h"
#include "files/config-manager.h"
#include "files/posix-fs-factory.h"
#include "graphics/pixelformat.h"
#include "test/support/stub_system.h"

namespace {

class FuzzSystem : public TestSupport::StubSystem {
public:
	int16 width = 320, height = 240;
	POSIXFilesystemFactory fs;
	Graphics::PixelFormat getOverlayFormat() const override { return Graphics::createPixelFormat<565>(); }
	int16 getOverlayWidth() override { return width; }
	int16 getOverlayHeight() override { return height; }
	FilesystemFactory *getFilesystemFactory() override { return &fs; }
};

// A 16 x 8 24-bit BMP.
void writeDefaultPicture(FILE *f) {
	const int w = 16, h = 8, dataSize = w * 3 * h;
	const uint32 fields[] = {(uint32)(54 + dataSize), 0, 54, 40, w, h};
	fputs("BM", f);
	for (uint32 v : fields)
		fwrite(&v, 4, 1, f); // the hosts this runs on are little-endian
	const uint16 planes = 1, bits = 24;
	fwrite(&planes, 2, 1, f);
	fwrite(&bits, 2, 1, f);
	const uint32 rest[] = {0, (uint32)dataSize, 2835, 2835, 0, 0};
	for (uint32 v : rest)
		fwrite(&v, 4, 1, f);
	for (int i = 0; i < dataSize; ++i)
		fputc(i % 7 == 0 ? 0xFF : 0x20, f);
}

void writeFile(const char *path, const uint8_t *data, size_t size) {
	FILE *f = fopen(path, "wb");
	if (!f)
		return;
	if (data)
		fwrite(data, 1, size, f);
	else
		writeDefaultPicture(f);
	fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static FuzzSystem *system = nullptr;
	static char dir[] = "/tmp/vkeybd-fuzz-XXXXXX";
	if (!system) {
		system = new FuzzSystem();
		g_system = system;
		if (!mkdtemp(dir))
			return 0;
	}
	system->width = 320;
	system->height = 240;
	Common::ConfigManager::instance().set("vkeybdpath", dir, Common::ConfigManager::kTransientDomain);

	static const char kSplit[] = "\n--BMP--\n";
	static const uint8_t kNothing = 0;
	if (!data)
		data = &kNothing;
	const uint8_t *split = size ? (const uint8_t *)memmem(data, size, kSplit, sizeof(kSplit) - 1) : nullptr;
	const size_t xmlSize = split ? (size_t)(split - data) : size;
	char path[64];
	snprintf(path, sizeof(path), "%s/fz.xml", dir);
	writeFile(path, data, xmlSize);
	snprintf(path, sizeof(path), "%s/k.bmp", dir);
	if (split) {
		const uint8_t *pic = split + sizeof(kSplit) - 1;
		writeFile(path, pic, size - (size_t)(pic - data));
	} else {
		writeFile(path, nullptr, 0);
	}

	Common::VirtualKeyboard kbd;
	if (!kbd.loadKeyboardPack("fz"))
		return 0;

	const Common::VirtualKeyboard::ModeMap &modes = kbd.getModes();
	for (Common::VirtualKeyboard::ModeMap::const_iterator m = modes.begin(); m != modes.end(); ++m) {
		kbd.switchMode(const_cast<Common::VirtualKeyboard::Mode *>(&m->_value));
		for (int y = -2; y < 64; y += 3) {
			for (int x = -2; x < 64; x += 3) {
				kbd.handleMouseDown((int16)x, (int16)y);
				kbd.handleMouseUp((int16)x, (int16)y);
			}
		}
		kbd.getKeyQueue().getString();
		kbd.getDisplay()->moveToDefaultPosition();
	}
	while (!kbd.getKeyQueue().empty())
		kbd.getKeyQueue().pop();

	system->width = 640;
	system->height = 480;
	kbd.checkModeResolutions();
	return 0;
}
