// The base of the engines' interactive debug consoles: it owns a console, interprets what is typed
// there as named commands and variables of the engine, and adds commands for help and for the debug
// channels. Engines derive from it in their plug-ins, so the order of its fields and virtual
// operations is an interface to them.
#ifndef GUI_DEBUGGER_H
#define GUI_DEBUGGER_H

#include "core/array.h"
#include "core/func.h"
#include "core/hashmap.h"
#include "core/ptr.h"
#include "core/str.h"
#include "core/types.h"

namespace GUI {

class ConsoleDialog;

enum DebugVarType : int {
	kDebugVarByte = 0,     // an unsigned 8-bit value
	kDebugVarInt = 1,      // a 32-bit signed int
	kDebugVarIntArray = 3, // a pointer to the first of varArraySize 32-bit signed ints
	kDebugVarString = 4    // a Common::String; printed, never set
};

class Debugger {
public:
	// A console command: called with (argc, argv), argv[0] being the command word; false leaves the
	// console.
	typedef Common::Functor2<int, const char **, bool> Debuglet;

	// One registered variable.
	struct DVar {
		Common::String varName; // as typed in the console
		void *varPointer;       // where the value lives (owned by the engine)
		int varType;            // a DebugVarType
		int varArraySize;       // elements of an int array

		// An empty name: a record that matches every word, until it is filled.
		DVar() : varPointer(nullptr), varType(kDebugVarByte), varArraySize(0) {}
	};

	// Made with the built-in commands and a console of the full width and two thirds of the height.
	Debugger();
	virtual ~Debugger();

	// Once per frame of the engine: opens the console when attach asked for it.
	virtual void onFrame();
	// Asks for the console at the next onFrame; a non-null entry is shown once when it opens.
	virtual void attach(const char *entry = nullptr);
	// Called before the console opens and after it closed; nothing here.
	virtual void preEnter() {}
	virtual void postEnter() {}
	// Runs the command named argv[0] (case ignored), its result in keepRunning; false when there is
	// no such command (keepRunning untouched).
	virtual bool handleCommand(int argc, const char **argv, bool &keepRunning);

	// Ends the attachment.
	void detach();
	bool isAttached() const { return _attached; }

	// Prints into the console (2048 characters at most); what vsnprintf returned.
	int DebugPrintf(const char *format, ...) GCC_PRINTF(2, 3);

	// Stores the command under name (owned from now on), replacing one of that name in any case.
	void DCmd_Register(const Common::String &name, Debuglet *functor);
	// Appends a variable record; the first record whose name begins the typed word wins.
	void DVar_Register(const Common::String &name, void *variable, int type, int arraySize);

	// The console's input work: runs the line as a command or variable access; false leaves the
	// console.
	bool parseCommand(const char *input);
	// The console's completion work: the longest common continuation of the command names that extend
	// the input; false when there is none.
	bool tabComplete(const char *input, Common::String &completion);

	// The console callbacks, with the debugger as reference value.
	static bool debuggerInputCallback(ConsoleDialog *console, const char *input, void *refCon);
	static bool debuggerCompletionCallback(ConsoleDialog *console, const char *input,
	                                       Common::String &completion, void *refCon);

protected:
	bool Cmd_Exit(int argc, const char **argv);
	bool Cmd_Help(int argc, const char **argv);
	bool Cmd_DebugFlagsList(int argc, const char **argv);
	bool Cmd_DebugFlagEnable(int argc, const char **argv);
	bool Cmd_DebugFlagDisable(int argc, const char **argv);
	// Both of them: the usage without a flag, else the flag switched or the failure reported.
	bool switchDebugFlag(int argc, const char **argv, bool enable);

	// Runs the console modally, printing the welcome text first and the entry text once.
	void enter();

	typedef Common::HashMap<Common::String, Common::SharedPtr<Debuglet>, Common::IgnoreCase_Hash,
	                        Common::IgnoreCase_EqualTo>
	    CommandMap;

	int _frameCountdown;
	bool _leaveRequested;
	Common::Array<DVar> _variables;
	CommandMap _commands;
	bool _attached;
	char *_errorText;
	bool _firstEntry;
	ConsoleDialog *_console;

private:
	Debugger(const Debugger &) = delete;
	Debugger &operator=(const Debugger &) = delete;

	// Prints the names in columns that fit the console's width.
	void printColumns(const Common::Array<Common::String> &names);
	// Reads or sets the variable named at the start of argv[0].
	void accessVariable(const DVar &var, int argc, const char **argv);
	void accessIntArray(const DVar &var, int argc, const char **argv);
};

} // End of namespace GUI

#endif
