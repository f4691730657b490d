// The comments of one configuration domain: the one above its header and those above its keys. Every key
// read from the file has an entry, nearly always empty, and a configuration may hold thousands of
// domains: the key entries lie packed in one small block that domains read alike share until one of them
// changes; only a domain comment and entries that do not fit the block take more.
#ifndef FILES_CONFIG_COMMENTS_H
#define FILES_CONFIG_COMMENTS_H

#include "core/hashmap.h"
#include "core/str.h"

namespace Common {

class ConfigComments {
public:
	ConfigComments() : _packed(nullptr), _extra(nullptr) {}
	ConfigComments(const ConfigComments &other);
	ConfigComments &operator=(const ConfigComments &other);
	~ConfigComments();

	// The comment above the domain's header; empty for none.
	const String &domainComment() const;
	void setDomainComment(const String &comment);

	// Whether the key, compared ignoring case, has an entry; the entry may be empty.
	bool containsKey(const String &key) const;
	// The key's comment; empty when it has no entry.
	String keyComment(const String &key) const;
	// Creates or replaces the key's entry.
	void setKeyComment(const String &key, const String &comment);

	// Takes the other's key entries in place of its own when both hold the same bytes, so that the two
	// keep one block.
	void shareKeyEntriesWith(const ConfigComments &other);

private:
	// The bytes the packed entries may fill, so that a look-up scans little.
	static const uint32 kPackedLimit = 256;

	// The head of a block from malloc shared by copies: the entries "key\0comment\0", one after
	// another, follow it.
	struct Packed {
		uint32 sharers;
		uint32 size; // bytes of the entries
	};
	// What few domains have.
	struct Extra {
		String domainComment;
		// The entries that did not fit in the packed block or hold a zero byte.
		StringMap more;
	};

	Packed *_packed; // null for no packed entry
	Extra *_extra;   // null while there is neither a domain comment nor an entry outside the block

	static const char *entriesOf(const Packed *packed) { return reinterpret_cast<const char *>(packed + 1); }
	static Packed *share(Packed *packed);
	static void release(Packed *packed);
	Extra &extra();

	// The offset of the key's packed entry; -1 when it has none there.
	int findPacked(const String &key) const;
	// The bytes of the packed entry at the offset.
	uint32 packedLength(uint32 at) const;
	// Whether the entry fits in the block once freed bytes of it are given up.
	bool fitsPacked(const String &key, const String &comment, uint32 freed) const;
	// Replaces the block by one without the entry at the offset (none for -1) and, with append, with the
	// entry of key and comment at its end.
	void repack(int removeAt, bool append, const String &key, const String &comment);
};

} // End of namespace Common

#endif
