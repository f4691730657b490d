/*
 * Each data byte is xored with the low byte of the running value to pick a table entry, which is
 * folded into that value shifted right by eight bits.
 */
#include "files/crc32.h"

namespace Common {

uint32 CRC32::_table[256];
bool CRC32::_initialized = false;

void CRC32::init() {
	for (uint32 i = 0; i < 256; i++) {
		uint32 value = i;
		for (int bit = 0; bit < 8; bit++)
			value = (value & 1) ? (value >> 1) ^ 0xEDB88320 : value >> 1;
		_table[i] = value;
	}
	_initialized = true;
}

uint32 CRC32::checksum(const byte *data, int len) {
	if (!_initialized)
		init();
	uint32 crc = 0xFFFFFFFF;
	if (data) {
		for (int i = 0; i < len; i++)
			crc = (crc >> 8) ^ _table[(crc ^ data[i]) & 0xFF];
	}
	return crc ^ 0xFFFFFFFF;
}

} // End of namespace Common
