#include "files/replacing-stream.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "files/stdiostream.h"

namespace Common {

namespace {

// The file a path names: the target of a symbolic link (followed all the way), else the path itself.
String finalFileOf(const String &path) {
	char *resolved = realpath(path.c_str(), nullptr);
	if (!resolved)
		return path; // not there yet (or a dangling link): written as named
	const String target(resolved);
	free(resolved);
	return target;
}

} // End of anonymous namespace

ReplacingWriteStream *ReplacingWriteStream::make(const String &path) {
	const String finalPath = finalFileOf(path);
	const String tempPath = finalPath + ".new";
	StdioStream *file = StdioStream::makeFromPath(tempPath, true);
	if (!file)
		return nullptr;
	struct stat old;
	if (stat(finalPath.c_str(), &old) == 0)
		chmod(tempPath.c_str(), old.st_mode & 07777);
	return new ReplacingWriteStream(finalPath, tempPath, file);
}

ReplacingWriteStream::ReplacingWriteStream(const String &path, const String &tempPath, StdioStream *file)
    : _path(path), _tempPath(tempPath), _file(file), _failed(false) {}

ReplacingWriteStream::~ReplacingWriteStream() {
	finalize();
}

uint32 ReplacingWriteStream::write(const void *dataPtr, uint32 dataSize) {
	if (!_file)
		return 0;
	return _file->write(dataPtr, dataSize);
}

bool ReplacingWriteStream::flush() {
	return _file ? _file->flush() : !_failed;
}

bool ReplacingWriteStream::err() const {
	return _failed || (_file && _file->err());
}

void ReplacingWriteStream::clearErr() {
	if (_file)
		_file->clearErr();
}

void ReplacingWriteStream::finalize() {
	if (!_file)
		return;
	_file->flush();
	const bool failed = _file->err();
	delete _file;
	_file = nullptr;
	if (failed || rename(_tempPath.c_str(), _path.c_str()) != 0) {
		remove(_tempPath.c_str());
		_failed = true;
	}
}

} // End of namespace Common
