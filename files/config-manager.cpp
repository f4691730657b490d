#include "files/config-manager.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/stream.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "files/file.h"
#include "files/fs.h"
#include "files/ini-tokenizer.h"
#include "files/replacing-stream.h"

DECLARE_SINGLETON(Common::ConfigManager)

namespace Common {

const char *const ConfigManager::kApplicationDomain = "tavrion";
const char *const ConfigManager::kTransientDomain = "__TRANSIENT";

namespace {

// The key that marks a target named on the command line without a domain of its own.
const char *const kCommandLineMark = "id_came_from_command_line";

// A character a domain header may hold.
bool isDomainNameChar(char c) {
	return isalnum((byte)c) || c == '-' || c == '_';
}

// The configuration file's line rules: "#" opens a comment.
constexpr IniLineTokenizer kTokenizer("#", isDomainNameChar);

// For a message: the text after its leading white space, each zero byte shown as a backslash and "0".
String showZeroBytes(const String &text) {
	uint32 i = 0;
	while (i < text.size() && isspace((byte)text[i]))
		++i;
	String shown;
	for (; i < text.size(); ++i) {
		if (text[i] == 0)
			shown += "\\0";
		else
			shown += text[i];
	}
	return shown;
}

// The message for a line that is neither blank, comment, header nor key; shown is the line as quoted.
String junkFound(int lineno, const String &shown) {
	return String::printf("Config file buggy: Junk found in line line %d: '%s'", lineno, shown.c_str());
}

// True when every character of the name may stand in a header; the empty name is valid.
bool isValidDomainName(const String &domName) {
	for (uint32 i = 0; i < domName.size(); ++i) {
		if (!isDomainNameChar(domName[i]))
			return false;
	}
	return true;
}

// A name under which a domain can be written and read back: a header "[]" is followed by no key.
bool isWritableDomainName(const String &domName) {
	return !domName.empty() && isValidDomainName(domName);
}

bool holdsLineBreakOrNul(const String &text) {
	for (uint32 i = 0; i < text.size(); ++i) {
		const char c = text[i];
		if (c == '\n' || c == '\r' || c == 0)
			return true;
	}
	return false;
}

// A key reads back as a key only without line breaks and "=", and when its first non-blank character
// opens neither a comment nor a header.
bool isWritableKey(const String &key) {
	if (holdsLineBreakOrNul(key) || key.contains('='))
		return false;
	const char *p = key.c_str();
	while (isspace((byte)*p))
		++p;
	return *p != '#' && *p != '[';
}

bool isWritableValue(const String &value) {
	return !holdsLineBreakOrNul(value);
}

// A comment reads back as the same comment only when it is whole "#" lines.
bool isWritableComment(const String &comment) {
	if (comment.empty())
		return true;
	if (comment.lastChar() != '\n')
		return false;
	bool lineStart = true;
	for (uint32 i = 0; i < comment.size(); ++i) {
		const char c = comment[i];
		if (c == 0 || c == '\r' || (lineStart && c != '#'))
			return false;
		lineStart = c == '\n';
	}
	return true;
}

// Warns and returns false when the file could not hold the pair.
bool checkStorable(const String &key, const String &value) {
	if (!isWritableKey(key)) {
		warning("ConfigManager::set: the key '%s' cannot be stored in the configuration file", key.c_str());
		return false;
	}
	if (!isWritableValue(value)) {
		warning("ConfigManager::set: the value of '%s' holds a line break and is not stored", key.c_str());
		return false;
	}
	return true;
}

// Passes writes on and remembers whether any byte was refused, so that a configuration is never taken
// as written when part of it is missing.
class CheckedWriteStream : public WriteStream {
public:
	explicit CheckedWriteStream(WriteStream &target) : _target(target), _failed(false) {}

	uint32 write(const void *dataPtr, uint32 dataSize) override {
		const uint32 written = _target.write(dataPtr, dataSize);
		if (written != dataSize)
			_failed = true;
		return written;
	}
	bool flush() override {
		if (!_target.flush())
			_failed = true;
		return !_failed;
	}
	void finalize() override { _target.finalize(); }
	bool err() const override { return _failed || _target.err(); }

private:
	WriteStream &_target;
	bool _failed;
};

void writeText(WriteStream &stream, const String &text) {
	stream.write(text.c_str(), text.size());
}

// What a configuration file that could not be opened reads as: a stream in its error state.
class UnreadableStream : public SeekableReadStream {
public:
	bool err() const override { return true; }
	bool eos() const override { return false; }
	uint32 read(void *, uint32) override { return 0; }
	int32 pos() const override { return 0; }
	int32 size() const override { return 0; }
	bool seek(int32, int) override { return false; }
};

// The number of lines of the file text that start with "[", each a header or a broken line.
uint32 countHeaderLines(const byte *text, uint32 size) {
	uint32 count = 0;
	for (uint32 i = 0; i < size; ++i) {
		if (text[i] == '[' && (i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r'))
			++count;
	}
	return count;
}

} // End of anonymous namespace

ConfigManager::ConfigManager() : _activeDomain(nullptr), _loadFailed(false), _writeFailureReported(false) {}

ConfigManager::~ConfigManager() {}

SeekableReadStream *openConfigReadStream(const FSNode &node) {
	if (!node.exists() || node.isDirectory())
		return node.createReadStream(); // null, with the node's warning
	SeekableReadStream *stream = node.createReadStream();
	if (stream)
		return stream;
	warning("Unable to read configuration file: %s", node.getPath().c_str());
	return new UnreadableStream();
}

// File ----------------------------------------------------------------------------------------------

void ConfigManager::loadDefaultConfigFile() {
	_loadFailed = false;
	_writeFailureReported = false;
	_filename.clear();
	SeekableReadStream *stream = g_system ? g_system->createConfigReadStream() : nullptr;
	if (stream) {
		// A file that could not be read (the stream fails at once) is not written over below.
		loadFromStream(*stream);
		delete stream;
	}
	flushToDisk();
}

void ConfigManager::loadConfigFile(const String &filename) {
	_loadFailed = false;
	_writeFailureReported = false;
	_filename = filename;

	FSNode node(filename);
	File file;
	if (!file.open(node)) {
		if (node.exists()) {
			// Writing now would replace settings that were never read.
			warning("Unable to read configuration file: %s", filename.c_str());
			_loadFailed = true;
		} else {
			printf("Creating configuration file: %s\n", filename.c_str());
		}
		return;
	}

	printf("Using configuration file: %s\n", filename.c_str());
	loadFromStream(file);
}

void ConfigManager::loadFromStream(SeekableReadStream &stream) {
	String failure;
	if (!loadFromStream(stream, failure))
		error("%s", failure.c_str());
}

// What loading carries from one line to the next.
struct ConfigManager::LoadState {
	int lineno = 0;
	// The "#" lines waiting for the next header or key.
	String comment;
	// The name of the last header; empty before the first.
	String domain;
	// Where the header's keys go ("__TRANSIENT" names the transient domain) and where their comments go.
	Domain *values = nullptr;
	Domain *comments = nullptr;
	// Where the comments of the header before went.
	Domain *previousComments = nullptr;
};

bool ConfigManager::loadFromStream(SeekableReadStream &stream, String &failure) {
	_loadFailed = false;
	clearLoadedDomains();

	LoadState state;
	bool parsed = true;
	// Zero bytes are kept in the lines so that a line holding one is refused rather than cut short.
	uint32 wholeSize = 0;
	byte *whole = readWhole(stream, wholeSize);
	if (whole) {
		// Sized for the file's headers at once: grown name by name, up to half of it would stay unused.
		_domainSaveOrder.reserve(countHeaderLines(whole, wholeSize));
		uint32 pos = 0;
		for (bool last = false; parsed && !last;) {
			++state.lineno;
			parsed = loadLine(takeLineWithZeros(whole, wholeSize, pos, last), state, failure);
		}
		free(whole);
	} else {
		while (parsed && !stream.eos() && !stream.err()) {
			++state.lineno;
			const String text = readLineWithZeros(stream);
			if (stream.err())
				break;
			parsed = loadLine(text, state, failure);
		}
	}
	finishLoadedDomain(state);

	if (stream.err()) {
		// A stream that failed before the first line comes from a file that could not be opened, which
		// its opener has reported.
		if (state.lineno > 0)
			warning("Unable to read the configuration file beyond line %d; it will not be written back",
			        state.lineno - 1);
		_loadFailed = true;
	}

	resolveActiveDomain();
	return parsed;
}

void ConfigManager::clearLoadedDomains() {
	_appDomain = Domain();
	_gameDomains.clear();
	_transientDomain = Domain();
	_domainSaveOrder.clear();
	// The active game domain is gone with the others; it is looked up again at the end of the load.
	_activeDomain = nullptr;
}

byte *ConfigManager::readWhole(SeekableReadStream &stream, uint32 &size) {
	// Reading a byte at a time costs more than the parsing: the rest of the stream comes in one read when
	// the stream gives it so. Otherwise (a device failing half-way) the lines come from the stream
	// itself, up to the failure.
	const int32 start = stream.pos();
	const int32 end = stream.size();
	if (start < 0 || end <= start)
		return nullptr;
	const uint32 bytes = (uint32)(end - start);
	byte *data = (byte *)malloc(bytes);
	if (!data)
		return nullptr;
	if (stream.read(data, bytes) == bytes && !stream.err()) {
		size = bytes;
		return data;
	}
	free(data);
	stream.clearErr();
	stream.seek(start);
	return nullptr;
}

bool ConfigManager::loadLine(const String &text, LoadState &state, String &failure) {
	if (memchr(text.c_str(), 0, text.size())) {
		failure = junkFound(state.lineno, showZeroBytes(text));
		return false;
	}

	const IniLine line = kTokenizer.tokenize(text);
	switch (line.kind) {
		case IniLine::kBlank:
			return true;
		case IniLine::kComment:
			state.comment += line.text;
			state.comment += "\n";
			return true;
		case IniLine::kSectionUnclosed:
			failure = String::printf("Config file buggy: missing ] in line %d", state.lineno);
			return false;
		case IniLine::kSectionBadChar:
			failure = String::printf(
			    "Config file buggy: Invalid character '%c' occurred in section name in line %d", line.badChar,
			    state.lineno);
			return false;
		case IniLine::kSection:
			startLoadedDomain(line.name, state);
			return true;
		case IniLine::kKeyValue:
		case IniLine::kJunk:
			break;
	}

	if (state.domain.empty()) {
		failure = String::printf("Config file buggy: Key/value pair found outside a domain in line %d",
		                         state.lineno);
		return false;
	}
	if (line.kind == IniLine::kJunk) {
		failure = junkFound(state.lineno, line.text);
		return false;
	}

	// A key that could not be written back as itself (" #x=1" reads as the key "#x") is dropped.
	if (checkStorable(line.key, line.value)) {
		state.values->setVal(line.key, line.value);
		state.comments->setKVComment(line.key, state.comment);
	}
	state.comment.clear();
	return true;
}

void ConfigManager::startLoadedDomain(const String &domName, LoadState &state) {
	finishLoadedDomain(state);
	// Keys go where set() with the domain's name puts them; comments and the header's comment go to the
	// application domain or to the game domain of the name, "__TRANSIENT" included.
	state.domain = domName;
	state.comments = domName == kApplicationDomain ? &_appDomain : &_gameDomains[domName];
	state.comments->setDomainComment(state.comment);
	state.comment.clear();
	state.values = getDomain(domName);
	_domainSaveOrder.append(domName);
}

void ConfigManager::finishLoadedDomain(LoadState &state) {
	// Targets made alike have the same keys, written in the same order, without comments.
	if (state.comments && state.previousComments)
		state.comments->shareKVCommentsWith(*state.previousComments);
	state.previousComments = state.comments;
}

void ConfigManager::flushToDisk() {
	if (_loadFailed) {
		warning("The configuration file was not read completely; it is not written over");
		return;
	}

	if (_filename.empty()) {
		if (!g_system)
			return;
		WriteStream *stream = g_system->createConfigWriteStream();
		if (!stream) {
			reportWriteFailure("Unable to write the configuration file");
			return;
		}
		CheckedWriteStream out(*stream);
		writeAllDomains(out);
		out.flush();
		out.finalize();
		const bool failed = out.err();
		delete stream;
		if (failed)
			reportWriteFailure("Unable to write the configuration file completely");
		else
			_writeFailureReported = false;
		return;
	}

	// The new file replaces the old one only once it is complete. The node gives the path as the file
	// system sees it ("~/" expanded).
	const String failure = String::printf("Unable to write configuration file: %s", _filename.c_str());
	WriteStream *file = ReplacingWriteStream::make(FSNode(_filename).getPath());
	if (!file) {
		reportWriteFailure(failure);
		return;
	}

	CheckedWriteStream out(*file);
	writeAllDomains(out);
	out.flush();
	file->finalize();
	const bool failed = out.err() || file->err();
	delete file;
	if (failed)
		reportWriteFailure(failure);
	else
		_writeFailureReported = false;
}

void ConfigManager::reportWriteFailure(const String &message) {
	// Every save of the run fails alike (a read-only folder, a full disk): one warning says it.
	if (_writeFailureReported)
		return;
	_writeFailureReported = true;
	warning("%s", message.c_str());
}

void ConfigManager::writeAllDomains(WriteStream &stream) {
	for (uint32 i = 0; i < _domainSaveOrder.size(); ++i) {
		const String name = _domainSaveOrder.name(i);
		if (name == kApplicationDomain) {
			writeDomain(stream, name, _appDomain);
		} else {
			DomainMap::const_iterator d = _gameDomains.find(name);
			if (d != _gameDomains.end())
				writeDomain(stream, name, d->_value);
		}
	}

	if (!_domainSaveOrder.contains(kApplicationDomain))
		writeDomain(stream, kApplicationDomain, _appDomain);

	for (DomainMap::const_iterator d = _gameDomains.begin(); d != _gameDomains.end(); ++d) {
		if (!_domainSaveOrder.contains(d->_key))
			writeDomain(stream, d->_key, d->_value);
	}
}

void ConfigManager::writeDomain(WriteStream &stream, const String &name, const Domain &domain) {
	if (domain.empty() || domain.contains(kCommandLineMark))
		return;

	// Such a name would inject other domains or keys into the file, or make it unreadable.
	if (!isWritableDomainName(name)) {
		warning("ConfigManager::writeDomain: the domain '%s' has a name the configuration file cannot hold; "
		        "it is not saved",
		        name.c_str());
		return;
	}

	// The domain goes out in one write.
	String text;
	if (isWritableComment(domain.getDomainComment()))
		text += domain.getDomainComment();
	text += "[";
	text += name;
	text += "]\n";

	for (Domain::const_iterator i = domain.begin(); i != domain.end(); ++i) {
		if (i->_value.empty())
			continue;
		// Pairs stored through the map's own operations bypass set(): check them here.
		if (!isWritableKey(i->_key) || !isWritableValue(i->_value)) {
			warning("ConfigManager::writeDomain: the key '%s' of domain '%s' cannot be saved",
			        i->_key.c_str(), name.c_str());
			continue;
		}
		// A key without a comment entry reads as an empty comment, which writes nothing.
		const String comment = domain.getKVComment(i->_key);
		if (isWritableComment(comment))
			text += comment;
		text += i->_key;
		text += '=';
		text += i->_value;
		text += '\n';
	}

	text += '\n';
	writeText(stream, text);
}

// Look-up and change ---------------------------------------------------------------------------------

bool ConfigManager::hasKey(const String &key) const {
	return _transientDomain.contains(key) || (_activeDomain && _activeDomain->contains(key)) ||
	       _appDomain.contains(key);
}

bool ConfigManager::hasKey(const String &key, const String &domName) const {
	if (domName.empty())
		return hasKey(key);
	const Domain *domain = getDomain(domName);
	return domain && domain->contains(key);
}

const String &ConfigManager::get(const String &key) const {
	// One probe per domain: find() hands out the node that a contains()/get() pair would look up twice.
	Domain::const_iterator i = _transientDomain.find(key);
	if (i != _transientDomain.end())
		return i->_value;
	if (_activeDomain) {
		const Domain &active = *_activeDomain;
		i = active.find(key);
		if (i != active.end())
			return i->_value;
	}
	i = _appDomain.find(key);
	if (i != _appDomain.end())
		return i->_value;
	i = _defaultsDomain.find(key);
	if (i != _defaultsDomain.end())
		return i->_value;
	return _emptyString;
}

const String &ConfigManager::get(const String &key, const String &domName) const {
	if (domName.empty())
		return get(key);

	const Domain *domain = getDomain(domName);
	if (!domain)
		error("ConfigManager::get(%s,%s) called on non-existent domain", key.c_str(), domName.c_str());

	if (domain->contains(key))
		return domain->get(key);
	return _defaultsDomain.get(key);
}

bool ConfigManager::getBool(const String &key, const String &domName) const {
	const String &value = get(key, domName);

	if (value == "true" || value == "yes" || value == "1")
		return true;
	if (value == "false" || value == "no" || value == "0")
		return false;

	error("ConfigManager::getBool(%s,%s): '%s' is not a valid bool", key.c_str(), domName.c_str(),
	      value.c_str());
}

int ConfigManager::getInt(const String &key, const String &domName) const {
	const String &value = get(key, domName);
	if (value.empty())
		return 0;

	char *end;
	const long number = strtol(value.c_str(), &end, 0);
	if (end == value.c_str())
		error("ConfigManager::getInt(%s,%s): '%s' is not a valid integer", key.c_str(), domName.c_str(),
		      value.c_str());

	if (number > INT_MAX)
		return INT_MAX;
	if (number < INT_MIN)
		return INT_MIN;
	return (int)number;
}

void ConfigManager::set(const String &key, const String &value) {
	if (!checkStorable(key, value))
		return;
	// The arguments may be texts of the transient domain, which the erase below destroys.
	const String keyCopy(key);
	const String valueCopy(value);
	_transientDomain.erase(keyCopy);
	if (_activeDomain)
		_activeDomain->setVal(keyCopy, valueCopy);
	else
		_appDomain.setVal(keyCopy, valueCopy);
}

void ConfigManager::set(const String &key, const String &value, const String &domName) {
	if (domName.empty()) {
		set(key, value);
		return;
	}

	Domain *domain = getDomain(domName);
	if (!domain)
		error("ConfigManager::set(%s,%s,%s) called on non-existent domain", key.c_str(), value.c_str(),
		      domName.c_str());

	if (checkStorable(key, value))
		domain->setVal(key, value);
}

void ConfigManager::setBool(const String &key, bool value, const String &domName) {
	set(key, value ? "true" : "false", domName);
}

void ConfigManager::setInt(const String &key, int value, const String &domName) {
	set(key, String::printf("%i", value), domName);
}

void ConfigManager::removeKey(const String &key, const String &domName) {
	if (domName.empty()) {
		// No game is active (the caller passed the active domain's name): the key goes from where a
		// look-up finds it, so that a value such as a "savepath" of "None" can be dropped.
		if (_transientDomain.contains(key))
			_transientDomain.erase(key);
		else if (_activeDomain && _activeDomain->contains(key))
			_activeDomain->erase(key);
		else
			_appDomain.erase(key);
		return;
	}

	Domain *domain = getDomain(domName);
	if (!domain)
		error("ConfigManager::removeKey(%s, %s) called on non-existent domain", key.c_str(), domName.c_str());
	domain->erase(key);
}

void ConfigManager::registerDefault(const String &key, const String &value) {
	_defaultsDomain.setVal(key, value);
}

void ConfigManager::registerDefault(const String &key, const char *value) {
	registerDefault(key, String(value));
}

void ConfigManager::registerDefault(const String &key, bool value) {
	registerDefault(key, String(value ? "true" : "false"));
}

void ConfigManager::registerDefault(const String &key, int value) {
	registerDefault(key, String::printf("%i", value));
}

// Domains --------------------------------------------------------------------------------------------

ConfigManager::Domain *ConfigManager::getDomain(const String &domName) {
	if (domName == kTransientDomain)
		return &_transientDomain;
	if (domName == kApplicationDomain)
		return &_appDomain;
	DomainMap::iterator d = _gameDomains.find(domName);
	return d != _gameDomains.end() ? &d->_value : nullptr;
}

const ConfigManager::Domain *ConfigManager::getDomain(const String &domName) const {
	if (domName == kTransientDomain)
		return &_transientDomain;
	if (domName == kApplicationDomain)
		return &_appDomain;
	DomainMap::const_iterator d = _gameDomains.find(domName);
	return d != _gameDomains.end() ? &d->_value : nullptr;
}

void ConfigManager::setActiveDomain(const String &domName) {
	if (domName.empty()) {
		_activeDomain = nullptr;
		_activeDomainName.clear();
		return;
	}
	_activeDomainName = domName;
	_activeDomain = &_gameDomains[_activeDomainName];
}

void ConfigManager::resolveActiveDomain() {
	_activeDomain = _activeDomainName.empty() ? nullptr : &_gameDomains[_activeDomainName];
}

bool ConfigManager::hasGameDomain(const String &domName) const {
	return isValidDomainName(domName) && _gameDomains.contains(domName);
}

void ConfigManager::addGameDomain(const String &domName) {
	if (!isWritableDomainName(domName)) {
		warning("ConfigManager::addGameDomain: '%s' is not a valid domain name", domName.c_str());
		return;
	}

	_gameDomains[domName];
	if (!_domainSaveOrder.contains(domName))
		_domainSaveOrder.append(domName);
}

void ConfigManager::removeGameDomain(const String &domName) {
	// The name may be the active domain's own name, which is cleared below.
	const String name(domName);
	DomainMap::iterator d = _gameDomains.find(name);
	if (d == _gameDomains.end())
		return;
	if (&d->_value == _activeDomain) {
		_activeDomain = nullptr;
		_activeDomainName.clear();
	}
	_gameDomains.erase(name);
}

void ConfigManager::renameGameDomain(const String &oldName, const String &newName) {
	// Either name may be a text that changes below (the active domain's name, a key of the map).
	const String oldCopy(oldName);
	const String newCopy(newName);

	if (oldCopy == newCopy)
		return;
	// The map ignores case: both names denote the one domain, which must not be erased.
	if (oldCopy.equalsIgnoreCase(newCopy))
		return;
	if (!isWritableDomainName(newCopy)) {
		warning("ConfigManager::renameGameDomain: '%s' is not a valid domain name", newCopy.c_str());
		return;
	}

	// Map nodes keep their addresses while others are added.
	Domain &oldDomain = _gameDomains[oldCopy];
	Domain &newDomain = _gameDomains[newCopy];

	for (Domain::const_iterator i = oldDomain.begin(); i != oldDomain.end(); ++i)
		newDomain.setVal(i->_key, i->_value);

	const bool wasActive = _activeDomain == &oldDomain;
	_gameDomains.erase(oldCopy);
	if (wasActive) {
		_activeDomain = &newDomain;
		_activeDomainName = newCopy;
	}
}

} // End of namespace Common
