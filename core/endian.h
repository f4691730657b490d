// Big- and little-endian integers in memory and byte swapping. Everything works byte by byte, so pointers
// need no alignment and the results are the same on hosts of either byte order.
#ifndef CORE_ENDIAN_H
#define CORE_ENDIAN_H

#include "core/types.h"

// The two bytes of a exchanged.
inline uint16 SWAP_BYTES_16(uint16 a) {
	return (uint16)((a >> 8) | (a << 8));
}

// The four bytes of a in reverse order.
inline uint32 SWAP_BYTES_32(uint32 a) {
	return (a >> 24) | ((a >> 8) & 0x0000FF00) | ((a << 8) & 0x00FF0000) | (a << 24);
}

// The 16-bit value stored at ptr, most significant byte first.
inline uint16 READ_BE_UINT16(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint16)((b[0] << 8) | b[1]);
}

// The 32-bit value stored at ptr, most significant byte first.
inline uint32 READ_BE_UINT32(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint32)b[0] << 24) | ((uint32)b[1] << 16) | ((uint32)b[2] << 8) | (uint32)b[3];
}

// The 64-bit value stored at ptr, most significant byte first.
inline uint64 READ_BE_UINT64(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint64)READ_BE_UINT32(b) << 32) | READ_BE_UINT32(b + 4);
}

// The 16-bit value stored at ptr, least significant byte first.
inline uint16 READ_LE_UINT16(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint16)((b[1] << 8) | b[0]);
}

// The 32-bit value stored at ptr, least significant byte first.
inline uint32 READ_LE_UINT32(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint32)b[3] << 24) | ((uint32)b[2] << 16) | ((uint32)b[1] << 8) | (uint32)b[0];
}

// The 64-bit value stored at ptr, least significant byte first.
inline uint64 READ_LE_UINT64(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint64)READ_LE_UINT32(b + 4) << 32) | READ_LE_UINT32(b);
}

// Stores value at ptr, most significant byte first.
inline void WRITE_BE_UINT16(void *ptr, uint16 value) {
	byte *b = (byte *)ptr;
	b[0] = (byte)(value >> 8);
	b[1] = (byte)value;
}

#endif
