// Arbitrary bytes as a command line: the arguments are the input's pieces between zero bytes. The
// parser ends the process on a bad argument, so the target uses its checking form, which hands the
// usage message back. A command line that parses gives a command that is empty, an option's name or
// the last argument, and settings under non-empty names.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/commandline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096)
		return 0;
	std::vector<std::string> args(1, "tavrion");
	std::string piece;
	for (size_t i = 0; i < size && args.size() < 64; ++i) {
		if (data[i] == 0) {
			args.push_back(piece);
			piece.clear();
		} else {
			piece += (char)data[i];
		}
	}
	if (!piece.empty() && args.size() < 64)
		args.push_back(piece);
	std::vector<const char *> argv;
	for (const std::string &a : args)
		argv.push_back(a.c_str());

	Common::StringMap settings;
	Common::String command, failure;
	if (!Base::parseCommandLine(settings, (int)argv.size(), argv.data(), command, failure)) {
		FUZZ_CHECK(!failure.empty());
		return 0;
	}
	FUZZ_CHECK(failure.empty());
	for (Common::StringMap::const_iterator i = settings.begin(); i != settings.end(); ++i)
		FUZZ_CHECK(!i->_key.empty());
	// A command that is no argument itself is an option's name.
	bool isArgument = false;
	for (size_t i = 1; i < args.size(); ++i)
		isArgument = isArgument || command == args[i].c_str();
	if (!isArgument) {
		for (const char *c = command.c_str(); *c; ++c)
			FUZZ_CHECK((*c >= 'a' && *c <= 'z') || *c == '-');
	}
	return 0;
}
