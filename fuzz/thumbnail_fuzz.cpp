// Arbitrary bytes as a save stream that may start with a thumbnail block: test for it, skip it and load
// it. Refusals are fine; a loaded thumbnail must fit the bytes it came from, and the header test must
// never move the stream.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/memstream.h"
#include "core/system.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#define check(cond)                                                                                          \
	do {                                                                                                     \
		if (!(cond)) {                                                                                       \
			fprintf(stderr, "thumbnail_fuzz: line %d: %s\n", __LINE__, #cond);                               \
			abort();                                                                                         \
		}                                                                                                    \
	} while (0)

namespace {

// Loading a thumbnail asks the system object for the overlay format; nothing else is used.
class OverlayOnlySystem : public OSystem {
public:
	const GraphicsModeInfo *getSupportedGraphicsModes() const override { return _modes; }
	int getDefaultGraphicsMode() const override { return 0; }
	bool setGraphicsMode(int) override { return false; }
	int getGraphicsMode() const override { return 0; }
	void initSize(uint, uint, const Graphics::PixelFormat *) override {}
	int16 getHeight() override { return 0; }
	int16 getWidth() override { return 0; }
	void setPalette(const byte *, uint, uint) override {}
	void grabPalette(byte *, uint, uint) override {}
	void copyRectToScreen(const byte *, int, int, int, int, int) override {}
	Graphics::Surface *lockScreen() override { return nullptr; }
	void unlockScreen() override {}
	void fillScreen(uint32) override {}
	void updateScreen() override {}
	void setShakePos(int) override {}
	void showOverlay() override {}
	void hideOverlay() override {}
	Graphics::PixelFormat getOverlayFormat() const override { return Graphics::createPixelFormat<555>(); }
	void clearOverlay() override {}
	void grabOverlay(uint16 *, int) override {}
	void copyRectToOverlay(const uint16 *, int, int, int, int, int) override {}
	int16 getOverlayHeight() override { return 0; }
	int16 getOverlayWidth() override { return 0; }
	bool showMouse(bool) override { return false; }
	void warpMouse(int, int) override {}
	void setMouseCursor(const byte *, uint, uint, int, int, uint32, int,
	                    const Graphics::PixelFormat *) override {}
	uint32 getMillis() override { return 0; }
	void delayMillis(uint) override {}
	void getTimeAndDate(TimeDate &) const override {}
	Common::TimerManager *getTimerManager() override { return nullptr; }
	Common::EventManager *getEventManager() override { return nullptr; }
	MutexRef createMutex() override { return nullptr; }
	void lockMutex(MutexRef) override {}
	void unlockMutex(MutexRef) override {}
	void deleteMutex(MutexRef) override {}
	Audio::Mixer *getMixer() override { return nullptr; }
	void quit() override {}
	void displayMessageOnOSD(const char *) override {}
	Common::SaveFileManager *getSavefileManager() override { return nullptr; }
	FilesystemFactory *getFilesystemFactory() override { return nullptr; }
	Common::SeekableReadStream *createConfigReadStream() override { return nullptr; }
	Common::WriteStream *createConfigWriteStream() override { return nullptr; }

private:
	const GraphicsModeInfo _modes[1] = {{nullptr, nullptr, 0}};
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static OverlayOnlySystem sys;
	g_system = &sys;

	Common::MemoryReadStream stream(data, (uint32)size);
	const bool hasHeader = Graphics::checkThumbnailHeader(stream);
	check(stream.pos() == 0);
	check(Graphics::skipThumbnailHeader(stream) == hasHeader);
	if (!hasHeader)
		check(stream.pos() == 0);

	stream.seek(0);
	Graphics::Surface thumb;
	if (Graphics::loadThumbnail(stream, thumb)) {
		check(hasHeader);
		check(thumb.bytesPerPixel == 2 || (!thumb.width && !thumb.height));
		check((size_t)thumb.width * thumb.height * 2 + 14 <= size);
		uint32 sum = 0;
		for (int y = 0; y < thumb.height; ++y)
			for (int x = 0; x < thumb.width; ++x)
				sum += *(const uint16 *)thumb.getBasePtr(x, y);
		(void)sum;
	}
	thumb.free();

	g_system = nullptr;
	return 0;
}
