// Files written beside their final name and moved over it once complete, so that a full disk or a
// failing device never leaves a cut file behind: the configuration file is written this way.
#ifndef FILES_REPLACING_STREAM_H
#define FILES_REPLACING_STREAM_H

#include "core/str.h"
#include "core/stream.h"

class StdioStream;

namespace Common {

class ReplacingWriteStream : public WriteStream {
public:
	// Writes "<path>.new" beside the file that path names (a symbolic link is followed, so the link
	// stays and its target is replaced); the replaced file's permissions are kept. Null when the
	// temporary file cannot be created.
	static ReplacingWriteStream *make(const String &path);

	// Finalizes.
	~ReplacingWriteStream() override;

	uint32 write(const void *dataPtr, uint32 dataSize) override;
	bool flush() override;
	bool err() const override;
	void clearErr() override;

	// Closes the temporary file and moves it over the final name; a failed write or move removes the
	// temporary file and leaves the old file in place (err() then tells).
	void finalize() override;

private:
	ReplacingWriteStream(const String &path, const String &tempPath, StdioStream *file);

	String _path;
	String _tempPath;
	StdioStream *_file; // null once finalized
	bool _failed;
};

} // End of namespace Common

#endif
