#include "files/ini-tokenizer.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "core/stream.h"

namespace Common {

IniLine IniLineTokenizer::tokenize(const String &line) const {
	IniLine result;
	if (line.empty())
		return result;

	const char *begin = line.c_str();
	const char *lineEnd = begin + line.size();

	if (line[0] != 0 && strchr(_commentChars, line[0])) {
		result.kind = IniLine::kComment;
		result.text = line;
		return result;
	}

	if (line[0] == '[') {
		const char *p = begin + 1;
		while (p < lineEnd && _isNameChar(*p))
			++p;
		if (p >= lineEnd) {
			result.kind = IniLine::kSectionUnclosed;
		} else if (*p != ']') {
			result.kind = IniLine::kSectionBadChar;
			result.badChar = *p;
		} else {
			result.kind = IniLine::kSection;
			result.name = String(begin + 1, p);
		}
		return result;
	}

	const char *t = begin;
	while (t < lineEnd && isspace((byte)*t))
		++t;
	if (t >= lineEnd)
		return result; // blank

	const char *equals = t;
	while (equals < lineEnd && *equals != '=')
		++equals;
	if (equals >= lineEnd) {
		result.kind = IniLine::kJunk;
		result.text = String(t, lineEnd);
		return result;
	}

	result.kind = IniLine::kKeyValue;
	result.key = String(t, equals);
	result.value = String(equals + 1, lineEnd);
	result.key.trim();
	result.value.trim();
	return result;
}

String readLineWithZeros(SeekableReadStream &stream) {
	String line;
	if (stream.eos() || stream.err())
		return line;

	byte c;
	while (stream.read(&c, 1) == 1 && !stream.err()) {
		if (c == '\n')
			return line;
		if (c == '\r') {
			// CR LF and a lone CR both end the line; a byte after a lone CR begins the next line.
			byte next;
			const uint32 got = stream.read(&next, 1);
			if (stream.err())
				break;
			if (got == 0)
				stream.clearErr(); // the CR was the last byte: the finished line does not end the stream
			else if (next != '\n')
				stream.seek(-1, SEEK_CUR);
			return line;
		}
		line += (char)c;
	}
	// The end of the stream (with eos() set) or a failure.
	return line;
}

String takeLineWithZeros(const byte *text, uint32 size, uint32 &pos, bool &last) {
	const uint32 start = pos;
	while (pos < size && text[pos] != '\n' && text[pos] != '\r')
		++pos;
	const String line((const char *)text + start, pos - start);
	last = pos == size;
	if (!last) {
		if (text[pos] == '\r' && pos + 1 < size && text[pos + 1] == '\n')
			++pos;
		++pos;
	}
	return line;
}

} // End of namespace Common
