#include "files/savefile.h"

namespace Common {

namespace {

// Renaming copies the save through a buffer of this size.
const uint32 kCopyChunk = 8192;

} // namespace

void SaveFileManager::setError(Error error, const String &errorDesc) {
	_error = error;
	_errorDesc = errorDesc;
}

void SaveFileManager::clearError() {
	_error = kErrorNone;
	_errorDesc.clear();
}

String SaveFileManager::popErrorDesc() {
	const String desc = _errorDesc;
	clearError();
	return desc;
}

bool SaveFileManager::renameSavefile(const String &oldName, const String &newName) {
	// Opening the target for writing would empty the very file that is to be copied.
	if (oldName == newName)
		return false;

	SeekableReadStream *in = openForLoading(oldName);
	if (!in)
		return false;
	WriteStream *out = openForSaving(newName);
	if (!out) {
		delete in;
		return false;
	}

	bool copied = true;
	byte buf[kCopyChunk];
	for (;;) {
		const uint32 got = in->read(buf, kCopyChunk);
		if (in->err()) {
			copied = false;
			break;
		}
		if (got > 0 && out->write(buf, got) != got) {
			copied = false;
			break;
		}
		if (got < kCopyChunk)
			break;
	}
	delete in;

	if (copied) {
		out->finalize();
		copied = !out->err();
	}
	delete out;

	if (!copied) {
		// A half-written copy must not pass for a save; the old one is kept as it was.
		removeSavefile(newName);
		return false;
	}
	return removeSavefile(oldName);
}

} // End of namespace Common
