/*
 * Allocates a new node on each call, for the root, the working directory or a given path.
 */
#include "files/posix-fs-factory.h"

#include <unistd.h>

#include "files/posix-fs.h"

AbstractFSNode *POSIXFilesystemFactory::makeRootFileNode() const {
	return new POSIXFilesystemNode("/");
}

AbstractFSNode *POSIXFilesystemFactory::makeCurrentDirectoryFileNode() const {
	char buf[4096];
	// A working directory whose path with its terminator exceeds 4096 bytes fails here too.
	if (!getcwd(buf, sizeof(buf)))
		return nullptr;
	return new POSIXFilesystemNode(buf);
}

AbstractFSNode *POSIXFilesystemFactory::makeFileNodePath(const Common::String &path) const {
	return new POSIXFilesystemNode(path);
}
