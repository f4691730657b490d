/*
 * Registers a default save directory below HOME and checks that a given save directory exists,
 * creating it when it is absent. The result is left in the manager's error state: checkPath clears
 * it, stat decides, mkdir runs only after ENOENT, and the causes that both calls share go through
 * one helper.
 */
#include "files/posix-saves.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "core/textconsole.h"
#include "files/config-manager.h"

namespace {

// Longest HOME that the default save path is made from.
const size_t kMaxHomeLength = 255;

// Sets on the manager the error of a failed stat or mkdir of path for the causes both share; any other
// cause is left unreported.
void setSharedPathError(Common::SaveFileManager &manager, int cause, const Common::String &path) {
	switch (cause) {
		case EACCES:
			manager.setError(Common::kErrorPermissionDenied, "Search or write permission denied: " + path);
			break;
		case ENOTDIR:
			manager.setError(Common::kErrorPathMissing,
			                 "A component of the path prefix is not a directory: " + path);
			break;
		case ENAMETOOLONG:
			manager.setError(Common::kErrorUnknown, "The path name is too long: " + path);
			break;
		case ELOOP:
			manager.setError(Common::kErrorUnknown,
			                 "Too many symbolic links encountered while traversing the path: " + path);
			break;
		default:
			break;
	}
}

} // namespace

POSIXSaveFileManager::POSIXSaveFileManager() {
	const char *home = getenv("HOME");
	// When HOME is unset, empty or longer than 255 characters, no default is registered here.
	if (home && *home && strlen(home) <= kMaxHomeLength)
		Common::ConfigManager::instance().registerDefault("savepath", Common::String(home) + "/.tavrion");
}

void POSIXSaveFileManager::checkPath(const Common::FSNode &dir) {
	const Common::String path = dir.getPath();
	// Cleared first, so that an error from an earlier check does not outlast a successful one.
	clearError();

	struct stat sb;
	// stat follows symbolic links, so a link to a directory is accepted.
	if (stat(path.c_str(), &sb) == 0) {
		if (!S_ISDIR(sb.st_mode))
			setError(Common::kErrorPathMissing, "The given savepath is not a directory: " + path);
		return;
	}

	switch (errno) {
		case ENOENT: {
			// Creates only the last component: with "/a" absent, "/a/b" fails with ENOENT again,
			// handled below. The umask may narrow 0755.
			if (mkdir(path.c_str(), 0755) == 0)
				return;
			// Kept because warning may change errno, which perror reads afterwards.
			const int cause = errno;
			warning("mkdir for '%s' failed", path.c_str());
			errno = cause;
			perror("mkdir");

			switch (cause) {
				case ENOENT:
					setError(Common::kErrorPathMissing,
					         "A component of the path does not exist, or the path is an empty string: " +
					             path);
					break;
				case EROFS:
					setError(Common::kErrorPermissionDenied,
					         "The parent directory resides on a read-only file system:" + path);
					break;
				case EMLINK:
					setError(Common::kErrorUnknown,
					         "The link count of the parent directory would exceed {LINK_MAX}: " + path);
					break;
				default:
					setSharedPathError(*this, cause, path);
					break;
			}
			break;
		}
		default:
			setSharedPathError(*this, errno, path);
			break;
	}
}
