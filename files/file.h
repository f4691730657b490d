// Files by name: File reads a member of an archive, by default of the global search set, so game data
// is found wherever the set finds it; DumpFile writes a file on disk. Both are streams that forward to
// the stream they opened.
#ifndef FILES_FILE_H
#define FILES_FILE_H

#include "core/noncopyable.h"
#include "core/str.h"
#include "core/stream.h"

namespace Common {

class Archive;
class FSNode;

// A file opened for reading. Created closed; closes itself when destroyed.
class File : public SeekableReadStream, public NonCopyable {
public:
	File();
	~File() override;

	// A closed file reports the end of its data and no error; reads deliver nothing.
	bool err() const override;
	void clearErr() override;
	bool eos() const override;
	uint32 read(void *dataPtr, uint32 dataSize) override;
	// 0 for a closed file.
	int32 pos() const override;
	// 0 for a closed file.
	int32 size() const override;
	// False for a closed file.
	bool seek(int32 offs, int whence = SEEK_SET) override;

	// Opens the member of the search manager's set, trying the name with a trailing "." too; false
	// when neither is found. An open file is closed first.
	virtual bool open(const String &filename);
	// Opens the member of the archive, trying the name with a trailing "." too; false when neither is
	// found. The file keeps the name as asked.
	virtual bool open(const String &filename, Archive &archive);
	// Opens the file of the node under its path; false, with a warning, when it is missing or a
	// directory, and false when it cannot be read.
	virtual bool open(const FSNode &node);
	// Takes ownership of the stream under the name; false (the file stays closed) for a null stream.
	virtual bool open(SeekableReadStream *stream, const String &name);
	// Deletes the stream, if any; the name stays.
	virtual void close();

	// True while a stream is held.
	bool isOpen() const;
	// The name the file was last opened under (a node's path for the node form).
	const char *getName() const { return _name.c_str(); }

	// True when the search manager's set has the name, or the name with a trailing ".".
	static bool exists(const String &filename);

private:
	SeekableReadStream *_handle;
	String _name;
};

// A file opened for writing, created or truncated. Created closed; closes itself when destroyed.
// Nothing written is lost silently: a failed write, flush or close shows in err() until clearErr()
// or the next open, and close() warns when the data could not all be written out.
class DumpFile : public WriteStream, public NonCopyable {
public:
	DumpFile();
	~DumpFile() override;

	// True when a write, flush or close of this file failed (or data was written while closed).
	bool err() const override;
	void clearErr() override;
	// Returns the bytes accepted; 0 for a closed file, which then counts as an error.
	uint32 write(const void *dataPtr, uint32 dataSize) override;
	// Writes out what is buffered; false when that failed. For a closed file: false when anything was
	// lost since it was opened.
	bool flush() override;

	// Opens the file at the path; false when it cannot be created.
	virtual bool open(const String &filename);
	// Opens the file of the node; false for a directory (with a warning) or when it cannot be created.
	// An open file is closed first.
	virtual bool open(const FSNode &node);
	// Writes out and closes the file; a failure leaves err() set and is reported as a warning.
	virtual void close();

	// True while a stream is held.
	bool isOpen() const;

private:
	WriteStream *_handle;
	bool _failed; // a write, flush or close failed since the last open
};

} // End of namespace Common

#endif
