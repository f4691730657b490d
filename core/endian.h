// Integers stored in memory in a fixed byte order, and byte swapping. Pointers need no alignment and the
// results are the same on hosts of either byte order: readers work byte by byte, which compilers merge
// into one load; the little-endian writers store the whole value at once on a little-endian host, since
// compilers leave byte stores apart where nothing vectorises.
#ifndef CORE_ENDIAN_H
#define CORE_ENDIAN_H

#include <string.h>

#include "core/types.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CORE_ENDIAN_HOST_IS_LITTLE 1
#else
#define CORE_ENDIAN_HOST_IS_LITTLE 0
#endif

// The two bytes of a exchanged.
inline uint16 SWAP_BYTES_16(uint16 a) {
	return (uint16)((a >> 8) | (a << 8));
}

// The four bytes of a in reverse order.
inline uint32 SWAP_BYTES_32(uint32 a) {
	return (a >> 24) | ((a >> 8) & 0x0000FF00) | ((a << 8) & 0x00FF0000) | (a << 24);
}

// Little-endian: least significant byte first.

// The 16-bit value stored at ptr.
inline uint16 READ_LE_UINT16(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint16)(b[0] | (b[1] << 8));
}

// The 24-bit value stored in the three bytes at ptr.
inline uint32 READ_LE_UINT24(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint32)b[0] | ((uint32)b[1] << 8) | ((uint32)b[2] << 16);
}

// The 32-bit value stored at ptr.
inline uint32 READ_LE_UINT32(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint32)b[0] | ((uint32)b[1] << 8) | ((uint32)b[2] << 16) | ((uint32)b[3] << 24);
}

// The 64-bit value stored at ptr.
inline uint64 READ_LE_UINT64(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint64)READ_LE_UINT32(b + 4) << 32) | READ_LE_UINT32(b);
}

// The signed 16-bit value stored at ptr in two's complement.
inline int16 READ_LE_INT16(const void *ptr) {
	return (int16)READ_LE_UINT16(ptr);
}

// The signed 32-bit value stored at ptr in two's complement.
inline int32 READ_LE_INT32(const void *ptr) {
	return (int32)READ_LE_UINT32(ptr);
}

// Stores value at ptr.
inline void WRITE_LE_UINT16(void *ptr, uint16 value) {
	if (CORE_ENDIAN_HOST_IS_LITTLE) {
		memcpy(ptr, &value, 2);
		return;
	}
	byte *b = (byte *)ptr;
	b[0] = (byte)value;
	b[1] = (byte)(value >> 8);
}

// Stores the low 24 bits of value in the three bytes at ptr.
inline void WRITE_LE_UINT24(void *ptr, uint32 value) {
	byte *b = (byte *)ptr;
	b[0] = (byte)value;
	b[1] = (byte)(value >> 8);
	b[2] = (byte)(value >> 16);
}

// Stores value at ptr.
inline void WRITE_LE_UINT32(void *ptr, uint32 value) {
	if (CORE_ENDIAN_HOST_IS_LITTLE) {
		memcpy(ptr, &value, 4);
		return;
	}
	byte *b = (byte *)ptr;
	b[0] = (byte)value;
	b[1] = (byte)(value >> 8);
	b[2] = (byte)(value >> 16);
	b[3] = (byte)(value >> 24);
}

// Big-endian: most significant byte first.

// The 16-bit value stored at ptr.
inline uint16 READ_BE_UINT16(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return (uint16)((b[0] << 8) | b[1]);
}

// The 24-bit value stored in the three bytes at ptr.
inline uint32 READ_BE_UINT24(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint32)b[0] << 16) | ((uint32)b[1] << 8) | (uint32)b[2];
}

// The 32-bit value stored at ptr.
inline uint32 READ_BE_UINT32(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint32)b[0] << 24) | ((uint32)b[1] << 16) | ((uint32)b[2] << 8) | (uint32)b[3];
}

// The 64-bit value stored at ptr.
inline uint64 READ_BE_UINT64(const void *ptr) {
	const byte *b = (const byte *)ptr;
	return ((uint64)READ_BE_UINT32(b) << 32) | READ_BE_UINT32(b + 4);
}

// The signed 16-bit value stored at ptr in two's complement.
inline int16 READ_BE_INT16(const void *ptr) {
	return (int16)READ_BE_UINT16(ptr);
}

// The signed 32-bit value stored at ptr in two's complement.
inline int32 READ_BE_INT32(const void *ptr) {
	return (int32)READ_BE_UINT32(ptr);
}

// Stores value at ptr.
inline void WRITE_BE_UINT16(void *ptr, uint16 value) {
	byte *b = (byte *)ptr;
	b[0] = (byte)(value >> 8);
	b[1] = (byte)value;
}

// Stores value at ptr.
inline void WRITE_BE_UINT32(void *ptr, uint32 value) {
	byte *b = (byte *)ptr;
	b[0] = (byte)(value >> 24);
	b[1] = (byte)(value >> 16);
	b[2] = (byte)(value >> 8);
	b[3] = (byte)value;
}

#endif
