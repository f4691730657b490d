#include "files/default-saves.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "files/config-manager.h"
#include "files/fsdirectory.h"
#include "files/gzip-stream.h"

namespace {

// A save name names one file inside the save directory and nothing else: no separator that could
// lead elsewhere, no NUL byte that would cut the path short, no name of the directory itself or its
// parent.
bool isValidSaveName(const Common::String &name) {
	if (name.empty() || name == "." || name == "..")
		return false;
	return memchr(name.c_str(), '/', name.size()) == nullptr &&
	       memchr(name.c_str(), 0, name.size()) == nullptr;
}

} // namespace

DefaultSaveFileManager::DefaultSaveFileManager() {}

DefaultSaveFileManager::DefaultSaveFileManager(const Common::String &defaultSavepath) {
	Common::ConfigManager::instance().registerDefault("savepath", defaultSavepath);
}

void DefaultSaveFileManager::checkPath(const Common::FSNode &dir) {
	clearError();
	if (!dir.exists())
		setError(Common::kErrorPathMissing, "The savepath '" + dir.getPath() + "' does not exist");
	else if (!dir.isDirectory())
		setError(Common::kErrorNotADirectory, "The savepath '" + dir.getPath() + "' is not a directory");
}

Common::String DefaultSaveFileManager::getSavePath() const {
	Common::ConfigManager &config = Common::ConfigManager::instance();
	Common::String path = config.get("savepath");
	if (path == "None") {
		// "None" is an old way of saying "no save path": drop it for good and take what is left.
		config.removeKey("savepath", config.getActiveDomainName());
		config.flushToDisk();
		path = config.get("savepath");
	}
	return path;
}

bool DefaultSaveFileManager::checkSaveDirectory(Common::FSNode &dir) {
	const Common::String path = getSavePath();
	dir = Common::FSNode(path);
	checkPath(dir);
	if (getError() != Common::kErrorNone)
		return false;
	// The check may have just created the directory, which the node, made before, does not know.
	if (!dir.isDirectory())
		dir = Common::FSNode(path);
	return true;
}

bool DefaultSaveFileManager::locateSave(const Common::String &filename, Common::FSNode &file) {
	if (!isValidSaveName(filename)) {
		setError(Common::kErrorUnknown, "Invalid savefile name: '" + filename + "'");
		return false;
	}
	Common::FSNode dir;
	if (!checkSaveDirectory(dir))
		return false;
	file = dir.getChild(filename);
	return true;
}

Common::WriteStream *DefaultSaveFileManager::openForSaving(const Common::String &filename) {
	Common::FSNode file;
	if (!locateSave(filename, file))
		return nullptr;
	return Common::wrapCompressedWriteStream(file.createWriteStream());
}

Common::SeekableReadStream *DefaultSaveFileManager::openForLoading(const Common::String &filename) {
	Common::FSNode file;
	if (!locateSave(filename, file) || !file.exists())
		return nullptr;
	return Common::wrapCompressedReadStream(file.createReadStream());
}

bool DefaultSaveFileManager::removeSavefile(const Common::String &filename) {
	Common::FSNode file;
	if (!locateSave(filename, file))
		return false;

	if (remove(file.getPath().c_str()) == 0)
		return true;
	const int cause = errno;
	if (cause == EACCES)
		setError(Common::kErrorPermissionDenied, "Search or write permission denied: " + file.getName());
	else if (cause == ENOENT)
		setError(Common::kErrorPathMissing,
		         "removeSavefile: '" + filename + "' does not exist or path is invalid");
	return false;
}

Common::Array<Common::String> DefaultSaveFileManager::listSavefiles(const Common::String &pattern) {
	Common::Array<Common::String> results;
	Common::FSNode dir;
	if (!checkSaveDirectory(dir))
		return results;

	Common::FSDirectory saveDir(dir, 1, false);
	Common::ArchiveMemberList members;
	saveDir.listMatchingMembers(members, pattern);
	for (Common::ArchiveMemberList::const_iterator it = members.begin(); it != members.end(); ++it)
		results.push_back((*it)->getName());
	return results;
}
