// Makes POSIX file-system nodes; the backend keeps one for the run and hands it out through
// OSystem::getFilesystemFactory.
#ifndef FILES_POSIX_FS_FACTORY_H
#define FILES_POSIX_FS_FACTORY_H

#include "files/abstract-fs.h"

class POSIXFilesystemFactory : public FilesystemFactory {
public:
	// A node for the working directory; null when getcwd fails.
	AbstractFSNode *makeCurrentDirectoryFileNode() const override;
	// A node for the path (see POSIXFilesystemNode for "~/" and normalisation).
	AbstractFSNode *makeFileNodePath(const Common::String &path) const override;
	// A node for "/".
	AbstractFSNode *makeRootFileNode() const override;
};

#endif
