// The line rules that the configuration manager's file and the INI reader share: what one line of an
// INI-like text is (blank, comment, [section] header, key=value or junk) and its parts. The two formats
// differ only in their comment characters and the characters a section name may hold; each reader
// gives its own messages for the faults.
#ifndef FILES_INI_TOKENIZER_H
#define FILES_INI_TOKENIZER_H

#include "core/str.h"

namespace Common {

class SeekableReadStream;

// One line, split.
struct IniLine {
	enum Kind {
		kBlank,           // empty or only white space: ignored
		kComment,         // begins with a comment character: text is the whole line
		kSection,         // "[name]", anything after the "]" ignored: name
		kSectionUnclosed, // a header whose name runs to the end of the line
		kSectionBadChar,  // a header whose name holds a character not allowed there: badChar
		kKeyValue,        // key and value around the first "=", both trimmed
		kJunk             // no "=": text is the line after its leading white space
	};

	Kind kind;
	String name;  // kSection
	String key;   // kKeyValue
	String value; // kKeyValue
	String text;  // kComment, kJunk
	char badChar; // kSectionBadChar

	IniLine() : kind(kBlank), badChar(0) {}
};

class IniLineTokenizer {
public:
	// commentChars: the characters that open a comment in the first column; isNameChar: whether a
	// character may stand in a section name.
	constexpr IniLineTokenizer(const char *commentChars, bool (*isNameChar)(char))
	    : _commentChars(commentChars), _isNameChar(isNameChar) {}

	// Splits the line (without its line end; zero bytes count as ordinary characters).
	IniLine tokenize(const String &line) const;

private:
	const char *_commentChars;
	bool (*_isNameChar)(char);
};

// Reads one line as SeekableReadStream::readLine does ("\n", "\r\n" and a lone "\r" end it, the end is
// not kept), but keeps every byte, zero bytes included. An empty line when nothing was left or the
// stream failed (eos() and err() tell).
String readLineWithZeros(SeekableReadStream &stream);
// The line at pos of a text in memory, read as readLineWithZeros reads it from a stream of the text;
// pos moves past its line break. A text of n line breaks has n + 1 lines (the last one empty when the
// text ends with a break): last is set with the line that is the text's last.
String takeLineWithZeros(const byte *text, uint32 size, uint32 &pos, bool &last);

} // End of namespace Common

#endif
