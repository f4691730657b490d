// The save-file manager over one directory on disk, named by the "savepath" setting. Saves are written
// gzip-compressed and read back compressed or plain; a save name is a plain file name in that
// directory, so no caller can reach a file outside it.
#ifndef FILES_DEFAULT_SAVES_H
#define FILES_DEFAULT_SAVES_H

#include "files/fs.h"
#include "files/savefile.h"

class DefaultSaveFileManager : public Common::SaveFileManager {
public:
	// Registers no default save path: without a "savepath" setting saves go to the working directory.
	DefaultSaveFileManager();
	// Registers the path as the default of "savepath".
	explicit DefaultSaveFileManager(const Common::String &defaultSavepath);

	// Every operation first checks the save directory (checkPath) and the name: a directory that
	// cannot be used, or a name that is empty, ".", "..", or holds "/" or a NUL byte, fails at once
	// with the error state set.

	// A new gzip-compressing stream writing the save; null when it cannot be created.
	Common::WriteStream *openForSaving(const Common::String &filename) override;
	// A new stream reading the save, decompressing gzip or zlib data and passing plain data through;
	// null when it does not exist or cannot be opened.
	Common::SeekableReadStream *openForLoading(const Common::String &filename) override;
	// Deletes the save; false on failure, with error 6 (permission denied) or 7 (no such save) set
	// when that was the reason.
	bool removeSavefile(const Common::String &filename) override;
	// The names of the files in the save directory that match the pattern, ignoring case.
	Common::Array<Common::String> listSavefiles(const Common::String &pattern) override;

	// The save directory: the "savepath" setting; empty means the working directory. A stored "None"
	// is removed from the configuration (which is written back) and the setting read again.
	virtual Common::String getSavePath() const;
	// Clears the error state, then sets it when the directory is missing (7) or not a directory (8).
	virtual void checkPath(const Common::FSNode &dir);

private:
	// Checks the save directory; false, with the error state set, when it cannot be used. dir then
	// holds the directory's node.
	bool checkSaveDirectory(Common::FSNode &dir);
	// Checks the name and the save directory; false, with the error state set, when either is at
	// fault. file then holds the save's node.
	bool locateSave(const Common::String &filename, Common::FSNode &file);
};

#endif
