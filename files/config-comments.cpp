/*
 * Keeps the key comments of one domain in a malloc block of zero-terminated pairs, which copies
 * share by a count, and puts what the block cannot take in a separately allocated map. Look-ups
 * try the block first, then the map. A shared block's entries are not written in place: each
 * change builds a new block in repack() and lets go of the old one, so other holders keep theirs.
 */
#include "files/config-comments.h"

#include <stdlib.h>
#include <string.h>

#include "core/textconsole.h"

namespace Common {

namespace {

// Entries are walked with strlen, so a zero byte inside a key or comment would cut its entry short
// and shift every offset after it.
bool holdsZeroByte(const String &text) {
	return memchr(text.c_str(), 0, text.size()) != nullptr;
}

} // End of anonymous namespace

ConfigComments::ConfigComments(const ConfigComments &other)
    : _packed(share(other._packed)), _extra(other._extra ? new Extra(*other._extra) : nullptr) {}

ConfigComments &ConfigComments::operator=(const ConfigComments &other) {
	if (this != &other) {
		// The new parts are taken before the old ones go. When both objects already hold one
		// block, its count goes from 2 to 3 and back to 2.
		Packed *packed = share(other._packed);
		Extra *extra = other._extra ? new Extra(*other._extra) : nullptr;
		release(_packed);
		delete _extra;
		_packed = packed;
		_extra = extra;
	}
	return *this;
}

ConfigComments::~ConfigComments() {
	release(_packed);
	delete _extra;
}

ConfigComments::Packed *ConfigComments::share(Packed *packed) {
	if (packed)
		++packed->sharers;
	return packed;
}

void ConfigComments::release(Packed *packed) {
	if (packed && --packed->sharers == 0)
		free(packed);
}

ConfigComments::Extra &ConfigComments::extra() {
	if (!_extra)
		_extra = new Extra;
	return *_extra;
}

const String &ConfigComments::domainComment() const {
	// The result is a reference, so the empty string must outlive the call.
	static const String none;
	return _extra ? _extra->domainComment : none;
}

void ConfigComments::setDomainComment(const String &comment) {
	// Clearing a comment that was never set allocates nothing.
	if (_extra || !comment.empty())
		extra().domainComment = comment;
}

bool ConfigComments::containsKey(const String &key) const {
	return findPacked(key) >= 0 || (_extra && _extra->more.contains(key));
}

String ConfigComments::keyComment(const String &key) const {
	const int at = findPacked(key);
	if (at >= 0) {
		const char *entryKey = entriesOf(_packed) + at;
		return String(entryKey + strlen(entryKey) + 1);
	}
	// Through a read-only map: its writing look-up would insert the key.
	const Extra *extra = _extra;
	return extra ? extra->more.getVal(key) : String();
}

// A key lives either in the block or in the map, not in both. One already in the map stays there,
// even if its new comment would fit the block.
void ConfigComments::setKeyComment(const String &key, const String &comment) {
	const int at = findPacked(key);
	if (at < 0 && _extra && _extra->more.contains(key)) {
		_extra->more.setVal(key, comment);
		return;
	}

	// The entry moves to the end of the block, or out of it when it no longer fits.
	const bool packs = fitsPacked(key, comment, at >= 0 ? packedLength((uint32)at) : 0);
	// Also runs when the new entry does not fit, to drop the old one from the block before the map
	// takes the key.
	if (at >= 0 || packs)
		repack(at, packs, key, comment);
	if (!packs)
		extra().more.setVal(key, comment);
}

void ConfigComments::shareKeyEntriesWith(const ConfigComments &other) {
	const Packed *mine = _packed;
	const Packed *theirs = other._packed;
	if (!mine || !theirs || mine == theirs || mine->size != theirs->size ||
	    memcmp(entriesOf(mine), entriesOf(theirs), mine->size) != 0)
		return;
	release(_packed);
	_packed = share(other._packed);
}

int ConfigComments::findPacked(const String &key) const {
	if (!_packed)
		return -1;
	for (uint32 at = 0; at < _packed->size; at += packedLength(at)) {
		// Compared as the map compares its keys.
		if (key.equalsIgnoreCase(entriesOf(_packed) + at))
			return (int)at;
	}
	return -1;
}

uint32 ConfigComments::packedLength(uint32 at) const {
	const char *entryKey = entriesOf(_packed) + at;
	const uint32 keyBytes = strlen(entryKey) + 1;
	// For "vol\0; loud\0" this is 4 + 7 = 11, the distance to the next entry.
	return keyBytes + strlen(entryKey + keyBytes) + 1;
}

bool ConfigComments::fitsPacked(const String &key, const String &comment, uint32 freed) const {
	// With 250 bytes held and 11 freed, 239 are kept; a 3-byte key and a 12-byte comment add 17
	// with their zeros, which just reaches the limit of 256.
	const uint32 kept = (_packed ? _packed->size : 0) - freed;
	return !holdsZeroByte(key) && !holdsZeroByte(comment) &&
	       kept + key.size() + comment.size() + 2 <= kPackedLimit;
}

void ConfigComments::repack(int removeAt, bool append, const String &key, const String &comment) {
	const uint32 oldSize = _packed ? _packed->size : 0;
	const uint32 removed = removeAt >= 0 ? packedLength((uint32)removeAt) : 0;
	const uint32 kept = oldSize - removed;
	const uint32 size = kept + (append ? key.size() + comment.size() + 2 : 0);

	// Stays null when no entry is left, the state the look-ups take as an empty block.
	Packed *block = nullptr;
	if (size > 0) {
		block = (Packed *)malloc(sizeof(Packed) + size);
		if (!block)
			error("ConfigComments: out of memory for %u bytes of key comments", size);
		block->sharers = 1;
		block->size = size;
		char *out = reinterpret_cast<char *>(block + 1);
		if (_packed) {
			const char *in = entriesOf(_packed);
			// Removing 9 bytes at offset 11 of 30 copies 11 bytes, then the last 10. Without a
			// removal the first copy takes everything and the second nothing.
			const uint32 before = removeAt >= 0 ? (uint32)removeAt : oldSize;
			memcpy(out, in, before);
			memcpy(out + before, in + before + removed, oldSize - before - removed);
		}
		if (append) {
			// Each with its terminating zero.
			memcpy(out + kept, key.c_str(), key.size() + 1);
			memcpy(out + kept + key.size() + 1, comment.c_str(), comment.size() + 1);
		}
	}
	// Only now, since this may free the block that was just copied from.
	release(_packed);
	_packed = block;
}

} // End of namespace Common
