/*
 * File and DumpFile each own one stream and forward their calls to it. File's other open forms
 * find a stream and hand it to the form that takes one, which stores it with the name. Opening
 * closes what was open before, and closing deletes the stream. DumpFile also keeps a failure flag
 * apart from its stream, so an error outlives the stream it came from.
 */
#include "files/file.h"

#include "core/debug.h"
#include "core/textconsole.h"
#include "files/archive.h"
#include "files/fs.h"

namespace Common {

File::File() : _handle(nullptr) {}

File::~File() {
	// close() is virtual, but in a destructor this class's own version runs, not one from a
	// derived class.
	close();
}

bool File::open(const String &filename) {
	return open(filename, SearchManager::instance());
}

bool File::open(const String &filename, Archive &archive) {
	// Closing before the lookup means a failed open leaves the file closed, not still reading the
	// old data.
	close();

	SeekableReadStream *stream = archive.createReadStreamForMember(filename);
	if (stream) {
		debug(3, "Opening hashed: %s", filename.c_str());
	} else {
		// Some game media name their files with a trailing dot ("intro.dat.").
		stream = archive.createReadStreamForMember(filename + ".");
		if (stream)
			debug(3, "Opening hashed: %s.", filename.c_str());
	}

	// A null stream is passed on as well: the stream form logs the failure and returns false.
	return open(stream, filename);
}

bool File::open(const FSNode &node) {
	close();

	if (!node.exists()) {
		warning("File::open: '%s' does not exist", node.getPath().c_str());
		return false;
	} else if (node.isDirectory()) {
		warning("File::open: '%s' is a directory", node.getPath().c_str());
		return false;
	}

	return open(node.createReadStream(), node.getPath());
}

bool File::open(SeekableReadStream *stream, const String &name) {
	// The old stream is deleted before the new one is stored, so the stream passed in must not be
	// the one already held.
	close();

	// Only a successful open changes the name; after a failure getName() still gives the earlier
	// one.
	if (stream) {
		_handle = stream;
		_name = name;
	} else {
		debug(2, "File::open: opening '%s' failed", name.c_str());
	}
	return _handle != nullptr;
}

bool File::exists(const String &filename) {
	SearchManager &search = SearchManager::instance();
	return search.hasFile(filename) || search.hasFile(filename + ".");
}

void File::close() {
	delete _handle;
	_handle = nullptr;
}

bool File::isOpen() const {
	return _handle != nullptr;
}

bool File::err() const {
	return _handle && _handle->err();
}

void File::clearErr() {
	if (_handle)
		_handle->clearErr();
}

bool File::eos() const {
	// A missing stream counts as the end, so a loop that reads until eos() stops on a closed file.
	return !_handle || _handle->eos();
}

int32 File::pos() const {
	return _handle ? _handle->pos() : 0;
}

int32 File::size() const {
	return _handle ? _handle->size() : 0;
}

bool File::seek(int32 offs, int whence) {
	return _handle && _handle->seek(offs, whence);
}

uint32 File::read(void *ptr, uint32 len) {
	return _handle ? _handle->read(ptr, len) : 0;
}

DumpFile::DumpFile() : _handle(nullptr), _failed(false) {}

DumpFile::~DumpFile() {
	close();
}

bool DumpFile::open(const String &filename) {
	return open(FSNode(filename));
}

bool DumpFile::open(const FSNode &node) {
	close();
	// This must follow close(), which may set the flag for the previous file; the new one starts
	// without that error.
	_failed = false;

	if (node.isDirectory()) {
		warning("DumpFile::open: FSNode is a directory");
		return false;
	}

	_handle = node.createWriteStream();
	if (!_handle)
		debug(2, "File %s not found", node.getName().c_str());

	return _handle != nullptr;
}

void DumpFile::close() {
	if (!_handle)
		return;

	// Deleting the stream closes the file, which can no longer report anything: write it out first.
	const bool written = _handle->flush() && !_handle->err();
	delete _handle;
	_handle = nullptr;
	// With the stream gone, only the flag lets err() report the loss after closing.
	if (!written) {
		_failed = true;
		warning("DumpFile::close: the file could not be written out completely");
	}
}

bool DumpFile::isOpen() const {
	return _handle != nullptr;
}

bool DumpFile::err() const {
	return _failed || (_handle && _handle->err());
}

void DumpFile::clearErr() {
	_failed = false;
	if (_handle)
		_handle->clearErr();
}

uint32 DumpFile::write(const void *ptr, uint32 len) {
	if (!_handle) {
		// Writing zero bytes to a closed file loses nothing, so it is no error.
		if (len)
			_failed = true;
		return 0;
	}
	const uint32 written = _handle->write(ptr, len);
	// If 60 of 100 bytes are accepted, 60 is returned and the failure is remembered, whatever the
	// stream's own err() says.
	if (written != len)
		_failed = true;
	return written;
}

bool DumpFile::flush() {
	if (!_handle)
		return !_failed;
	if (!_handle->flush()) {
		_failed = true;
		return false;
	}
	return true;
}

} // End of namespace Common
