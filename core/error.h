// The result codes of engine start-up and of save-file operations. The numbers cross the interface to
// the engine plug-ins, so they are fixed and must never be renumbered.
#ifndef CORE_ERROR_H
#define CORE_ERROR_H

namespace Common {

enum Error {
	kErrorNone = 0,             // no error
	kErrorInvalidGamePath = 1,  // the game path is not an existing directory
	kErrorGameDataNotFound = 2, // no game data was found
	kErrorPermissionDenied = 6, // search or write permission refused, or a read-only file system
	kErrorPathMissing = 7,      // the path or a component of it does not exist or is no directory
	kErrorNotADirectory = 8,    // the save path is not a directory
	kErrorUnknown = 13          // any other failure
};

} // End of namespace Common

#endif
