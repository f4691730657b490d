// Dialogs driven by SDL input through the real event manager and backend: hot keys, Escape, clicks,
// drags, focus, the dialog stack, double clicks and the message dialogs the event manager asks with.
#include <gtest/gtest.h>

#include "backend/events/event-seams.h"
#include "core/events.h"
#include "core/system.h"
#include "files/config-manager.h"
#include "gui/message.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"
#include "test/gui/gui_fixture.h"

namespace {

using GUI::ButtonWidget;
using GUI::GuiManager;
using GuiTest::pushClick;
using GuiTest::pushEscape;
using GuiTest::pushKeyStroke;
using GuiTest::RecordingDialog;
using GuiTest::runGui;
using SdlTest::TestableSDL;

// Distinct values let a test tell from the recorded command list which button fired, and in what
// order.
const uint32 kCmdA = GUI::makeCommand('A', 'A', 'A', 'A');
const uint32 kCmdB = GUI::makeCommand('B', 'B', 'B', 'B');
const uint32 kCmdC = GUI::makeCommand('C', 'C', 'C', 'C');

TEST(GuiDialog, HotKeysClicksAndEscapeReachTheDialog) {
	// The body runs in a child process whose outcome comes back as a ChildResult, so the
	// expectations about dialogs stand inside the lambda and the check on the result outside it.
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		// The dialog's corner is at (20, 20) and pushed mouse positions are screen ones, so they
		// are written as 20 plus a place in the dialog. Button C covers 10..70 by 40..56 there,
		// which puts (15, 45) inside it and (150, 100) outside.
		RecordingDialog dialog(20, 20, 200, 150);
		ButtonWidget *a = new ButtonWidget(&dialog, 10, 10, 60, 16, "A", kCmdA, 'q');
		ButtonWidget *b = new ButtonWidget(&dialog, 80, 10, 60, 16, "B", kCmdB, 'x');
		b->setEnabled(false);
		new ButtonWidget(&dialog, 10, 40, 60, 16, "C", kCmdC, 0);
		(void)a;

		// The input is queued before runModal because that call does not return until the dialog
		// closes. Escape must come last, as whatever follows it would miss the dialog.
		pushKeyStroke(SDLK_q, 'Q', KMOD_SHIFT); // upper case matches 'q'
		pushKeyStroke(SDLK_q, 'q');
		pushKeyStroke(SDLK_x, 'x');  // disabled: nothing, and not taken as anything else
		pushClick(20 + 15, 20 + 45); // C
		// Pressed on C, released outside: nothing.
		SdlTest::pushMouseButton(true, SDL_BUTTON_LEFT, 20 + 15, 20 + 45);
		SdlTest::pushMouseButton(false, SDL_BUTTON_LEFT, 20 + 150, 20 + 100);
		pushEscape();

		EXPECT_EQ(-1, dialog.runModal());
		// Two A's from the two strokes of q and one C from the full click. The disabled button's
		// key and the release outside C add nothing.
		EXPECT_EQ((std::vector<uint32>{kCmdA, kCmdA, kCmdC}), dialog.commands);
		EXPECT_FALSE(GuiManager::instance().isActive());
		EXPECT_FALSE(dialog.isVisible());
	});
	EXPECT_CHILD_OK(r);
}

// The button's hot key 27 is the character code of Escape, so the key is matched against hot keys
// before it gets its default meaning. The result tells the two paths apart: 0 here, against -1
// when Escape itself closes the dialog.
TEST(GuiDialog, AnEscapeHotKeyClicksItsButtonInsteadOfClosing) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(20, 20, 200, 150);
		new ButtonWidget(&dialog, 10, 10, 60, 16, "Close", GUI::kCloseCommand, 27);
		pushEscape();
		EXPECT_EQ(0, dialog.runModal()); // closed by the command: the result stays as open set it
		EXPECT_EQ((std::vector<uint32>{GUI::kCloseCommand}), dialog.commands);
	});
	EXPECT_CHILD_OK(r);
}

// A widget that counts what the dialog routes to it.
class Probe : public GUI::Widget {
public:
	// The enabled flag is added here, so a test that passes 0 still gets a working widget with no
	// extra behaviour.
	Probe(GUI::GuiObject *boss, int x, int y, int w, int h, uint16 flags) : GUI::Widget(boss, x, y, w, h) {
		setFlags(GUI::kWidgetFlagEnabled | flags);
	}
	// Positions arrive relative to the widget, not to the dialog or screen. One entry goes into
	// both lists per press, so downs and clickCounts stay in step by index.
	void handleMouseDown(int x, int y, int, int clicks) override {
		downs.push_back({x, y});
		clickCounts.push_back(clicks);
	}
	void handleMouseUp(int x, int y, int, int) override { ups.push_back({x, y}); }
	void handleMouseEntered(int) override { ++entered; }
	void handleMouseLeft(int) override { ++left; }
	void handleMouseMoved(int x, int y, int) override { moves.push_back({x, y}); }
	void handleMouseWheel(int, int, int direction) override { wheels.push_back(direction); }
	// Answered from a field so that a test can switch it on after construction. It must be set
	// before the dialog opens to count in the choice of the first focus.
	bool wantsFocus() override { return focusable; }
	void drawWidget() override {}

	std::vector<std::pair<int, int>> downs, ups, moves;
	std::vector<int> clickCounts, wheels;
	int entered = 0, left = 0;
	bool focusable = false;
};

TEST(GuiDialog, TheMouseOverAButtonHighlightsIt) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(20, 20, 200, 150);
		ButtonWidget *a = new ButtonWidget(&dialog, 10, 10, 60, 16, "A", kCmdA, 0);
		// Both start as a state that neither expectation names, so the test fails if the steps
		// that fill them never run.
		GUI::ThemeEngine::State over = GUI::ThemeEngine::kDrawDisabled, away = over;
		// The steps are nested because a pushed motion takes effect only once the dialog's loop
		// has handled it. One step queues the move and adds the next, which reads the state the
		// move left behind.
		dialog.steps.push_back([&] {
			SdlTest::pushMouseMotion(20 + 15, 20 + 15);
			dialog.steps.push_back([&] {
				over = a->getDrawState();
				SdlTest::pushMouseMotion(20 + 150, 20 + 100);
				dialog.steps.push_back([&] {
					away = a->getDrawState();
					pushEscape();
				});
			});
		});
		dialog.runModal();
		EXPECT_EQ(GUI::ThemeEngine::kDrawHover, over);
		EXPECT_EQ(GUI::ThemeEngine::kDrawEnabled, away);
		// The last move went to (150, 100) in the dialog, which no widget covers, so leaving the
		// button also clears the widget under the mouse.
		EXPECT_EQ(nullptr, dialog.getMouseWidget());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiDialog, DragsKeepTheMouseWithTheWidgetThatWasPressed) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(20, 20, 200, 150);
		// This widget covers 10..60 and the next one 30..80 in both directions, so the press at
		// (40, 40) lies in both. The third, at 120..170 by 10..60, is where the drag ends.
		Probe *under = new Probe(&dialog, 10, 10, 50, 50, GUI::kWidgetFlagTracksMouse);
		Probe *over = new Probe(&dialog, 30, 30, 50, 50, GUI::kWidgetFlagTracksMouse); // newest wins
		Probe *other = new Probe(&dialog, 120, 10, 50, 50, GUI::kWidgetFlagTracksMouse);

		SdlTest::pushMouseMotion(20 + 40, 20 + 40);
		SdlTest::pushMouseButton(true, SDL_BUTTON_LEFT, 20 + 40, 20 + 40);
		SdlTest::pushMouseMotion(20 + 130, 20 + 20); // over "other" during the drag
		SdlTest::pushMouseButton(false, SDL_BUTTON_LEFT, 20 + 130, 20 + 20);
		SdlTest::pushMouseMotion(20 + 140, 20 + 30); // after the drag: "other" is entered
		pushEscape();
		dialog.runModal();

		EXPECT_TRUE(under->downs.empty());
		ASSERT_EQ(1u, over->downs.size());
		// The press at (40, 40) in the dialog, less the widget's corner (30, 30), gives (10, 10).
		EXPECT_EQ(std::make_pair(10, 10), over->downs[0]);
		ASSERT_EQ(1u, over->ups.size());
		// The release at (130, 20) less (30, 30) gives (100, -10). During a drag a widget must
		// therefore cope with positions that are negative or beyond its own size.
		EXPECT_EQ(std::make_pair(100, -10), over->ups[0]); // relative to the drag widget
		EXPECT_EQ(std::make_pair(100, -10), over->moves.back());
		// One entry in total, although the pointer was over this widget both during the drag and
		// after it. The press and release never reach it.
		EXPECT_EQ(1, other->entered);
		EXPECT_TRUE(other->downs.empty());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiDialog, FocusFollowsClicksAndTheWheelFallsBackToIt) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		RecordingDialog dialog(20, 20, 200, 150);
		// Two widgets that want the focus and differ in one flag: this one holds it after the
		// mouse button is released, the other does not.
		Probe *keeps = new Probe(&dialog, 10, 10, 50, 50, GUI::kWidgetFlagKeepsFocus);
		keeps->focusable = true;
		Probe *drops = new Probe(&dialog, 100, 10, 50, 50, 0);
		drops->focusable = true;

		GUI::Widget *afterOpen = nullptr, *afterFirst = nullptr, *afterSecond = nullptr;
		dialog.steps.push_back([&] {
			afterOpen = dialog.getFocusWidget();
			pushClick(20 + 20, 20 + 20); // keeps the focus after the release
			// A wheel turn arrives as a press of a wheel button. It is queued behind the click, so
			// the click has already moved the focus when it is handled. Its place (190, 140) is
			// inside the 200 by 150 dialog but over neither widget.
			SdlTest::pushEvent([] {
				SDL_Event ev = SdlTest::blankEvent(SDL_MOUSEBUTTONDOWN);
				ev.button.button = SDL_BUTTON_WHEELDOWN;
				ev.button.x = 20 + 190;
				ev.button.y = 20 + 140;
				return ev;
			}());
			dialog.steps.push_back([&] {
				afterFirst = dialog.getFocusWidget();
				pushClick(20 + 110, 20 + 20); // loses it at the release
				dialog.steps.push_back([&] {
					afterSecond = dialog.getFocusWidget();
					pushEscape();
				});
			});
		});
		EXPECT_EQ(-1, dialog.runModal());
		EXPECT_EQ(drops, afterOpen); // the newest widget that wants the focus
		EXPECT_EQ(keeps, afterFirst);
		// The click gave this widget the focus and the release took it away again. The focus does
		// not return to the widget that had it before.
		EXPECT_EQ(nullptr, afterSecond);
		EXPECT_EQ((std::vector<int>{1}), keeps->wheels); // over no widget: the focused one
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiDialog, NamedObjectsTakeTheirRectanglesFromTheThemeAndFollowScreenChanges) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		GuiManager &gui = GuiManager::instance();
		// Asks the theme directly for a rectangle, so the objects are compared with the current
		// layout and not with fixed numbers. The name goes into the failure text, as the helper is
		// called for several objects.
		auto themeRect = [&](const char *name) {
			int16 x, y;
			uint16 w, h;
			EXPECT_TRUE(gui.xmlEval()->getWidgetData(name, x, y, w, h)) << name;
			return std::vector<int>{x, y, w, h};
		};
		GUI::Dialog browser("Browser");
		ButtonWidget *up = new ButtonWidget(&browser, "Browser.Up", "Up", kCmdA, 'u');
		// The rectangles are already right before open, so a named object is laid out when it is
		// constructed. The theme's own names carry the prefix \"Dialog.\", which the constructors
		// are not given.
		EXPECT_EQ(themeRect("Dialog.Browser"),
		          (std::vector<int>{browser.x(), browser.y(), browser.getWidth(), browser.getHeight()}));
		EXPECT_EQ(themeRect("Dialog.Browser.Up"),
		          (std::vector<int>{up->x(), up->y(), up->getWidth(), up->getHeight()}));
		// It has to be open for the second half: the relayout checked there is that of a dialog on
		// the stack while another one is being made.
		browser.open();
		EXPECT_EQ(240, gui.getHeight());

		// A smaller overlay: the next dialog made finds the open one laid out for it.
		ASSERT_EQ(0, SdlTest::setupScreen(sys, 320, 200, 0, false));
		RecordingDialog later(0, 0, 50, 50);
		EXPECT_EQ(200, gui.getHeight());
		EXPECT_EQ(themeRect("Dialog.Browser"),
		          (std::vector<int>{browser.x(), browser.y(), browser.getWidth(), browser.getHeight()}));
		// Guards against both sides of the comparison above being stale: the rectangle must also
		// fit the new height of 200.
		EXPECT_LE(browser.y() + browser.getHeight(), 200);
		browser.close();
	});
	EXPECT_CHILD_OK(r);
}

// The overlay is 320 by 240; each layout puts the dialog "Probe" or its widget "W" over one edge.
TEST(GuiDialog, ADialogOrWidgetOutsideTheOverlayEndsTheProgram) {
	struct Case {
		const char *layout;
		const char *widget; // null: the dialog itself
		const char *fault;
	};
	// The number in brackets is the offending value. A space of 330 puts W at x = 330, past 320; a
	// width of 400 from x = 0 ends at 400. In the centred case the dialog grows to its widget's
	// height of 300, so its y is (240 - 300) / 2 = -30, and the dialog is at fault, not W.
	const Case cases[] = {
	    {"<dialog name='Probe' overlays='screen' inset='-5'><layout type='vertical'/></dialog>", nullptr,
	     "Widget <Probe> has x < 0 (-5)"},
	    {"<dialog name='Probe' overlays='screen'><layout type='horizontal' padding='0, 0, 0, 0' spacing='0'>"
	     "<space size='330'/><widget name='W' width='10' height='10'/></layout></dialog>",
	     "Probe.W", "Widget <Probe.W> has x > 320 (330)"},
	    {"<dialog name='Probe' overlays='screen'><layout type='vertical' padding='0, 0, 0, 0'>"
	     "<widget name='W' width='400' height='10'/></layout></dialog>",
	     "Probe.W", "Widget <Probe.W> has x + w > 320 (400)"},
	    {"<dialog name='Probe' overlays='screen_center'><layout type='vertical' padding='0, 0, 0, 0'>"
	     "<widget name='W' width='10' height='300'/></layout></dialog>",
	     nullptr, "Widget <Probe> has y < 0 (-30)"},
	    {"<dialog name='Probe' overlays='screen'><layout type='vertical' padding='0, 0, 0, 0' spacing='0'>"
	     "<space size='250'/><widget name='W' width='10' height='10'/></layout></dialog>",
	     "Probe.W", "Widget <Probe.W> has y > 240 (250)"},
	    {"<dialog name='Probe' overlays='screen'><layout type='vertical' padding='0, 0, 0, 0'>"
	     "<widget name='W' width='10' height='300'/></layout></dialog>",
	     "Probe.W", "Widget <Probe.W> has y + h > 240 (300)"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fault);
		// One child per case, since the fault ends the whole process and nothing after it could
		// run there.
		const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
			GuiManager &gui = GuiManager::instance();
			ASSERT_TRUE(gui.loadNewTheme(GuiTest::writeTheme("probe", c.layout).c_str(),
			                             gui.theme()->getGraphicsMode()));
			// Built from plain numbers that match the overlay exactly, so the holder passes the
			// bounds check and the named widget is what fails.
			RecordingDialog holder(0, 0, 320, 240);
			if (c.widget)
				new ButtonWidget(&holder, c.widget, "W", kCmdA, 0);
			else
				GUI::Dialog probe("Probe");
		});
		// The end must be an ordinary exit with status 1 and the expected text in the error
		// output, so another failure that also stops the child does not pass.
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(1, r.exitStatus);
		EXPECT_NE(std::string::npos, r.err.find(c.fault)) << r.err;
	}
}

TEST(GuiDialog, AWidgetNameTheThemeLacksEndsTheProgram) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		// The dialog's own name is in the theme, so its construction succeeds and the failure
		// comes from the button's name.
		GUI::Dialog browser("Browser");
		new ButtonWidget(&browser, "Browser.Nope", "Nope", kCmdA, 0);
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("Could not load widget position for 'Browser.Nope'")) << r.err;
}

TEST(GuiManager, RedrawStatesAndThemeSwitching) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GuiManager &gui = GuiManager::instance();
		// No loop runs in this test. The status is read between single calls, where a running loop
		// would already have redrawn.
		RecordingDialog a(10, 10, 100, 100), b(20, 20, 100, 100);
		a.open(); // the full rebuild the theme's loading left pending is kept
		EXPECT_EQ(GuiManager::kRedrawAll, gui.getRedrawStatus());
		gui.redraw();
		EXPECT_EQ(GuiManager::kRedrawIdle, gui.getRedrawStatus());
		// With nothing pending, opening a second dialog asks for less than a full rebuild. The
		// draw request that follows then changes the status to the top dialog alone.
		b.open();
		EXPECT_EQ(GuiManager::kRedrawAfterOpen, gui.getRedrawStatus());
		b.draw();
		EXPECT_EQ(GuiManager::kRedrawTop, gui.getRedrawStatus());
		b.close(); // closing redraws at once
		EXPECT_EQ(GuiManager::kRedrawIdle, gui.getRedrawStatus());

		// The theme in use with the same mode is kept; mode 0 never matches and builds a new engine.
		GUI::ThemeEngine *theme = gui.theme();
		const GUI::ThemeEngine::GraphicsMode mode = theme->getGraphicsMode();
		EXPECT_TRUE(gui.loadNewTheme(theme->getThemeId(), mode));
		EXPECT_EQ(theme, gui.theme());
		EXPECT_TRUE(gui.loadNewTheme(theme->getThemeId(), GUI::ThemeEngine::kRendererDisabled));
		EXPECT_NE(theme, gui.theme());
		// Mode 0 serves to force the rebuild and is not what the new engine ends up with: it
		// reports a real renderer.
		EXPECT_EQ(GUI::ThemeEngine::kRendererAntialiased16, gui.theme()->getGraphicsMode());
		// Dialog a is still open during the switch, and the status is idle when the call returns,
		// so no redraw is left for the caller to do.
		EXPECT_EQ(GuiManager::kRedrawIdle, gui.getRedrawStatus());
		a.close();
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiManager, ClickCountsGrowWithinHalfASecondAndTwoPixels) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		RecordingDialog dialog(0, 0, 320, 240);
		// The widget fills a dialog placed at (0, 0), so screen, dialog and widget positions are
		// the same numbers here.
		Probe *p = new Probe(&dialog, 0, 0, 320, 240, 0);
		struct Step {
			int x, y;
			uint32 waitMillis;
		};
		// Traced: the first press counts 1. The second is 2 pixels off in x and y, still near
		// enough, so 2. The third is 3 pixels off in x, so 1. The fourth is in the same place but
		// 520 ms later, past the half second, so 1. The fifth is 1 pixel off and prompt, so 2.
		const Step steps[] = {{100, 100, 0}, {102, 102, 0}, {105, 102, 0}, {105, 102, 520}, {106, 101, 0}};
		size_t i = 0;
		// The function queues one click and then adds itself as the next step, until the table is
		// used up and Escape ends the dialog. It captures itself by reference, so it has to stay
		// alive until runModal returns.
		std::function<void()> next = [&] {
			if (i == sizeof(steps) / sizeof(steps[0])) {
				pushEscape();
				return;
			}
			sys.delayMillis(steps[i].waitMillis);
			SdlTest::pushMouseButton(true, SDL_BUTTON_LEFT, steps[i].x, steps[i].y);
			SdlTest::pushMouseButton(false, SDL_BUTTON_LEFT, steps[i].x, steps[i].y);
			++i;
			dialog.steps.push_back(next);
		};
		dialog.steps.push_back(next);
		dialog.runModal();
		EXPECT_EQ((std::vector<int>{1, 2, 1, 1, 2}), p->clickCounts);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiManager, TheStackRefusesAnEleventhDialogAndClosePopsTheTop) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GuiManager &gui = GuiManager::instance();
		std::vector<std::unique_ptr<RecordingDialog>> dialogs;
		// Indexes 0 to 9 fill the stack of ten. Index 10 is refused, stays invisible and leaves
		// the count and the top dialog as they were.
		for (int i = 0; i < 11; ++i) {
			dialogs.emplace_back(new RecordingDialog(10, 10, 100, 100));
			dialogs.back()->open();
		}
		EXPECT_EQ(10, gui.getDialogCount());
		EXPECT_EQ(dialogs[9].get(), gui.getTopDialog());
		EXPECT_FALSE(dialogs[10]->isVisible());

		EXPECT_EQ(0, dialogs[10]->runModal()); // refused: no loop runs for the dialog on top
		EXPECT_EQ(10, gui.getDialogCount());

		// Dialog 3 becomes invisible, yet the entry removed is dialog 9. That leaves dialogs 0 to
		// 8 on the stack, with 8 on top.
		dialogs[3]->close(); // not on top: the top one is popped all the same
		EXPECT_EQ(9, gui.getDialogCount());
		EXPECT_EQ(dialogs[8].get(), gui.getTopDialog());
		EXPECT_FALSE(dialogs[3]->isVisible());
		// Closing from the top down pops nine times. Dialog 3 is closed a second time here and
		// still pops an entry, which is why the count reaches 0.
		for (int i = 8; i >= 0; --i)
			dialogs[i]->close();
		ASSERT_EQ(0, gui.getDialogCount());
		gui.runLoop(); // empty: returns at once
	});
	EXPECT_CHILD_OK(r);
	// The refusal is reported in the error output but does not end the program: the child still
	// finishes normally.
	EXPECT_NE(std::string::npos, r.err.find("Too many dialogs open")) << r.err;
}

TEST(GuiManager, QuitEndsTheLoopAndTheFallbackCursorIsSwitchedOff) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GuiManager &gui = GuiManager::instance();
		RecordingDialog dialog(20, 20, 100, 100);
		bool sawState = false;
		// Read from inside the loop, because the saved state and the enabled theme last only while
		// the GUI is active. Both are undone once the last dialog has closed.
		dialog.steps.push_back([&] {
			sawState = gui.isStateSaved() && gui.theme()->isEnabled();
			pushEscape();
		});
		dialog.runModal();
		EXPECT_TRUE(sawState);
		EXPECT_FALSE(gui.isStateSaved());
		EXPECT_FALSE(gui.theme()->isEnabled());
		EXPECT_FALSE(gui.usesFallbackCursor());

		// A quit event makes the loop return, leaving the dialog open and the GUI switched on.
		SdlTest::pushQuit();
		RecordingDialog second(20, 20, 100, 100);
		second.runModal();
		EXPECT_EQ(&second, gui.getTopDialog());
		EXPECT_TRUE(gui.isStateSaved());
	});
	EXPECT_CHILD_OK(r);
}

// A null second text means one button, and two nulls mean none. The key and its character code go
// together into one key stroke: 13 for Return, 27 for Escape. The last field is what runModal must
// return.
struct MessageCase {
	const char *name;
	const char *first, *second;
	int key, unicode;
	int expected;
};

// Return gives the first button's result, 1. Escape gives the second button's result, 0, if there
// is one, and otherwise closes the dialog with -1, even when an OK button is shown.
TEST(GuiMessage, ButtonsKeysAndResults) {
	const MessageCase cases[] = {
	    {"ok only, Return", "OK", nullptr, SDLK_RETURN, 13, 1},
	    {"ok only, Escape", "OK", nullptr, SDLK_ESCAPE, 27, -1},
	    {"two, Return", "Quit", "Cancel", SDLK_RETURN, 13, 1},
	    {"two, Escape", "Quit", "Cancel", SDLK_ESCAPE, 27, 0},
	    {"none, Escape", nullptr, nullptr, SDLK_ESCAPE, 27, -1},
	};
	for (const MessageCase &c : cases) {
		SCOPED_TRACE(c.name);
		const TestSupport::ChildResult r = runGui([&](TestableSDL &) {
			GUI::MessageDialog dialog("Do you really want to quit?", c.first, c.second);
			pushKeyStroke(c.key, c.unicode);
			EXPECT_EQ(c.expected, dialog.runModal());
		});
		EXPECT_CHILD_OK(r);
	}
}

TEST(GuiMessage, ClicksGiveTheButtonsResultsAndTheDialogFitsItsButtons) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		GuiManager &gui = GuiManager::instance();
		const int bw = gui.xmlEval()->getVar("Globals.Button.Width", 0);
		const int bh = gui.xmlEval()->getVar("Globals.Button.Height", 0);
		ASSERT_GT(bw, 0);

		// A text narrower than two buttons: the dialog still holds both with their gap.
		GUI::MessageDialog dialog("Hi", "Yes", "No");
		// Two button widths plus a gap of 10, although the text \"Hi\" needs far less.
		EXPECT_GE(dialog.getWidth(), 2 * bw + 10);
		const int fontH = gui.getFontHeight() + 2;
		// Fixed spacing of 16 and 8 around the button row, plus one text line, which is the font
		// height and 2 pixels.
		EXPECT_EQ(16 + bh + 8 + fontH, dialog.getHeight());
		EXPECT_EQ((320 - dialog.getWidth()) / 2, dialog.x());

		GUI::Widget *no = nullptr, *yes = nullptr;
		// The message text is a widget in the same list, so buttons are picked by type before the
		// cast and then told apart by their command.
		for (GUI::Widget *w = dialog.firstWidget(); w; w = w->next()) {
			if (w->getType() == GUI::kWidgetTypeButton) {
				ButtonWidget *b = static_cast<ButtonWidget *>(w);
				(b->getCmd() == GUI::kOkCommand ? yes : no) = b;
			}
		}
		ASSERT_TRUE(yes && no);
		EXPECT_GE(yes->getAbsX(), dialog.x());
		EXPECT_LE(no->getAbsX() + no->getWidth(), dialog.x() + dialog.getWidth());

		// Absolute positions are used because clicks are given in screen coordinates; 2 pixels in
		// from the corner is inside the button. The same dialog is run twice, so the second result
		// must not be left over from the first.
		pushClick(no->getAbsX() + 2, no->getAbsY() + 2);
		EXPECT_EQ(0, dialog.runModal());
		pushClick(yes->getAbsX() + 2, yes->getAbsY() + 2);
		EXPECT_EQ(1, dialog.runModal());

		// A message taller than the overlay keeps only the lines that fit.
		std::string tall;
		for (int i = 0; i < 60; ++i)
			tall += "line\n";
		GUI::MessageDialog big(tall.c_str(), "OK", nullptr);
		// Whole lines that fit after the button area and a margin of 20 are taken off. With a
		// button height of 16 and a line of 12, for example, (240 - 40 - 20) / 12 = 15 lines, and
		// the height is 40 + 180 = 220.
		const int lines = (240 - (16 + bh + 8) - 20) / fontH;
		EXPECT_EQ(16 + bh + 8 + lines * fontH, big.getHeight());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMessage, ATimedMessageClosesByItself) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &sys) {
		const uint32 start = sys.getMillis();
		GUI::TimedMessageDialog dialog("Saved", 300);
		// Without this wait the test could not tell the two starting points apart: a count begun
		// at opening would end after 400 ms at the earliest, beyond the 320 allowed below.
		sys.delayMillis(100); // the time runs from the construction, not from opening
		EXPECT_EQ(0, dialog.runModal());
		// Closed at the first pass after 300 ms, which ends with the loop's pause of 10 ms.
		const uint32 took = sys.getMillis() - start;
		EXPECT_GT(took, 300u);
		EXPECT_LE(took, 320u);
		EXPECT_FALSE(GuiManager::instance().isActive());
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiMessage, TheEventManagerAsksThroughARealMessageDialog) {
	SdlTest::ChildEnv env;
	// With this setting a quit event is not passed on at once but asks the user first.
	env.config = {{"confirm_exit", "true"}};
	const TestSupport::ChildResult r = runGui(
	    [](TestableSDL &sys) {
		    // Both hooks must be in place before the first quit, as the event manager reaches the
		    // message dialog and the GUI through them.
		    ASSERT_NE(nullptr, Common::getMessageDialogs());
		    ASSERT_EQ(&GuiManager::instance(), Common::getGuiManagerSeam());

		    // Escape picks "Cancel": the quit is dropped.
		    SdlTest::pushQuit();
		    // Queued together with the quit: handling the quit opens the dialog, whose own loop
		    // then takes this key from the queue. The dialog opens and closes inside drainEvents.
		    pushEscape();
		    for (const Common::Event &e : SdlTest::drainEvents())
			    EXPECT_NE(Common::EVENT_QUIT, e.type);
		    EXPECT_FALSE(sys.getEventManager()->shouldQuit());

		    // Return picks "Quit".
		    SdlTest::pushQuit();
		    pushKeyStroke(SDLK_RETURN, 13);
		    bool quit = false;
		    for (const Common::Event &e : SdlTest::drainEvents())
			    quit |= e.type == Common::EVENT_QUIT;
		    EXPECT_TRUE(quit);
		    // An accepted quit shows in two places, as an event for the caller and as a lasting
		    // flag in the event manager. The refused one above left neither.
		    EXPECT_TRUE(sys.getEventManager()->shouldQuit());
		    EXPECT_FALSE(GuiManager::instance().isActive());
	    },
	    env);
	EXPECT_CHILD_OK(r);
}

} // namespace
