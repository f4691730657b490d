// Files written beside their final name and moved over it once complete, so that a full disk, a failing
// device, a crash or a second instance writing at the same time never leaves a cut or mixed file
// behind: the configuration file is written this way.
#ifndef FILES_REPLACING_STREAM_H
#define FILES_REPLACING_STREAM_H

#include <stdio.h>

#include "core/str.h"
#include "core/stream.h"

namespace Common {

class ReplacingWriteStream : public WriteStream {
public:
	// Opens the file that path names for writing; a symbolic link is followed, so the link stays and
	// its target is written.
	// - A regular file, or one that does not exist yet, is written to a new file made exclusively, under
	//   a unique name "<file>.new-<process>-<random>" in the same folder, and moved over it once
	//   complete; the replaced file's permissions, owner and group are kept where allowed.
	// - A character device ("/dev/null") is written in place, as opening it for writing would; nothing
	//   is replaced.
	// - Anything else (a directory, a FIFO, a block device, a socket) is refused with a warning: a FIFO
	//   could block the program or end it when its reader goes away.
	// Null when refused or when the file cannot be opened or created.
	static ReplacingWriteStream *make(const String &path);

	// Finalizes.
	~ReplacingWriteStream() override;

	uint32 write(const void *dataPtr, uint32 dataSize) override;
	bool flush() override;
	bool err() const override;
	void clearErr() override;

	// Writes out and closes the file. A replacing stream then moves its new file over the final name
	// and removes the temporary files that writers which died left behind; a failed write, flush, sync
	// or move removes the new file and leaves the old file in place (err() then tells).
	void finalize() override;

private:
	ReplacingWriteStream(const String &path, const String &tempPath, FILE *file);

	String _path;     // the file finally written
	String _tempPath; // the new file moved over _path; empty when writing in place
	FILE *_file;      // null once finalized
	bool _failed;
};

} // End of namespace Common

#endif
