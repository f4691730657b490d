// The common base of the concrete backends: the system operations that need nothing of the platform
// (filling the game screen, the on-screen message, the configuration file in the working directory)
// and the creation of the one event manager, which polls the backend as its event source.
#ifndef BACKEND_BASE_BACKEND_H
#define BACKEND_BASE_BACKEND_H

#include "core/events.h"
#include "core/system.h"

class BaseBackend : public OSystem, public Common::EventSource {
public:
	// The process-wide default event manager, made on the first call from any backend with that
	// backend as its event source; every later call returns the same one, which lives until
	// deleteEventManager.
	Common::EventManager *getEventManager() override;
	// Deletes the process-wide event manager (the backend's shut-down does this once the event recorder
	// is gone); the next getEventManager makes a new one.
	static void deleteEventManager();

	// Shows msg in a message box that closes itself after 1.5 seconds and returns when it has closed;
	// shows nothing while there is no GUI to show it.
	void displayMessageOnOSD(const char *msg) override;

	// Fills the game screen with the palette index in the low byte of col, through lockScreen; a lock
	// that yields no pixels leaves the screen as it is.
	void fillScreen(uint32 col) override;

	// ".tavrionrc" in the working directory opened for reading; null when there is none, a stream that
	// fails at once when it exists but cannot be read (Common::openConfigReadStream).
	Common::SeekableReadStream *createConfigReadStream() override;
	// ".tavrionrc" in the working directory, created or replaced; null when it cannot be opened.
	Common::WriteStream *createConfigWriteStream() override;
};

#endif
