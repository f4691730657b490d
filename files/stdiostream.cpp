#include "files/stdiostream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/textconsole.h"

StdioStream *StdioStream::makeFromPath(const Common::String &path, bool writeMode) {
	// The file is opened without blocking and its type checked before a stdio handle is made over it:
	// opening a FIFO would otherwise wait for a peer forever, and reading a directory only fails later.
	const int flags = writeMode ? (O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK) : (O_RDONLY | O_NONBLOCK);
	const int fd = open(path.c_str(), flags, 0666);
	if (fd < 0)
		return nullptr;

	struct stat st;
	if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
		close(fd);
		return nullptr;
	}
	// Back to ordinary blocking reads and writes.
	const int fdFlags = fcntl(fd, F_GETFL);
	if (fdFlags < 0 || fcntl(fd, F_SETFL, fdFlags & ~O_NONBLOCK) != 0) {
		close(fd);
		return nullptr;
	}

	FILE *handle = fdopen(fd, writeMode ? "wb" : "rb");
	if (!handle) {
		close(fd);
		return nullptr;
	}
	return new StdioStream(handle);
}

StdioStream::StdioStream(FILE *handle) : _handle(handle) {}

StdioStream::~StdioStream() {
	if (fclose(_handle) != 0)
		warning("StdioStream: closing the file failed; data written to it may be lost");
}

bool StdioStream::err() const {
	return ferror(_handle) != 0;
}

void StdioStream::clearErr() {
	clearerr(_handle);
}

bool StdioStream::eos() const {
	return feof(_handle) != 0;
}

int32 StdioStream::pos() const {
	return (int32)ftell(_handle);
}

int32 StdioStream::size() const {
	const long oldPos = ftell(_handle);
	if (oldPos < 0)
		return -1;
	// Seeking clears the end-of-file indicator, which asking for the size must not do.
	const bool atEnd = feof(_handle) != 0;
	if (fseek(_handle, 0, SEEK_END) != 0)
		return -1;
	const long length = ftell(_handle);
	fseek(_handle, oldPos, SEEK_SET);
	if (atEnd) {
		// A read at the end sets the indicator again without moving; should the file have grown
		// meanwhile, the byte is given back and the stream is rightly no longer at its end.
		const int c = fgetc(_handle);
		if (c != EOF)
			ungetc(c, _handle);
	}
	return (int32)length;
}

bool StdioStream::seek(int32 offs, int whence) {
	return fseek(_handle, offs, whence) == 0;
}

uint32 StdioStream::read(void *ptr, uint32 len) {
	return (uint32)fread(ptr, 1, len, _handle);
}

uint32 StdioStream::write(const void *ptr, uint32 len) {
	return (uint32)fwrite(ptr, 1, len, _handle);
}

bool StdioStream::flush() {
	return fflush(_handle) == 0;
}
