// Reading a fixed-layout record of a file format, a struct of bytes and of the fields of
// core/endian-fields.h that mirrors the file byte for byte, in one read.
#ifndef CORE_FILE_RECORD_H
#define CORE_FILE_RECORD_H

#include <string.h>

#include "core/endian-fields.h"
#include "core/stream.h"

namespace Common {

// Reads a record (or an array of bytes) whole. As with the stream's integer readers, the bytes a short
// read could not deliver count as 0; false when the data ended before the record did.
template <typename Record> bool readRecord(ReadStream &stream, Record &record) {
	static_assert(alignof(Record) == 1, "a record holds only bytes and byte-order fields");
	const uint32 got = stream.read(&record, sizeof(record));
	memset((byte *)&record + got, 0, sizeof(record) - got);
	return got == sizeof(record);
}

} // End of namespace Common

#endif
