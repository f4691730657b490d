// Trivial bodies for the operations the system interface leaves abstract, for tests that need a system
// object (or a backend) but exercise only a few of its operations: every getter answers 0, false or
// null, every other call does nothing. Derive and override what the test looks at.
#ifndef TEST_SUPPORT_STUB_SYSTEM_H
#define TEST_SUPPORT_STUB_SYSTEM_H

#include "core/system.h"
#include "graphics/pixelformat.h"

namespace TestSupport {

// The platform's part: everything abstract except what the base backend already implements (filling
// the screen, the on-screen message, the event manager and the configuration streams). Base is
// OSystem or a class derived from it.
template <class Base> class StubPlatform : public Base {
public:
	// The base is a template parameter, so its member types are named here for the bodies below.
	using GraphicsModeInfo = OSystem::GraphicsModeInfo;
	using MutexRef = OSystem::MutexRef;

	const GraphicsModeInfo *getSupportedGraphicsModes() const override { return nullptr; }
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
	void updateScreen() override {}
	void setShakePos(int) override {}
	void showOverlay() override {}
	void hideOverlay() override {}
	Graphics::PixelFormat getOverlayFormat() const override { return Graphics::PixelFormat(); }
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
	MutexRef createMutex() override { return nullptr; }
	void lockMutex(MutexRef) override {}
	void unlockMutex(MutexRef) override {}
	void deleteMutex(MutexRef) override {}
	Audio::Mixer *getMixer() override { return nullptr; }
	void quit() override {}
	Common::SaveFileManager *getSavefileManager() override { return nullptr; }
	FilesystemFactory *getFilesystemFactory() override { return nullptr; }
};

// A whole system object with nothing but trivial bodies: every other operation is the base class's.
class StubSystem : public StubPlatform<OSystem> {
public:
	void fillScreen(uint32) override {}
	Common::EventManager *getEventManager() override { return nullptr; }
	void displayMessageOnOSD(const char *) override {}
	Common::SeekableReadStream *createConfigReadStream() override { return nullptr; }
	Common::WriteStream *createConfigWriteStream() override { return nullptr; }
};

// The same with a 320x240 overlay of 16-bit 565 pixels, for code that lays out and draws dialogs.
class OverlayStubSystem : public StubSystem {
public:
	Graphics::PixelFormat getOverlayFormat() const override { return Graphics::createPixelFormat<565>(); }
	int16 getOverlayWidth() override { return 320; }
	int16 getOverlayHeight() override { return 240; }
};

} // namespace TestSupport

#endif
