// An INI-style text file held in memory in file order, for the engines' own data and settings files:
// [sections] of key=value entries, with the comment lines that stood above each header and entry, read
// from files, streams or save files and written back with those comments.
#ifndef FILES_CONFIG_FILE_H
#define FILES_CONFIG_FILE_H

#include "core/list.h"
#include "core/str.h"

namespace Common {

class SeekableReadStream;
class WriteStream;

// Section and key names are compared ignoring case; look-ups find the first match.
class ConfigFile {
public:
	// One entry of a section.
	struct KeyValue {
		String key;
		String value;
		String comment; // the comment lines above the entry, each ending in "\n"
	};

	typedef List<KeyValue> SectionKeyList;

	// One [name] section.
	struct Section {
		String name;
		List<KeyValue> keys; // in file order; a key may occur more than once after loading
		String comment;      // the comment lines above the header, each ending in "\n"

		// True when an entry of that key exists.
		bool hasKey(const String &key) const;
		// The first entry of that key; null when there is none.
		const KeyValue *getKey(const String &key) const;
		// Gives the first entry of that key the value, or appends a new entry. A key with a line
		// break or "=", or a value with a line break, would break the file: refused with a warning.
		void setKey(const String &key, const String &value);
		// Removes the first entry of that key, if any.
		void removeKey(const String &key);
		// A copy of the entries.
		const SectionKeyList getKeys() const { return keys; }
	};

	typedef List<Section> SectionList;

	// An empty file.
	ConfigFile();
	~ConfigFile();

	// True when every character is an ASCII letter or digit, "-", "_" or "." (true for "").
	static bool isValidName(const String &name);

	// Removes every section.
	void clear();

	// Reads the file found through the search set, appending its sections; false when it cannot be
	// opened or read.
	bool loadFromFile(const String &filename);
	// Reads the save file (compressed or plain), appending its sections; false when it cannot be
	// opened or read.
	bool loadFromSaveFile(const char *filename);
	// Reads the stream to its end, appending its sections to those held; false on a read error.
	// Structurally broken text (a bad section header, an entry outside a section, a line without
	// "=") is a fatal error.
	bool loadFromStream(SeekableReadStream &stream);
	// Writes every section to the file at the path; false when it cannot be created or written.
	bool saveToFile(const String &filename);
	// Writes every section to the save file of that name (compressed); false when it cannot be
	// created or written completely.
	bool saveToSaveFile(const char *filename);
	// Writes every section and flushes the stream; false when the stream reports an error.
	bool saveToStream(WriteStream &stream);

	// True when a section of that name exists.
	bool hasSection(const String &section) const;
	// Removes the first section of that name, if any.
	void removeSection(const String &section);
	// The first section of that name; null when there is none.
	Section *getSection(const String &section);
	const Section *getSection(const String &section) const;
	// Gives the first section of the old name the new one (nothing when there is none). A new name
	// with a line break or "=" would break the file: refused with a warning.
	void renameSection(const String &oldName, const String &newName);

	// True when the section exists and has an entry of that key.
	bool hasKey(const String &key, const String &section) const;
	// Copies the value of the first entry of that key into value; false (value untouched) when the
	// section or the key does not exist.
	bool getKey(const String &key, const String &section, String &value) const;
	// Sets the key in the section, appending a new section when there is none. Names with a line
	// break or "=", or a value with a line break, would break the file: refused with a warning.
	void setKey(const String &key, const String &section, const String &value);
	// Removes the first entry of that key from the section, if both exist.
	void removeKey(const String &key, const String &section);
	// A copy of the section's entries; empty when the section does not exist.
	const SectionKeyList getKeys(const String &section) const;

private:
	SectionList sections; // in file order
};

} // End of namespace Common

#endif
