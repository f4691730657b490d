/*
 * Scans the text forward, each nextToken starting where the previous token ended, until reset.
 */
#include "core/tokenizer.h"

namespace Common {

StringTokenizer::StringTokenizer(const String &str, const String &delimiters)
    : _str(str), _delimiters(delimiters) {
	reset();
}

StringTokenizer::~StringTokenizer() {}

void StringTokenizer::reset() {
	_tokenBegin = 0;
	_tokenEnd = 0;
}

bool StringTokenizer::empty() const {
	const int32 size = (int32)_str.size();
	// Looks ahead without moving _tokenEnd, so no token is lost.
	for (int32 i = _tokenEnd; i < size; ++i) {
		if (!isDelimiter(_str[i]))
			return false;
	}
	return true;
}

String StringTokenizer::nextToken() {
	const int32 size = (int32)_str.size();
	// For "a,,b" split at ",", the second call starts at 1, skips to 3 and returns "b", leaving
	// _tokenEnd at 4.
	_tokenBegin = _tokenEnd;
	while (_tokenBegin < size && isDelimiter(_str[_tokenBegin]))
		++_tokenBegin;
	_tokenEnd = _tokenBegin;
	while (_tokenEnd < size && !isDelimiter(_str[_tokenEnd]))
		++_tokenEnd;
	return String(_str.c_str() + _tokenBegin, (uint32)(_tokenEnd - _tokenBegin));
}

} // End of namespace Common
