// Byte writers for fixtures that lay out file formats by hand: big- and little-endian fields and
// four-character tags appended to a buffer, or written over bytes already there (a buffer is a
// std::vector of bytes or a std::string), and the chunks of IFF and RIFF files.
#ifndef TEST_SUPPORT_BYTE_WRITERS_H
#define TEST_SUPPORT_BYTE_WRITERS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace TestSupport {

typedef std::vector<uint8_t> Bytes;

// Appends the low `width` bytes of v, most significant first.
template <typename Buffer> void putBE(Buffer &b, uint32_t v, int width) {
	for (int i = width - 1; i >= 0; --i)
		b.push_back((typename Buffer::value_type)(v >> (8 * i)));
}

// Appends the low `width` bytes of v, least significant first.
template <typename Buffer> void putLE(Buffer &b, uint32_t v, int width) {
	for (int i = 0; i < width; ++i)
		b.push_back((typename Buffer::value_type)(v >> (8 * i)));
}

template <typename Buffer> void putBE16(Buffer &b, uint32_t v) {
	putBE(b, v, 2);
}
template <typename Buffer> void putBE32(Buffer &b, uint32_t v) {
	putBE(b, v, 4);
}
template <typename Buffer> void putLE16(Buffer &b, uint32_t v) {
	putLE(b, v, 2);
}
template <typename Buffer> void putLE32(Buffer &b, uint32_t v) {
	putLE(b, v, 4);
}

// Appends the four characters of a chunk or file tag.
template <typename Buffer> void putTag(Buffer &b, const char *tag) {
	for (int i = 0; i < 4; ++i)
		b.push_back((typename Buffer::value_type)tag[i]);
}

template <typename Buffer> void append(Buffer &b, const Buffer &more) {
	b.insert(b.end(), more.begin(), more.end());
}

// The order of a chunk's length field: IFF's big-endian or RIFF's little-endian.
enum class Endian { kBig, kLittle };

// A chunk: the tag, the length field (the body's length, or lengthField where a test makes it lie), the
// body, and with padOdd a zero byte after an odd body.
inline Bytes chunk(Endian order, const char *tag, const Bytes &body, bool padOdd, int64_t lengthField = -1) {
	Bytes c;
	putTag(c, tag);
	const uint32_t length = lengthField < 0 ? (uint32_t)body.size() : (uint32_t)lengthField;
	if (order == Endian::kBig)
		putBE32(c, length);
	else
		putLE32(c, length);
	append(c, body);
	if (padOdd && (body.size() & 1))
		c.push_back(0);
	return c;
}

// A group chunk ("FORM", "LIST"...) whose body is its type and then the chunks.
inline Bytes group(Endian order, const char *tag, const char *type, const std::vector<Bytes> &chunks,
                   int64_t lengthField = -1) {
	Bytes body;
	putTag(body, type);
	for (const Bytes &c : chunks)
		append(body, c);
	return chunk(order, tag, body, false, lengthField);
}

// Writes v over the bytes at `at` (which must already be there).
template <typename Buffer> void setBE16(Buffer &b, size_t at, uint32_t v) {
	b[at] = (typename Buffer::value_type)(v >> 8);
	b[at + 1] = (typename Buffer::value_type)v;
}
template <typename Buffer> void setBE32(Buffer &b, size_t at, uint32_t v) {
	setBE16(b, at, v >> 16);
	setBE16(b, at + 2, v);
}
template <typename Buffer> void setLE16(Buffer &b, size_t at, uint32_t v) {
	b[at] = (typename Buffer::value_type)v;
	b[at + 1] = (typename Buffer::value_type)(v >> 8);
}
template <typename Buffer> void setLE32(Buffer &b, size_t at, uint32_t v) {
	setLE16(b, at, v);
	setLE16(b, at + 2, v >> 16);
}

// The bytes of v as a string, for fixtures built by concatenation.
inline std::string be16(uint32_t v) {
	std::string s;
	putBE16(s, v);
	return s;
}
inline std::string be32(uint32_t v) {
	std::string s;
	putBE32(s, v);
	return s;
}

} // namespace TestSupport

#endif
