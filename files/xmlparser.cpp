/*
 * Reads an XML document one byte at a time, holding the byte under examination in _current, and
 * checks its keys against a tree of layouts before callbacks see them. A load call must supply the
 * input first; parse() then rewinds it and runs a state machine whose steps each consume a piece
 * of syntax and choose the next state. Open keys sit on the stack _openKeys, which supplies a
 * key's parent, matches closing names and shows at the end whether everything was closed. An error
 * anywhere goes through parserError(), whose error state ends the loop.
 */
#include "files/xmlparser.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/memstream.h"
#include "core/stream.h"
#include "core/util.h"
#include "files/archive.h"
#include "files/fs.h"

namespace Common {

XMLParser::XMLParser()
    : _rootLayout(nullptr), _input(nullptr), _parserState(kParserNeedHeader), _current(0), _ignoreDepth(-1) {}

// The root layout is deleted apart from _ownedLayouts, so it must not be in that list as well, or
// it would be deleted twice.
XMLParser::~XMLParser() {
	freeOpenKeys();
	delete _rootLayout;
	close();
	for (List<XMLKeyLayout *>::iterator i = _ownedLayouts.begin(); i != _ownedLayouts.end(); ++i)
		delete *i;
	_ownedLayouts.clear();
}

// The old input is closed before the new one is opened, so a failed load leaves the parser without
// input and parse() then reports that.
bool XMLParser::loadFile(const String &filename) {
	close();
	_input = SearchManager::instance().createReadStreamForMember(filename);
	if (!_input)
		return false;
	_inputName = filename;
	return true;
}

bool XMLParser::loadFile(const FSNode &node) {
	close();
	_input = node.createReadStream();
	if (!_input)
		return false;
	_inputName = node.getName();
	return true;
}

bool XMLParser::loadBuffer(const byte *buffer, uint32 size, DisposeAfterUse::Flag disposable) {
	close();
	_input = new MemoryReadStream(buffer, size, disposable);
	_inputName = "Memory Stream";
	return true;
}

// The parser owns the stream from here on and deletes it in close(). A null stream still drops the
// previous input.
bool XMLParser::loadStream(SeekableReadStream *stream) {
	// Loading the stream already held must not delete it.
	if (stream != _input)
		close();
	_input = stream;
	if (!_input)
		return false;
	_inputName = "File Stream";
	return true;
}

void XMLParser::close() {
	delete _input;
	_input = nullptr;
}

// Frees keys without running their closing callbacks. A parse that failed leaves its keys on the
// stack; resetting _ignoreDepth keeps a skipped key of that parse from silencing callbacks in the
// next one.
void XMLParser::freeOpenKeys() {
	while (!_openKeys.empty())
		freeNode(_openKeys.pop());
	_openKeys.clear();
	_ignoreDepth = -1;
}

void XMLParser::readChar() {
	_current = (char)_input->readByte();
}

// Steps over "<" and leaves _current on the byte after it, which tells the caller what sort of key
// follows. Text between keys ends up here too and is refused, since it does not start with "<".
bool XMLParser::readKeyStart() {
	if (_current != '<')
		return parserError("Parser expecting key start.");
	readChar();
	if (_current == 0)
		return parserError("Unexpected end of file.");
	return true;
}

bool XMLParser::isIgnoring() {
	// Callbacks are the only code that marks keys, and none runs inside a skipped key, so the outermost
	// marked key is known from the moment its keyCallback returns until it closes. Keeping its depth
	// spares a walk over every open key at each key, which deep documents would pay for dearly.
	return _ignoreDepth >= 0;
}

// A node's depth is its own index in _openKeys, so the parent of a node at depth 2 is
// _openKeys[1]. A depth equal to the stack size is accepted too: it belongs to a node not pushed
// yet.
XMLParser::ParserNode *XMLParser::getParentNode(ParserNode *node) {
	if (node->depth <= 0 || node->depth > (int32)_openKeys.size())
		return nullptr;
	return _openKeys[node->depth - 1];
}

namespace {

// Where an error lies for the reader: its line and the key around it.
struct ErrorContext {
	int line;       // counted from 1
	int32 keyStart; // offset of the last "<" before the error
	int32 keyEnd;   // offset just past the ">" that closes that key, or the end of what was found
};

// One pass over the bytes before errorPos: counts the line ends and finds the key around the error, that
// is the last "<" before the current character and the first ">" after that "<"; a key still open at
// the error runs to its ">" further on, or to the end of the input.
ErrorContext findErrorContext(SeekableReadStream &input, int32 errorPos) {
	ErrorContext ctx = {1, 0, -1};
	input.seek(0, SEEK_SET);
	int32 at = 0;
	byte buf[256];
	while (at < errorPos) {
		const uint32 want = (uint32)MIN<int32>(errorPos - at, (int32)sizeof(buf));
		const uint32 got = input.read(buf, want);
		if (got == 0)
			break;
		for (uint32 i = 0; i < got; ++i, ++at) {
			const byte c = buf[i];
			if (c == '\n' || c == '\r')
				++ctx.line;
			// The input position is one past _current, so with errorPos 10 the current character
			// is at 9 and only offsets 0 to 8 may set the bounds of the key. Line ends are counted
			// before this test and so include the current character.
			if (at > errorPos - 2)
				continue;
			if (c == '<') {
				ctx.keyStart = at;
				ctx.keyEnd = -1;
			} else if (c == '>' && ctx.keyEnd < 0) {
				ctx.keyEnd = at + 1;
			}
		}
	}

	if (ctx.keyEnd < 0) {
		input.seek(errorPos, SEEK_SET);
		ctx.keyEnd = errorPos;
		for (;;) {
			const uint32 got = input.read(buf, sizeof(buf));
			uint32 i = 0;
			while (i < got && buf[i] != '>')
				++i;
			if (i < got) {
				// keyEnd holds the offset of buf[0] here. With errorPos 10 and ">" at index 4, the
				// bracket is at offset 14 and keyEnd becomes 15, just past it.
				ctx.keyEnd += (int32)i + 1;
				break;
			}
			ctx.keyEnd += (int32)got;
			if (got < sizeof(buf))
				break;
		}
	}
	return ctx;
}

// Prints the file name, the line and the text of the key to stderr, each on a line of its own.
void printErrorContext(SeekableReadStream &input, const String &inputName, const ErrorContext &ctx) {
	fprintf(stderr, "\n  File <%s>, line %d:\n", inputName.c_str(), ctx.line);

	input.seek(ctx.keyStart, SEEK_SET);
	byte buf[256];
	int32 left = ctx.keyEnd - ctx.keyStart;
	while (left > 0) {
		const uint32 got = input.read(buf, (uint32)MIN<int32>(left, (int32)sizeof(buf)));
		if (got == 0)
			break;
		fwrite(buf, 1, got, stderr);
		left -= (int32)got;
	}
	fputs("\n", stderr);
}

// Prints the formatted message after a blank line, then a blank line.
void printErrorMessage(const char *errStr, va_list args) {
	fputs("\nParser error: ", stderr);
	vfprintf(stderr, errStr, args);
	fputs("\n\n", stderr);
}

} // End of anonymous namespace

// Returns false in every case so that callers can report and fail in one statement. The error
// state set here is what stops parse(), even when a caller drops the result.
bool XMLParser::parserError(const char *errStr, ...) {
	_parserState = kParserError;

	va_list args;
	va_start(args, errStr);
	if (!_input) {
		printErrorMessage(errStr, args);
		va_end(args);
		return false;
	}

	int32 errorPos = _input->pos();
	if (errorPos < 0)
		errorPos = 0;
	printErrorContext(*_input, _inputName, findErrorContext(*_input, errorPos));
	printErrorMessage(errStr, args);
	va_end(args);

	// Finding and printing the context moved the input; this puts it back where the error was met.
	_input->seek(errorPos, SEEK_SET);
	return false;
}

// Expects exactly count numbers separated by commas, with a pointer to int for each. "12, 7" with
// count 2 stores 12 and 7. Targets are written as the text is read, so they may have changed on
// failure: "12" with count 2 stores 12, then returns false for want of a comma, and "5,6,7" stores
// 5 and 6 before the leftover text fails it.
bool XMLParser::parseIntegerKey(const char *key, int count, ...) {
	va_list args;
	va_start(args, count);

	const char *text = key;
	bool ok = true;
	for (int i = 0; i < count; ++i) {
		while (isspace((byte)*text))
			++text;
		char *parseEnd;
		int *target = va_arg(args, int *);
		*target = (int)strtol(text, &parseEnd, 10);
		text = parseEnd;
		while (isspace((byte)*text))
			++text;
		if (i + 1 < count) {
			if (*text != ',') {
				ok = false;
				break;
			}
			++text;
		}
	}

	va_end(args);
	return ok && *text == 0;
}

bool XMLParser::skipSpaces() {
	if (!isspace((byte)_current))
		return false;
	while (isspace((byte)_current))
		readChar();
	return true;
}

bool XMLParser::isValidNameChar(char c) {
	return isalnum((byte)c) || c == '_';
}

// Collects a name into _lastToken and leaves _current on the byte that ended it: for "width=" the
// token is "width" and _current is "=". A name cut off by the end of the input fails, because the
// byte 0 is not an accepted ending.
bool XMLParser::parseToken() {
	_lastToken.clear();
	// The byte 0 is the end of the input, whatever a subclass accepts in names.
	while (_current != 0 && isValidNameChar(_current)) {
		_lastToken += _current;
		readChar();
	}
	return isspace((byte)_current) || _current == '>' || _current == '=' || _current == '/';
}

// True means a whole comment was consumed. False means either that there was no comment or that it
// was malformed, so the caller must also look at _parserState.
bool XMLParser::skipComments() {
	if (_current != '<')
		return false;

	const int32 before = _input->pos();
	readChar();
	if (_current != '!') {
		// Not a comment: step back onto the byte after "<", unless the input had already ended.
		if (_input->pos() > before)
			_input->seek(-1, SEEK_CUR);
		_current = '<';
		return false;
	}

	readChar();
	bool opened = false;
	if (_current == '-') {
		readChar();
		opened = _current == '-';
	}
	if (!opened)
		return parserError("Malformed comment syntax.");

	for (;;) {
		readChar();
		if (_current == 0)
			return parserError("Comment has no closure.");
		if (_current != '-')
			continue;
		readChar();
		if (_current == 0)
			return parserError("Comment has no closure.");
		// Two hyphens may only be followed by ">". A single one is ordinary text: in "a-b" the "b"
		// after the hyphen just lets the search go on.
		if (_current == '-') {
			readChar();
			if (_current != '>')
				return parserError("Malformed comment (double-hyphen inside comment body).");
			break;
		}
	}

	readChar();
	return true;
}

// keyName must be a copy: parse() passes _lastToken, which is cleared below to collect the value.
// A property given twice in one key is refused.
bool XMLParser::parseKeyValue(String keyName) {
	ParserNode *key = _openKeys.top();
	if (key->values.contains(keyName))
		return false;

	_lastToken.clear();
	if (_current == '"' || _current == '\'') {
		// The value runs to the same kind of quote that opened it, so it may contain the other
		// kind, spaces and ">". Without quotes it can hold only name characters.
		const char quote = _current;
		readChar();
		while (_current != quote) {
			if (_current == 0)
				return false;
			_lastToken += _current;
			readChar();
		}
		readChar();
	} else if (!parseToken()) {
		return false;
	}

	key->values.setVal(keyName, _lastToken);
	return true;
}

bool XMLParser::parseXMLHeader(ParserNode *node) {
	// The header has already been pushed, so a size of 1 means that no key encloses it.
	if (_openKeys.size() != 1)
		return parserError("XML Header is expected in the global scope.");
	StringMap::const_iterator version = node->values.find("version");
	if (version == node->values.end())
		return parserError("Missing XML version in XML header.");
	if (version->_value != "1.0")
		return parserError("Unsupported XML version.");
	return true;
}

bool XMLParser::parseActiveKey(bool closed) {
	ParserNode *key = _openKeys.top();

	// The header needs no layout and does not reach keyCallback, but closeKey() still passes it to
	// closedKeyCallback, with a null layout.
	if (key->isHeader && key->name.equals("xml")) {
		if (!parseXMLHeader(key))
			return false;
		return closeKey();
	}

	XMLKeyLayout *parentLayout = _openKeys.size() == 1 ? _rootLayout : getParentNode(key)->layout;
	XMLKeyLayout *layout = nullptr;
	if (parentLayout) {
		XMLKeyLayout::ChildMap::const_iterator entry = parentLayout->children.find(key->name);
		if (entry != parentLayout->children.end())
			layout = entry->_value;
	}
	if (!layout)
		return parserError("Unexpected key in the active scope ('%s').", key->name.c_str());
	key->layout = layout;

	// Counts the properties the layout does not know. A key with a, b and x under a layout listing
	// a, b and an optional c goes from 3 to 1, and the remaining x is an error.
	int unmatched = (int)key->values.size();
	for (List<XMLKeyLayout::XMLKeyProperty>::const_iterator i = layout->properties.begin();
	     i != layout->properties.end(); ++i) {
		if (key->values.contains(i->name))
			--unmatched;
		else if (i->required)
			return parserError("Missing required property '%s' inside key '%s'", i->name.c_str(),
			                   key->name.c_str());
	}
	if (unmatched > 0)
		return parserError("Unhandled property inside key '%s'.", key->name.c_str());

	// Keys inside a skipped key have passed the layout checks above all the same; only their
	// callbacks are left out.
	if (!isIgnoring()) {
		const bool handled = keyCallback(key);
		if (key->ignore)
			_ignoreDepth = key->depth;
		if (!handled) {
			if (_parserState != kParserError)
				parserError("Unhandled exception when parsing '%s' key.", key->name.c_str());
			return false;
		}
	}

	if (closed)
		return closeKey();
	return true;
}

bool XMLParser::closeKey() {
	bool result = true;
	if (!isIgnoring())
		result = closedKeyCallback(_openKeys.top());
	// The key is freed even when its callback failed, so the node and any reference to its name
	// are invalid after this call.
	freeNode(_openKeys.pop());
	// After the pop, the stack size equals the depth of the key just closed. With a key marked at
	// depth 2, closing its child leaves size 3 and skipping goes on; closing the key itself leaves
	// size 2 and ends it. The marked key's own closing callback has been skipped by then.
	if (_ignoreDepth >= (int32)_openKeys.size())
		_ignoreDepth = -1;
	return result;
}

void XMLParser::reportFailedKey(const String &name) {
	// A callback that failed without a report still ends the parse.
	if (_parserState != kParserError)
		parserError("Missing data when closing key '%s'.", name.c_str());
}

void XMLParser::readHeaderOpening(KeyFlags &flags) {
	if (!readKeyStart())
		return;
	if (_current != '?') {
		parserError("Expecting XML header.");
		return;
	}
	flags.header = true;
	readChar();
	_parserState = kParserNeedKeyName;
}

void XMLParser::readKeyOpening(KeyFlags &flags) {
	if (!readKeyStart())
		return;
	if (_current == '/') {
		flags.closing = true;
		readChar();
	} else if (_current == '?') {
		parserError("Unexpected header. There may only be one XML header per file.");
		return;
	}
	// Any other character is the first one of the key name.
	_parserState = kParserNeedKeyName;
}

void XMLParser::readKeyName(const KeyFlags &flags) {
	if (!parseToken()) {
		parserError("Invalid key name.");
		return;
	}
	if (flags.closing) {
		// A closing name must match the innermost open key, which rules out overlapping keys such
		// as "<a><b></a>". The key stays on the stack until readClosingKeyEnd().
		if (_openKeys.empty() || _lastToken != _openKeys.top()->name) {
			parserError("Unexpected closure.");
			return;
		}
	} else {
		ParserNode *node = allocNode();
		node->name = _lastToken;
		node->ignore = false;
		node->isHeader = flags.header;
		// Taken before the push, so the depth is the index the node is about to get.
		node->depth = (int32)_openKeys.size();
		node->layout = nullptr;
		_openKeys.push(node);
	}
	_parserState = kParserNeedPropertyName;
}

void XMLParser::readClosingKeyEnd(KeyFlags &flags) {
	// Copied because closeKey() frees the node, and the name is still needed to report a failure.
	const String name = _openKeys.top()->name;
	if (!closeKey()) {
		reportFailedKey(name);
		return;
	}
	flags.closing = false;
	if (_current != '>') {
		parserError("Invalid syntax in key closure.");
		return;
	}
	_parserState = kParserNeedKey;
	readChar();
}

// Runs once for each property name and once more for the end of the key. "/" closes a key on the
// spot, and "?" does so only in the header; ">" must follow directly.
void XMLParser::readInsideKey(KeyFlags &flags) {
	bool selfClosure = false;
	if (_current == '/' || (_current == '?' && flags.header)) {
		selfClosure = true;
		readChar();
	}

	if (_current == '>') {
		const bool header = flags.header;
		flags.header = false;
		if (header && !selfClosure) {
			parserError("XML Header must be self-closed.");
			return;
		}
		const String name = _openKeys.top()->name;
		if (!parseActiveKey(selfClosure)) {
			reportFailedKey(name);
			return;
		}
		readChar();
		// A callback may have reported an error and still returned true; the error state must not
		// be overwritten then.
		if (_parserState != kParserError)
			_parserState = kParserNeedKey;
		return;
	}

	if (selfClosure) {
		parserError("Expecting key closure after '/' symbol.");
		return;
	}
	if (!parseToken()) {
		parserError("Error when parsing key value.");
		return;
	}
	_parserState = kParserNeedPropertyOperator;
}

bool XMLParser::parse() {
	if (!_input)
		return parserError("XML stream not ready for reading.");

	_input->seek(0, SEEK_SET);
	// The layout is built once and serves later parses with the same parser.
	if (!_rootLayout)
		buildLayout();
	freeOpenKeys();
	cleanup();

	KeyFlags flags = {false, false};
	_parserState = kParserNeedHeader;
	readChar();

	while (_current != 0 && _parserState != kParserError) {
		// After skipping, the loop starts over so that the end of the input is tested before a
		// state handler looks at _current. This also allows spaces and comments between any two
		// pieces, such as around "=".
		if (skipSpaces())
			continue;
		if (skipComments() || _parserState == kParserError)
			continue;

		switch (_parserState) {
			case kParserNeedHeader:
				readHeaderOpening(flags);
				break;
			case kParserNeedKey:
				readKeyOpening(flags);
				break;
			case kParserNeedKeyName:
				readKeyName(flags);
				break;
			case kParserNeedPropertyName:
				if (flags.closing)
					readClosingKeyEnd(flags);
				else
					readInsideKey(flags);
				break;
			case kParserNeedPropertyOperator:
				if (_current != '=') {
					parserError("Syntax error after key name.");
					break;
				}
				_parserState = kParserNeedPropertyValue;
				readChar();
				break;
			case kParserNeedPropertyValue:
				if (!parseKeyValue(_lastToken)) {
					parserError("Invalid key value.");
					break;
				}
				_parserState = kParserNeedPropertyName;
				break;
			default:
				break;
		}
	}

	if (_parserState == kParserError)
		return false;
	// The input may end only between keys with none left open. An empty input is still waiting for
	// its header and so fails here.
	if (_parserState != kParserNeedKey || !_openKeys.empty())
		return parserError("Unexpected end of file.");
	return true;
}

} // End of namespace Common
