// Arbitrary bytes as an INI file. The reader ends the program on structurally broken text, so the
// target first walks the lines the way the reader does (through the same readLine) and passes only
// text the reader must accept; an input that still ends the program is a disagreement worth a report.
// Accepted text is written back, read again and written again: both writings must be identical
// (unless a key begins with a comment or header sign, which the format cannot carry).
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>

#include "core/memstream.h"
#include "files/config-file.h"
#include "fuzz/fuzz_check.h"

namespace {

// Collects what is written.
class StringWriteStream : public Common::WriteStream {
public:
	Common::String data;
	uint32 write(const void *ptr, uint32 size) override {
		data += Common::String((const char *)ptr, size);
		return size;
	}
};

bool isSectionChar(char c) {
	return isalnum((unsigned char)c) || c == '-' || c == '_' || c == '.';
}

// True when the reader takes the text without a fatal error. roundTrips tells whether every key can
// be written back as the start of an entry line, rather than one read as a comment or a header.
bool isReadable(const uint8_t *data, size_t size, bool &roundTrips) {
	Common::MemoryReadStream stream(data, (uint32)size);
	bool inNamedSection = false;
	roundTrips = true;
	while (!stream.eos() && !stream.err()) {
		const Common::String line = stream.readLine();
		if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '(')
			continue;
		const char *p = line.c_str();
		const char *end = p + line.size();
		if (*p == '[') {
			const char *q = p + 1;
			while (q < end && isSectionChar(*q))
				++q;
			if (q >= end || *q != ']')
				return false;
			inNamedSection = q > p + 1;
			continue;
		}
		while (p < end && isspace((unsigned char)*p))
			++p;
		if (p >= end)
			continue;
		if (!inNamedSection)
			return false;
		bool hasEquals = false;
		for (const char *q = p; q < end && !hasEquals; ++q)
			hasEquals = *q == '=';
		if (!hasEquals)
			return false;
		if (*p == '#' || *p == ';' || *p == '(' || *p == '[')
			roundTrips = false;
	}
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	bool roundTrips;
	if (!isReadable(data, size, roundTrips))
		return 0;

	Common::ConfigFile file;
	Common::MemoryReadStream stream(data, (uint32)size);
	FUZZ_CHECK(file.loadFromStream(stream));

	StringWriteStream first;
	FUZZ_CHECK(file.saveToStream(first));
	if (!roundTrips)
		return 0;

	Common::ConfigFile again;
	Common::MemoryReadStream written((const byte *)first.data.c_str(), first.data.size());
	FUZZ_CHECK(again.loadFromStream(written));
	StringWriteStream second;
	again.saveToStream(second);
	FUZZ_CHECK(first.data == second.data);
	return 0;
}
