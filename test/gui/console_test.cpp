// The console dialog on the built-in theme: its layout, the prompt's line editing, entering lines,
// history, completion, output and scroll-back over the text ring, and the slide in the real GUI loop.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>
#include <string>
#include <vector>

#include "core/system.h"
#include "core/version.h"
#include "gui/gui-manager.h"
#include "test/gui/console_probe.h"
#include "test/gui/gui_fixture.h"

namespace {

using Common::KBD_CTRL;
using Common::KBD_NUM_LOCK;
using Common::KBD_SHIFT;
using GuiTest::ConsoleProbe;
using GuiTest::runGui;
using SdlTest::TestableSDL;

// What a callback saw.
struct Seen {
	// Each call adds its text here, so a test can check how often a callback ran as well as what
	// it was given.
	std::vector<std::string> inputs;
	// recordInput answers with this; false asks the console to slide up after the line.
	bool keepOpen = true;
	std::string completion;
};

// The refCon is the Seen handed to setInputCallback, so the test's local variable must outlive the
// console's use of the callback.
bool recordInput(GUI::ConsoleDialog *, const char *input, void *refCon) {
	Seen *seen = static_cast<Seen *>(refCon);
	seen->inputs.push_back(input);
	return seen->keepOpen;
}

// An empty completion makes this answer false, which tells the console to leave the prompt as it
// is. The Tab test uses both answers by changing only the Seen.
bool completeWith(GUI::ConsoleDialog *, const char *input, Common::String &completion, void *refCon) {
	Seen *seen = static_cast<Seen *>(refCon);
	seen->inputs.push_back(input);
	completion = seen->completion.c_str();
	return !seen->completion.empty();
}

TEST(GuiConsole, LayoutFollowsTheOverlayAndTheConsoleFont) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		// 320x240 overlay, the console font, paddings 7,5,5,5 and a 9-pixel scroll bar.
		const int fh = console.font()->getFontHeight(), cw = console.font()->getMaxCharWidth();
		// One twentieth of the overlay is left free: 320 - 16 = 304 pixels.
		const int w = 320 - 320 / 20;
		// The height is rounded down to whole text rows. With a font height of 8, for example, the
		// row step is 10, and (160.8 - 2) / 10 gives 15 rows and a console 152 pixels high.
		const int rows = (int)((0.67f * 240 - 2.0f) / (fh + 2));
		EXPECT_EQ(w, console.getWidth());
		EXPECT_EQ(rows * (fh + 2) + 2, console.getHeight());
		// Integer division: 304 / 40 gives 7.
		EXPECT_EQ(w / 40, console.x());
		// The text width is what remains after twice the scroll bar's 9 pixels, the side paddings
		// and 2 more: 304 - 18 - 7 - 5 - 2 = 272, divided by the character width.
		EXPECT_EQ((w - 18 - 7 - 5 - 2) / cw, console.getCharsPerLine());
		// The 12 pixels are the upper and lower paddings and 2 more. They cost space for text, so
		// in the example above 152 pixels show (152 - 12) / 10 = 14 lines, one fewer than the 15
		// rows the height was made from.
		EXPECT_EQ((console.getHeight() - 12) / (fh + 2), console.visibleLines());
		EXPECT_EQ(w - 9 - 1, console.scroller()->x());
		EXPECT_EQ(9, console.scroller()->getWidth());
		EXPECT_EQ(console.getHeight(), console.scroller()->getHeight());

		// A console too small for a line still has one line of one column, and takes input.
		ConsoleProbe tiny(0.01f, 0.01f);
		// Here 0.01 * 240 - 2 leaves 0.4 pixels, which is no row at all, so the formulas above
		// would give less than one line. The count is held at 1.
		EXPECT_EQ(1, tiny.visibleLines());
		EXPECT_EQ(1, tiny.getCharsPerLine());
		tiny.openNow();
		tiny.type("abc");
		// The Shift combinations move the view and not the cursor. With one visible line a page
		// step of visible lines minus one is zero, and the typed text must survive that too.
		tiny.key(Common::KEYCODE_HOME, 0, KBD_SHIFT);
		tiny.key(Common::KEYCODE_PAGEUP, 0, KBD_SHIFT);
		EXPECT_EQ("abc", tiny.prompt());
		tiny.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, ShowsTheVersionThenThePromptAtTheFirstOpen) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		EXPECT_EQ(gTavrionFullVersion, console.line(0));
		EXPECT_EQ("Console is ready", console.line(1));
		EXPECT_EQ(2 * GUI::kConsoleLineWidth, console.cursorPos());
		console.openNow();
		// The prompt is a bracket and a blank; line() strips trailing blanks, so only the bracket
		// is compared.
		EXPECT_EQ(")", console.line(2));
		EXPECT_EQ("", console.prompt());
		console.close();
		console.openNow(); // the prompt is printed only once
		EXPECT_EQ(")", console.line(2));
		EXPECT_EQ("", console.line(3));
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, LineEditingKeys) {
	// The character is given apart from the key code because the console may act on either: a
	// shifted x arrives as KEYCODE_x with 'X', and a Latin-1 letter has no key code at all.
	struct Key {
		Common::KeyCode code;
		int ascii;
		uint8 flags;
	};
	const Key left = {Common::KEYCODE_LEFT, 0, 0}, right = {Common::KEYCODE_RIGHT, 0, 0};
	const Key home = {Common::KEYCODE_HOME, 0, 0}, end = {Common::KEYCODE_END, 0, 0};
	const Key bs = {Common::KEYCODE_BACKSPACE, 8, 0}, del = {Common::KEYCODE_DELETE, 127, 0};
	// Ctrl combinations carry the plain letter as their character, so only the flag keeps them
	// from being typed.
	auto ctrl = [](char c) { return Key{(Common::KeyCode)c, c, KBD_CTRL}; };
	// Keypad keys carry their digit with and without Num Lock, so the flag alone decides whether 4
	// moves left or types a 4.
	auto kp = [](Common::KeyCode code, int ascii, uint8 flags) { return Key{code, ascii, flags}; };
	// The text is typed first, then the keys are given in order, and the prompt and cursor are
	// compared at the end.
	struct Case {
		const char *name;
		const char *typed;
		std::vector<Key> keys;
		const char *prompt;
		// Counted from the start of the prompt's text, so the bracket and blank before it do not
		// matter.
		int caret;
	};
	// Ctrl-W first skips blanks to the left, then removes the word before them: "foo bar  "
	// becomes "foo " with the cursor at 4. In "one two three" six steps left put the cursor at 7,
	// just after "two"; removing that word keeps the blanks on both sides and leaves the cursor at
	// 4.
	const Case cases[] = {
	    {"insert in the middle", "abc", {left, {Common::KEYCODE_x, 'X', KBD_SHIFT}}, "abXc", 3},
	    {"left stops at the prompt", "ab", {left, left, left, {Common::KEYCODE_y, 'y', 0}}, "yab", 1},
	    {"right stops at the end", "ab", {home, right, right, right}, "ab", 2},
	    {"backspace", "abc", {left, bs}, "ac", 1},
	    {"backspace at the start", "abc", {home, bs}, "abc", 0},
	    {"delete", "abc", {home, del}, "bc", 0},
	    {"delete at the end", "abc", {del}, "abc", 3},
	    {"home and end",
	     "abc",
	     {home, {Common::KEYCODE_1, '1', 0}, end, {Common::KEYCODE_2, '2', 0}},
	     "1abc2",
	     5},
	    {"ctrl-a and ctrl-e", "abc", {ctrl('a'), ctrl('e'), left}, "abc", 2},
	    {"ctrl-k kills to the end", "hello world", {left, left, left, left, left, ctrl('k')}, "hello ", 6},
	    {"ctrl-w kills the last word", "foo bar  ", {ctrl('w')}, "foo ", 4},
	    {"ctrl-w in the middle",
	     "one two three",
	     {left, left, left, left, left, left, ctrl('w')},
	     "one  three",
	     4},
	    {"ctrl-w of the only word", "word", {ctrl('w')}, "", 0},
	    {"ctrl-d", "abc", {home, ctrl('d')}, "bc", 0},
	    {"ctrl-d at the end", "abc", {ctrl('d')}, "abc", 3},
	    {"other ctrl keys type nothing", "ab", {ctrl('x')}, "ab", 2},
	    {"controls and 128-159 are ignored",
	     "a",
	     {{Common::KEYCODE_F1, 282, 0}, {Common::KEYCODE_INVALID, 150, 0}},
	     "a",
	     1},
	    {"latin-1 letters are typed", "a", {{Common::KEYCODE_INVALID, 0xE9, 0}}, "a\xE9", 2},
	    {"keypad moves without num lock",
	     "abc",
	     {kp(Common::KEYCODE_KP4, '4', 0), kp(Common::KEYCODE_KP7, '7', 0)},
	     "abc",
	     0},
	    {"keypad types with num lock", "ab", {kp(Common::KEYCODE_KP4, '4', KBD_NUM_LOCK)}, "ab4", 3},
	    {"keypad period deletes without num lock",
	     "abc",
	     {home, kp(Common::KEYCODE_KP_PERIOD, '.', 0)},
	     "bc",
	     0},
	    {"keypad period types with num lock",
	     "ab",
	     {kp(Common::KEYCODE_KP_PERIOD, '.', KBD_NUM_LOCK)},
	     "ab.",
	     3},
	    {"keypad 0 and 5 do nothing",
	     "ab",
	     {kp(Common::KEYCODE_KP0, '0', 0), kp(Common::KEYCODE_KP5, '5', 0)},
	     "ab",
	     2},
	};
	const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
		for (const Case &c : cases) {
			SCOPED_TRACE(c.name);
			// A new console for each case keeps text and history of one case out of the next.
			ConsoleProbe console;
			console.openNow();
			console.type(c.typed);
			for (const Key &k : c.keys)
				console.key(k.code, k.ascii, k.flags);
			EXPECT_EQ(c.prompt, console.prompt());
			EXPECT_EQ(c.caret, console.caret());
			// None of the editing keys may be taken for one that closes the console.
			EXPECT_EQ(GUI::ConsoleDialog::kSlideNone, console.slideState());
			// openNow does not run a modal loop that would end by itself, so the test closes the
			// console.
			console.close();
		}
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, EnteringALineCallsTheInputCallback) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		Seen seen;
		console.setInputCallback(recordInput, &seen);
		console.openNow();

		// An empty prompt: a new prompt line, no call, no history.
		console.enter();
		EXPECT_TRUE(seen.inputs.empty());
		EXPECT_EQ(0, console.historyCount());
		EXPECT_EQ(")", console.line(2));
		EXPECT_EQ(")", console.line(3));

		// Return in the middle passes the whole line; the new prompt follows on the next line.
		console.type("look  at me");
		// The cursor now stands before the final "e"; the line must still be handed over whole,
		// including its double blank.
		console.key(Common::KEYCODE_LEFT);
		console.key(Common::KEYCODE_KP_ENTER, 271);
		// An assertion that stops the test, because the next line indexes the vector.
		ASSERT_EQ(1u, seen.inputs.size());
		EXPECT_EQ("look  at me", seen.inputs[0]);
		EXPECT_EQ(") look  at me", console.line(3));
		EXPECT_EQ(")", console.line(4));
		EXPECT_EQ("", console.prompt());
		EXPECT_EQ(GUI::ConsoleDialog::kSlideNone, console.slideState());

		// A callback answering false slides the console up.
		seen.keepOpen = false;
		console.type("bye");
		console.enter();
		EXPECT_EQ(GUI::ConsoleDialog::kSlideUp, console.slideState());
		EXPECT_EQ(") bye", console.line(4));
		// The next prompt is printed even though the console is closing, so it is already in place
		// at the next opening.
		EXPECT_EQ(")", console.line(5));
		// No keys while sliding.
		console.type("x");
		// No GUI loop runs here, so the slide makes no progress and the console stays in the
		// sliding state until close().
		EXPECT_EQ("", console.prompt());
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, EscapeTildeAndHashSlideUp) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		// Each pair is a key code and the character it produces; '#' comes from the 3 key and '~'
		// from the backquote key.
		const std::pair<Common::KeyCode, int> keys[] = {
		    {Common::KEYCODE_ESCAPE, 27}, {Common::KEYCODE_BACKQUOTE, '~'}, {Common::KEYCODE_3, '#'}};
		for (const auto &k : keys) {
			ConsoleProbe console;
			console.openNow();
			// The two characters typed with Shift get the flag, so the keys arrive as a US
			// keyboard sends them.
			console.key(k.first, k.second, k.second == '#' || k.second == '~' ? KBD_SHIFT : 0);
			EXPECT_EQ(GUI::ConsoleDialog::kSlideUp, console.slideState()) << k.second;
			console.close();
		}
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, HistoryBrowsesBackAndRestoresTheTypedText) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		console.openNow();

		// With nothing entered yet, Up must not read an unused history slot.
		console.key(Common::KEYCODE_UP); // empty history: nothing
		EXPECT_EQ("", console.prompt());

		for (const char *line : {"first", "second", "third"}) {
			console.type(line);
			console.enter();
		}
		// Text not yet entered has to be set aside when browsing starts, since the prompt is
		// overwritten by each history line.
		console.type("draft");
		console.key(Common::KEYCODE_UP);
		EXPECT_EQ("third", console.prompt());
		// The cursor goes to the end of the recalled line: "third" has 5 characters.
		EXPECT_EQ(5, console.caret());
		console.key(Common::KEYCODE_KP8, '8'); // keypad 8 without num lock
		EXPECT_EQ("second", console.prompt());
		console.key(Common::KEYCODE_UP);
		console.key(Common::KEYCODE_UP); // past the oldest: stays
		EXPECT_EQ("first", console.prompt());
		// Three steps lead from "first" over "second" and "third" back to the text that was being
		// typed.
		console.key(Common::KEYCODE_DOWN);
		console.key(Common::KEYCODE_DOWN);
		console.key(Common::KEYCODE_DOWN);
		EXPECT_EQ("draft", console.prompt());
		console.key(Common::KEYCODE_DOWN); // below the typed text: stays
		EXPECT_EQ("draft", console.prompt());
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, HistoryKeepsTwentyLinesOf255Characters) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		console.openNow();
		// One line more than the history holds, so that the slots wrap round.
		for (int i = 1; i <= 21; ++i) {
			console.type("line " + std::to_string(i));
			console.enter();
		}
		EXPECT_EQ(20, console.historyCount());
		EXPECT_EQ("line 21", console.historyLine(0)); // the 21st replaced the oldest

		// Browsing the full history back to its oldest line keeps that line and the typed text.
		console.type("typed");
		for (int i = 0; i < 20; ++i)
			console.key(Common::KEYCODE_UP);
		EXPECT_EQ("line 2", console.prompt());
		console.key(Common::KEYCODE_UP);
		EXPECT_EQ("line 2", console.prompt());
		for (int i = 0; i < 20; ++i)
			console.key(Common::KEYCODE_DOWN);
		EXPECT_EQ("typed", console.prompt());
		for (int i = 0; i < 20; ++i)
			console.key(Common::KEYCODE_UP);
		EXPECT_EQ("line 2", console.prompt());
		console.key(Common::KEYCODE_END);
		console.key(Common::KEYCODE_k, 'k', KBD_CTRL);

		// A long entered line is cut to 255 characters in the history, and comes back so.
		console.key(Common::KEYCODE_HOME);
		console.key(Common::KEYCODE_k, 'k', KBD_CTRL);
		const std::string longLine(300, 'q');
		console.type(longLine);
		// The prompt itself is not cut. With the bracket and blank it takes 302 cells, which is
		// three buffer lines of 128, and prompt() reads across them without a break.
		EXPECT_EQ(longLine, console.prompt());
		console.enter();
		console.key(Common::KEYCODE_UP);
		// Only the history copy is shortened, so the entered line comes back with 255 of its 300
		// characters.
		EXPECT_EQ(longLine.substr(0, 255), console.prompt());
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, TabInsertsTheCompletionOfTheTextBeforeTheCursor) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		Seen seen;
		console.openNow();
		console.type("ab");
		// Without a callback Tab must not put a tab character into the prompt either.
		console.key(Common::KEYCODE_TAB, 9); // no callback: nothing
		EXPECT_EQ("ab", console.prompt());

		console.setCompletionCallback(completeWith, &seen);
		// The prompt is now "abc tail", 8 characters; five steps left put the cursor at 3, between
		// "abc" and the blank.
		console.type("c tail");
		for (int i = 0; i < 5; ++i)
			console.key(Common::KEYCODE_LEFT);
		seen.completion = "XYZ";
		console.key(Common::KEYCODE_TAB, 9);
		ASSERT_EQ(1u, seen.inputs.size());
		// The callback gets only the text left of the cursor, without " tail".
		EXPECT_EQ("abc", seen.inputs[0]);
		EXPECT_EQ("abcXYZ tail", console.prompt());
		// The cursor moves behind the inserted text: 3 + 3 = 6.
		EXPECT_EQ(6, console.caret());

		seen.completion.clear(); // the callback has nothing: nothing changes
		console.key(Common::KEYCODE_TAB, 9);
		EXPECT_EQ("abcXYZ tail", console.prompt());
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, OutputWrapsAt128AndTheRingKeepsTheNewest256Lines) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		const int start = console.cursorPos();
		// Exactly one full line: the wrap happens as soon as the last column is filled, not when
		// the next character arrives.
		console.print(std::string(128, 'a').c_str());
		EXPECT_EQ(start + 128, console.cursorPos()); // start of the next line
		console.print("\n");
		EXPECT_EQ(start + 256, console.cursorPos()); // the newline leaves an empty line
		EXPECT_EQ("", console.line(start / 128 + 1));

		for (int i = 0; i < 300; ++i)
			console.printf("output %d\n", i);
		const int last = console.cursorLine();
		// The cursor's own line counts among the 256 held: 304 - 255 = 49 is the oldest.
		EXPECT_EQ(last - 255, console.oldestLine());
		EXPECT_EQ(256, console.scroller()->_entryCount);
		EXPECT_EQ("output 299", console.line(last - 1));
		// Before anyone scrolls, the view follows the output.
		EXPECT_EQ(last, console.lastVisibleLine());

		console.openNow();
		const int visible = console.visibleLines();
		console.key(Common::KEYCODE_HOME, 0, KBD_SHIFT);
		// The view is described by its bottom line, so showing the oldest line at the top means
		// adding the visible lines less one.
		EXPECT_EQ(console.oldestLine() + visible - 1, console.lastVisibleLine());
		EXPECT_EQ(0, console.scroller()->_position);
		// The oldest line held is output 45 (lines before it were overwritten).
		EXPECT_EQ("output " + std::to_string(299 - (last - 1 - console.oldestLine())),
		          console.line(console.oldestLine()));

		// A scrolled-back view stays put while output arrives (a new prompt line)...
		const int viewed = console.lastVisibleLine();
		// An empty prompt adds a line without calling anything, which is the smallest output that
		// could disturb the view.
		console.enter();
		EXPECT_EQ(viewed, console.lastVisibleLine());
		// ...and typing brings the prompt's line back to the bottom.
		console.type("x");
		// The view is compared with the prompt's line, the one that has to be visible while
		// typing.
		EXPECT_EQ(console.promptLine(), console.lastVisibleLine());
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, PageKeysWheelAndScrollBarMoveTheView) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		for (int i = 0; i < 60; ++i)
			console.printf("%d\n", i);
		console.openNow();
		const int v = console.visibleLines();
		const int bottom = console.promptLine();
		ASSERT_EQ(bottom, console.lastVisibleLine());

		console.key(Common::KEYCODE_PAGEUP); // without Shift: nothing
		EXPECT_EQ(bottom, console.lastVisibleLine());
		console.key(Common::KEYCODE_PAGEUP, 0, KBD_SHIFT);
		// A page moves one line less than the view shows, so one line stays visible as an overlap.
		EXPECT_EQ(bottom - (v - 1), console.lastVisibleLine());
		console.key(Common::KEYCODE_KP9, '9', KBD_SHIFT);
		EXPECT_EQ(bottom - 2 * (v - 1), console.lastVisibleLine());
		for (int i = 0; i < 20; ++i)
			console.key(Common::KEYCODE_PAGEUP, 0, KBD_SHIFT);
		EXPECT_EQ(v - 1, console.lastVisibleLine()); // not above the oldest line
		console.key(Common::KEYCODE_PAGEDOWN, 0, KBD_SHIFT);
		EXPECT_EQ(2 * (v - 1), console.lastVisibleLine());
		for (int i = 0; i < 20; ++i)
			console.key(Common::KEYCODE_KP3, '3', KBD_SHIFT);
		EXPECT_EQ(bottom, console.lastVisibleLine()); // not below the prompt

		// A negative wheel step moves one line back, a positive one a line forward.
		console.handleMouseWheel(0, 0, -1);
		EXPECT_EQ(bottom - 1, console.lastVisibleLine());
		console.handleMouseWheel(0, 0, 1);
		EXPECT_EQ(bottom, console.lastVisibleLine());

		// "SETP" from the scroll bar puts that line at the top; other senders are ignored.
		console.handleCommand(console.scroller(), GUI::kSetPositionCmd, 3);
		EXPECT_EQ(3 + v - 1, console.lastVisibleLine());
		console.handleCommand(nullptr, GUI::kSetPositionCmd, 10);
		EXPECT_EQ(3 + v - 1, console.lastVisibleLine());
		console.key(Common::KEYCODE_END, 0, KBD_SHIFT);
		EXPECT_EQ(bottom, console.lastVisibleLine());
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, PrintfCutsAt2047Characters) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		const int start = console.cursorPos();
		const std::string big(3000, 'z');
		// As with the C function, the result is the length of the full formatted text, not of the
		// part that was printed.
		EXPECT_EQ(3000, console.printf("%s", big.c_str()));
		// 2047 is one less than 16 lines of 128, so the cursor ends in the last column of its line
		// without wrapping.
		EXPECT_EQ(start + 2047, console.cursorPos());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, AVeryLongPromptStopsAtTheRingsSize) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		console.openNow();
		console.type("start");
		const std::string chunk(1000, 'm');
		// Together with "start" this is 40005 characters, more than the 256 * 128 = 32768 cells of
		// the ring.
		for (int i = 0; i < 40; ++i)
			console.type(chunk);
		const std::string prompt = console.prompt();
		// A prompt as large as the ring would overwrite its own beginning.
		EXPECT_LT(prompt.size(), (size_t)GUI::kConsoleBufferSize);
		// The lower bound allows for up to three lines, 384 cells, that the prompt cannot use, so
		// typing must not stop much earlier.
		EXPECT_GT(prompt.size(), (size_t)GUI::kConsoleBufferSize - 3 * GUI::kConsoleLineWidth);
		EXPECT_EQ("start", prompt.substr(0, 5)); // the start of the prompt is still held
		console.close();
	});
	EXPECT_CHILD_OK(r);
}

// The colours in the band of a display line (the text cells only).
std::set<uint16> lineColours(ConsoleProbe &console, int line) {
	// The pixels are read back from the overlay, so this only works while the console is on the
	// screen, from a step in the GUI loop.
	const int w = g_system->getOverlayWidth(), h = g_system->getOverlayHeight();
	std::vector<uint16> overlay((size_t)w * h);
	g_system->grabOverlay(overlay.data(), w);
	const int fh = console.font()->getFontHeight(), cw = console.font()->getMaxCharWidth();
	// The text starts below the upper padding of 5 and 2 more pixels, and each line takes the font
	// height plus 2. The line counts from the top of the view.
	const int top = console.y() + 5 + 2 + line * (fh + 2);
	// A set, because only the number of different colours matters: a bare background gives one,
	// drawn text at least one more.
	std::set<uint16> colours;
	for (int y = top; y < top + fh; ++y)
		for (int x = console.x() + 8; x < console.x() + 8 + 16 * cw; ++x)
			colours.insert(overlay[(size_t)y * w + x]);
	return colours;
}

TEST(GuiConsole, EveryLineIsDrawnOverTheBackground) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		ConsoleProbe console;
		std::vector<size_t> colours;
		console.steps.push_back([] {}); // the redraw after the slide ends
		// The step captures local variables by reference; that holds because runModal below does
		// not return before the steps have run.
		console.steps.push_back([&] {
			for (int line = 0; line < 4; ++line)
				colours.push_back(lineColours(console, line).size());
			// Closing ends runModal, and with it the test's GUI loop.
			console.close();
		});
		console.runModal();
		ASSERT_EQ(4u, colours.size());
		EXPECT_GE(colours[0], 2u); // the version
		EXPECT_GE(colours[1], 2u); // "Console is ready"
		EXPECT_GE(colours[2], 2u); // the prompt
		// The flat background is also the counterproof: without it, two colours on the other lines
		// would not prove that text was drawn.
		EXPECT_EQ(1u, colours[3]); // nothing
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiConsole, SlidesDownAndUpInTheGuiLoopIgnoringKeysMeanwhile) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		ConsoleProbe console;
		Seen seen;
		console.setInputCallback(recordInput, &seen);
		uint32 opened = 0, closing = 0;
		// A key pressed at once falls into the slide down and is ignored.
		GuiTest::pushKeyStroke(SDLK_q, 'q');
		// Steps wait until no slide is under way, so the time taken here marks the end of the
		// slide down.
		console.steps.push_back([&] {
			opened = sys.getMillis();
			EXPECT_EQ(0, console.y());
			EXPECT_EQ("", console.prompt());
			GuiTest::pushKeyStroke(SDLK_h, 'h');
			GuiTest::pushKeyStroke(SDLK_i, 'i');
			GuiTest::pushKeyStroke(SDLK_RETURN, 13);
		});
		// An empty step gives the loop a turn for the queued keys before the closing time is
		// taken.
		console.steps.push_back([] {});
		console.steps.push_back([&] {
			// Taken just before Escape is queued, so that the time until runModal returns covers
			// the whole slide up.
			closing = sys.getMillis();
			GuiTest::pushEscape();
		});
		const uint32 begin = sys.getMillis();
		console.runModal();
		const uint32 done = sys.getMillis();

		// "hi" and not "qhi": the early key was dropped, not kept for later.
		EXPECT_EQ(std::vector<std::string>{"hi"}, seen.inputs);
		// Both slides are checked against a lower bound, which fails if a slide is skipped; the 5
		// seconds below are only a generous limit for the whole run.
		EXPECT_GE(opened - begin, 190u);
		EXPECT_GE(done - closing, 190u);
		EXPECT_LT(done - begin, 5000u);
		// At minus its height or less the console is entirely above the upper edge of the screen.
		EXPECT_LE(console.y(), -(int)console.getHeight());
		EXPECT_FALSE(GUI::GuiManager::instance().isActive());
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
