// The file-system node of POSIX hosts: paths examined with stat and access, directories read with
// opendir and readdir, files opened as C stdio streams. Paths are kept normalised; "~/" means $HOME.
#ifndef FILES_POSIX_FS_H
#define FILES_POSIX_FS_H

#include "core/str.h"
#include "files/abstract-fs.h"

class POSIXFilesystemNode : public AbstractFSNode {
public:
	// The node for the path, which need not exist. A path beginning "~/" is taken below $HOME (the
	// empty path when $HOME is unset or longer than 4095 characters); the path is then normalised.
	explicit POSIXFilesystemNode(const Common::String &path);
	POSIXFilesystemNode(const POSIXFilesystemNode &node)
	    : AbstractFSNode(), _displayName(node._displayName), _path(node._path),
	      _isDirectory(node._isDirectory), _isValid(node._isValid) {}

	AbstractFSNode *getChild(const Common::String &n) const override;
	AbstractFSNode *getParent() const override;

	// access(F_OK) now.
	bool exists() const override;
	// Skips "." and every name beginning "..", and dot files unless hidden; FIFOs, sockets and
	// devices are not listed (a symbolic link to one lists as a file, a link to a directory as a
	// directory). False when the directory cannot be opened.
	bool getChildren(AbstractFSList &list, Common::FSNode::ListMode mode, bool hidden) const override;
	Common::String getDisplayName() const override { return _displayName; }
	Common::String getName() const override { return _displayName; }
	Common::String getPath() const override { return _path; }
	// Whether stat saw a directory when the node was made (or listed).
	bool isDirectory() const override { return _isDirectory; }
	// access(R_OK) now.
	bool isReadable() const override;
	// access(W_OK) now.
	bool isWritable() const override;
	// A stream reading the file; null when it cannot be opened or is not a file one can read
	// without blocking (a directory, FIFO or socket).
	Common::SeekableReadStream *createReadStream() override;
	// A stream writing the file, created or truncated; null when it cannot be opened or is a
	// directory, FIFO or socket.
	Common::WriteStream *createWriteStream() override;
	// stat now: the device and the inode number.
	bool getIdentity(Common::FSNodeIdentity &id) const override;

protected:
	// A new node of this class for the path.
	virtual AbstractFSNode *makeNode(const Common::String &path) const;
	// Examines the path with stat: valid when it succeeds, a directory when it names one.
	virtual void setFlags();
	// The path of the entry name of this directory.
	Common::String childPath(const char *name) const;

	Common::String _displayName;
	Common::String _path;
	bool _isDirectory;
	bool _isValid;
};

#endif
