// The save-file manager of POSIX systems: saves default to ".tavrion" in the user's home directory,
// and a missing save directory is created (one level) on first use.
#ifndef FILES_POSIX_SAVES_H
#define FILES_POSIX_SAVES_H

#include "files/default-saves.h"

class POSIXSaveFileManager : public DefaultSaveFileManager {
public:
	// Registers $HOME/.tavrion as the default of "savepath" when HOME is set, not empty and at most
	// 255 characters long; otherwise no default (saves go to the working directory).
	POSIXSaveFileManager();

	// Clears the error state; creates the directory when it is missing; then sets the error state
	// when the directory still cannot be used: 6 for refused permission or a read-only file system, 7
	// for a missing component or a path that is not a directory, 13 for a name too long, a loop of
	// symbolic links or too many links.
	void checkPath(const Common::FSNode &dir) override;
};

#endif
