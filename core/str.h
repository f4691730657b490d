// The host's text type: a byte string held by value. Up to 23 characters live inside the object; longer
// text lives in a heap buffer that copies share until one of them changes it (copy on write). Also the
// free text helpers: wildcard matching, path normalisation, C-string trimming and string hashes.
#ifndef CORE_STR_H
#define CORE_STR_H

#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include "core/types.h"

namespace Common {

class MemoryPool;

// Byte string with inline storage for short text and a shared, reference-counted heap buffer for long
// text. Case folding and white-space tests follow the C library in the C locale (ASCII only).
class String {
public:
	// Bytes of the inline buffer: 23 characters and their NUL.
	static constexpr uint32 kInternBufSize = 24;

	// The empty string.
	String() : _size(0), _str(_storage) { _storage[0] = 0; }
	// A copy of the C string; null gives the empty string. Short text is copied in line.
	String(const char *str) : _size(0), _str(_storage) {
		_storage[0] = 0;
		if (!str)
			return;
		const size_t len = strlen(str);
		if (len < kInternBufSize) {
			memcpy(_storage, str, len + 1);
			_size = (uint32)len;
		} else {
			initWithCStr(str, (uint32)len);
		}
	}
	// A copy of exactly len bytes (NUL bytes included), followed by a NUL.
	String(const char *str, uint32 len);
	// A copy of the bytes from beginP up to, not including, endP.
	String(const char *beginP, const char *endP);
	// The one-character string; the NUL character gives the empty string.
	explicit String(char c);
	// A copy: short text is copied, a heap buffer is shared.
	String(const String &str) : _size(str._size) {
		if (str.isStorageIntern()) {
			memcpy(_storage, str._storage, kInternBufSize);
			_str = _storage;
		} else {
			str.incRefCount();
			_extern._refCount = str._extern._refCount;
			_extern._capacity = str._extern._capacity;
			_str = str._str;
		}
	}
	~String() { releaseStorage(); }

	// Shares (long) or copies (short) the other string's text.
	String &operator=(const String &str);
	// Takes a copy of the C string, which may lie inside this string's own text; null gives empty.
	String &operator=(const char *str);
	// Becomes the one-character string; unlike the constructor the NUL character gives length 1.
	String &operator=(char c);
	// Becomes the empty string, giving back any heap buffer.
	void clear();

	// The text formatted as by the C library's printf; the result is never cut.
	static String printf(const char *fmt, ...) GCC_PRINTF(1, 2);

	// The NUL-terminated text.
	const char *c_str() const { return _str; }
	// The number of characters (NUL bytes inside the text included).
	uint32 size() const { return _size; }
	bool empty() const { return _size == 0; }
	// The last character; 0 for the empty string.
	char lastChar() const { return _size > 0 ? _str[_size - 1] : 0; }
	// The character at idx; the caller keeps idx below size().
	char operator[](int idx) const { return _str[idx]; }

	// The characters, for reading only: neither form unshares the buffer, so writing through them would
	// change every copy. Changes go through setChar() and the other modifiers.
	char *begin() { return _str; }
	char *end() { return _str + _size; }
	const char *begin() const { return _str; }
	const char *end() const { return _str + _size; }

	// True when the text lives inside the object rather than in a heap buffer.
	bool isStorageIntern() const { return _str == _storage; }

	// strcmp / strcasecmp of the two texts.
	int compareTo(const String &x) const { return strcmp(_str, x._str); }
	int compareTo(const char *x) const { return strcmp(_str, x); }
	int compareToIgnoreCase(const String &x) const;
	int compareToIgnoreCase(const char *x) const;
	bool equals(const String &x) const { return compareTo(x) == 0; }
	bool equals(const char *x) const { return compareTo(x) == 0; }
	bool equalsIgnoreCase(const String &x) const { return compareToIgnoreCase(x) == 0; }
	bool equalsIgnoreCase(const char *x) const { return compareToIgnoreCase(x) == 0; }

	bool operator==(const String &x) const { return equals(x); }
	bool operator==(const char *x) const { return equals(x); }
	bool operator!=(const String &x) const { return !equals(x); }
	bool operator!=(const char *x) const { return !equals(x); }
	bool operator<(const String &x) const { return compareTo(x) < 0; }
	bool operator<=(const String &x) const { return compareTo(x) <= 0; }
	bool operator>(const String &x) const { return compareTo(x) > 0; }
	bool operator>=(const String &x) const { return compareTo(x) >= 0; }

	// True when the text begins with x; an empty prefix always matches.
	bool hasPrefix(const String &x) const { return hasPrefix(x.c_str()); }
	bool hasPrefix(const char *x) const;
	// True when the text ends with x; an empty suffix always matches, a longer one never.
	bool hasSuffix(const String &x) const { return hasSuffix(x.c_str()); }
	bool hasSuffix(const char *x) const;
	// True when the character or text occurs in the text.
	bool contains(char x) const;
	bool contains(const char *x) const;
	bool contains(const String &x) const { return contains(x.c_str()); }

	// Wildcard match of this text against the pattern; see Common::matchString.
	bool matchString(const char *pat, bool ignoreCase = false, bool pathMode = false) const;
	bool matchString(const String &pat, bool ignoreCase = false, bool pathMode = false) const;

	// Common::hashit of the text.
	uint32 hash() const;

	// Gives this string a buffer of its own, keeping the text.
	void makeUnique() { ensureCapacity(_size, true); }
	// Makes room for newSize characters in a buffer of this string's own. Without keepOld the text is
	// dropped whenever new storage is taken. Callers that keep the text pass at least size().
	void ensureCapacity(uint32 newSize, bool keepOld) {
		if (!hasOwnRoomFor(newSize))
			reallocStorage(newSize, keepOld);
	}

	// Appends one character.
	String &operator+=(char c) {
		const uint32 size = _size;
		ensureCapacity(size + 1, true);
		char *text = _str;
		text[size] = c;
		text[size + 1] = 0;
		_size = size + 1;
		return *this;
	}
	// Appends a C string, which may point into this string's own text; null appends nothing.
	String &operator+=(const char *str) {
		if (str)
			appendBytes(str, strlen(str));
		return *this;
	}
	// Appends the other string's text up to its first NUL; appending a string to itself doubles it.
	String &operator+=(const String &str);

	// Inserts c before position pos; the caller keeps pos at most size().
	void insertChar(char c, uint32 pos);
	// Replaces the character at pos; the caller keeps pos below size().
	void setChar(char c, uint32 pos);
	// Removes the character at pos; the caller keeps pos below size().
	void deleteChar(uint32 pos);
	// Removes the last character, if any.
	void deleteLastChar();
	// Folds the ASCII letters to lower / upper case.
	void toLowercase();
	void toUppercase();
	// Removes white space from both ends.
	void trim();

private:
	uint32 _size;
	char *_str;
	// The inline buffer and the description of a heap buffer share one place.
	union {
		char _storage[kInternBufSize];
		struct {
			// Counter of the sharers (from g_refCountPool); null while the buffer has had one owner
			// since it was made. Mutable because sharing a buffer changes the source's count.
			mutable int *_refCount;
			// Bytes allocated for the heap buffer, room for the NUL included.
			uint32 _capacity;
		} _extern;
	};

	// True when this string has a buffer of its own with room for newSize characters and their NUL.
	bool hasOwnRoomFor(uint32 newSize) const {
		if (isStorageIntern())
			return newSize < kInternBufSize;
		return newSize < _extern._capacity && (!_extern._refCount || *_extern._refCount <= 1);
	}

	void initWithCStr(const char *str, uint32 len);
	// Appends len bytes and the NUL behind them.
	void appendBytes(const char *str, uint32 len) {
		if (len == 0)
			return;
		if (liesInOwnBuffer(str)) {
			// The growth below could free those bytes: append a copy of them instead.
			appendCopyOf(str, len);
			return;
		}
		const uint32 size = _size;
		ensureCapacity(size + len, true);
		memcpy(_str + size, str, len + 1);
		_size = size + len;
	}
	void appendCopyOf(const char *str, uint32 len);
	// True when p points anywhere into the buffer this string holds.
	bool liesInOwnBuffer(const char *p) const {
		uintptr_t at = (uintptr_t)p;
		uintptr_t own = (uintptr_t)_str;
		return at >= own && at - own < (isStorageIntern() ? kInternBufSize : _extern._capacity);
	}
	// The slow part of ensureCapacity: unshares or grows the buffer.
	void reallocStorage(uint32 newSize, bool keepOld);
	// Counts one more sharer of this string's heap buffer, making the counter on first share.
	void incRefCount() const;
	// Lets go of the current buffer; the fields are left for the caller to set.
	void releaseStorage() {
		if (!isStorageIntern())
			decRefCount(_str, _extern._refCount);
	}
	// Lets go of a heap buffer, given the refCount it was held with: frees the buffer (and gives its
	// counter back to the pool) when this was the last sharer.
	static void decRefCount(char *buffer, int *refCount);
};

// A new string: the left operand with the right one appended.
String operator+(const String &x, const String &y);
String operator+(const String &x, const char *y);
String operator+(const char *x, const String &y);
String operator+(const String &x, char y);
String operator+(char x, const String &y);

bool operator==(const char *x, const String &y);
bool operator!=(const char *x, const String &y);

// Wildcard match: '*' matches any run of characters, '?' exactly one; no escapes. With ignoreCase the
// letters fold; in pathMode '?' never matches '/' and a '*' followed by more pattern never crosses one.
// Null text or pattern counts as empty.
bool matchString(const char *str, const char *pat, bool ignoreCase = false, bool pathMode = false);

// The path with runs of separators collapsed and "." components dropped; ".." is kept as it is.
String normalizePath(const String &path, const char sep);
// The last component of the path, trailing separators ignored; empty when nothing else is left.
String lastPathComponent(const String &path, const char sep);

// Trims white space in place: from both ends (returns the first non-blank position); from the start
// (returns the first non-blank position, changes nothing); from the end (overwrites it with NUL bytes,
// returns t). A null argument is returned as it is.
char *trim(char *t);
char *ltrim(char *t);
char *rtrim(char *t);

// Hash of the C string; hashit_lower folds ASCII letters first. The empty string hashes to 0.
// In line, because short keys spend much of a hash-map look-up here.
inline uint32 hashit(const char *str) {
	const unsigned char *p = (const unsigned char *)str;
	uint32 hash = (uint32)*p << 7;
	uint32 size = 0;
	for (; *p; ++p, ++size)
		hash = (hash * 1000003u) ^ *p;
	return hash ^ size;
}

// ASCII case folding, as tolower does in the C locale the host runs in.
inline uint32 foldAsciiCase(unsigned char c) {
	return (c >= 'A' && c <= 'Z') ? (uint32)(c + ('a' - 'A')) : c;
}

inline uint32 hashit_lower(const char *str) {
	const unsigned char *p = (const unsigned char *)str;
	uint32 hash = foldAsciiCase(*p) << 7;
	uint32 size = 0;
	for (; *p; ++p, ++size)
		hash = (hash * 1000003u) ^ foldAsciiCase(*p);
	return hash ^ size;
}

} // End of namespace Common

#endif
