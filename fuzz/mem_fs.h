// An in-memory file tree for fuzz targets whose parsers walk directories: the tree is built from the
// input, served through a file-system factory, and looked at by path like a real one, without touching
// the disk. Names are used as given, except that "/" and the NUL byte (which no file name can hold)
// become "_", and ".", ".." and "" are dropped.
#ifndef FUZZ_MEM_FS_H
#define FUZZ_MEM_FS_H

#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/abstract-fs.h"
#include "test/support/stub_system.h"

namespace MemFs {

struct Entry {
	std::string name;
	bool dir;
	std::string data;
	int parent;
	std::vector<int> children;
};

// Entry 0 is the root "/".
class Tree {
public:
	Tree() { _entries.push_back(Entry{"", true, "", -1, {}}); }

	// Adds an entry below the directory parent; its index, or -1 when the name is dropped or taken.
	int add(int parent, std::string name, bool dir, const std::string &data = std::string()) {
		for (char &c : name) {
			if (c == '/' || c == 0)
				c = '_';
		}
		if (name.empty() || name == "." || name == ".." || parent < 0 || !_entries[parent].dir ||
		    child(parent, name) >= 0)
			return -1;
		_entries.push_back(Entry{name, dir, dir ? std::string() : data, parent, {}});
		const int index = (int)_entries.size() - 1;
		_entries[parent].children.push_back(index);
		return index;
	}
	const Entry &entry(int index) const { return _entries[index]; }
	int child(int dir, const std::string &name) const {
		for (int c : _entries[dir].children) {
			if (_entries[c].name == name)
				return c;
		}
		return -1;
	}
	std::string path(int index) const {
		if (index == 0)
			return "/";
		const std::string up = path(_entries[index].parent);
		return (up == "/" ? "" : up) + "/" + _entries[index].name;
	}
	// The entry at an absolute or root-relative path; -1 when there is none.
	int find(const std::string &p) const {
		int at = 0;
		size_t pos = 0;
		while (at >= 0 && pos < p.size()) {
			size_t end = p.find('/', pos);
			if (end == std::string::npos)
				end = p.size();
			const std::string part = p.substr(pos, end - pos);
			if (!part.empty() && part != ".")
				at = _entries[at].dir ? child(at, part) : -1;
			pos = end + 1;
		}
		return at;
	}

private:
	std::vector<Entry> _entries;
};

// An entry of the tree, or (index -1) a path where there is none.
class Node : public AbstractFSNode {
public:
	Node(const Tree &tree, int index, const std::string &path) : _tree(tree), _index(index), _path(path) {}

	AbstractFSNode *getChild(const Common::String &name) const override {
		const std::string base = _path == "/" ? "" : _path;
		const int c = _index >= 0 ? _tree.child(_index, name.c_str()) : -1;
		return new Node(_tree, c, base + "/" + name.c_str());
	}
	AbstractFSNode *getParent() const override {
		const int up = _index > 0 ? _tree.entry(_index).parent : 0;
		return new Node(_tree, up, _tree.path(up));
	}
	bool exists() const override { return _index >= 0; }
	bool getChildren(AbstractFSList &list, Common::FSNode::ListMode mode, bool hidden) const override {
		if (!isDirectory())
			return false;
		for (int c : _tree.entry(_index).children) {
			const Entry &e = _tree.entry(c);
			if (!hidden && e.name[0] == '.')
				continue;
			if ((e.dir && !(mode & Common::FSNode::kListModeDirectories)) ||
			    (!e.dir && !(mode & Common::FSNode::kListModeFiles)))
				continue;
			list.push_back(new Node(_tree, c, _tree.path(c)));
		}
		return true;
	}
	Common::String getName() const override {
		const Common::String path(_path.c_str());
		return lastPathComponent(path, '/');
	}
	Common::String getPath() const override { return _path.c_str(); }
	bool isDirectory() const override { return _index >= 0 && _tree.entry(_index).dir; }
	bool isReadable() const override { return _index >= 0; }
	bool isWritable() const override { return false; }
	Common::SeekableReadStream *createReadStream() override {
		if (_index < 0 || _tree.entry(_index).dir)
			return nullptr;
		const std::string &d = _tree.entry(_index).data;
		return new Common::MemoryReadStream((const byte *)d.data(), (uint32)d.size());
	}
	Common::WriteStream *createWriteStream() override { return nullptr; }

private:
	const Tree &_tree;
	int _index;
	std::string _path;
};

class Factory : public FilesystemFactory {
public:
	explicit Factory(const Tree &tree) : _tree(tree) {}
	AbstractFSNode *makeCurrentDirectoryFileNode() const override { return new Node(_tree, 0, "/"); }
	AbstractFSNode *makeRootFileNode() const override { return new Node(_tree, 0, "/"); }
	AbstractFSNode *makeFileNodePath(const Common::String &path) const override {
		const std::string p = path.c_str();
		const std::string absolute = p.empty() || p[0] != '/' ? "/" + p : p;
		const int index = _tree.find(absolute);
		return new Node(_tree, index, index >= 0 ? _tree.path(index) : absolute);
	}

private:
	const Tree &_tree;
};

// A system object that has nothing but the tree's file system.
class System : public TestSupport::StubSystem {
public:
	explicit System(const Tree &tree) : _factory(tree) {}
	FilesystemFactory *getFilesystemFactory() override { return &_factory; }

private:
	Factory _factory;
};

// Reads entries from the input into the tree, below the directories made so far:
//   1  bit 0: a directory; the other bits choose the parent among the directories made so far
//   1  name length n, then n bytes of name
//   2  data length m (big-endian, files only), then m bytes of data
// Returns where the entries end.
inline size_t readTree(Tree &tree, const uint8_t *data, size_t size, size_t pos, size_t maxEntries) {
	std::vector<int> dirs(1, 0);
	for (size_t n = 0; n < maxEntries && pos + 2 <= size; ++n) {
		const bool dir = data[pos] & 1;
		const int parent = dirs[(data[pos] >> 1) % dirs.size()];
		const size_t nameLen = data[pos + 1];
		pos += 2;
		if (pos + nameLen > size)
			break;
		const std::string name((const char *)data + pos, nameLen);
		pos += nameLen;
		std::string content;
		if (!dir) {
			if (pos + 2 > size)
				break;
			const size_t len = ((size_t)data[pos] << 8) | data[pos + 1];
			pos += 2;
			if (pos + len > size)
				break;
			content.assign((const char *)data + pos, len);
			pos += len;
		}
		const int index = tree.add(parent, name, dir, content);
		if (dir && index >= 0)
			dirs.push_back(index);
	}
	return pos;
}

} // namespace MemFs

#endif
