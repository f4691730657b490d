// ZIP files as archives: GUI themes, virtual keyboard packs and engine data may come zipped, and their
// members are then found by name (ignoring case) like files in a directory. The format is read by
// minizip, which reads the ZIP file through one of the program's own seekable streams.
#ifndef FILES_ZIP_ARCHIVE_H
#define FILES_ZIP_ARCHIVE_H

#include <minizip/unzip.h>

#include "files/archive.h"

namespace Common {

class FSNode;

// The members of one ZIP file. The minizip handle keeps a current member, so an archive serves one
// thread at a time. Members handed out by getMember/listMembers need the archive to outlive them.
class ZipArchive : public Archive {
public:
	// Takes ownership of the open handle (and so of the stream under it).
	explicit ZipArchive(unzFile zipFile);
	// Closes the handle, which deletes the stream.
	~ZipArchive() override;

	ZipArchive(const ZipArchive &) = delete;
	ZipArchive &operator=(const ZipArchive &) = delete;

	// True when a member has the name, ignoring case.
	bool hasFile(const String &name) override;
	// Appends one member per central-directory entry (directories too) under its stored name, in
	// directory order; returns how many were appended.
	int listMembers(ArchiveMemberList &list) override;
	// The member under the name as asked; null when hasFile is false.
	ArchiveMemberPtr getMember(const String &name) override;
	// The whole member inflated into memory, followed by one zero byte (so size() is the member's size
	// plus one). Null for a missing name; null with a warning when the member is encrypted, too large,
	// in a method minizip cannot read, or its data are corrupt or cut short.
	SeekableReadStream *createReadStreamForMember(const String &name) const override;

private:
	unzFile _zipFile;
};

// A new archive over the ZIP data of the stream, which it owns from now on: the stream is deleted with
// the archive, and at once when it is not a ZIP file (then null). Null for a null stream.
ZipArchive *makeZipArchive(SeekableReadStream *stream);
// makeZipArchive of the node's stream; null when the node cannot be read or is not a ZIP file.
ZipArchive *makeZipArchive(const FSNode &node);
// makeZipArchive of the search manager's stream for the name; null when it is missing or not a ZIP.
ZipArchive *makeZipArchive(const String &name);

} // End of namespace Common

#endif
