// Feeds arbitrary bytes to the text helpers: the input is split at its first NUL (else in the middle)
// into a text and a wildcard pattern, matched under every flag combination, and the text goes through
// path normalisation, last-component extraction, trimming and formatting.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/str.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const char *bytes = (const char *)data;
	const void *nul = size ? memchr(bytes, 0, size) : nullptr;
	size_t split = nul ? (const char *)nul - bytes : size / 2;
	Common::String text(bytes, (uint32)split);
	Common::String pattern(size ? bytes + split + (nul ? 1 : 0) : "", (uint32)(size - split - (nul ? 1 : 0)));

	for (int flags = 0; flags < 4; ++flags) {
		Common::matchString(text.c_str(), pattern.c_str(), flags & 1, flags & 2);
		Common::matchString(pattern.c_str(), text.c_str(), flags & 1, flags & 2);
	}

	const char seps[] = {'/', '\\'};
	for (char sep : seps) {
		Common::String normal = Common::normalizePath(text, sep);
		FUZZ_CHECK(Common::normalizePath(normal, sep) == normal);
		Common::lastPathComponent(text, sep);
	}

	Common::String trimmed(text);
	trimmed.trim();
	char *raw = strdup(text.c_str());
	FUZZ_CHECK(strcmp(Common::trim(raw), trimmed.c_str()) == 0);
	free(raw);

	FUZZ_CHECK(Common::String::printf("%s", text.c_str()) == text.c_str());
	return 0;
}
