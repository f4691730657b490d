/*
 * A directory tree is presented as an archive whose members are looked up by name. The first
 * lookup or listing scans the tree to the given depth and fills two maps, one of files and one of
 * sub-directories, which later calls reuse. Keys are lower-case paths that start with the prefix;
 * in flat mode they are the prefix and the bare name. A sub-directory is handed out as a new
 * FSDirectory, which does its own scan.
 */
#include "files/fsdirectory.h"

#include "core/stream.h"
#include "core/textconsole.h"

namespace Common {

FSDirectory::FSDirectory(const FSNode &node, int depth, bool flat)
    : _node(node), _cached(false), _depth(depth), _flat(flat) {}

FSDirectory::FSDirectory(const String &prefix, const FSNode &node, int depth, bool flat)
    : _node(node), _cached(false), _depth(depth), _flat(flat) {
	setPrefix(prefix);
}

FSDirectory::FSDirectory(const String &path, int depth, bool flat)
    : _node(path), _cached(false), _depth(depth), _flat(flat) {}

FSDirectory::FSDirectory(const String &prefix, const String &path, int depth, bool flat)
    : _node(path), _cached(false), _depth(depth), _flat(flat) {
	setPrefix(prefix);
}

FSDirectory::~FSDirectory() {}

void FSDirectory::setPrefix(const String &prefix) {
	_prefix = prefix;
	// "data" becomes "data/", so the file "a.txt" gets the key "data/a.txt" and not "dataa.txt".
	// An empty prefix gets no slash, which would otherwise begin every key.
	if (!_prefix.empty() && _prefix.lastChar() != '/')
		_prefix += '/';
}

FSNode *FSDirectory::lookupCache(NodeCache &cache, const String &name) const {
	if (name.empty())
		return nullptr;

	// Without the scan the maps would still be empty and every name would seem missing.
	ensureCached();

	NodeCache::iterator it = cache.find(name);
	if (it == cache.end())
		return nullptr;
	// This points at the map's own entry, not at a copy; getMember() copies the node before
	// handing it out.
	return &it->_value;
}

bool FSDirectory::hasFile(const String &name) {
	if (name.empty() || !_node.isDirectory())
		return false;

	FSNode *node = lookupCache(_fileCache, name);
	// The map can be older than the disk, so the node is asked again: a file deleted since the
	// scan is not reported.
	return node && node->exists();
}

ArchiveMemberPtr FSDirectory::getMember(const String &name) {
	if (name.empty() || !_node.isDirectory())
		return ArchiveMemberPtr();

	FSNode *node = lookupCache(_fileCache, name);
	if (!node || !node->exists()) {
		warning("FSDirectory::getMember: FSNode does not exist");
		return ArchiveMemberPtr();
	} else if (node->isDirectory()) {
		warning("FSDirectory::getMember: FSNode is a directory");
		return ArchiveMemberPtr();
	}

	return ArchiveMemberPtr(new FSNode(*node));
}

SeekableReadStream *FSDirectory::createReadStreamForMember(const String &name) const {
	if (name.empty() || !_node.isDirectory())
		return nullptr;

	FSNode *node = lookupCache(_fileCache, name);
	if (!node)
		return nullptr;
	SeekableReadStream *stream = node->createReadStream();
	if (!stream)
		warning("FSDirectory::createReadStreamForMember: Can't create stream for file '%s'", name.c_str());

	return stream;
}

FSDirectory *FSDirectory::getSubDirectory(const String &name, int depth, bool flat) {
	return getSubDirectory(String(), name, depth, flat);
}

FSDirectory *FSDirectory::getSubDirectory(const String &prefix, const String &name, int depth, bool flat) {
	if (name.empty() || !_node.isDirectory())
		return nullptr;

	FSNode *node = lookupCache(_subDirCache, name);
	if (!node)
		return nullptr;

	// The new directory uses only the prefix given here and does not inherit this one's. The
	// caller owns it.
	return new FSDirectory(prefix, *node, depth, flat);
}

void FSDirectory::cacheDirectoryRecursive(FSNode node, int depth, const String &prefix) const {
	// With depth 1 only the directory's own entries are recorded: its sub-directories enter the
	// map, but the call for their contents gets depth 0 and returns here.
	if (depth <= 0)
		return;

	FSList list;
	// The result is not checked: a directory that cannot be read leaves the list empty and adds
	// nothing. Hidden entries are left out.
	node.getChildren(list, FSNode::kListModeAll, false);

	for (FSList::iterator it = list.begin(); it != list.end(); ++it) {
		String name = prefix + it->getName();

		// Keys are lower case; the caches ignore case anyway, so a second spelling of a name clashes.
		String lowercaseName = name;
		lowercaseName.toLowercase();

		if (it->isDirectory()) {
			// Outside flat mode a clashing sub-directory is dropped with everything below it. In
			// flat mode "a/snd" and "b/snd" share the key "snd": both are scanned for files, and
			// the later one replaces the earlier in the map.
			if (!_flat && _subDirCache.contains(lowercaseName)) {
				warning("FSDirectory::cacheDirectory: name clash when building cache, ignoring sub-directory "
				        "'%s'",
				        name.c_str());
			} else {
				if (_subDirCache.contains(lowercaseName)) {
					warning(
					    "FSDirectory::cacheDirectory: name clash when building subDirCache with subdirectory "
					    "'%s'",
					    name.c_str());
				}
				// For "Sound" under the prefix "data/", the entries below get "data/sound/", or
				// just "data/" in flat mode.
				cacheDirectoryRecursive(*it, depth - 1, _flat ? prefix : lowercaseName + "/");
				_subDirCache[lowercaseName] = *it;
			}
		} else {
			// The first file under a key wins. Sub-directories are scanned as they come up, so in
			// flat mode a deeper file can win over one listed later at a higher level.
			if (_fileCache.contains(lowercaseName)) {
				warning("FSDirectory::cacheDirectory: name clash when building cache, ignoring file '%s'",
				        name.c_str());
			} else {
				_fileCache[lowercaseName] = *it;
			}
		}
	}
}

void FSDirectory::ensureCached() const {
	// The tree is scanned once per object; files added to the disk afterwards do not appear in the
	// maps.
	if (_cached)
		return;
	cacheDirectoryRecursive(_node, _depth, _prefix);
	_cached = true;
}

int FSDirectory::listMatchingMembers(ArchiveMemberList &list, const String &pattern) {
	if (!_node.isDirectory())
		return 0;

	ensureCached();

	// The keys are lower case, so the pattern must be too. It is matched against the key, prefix
	// included, not against the bare file name.
	String lowercasePattern(pattern);
	lowercasePattern.toLowercase();

	int matches = 0;
	for (NodeCache::iterator it = _fileCache.begin(); it != _fileCache.end(); ++it) {
		if (it->_key.matchString(lowercasePattern, false, true)) {
			list.push_back(ArchiveMemberPtr(new FSNode(it->_value)));
			matches++;
		}
	}
	return matches;
}

int FSDirectory::listMembers(ArchiveMemberList &list) {
	if (!_node.isDirectory())
		return 0;

	ensureCached();

	int files = 0;
	for (NodeCache::iterator it = _fileCache.begin(); it != _fileCache.end(); ++it) {
		// Members are added to what the list already holds. Unlike getMember(), this does not ask
		// whether the file still exists, so one deleted since the scan is still listed and
		// counted.
		list.push_back(ArchiveMemberPtr(new FSNode(it->_value)));
		++files;
	}
	return files;
}

} // End of namespace Common
