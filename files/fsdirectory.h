// A directory tree on disk as an archive: its files, down to a chosen depth, are members named by their
// path below the directory (or by their bare names in flat mode), found ignoring case. The tree is read
// once, on first use, into two case-insensitive caches.
#ifndef FILES_FSDIRECTORY_H
#define FILES_FSDIRECTORY_H

#include "core/hashmap.h"
#include "core/str.h"
#include "files/archive.h"
#include "files/fs.h"

namespace Common {

class FSDirectory : public Archive {
public:
	// Depth 1 caches only the directory's own entries; each further level adds one more level of
	// sub-directories. A prefix (stored with a trailing "/") is put in front of every member name.
	FSDirectory(const FSNode &node, int depth = 1, bool flat = false);
	FSDirectory(const String &prefix, const FSNode &node, int depth = 1, bool flat = false);
	FSDirectory(const String &path, int depth = 1, bool flat = false);
	FSDirectory(const String &prefix, const String &path, int depth = 1, bool flat = false);
	~FSDirectory() override;

	// A copy of the directory's node.
	FSNode getFSNode() const { return _node; }

	// A new archive over the cached sub-directory of that name (as cached: its path below this
	// directory, or the bare name in flat mode); null when there is none. Caller owns it.
	FSDirectory *getSubDirectory(const String &prefix, const String &name, int depth = 1, bool flat = false);
	FSDirectory *getSubDirectory(const String &name, int depth = 1, bool flat = false);

	// True when the name is a cached file that still exists.
	bool hasFile(const String &name) override;
	// Appends the files whose cached names (lower case, prefix and path included) match the pattern,
	// which is lower-cased first; returns how many were appended.
	int listMatchingMembers(ArchiveMemberList &list, const String &pattern) override;
	// Appends every cached file (sub-directories are not members); returns how many were appended.
	int listMembers(ArchiveMemberList &list) override;
	// The cached file's node; null, with a warning, when it is gone or is a directory.
	ArchiveMemberPtr getMember(const String &name) override;
	// A stream over the cached file; null when the name is not cached, and null with a warning when
	// the file cannot be opened.
	SeekableReadStream *createReadStreamForMember(const String &name) const override;

private:
	typedef HashMap<String, FSNode, IgnoreCase_Hash, IgnoreCase_EqualTo> NodeCache;

	FSNode _node;
	String _prefix;
	// Built by the first look-up, which is otherwise read-only.
	mutable NodeCache _fileCache;
	mutable NodeCache _subDirCache;
	mutable bool _cached;
	int _depth;
	bool _flat;

	void setPrefix(const String &prefix);
	// Builds both caches on the first call.
	void ensureCached() const;
	// Caches the entries of node, depth levels deep, under names that begin with prefix.
	void cacheDirectoryRecursive(FSNode node, int depth, const String &prefix) const;
	// The node cached under the name; null for an empty or unknown name.
	FSNode *lookupCache(NodeCache &cache, const String &name) const;
};

} // End of namespace Common

#endif
