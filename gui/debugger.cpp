// The debugger's attachment to the engine's frames, its command line (commands, variables,
// completion) and the built-in commands.
#include "gui/debugger.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "core/algorithm.h"
#include "core/debug-channels.h"
#include "core/system.h"
#include "gui/console.h"

namespace GUI {

namespace {

const int kMaxWords = 256;

} // End of anonymous namespace

Debugger::Debugger()
    : _frameCountdown(0), _leaveRequested(false), _attached(false), _errorText(nullptr), _firstEntry(true),
      _console(nullptr) {
	_console = new ConsoleDialog(1.0f, 0.67f);
	// Both callbacks carry this debugger as their reference value, which the static functions cast
	// back to reach parseCommand and tabComplete.
	_console->setInputCallback(debuggerInputCallback, this);
	_console->setCompletionCallback(debuggerCompletionCallback, this);

	DCmd_Register("exit",
	              new Common::Functor2Mem<int, const char **, bool, Debugger>(this, &Debugger::Cmd_Exit));
	// A second functor for the same method: DCmd_Register puts each one into a SharedPtr of its
	// own, so one object under both names would be deleted twice.
	DCmd_Register("quit",
	              new Common::Functor2Mem<int, const char **, bool, Debugger>(this, &Debugger::Cmd_Exit));
	DCmd_Register("help",
	              new Common::Functor2Mem<int, const char **, bool, Debugger>(this, &Debugger::Cmd_Help));
	DCmd_Register("debugflag_list", new Common::Functor2Mem<int, const char **, bool, Debugger>(
	                                    this, &Debugger::Cmd_DebugFlagsList));
	DCmd_Register("debugflag_enable", new Common::Functor2Mem<int, const char **, bool, Debugger>(
	                                      this, &Debugger::Cmd_DebugFlagEnable));
	DCmd_Register("debugflag_disable", new Common::Functor2Mem<int, const char **, bool, Debugger>(
	                                       this, &Debugger::Cmd_DebugFlagDisable));
}

Debugger::~Debugger() {
	delete _console;
	free(_errorText);
}

int Debugger::DebugPrintf(const char *format, ...) {
	va_list args;
	va_start(args, format);
	const int result = _console->vprintf(format, args);
	va_end(args);
	return result;
}

// Attaching and entering -----------------------------------------------------------------------------

void Debugger::attach(const char *entry) {
	if (g_system)
		g_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	// Without an entry, a text still waiting from an earlier attach is kept. A new one is copied,
	// since enter prints it later, when the caller's string may be gone.
	if (entry) {
		free(_errorText);
		_errorText = strdup(entry);
	}
	// onFrame counts this down and opens the console at 0, so with 1 that happens at its next
	// call.
	_frameCountdown = 1;
	_leaveRequested = false;
	_attached = true;
}

void Debugger::detach() {
	if (g_system)
		g_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
	_leaveRequested = false;
	_attached = false;
}

void Debugger::onFrame() {
	// Zero means nothing is pending. The test must come before the decrement: 0 would become -1,
	// which is not above 0, and the console would open on every frame.
	if (_frameCountdown == 0)
		return;
	if (--_frameCountdown > 0)
		return;
	preEnter();
	enter();
	postEnter();
	// Cmd_Exit sets the flag while the console runs. A console closed by another command returning
	// false leaves isAttached true, but does not reopen until attach sets the countdown again.
	if (_leaveRequested)
		detach();
}

void Debugger::enter() {
	if (_firstEntry) {
		DebugPrintf("Debugger started, type 'exit' to return to the game.\n");
		DebugPrintf("Type 'help' to see a little list of commands and variables.\n");
		_firstEntry = false;
	}
	if (_errorText) {
		DebugPrintf("ERROR: %s\n\n", _errorText);
		free(_errorText);
		_errorText = nullptr;
	}
	_console->runModal();
}

// Commands and variables -----------------------------------------------------------------------------

void Debugger::DCmd_Register(const Common::String &name, Debuglet *functor) {
	// Erased first, so that the name keeps the spelling of its latest registration.
	_commands.erase(name);
	_commands[name] = Common::SharedPtr<Debuglet>(functor);
}

void Debugger::DVar_Register(const Common::String &name, void *variable, int type, int arraySize) {
	DVar var;
	var.varName = name;
	var.varPointer = variable;
	var.varType = type;
	var.varArraySize = arraySize;
	_variables.push_back(var);
}

bool Debugger::handleCommand(int argc, const char **argv, bool &keepRunning) {
	CommandMap::const_iterator i = _commands.find(argv[0]);
	if (i == _commands.end())
		return false;
	const Common::SharedPtr<Debuglet> &command = i->_value;
	// A name with an empty or invalid functor still counts as found: nothing runs, keepRunning
	// stays as the caller set it, and parseCommand does not go on to the variables.
	if (command && command->isValid())
		keepRunning = (*command.get())(argc, argv);
	return true;
}

bool Debugger::parseCommand(const char *input) {
	// Split in a copy, because blanks are overwritten with zeros. argv points into this copy, so
	// it is freed after the command or variable has used the words.
	char *line = strdup(input);
	const char *argv[kMaxWords];
	int argc = 0;

	// Words are separated by runs of blanks; words past the last one kept are dropped.
	char *p = line;
	// For " hp 5" the leading blank becomes 0 and argv[0] is "hp"; the next round zeroes the blank
	// behind it and argv[1] is "5", so argc is 2.
	while (*p && argc < kMaxWords) {
		while (*p == ' ')
			*p++ = 0;
		if (!*p)
			break;
		argv[argc++] = p;
		while (*p && *p != ' ')
			p++;
	}
	if (argc == 0) {
		// A line of blanks is one word: the line as it is.
		free(line);
		// Copied anew, since the loop has zeroed the blanks. An empty line gets here too, so
		// handleCommand finds an argv[0] in either case.
		line = strdup(input);
		argv[argc++] = line;
	}

	bool keepRunning = true;
	if (handleCommand(argc, argv, keepRunning)) {
		free(line);
		return keepRunning;
	}

	const DVar *match = nullptr;
	for (uint i = 0; i < _variables.size() && !match; ++i) {
		const DVar &var = _variables[i];
		// Compares just the length of the variable's name, and case-sensitively, so that "arr[3]"
		// finds "arr". By the same rule "hpMax" finds "hp" if that was registered earlier.
		if (strncmp(var.varName.c_str(), argv[0], var.varName.size()) == 0)
			match = &var;
	}
	if (match)
		accessVariable(*match, argc, argv);
	else
		DebugPrintf("Unknown command or variable\n");

	free(line);
	return true;
}

// One word prints the value; a second one sets it, where the type allows, and further words are
// ignored. varPointer is cast by varType alone, so the registered type must be that of the
// engine's variable.
void Debugger::accessVariable(const DVar &var, int argc, const char **argv) {
	if (var.varType == kDebugVarIntArray) {
		accessIntArray(var, argc, argv);
		return;
	}

	if (argc == 1) {
		switch (var.varType) {
			case kDebugVarByte:
				DebugPrintf("(byte)%s = %d\n", argv[0], *(const byte *)var.varPointer);
				break;
			case kDebugVarInt:
				DebugPrintf("(int)%s = %d\n", argv[0], *(const int32 *)var.varPointer);
				break;
			case kDebugVarString:
				DebugPrintf("(string)%s = %s\n", argv[0], ((const Common::String *)var.varPointer)->c_str());
				break;
			default:
				DebugPrintf("%s = (unknown type)\n", argv[0]);
				break;
		}
		return;
	}

	switch (var.varType) {
		// Keeps the low 8 bits: "300" stores 44 and "-1" stores 255. Text without a number counts
		// as 0.
		case kDebugVarByte:
			*(byte *)var.varPointer = (byte)(atoi(argv[1]) & 0xFF);
			DebugPrintf("byte%s = %d\n", argv[0], *(const byte *)var.varPointer);
			break;
		case kDebugVarInt:
			*(int32 *)var.varPointer = atoi(argv[1]);
			DebugPrintf("(int)%s = %d\n", argv[0], *(const int32 *)var.varPointer);
			break;
		default:
			DebugPrintf("Failed to set variable %s to %s - unknown type\n", var.varName.c_str(), argv[1]);
			break;
	}
}

void Debugger::accessIntArray(const DVar &var, int argc, const char **argv) {
	const char *bracket = strchr(argv[0], '[');
	if (!bracket) {
		DebugPrintf("You must access this array as %s[element]\n", argv[0]);
		return;
	}
	// atoi stops at the closing bracket: "arr[3]" gives 3.
	const int element = atoi(bracket + 1);
	if (element < 0 || element >= var.varArraySize) {
		DebugPrintf("%s is out of range (array is %d elements big)\n", argv[0], var.varArraySize);
		return;
	}
	// varPointer is the address of the engine's pointer, not of the first element. It is followed
	// at each access, so the engine may move its array as long as varArraySize still fits.
	int32 *values = *(int32 **)var.varPointer;
	if (argc > 1)
		values[element] = atoi(argv[1]);
	DebugPrintf("(int)%s = %d\n", argv[0], values[element]);
}

// Goes through the names once, shortening completion to what the matches so far share. With the
// built-in commands "debug" gives "flag_", while "debugflag_" gives false, as "list", "enable" and
// "disable" begin differently. After false, completion may still hold text from names already
// seen, so callers must go by the result.
bool Debugger::tabComplete(const char *input, Common::String &completion) {
	if (strchr(input, ' '))
		return false;

	const uint inputLength = strlen(input);
	completion.clear();
	for (CommandMap::const_iterator i = _commands.begin(); i != _commands.end(); ++i) {
		const Common::String &name = i->_key;
		if (strncmp(name.c_str(), input, inputLength) != 0)
			continue;
		if (name.size() == inputLength)
			return false;

		const char *rest = name.c_str() + inputLength;
		if (completion.empty()) {
			completion = rest;
			continue;
		}
		uint same = 0;
		while (same < completion.size() && rest[same] && rest[same] == completion[same])
			same++;
		// The search ends here, since an empty completion would make the next matching name look
		// like the first one.
		if (same == 0) {
			completion.clear();
			return false;
		}
		completion = Common::String(completion.c_str(), same);
	}
	return !completion.empty();
}

bool Debugger::debuggerInputCallback(ConsoleDialog *console, const char *input, void *refCon) {
	(void)console;
	return static_cast<Debugger *>(refCon)->parseCommand(input);
}

bool Debugger::debuggerCompletionCallback(ConsoleDialog *console, const char *input,
                                          Common::String &completion, void *refCon) {
	(void)console;
	return static_cast<Debugger *>(refCon)->tabComplete(input, completion);
}

// Built-in commands ----------------------------------------------------------------------------------

bool Debugger::Cmd_Exit(int argc, const char **argv) {
	(void)argc;
	(void)argv;
	// The flag is for onFrame, which detaches after postEnter; the false result closes the
	// console.
	_leaveRequested = true;
	return false;
}

// Each name takes its length plus one blank, and a line stays below the width: with 20 cells,
// names of 9 and 8 letters use 10 + 9 = 19, and a third starts a new line. A name wider than the
// line is still printed whole.
void Debugger::printColumns(const Common::Array<Common::String> &names) {
	const int width = _console->getCharsPerLine();
	int used = 0;
	for (uint i = 0; i < names.size(); ++i) {
		const int cells = (int)names[i].size() + 1;
		if (used + cells < width) {
			used += cells;
		} else {
			DebugPrintf("\n");
			used = cells;
		}
		DebugPrintf("%s ", names[i].c_str());
	}
}

bool Debugger::Cmd_Help(int argc, const char **argv) {
	(void)argc;
	(void)argv;

	Common::Array<Common::String> names;
	for (CommandMap::const_iterator i = _commands.begin(); i != _commands.end(); ++i)
		names.push_back(i->_key);
	Common::sort(names.begin(), names.end());

	DebugPrintf("Commands are:\n");
	printColumns(names);
	DebugPrintf("\n");

	if (!_variables.empty()) {
		// Variables are left unsorted, in the order in which parseCommand tries them.
		names.clear();
		for (uint i = 0; i < _variables.size(); ++i)
			names.push_back(_variables[i].varName);
		DebugPrintf("\n");
		DebugPrintf("Variables are:\n");
		printColumns(names);
		DebugPrintf("\n");
	}
	return true;
}

bool Debugger::Cmd_DebugFlagsList(int argc, const char **argv) {
	(void)argc;
	(void)argv;

	const Common::List<Common::DebugChannel> channels = Common::listDebugChannels();
	DebugPrintf("Engine debug levels:\n");
	DebugPrintf("--------------------\n");
	if (channels.empty()) {
		DebugPrintf("No engine debug levels\n");
		return true;
	}
	for (Common::List<Common::DebugChannel>::const_iterator i = channels.begin(); i != channels.end(); ++i)
		DebugPrintf("%c%s - %s (%s)\n", i->enabled ? '+' : ' ', i->name.c_str(), i->description.c_str(),
		            i->enabled ? "enabled" : "disabled");
	DebugPrintf("\n");
	return true;
}

bool Debugger::Cmd_DebugFlagEnable(int argc, const char **argv) {
	return switchDebugFlag(argc, argv, true);
}

bool Debugger::Cmd_DebugFlagDisable(int argc, const char **argv) {
	return switchDebugFlag(argc, argv, false);
}

bool Debugger::switchDebugFlag(int argc, const char **argv, bool enable) {
	const char *verb = enable ? "enable" : "disable";
	if (argc < 2)
		DebugPrintf("debugflag_%s <flag>\n", verb);
	else if (enable ? Common::enableDebugChannel(argv[1]) : Common::disableDebugChannel(argv[1]))
		DebugPrintf("%s debug flag '%s'\n", enable ? "Enabled" : "Disabled", argv[1]);
	else
		DebugPrintf("Failed to %s debug flag '%s'\n", verb, argv[1]);
	return true;
}

} // End of namespace GUI
