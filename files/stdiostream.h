// The stream of files on disk: a C stdio FILE handle, read or written, behind the stream interfaces.
// It is what POSIX file-system nodes hand out, and so what File and DumpFile read and write through.
#ifndef FILES_STDIOSTREAM_H
#define FILES_STDIOSTREAM_H

#include <stdio.h>

#include "core/noncopyable.h"
#include "core/str.h"
#include "core/stream.h"

class StdioStream : public Common::SeekableReadStream,
                    public Common::WriteStream,
                    public Common::NonCopyable {
public:
	// Opens the file: for writing (created or truncated) or for reading. Null when it cannot be opened,
	// and for directories, FIFOs and sockets, which are refused without blocking.
	static StdioStream *makeFromPath(const Common::String &path, bool writeMode);

	// Takes ownership of an open handle.
	explicit StdioStream(FILE *handle);
	// Closes the handle; a failure to close is reported as a warning.
	~StdioStream() override;

	// The handle's error indicator.
	bool err() const override;
	// Clears the handle's error and end-of-file indicators.
	void clearErr() override;
	// True only after a read tried to go past the end.
	bool eos() const override;

	// Returns the bytes written; fewer on failure, with err() set.
	uint32 write(const void *dataPtr, uint32 dataSize) override;
	// Writes out the handle's buffer; false when that failed (err() is then set).
	bool flush() override;

	// Returns the bytes read; fewer at the end (eos) or on failure (err).
	uint32 read(void *dataPtr, uint32 dataSize) override;
	// The position; -1 when it cannot be told.
	int32 pos() const override;
	// The length of the file; the position does not move. -1 when it cannot be told.
	int32 size() const override;
	// False when the move is refused.
	bool seek(int32 offs, int whence = SEEK_SET) override;

private:
	FILE *_handle;
};

#endif
