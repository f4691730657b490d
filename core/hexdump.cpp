/*
 * Turns raw bytes into readable text, either a four-character tag or lines of hex beside their
 * characters.
 */
#include "core/hexdump.h"

#include <ctype.h>
#include <stdio.h>

namespace Common {

String tag2string(uint32 tag) {
	char str[5];
	for (int i = 0; i < 4; ++i) {
		// Shifts of 24, 16, 8 and 0 take the top byte first: 0x41424344 gives "ABCD".
		const byte c = (byte)(tag >> (24 - 8 * i));
		str[i] = isprint(c) ? (char)c : '.';
	}
	str[4] = 0;
	return String(str);
}

namespace {

void printAsText(byte c) {
	putchar(c >= 32 && c <= 126 ? c : '.');
}

} // End of anonymous namespace

void hexdump(const byte *data, int len, int bytesPerLine, int startOffset) {
	if (!data || len < 1)
		return;
	// A width of 0 would never move on, a negative one would walk backwards.
	if (bytesPerLine < 1)
		bytesPerLine = 16;

	int offset = startOffset;
	while (len >= bytesPerLine) {
		printf("%06x: ", offset);
		for (int i = 0; i < bytesPerLine; ++i) {
			printf("%02x ", data[i]);
			if (i % 4 == 3)
				putchar(' ');
		}
		printf(" |");
		for (int i = 0; i < bytesPerLine; ++i)
			printAsText(data[i]);
		puts("|");
		data += bytesPerLine;
		len -= bytesPerLine;
		offset += bytesPerLine;
	}

	// A length that is a multiple of the width ends here, without an empty last line.
	if (len <= 0)
		return;

	printf("%06x: ", offset);
	for (int i = 0; i < bytesPerLine; ++i) {
		// With 20 bytes at width 16, 4 remain here; 12 cells of three blanks keep the bars
		// aligned.
		if (i < len)
			printf("%02x ", data[i]);
		else
			printf("   ");
		if (i % 4 == 3)
			putchar(' ');
	}
	printf(" |");
	for (int i = 0; i < len; ++i)
		printAsText(data[i]);
	for (int i = len; i < bytesPerLine; ++i)
		putchar(' ');
	puts("|");
}

} // End of namespace Common
