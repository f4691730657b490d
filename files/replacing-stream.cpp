#include "files/replacing-stream.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "core/textconsole.h"

namespace Common {

namespace {

// What sits between the final name and the unique part of a temporary name.
const char *const kTempInfix = ".new-";
// Attempts at a free temporary name before giving up.
const int kNameAttempts = 64;

// The file a path names: the target of a symbolic link (followed all the way), else the path itself.
String finalFileOf(const String &path) {
	char *resolved = realpath(path.c_str(), nullptr);
	if (!resolved)
		return path; // not there yet (or a dangling link): written as named
	const String target(resolved);
	free(resolved);
	return target;
}

String folderOf(const String &path) {
	const char *slash = strrchr(path.c_str(), '/');
	if (!slash)
		return ".";
	if (slash == path.c_str())
		return "/";
	return String(path.c_str(), slash);
}

String nameOf(const String &path) {
	const char *slash = strrchr(path.c_str(), '/');
	return slash ? String(slash + 1) : path;
}

// Six characters that differ from call to call and from process to process.
String randomPart() {
	static uint32 counter = 0;
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	uint64 x = ((uint64)getpid() << 32) ^ (uint64)now.tv_nsec ^ ((uint64)now.tv_sec << 20) ^ ++counter;
	// splitmix64's finalizer spreads every input bit over the result.
	x += 0x9E3779B97F4A7C15ULL;
	x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
	x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
	x ^= x >> 31;
	static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
	String part;
	for (int i = 0; i < 6; ++i) {
		part += kDigits[x % 36];
		x /= 36;
	}
	return part;
}

// Makes a new file "<path>.new-<pid>-<random>" that did not exist before (no link is followed);
// -1 when none could be made. A file that replaces an old one starts readable only by its owner.
int createTemporary(const String &path, bool replacing, String &tempPath) {
	const String stem = path + kTempInfix + String::printf("%d-", (int)getpid());
	for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
		tempPath = stem + randomPart();
		const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
		                    replacing ? 0600 : 0666);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	return -1;
}

// The process number of a temporary name of the file name; 0 when the name is not one of ours.
long writerOf(const char *entry, const String &fileName) {
	const String prefix = fileName + kTempInfix;
	if (strncmp(entry, prefix.c_str(), prefix.size()) != 0)
		return 0;
	const char *p = entry + prefix.size();
	char *end;
	const long pid = strtol(p, &end, 10);
	if (end == p || pid <= 0 || *end != '-' || strlen(end + 1) != 6)
		return 0;
	return pid;
}

// Removes the temporary files of the file that writers which are gone (killed in the middle of a
// write) left behind; those of running writers stay.
void removeStaleTemporaries(const String &path) {
	DIR *dir = opendir(folderOf(path).c_str());
	if (!dir)
		return;
	const String fileName = nameOf(path);
	while (struct dirent *entry = readdir(dir)) {
		const long pid = writerOf(entry->d_name, fileName);
		if (pid == 0 || pid == (long)getpid() || kill((pid_t)pid, 0) == 0 || errno != ESRCH)
			continue;
		struct stat st;
		if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
		    st.st_uid == geteuid())
			unlinkat(dirfd(dir), entry->d_name, 0);
	}
	closedir(dir);
}

// Makes the rename itself last across a power loss; where the folder cannot be synced, it is not.
void syncFolderOf(const String &path) {
	const int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
	fsync(fd);
	close(fd);
}

FILE *openInPlace(const String &path) {
	const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	FILE *file = fdopen(fd, "wb");
	if (!file)
		close(fd);
	return file;
}

} // End of anonymous namespace

ReplacingWriteStream *ReplacingWriteStream::make(const String &path) {
	const String finalPath = finalFileOf(path);
	struct stat old;
	const bool exists = stat(finalPath.c_str(), &old) == 0;

	// A device such as /dev/null takes the text as it is; replacing it would put a file in its place.
	if (exists && S_ISCHR(old.st_mode)) {
		FILE *file = openInPlace(finalPath);
		return file ? new ReplacingWriteStream(finalPath, String(), file) : nullptr;
	}
	if (exists && !S_ISREG(old.st_mode)) {
		warning("ReplacingWriteStream::make: '%s' is not a regular file; it is not written over",
		        finalPath.c_str());
		return nullptr;
	}

	String tempPath;
	const int fd = createTemporary(finalPath, exists, tempPath);
	if (fd < 0)
		return nullptr;
	if (exists) {
		// Only root may give the file another owner; a refusal leaves it the writer's.
		const int owned = fchown(fd, old.st_uid, old.st_gid);
		(void)owned;
		fchmod(fd, old.st_mode & 07777);
	}
	FILE *file = fdopen(fd, "wb");
	if (!file) {
		close(fd);
		unlink(tempPath.c_str());
		return nullptr;
	}
	return new ReplacingWriteStream(finalPath, tempPath, file);
}

ReplacingWriteStream::ReplacingWriteStream(const String &path, const String &tempPath, FILE *file)
    : _path(path), _tempPath(tempPath), _file(file), _failed(false) {}

ReplacingWriteStream::~ReplacingWriteStream() {
	finalize();
}

uint32 ReplacingWriteStream::write(const void *dataPtr, uint32 dataSize) {
	if (!_file)
		return 0;
	return (uint32)fwrite(dataPtr, 1, dataSize, _file);
}

bool ReplacingWriteStream::flush() {
	if (!_file)
		return !_failed;
	return fflush(_file) == 0 && !ferror(_file);
}

bool ReplacingWriteStream::err() const {
	return _failed || (_file && ferror(_file));
}

void ReplacingWriteStream::clearErr() {
	if (_file)
		clearerr(_file);
}

void ReplacingWriteStream::finalize() {
	if (!_file)
		return;
	bool ok = fflush(_file) == 0 && !ferror(_file);
	// The data must be on the disk before the name points at it, or a crash could leave an empty file.
	if (ok && !_tempPath.empty())
		ok = fsync(fileno(_file)) == 0;
	if (fclose(_file) != 0)
		ok = false;
	_file = nullptr;

	if (_tempPath.empty()) {
		_failed = !ok;
		return;
	}
	if (ok && rename(_tempPath.c_str(), _path.c_str()) != 0)
		ok = false;
	if (!ok) {
		unlink(_tempPath.c_str());
		_failed = true;
		return;
	}
	syncFolderOf(_path);
	removeStaleTemporaries(_path);
}

} // End of namespace Common
