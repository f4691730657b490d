// Debugging aids for binary data: a printable form of a four-character tag and a hex dump of a block.
#ifndef CORE_HEXDUMP_H
#define CORE_HEXDUMP_H

#include "core/str.h"
#include "core/types.h"

namespace Common {

// The tag's four bytes, most significant first, each byte outside 32..126 shown as ".".
String tag2string(uint32 tag);

// Prints len bytes to standard output, bytesPerLine to a line: the offset (counted from startOffset),
// the bytes in hex in groups of four, and the printable ones between bars; the last line is padded to
// the same width. A width below 1 falls back to 16; nothing is printed for a length below 1 or null
// data.
void hexdump(const byte *data, int len, int bytesPerLine = 16, int startOffset = 0);

} // End of namespace Common

#endif
