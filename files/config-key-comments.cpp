/*
 * Holds key comments as zero-terminated pairs in one array, with a map, made on first need, for
 * entries the array cannot take. Look-ups scan the array before the map. Unlike the entries in the
 * map, a packed entry is replaced by cutting it out and adding it anew.
 */
#include "files/config-key-comments.h"

#include <string.h>

namespace Common {

namespace {

// A zero byte inside the text would end it early for the strlen walk.
bool holdsZeroByte(const String &text) {
	return memchr(text.c_str(), 0, text.size()) != nullptr;
}

} // End of anonymous namespace

ConfigKeyComments::ConfigKeyComments(const ConfigKeyComments &other)
    : _packed(other._packed), _more(other._more ? new StringMap(*other._more) : nullptr) {}

ConfigKeyComments &ConfigKeyComments::operator=(const ConfigKeyComments &other) {
	if (this != &other) {
		_packed = other._packed;
		StringMap *more = other._more ? new StringMap(*other._more) : nullptr;
		delete _more;
		_more = more;
	}
	return *this;
}

bool ConfigKeyComments::contains(const String &key) const {
	return findPacked(key) >= 0 || (_more && _more->contains(key));
}

String ConfigKeyComments::get(const String &key) const {
	const int at = findPacked(key);
	if (at >= 0) {
		const char *entryKey = &_packed[at];
		return String(entryKey + strlen(entryKey) + 1);
	}
	// Through a read-only map: its writing look-up would insert the key.
	const StringMap *more = _more;
	return more ? more->getVal(key) : String();
}

void ConfigKeyComments::set(const String &key, const String &comment) {
	const int at = findPacked(key);
	if (at >= 0) {
		const uint32 length = packedLength(at);
		// The later entries move down over the old one: with entries of 11 and 9 bytes, replacing
		// the first moves bytes 11 to 19 to offset 0 and leaves 9.
		Common::copy(_packed.begin() + at + length, _packed.end(), _packed.begin() + at);
		_packed.resize(_packed.size() - length);
	} else if (_more && _more->contains(key)) {
		_more->setVal(key, comment);
		return;
	}

	// Tested after the old entry is cut out, so its bytes count as free. A packed entry that has
	// grown too long moves to the map here.
	if (fitsPacked(key, comment)) {
		appendPacked(key);
		appendPacked(comment);
	} else {
		if (!_more)
			_more = new StringMap;
		_more->setVal(key, comment);
	}
}

int ConfigKeyComments::findPacked(const String &key) const {
	for (uint32 at = 0; at < _packed.size(); at += packedLength(at)) {
		// Compared as the map compares its keys.
		if (key.equalsIgnoreCase(&_packed[at]))
			return (int)at;
	}
	return -1;
}

// The offset must be the start of an entry, as findPacked() returns it.
uint32 ConfigKeyComments::packedLength(int at) const {
	const char *entryKey = &_packed[at];
	const uint32 keyBytes = strlen(entryKey) + 1;
	return keyBytes + strlen(entryKey + keyBytes) + 1;
}

bool ConfigKeyComments::fitsPacked(const String &key, const String &comment) const {
	// The 2 stands for the terminating zeros of key and comment.
	return !holdsZeroByte(key) && !holdsZeroByte(comment) &&
	       _packed.size() + key.size() + comment.size() + 2 <= kPackedLimit;
}

void ConfigKeyComments::appendPacked(const String &text) {
	// With its terminating zero.
	_packed.insert_aux(_packed.end(), text.c_str(), text.c_str() + text.size() + 1);
}

} // End of namespace Common
