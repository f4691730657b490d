#include "files/posix-fs.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/stdiostream.h"

// Longest $HOME that "~/" is expanded with.
static const uint32 kMaxHomeLength = 4095;

POSIXFilesystemNode::POSIXFilesystemNode(const Common::String &p) : _isDirectory(false), _isValid(false) {
	if (p.size() >= 2 && p[0] == '~' && p[1] == '/') {
		const char *home = getenv("HOME");
		if (home && strlen(home) <= kMaxHomeLength) {
			_path = home;
			// The tilde is replaced; the separator after it stays.
			_path += p.c_str() + 1;
		}
	} else {
		_path = p;
	}

	_path = Common::normalizePath(_path, '/');
	_displayName = Common::lastPathComponent(_path, '/');

	setFlags();
}

void POSIXFilesystemNode::setFlags() {
	struct stat st;
	_isValid = (0 == stat(_path.c_str(), &st));
	_isDirectory = _isValid ? S_ISDIR(st.st_mode) : false;
}

AbstractFSNode *POSIXFilesystemNode::makeNode(const Common::String &path) const {
	return new POSIXFilesystemNode(path);
}

bool POSIXFilesystemNode::exists() const {
	return access(_path.c_str(), F_OK) == 0;
}

bool POSIXFilesystemNode::isReadable() const {
	return access(_path.c_str(), R_OK) == 0;
}

bool POSIXFilesystemNode::isWritable() const {
	return access(_path.c_str(), W_OK) == 0;
}

Common::String POSIXFilesystemNode::childPath(const char *name) const {
	// Built in a buffer of its own sized for the result: a copy of this path would share its buffer,
	// and unsharing takes twice the shared capacity, so capacities would double with every level of a
	// deep tree (a 32-bit address space runs out some twenty levels down).
	Common::String path;
	path.ensureCapacity(_path.size() + 1 + strlen(name), false);
	path += _path;
	if (_path.lastChar() != '/')
		path += '/';
	path += name;
	return path;
}

AbstractFSNode *POSIXFilesystemNode::getChild(const Common::String &n) const {
	return makeNode(childPath(n.c_str()));
}

AbstractFSNode *POSIXFilesystemNode::getParent() const {
	if (_path == "/")
		return nullptr;

	const char *start = _path.c_str();
	const char *end = start + _path.size();
	while (end > start && *(end - 1) != '/')
		--end;
	if (end == start)
		return nullptr; // a single relative component (or the empty path) has no parent

	// Up to and including the separator; normalisation drops it again ("/x" gives "/").
	return makeNode(Common::String(start, end));
}

bool POSIXFilesystemNode::getChildren(AbstractFSList &myList, Common::FSNode::ListMode mode,
                                      bool hidden) const {
	DIR *dirp = opendir(_path.c_str());
	if (!dirp)
		return false;

	struct dirent *dp;
	while ((dp = readdir(dirp)) != nullptr) {
		const char *name = dp->d_name;

		// Dot files only on request; ".", ".." and anything else beginning with two dots never.
		if (name[0] == '.' && !hidden)
			continue;
		if (name[0] == '.' && (name[1] == 0 || name[1] == '.'))
			continue;

		POSIXFilesystemNode entry(*this);
		entry._displayName = name;
		entry._path = childPath(name);

		// The directory entry usually knows its type, which saves a stat per entry.
		unsigned char type = DT_UNKNOWN;
#ifdef _DIRENT_HAVE_D_TYPE
		type = dp->d_type;
#endif
		if (type != DT_UNKNOWN) {
			entry._isValid = (type == DT_DIR || type == DT_REG || type == DT_LNK);
			if (type == DT_LNK) {
				// A link to a directory lists as a directory, a dangling one as a file.
				struct stat st;
				entry._isDirectory = (stat(entry._path.c_str(), &st) == 0) && S_ISDIR(st.st_mode);
			} else {
				entry._isDirectory = (type == DT_DIR);
			}
		} else {
			// Untyped entries are examined with stat; as for typed ones, FIFOs, sockets and devices
			// are left out.
			struct stat st;
			entry._isValid =
			    (stat(entry._path.c_str(), &st) == 0) && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
			entry._isDirectory = entry._isValid && S_ISDIR(st.st_mode);
		}

		if (!entry._isValid)
			continue;

		if (mode == Common::FSNode::kListModeFiles && entry._isDirectory)
			continue;
		if (mode == Common::FSNode::kListModeDirectories && !entry._isDirectory)
			continue;

		myList.push_back(new POSIXFilesystemNode(entry));
	}
	closedir(dirp);

	return true;
}

Common::SeekableReadStream *POSIXFilesystemNode::createReadStream() {
	return StdioStream::makeFromPath(getPath(), false);
}

Common::WriteStream *POSIXFilesystemNode::createWriteStream() {
	return StdioStream::makeFromPath(getPath(), true);
}

bool POSIXFilesystemNode::getIdentity(Common::FSNodeIdentity &id) const {
	struct stat st;
	if (stat(_path.c_str(), &st) != 0)
		return false;
	id.device = (uint64)st.st_dev;
	id.file = (uint64)st.st_ino;
	return true;
}
