// The CRC-32 of ISO-HDLC (the checksum of zlib, gzip and PNG): reflected polynomial 0xEDB88320, initial
// value all ones, final complement. ARJ archives guard every header and every member with it.
#ifndef FILES_CRC32_H
#define FILES_CRC32_H

#include "core/types.h"

namespace Common {

// A table-driven CRC-32 shared by the whole program; the table is built on first use.
class CRC32 {
public:
	// Builds the table of the remainders of every byte value.
	static void init();
	// The CRC-32 of the len bytes at data; that of no bytes (0) for a null pointer or len <= 0.
	static uint32 checksum(const byte *data, int len);

	static uint32 _table[256];
	static bool _initialized;
};

} // End of namespace Common

#endif
