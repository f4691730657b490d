// The debugger over its console: command words and variables of every kind typed as lines, Tab
// completion of command names, the help and debug-channel commands, and attaching, entering and
// leaving through the engine's frames in the real GUI loop.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/debug-channels.h"
#include "core/textconsole.h"
#include "gui/debugger.h"
#include "gui/gui-manager.h"
#include "host/engine.h"
#include "test/gui/console_probe.h"
#include "test/gui/gui_fixture.h"

namespace {

using GuiTest::ConsoleProbe;
using GuiTest::runGui;
using SdlTest::TestableSDL;

// A debugger with a console to look into, the engine's variables of every kind and one command.
class TestDebugger : public GUI::Debugger {
public:
	byte level = 7;
	int32 count = 5;
	Common::String name = "Tav";
	int32 values[3] = {10, 20, 30};
	// An array variable is registered by the address of a pointer to its elements, so the pointer
	// needs a member of its own.
	int32 *array = values;
	// Registered below with a kind the debugger does not handle, to reach its "unknown type"
	// answers.
	int32 odd = 0;
	int32 zed = 1;
	// One entry for each call of cmdPoke, its words joined with '|', so that word boundaries can
	// be compared.
	std::vector<std::string> pokes;

	// The console made by the base class is replaced by a probe. Callbacks belong to a console, so
	// both must be set again on the new one, with this object as their refCon; without them typed
	// lines and Tab would not reach the debugger.
	TestDebugger() {
		delete _console;
		_probe = new ConsoleProbe(1.0f, 0.67f);
		_console = _probe;
		_console->setInputCallback(debuggerInputCallback, this);
		_console->setCompletionCallback(debuggerCompletionCallback, this);

		// The order counts: a line is matched to the first registered name that its word begins
		// with. "z" stands before "zeta", so "zeta" always reads zed and never count.
		DVar_Register("level", &level, GUI::kDebugVarByte, 0);
		DVar_Register("count", &count, GUI::kDebugVarInt, 0);
		DVar_Register("name", &name, GUI::kDebugVarString, 0);
		// The last argument is the number of elements, against which an index is checked.
		DVar_Register("arr", &array, GUI::kDebugVarIntArray, 3);
		DVar_Register("odd", &odd, 2, 0);
		DVar_Register("z", &zed, GUI::kDebugVarInt, 0);
		DVar_Register("zeta", &count, GUI::kDebugVarInt, 0);
		DCmd_Register("poke", new Common::Functor2Mem<int, const char **, bool, TestDebugger>(
		                          this, &TestDebugger::cmdPoke));
	}

	// The first word is the command itself, as typed. Answering true keeps the console open.
	bool cmdPoke(int argc, const char **argv) {
		std::string words;
		for (int i = 0; i < argc; ++i)
			words += std::string(i ? "|" : "") + argv[i];
		pokes.push_back(words);
		DebugPrintf("poked %d\n", argc);
		return true;
	}

	ConsoleProbe &console() { return *_probe; }
	bool leaveRequested() const { return _leaveRequested; }

	// The line run as typed, and what it printed.
	std::string run(const char *line, bool *keepRunning = nullptr) {
		// The line goes straight to the parser without a prompt or an open console, so the text
		// from this position on is only what the command printed, less trailing blanks.
		const int from = _probe->cursorPos();
		const bool keep = parseCommand(line);
		if (keepRunning)
			*keepRunning = keep;
		return _probe->textSince(from);
	}

private:
	// The same object as _console, kept under its real type; it is not deleted separately here.
	ConsoleProbe *_probe;
};

TEST(GuiDebugger, LinesReadAndSetVariablesOfEveryKind) {
	struct Case {
		const char *line;
		const char *output;
	};
	// The rows run in order on one debugger and build on each other: "level 300" stores 300 - 256
	// = 44, which the next row reads. "count many words here" takes only the first word after the
	// name, and a word without digits counts as 0.
	const Case cases[] = {
	    {"level", "(byte)level = 7\n"},
	    {"level 300", "bytelevel = 44\n"}, // the low 8 bits
	    {"level", "(byte)level = 44\n"},
	    {"count", "(int)count = 5\n"},
	    {"counter", "(int)counter = 5\n"}, // the name begins the word
	    {"count -12", "(int)count = -12\n"},
	    {"count many words here", "(int)count = 0\n"}, // atoi of no number
	    {"name", "(string)name = Tav\n"},
	    {"name Bob", "Failed to set variable name to Bob - unknown type\n"},
	    {"name", "(string)name = Tav\n"},
	    {"arr", "You must access this array as arr[element]\n"},
	    {"arr 4", "You must access this array as arr[element]\n"},
	    {"arr[1]", "(int)arr[1] = 20\n"},
	    {"arr[2] 99", "(int)arr[2] = 99\n"},
	    {"arr[-1]", "arr[-1] is out of range (array is 3 elements big)\n"},
	    {"arr[3] 5", "arr[3] is out of range (array is 3 elements big)\n"},
	    {"odd", "odd = (unknown type)\n"},
	    {"odd 1", "Failed to set variable odd to 1 - unknown type\n"},
	    {"zeta", "(int)zeta = 1\n"},                // "z" was registered first
	    {"Count", "Unknown command or variable\n"}, // variable names keep their case
	    {"nothing", "Unknown command or variable\n"},
	    {"   ", "Unknown command or variable\n"},
	};
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		TestDebugger debugger;
		for (const Case &c : cases) {
			// Starts as false, so that true can only come from the parser. Even a failed line must
			// keep the console open.
			bool keep = false;
			EXPECT_EQ(c.output, debugger.run(c.line, &keep)) << c.line;
			EXPECT_TRUE(keep) << c.line;
		}
		// The variables themselves are checked too, since the printed text alone would not show
		// that they were written.
		EXPECT_EQ(44, debugger.level);
		EXPECT_EQ(0, debugger.count);
		EXPECT_EQ("Tav", debugger.name);
		EXPECT_EQ(99, debugger.values[2]);
		// Neither of the indexes out of range may have touched a neighbouring element.
		EXPECT_EQ(10, debugger.values[0]);
		EXPECT_EQ(0, debugger.odd);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiDebugger, CommandsIgnoreCaseAndGetTheirWords) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		TestDebugger debugger;
		// Runs of blanks separate words only once, so no empty words reach the command.
		EXPECT_EQ("poked 3\n", debugger.run("poke  one   two"));
		EXPECT_EQ("poked 1\n", debugger.run("POKE"));
		// The name is looked up without regard to case but handed over as typed.
		EXPECT_EQ((std::vector<std::string>{"poke|one|two", "POKE"}), debugger.pokes);

		// Only the first 256 words reach the command.
		std::string many = "poke";
		for (int i = 0; i < 300; ++i)
			many += " w";
		// 301 words were given; the limit of 256 includes the command's own name.
		EXPECT_EQ("poked 256\n", debugger.run(many.c_str()));

		// A new registration replaces the command of the same name in any case.
		debugger.DCmd_Register("Poke", new Common::Functor2Mem<int, const char **, bool, TestDebugger>(
		                                   &debugger, &TestDebugger::cmdPoke));
		debugger.run("poke");
		// Two calls at the start, one with many words and one now: had the old command stayed
		// beside the new one, the count could be higher.
		EXPECT_EQ(4u, debugger.pokes.size());

		const std::string help = debugger.run("HELP");
		EXPECT_EQ(0u, help.find("Commands are:\n")) << help;

		bool keep = true;
		// Leaving prints nothing; the false result is what closes the console.
		EXPECT_EQ("", debugger.run("Exit", &keep));
		EXPECT_FALSE(keep);
		EXPECT_TRUE(debugger.leaveRequested());
		// Set back to true, so that the false below is the answer to "quit" and not left over from
		// "Exit".
		keep = true;
		debugger.run("quit", &keep);
		EXPECT_FALSE(keep);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiDebugger, TabCompletesCommandNamesOnly) {
	struct Case {
		const char *input;
		bool completes;
		const char *completion;
	};
	// The completion is the rest that all matching names share. "debug" fits the three debugflag
	// commands and gives "flag_"; after that they differ, so there is nothing to add until another
	// letter decides. A complete name, another case or a second word gives nothing.
	const Case cases[] = {
	    {"debug", true, "flag_"},     {"debugflag_", false, ""},
	    {"debugflag_l", true, "ist"}, {"debugflag_e", true, "nable"},
	    {"help", false, ""},          {"HE", false, ""},
	    {"h", true, "elp"},           {"q", true, "uit"},
	    {"po", true, "ke"},           {"", false, ""},
	    {"help me", false, ""},       {"xyz", false, ""},
	};
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		TestDebugger debugger;
		for (const Case &c : cases) {
			// The text is compared only where a completion is expected, so what happens to it
			// otherwise is left open.
			Common::String completion = "stale";
			EXPECT_EQ(c.completes, debugger.tabComplete(c.input, completion)) << c.input;
			if (c.completes) {
				EXPECT_EQ(c.completion, completion) << c.input;
			}
		}

		// Through the console: Tab after "debug" inserts the continuation at the cursor.
		ConsoleProbe &console = debugger.console();
		// This goes through the callback set in the constructor, which the table above does not
		// use.
		console.openNow();
		console.type("debug");
		console.key(Common::KEYCODE_TAB, 9);
		EXPECT_EQ("debugflag_", console.prompt());
		// One more letter leaves only "list" to complete.
		console.type("l");
		console.key(Common::KEYCODE_TAB, 9);
		EXPECT_EQ("debugflag_list", console.prompt());
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiDebugger, HelpListsSortedCommandsAndVariablesInColumns) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		TestDebugger debugger;
		// Registered from 11 down to 00, so the ascending order checked below cannot come from the
		// order of registration.
		for (int i = 0; i < 12; ++i)
			debugger.DCmd_Register(Common::String::printf("cmd_number_%02d", 11 - i),
			                       new Common::Functor2Mem<int, const char **, bool, TestDebugger>(
			                           &debugger, &TestDebugger::cmdPoke));
		const std::string help = debugger.run("help");
		// The columns depend on the console's width, so the test takes it from the console and
		// does not assume a layout.
		const int width = debugger.console().getCharsPerLine();
		ASSERT_GT(width, 20);

		std::vector<std::string> lines;
		size_t start = 0;
		// Splits at the newlines; text after the last newline would be left out.
		for (size_t nl; (nl = help.find('\n', start)) != std::string::npos; start = nl + 1)
			lines.push_back(help.substr(start, nl - start));
		ASSERT_GE(lines.size(), 6u);
		EXPECT_EQ("Commands are:", lines[0]);

		std::vector<std::string> commands, variables;
		// Points at the list being filled and changes over at the heading "Variables are:".
		std::vector<std::string> *into = &commands;
		for (size_t i = 1; i < lines.size(); ++i) {
			if (lines[i] == "Variables are:") {
				into = &variables;
				continue;
			}
			// Strictly less than the width, since a full line would wrap.
			EXPECT_LT((int)lines[i].size(), width) << lines[i];
			std::string word;
			// The added blank ends the last word of the line, so that it is stored as well.
			for (char ch : lines[i] + " ") {
				if (ch != ' ') {
					word += ch;
				} else if (!word.empty()) {
					into->push_back(word);
					word.clear();
				}
			}
		}
		std::vector<std::string> sorted = commands;
		std::sort(sorted.begin(), sorted.end());
		EXPECT_EQ(sorted, commands);
		// The 12 registered here, "poke", and six built in: the three debugflag commands, "exit",
		// "help" and "quit".
		EXPECT_EQ(19u, commands.size());
		EXPECT_EQ("cmd_number_00", commands[0]);
		// Unlike the commands, the variables are listed in the order of registration.
		EXPECT_EQ((std::vector<std::string>{"level", "count", "name", "arr", "odd", "z", "zeta"}), variables);
		EXPECT_GT(lines.size(), 4u); // the names did not fit on one line
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiDebugger, DebugFlagCommandsListEnableAndDisableChannels) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		TestDebugger debugger;
		// Without channels the list has its own closing line.
		EXPECT_EQ("Engine debug levels:\n--------------------\nNo engine debug levels\n",
		          debugger.run("debugflag_list"));

		Common::addDebugChannel(1, "script", "Script execution");
		Common::addDebugChannel(2, "Sound", "Sound output");
		struct Case {
			const char *line;
			const char *output;
		};
		// The rows run in order. Channel names are found in any case, while the answer repeats the
		// name as typed; the list shows the registered name, with '+' for an enabled channel and a
		// blank for a disabled one.
		const Case cases[] = {
		    {"debugflag_enable", "debugflag_enable <flag>\n"},
		    {"debugflag_disable", "debugflag_disable <flag>\n"},
		    {"debugflag_enable SCRIPT", "Enabled debug flag 'SCRIPT'\n"},
		    {"debugflag_enable nope", "Failed to enable debug flag 'nope'\n"},
		    {"debugflag_disable nope", "Failed to disable debug flag 'nope'\n"},
		    {"debugflag_list", "Engine debug levels:\n--------------------\n"
		                       "+script - Script execution (enabled)\n"
		                       " Sound - Sound output (disabled)\n\n"},
		    {"debugflag_disable script", "Disabled debug flag 'script'\n"},
		};
		for (const Case &c : cases)
			EXPECT_EQ(c.output, debugger.run(c.line)) << c.line;
		EXPECT_FALSE(Common::isDebugChannelEnabled("script"));
		// The channels are global and do not belong to the debugger, so the test removes them
		// itself.
		Common::clearAllDebugChannels();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiDebugger, AttachOpensTheConsoleAtTheNextFrameWithTheEntranceTextOnce) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		TestDebugger debugger;
		ConsoleProbe &console = debugger.console();
		const int start = console.cursorPos();

		debugger.onFrame(); // not attached: nothing
		EXPECT_FALSE(debugger.isAttached());
		EXPECT_EQ(start, console.cursorPos());

		// Escape leaves the console but the debugger stays attached.
		debugger.attach("Something broke");
		EXPECT_TRUE(debugger.isAttached());
		// The step runs once the slide down has ended; an Escape queued before that would be
		// ignored.
		console.steps.push_back([] { GuiTest::pushEscape(); });
		// This call runs the console's modal loop and returns only after it has closed.
		debugger.onFrame();
		EXPECT_TRUE(debugger.isAttached());
		EXPECT_EQ("Debugger started, type 'exit' to return to the game.\n"
		          "Type 'help' to see a little list of commands and variables.\n"
		          "ERROR: Something broke\n\n) ",
		          console.textSince(start) + " ");
		debugger.onFrame(); // the next frame opens nothing until the next attach
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());

		// A second entry: no welcome, no entrance text; a command and "exit", which detaches.
		const int again = console.cursorPos();
		debugger.attach();
		console.steps.push_back([] {
			// All three lines are queued at once and taken one after the other; "exit" must come
			// last because it closes the console.
			for (const char *word : {"count 9", "poke x", "exit"}) {
				for (const char *c = word; *c; ++c)
					GuiTest::pushKeyStroke(*c == ' ' ? SDLK_SPACE : (SDLKey)*c, *c);
				GuiTest::pushKeyStroke(SDLK_RETURN, 13);
			}
		});
		const uint32 begin = sys.getMillis();
		debugger.onFrame();
		EXPECT_LT(sys.getMillis() - begin, 5000u);
		// Only the command detaches; Escape above closed the console but left the debugger
		// attached.
		EXPECT_FALSE(debugger.isAttached());
		EXPECT_EQ(9, debugger.count);
		EXPECT_EQ(std::vector<std::string>{"poke|x"}, debugger.pokes);
		EXPECT_EQ("count 9\n(int)count = 9\n) poke x\npoked 2\n) exit\n)", console.textSince(again));
	});
	EXPECT_CHILD_OK(r);
}

// Output printed while the console is closed (the entrance text of a later attach, the engine's own
// prints) goes on the lines below the prompt, which keeps what was typed there; the next
// opening puts the prompt and that text after the output, so Return hands over the line as typed.
TEST(GuiDebugger, OutputWhileClosedComesBeforeTheNextPrompt) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		TestDebugger debugger;
		ConsoleProbe &console = debugger.console();
		console.openNow();
		// Two steps left put the cursor after "poke s", so closedAt lies inside the typed text and
		// the comparison below begins with "ta".
		console.type("poke sta");
		console.key(Common::KEYCODE_LEFT);
		console.key(Common::KEYCODE_LEFT);
		console.close();
		const int promptLine = console.promptLine();
		const int closedAt = console.cursorPos();

		debugger.DebugPrintf("ERROR: %s\n\n", "second");
		// Without a newline the second print has to continue the same line, even though the
		// console is closed.
		debugger.DebugPrintf("engine ");
		debugger.DebugPrintf("output");
		EXPECT_EQ(") poke sta", console.line(promptLine));

		console.openNow();
		EXPECT_EQ("poke sta", console.prompt());
		// This gives "status" only if the reopened prompt has its cursor at the end; at its old
		// place the result would be "poke stusta".
		console.type("tus");
		console.enter();
		EXPECT_EQ(std::vector<std::string>{"poke|status"}, debugger.pokes);
		// The old prompt line stays as it was, the output follows, and the unfinished line "engine
		// output" is ended before the new prompt.
		EXPECT_EQ("ta\nERROR: second\n\nengine output\n) poke status\npoked 2\n)",
		          console.textSince(closedAt));

		// Output past what the ring holds has taken the old prompt's text along: the prompt comes back empty.
		console.type("poke lost");
		console.close();
		// 300 lines are more than the 256 the ring holds, so the line with "poke lost" is
		// overwritten.
		for (int i = 0; i < 300; ++i)
			debugger.DebugPrintf("line %d\n", i);
		console.openNow();
		EXPECT_EQ("", console.prompt());
		console.enter();
		// Still the one call from before: an empty prompt runs nothing, so no overwritten text was
		// taken for a command.
		EXPECT_EQ(1u, debugger.pokes.size());
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

// An engine whose debugger is the test's.
class DebuggedEngine : public Engine {
public:
	explicit DebuggedEngine(TestDebugger *debugger) : Engine(g_system), _debugger(debugger) {}
	// Needed to make the class complete; the test never runs the engine.
	Common::Error run() override { return Common::kErrorNone; }
	GUI::Debugger *getDebugger() override { return _debugger; }

private:
	// Held but not deleted here.
	TestDebugger *_debugger;
};

TEST(GuiDebugger, AFatalErrorShowsTheMessageInTheConsoleBeforeTheProgramEnds) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		TestDebugger *debugger = new TestDebugger();
		ConsoleProbe &console = debugger->console();
		const int start = console.cursorPos();
		// The console can only be looked at while error() is showing it, so the step prints its
		// text to standard output, where the test finds it after the process has ended. The flush
		// puts it out before that end.
		console.steps.push_back([&console, start] {
			printf("CONSOLE[%s]\n", console.textSince(start).c_str());
			fflush(stdout);
			GuiTest::pushEscape();
		});
		// error() is not told about the engine or the debugger; creating the engine is enough for
		// the message to reach its debugger's console.
		new DebuggedEngine(debugger);
		error("The data file is %s", "broken");
	});
	// The process must end by itself with status 1, not by a signal.
	ASSERT_TRUE(r.exited) << r.err;
	EXPECT_EQ(1, r.exitStatus);
	// The message arrives with "!" and a newline, and the entrance text adds two more, which makes
	// three. The bracket before "]" shows that the prompt came last.
	EXPECT_NE(std::string::npos, r.out.find("ERROR: The data file is broken!\n\n\n)]")) << r.out;
	// The message also goes to standard error, apart from the console.
	EXPECT_NE(std::string::npos, r.err.find("The data file is broken!\n")) << r.err;
}

} // namespace
