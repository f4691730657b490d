// The comments that stood above the keys of one configuration domain. Every key read from the file has
// one, nearly always empty, and a configuration may hold thousands of domains: the entries of a domain
// lie packed in one small block while they are few and short; only the others take a map.
#ifndef FILES_CONFIG_KEY_COMMENTS_H
#define FILES_CONFIG_KEY_COMMENTS_H

#include "core/array.h"
#include "core/hashmap.h"
#include "core/str.h"

namespace Common {

class ConfigKeyComments {
public:
	ConfigKeyComments() : _more(nullptr) {}
	ConfigKeyComments(const ConfigKeyComments &other);
	ConfigKeyComments &operator=(const ConfigKeyComments &other);
	~ConfigKeyComments() { delete _more; }

	// Whether the key, compared ignoring case, has an entry; the entry may be empty.
	bool contains(const String &key) const;
	// The key's comment; empty when it has no entry.
	String get(const String &key) const;
	// Creates or replaces the key's entry.
	void set(const String &key, const String &comment);

private:
	// The bytes the packed entries may fill, so that a look-up scans little.
	static const uint32 kPackedLimit = 256;

	// Entries "key\0comment\0", one after another.
	Array<char> _packed;
	// The entries that did not fit in the packed block or hold a zero byte; null until there is one.
	StringMap *_more;

	// The offset of the key's packed entry; -1 when it has none there.
	int findPacked(const String &key) const;
	// The bytes of the packed entry at the offset.
	uint32 packedLength(int at) const;
	bool fitsPacked(const String &key, const String &comment) const;
	void appendPacked(const String &text);
};

} // End of namespace Common

#endif
