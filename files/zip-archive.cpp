#include "files/zip-archive.h"

#include <stdint.h>
#include <stdlib.h>

#include <minizip/ioapi.h>

#include "core/memstream.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "files/fs.h"

namespace Common {

namespace {

// minizip's input functions over a SeekableReadStream. The stream travels as the "path" of the
// archive: opening hands it back as the file handle, closing deletes it.

voidpf ZCALLBACK streamOpen(voidpf, const void *filename, int mode) {
	if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
		return nullptr;
	return const_cast<void *>(filename);
}

uLong ZCALLBACK streamRead(voidpf, voidpf stream, void *buf, uLong size) {
	SeekableReadStream *s = (SeekableReadStream *)stream;
	uLong done = 0;
	while (done < size) {
		const uLong want = size - done > 0x40000000 ? 0x40000000 : size - done;
		const uint32 got = s->read((byte *)buf + done, (uint32)want);
		done += got;
		if (got < want)
			break;
	}
	return done;
}

uLong ZCALLBACK streamWrite(voidpf, voidpf, const void *, uLong) {
	return 0;
}

ZPOS64_T ZCALLBACK streamTell(voidpf, voidpf stream) {
	const int32 pos = ((SeekableReadStream *)stream)->pos();
	return pos < 0 ? (ZPOS64_T)-1 : (ZPOS64_T)pos;
}

long ZCALLBACK streamSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
	SeekableReadStream *s = (SeekableReadStream *)stream;
	int64 base;
	switch (origin) {
		case ZLIB_FILEFUNC_SEEK_SET:
			base = 0;
			break;
		case ZLIB_FILEFUNC_SEEK_CUR:
			base = s->pos();
			break;
		case ZLIB_FILEFUNC_SEEK_END:
			base = s->size();
			break;
		default:
			return -1;
	}
	// Offsets come from the file: refuse any target a stream position cannot hold.
	if (base < 0 || offset > (ZPOS64_T)INT32_MAX || base + (int64)offset > (int64)INT32_MAX)
		return -1;
	return s->seek((int32)(base + (int64)offset), SEEK_SET) ? 0 : -1;
}

int ZCALLBACK streamClose(voidpf, voidpf stream) {
	delete (SeekableReadStream *)stream;
	return 0;
}

int ZCALLBACK streamError(voidpf, voidpf stream) {
	return ((SeekableReadStream *)stream)->err() ? 1 : 0;
}

// Mode 2 of minizip's name comparison: ignoring case, as strcasecmp.
const int kCaseInsensitive = 2;

// The largest member held in memory: its size plus the trailing zero must still be a stream size.
const ZPOS64_T kMaxMemberSize = (ZPOS64_T)INT32_MAX - 1;

// Deflate turns one byte into at most 1032 (a 258-byte match for two bits); stored data stay as they
// are. A member claiming more than its compressed bytes can give is corrupt.
ZPOS64_T maxUncompressedSize(int method, ZPOS64_T compressedSize) {
	if (method == 0)
		return compressedSize;
	return (compressedSize + 1) * 1032;
}

} // End of anonymous namespace

ZipArchive::ZipArchive(unzFile zipFile) : _zipFile(zipFile) {}

ZipArchive::~ZipArchive() {
	unzClose(_zipFile);
}

bool ZipArchive::hasFile(const String &name) {
	return unzLocateFile(_zipFile, name.c_str(), kCaseInsensitive) == UNZ_OK;
}

int ZipArchive::listMembers(ArchiveMemberList &list) {
	int matches = 0;
	int err = unzGoToFirstFile(_zipFile);
	while (err == UNZ_OK) {
		// minizip leaves a name that fills the buffer unterminated: keep room for the zero.
		char name[256];
		unz_file_info info;
		if (unzGetCurrentFileInfo(_zipFile, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) ==
		    UNZ_OK) {
			name[sizeof(name) - 1] = 0;
			list.push_back(ArchiveMemberPtr(new GenericArchiveMember(name, this)));
			matches++;
		}
		err = unzGoToNextFile(_zipFile);
	}
	return matches;
}

ArchiveMemberPtr ZipArchive::getMember(const String &name) {
	return makeGenericMember(*this, name);
}

SeekableReadStream *ZipArchive::createReadStreamForMember(const String &name) const {
	const int located = unzLocateFile(_zipFile, name.c_str(), kCaseInsensitive);
	if (located != UNZ_OK) {
		// A name that is not there (or too long to be there) is no failure; a directory that cannot be
		// read is.
		if (located != UNZ_END_OF_LIST_OF_FILE && located != UNZ_PARAMERROR)
			warning("ZipArchive::createReadStreamForMember: Cannot read the directory looking for '%s'",
			        name.c_str());
		return nullptr;
	}

	unz_file_info64 info;
	if (unzGetCurrentFileInfo64(_zipFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
		warning("ZipArchive::createReadStreamForMember: Cannot read the entry of '%s'", name.c_str());
		return nullptr;
	}
	if (info.flag & 1) {
		warning("ZipArchive::createReadStreamForMember: '%s' is encrypted", name.c_str());
		return nullptr;
	}

	int method = 0;
	if (unzOpenCurrentFile2(_zipFile, &method, nullptr, 0) != UNZ_OK) {
		warning("ZipArchive::createReadStreamForMember: Cannot open '%s' (method %d)", name.c_str(),
		        (int)info.compression_method);
		return nullptr;
	}

	const ZPOS64_T size = info.uncompressed_size;
	if (size > kMaxMemberSize || size > maxUncompressedSize(method, info.compressed_size)) {
		unzCloseCurrentFile(_zipFile);
		warning("ZipArchive::createReadStreamForMember: '%s' claims an impossible size (%llu bytes)",
		        name.c_str(), (unsigned long long)size);
		return nullptr;
	}

	byte *buffer = (byte *)calloc((size_t)size + 1, 1);
	if (!buffer) {
		unzCloseCurrentFile(_zipFile);
		warning("ZipArchive::createReadStreamForMember: Out of memory for '%s' (%llu bytes)", name.c_str(),
		        (unsigned long long)size);
		return nullptr;
	}

	const int got = unzReadCurrentFile(_zipFile, buffer, (unsigned)size);
	// Closing checks the CRC of data read to the end.
	const int closed = unzCloseCurrentFile(_zipFile);
	if (got < 0 || (ZPOS64_T)got != size || closed != UNZ_OK) {
		free(buffer);
		warning("ZipArchive::createReadStreamForMember: '%s' is corrupt", name.c_str());
		return nullptr;
	}

	return new MemoryReadStream(buffer, (uint32)size + 1, DisposeAfterUse::YES);
}

ZipArchive *makeZipArchive(SeekableReadStream *stream) {
	if (!stream)
		return nullptr;

	zlib_filefunc64_def functions;
	functions.zopen64_file = streamOpen;
	functions.zread_file = streamRead;
	functions.zwrite_file = streamWrite;
	functions.ztell64_file = streamTell;
	functions.zseek64_file = streamSeek;
	functions.zclose_file = streamClose;
	functions.zerror_file = streamError;
	functions.opaque = nullptr;

	// From here on the stream belongs to minizip: its failure path closes (deletes) it.
	unzFile zipFile = unzOpen2_64(stream, &functions);
	if (!zipFile)
		return nullptr;
	return new ZipArchive(zipFile);
}

ZipArchive *makeZipArchive(const FSNode &node) {
	return makeZipArchive(node.createReadStream());
}

ZipArchive *makeZipArchive(const String &name) {
	return makeZipArchive(SearchManager::instance().createReadStreamForMember(name));
}

} // End of namespace Common
