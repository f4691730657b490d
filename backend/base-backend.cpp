/*
 * Each operation here leans on another layer: events go to one lazily made manager, messages to
 * the GUI's dialogs and configuration streams to the file layer, while the screen fill writes
 * straight into the locked surface.
 */
#include "backend/base-backend.h"

#include <string.h>

#include "backend/events/default-events.h"
#include "backend/events/event-seams.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "graphics/surface.h"

// Outside any backend object: the handheld backend and its bases all hand out this one manager.
static DefaultEventManager *s_defaultEventManager = nullptr;

static const char *const kConfigFileName = ".tavrionrc";

// How long an on-screen message stays, in milliseconds.
static const uint32 kOSDMessageDuration = 1500;

Common::EventManager *BaseBackend::getEventManager() {
	// Only the constructor runs here; the keyboard pack is loaded by the manager's separate init.
	if (!s_defaultEventManager)
		s_defaultEventManager = new DefaultEventManager(this);
	return s_defaultEventManager;
}

void BaseBackend::deleteEventManager() {
	delete s_defaultEventManager;
	// Without this reset, getEventManager would hand out the deleted manager and a second call
	// would delete it twice.
	s_defaultEventManager = nullptr;
}

void BaseBackend::displayMessageOnOSD(const char *msg) {
	Common::MessageDialogSeam *dialogs = Common::getMessageDialogs();
	if (dialogs)
		dialogs->runTimedMessageDialog(msg ? msg : "", kOSDMessageDuration);
}

void BaseBackend::fillScreen(uint32 col) {
	Graphics::Surface *screen = lockScreen();
	// One byte per pixel, so col 0x1FF fills with 0xFF. Height times pitch also covers any padding
	// at the row ends.
	if (screen && screen->pixels)
		memset(screen->pixels, (byte)(col & 0xFF), (size_t)screen->height * screen->pitch);
	unlockScreen();
}

Common::SeekableReadStream *BaseBackend::createConfigReadStream() {
	return Common::openConfigReadStream(Common::FSNode(kConfigFileName));
}

Common::WriteStream *BaseBackend::createConfigWriteStream() {
	// The same relative name as for reading, so saved settings are found again only from the same
	// working directory.
	Common::FSNode file(kConfigFileName);
	return file.createWriteStream();
}
