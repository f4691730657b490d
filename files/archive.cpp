/*
 * Keeps archives in a list sorted by descending priority and answers lookups by walking it from
 * the front, so a file in an earlier archive hides those of the same name further back. New and
 * re-prioritised entries both go through insert, which maintains that order; the lookups rely on
 * it and never sort. Entry names are unique because add checks with find first. An entry may own
 * its archive, so remove and clear free it before dropping the entry. The global set's clear also
 * puts its default directories back.
 */
#include "files/archive.h"

#include "core/hashmap.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/fs.h"
#include "files/fsdirectory.h"

DECLARE_SINGLETON(Common::SearchManager)

namespace Common {

SeekableReadStream *GenericArchiveMember::createReadStream() const {
	return _parent->createReadStreamForMember(_name);
}

ArchiveMemberPtr makeGenericMember(Archive &archive, const String &name) {
	if (!archive.hasFile(name))
		return ArchiveMemberPtr();
	return ArchiveMemberPtr(new GenericArchiveMember(name, &archive));
}

int Archive::listMatchingMembers(ArchiveMemberList &list, const String &pattern) {
	// Collected apart from the caller's list, so entries already there are neither filtered nor
	// counted.
	ArchiveMemberList allNames;
	listMembers(allNames);

	int matches = 0;
	for (ArchiveMemberList::iterator it = allNames.begin(); it != allNames.end(); ++it) {
		if ((*it)->getName().matchString(pattern, true, true)) {
			list.push_back(*it);
			matches++;
		}
	}
	return matches;
}

SearchSet::~SearchSet() {
	// This set's own clear: a derived set's clear would refill what is being torn down.
	SearchSet::clear();
}

SearchSet::ArchiveNodeList::iterator SearchSet::find(const String &name) {
	ArchiveNodeList::iterator it = _list.begin();
	for (; it != _list.end(); ++it) {
		if (it->_name == name)
			break;
	}
	return it;
}

SearchSet::ArchiveNodeList::const_iterator SearchSet::find(const String &name) const {
	ArchiveNodeList::const_iterator it = _list.begin();
	for (; it != _list.end(); ++it) {
		if (it->_name == name)
			break;
	}
	return it;
}

void SearchSet::insert(const Node &node) {
	ArchiveNodeList::iterator it = _list.begin();
	for (; it != _list.end(); ++it) {
		// The strict comparison places a new entry behind its equals: with priorities 5, 0, -1,
		// another 0 goes just before the -1. If nothing is lower, the entry is appended.
		if (it->_priority < node._priority)
			break;
	}
	_list.insert(it, node);
}

void SearchSet::add(const String &name, Archive *archive, int priority, bool autoFree) {
	if (!archive)
		return;

	if (find(name) == _list.end()) {
		insert(Node(priority, name, archive, autoFree));
	} else {
		// An auto-free archive belongs to the set even when refused, so the caller must not use it
		// after this call. addDirectory depends on this for the FSDirectory it creates.
		if (autoFree)
			delete archive;
		warning("SearchSet::add: archive '%s' already present", name.c_str());
	}
}

void SearchSet::addDirectory(const String &name, const String &directory, int priority, int depth,
                             bool flat) {
	addDirectory(name, FSNode(directory), priority, depth, flat);
}

void SearchSet::addDirectory(const String &name, const FSNode &dir, int priority, int depth, bool flat) {
	if (!dir.exists() || !dir.isDirectory())
		return;
	add(name, new FSDirectory(dir, depth, flat), priority);
}

void SearchSet::addSubDirectoriesMatching(const FSNode &directory, String origPattern, bool ignoreCase,
                                          int priority) {
	FSList subDirs;
	if (!directory.getChildren(subDirs, FSNode::kListModeDirectories, false))
		return;

	String nextPattern, pattern;
	const char *sep = strchr(origPattern.c_str(), '/');
	if (sep) {
		pattern = String(origPattern.c_str(), sep);
		nextPattern = String(sep + 1);
	} else {
		pattern = origPattern;
	}

	// Names matched at this level, so that two directories equal but for case meet; the value is false
	// once the clash has been reported for the name stored first.
	HashMap<String, bool, IgnoreCase_Hash, IgnoreCase_EqualTo> multipleMatches;
	for (FSList::const_iterator i = subDirs.begin(); i != subDirs.end(); ++i) {
		const String name = i->getName();
		if (!matchString(name.c_str(), pattern.c_str(), ignoreCase, false))
			continue;

		// For "Data", "DATA", "data" in that order, the second reports both "Data" and "DATA", the
		// third only itself. A clash only warns: the directories are still added, since entry
		// names are case-sensitive.
		HashMap<String, bool, IgnoreCase_Hash, IgnoreCase_EqualTo>::iterator it = multipleMatches.find(name);
		if (it == multipleMatches.end()) {
			multipleMatches[name] = true;
		} else {
			if (it->_value) {
				warning("Clash in case for match of pattern \"%s\" found in directory \"%s\": \"%s\"",
				        pattern.c_str(), directory.getPath().c_str(), it->_key.c_str());
				it->_value = false;
			}
			warning("Clash in case for match of pattern \"%s\" found in directory \"%s\": \"%s\"",
			        pattern.c_str(), directory.getPath().c_str(), name.c_str());
		}

		if (nextPattern.empty())
			addDirectory(name, *i, priority, 1, false);
		else
			addSubDirectoriesMatching(*i, nextPattern, ignoreCase, priority);
	}
}

void SearchSet::remove(const String &name) {
	ArchiveNodeList::iterator it = find(name);
	if (it != _list.end()) {
		if (it->_autoFree)
			delete it->_arc;
		_list.erase(it);
	}
}

bool SearchSet::hasArchive(const String &name) const {
	return find(name) != _list.end();
}

void SearchSet::clear() {
	for (ArchiveNodeList::iterator i = _list.begin(); i != _list.end(); ++i) {
		if (i->_autoFree)
			delete i->_arc;
	}
	_list.clear();
}

void SearchSet::setPriority(const String &name, int priority) {
	ArchiveNodeList::iterator it = find(name);
	if (it == _list.end()) {
		warning("SearchSet::setPriority: archive '%s' is not present", name.c_str());
		return;
	}

	// Reinserting at an unchanged priority would move the entry behind its equals.
	if (priority == it->_priority)
		return;

	// Copied first because erase destroys the node. Node's destructor leaves the archive alone, so
	// it survives the move.
	Node node(*it);
	_list.erase(it);
	node._priority = priority;
	insert(node);
}

bool SearchSet::hasFile(const String &name) {
	if (name.empty())
		return false;

	for (ArchiveNodeList::iterator it = _list.begin(); it != _list.end(); ++it) {
		if (it->_arc->hasFile(name))
			return true;
	}
	return false;
}

int SearchSet::listMatchingMembers(ArchiveMemberList &list, const String &pattern) {
	int matches = 0;
	// A name held by several archives is listed once for each, highest priority first.
	for (ArchiveNodeList::iterator it = _list.begin(); it != _list.end(); ++it)
		matches += it->_arc->listMatchingMembers(list, pattern);
	return matches;
}

int SearchSet::listMembers(ArchiveMemberList &list) {
	int matches = 0;
	for (ArchiveNodeList::iterator it = _list.begin(); it != _list.end(); ++it)
		matches += it->_arc->listMembers(list);
	return matches;
}

ArchiveMemberPtr SearchSet::getMember(const String &name) {
	if (name.empty())
		return ArchiveMemberPtr();

	for (ArchiveNodeList::iterator it = _list.begin(); it != _list.end(); ++it) {
		if (it->_arc->hasFile(name))
			return it->_arc->getMember(name);
	}
	return ArchiveMemberPtr();
}

SeekableReadStream *SearchSet::createReadStreamForMember(const String &name) const {
	if (name.empty())
		return nullptr;

	for (ArchiveNodeList::const_iterator it = _list.begin(); it != _list.end(); ++it) {
		// Tries to open instead of asking hasFile, so an archive that has the name but cannot open
		// it gives way to the next one. getMember, in contrast, stops at the first archive that
		// has the name.
		SeekableReadStream *stream = it->_arc->createReadStreamForMember(name);
		if (stream)
			return stream;
	}
	return nullptr;
}

SearchManager::SearchManager() {
	// Filled at once, as after every clear.
	clear();
}

void SearchManager::clear() {
	// Qualified, as a plain call would recurse into this override.
	SearchSet::clear();

	// Without a backend, only the working directory is added until a later clear.
	if (g_system)
		g_system->addSysArchivesToSearchSet(*this, -1);

	addDirectory(".", ".", -2, 1, false);
}

} // End of namespace Common
