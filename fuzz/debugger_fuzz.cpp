// Arbitrary bytes as keys typed into a debugger console on a 320x240 overlay: every two bytes are one key
// (a key of the console's table or a character, with modifiers) and its character, so lines of any
// length and content are edited, browsed in the history, completed and entered as commands and variable
// accesses; or they are lines the engine prints while the console is closed, after which it opens again.
// The whole input is also completed and parsed as one line. The console takes the keys while it is off
// the screen, so that no input spends its time drawing.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/keyboard.h"
#include "fuzz/fuzz_check.h"
#include "gui/console.h"
#include "gui/debugger.h"
#include "gui/gui-manager.h"
#include "test/support/stub_system.h"

namespace {

class FuzzConsole : public GUI::ConsoleDialog {
public:
	FuzzConsole() : GUI::ConsoleDialog(1.0f, 0.67f) {}
	// Keys are taken only once the slide has ended.
	void endSlide() { _slideState = kSlideNone; }
	// Opened for its prompt, then taken off the screen again.
	void openAndHide() {
		open();
		endSlide();
		close();
	}
	// The prompt fits into the ring and waits with the cursor in it.
	bool promptSound() const {
		return _promptStart <= _cursorPos && _cursorPos <= _promptEnd &&
		       _promptEnd - _promptStart < GUI::kConsoleBufferSize;
	}
};

class FuzzDebugger : public GUI::Debugger {
public:
	byte b = 0;
	int32 i = 0;
	Common::String s = "text";
	int32 values[4] = {0, 0, 0, 0};
	int32 *array = values;

	FuzzDebugger() {
		delete _console;
		console = new FuzzConsole();
		_console = console;
		_console->setInputCallback(debuggerInputCallback, this);
		_console->setCompletionCallback(debuggerCompletionCallback, this);
		DVar_Register("b", &b, GUI::kDebugVarByte, 0);
		DVar_Register("int", &i, GUI::kDebugVarInt, 0);
		DVar_Register("str", &s, GUI::kDebugVarString, 0);
		DVar_Register("arr", &array, GUI::kDebugVarIntArray, 4);
		DVar_Register("bad", &i, 2, 0);
	}
	FuzzConsole *console;
};

const Common::KeyCode kKeys[] = {
    Common::KEYCODE_RETURN,   Common::KEYCODE_KP_ENTER,  Common::KEYCODE_BACKSPACE, Common::KEYCODE_TAB,
    Common::KEYCODE_DELETE,   Common::KEYCODE_KP_PERIOD, Common::KEYCODE_UP,        Common::KEYCODE_KP8,
    Common::KEYCODE_DOWN,     Common::KEYCODE_KP2,       Common::KEYCODE_LEFT,      Common::KEYCODE_KP4,
    Common::KEYCODE_RIGHT,    Common::KEYCODE_KP6,       Common::KEYCODE_HOME,      Common::KEYCODE_KP7,
    Common::KEYCODE_END,      Common::KEYCODE_KP1,       Common::KEYCODE_PAGEUP,    Common::KEYCODE_KP9,
    Common::KEYCODE_PAGEDOWN, Common::KEYCODE_KP3,       Common::KEYCODE_KP0,       Common::KEYCODE_KP5,
    Common::KEYCODE_a,        Common::KEYCODE_e,         Common::KEYCODE_k,         Common::KEYCODE_w,
    Common::KEYCODE_d};
const size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
// The selector (past the keys) that makes the engine print as many lines as the character says.
const size_t kEnginePrints = kKeyCount;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static TestSupport::OverlayStubSystem *system = nullptr;
	if (!system) {
		system = new TestSupport::OverlayStubSystem();
		g_system = system;
		GUI::GuiManager::instance();
	}

	FuzzDebugger debugger;
	FuzzConsole &console = *debugger.console;
	console.openAndHide();

	for (size_t n = 0; n + 1 < size; n += 2) {
		// Selector: the low five bits pick a key of the table, the engine's printing, or a plain
		// character; the high three bits are Ctrl, Shift and Num Lock.
		const uint8_t selector = data[n];
		const uint8_t ch = data[n + 1];
		const size_t pick = selector & 0x1F;
		if (pick == kEnginePrints) {
			for (int line = 0; line < ch; ++line)
				debugger.DebugPrintf("engine %d\n", line);
			console.openAndHide();
			FUZZ_CHECK(console.promptSound());
			continue;
		}
		Common::KeyState key(pick < kKeyCount ? kKeys[pick] : (Common::KeyCode)ch);
		key.ascii = ch;
		key.flags =
		    (uint8)(((selector & 0x20) ? Common::KBD_CTRL : 0) | ((selector & 0x40) ? Common::KBD_SHIFT : 0) |
		            ((selector & 0x80) ? Common::KBD_NUM_LOCK : 0));
		console.handleKeyDown(key);
		// "exit", Escape, '~' or '#' start the slide up: the console takes keys again at once.
		console.endSlide();
		FUZZ_CHECK(console.promptSound());
	}

	const std::string line(reinterpret_cast<const char *>(data), size);
	const std::string text = line.substr(0, line.find('\0'));
	Common::String completion;
	if (debugger.tabComplete(text.c_str(), completion))
		FUZZ_CHECK(!completion.empty());
	debugger.parseCommand(text.c_str());
	return 0;
}
