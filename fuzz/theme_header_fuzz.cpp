// Arbitrary bytes as a theme's "THEMERC": the first line is read the way the theme check reads it and
// parsed as the version header. A header that is accepted must be accepted again, with the same display
// name, when it is rebuilt from that name.
#include <stddef.h>
#include <stdint.h>

#include "core/memstream.h"
#include "core/str.h"
#include "fuzz/fuzz_check.h"
#include "gui/theme/theme-engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream stream(data, (uint32)size);
	char buf[1024];
	const char *line = stream.readLine(buf, sizeof(buf));
	const Common::String header(line ? line : "");

	Common::String name;
	if (!GUI::ThemeEngine::themeConfigParseHeader(header, name))
		return 0;

	Common::String again;
	FUZZ_CHECK(GUI::ThemeEngine::themeConfigParseHeader(
	    Common::String("[") + GUI::kThemeVersionTag + ":" + name + "]", again));
	FUZZ_CHECK(again == name);
	return 0;
}
