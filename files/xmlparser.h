// Base of the readers of small XML documents with a fixed vocabulary (GUI themes, virtual keyboard
// packs): a subclass declares its keys as a tree of layouts, the base reads the document byte by byte,
// checks every key against its parent's layout and hands accepted keys to the subclass's callbacks.
// The first error stops the parse with a report on standard error naming the input, line and key.
#ifndef FILES_XMLPARSER_H
#define FILES_XMLPARSER_H

#include "core/dispose.h"
#include "core/hashmap.h"
#include "core/list.h"
#include "core/memorypool.h"
#include "core/stack.h"
#include "core/str.h"
#include "core/types.h"

namespace Common {

class FSNode;
class SeekableReadStream;

// The accepted syntax: one "<?xml version='1.0'?>" header, nested keys with quoted or bare property
// values, self-closing keys and "<!-- -->" comments. No text between keys, no entities, no DOCTYPE.
class XMLParser {
public:
	struct ParserNode;

	// The description of one key of the vocabulary: its properties and the keys allowed inside it.
	class XMLKeyLayout {
	public:
		// One declared property; whoever declares it sets both fields.
		struct XMLKeyProperty {
			String name;
			bool required;
		};

		typedef HashMap<String, XMLKeyLayout *, IgnoreCase_Hash, IgnoreCase_EqualTo> ChildMap;

		// Hands an accepted key to the subclass's handler of this key; false stops the parse. The base
		// never calls it: subclasses call it from their keyCallback.
		virtual bool doCallback(XMLParser *parent, ParserNode *node) = 0;
		// Clears the declarations; the child layouts belong to the parser and are not deleted here.
		virtual ~XMLKeyLayout() {
			properties.clear();
			children.clear();
		}

		List<XMLKeyProperty> properties; // in declaration order
		ChildMap children;               // keys allowed inside this one, by name ignoring case
	};

	// One open key while parsing.
	struct ParserNode {
		String name;          // as written
		StringMap values;     // property name (ignoring case) to value
		bool ignore;          // set by keyCallback: no callback runs for this key or any key inside it
		bool isHeader;        // opened with "<?"
		int32 depth;          // keys open when this one was opened (0 at the top level)
		XMLKeyLayout *layout; // set once the key is accepted

		ParserNode() : ignore(false), isHeader(false), depth(0), layout(nullptr) {}
	};

	// The values of _parserState.
	enum ParserState {
		kParserNeedHeader = 0,
		kParserNeedKey = 1,
		kParserNeedKeyName = 2,
		kParserNeedPropertyName = 3,
		kParserNeedPropertyOperator = 4,
		kParserNeedPropertyValue = 5,
		kParserError = 6
	};

	// A parser with no input, no layouts and no open keys.
	XMLParser();
	// Frees the open keys, the layouts and the input, if still loaded.
	virtual ~XMLParser();

	XMLParser(const XMLParser &) = delete;
	XMLParser &operator=(const XMLParser &) = delete;

	// Each loader first closes an input still loaded.
	// Opens the member of the global search set; false when it cannot be opened.
	bool loadFile(const String &filename);
	// Opens the file of the node; false when it cannot be read.
	bool loadFile(const FSNode &node);
	// Reads the buffer in place; with YES it is freed (with free) when the input is closed. True.
	bool loadBuffer(const byte *buffer, uint32 size, DisposeAfterUse::Flag disposable = DisposeAfterUse::NO);
	// Takes the stream over (the parser deletes it); false for a null stream.
	bool loadStream(SeekableReadStream *stream);
	// Deletes the input, if any.
	void close();

	// Parses the loaded input from its first byte; false, after a report, at the first error.
	bool parse();

	// Reports an error (printf-style message) on standard error with the input's name, the line and
	// the text of the key around it, and puts the parser in the error state. Always false, so that a
	// callback can return its result.
	bool parserError(const char *errStr, ...) GCC_PRINTF(2, 3);

	// Reads count comma-separated decimal integers of key into the int pointers that follow; false
	// when a comma is missing or anything but white space is left after the last one.
	bool parseIntegerKey(const char *key, int count, ...);

	// The open key enclosing the node; null for a top-level key.
	ParserNode *getParentNode(ParserNode *node);

protected:
	// Creates _rootLayout and the layout of every key (each appended to _ownedLayouts); runs once,
	// at the first parse.
	virtual void buildLayout() = 0;
	// Receives each accepted key at its opening ">"; false stops the parse (after a parserError,
	// otherwise the base reports the key as unhandled). Setting ignore on the node it is handed skips
	// the callbacks of everything inside that key and of its closing.
	virtual bool keyCallback(ParserNode *node) = 0;
	// Receives each key when it closes; false stops the parse.
	virtual bool closedKeyCallback(ParserNode *node) {
		(void)node;
		return true;
	}
	// Skips one comment at _current; false when there is none (or after reporting a broken one).
	virtual bool skipComments();
	// True for the characters of key names, property names and bare values.
	virtual bool isValidNameChar(char c);
	// Resets the subclass's own state at the start of every parse.
	virtual void cleanup() {}

	// Skips white space at _current; true when there was some.
	bool skipSpaces();
	// Reads a name into _lastToken; true when it ends at white space, ">", "=" or "/".
	bool parseToken();
	// Reads the value of the property keyName of the innermost key; false for a repeated property,
	// an unterminated quote or a bad bare value.
	bool parseKeyValue(String keyName);
	// Checks the innermost key against its parent's layout at its ">" and hands it to keyCallback;
	// closed says the key closed itself. False after an error.
	bool parseActiveKey(bool closed);
	// Checks the XML header key; false after an error.
	bool parseXMLHeader(ParserNode *node);
	// Runs closedKeyCallback on the innermost key (unless ignored), then pops and frees it; returns the
	// callback's result.
	bool closeKey();

	// A node from the pool, constructed empty.
	ParserNode *allocNode() { return new (_nodePool) ParserNode(); }
	// Destroys the node and gives it back to the pool.
	void freeNode(ParserNode *node) { _nodePool.deleteChunk(node); }

	XMLKeyLayout *_rootLayout;
	ObjectPool<ParserNode, 8> _nodePool;
	List<XMLKeyLayout *> _ownedLayouts;
	SeekableReadStream *_input;
	String _inputName;
	int32 _parserState;
	char _current;
	String _lastToken;
	Stack<ParserNode *> _openKeys;

private:
	// Reads the next byte into _current; 0 at the end of the input.
	void readChar();
	// Moves past the "<" that opens a key; false, after the report, when it is missing or the input
	// ends right behind it.
	bool readKeyStart();
	// True while the content of a key marked ignore is being read (that key included).
	bool isIgnoring();
	// Frees every open key.
	void freeOpenKeys();

	// What parse knows of the key being read: it opened with "</", or with "<?" as the XML header.
	struct KeyFlags {
		bool closing;
		bool header;
	};
	// The steps of parse, one for each state that reads a key; each reports what is wrong through
	// parserError and otherwise moves to the next state.
	// At "<?" of the header.
	void readHeaderOpening(KeyFlags &flags);
	// At "<" or "</" of a key.
	void readKeyOpening(KeyFlags &flags);
	// At the key's name: opens a key, or checks that a closing one closes the innermost key.
	void readKeyName(const KeyFlags &flags);
	// After the name of a closing key: closes the innermost key at ">".
	void readClosingKeyEnd(KeyFlags &flags);
	// Inside an opening key: a property name, or the key's end at ">", "/>" or "?>".
	void readInsideKey(KeyFlags &flags);
	// Reports the key, after a callback that failed without a report of its own.
	void reportFailedKey(const String &name);

	int32 _ignoreDepth; // depth of the open key whose content is being skipped; -1 when none
};

} // End of namespace Common

#endif
