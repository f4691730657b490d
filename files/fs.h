// Files and directories of the host's disk as small values: an FSNode shares one backend node (made by
// the system object's file-system factory) with its copies, so nodes are cheap to copy, list and sort.
#ifndef FILES_FS_H
#define FILES_FS_H

#include "core/array.h"
#include "core/ptr.h"
#include "core/str.h"
#include "core/types.h"
#include "files/archive.h"

class AbstractFSNode;

namespace Common {

class SeekableReadStream;
class WriteStream;
class FSList;

// What tells files and directories apart whatever path reached them: two nodes with equal identities
// are the same entry (on POSIX hosts the device and the file serial number).
struct FSNodeIdentity {
	uint64 device;
	uint64 file;

	bool operator==(const FSNodeIdentity &x) const { return device == x.device && file == x.file; }
};

// A file or directory; invalid (no backend node) when default-made, the child of a non-directory, or
// made from a path while no system object or file-system factory could make one.
class FSNode : public ArchiveMember {
public:
	// The kinds of entries a listing returns; any other value lists everything.
	enum ListMode { kListModeFiles = 1, kListModeDirectories = 2, kListModeAll = 3 };

	// An invalid node.
	FSNode();
	// The node for the path; "" and "." give the working directory. "~/" at the start means $HOME.
	explicit FSNode(const String &path);
	// Takes ownership of the backend node; null gives an invalid node.
	explicit FSNode(AbstractFSNode *realNode);
	~FSNode() override;

	// The entry called name in this directory (it need not exist); invalid unless this is a directory.
	FSNode getChild(const String &name) const;
	// Replaces list with the entries that fit the mode (hidden: include dot files); false, leaving list
	// untouched, when this is not a directory or cannot be read.
	bool getChildren(FSList &list, ListMode mode = kListModeDirectories, bool hidden = false) const;
	// The directory holding this entry; a copy of this node at the root or for a single relative name.
	FSNode getParent() const;

	// The full path; "" for an invalid node.
	String getPath() const;
	// The last component of the path ("" for the root); "" for an invalid node.
	String getName() const override;
	// The name to show to the user; "" for an invalid node.
	String getDisplayName() const override;

	// True when the entry exists now; false for an invalid node.
	bool exists() const;
	// True when the entry was a directory when the node was made; false for an invalid node.
	bool isDirectory() const;
	// True when the entry may be read now; false for an invalid node.
	bool isReadable() const;
	// True when the entry may be written now; false for an invalid node.
	bool isWritable() const;
	// Fills id with the identity of the entry as it is now (symbolic links followed); false, leaving id
	// untouched, for an invalid node, a missing entry or a file system that cannot tell.
	bool getIdentity(FSNodeIdentity &id) const;

	// A new stream over the file; null (with a warning) for a missing entry or a directory, and
	// null when it cannot be opened. Caller owns it.
	SeekableReadStream *createReadStream() const override;
	// A new stream writing the file, created or truncated; null (with a warning) for a directory, and
	// null when it cannot be opened. Caller owns it; deleting it closes the file.
	WriteStream *createWriteStream() const;

	// Directories before files, then by display name ignoring case.
	bool operator<(const FSNode &node) const;

private:
	SharedPtr<AbstractFSNode> _realNode;
};

// A list of nodes, as a listing returns them.
class FSList : public Array<FSNode> {
public:
	FSList() {}
	~FSList() {}
};

} // End of namespace Common

#endif
