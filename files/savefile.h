// The save-file service that engines reach through OSystem::getSavefileManager: named saves in one
// save directory, opened for writing (compressed) and reading, listed by pattern, removed and renamed,
// with the last failure kept as a code and a text the caller can show.
#ifndef FILES_SAVEFILE_H
#define FILES_SAVEFILE_H

#include "core/array.h"
#include "core/error.h"
#include "core/noncopyable.h"
#include "core/str.h"
#include "core/stream.h"

namespace Common {

class SaveFileManager : public NonCopyable {
public:
	// A new manager has no error (code 0, empty text).
	SaveFileManager() : _error(kErrorNone) {}

	// Stores the code and the text of a failure.
	virtual void setError(Error error, const String &errorDesc);
	virtual ~SaveFileManager() {}

	// Forgets the last failure: code 0, empty text.
	virtual void clearError();
	// The code of the last failure; 0 when there was none.
	virtual Error getError() const { return _error; }
	// The text of the last failure; empty when there was none.
	virtual String getErrorDesc() const { return _errorDesc; }
	// The text of the last failure, which is then forgotten (as clearError).
	virtual String popErrorDesc();

	// A new stream writing the save of that name, created or replaced; null when it cannot be made
	// (the error state tells why when the save directory or the name is at fault). Caller owns it:
	// finalize() it and check err() to know that the save was written completely.
	virtual WriteStream *openForSaving(const String &name) = 0;
	// A new stream reading the save of that name; null when it does not exist or cannot be opened.
	// Caller owns it.
	virtual SeekableReadStream *openForLoading(const String &name) = 0;
	// Deletes the save of that name; false when that failed (the error state may tell why).
	virtual bool removeSavefile(const String &name) = 0;
	// Gives the save the new name, replacing a save of that name, by copying it and then removing the
	// old one. False when old and new are the same, when the old save cannot be read, or when the copy
	// cannot be written completely; the old save is then untouched. False also when the copy was made
	// but the old save could not be removed (both then exist).
	virtual bool renameSavefile(const String &oldName, const String &newName);
	// The names of the saves that match the pattern ('*' and '?', ignoring case), unsorted; empty
	// when there are none or the save directory cannot be used.
	virtual Array<String> listSavefiles(const String &pattern) = 0;

protected:
	Error _error;
	String _errorDesc;
};

} // End of namespace Common

#endif
