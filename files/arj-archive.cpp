#include "files/arj-archive.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "core/bufferedstream.h"
#include "core/debug.h"
#include "core/memstream.h"
#include "core/textconsole.h"
#include "files/arj-decoder.h"
#include "files/crc32.h"
#include "files/file.h"

namespace Common {

namespace {

const uint16 kHeaderId = 0xEA60;
// The largest basic header.
const uint16 kMaxHeaderSize = 2600;
// A self-extractor stub in front of the archive is at most this long.
const int32 kMaxStubSize = 524288;

// The offset of the main header, found by its id and the CRC of its basic header, searching from the
// stream's position through the stub; -1 when there is none. The stream is left at the header.
int32 scanForMainHeader(SeekableReadStream &stream) {
	int32 start = stream.pos();
	if (start < 0 || !stream.seek(0, SEEK_END))
		return -1;
	int32 last = stream.pos() - 2;
	if ((int64)start + kMaxStubSize <= (int64)last)
		last = start + kMaxStubSize;

	while (start < last) {
		stream.seek(start, SEEK_SET);
		byte c = stream.readByte();
		// c is always the byte at start.
		while (start < last) {
			if (c == 0x60) {
				c = stream.readByte();
				if (c == 0xEA)
					break;
			} else {
				c = stream.readByte();
			}
			start++;
		}
		if (start >= last)
			return -1;

		const uint16 headerSize = stream.readUint16LE();
		if (headerSize <= kMaxHeaderSize) {
			byte headData[kMaxHeaderSize];
			const uint32 got = stream.read(headData, headerSize);
			const uint32 crc = CRC32::checksum(headData, (int)got);
			if (got == headerSize && crc == stream.readUint32LE()) {
				stream.seek(start, SEEK_SET);
				return start;
			}
		}
		start++;
	}
	return -1;
}

// Copies the zero-terminated text at data[from] (ending at the zero or at end) into dst of dstSize
// bytes, cut to fit; returns the offset just past the text's terminator.
int copyText(const byte *data, int from, int end, char *dst, int dstSize) {
	int len = 0;
	int at = from;
	while (at < end && data[at] != 0) {
		if (len < dstSize - 1)
			dst[len++] = (char)data[at];
		at++;
	}
	dst[len] = 0;
	return at + 1;
}

// The header at the stream's position; null at the end marker (quietly) or for a bad header (with a
// warning). The stream is left at the member's data.
ArjHeader *readHeader(SeekableReadStream &stream) {
	const uint16 id = stream.readUint16LE();
	if (id != kHeaderId) {
		warning("ArjFile::readHeader(): Bad header ID (%x)", id);
		return nullptr;
	}
	const uint16 headerSize = stream.readUint16LE();
	if (headerSize == 0)
		return nullptr;
	if (headerSize > kMaxHeaderSize) {
		warning("ArjFile::readHeader(): Bad header");
		return nullptr;
	}

	byte headData[kMaxHeaderSize];
	const uint32 got = stream.read(headData, headerSize);
	if (got != headerSize) {
		warning("ArjFile::readHeader(): Bad header");
		return nullptr;
	}
	const uint32 headerCrc = stream.readUint32LE();
	if (CRC32::checksum(headData, headerSize) != headerCrc) {
		warning("ArjFile::readHeader(): Bad header CRC");
		return nullptr;
	}

	ArjHeader *header = new ArjHeader;
	header->_id = id;
	header->_headerSize = headerSize;
	header->_headerCrc = headerCrc;

	// A header shorter than its fields reads zeros for the missing ones.
	MemoryReadStream fields(headData, headerSize);
	header->_firstHdrSize = fields.readByte();
	header->_nbr = fields.readByte();
	header->_xNbr = fields.readByte();
	header->_hostOs = fields.readByte();
	header->_flags = fields.readByte();
	header->_method = fields.readByte();
	header->_fileType = fields.readByte();
	fields.readByte(); // reserved
	header->_timeStamp = fields.readUint32LE();
	header->_compSize = (int32)fields.readUint32LE();
	header->_origSize = (int32)fields.readUint32LE();
	header->_fileCRC = fields.readUint32LE();
	header->_entryPos = fields.readUint16LE();
	header->_fileMode = fields.readUint16LE();
	header->_hostData = fields.readUint16LE();

	if (header->_origSize < 0 || header->_compSize < 0) {
		warning("ArjFile::readHeader(): Wrong file size");
		delete header;
		return nullptr;
	}

	const int commentStart = copyText(headData, header->_firstHdrSize, headerSize, header->_filename,
	                                  (int)sizeof(header->_filename));
	copyText(headData, commentStart, headerSize, header->_comment, (int)sizeof(header->_comment));

	// Extended headers: a size, then that many bytes and their CRC, until a size of 0 (or the file's
	// end, where the size reads as 0).
	uint16 extHeaderSize = stream.readUint16LE();
	while (extHeaderSize != 0) {
		if (!stream.skip((uint32)extHeaderSize + 4))
			break;
		extHeaderSize = stream.readUint16LE();
	}

	header->_pos = stream.pos();
	return header;
}

// The most bytes compressed data of compSize bytes can stand for; the decoder never reads past them.
// Methods 1 to 3: a block costs at least 54 bits (its size and three one-symbol codes) and holds at
// most 65536 matches of 256 bytes. Method 4: a match of 256 bytes costs at least 24 bits.
int64 maxOriginalSize(int method, int32 compSize) {
	const int64 bits = (int64)compSize * 8;
	if (method == 4)
		return (bits / 24 + 1) * 256;
	return (bits / 54 + 1) * 65536 * 256;
}

} // End of anonymous namespace

ArjArchive::ArjArchive(const String &filename) : _arcName(filename) {
	File arjFile;
	if (!arjFile.open(_arcName)) {
		warning("ArjArchive::ArjArchive(): Could not find the archive file");
		return;
	}

	const int32 firstHeaderOffset = scanForMainHeader(arjFile);
	if (firstHeaderOffset < 0) {
		warning("ArjArchive::ArjArchive(): Could not find a valid header");
		return;
	}

	// The main header describes the archive itself.
	arjFile.seek(firstHeaderOffset, SEEK_SET);
	ArjHeader *header = readHeader(arjFile);
	if (!header)
		return;
	delete header;

	while ((header = readHeader(arjFile)) != nullptr) {
		ArjHeadersMap::iterator it = _headers.find(header->_filename);
		if (it != _headers.end()) {
			delete it->_value;
			it->_value = header;
		} else {
			_headers[header->_filename] = header;
		}
		if (!arjFile.seek(header->_compSize, SEEK_CUR))
			break;
	}

	debug(0, "ArjArchive::ArjArchive(%s): Located %d files", filename.c_str(), (int)_headers.size());
}

ArjArchive::~ArjArchive() {
	for (ArjHeadersMap::iterator it = _headers.begin(); it != _headers.end(); ++it)
		delete it->_value;
}

bool ArjArchive::hasFile(const String &name) {
	return _headers.contains(name);
}

int ArjArchive::listMembers(ArchiveMemberList &list) {
	int matches = 0;
	for (ArjHeadersMap::iterator it = _headers.begin(); it != _headers.end(); ++it) {
		list.push_back(ArchiveMemberPtr(new GenericArchiveMember(it->_value->_filename, this)));
		matches++;
	}
	return matches;
}

ArchiveMemberPtr ArjArchive::getMember(const String &name) {
	return makeGenericMember(*this, name);
}

SeekableReadStream *ArjArchive::createReadStreamForMember(const String &name) const {
	ArjHeadersMap::const_iterator it = _headers.find(name);
	if (it == _headers.end())
		return nullptr;
	const ArjHeader *hdr = it->_value;

	File archiveFile;
	if (!archiveFile.open(_arcName) || !archiveFile.seek(hdr->_pos, SEEK_SET))
		return nullptr;

	if (hdr->_method > 4) {
		warning("ArjArchive::createReadStreamForMember(): Unknown method %d of '%s'", hdr->_method,
		        hdr->_filename);
		return nullptr;
	}
	// Stored members are copied as they are; the others must find their compressed bytes in the file
	// and may not claim more bytes than those can give.
	const int32 dataSize = hdr->_method == 0 ? hdr->_origSize : hdr->_compSize;
	if (hdr->_pos < 0 || (int64)hdr->_pos + dataSize > (int64)archiveFile.size()) {
		warning("ArjArchive::createReadStreamForMember(): '%s' is cut short", hdr->_filename);
		return nullptr;
	}
	if (hdr->_method != 0 && hdr->_origSize > maxOriginalSize(hdr->_method, hdr->_compSize)) {
		warning("ArjArchive::createReadStreamForMember(): '%s' claims more bytes (%d) than its data hold",
		        hdr->_filename, hdr->_origSize);
		return nullptr;
	}

	const uint32 size = (uint32)hdr->_origSize;
	byte *data = (byte *)malloc(size ? size : 1);
	if (!data) {
		warning("ArjArchive::createReadStreamForMember(): Out of memory for '%s' (%u bytes)", hdr->_filename,
		        size);
		return nullptr;
	}

	bool ok;
	if (hdr->_method == 0) {
		ok = archiveFile.read(data, size) == size;
		if (!ok)
			warning("ArjArchive::createReadStreamForMember(): '%s' is cut short", hdr->_filename);
	} else {
		// The decoder warns about corrupt data itself.
		ArjDecoder *decoder = new ArjDecoder(hdr);
		decoder->_compressed = new BufferedReadStream(&archiveFile, 4096);
		decoder->_outstream = new MemoryWriteStream(data, size);
		ok = hdr->_method == 4 ? decoder->decode_f(hdr->_origSize) : decoder->decode(hdr->_origSize);
		delete decoder;
	}
	if (!ok) {
		free(data);
		return nullptr;
	}

	// The same CRC-32 as the headers', from zlib, which is much faster on whole members.
	if ((uint32)crc32(0, data, size) != hdr->_fileCRC)
		warning("ArjArchive::createReadStreamForMember(): CRC mismatch in '%s'", hdr->_filename);

	return new MemoryReadStream(data, size, DisposeAfterUse::YES);
}

ArjArchive *makeArjArchive(const String &name) {
	return new ArjArchive(name);
}

} // End of namespace Common
