// Splitting text into tokens at a set of delimiter characters: attribute lists of themes and keyboard
// packs, list-widget filters and the "debugflags" setting.
#ifndef CORE_TOKENIZER_H
#define CORE_TOKENIZER_H

#include "core/str.h"
#include "core/types.h"

namespace Common {

// Walks a copy of the text and hands out the runs of characters between delimiters. Runs of delimiters
// separate like one; the only empty token is the one given once the text is used up. A NUL byte inside
// the text counts as a delimiter.
class StringTokenizer {
public:
	// Keeps copies of the text and of the delimiter set, and starts at the beginning.
	StringTokenizer(const String &str, const String &delimiters = " ");
	~StringTokenizer();

	// Starts again at the beginning of the text.
	void reset();
	// True when nothing but delimiters is left (also when nothing at all is left).
	bool empty() const;
	// The next token; the empty string once the text is used up.
	String nextToken();

private:
	String _str;
	String _delimiters;
	int32 _tokenBegin; // first character of the last token handed out
	int32 _tokenEnd;   // just past the last token handed out; the next scan starts here

	bool isDelimiter(char c) const { return _delimiters.contains(c); }
};

} // End of namespace Common

#endif
