// ARJ files as archives, for games that ship their data that way: the archive is found also behind a
// self-extractor stub, its member headers are indexed once by name (ignoring case), and a member is
// extracted into memory on request, stored or compressed with methods 1 to 4.
#ifndef FILES_ARJ_ARCHIVE_H
#define FILES_ARJ_ARCHIVE_H

#include "core/hashmap.h"
#include "core/str.h"
#include "core/types.h"
#include "files/archive.h"

namespace Common {

// One header of the archive, as read from the file. Every header has this frame (little-endian):
//   0  2  id 0x60 0xEA
//   2  2  basic header size s (0: end of archive; above 2600: bad)
//   4  s  basic header (the fields below, then the name and the comment, each zero-terminated)
//   4+s 4 CRC-32 of the basic header
//   8+s   extended headers: a 2-byte size e, then e bytes and a 4-byte CRC, until e is 0
// and a member's compressed data follow its header.
struct ArjHeader {
	int32 _pos;         // file offset of the member's data, right after the header
	uint16 _id;         // 0xEA60
	uint16 _headerSize; // basic header size s
	byte _firstHdrSize; // offset of the name within the basic header
	byte _nbr;          // archiver version
	byte _xNbr;         // minimum version to extract
	byte _hostOs;       // host operating system
	byte _flags;
	byte _method; // 0 stored, 1 to 3 Huffman-coded matches, 4 fixed-code matches
	byte _fileType;
	uint32 _timeStamp;
	int32 _compSize; // bytes of data after the header
	int32 _origSize; // bytes of the member
	uint32 _fileCRC; // CRC-32 of the member's bytes
	uint16 _entryPos;
	uint16 _fileMode;
	uint16 _hostData;
	char _filename[512]; // zero-terminated
	char _comment[2048]; // zero-terminated
	uint32 _headerCrc;
};

// The members of one ARJ file. The archive keeps only its index and reopens the file by name through
// the search set for every extraction; the streams it returns own their memory and may outlive it.
class ArjArchive : public Archive {
public:
	// Opens and indexes the archive; a file that cannot be found or read leaves the archive empty, with a
	// warning. A bad header ends the index there (with a warning): the members before it stay.
	explicit ArjArchive(const String &name);
	// Frees every header record.
	~ArjArchive() override;

	ArjArchive(const ArjArchive &) = delete;
	ArjArchive &operator=(const ArjArchive &) = delete;

	// True when a member has the name, ignoring case.
	bool hasFile(const String &name) override;
	// Appends one member per indexed name, named as stored, in the index's order; returns the count.
	int listMembers(ArchiveMemberList &list) override;
	// The member under the name as asked; null when hasFile is false.
	ArchiveMemberPtr getMember(const String &name) override;
	// The whole member, extracted into memory. Null for a missing name or an archive file that cannot be
	// reopened; null with a warning for corrupt or truncated data, an unknown method or a size that cannot
	// be held. A member whose bytes do not match the stored CRC is returned with a warning.
	SeekableReadStream *createReadStreamForMember(const String &name) const override;

private:
	typedef HashMap<String, ArjHeader *, IgnoreCase_Hash, IgnoreCase_EqualTo> ArjHeadersMap;

	ArjHeadersMap _headers;
	String _arcName;
};

// A new archive over the ARJ file of that name (found through the search set); never null: an archive
// that cannot be opened or read is empty.
ArjArchive *makeArjArchive(const String &name);

} // End of namespace Common

#endif
