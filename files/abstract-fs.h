// The backend side of the file system: one node class per kind of file system does the real work behind
// Common::FSNode, and a factory that the system object hands out makes its nodes. The slot order of both
// interfaces is shared with the engine plug-ins.
#ifndef FILES_ABSTRACT_FS_H
#define FILES_ABSTRACT_FS_H

#include "core/array.h"
#include "core/str.h"
#include "files/fs.h"

class AbstractFSNode;

// Backend nodes handed out by a listing; whoever receives them owns them.
typedef Common::Array<AbstractFSNode *> AbstractFSList;

// One file or directory of a backend file system.
class AbstractFSNode {
public:
	// A new node for the entry called name inside this directory; it need not exist. Caller owns it.
	virtual AbstractFSNode *getChild(const Common::String &name) const = 0;
	// A new node for the directory holding this one; null when there is none (root, single component).
	virtual AbstractFSNode *getParent() const = 0;

	virtual ~AbstractFSNode() {}

	// True when the entry exists now.
	virtual bool exists() const = 0;
	// Appends new nodes for the entries of this directory that fit the mode (hidden: include names that
	// begin with a dot); false, appending nothing, when the directory cannot be read.
	virtual bool getChildren(AbstractFSList &list, Common::FSNode::ListMode mode, bool hidden) const = 0;
	// The name to show to the user; the plain name by default.
	virtual Common::String getDisplayName() const { return getName(); }
	// The last component of the path.
	virtual Common::String getName() const = 0;
	// The whole path.
	virtual Common::String getPath() const = 0;
	// True when the entry is a directory (as examined when the node was made).
	virtual bool isDirectory() const = 0;
	// True when the entry may be read now.
	virtual bool isReadable() const = 0;
	// True when the entry may be written now.
	virtual bool isWritable() const = 0;
	// A new stream reading the file; null when it cannot be opened. Caller owns it.
	virtual Common::SeekableReadStream *createReadStream() = 0;
	// A new stream writing the file (created or truncated); null when it cannot be opened. Caller owns it.
	virtual Common::WriteStream *createWriteStream() = 0;
	// The identity of the entry now, links followed; false when it cannot be examined or the file
	// system has none (the default).
	virtual bool getIdentity(Common::FSNodeIdentity &id) const {
		(void)id;
		return false;
	}

	// Points into path at its last component; the last character is never taken for a separator, so a
	// trailing separator stays with the component ("/usr/share/" gives "share/"). "" for an empty path.
	static const char *lastPathComponent(const Common::String &path, const char sep) {
		if (path.empty())
			return "";
		const char *start = path.c_str();
		// Index one past the separator found scanning back from the second-to-last character.
		int32 i = (int32)path.size() - 1;
		while (i > 0 && start[i - 1] != sep)
			--i;
		return start + i;
	}
};

// Makes the nodes of one backend file system; every result is owned by the caller.
class FilesystemFactory {
public:
	virtual ~FilesystemFactory() {}

	// A node for the working directory; null when it cannot be determined.
	virtual AbstractFSNode *makeCurrentDirectoryFileNode() const = 0;
	// A node for the path, which need not exist.
	virtual AbstractFSNode *makeFileNodePath(const Common::String &path) const = 0;
	// A node for the root directory.
	virtual AbstractFSNode *makeRootFileNode() const = 0;
};

#endif
