// The command-line parser: a table of options tested in a fixed order, the first match deciding what
// happens to an argument, with the checks of the values and the usage message.
#include "host/commandline.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/midi/mididrv.h"
#include "core/language.h"
#include "core/platform.h"
#include "core/rendermode.h"
#include "core/system.h"
#include "files/fs.h"

namespace {

Common::String s_programName("tavrion");

// How an option is written and where its value comes from.
enum OptionKind {
	kKindCommand,  // no value; the parser returns the option's name as the command
	kKindRequired, // a value that must be given
	kKindOptional, // a value; the option's default when missing or empty
	kKindBoolean   // no value; "true", or "false" for the "no-" long form and the upper-case letter
};

// What a value must satisfy.
enum ValueCheck {
	kCheckNone,
	kCheckNumber,
	kCheckMusicDriver,
	kCheckGfxMode,
	kCheckLanguage,
	kCheckPlatform,
	kCheckRenderMode,
	kCheckReadablePath, // exists, then readable
	kCheckWritablePath  // exists, then writable
};

struct OptionDesc {
	const char *longName;
	char letter; // 0: only the long form exists
	OptionKind kind;
	ValueCheck check;
	const char *defaultValue; // of an optional value
	const char *pathWhat;     // the kind of path in the messages of the path checks
};

// Tested in this order; every name and letter is distinct.
const OptionDesc s_options[] = {
    {"help", 'h', kKindCommand, kCheckNone, nullptr, nullptr},
    {"version", 'v', kKindCommand, kCheckNone, nullptr, nullptr},
    {"list-targets", 't', kKindCommand, kCheckNone, nullptr, nullptr},
    {"list-games", 'z', kKindCommand, kCheckNone, nullptr, nullptr},
    {"test-detector", 0, kKindCommand, kCheckNone, nullptr, nullptr},
    {"upgrade-targets", 0, kKindCommand, kCheckNone, nullptr, nullptr},
    {"list-saves", 0, kKindRequired, kCheckNone, nullptr, nullptr},
    {"config", 'c', kKindRequired, kCheckNone, nullptr, nullptr},
    {"boot-param", 'b', kKindRequired, kCheckNumber, nullptr, nullptr},
    {"debuglevel", 'd', kKindOptional, kCheckNone, "0", nullptr},
    {"debugflags", 0, kKindRequired, kCheckNone, nullptr, nullptr},
    {"music-driver", 'e', kKindRequired, kCheckMusicDriver, nullptr, nullptr},
    {"output-rate", 0, kKindRequired, kCheckNumber, nullptr, nullptr},
    {"fullscreen", 'f', kKindBoolean, kCheckNone, nullptr, nullptr},
    {"opl-driver", 0, kKindRequired, kCheckNone, nullptr, nullptr},
    {"gfx-mode", 'g', kKindRequired, kCheckGfxMode, nullptr, nullptr},
    {"music-volume", 'm', kKindRequired, kCheckNumber, nullptr, nullptr},
    {"subtitles", 'n', kKindBoolean, kCheckNone, nullptr, nullptr},
    {"path", 'p', kKindRequired, kCheckReadablePath, nullptr, "game"},
    {"language", 'q', kKindRequired, kCheckLanguage, nullptr, nullptr},
    {"sfx-volume", 's', kKindRequired, kCheckNumber, nullptr, nullptr},
    {"speech-volume", 'r', kKindRequired, kCheckNumber, nullptr, nullptr},
    {"midi-gain", 0, kKindRequired, kCheckNumber, nullptr, nullptr},
    {"dump-scripts", 'u', kKindBoolean, kCheckNone, nullptr, nullptr},
    {"save-slot", 'x', kKindOptional, kCheckNone, "0", nullptr},
    {"cdrom", 0, kKindRequired, kCheckNumber, nullptr, nullptr},
    {"joystick", 0, kKindOptional, kCheckNone, "0", nullptr},
    {"platform", 0, kKindRequired, kCheckPlatform, nullptr, nullptr},
    {"soundfont", 0, kKindRequired, kCheckReadablePath, nullptr, "soundfont"},
    {"disable-sdl-parachute", 0, kKindBoolean, kCheckNone, nullptr, nullptr},
    {"multi-midi", 0, kKindBoolean, kCheckNone, nullptr, nullptr},
    {"native-mt32", 0, kKindBoolean, kCheckNone, nullptr, nullptr},
    {"enable-gs", 0, kKindBoolean, kCheckNone, nullptr, nullptr},
    {"aspect-ratio", 0, kKindBoolean, kCheckNone, nullptr, nullptr},
    {"render-mode", 0, kKindRequired, kCheckRenderMode, nullptr, nullptr},
    {"savepath", 0, kKindRequired, kCheckWritablePath, nullptr, "savegames"},
    {"extrapath", 0, kKindRequired, kCheckReadablePath, nullptr, "extra"},
    {"talkspeed", 0, kKindRequired, kCheckNumber, nullptr, nullptr},
    {"gui-theme", 0, kKindRequired, kCheckNone, nullptr, nullptr},
    {"themepath", 0, kKindRequired, kCheckReadablePath, nullptr, "theme"},
    {"list-themes", 0, kKindCommand, kCheckNone, nullptr, nullptr},
    {"target-md5", 0, kKindRequired, kCheckNone, nullptr, nullptr},
    {"tempo", 0, kKindRequired, kCheckNumber, nullptr, nullptr},
    {"dmusic-tempo", 0, kKindRequired, kCheckNumber, nullptr, nullptr},
    {"demo-mode", 0, kKindBoolean, kCheckNone, nullptr, nullptr},
    {"alt-intro", 0, kKindBoolean, kCheckNone, nullptr, nullptr},
    {"record-mode", 0, kKindRequired, kCheckNone, nullptr, nullptr},
    {"record-file-name", 0, kKindRequired, kCheckNone, nullptr, nullptr},
    {"record-temp-file-name", 0, kKindRequired, kCheckNone, nullptr, nullptr},
    {"record-time-file-name", 0, kKindRequired, kCheckNone, nullptr, nullptr},
};

// Sets failure to the formatted message; returns false.
bool fail(Common::String &failure, const char *fmt, ...) GCC_PRINTF(2, 3);
bool fail(Common::String &failure, const char *fmt, ...) {
	char buf[1024];
	va_list va;
	va_start(va, fmt);
	vsnprintf(buf, sizeof(buf), fmt, va);
	va_end(va);
	failure = buf;
	return false;
}

// The whole text reads as an integer of a base-0 conversion (leading blanks and a sign accepted).
bool isNumber(const char *text) {
	char *end = nullptr;
	strtol(text, &end, 0);
	return end != text && *end == '\0';
}

bool isKnownGraphicsMode(const Common::String &name) {
	if (name.equalsIgnoreCase("normal") || name.equalsIgnoreCase("default"))
		return true;
	if (!g_system)
		return false;
	for (const OSystem::GraphicsModeInfo *gm = g_system->getSupportedGraphicsModes(); gm && gm->name; ++gm) {
		if (name.equalsIgnoreCase(gm->name))
			return true;
	}
	return false;
}

// False, with the message of the first check the value fails in failure, when the value is refused.
bool checkValue(const OptionDesc &opt, const Common::String &value, Common::String &failure) {
	switch (opt.check) {
		case kCheckNone:
			break;
		case kCheckNumber:
			if (!isNumber(value.c_str()))
				return fail(failure, "--%s: Invalid number '%s'", opt.longName, value.c_str());
			break;
		case kCheckMusicDriver:
			if (!MidiDriver::findMusicDriver(value))
				return fail(failure, "Unrecognized music driver '%s'", value.c_str());
			break;
		case kCheckGfxMode:
			if (!isKnownGraphicsMode(value))
				return fail(failure, "Unrecognized graphics mode '%s'", value.c_str());
			break;
		case kCheckLanguage:
			if (Common::parseLanguage(value) == Common::kLangUnknown)
				return fail(failure, "Unrecognized language '%s'", value.c_str());
			break;
		case kCheckPlatform:
			if (Common::parsePlatform(value) == Common::kPlatformUnknown)
				return fail(failure, "Unrecognized platform '%s'", value.c_str());
			break;
		case kCheckRenderMode:
			if (Common::parseRenderMode(value) == Common::kRenderDefault)
				return fail(failure, "Unrecognized render mode '%s'", value.c_str());
			break;
		case kCheckReadablePath:
		case kCheckWritablePath: {
			Common::FSNode node(value);
			if (!node.exists())
				return fail(failure, "Non-existent %s path '%s'", opt.pathWhat, value.c_str());
			if (opt.check == kCheckReadablePath && !node.isReadable())
				return fail(failure, "Non-readable %s path '%s'", opt.pathWhat, value.c_str());
			if (opt.check == kCheckWritablePath && !node.isWritable())
				return fail(failure, "Non-writable %s path '%s'", opt.pathWhat, value.c_str());
			break;
		}
	}
	return true;
}

// Where an argument names an option: the text after the long name or the letter, or null when the
// argument is not this option. For the "no-" long form of a boolean, negated is set.
const char *matchOption(const OptionDesc &opt, const char *arg, bool longForm, bool &negated) {
	negated = false;
	if (longForm) {
		const char *rest = arg + 2;
		const size_t len = strlen(opt.longName);
		if (!strncmp(rest, opt.longName, len)) {
			rest += len;
			// A valued option is the name alone or followed by "=": a longer name that merely
			// begins with it is another argument.
			if ((opt.kind == kKindRequired || opt.kind == kKindOptional) && *rest != '\0' && *rest != '=')
				return nullptr;
			return rest;
		}
		if (opt.kind == kKindBoolean && !strncmp(rest, "no-", 3) && !strncmp(rest + 3, opt.longName, len)) {
			negated = true;
			return rest + 3 + len;
		}
		return nullptr;
	}
	if (opt.letter && arg[1] != '\0' && tolower((unsigned char)arg[1]) == opt.letter) {
		negated = isupper((unsigned char)arg[1]) != 0;
		return arg + 2;
	}
	return nullptr;
}

} // End of anonymous namespace

void usageError(const char *fmt, ...) {
	char buf[1024];
	va_list va;
	va_start(va, fmt);
	vsnprintf(buf, sizeof(buf), fmt, va);
	va_end(va);

	const char *prog = s_programName.c_str();
	printf("%s: %s\nUsage: %s [OPTIONS]... [GAME]\n\nTry '%s --help' for more options.\n", prog, buf, prog,
	       prog);
	fflush(stdout);
	exit(1);
}

namespace Base {

const char *getProgramName() {
	return s_programName.c_str();
}

Common::String parseCommandLine(Common::StringMap &settings, int argc, const char *const *argv) {
	Common::String command, failure;
	if (!parseCommandLine(settings, argc, argv, command, failure))
		usageError("%s", failure.c_str());
	return command;
}

bool parseCommandLine(Common::StringMap &settings, int argc, const char *const *argv, Common::String &command,
                      Common::String &failure) {
	command.clear();
	if (argc > 0 && argv && argv[0]) {
		const char *slash = strrchr(argv[0], '/');
		s_programName = slash ? slash + 1 : argv[0];
	}

	for (int i = 1; i < argc; ++i) {
		const char *arg = argv[i] ? argv[i] : "";
		const bool hasNext = i + 1 < argc;

		if (arg[0] != '-') {
			if (!hasNext) {
				command = arg;
				return true;
			}
			return fail(failure, "Stray argument '%s'", arg);
		}

		const bool longForm = arg[1] == '-';
		const OptionDesc *opt = nullptr;
		const char *rest = nullptr;
		bool negated = false;
		for (int o = 0; o < ARRAYSIZE(s_options); ++o) {
			rest = matchOption(s_options[o], arg, longForm, negated);
			if (rest) {
				opt = &s_options[o];
				break;
			}
		}

		if (opt && opt->kind == kKindCommand) {
			if (*rest)
				return fail(failure, "Unrecognized option '%s'", arg);
			command = opt->longName;
			return true;
		}

		if (opt && opt->kind == kKindBoolean) {
			if (*rest)
				return fail(failure, "Unrecognized option '%s'", arg);
			settings.setVal(opt->longName, negated ? "false" : "true");
			continue;
		}

		if (!opt)
			return fail(failure, "Unrecognized option '%s'", arg);

		Common::String value;
		if (longForm) {
			value = (*rest == '=') ? rest + 1 : rest;
		} else if (*rest) {
			value = rest;
		} else if (hasNext) {
			++i;
			value = argv[i] ? argv[i] : "";
		}

		if (value.empty()) {
			if (opt->kind != kKindOptional)
				return fail(failure, "Option '%s' requires an argument", arg);
			value = opt->defaultValue;
		}

		settings.setVal(opt->longName, value);
		if (!checkValue(*opt, value, failure))
			return false;

		if (!strcmp(opt->longName, "joystick")) {
			settings.erase("joystick");
			settings.setVal("joystick_num", value);
		} else if (!strcmp(opt->longName, "list-saves")) {
			command = "list-saves";
			return true;
		}
	}

	return true;
}

} // End of namespace Base
