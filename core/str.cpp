// The host's text type and its free helpers.
#include "core/str.h"

#include <assert.h>
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "core/memorypool.h"
#include "core/util.h"

namespace Common {

namespace {

// Heap buffers come in multiples of this many bytes.
const uint32 kHeapGranularity = 32;

// The smallest multiple of the granularity that holds bytes bytes.
uint32 roundUpCapacity(uint32 bytes) {
	return (bytes + kHeapGranularity - 1) & ~(kHeapGranularity - 1);
}

// printf formats into a stack buffer of this size first.
const uint32 kFormatBufSize = 256;

// printf on a C library that does not tell the needed length keeps doubling its buffer; a formatter
// that still fails at this size fails for another reason (a character it cannot encode), not for room.
const uint32 kMaxGuessedFormatLimit = 1u << 20;

inline bool isSpace(char c) {
	return isspace((unsigned char)c) != 0;
}

inline int lowerByte(char c) {
	return tolower((unsigned char)c);
}

} // namespace

String::String(const char *str, uint32 len) : _size(0), _str(_storage) {
	_storage[0] = 0;
	initWithCStr(str, len);
}

String::String(const char *beginP, const char *endP) : _size(0), _str(_storage) {
	assert(endP >= beginP);
	_storage[0] = 0;
	initWithCStr(beginP, endP - beginP);
}

String::String(char c) : _size(c ? 1 : 0), _str(_storage) {
	_storage[0] = c;
	_storage[1] = 0;
}

void String::initWithCStr(const char *str, uint32 len) {
	if (len >= kInternBufSize) {
		_extern._capacity = roundUpCapacity(len + 1);
		_extern._refCount = nullptr;
		_str = new char[_extern._capacity];
	}
	if (len > 0)
		memcpy(_str, str, len);
	_str[len] = 0;
	_size = len;
}

String &String::operator=(const String &str) {
	if (&str == this)
		return *this;
	if (str.isStorageIntern()) {
		releaseStorage();
		memcpy(_storage, str._storage, kInternBufSize);
		_str = _storage;
	} else {
		// Raise the source's count first: both strings may already share the buffer.
		str.incRefCount();
		releaseStorage();
		_extern._refCount = str._extern._refCount;
		_extern._capacity = str._extern._capacity;
		_str = str._str;
	}
	_size = str._size;
	return *this;
}

String &String::operator=(const char *str) {
	if (!str)
		str = "";
	uint32 len = strlen(str);
	// The text may lie inside the own buffer: it is never given back here, since a buffer of our own is
	// kept when it has room, and a shared one lives on with its other owners.
	ensureCapacity(len, false);
	_size = len;
	memmove(_str, str, len + 1);
	return *this;
}

String &String::operator=(char c) {
	releaseStorage();
	_str = _storage;
	_storage[0] = c;
	_storage[1] = 0;
	_size = 1;
	return *this;
}

void String::clear() {
	releaseStorage();
	_str = _storage;
	_storage[0] = 0;
	_size = 0;
}

String String::printf(const char *fmt, ...) {
	String output;
	va_list va;

	// Most texts fit a small stack buffer: one formatting pass, then a copy. (The C library is slow at
	// formatting into a buffer that turns out too small.)
	char buffer[kFormatBufSize];
	va_start(va, fmt);
	int len = vsnprintf(buffer, sizeof(buffer), fmt, va);
	va_end(va);

	if (len >= 0 && len < (int)sizeof(buffer)) {
		output.ensureCapacity(len, false);
		memcpy(output._str, buffer, len + 1);
	} else if (len >= 0) {
		output.ensureCapacity(len, false);
		va_start(va, fmt);
		len = vsnprintf(output._str, len + 1, fmt, va);
		va_end(va);
	} else {
		// This formatter does not tell the length it needs: grow until the text fits.
		uint32 limit = kInternBufSize;
		while (len < 0 || len >= (int)limit) {
			if (limit >= kMaxGuessedFormatLimit)
				break;
			limit *= 2;
			output.ensureCapacity(limit - 1, false);
			limit = output._extern._capacity;
			va_start(va, fmt);
			len = vsnprintf(output._str, limit, fmt, va);
			va_end(va);
		}
	}
	if (len < 0) {
		output.clear();
		return output;
	}
	output._size = len;
	return output;
}

int String::compareToIgnoreCase(const String &x) const {
	return strcasecmp(_str, x._str);
}

int String::compareToIgnoreCase(const char *x) const {
	return strcasecmp(_str, x);
}

bool String::hasPrefix(const char *x) const {
	const char *y = _str;
	while (*x && *x == *y) {
		++x;
		++y;
	}
	return *x == 0;
}

bool String::hasSuffix(const char *x) const {
	uint32 xSize = strlen(x);
	if (xSize > _size)
		return false;
	return memcmp(_str + _size - xSize, x, xSize) == 0;
}

bool String::contains(char x) const {
	return strchr(_str, x) != nullptr;
}

bool String::contains(const char *x) const {
	return strstr(_str, x) != nullptr;
}

bool String::matchString(const char *pat, bool ignoreCase, bool pathMode) const {
	return Common::matchString(_str, pat, ignoreCase, pathMode);
}

bool String::matchString(const String &pat, bool ignoreCase, bool pathMode) const {
	return Common::matchString(_str, pat.c_str(), ignoreCase, pathMode);
}

uint32 String::hash() const {
	return hashit(_str);
}

void String::reallocStorage(uint32 newSize, bool keepOld) {
	bool isShared;
	uint32 curCapacity;
	int *oldRefCount = nullptr;
	if (isStorageIntern()) {
		isShared = false;
		curCapacity = kInternBufSize;
	} else {
		oldRefCount = _extern._refCount;
		isShared = oldRefCount && *oldRefCount > 1;
		curCapacity = _extern._capacity;
	}

	if (!isShared && newSize < curCapacity)
		return;

	char *newStorage;
	uint32 newCapacity = 0;
	if (isShared && newSize < kInternBufSize) {
		newStorage = _storage;
	} else {
		newCapacity = MAX<uint32>(curCapacity * 2, roundUpCapacity(newSize + 1));
		newStorage = new char[newCapacity];
	}

	char *oldStr = _str;
	if (keepOld) {
		assert(newSize >= _size);
		memcpy(newStorage, oldStr, _size + 1);
	} else {
		_size = 0;
		newStorage[0] = 0;
	}

	if (oldStr != _storage)
		decRefCount(oldStr, oldRefCount);
	_str = newStorage;
	if (newStorage != _storage) {
		_extern._refCount = nullptr;
		_extern._capacity = newCapacity;
	}
}

void String::incRefCount() const {
	assert(!isStorageIntern());
	if (_extern._refCount) {
		++*_extern._refCount;
		return;
	}
	if (!g_refCountPool)
		g_refCountPool = new MemoryPool(sizeof(int));
	_extern._refCount = new (g_refCountPool->allocChunk()) int(2);
}

void String::decRefCount(char *buffer, int *refCount) {
	if (refCount) {
		--*refCount;
		if (*refCount > 0)
			return;
		g_refCountPool->freeChunk(refCount);
	}
	delete[] buffer;
}

void String::appendCopyOf(const char *str, uint32 len) {
	String copy(str, len);
	appendBytes(copy._str, len);
}

String &String::operator+=(const String &str) {
	// Appending the own text goes through a copy (the own buffer would change under it); a buffer only
	// shared with str survives our unsharing, since str still holds it.
	appendBytes(str._str, strlen(str._str));
	return *this;
}

void String::insertChar(char c, uint32 pos) {
	assert(pos <= _size);
	ensureCapacity(_size + 1, true);
	memmove(_str + pos + 1, _str + pos, _size - pos + 1);
	_str[pos] = c;
	++_size;
}

void String::setChar(char c, uint32 pos) {
	assert(pos < _size);
	makeUnique();
	_str[pos] = c;
}

void String::deleteChar(uint32 pos) {
	assert(pos < _size);
	makeUnique();
	memmove(_str + pos, _str + pos + 1, _size - pos);
	--_size;
}

void String::deleteLastChar() {
	if (_size > 0)
		deleteChar(_size - 1);
}

void String::toLowercase() {
	makeUnique();
	for (uint32 i = 0; i < _size; ++i)
		_str[i] = (char)tolower((unsigned char)_str[i]);
}

void String::toUppercase() {
	makeUnique();
	for (uint32 i = 0; i < _size; ++i)
		_str[i] = (char)toupper((unsigned char)_str[i]);
}

void String::trim() {
	if (_size == 0)
		return;
	makeUnique();

	while (_size > 0 && isSpace(_str[_size - 1]))
		--_size;
	_str[_size] = 0;

	uint32 lead = 0;
	while (lead < _size && isSpace(_str[lead]))
		++lead;
	if (lead > 0) {
		memmove(_str, _str + lead, _size - lead + 1);
		_size -= lead;
	}
}

String operator+(const String &x, const String &y) {
	String temp(x);
	temp += y;
	return temp;
}

String operator+(const String &x, const char *y) {
	String temp(x);
	temp += y;
	return temp;
}

String operator+(const char *x, const String &y) {
	String temp(x);
	temp += y;
	return temp;
}

String operator+(const String &x, char y) {
	String temp(x);
	temp += y;
	return temp;
}

String operator+(char x, const String &y) {
	String temp(x);
	temp += y;
	return temp;
}

bool operator==(const char *x, const String &y) {
	return y.equals(x);
}

bool operator!=(const char *x, const String &y) {
	return !y.equals(x);
}

bool matchString(const char *str, const char *pat, bool ignoreCase, bool pathMode) {
	if (!str)
		str = "";
	if (!pat)
		pat = "";

	// The pattern position behind the last star, and the text position where that star began to match.
	const char *patAfterStar = nullptr;
	const char *strAtStar = nullptr;

	for (;;) {
		if (pathMode && *str == '/') {
			patAfterStar = nullptr;
			strAtStar = nullptr;
			if (*pat == '?')
				return false;
		}

		if (*pat == '*') {
			++pat;
			patAfterStar = pat;
			strAtStar = str;
			if (!*pat)
				return true;
			continue;
		}

		bool same = ignoreCase ? lowerByte(*pat) == lowerByte(*str) : *pat == *str;
		if (*pat == '?' || same) {
			if (!*str)
				return !*pat;
			++str;
			++pat;
			continue;
		}

		// Mismatch: let the last star swallow one more character and try again from behind it. A star
		// that already reaches the end of the text cannot swallow more.
		if (!patAfterStar || !*strAtStar)
			return false;
		pat = patAfterStar;
		str = ++strAtStar;
		if (!*str)
			return false;
	}
}

String normalizePath(const String &path, const char sep) {
	if (path.empty())
		return path;

	const char *cur = path.c_str();
	String result;

	if (*cur == sep) {
		result += sep;
		while (*cur == sep)
			++cur;
	}

	while (*cur) {
		const char *start = cur;
		while (*cur && *cur != sep)
			++cur;
		if (!(cur - start == 1 && *start == '.')) {
			if (!result.empty() && result.lastChar() != sep)
				result += sep;
			result += String(start, cur);
		}
		while (*cur == sep)
			++cur;
	}
	return result;
}

String lastPathComponent(const String &path, const char sep) {
	const char *str = path.c_str();
	const char *last = str + strlen(str);

	while (last > str && *(last - 1) == sep)
		--last;
	if (last == str)
		return String();

	const char *first = last - 1;
	while (first > str && *(first - 1) != sep)
		--first;
	return String(first, last);
}

char *ltrim(char *t) {
	if (!t)
		return t;
	while (isSpace(*t))
		++t;
	return t;
}

char *rtrim(char *t) {
	if (!t)
		return t;
	size_t l = strlen(t);
	while (l > 0 && isSpace(t[l - 1]))
		t[--l] = 0;
	return t;
}

char *trim(char *t) {
	return rtrim(ltrim(t));
}

} // End of namespace Common
