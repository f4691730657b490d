/*
 * Turns INI text into a list of sections, each with a list of entries, and writes that list back
 * as text. The loaders end in loadFromStream() and the savers in saveToStream(); the other
 * functions differ only in how they open and finish the stream. Look-ups and edits scan the lists
 * from the front and act on the first match. The setters and renameSection() refuse text that
 * would not stay on its line, so that the saved file keeps one line per entry.
 */
#include "files/config-file.h"

#include "core/stream.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/file.h"
#include "files/ini-tokenizer.h"
#include "files/savefile.h"

namespace Common {

namespace {

// The characters of section names that the reader accepts.
bool isNameChar(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
	       c == '_' || c == '.';
}

// The INI line rules: "#", ";" and "(" open a comment.
constexpr IniLineTokenizer kTokenizer("#;(", isNameChar);

bool hasLineBreak(const String &text) {
	return text.contains('\n') || text.contains('\r');
}

// A name that, written out, would end its line early or be read back as a different entry.
bool breaksLine(const String &name) {
	return hasLineBreak(name) || name.contains('=');
}

// Checks what setKey is about to write; false, with a warning, when it would break the file.
bool isWritableEntry(const char *operation, const String &key, const String &value) {
	if (breaksLine(key)) {
		warning("%s: Key name '%s' holds a line break or '='; not set", operation, key.c_str());
		return false;
	}
	// Unlike a key, a value may hold "=".
	if (hasLineBreak(value)) {
		warning("%s: Value of key '%s' holds a line break; not set", operation, key.c_str());
		return false;
	}
	return true;
}

} // namespace

bool ConfigFile::Section::hasKey(const String &key) const {
	return getKey(key) != nullptr;
}

// The result points into the list, so it must not be used after the entry is removed.
const ConfigFile::KeyValue *ConfigFile::Section::getKey(const String &key) const {
	for (List<KeyValue>::const_iterator i = keys.begin(); i != keys.end(); ++i) {
		if (key.equalsIgnoreCase(i->key))
			return &(*i);
	}
	return nullptr;
}

void ConfigFile::Section::setKey(const String &key, const String &value) {
	if (!isWritableEntry("ConfigFile::Section::setKey", key, value))
		return;
	for (List<KeyValue>::iterator i = keys.begin(); i != keys.end(); ++i) {
		if (key.equalsIgnoreCase(i->key)) {
			// Only the value changes: the entry keeps its place, its comment and the spelling of
			// its key.
			i->value = value;
			return;
		}
	}
	KeyValue entry;
	entry.key = key;
	entry.value = value;
	keys.push_back(entry);
}

void ConfigFile::Section::removeKey(const String &key) {
	for (List<KeyValue>::iterator i = keys.begin(); i != keys.end(); ++i) {
		if (key.equalsIgnoreCase(i->key)) {
			// The iterator is not used after the erase. If the key occurs twice, the second entry
			// is now the one that look-ups find.
			keys.erase(i);
			return;
		}
	}
}

ConfigFile::ConfigFile() {}

ConfigFile::~ConfigFile() {}

bool ConfigFile::isValidName(const String &name) {
	for (uint32 i = 0; i < name.size(); ++i) {
		if (!isNameChar(name[i]))
			return false;
	}
	return true;
}

// The loaders append to what is held, so call this first to replace the contents instead.
void ConfigFile::clear() {
	sections.clear();
}

bool ConfigFile::loadFromFile(const String &filename) {
	File file;
	if (!file.open(filename))
		return false;
	return loadFromStream(file);
}

bool ConfigFile::loadFromSaveFile(const char *filename) {
	SaveFileManager *saveFileMan = g_system ? g_system->getSavefileManager() : nullptr;
	if (!saveFileMan)
		return false;
	SeekableReadStream *loadFile = saveFileMan->openForLoading(filename);
	if (!loadFile)
		return false;
	const bool status = loadFromStream(*loadFile);
	// The stream is owned here and is deleted whether or not the reading succeeded.
	delete loadFile;
	return status;
}

bool ConfigFile::saveToFile(const String &filename) {
	DumpFile file;
	if (!file.open(filename))
		return false;
	bool status = saveToStream(file);
	// Closing writes out what is still buffered; a failure there counts too.
	file.close();
	return status && !file.err();
}

bool ConfigFile::saveToSaveFile(const char *filename) {
	SaveFileManager *saveFileMan = g_system ? g_system->getSavefileManager() : nullptr;
	if (!saveFileMan)
		return false;
	WriteStream *saveFile = saveFileMan->openForSaving(filename);
	if (!saveFile)
		return false;
	bool status = saveToStream(*saveFile);
	// The compressed data is complete only once the stream is finalized.
	saveFile->finalize();
	// The error state is read after finalize(), which may still write, and before the stream is
	// deleted.
	status = status && !saveFile->err();
	delete saveFile;
	return status;
}

// The section being read is kept in a local and stored only when the next header or the end of the
// text is reached. Comment lines gather in another local until a header or an entry takes them.
// For "[x]", "k=1", "[y]", section x is stored on reading "[y]", and y after the loop.
bool ConfigFile::loadFromStream(SeekableReadStream &stream) {
	Section section;
	KeyValue kv;
	String comment;
	int lineno = 0;

	while (!stream.eos() && !stream.err()) {
		lineno++;
		const IniLine line = kTokenizer.tokenize(stream.readLine());

		switch (line.kind) {
			case IniLine::kBlank:
				// Blank lines are not kept, so they are gone after saving. The gathered comment
				// stays, which joins comment lines that a blank line parted.
				break;
			case IniLine::kComment:
				comment += line.text;
				comment += "\n";
				break;
			case IniLine::kSectionUnclosed:
				// The two error cases have no break; they rely on error() being fatal.
				error("ConfigFile::loadFromStream: missing ] in line %d", lineno);
			case IniLine::kSectionBadChar:
				error("ConfigFile::loadFromStream: Invalid character '%c' occured in section name in line %d",
				      line.badChar, lineno);
			case IniLine::kSection:
				// An empty name means that no header has been read yet, so there is nothing to
				// store.
				if (!section.name.empty())
					sections.push_back(section);
				section.name = line.name;
				// The same local serves every section, so the entries of the one just stored must
				// be cleared.
				section.keys.clear();
				section.comment = comment;
				comment.clear();
				break;
			case IniLine::kKeyValue:
			case IniLine::kJunk:
				// Junk shares this check with entries, so a junk line before the first header is
				// reported as standing outside a section.
				if (section.name.empty())
					error("ConfigFile::loadFromStream: Key/value pair found outside a section in line %d",
					      lineno);
				if (line.kind == IniLine::kJunk)
					error("Config file buggy: Junk found in line line %d: '%s'", lineno, line.text.c_str());
				kv.key = line.key;
				kv.value = line.value;
				kv.comment = comment;
				comment.clear();
				section.keys.push_back(kv);
				break;
		}
	}

	// The last section has no header after it that would store it.
	if (!section.name.empty())
		sections.push_back(section);

	// A read error means the text was not read completely, even when the end was reported too.
	return !stream.err();
}

bool ConfigFile::saveToStream(WriteStream &stream) {
	for (SectionList::const_iterator i = sections.begin(); i != sections.end(); ++i) {
		// Comments already end in a line break, so none is added here. An entry made by setKey()
		// has an empty comment.
		if (!i->comment.empty())
			stream.writeString(i->comment);
		stream.writeByte('[');
		stream.writeString(i->name);
		stream.writeByte(']');
		stream.writeByte('\n');

		for (List<KeyValue>::const_iterator kv = i->keys.begin(); kv != i->keys.end(); ++kv) {
			if (!kv->comment.empty())
				stream.writeString(kv->comment);
			stream.writeString(kv->key);
			stream.writeByte('=');
			stream.writeString(kv->value);
			stream.writeByte('\n');
		}
	}

	// Flushing first lets the check below include a failure to write bytes that were still
	// buffered.
	stream.flush();
	return !stream.err();
}

bool ConfigFile::hasSection(const String &section) const {
	return getSection(section) != nullptr;
}

void ConfigFile::removeSection(const String &section) {
	for (SectionList::iterator i = sections.begin(); i != sections.end(); ++i) {
		if (section.equalsIgnoreCase(i->name)) {
			sections.erase(i);
			return;
		}
	}
}

// The caller may change the section through the result, but must not use it after the section is
// removed or the file cleared.
ConfigFile::Section *ConfigFile::getSection(const String &section) {
	for (SectionList::iterator i = sections.begin(); i != sections.end(); ++i) {
		if (section.equalsIgnoreCase(i->name))
			return &(*i);
	}
	return nullptr;
}

const ConfigFile::Section *ConfigFile::getSection(const String &section) const {
	for (SectionList::const_iterator i = sections.begin(); i != sections.end(); ++i) {
		if (section.equalsIgnoreCase(i->name))
			return &(*i);
	}
	return nullptr;
}

void ConfigFile::renameSection(const String &oldName, const String &newName) {
	Section *s = getSection(oldName);
	if (!s)
		return;
	if (breaksLine(newName)) {
		warning("ConfigFile::renameSection: Section name '%s' holds a line break or '='; not renamed",
		        newName.c_str());
		return;
	}
	// The section keeps its place, its comment and its entries.
	s->name = newName;
}

bool ConfigFile::hasKey(const String &key, const String &section) const {
	const Section *s = getSection(section);
	if (!s)
		return false;
	return s->hasKey(key);
}

bool ConfigFile::getKey(const String &key, const String &section, String &value) const {
	// Only the first section of the name is searched: with two sections "x", a key that stands
	// only in the second is not found.
	const Section *s = getSection(section);
	if (!s)
		return false;
	const KeyValue *kv = s->getKey(key);
	if (!kv)
		return false;
	value = kv->value;
	return true;
}

void ConfigFile::setKey(const String &key, const String &section, const String &value) {
	Section *s = getSection(section);
	if (s) {
		// This makes its own checks of key and value. The ones below serve the new section and
		// come before it is built, so a refused entry leaves no empty section behind.
		s->setKey(key, value);
		return;
	}
	if (breaksLine(section)) {
		warning("ConfigFile::setKey: Section name '%s' holds a line break or '='; not set", section.c_str());
		return;
	}
	if (!isWritableEntry("ConfigFile::setKey", key, value))
		return;

	KeyValue kv;
	kv.key = key;
	kv.value = value;

	Section newSection;
	newSection.name = section;
	newSection.keys.push_back(kv);
	sections.push_back(newSection);
}

void ConfigFile::removeKey(const String &key, const String &section) {
	Section *s = getSection(section);
	if (s)
		s->removeKey(key);
}

const ConfigFile::SectionKeyList ConfigFile::getKeys(const String &section) const {
	const Section *s = getSection(section);
	if (!s)
		return SectionKeyList();
	return s->keys;
}

} // End of namespace Common
