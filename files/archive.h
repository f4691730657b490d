// Named collections of readable members, and the prioritised search set through which every game file
// is opened by name. The one global set is the SearchManager singleton; directories on disk join it as
// FSDirectory archives (files/fsdirectory.h), ZIP files and the other formats as their own archives.
#ifndef FILES_ARCHIVE_H
#define FILES_ARCHIVE_H

#include "core/list.h"
#include "core/ptr.h"
#include "core/singleton.h"
#include "core/str.h"
#include "core/types.h"

namespace Common {

class FSNode;
class SeekableReadStream;

// A named thing that can be opened for reading: a file on disk or an entry of an archive.
class ArchiveMember {
public:
	virtual ~ArchiveMember() {}
	// A new stream over the member's contents; null when it cannot be opened. Caller owns it.
	virtual SeekableReadStream *createReadStream() const = 0;
	// The member's name.
	virtual String getName() const = 0;
	// The name to show to the user; the plain name by default.
	virtual String getDisplayName() const { return getName(); }
};

typedef SharedPtr<ArchiveMember> ArchiveMemberPtr;
// The listing operations append to such a list and return how many members they appended.
typedef List<ArchiveMemberPtr> ArchiveMemberList;

// A collection of readable members found by name.
class Archive {
public:
	virtual ~Archive() {}

	// True when a member of that name exists.
	virtual bool hasFile(const String &name) = 0;
	// Appends the members whose names match the wildcard pattern (ignoring case, '*' and '?' not
	// crossing '/'); returns how many were appended.
	virtual int listMatchingMembers(ArchiveMemberList &list, const String &pattern);
	// Appends every member; returns how many were appended.
	virtual int listMembers(ArchiveMemberList &list) = 0;
	// The member of that name; null when there is none.
	virtual ArchiveMemberPtr getMember(const String &name) = 0;
	// A new stream over the member of that name; null when there is none or it cannot be read.
	virtual SeekableReadStream *createReadStreamForMember(const String &name) const = 0;
};

// A member that is only a name in its archive; opening it asks the archive, which must outlive it.
class GenericArchiveMember : public ArchiveMember {
public:
	GenericArchiveMember(const String &name, Archive *parent) : _parent(parent), _name(name) {}

	// The parent's stream for this name; null when the parent cannot open it.
	SeekableReadStream *createReadStream() const override;
	String getName() const override { return _name; }

private:
	Archive *_parent;
	String _name;
};

// A generic member of the archive under the name as asked; null when the archive's hasFile says no.
ArchiveMemberPtr makeGenericMember(Archive &archive, const String &name);

// Archives under exact (case-sensitive) names, searched from the highest priority down; archives of
// equal priority are searched in the order they were added.
class SearchSet : public Archive {
public:
	// One archive of the set.
	struct Node {
		int32 _priority;
		String _name;
		Archive *_arc;  // never null
		bool _autoFree; // the set deletes the archive when the entry goes

		Node(int32 priority, const String &name, Archive *arc, bool autoFree)
		    : _priority(priority), _name(name), _arc(arc), _autoFree(autoFree) {}
		Node(const Node &node)
		    : _priority(node._priority), _name(node._name), _arc(node._arc), _autoFree(node._autoFree) {}
		~Node() {}
	};
	typedef List<Node> ArchiveNodeList;

	// An empty set.
	SearchSet() {}
	// Deletes the auto-free archives.
	~SearchSet() override;

	// The entries own archives: a copy would free them twice.
	SearchSet(const SearchSet &) = delete;
	SearchSet &operator=(const SearchSet &) = delete;

	// Adds the archive under the name. When the name is taken the set is unchanged, a warning is printed
	// and an auto-free archive is deleted at once. A null archive is ignored.
	void add(const String &name, Archive *archive, int priority = 0, bool autoFree = true);
	// Adds a directory archive over the path, owned by the set; nothing when it is not an existing
	// directory.
	void addDirectory(const String &name, const String &directory, int priority = 0, int depth = 1,
	                  bool flat = false);
	// Adds a directory archive over the node, owned by the set; nothing when it is not an existing
	// directory.
	void addDirectory(const String &name, const FSNode &directory, int priority = 0, int depth = 1,
	                  bool flat = false);
	// Adds, one level deep and each under its bare name, the sub-directories of directory whose path
	// below it matches the pattern (components separated by '/', wildcards per component).
	void addSubDirectoriesMatching(const FSNode &directory, String origPattern, bool ignoreCase,
	                               int priority = 0);

	// Removes the entry of that name, deleting an auto-free archive; nothing when it is absent.
	void remove(const String &name);
	// True when an entry has exactly that name.
	bool hasArchive(const String &name) const;
	// Moves the entry behind those that already have the new priority; warns when the name is absent.
	void setPriority(const String &name, int priority);

	// The first archive (in search order) that has the name decides; an empty name finds nothing.
	bool hasFile(const String &name) override;
	// Every archive appends its matches; returns the total appended.
	int listMatchingMembers(ArchiveMemberList &list, const String &pattern) override;
	// Every archive appends its members; returns the total appended.
	int listMembers(ArchiveMemberList &list) override;
	// The member from the first archive that has the name; null when none has it.
	ArchiveMemberPtr getMember(const String &name) override;
	// The first stream any archive opens for the name; null when all fail.
	SeekableReadStream *createReadStreamForMember(const String &name) const override;

	// Deletes every auto-free archive and removes all entries.
	virtual void clear();

private:
	ArchiveNodeList _list;

	ArchiveNodeList::iterator find(const String &name);
	ArchiveNodeList::const_iterator find(const String &name) const;
	// Places a copy of the node before the first entry of lower priority.
	void insert(const Node &node);
};

// The global search set: the backend's directories at priority -1 and the working directory (named
// ".") at -2, refilled by every clear; the host adds the game's directories before a run.
class SearchManager : public Singleton<SearchManager>, public SearchSet {
public:
	// Empties the set, then adds the backend's directories and the working directory again.
	void clear() override;

private:
	friend class Singleton<SearchManager>;
	SearchManager();
	~SearchManager() override {}
};

} // End of namespace Common

EXTERN_SINGLETON(Common::SearchManager)

#endif
