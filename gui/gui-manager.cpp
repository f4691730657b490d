// The GUI manager: theme switching, the modal loop, redraw rules, double clicks, screen changes and
// the fallback cursor.
#include "gui/gui-manager.h"

#include <string.h>

#include "core/events.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "files/config-manager.h"
#include "graphics/cursorman.h"
#include "gui/dialog.h"
#include "gui/message.h"
#include "gui/theme/theme-eval.h"

// Dialogs sit on a stack, and runLoop() feeds ticks and events to the one on top for as long as it
// stays there. Loops can nest: the one that finds _stateIsSaved unset switches the theme and
// cursor on and, unless a quit ends it, off again, while the loops inside it leave both alone.
// Opening a dialog or calling redrawTop() only records what is out of date in _redrawStatus, and
// redraw() brings the picture up to date and sets the status back to idle. Theme and screen
// changes lay out every open dialog again before they redraw.
DECLARE_SINGLETON(GUI::GuiManager)

namespace GUI {

namespace {

// The message dialogs the backend runs through its seam.
class MessageDialogRunner : public Common::MessageDialogSeam {
public:
	int runMessageDialog(const Common::String &text, const char *firstButton,
	                     const char *secondButton) override {
		MessageDialog dialog(text, firstButton, secondButton);
		return dialog.runModal();
	}
	void runTimedMessageDialog(const Common::String &text, uint32 durationMillis) override {
		TimedMessageDialog dialog(text, durationMillis);
		dialog.runModal();
	}
};

// Static, so the pointer the constructor installs stays valid until the destructor takes it out.
MessageDialogRunner s_messageDialogs;

// Milliseconds, like the three delays below.
const uint32 kDoubleClickDelay = 500;
const uint32 kScreenUpdateDelay = 22;
const uint32 kLoopDelay = 10;
const uint32 kCursorAnimateDelay = 250;

} // End of anonymous namespace

// _theme has to be null before loadNewTheme() runs, since that method compares with the old theme
// and deletes it.
GuiManager::GuiManager()
    : _system(g_system), _theme(nullptr), _redrawStatus(kRedrawIdle), _stateIsSaved(false),
      _quitPassedOn(false), _useStdCursor(false), _cursorAnimateCounter(0), _cursorAnimateTimer(0) {
	_lastScreenChangeID = _system->getScreenChangeID();
	_width = _system->getOverlayWidth();
	_height = _system->getOverlayHeight();
	_lastClick.x = _lastClick.y = 0;
	_lastClick.time = 0;
	_lastClick.count = 0;
	// 255 is the key colour animateCursor() passes on, so pixels it never writes stay transparent.
	memset(_cursor, 0xFF, sizeof(_cursor));

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("gui_theme", "vazuzavovev");
	const Common::String themeId = conf.get("gui_theme");
	conf.registerDefault("gui_renderer", ThemeEngine::findModeConfigName(ThemeEngine::_defaultRendererMode));
	const ThemeEngine::GraphicsMode mode = ThemeEngine::findMode(conf.get("gui_renderer"));

	if (!loadNewTheme(themeId, mode) && !loadNewTheme("builtin", mode))
		error("Failed to load any GUI theme, aborting");

	Common::setGuiManagerSeam(this);
	Common::setMessageDialogs(&s_messageDialogs);
}

GuiManager::~GuiManager() {
	// Cleared only while it still points here, so a seam installed later by someone else survives.
	if (Common::getGuiManagerSeam() == this)
		Common::setGuiManagerSeam(nullptr);
	if (Common::getMessageDialogs() == &s_messageDialogs)
		Common::setMessageDialogs(nullptr);
	delete _theme;
}

bool GuiManager::loadNewTheme(const Common::String &id, ThemeEngine::GraphicsMode mode) {
	if (_theme && _theme->getThemeId() == id && _theme->getGraphicsMode() == mode)
		return true;

	if (mode == ThemeEngine::kRendererDisabled)
		mode = ThemeEngine::_defaultRendererMode;

	// The new theme is initialised before the old one is touched, so a failure leaves the GUI as
	// it was.
	ThemeEngine *newTheme = new ThemeEngine(id, mode);
	if (!newTheme->init()) {
		delete newTheme;
		return false;
	}

	if (_theme) {
		_theme->disable();
		delete _theme;
	}
	// The fallback cursor pushed under the old theme has to go before _useStdCursor is
	// overwritten, or nothing would remember to pop it.
	if (_useStdCursor) {
		Graphics::CursorManager::instance().popCursorPalette();
		Graphics::CursorManager::instance().popCursor();
	}

	_theme = newTheme;
	_useStdCursor = !_theme->ownCursor();

	// Outside a running loop the theme stays disabled; switchOn() enables it later.
	if (_stateIsSaved) {
		_theme->enable();
		if (_useStdCursor)
			setupCursor();
	}

	for (int i = 0; i < _dialogStack.size(); ++i)
		_dialogStack[i]->reflowLayout();

	_redrawStatus = kRedrawAll;
	redraw();
	_system->updateScreen();
	return true;
}

// After an opening the top dialog is drawn over the picture already there. The other states clear
// everything and draw the lower dialogs first, from the bottom up. With no dialog open the pending
// status is kept for later.
void GuiManager::redraw() {
	if (_redrawStatus == kRedrawIdle || _dialogStack.empty())
		return;

	ThemeEngine::ShadingStyle shading = (ThemeEngine::ShadingStyle)xmlEval()->getVar(
	    "Dialog." + _dialogStack.top()->getName() + ".Shading", 0);
	// From the third dialog on, an opening adds no shading, because the kept picture may already
	// carry that of the dialog beneath.
	if (_redrawStatus == kRedrawAfterOpen && _dialogStack.size() > 2)
		shading = ThemeEngine::kShadingNone;

	switch (_redrawStatus) {
		case kRedrawAfterClose:
		case kRedrawTop:
		case kRedrawAll:
			_theme->clearAll();
			_theme->openDialog(true, ThemeEngine::kShadingNone);
			// Stops short of the top dialog, which is drawn below with its own shading.
			for (int i = 0; i < _dialogStack.size() - 1; ++i)
				_dialogStack[i]->drawDialog();
			_theme->finishBuffering();
			break;
		case kRedrawAfterOpen:
			break;
		default:
			return;
	}

	_theme->updateScreen();
	_theme->openDialog(true, shading);
	_dialogStack.top()->drawDialog();
	_theme->finishBuffering();
	_theme->updateScreen();
	_redrawStatus = kRedrawIdle;
}

// Nothing is drawn here unless the screen changed; the next redraw() shows the dialog. The stack
// holds only the pointer, so the dialog must live until it is popped.
bool GuiManager::openDialog(Dialog *dialog) {
	if (_dialogStack.size() >= kMaxDialogs) {
		warning("Too many dialogs open: not opening another one");
		return false;
	}
	_dialogStack.push(dialog);
	// A pending full redraw covers more than this one and must not be downgraded.
	if (_redrawStatus != kRedrawAll)
		_redrawStatus = kRedrawAfterOpen;
	// The dialog is already on the stack, so a screen change lays it out with the others;
	// otherwise it is done here.
	if (!checkScreenChange())
		dialog->reflowLayout();
	return true;
}

void GuiManager::closeTopDialog() {
	if (_dialogStack.empty())
		return;
	_dialogStack.pop();
	if (_redrawStatus != kRedrawAll)
		_redrawStatus = kRedrawAfterClose;
	redraw();
}

// The size and the theme are renewed before the dialogs are laid out, because layouts read both.
void GuiManager::screenChange() {
	_lastScreenChangeID = _system->getScreenChangeID();
	_width = _system->getOverlayWidth();
	_height = _system->getOverlayHeight();
	_theme->refresh();
	for (int i = 0; i < _dialogStack.size(); ++i)
		_dialogStack[i]->reflowLayout();
	_redrawStatus = kRedrawAll;
	redraw();
	_system->updateScreen();
}

bool GuiManager::checkScreenChange() {
	if (_lastScreenChangeID == _system->getScreenChangeID())
		return false;
	screenChange();
	return true;
}

void GuiManager::updateScreenIfDue(uint32 &lastUpdate) {
	if (lastUpdate + kScreenUpdateDelay < _system->getMillis()) {
		_theme->updateScreen();
		_system->updateScreen();
		// Read again after the update, so the time the update itself took does not shorten the
		// next wait.
		lastUpdate = _system->getMillis();
	}
}

// Each press within 500 ms of the previous one and 2 pixels of the first continues the series,
// whichever button it is. Presses at 1000, 1400 and 1800 ms count 1, 2 and 3; one at 2300 starts
// again at 1, as 2300 is not below 1800 + 500.
int GuiManager::countClick(int16 x, int16 y) {
	const uint32 now = _system->getMillis();
	if (_lastClick.count != 0 && now < _lastClick.time + kDoubleClickDelay && ABS(_lastClick.x - x) <= 2 &&
	    ABS(_lastClick.y - y) <= 2) {
		_lastClick.count++;
	} else {
		_lastClick.x = x;
		_lastClick.y = y;
		_lastClick.count = 1;
	}
	_lastClick.time = now;
	return _lastClick.count;
}

// Reading clears the flag, so one passed-on quit ends one loop.
bool GuiManager::takePassedOnQuit() {
	const bool passed = _quitPassedOn;
	_quitPassedOn = false;
	return passed;
}

void GuiManager::runLoop() {
	if (_dialogStack.empty())
		return;
	Dialog *const activeDialog = _dialogStack.top();
	// One passed on with no loop beneath to take it is stale.
	_quitPassedOn = false;

	// Only the outermost loop finds the state unsaved, so only it switches the GUI on and off.
	const bool didSaveState = !_stateIsSaved;
	if (didSaveState)
		switchOn();

	Common::EventManager *eventMan = _system->getEventManager();
	uint32 lastScreenUpdate = 0;

	while (!_dialogStack.empty() && activeDialog == _dialogStack.top()) {
		// A quit leaves the GUI switched on for the loop beneath.
		if (!runPass(activeDialog, eventMan, lastScreenUpdate))
			return;
		_system->delayMillis(kLoopDelay);
	}

	if (didSaveState)
		switchOff();
}

void GuiManager::switchOn() {
	saveState();
	_theme->enable();
	_useStdCursor = !_theme->ownCursor();
	if (_useStdCursor)
		setupCursor();
	_redrawStatus = kRedrawAll;
	redraw();
}

void GuiManager::switchOff() {
	// restoreState() needs _useStdCursor to know whether to pop, so the flag is cleared after it.
	_theme->disable();
	restoreState();
	_useStdCursor = false;
}

bool GuiManager::runPass(Dialog *activeDialog, Common::EventManager *eventMan, uint32 &lastScreenUpdate) {
	redraw();
	activeDialog->handleTickle();
	// The tickle may have run a nested dialog that passed a quit on, so this is checked before any
	// event is polled.
	if (takePassedOnQuit())
		return false;
	if (_useStdCursor)
		animateCursor();
	updateScreenIfDue(lastScreenUpdate);

	Common::Event event;
	while (eventMan->pollEvent(event)) {
		// Once the dialog has left the top only screen changes still count.
		if ((_dialogStack.empty() || activeDialog != _dialogStack.top()) &&
		    event.type != Common::EVENT_SCREEN_CHANGED)
			continue;
		// Keeps the screen moving while a long queue of events is worked off.
		updateScreenIfDue(lastScreenUpdate);
		if (!dispatchEvent(activeDialog, event) || takePassedOnQuit())
			return false;
	}
	return true;
}

bool GuiManager::dispatchEvent(Dialog *activeDialog, const Common::Event &event) {
	const int x = (int16)(event.mouse.x - activeDialog->x());
	const int y = (int16)(event.mouse.y - activeDialog->y());

	switch (event.type) {
		case Common::EVENT_KEYDOWN:
			activeDialog->handleKeyDown(event.kbd);
			break;
		case Common::EVENT_KEYUP:
			activeDialog->handleKeyUp(event.kbd);
			break;
		case Common::EVENT_MOUSEMOVE:
			activeDialog->handleMouseMoved(x, y, 0);
			break;
		case Common::EVENT_LBUTTONDOWN:
		case Common::EVENT_RBUTTONDOWN: {
			const int button = event.type == Common::EVENT_LBUTTONDOWN ? 1 : 2;
			const int clicks = countClick(event.mouse.x, event.mouse.y);
			activeDialog->handleMouseDown(x, y, button, clicks);
			break;
		}
		case Common::EVENT_LBUTTONUP:
		case Common::EVENT_RBUTTONUP:
			// A release carries the count of the press before it, which lets widgets act on a
			// double click when the button comes up.
			activeDialog->handleMouseUp(x, y, event.type == Common::EVENT_LBUTTONUP ? 1 : 2,
			                            _lastClick.count);
			break;
		case Common::EVENT_WHEELUP:
			activeDialog->handleMouseWheel(x, y, -1);
			break;
		case Common::EVENT_WHEELDOWN:
			activeDialog->handleMouseWheel(x, y, 1);
			break;
		case Common::EVENT_QUIT:
			return false;
		case Common::EVENT_SCREEN_CHANGED:
			screenChange();
			break;
		default:
			break;
	}
	return true;
}

void GuiManager::saveState() {
	// Forgets earlier presses, so the first one in the new session counts as 1.
	_lastClick.x = _lastClick.y = 0;
	_lastClick.time = 0;
	_lastClick.count = 0;
	_stateIsSaved = true;
}

void GuiManager::restoreState() {
	if (_useStdCursor) {
		Graphics::CursorManager::instance().popCursor();
		Graphics::CursorManager::instance().popCursorPalette();
	}
	_system->updateScreen();
	_stateIsSaved = false;
}

void GuiManager::setupCursor() {
	static const byte palette[] = {255, 255, 255, 0, 255, 255, 255, 0, 171, 171, 171, 0, 87, 87, 87, 0};
	Graphics::CursorManager &cursors = Graphics::CursorManager::instance();
	cursors.pushCursorPalette(palette, 0, 4);
	// An empty cursor holds the place on the stack; animateCursor() replaces it with the real
	// picture.
	cursors.pushCursor(nullptr, 0, 0, 0, 0, 0, 1, nullptr);
	cursors.showMouse(true);
}

void GuiManager::animateCursor() {
	const uint32 now = _system->getMillis();
	// The signed comparison also redraws at once after a long pause, as the timer is then far
	// behind.
	if ((int32)(_cursorAnimateTimer + kCursorAnimateDelay) < (int32)now) {
		// Draws a cross through (7, 7), the hotspot, on a 16 by 16 picture: row 7 and column 7
		// from 0 to 14, with 6 to 8 left open. The whole cross has one palette index, which steps
		// through 0 to 3.
		for (int i = 0; i < 15; ++i) {
			if (i < 6 || i > 8) {
				_cursor[16 * 7 + i] = (byte)_cursorAnimateCounter;
				_cursor[16 * i + 7] = (byte)_cursorAnimateCounter;
			}
		}
		Graphics::CursorManager::instance().replaceCursor(_cursor, 16, 16, 7, 7, 255, 1, nullptr);
		_cursorAnimateTimer = now;
		_cursorAnimateCounter = (_cursorAnimateCounter + 1) % 4;
	}
}

} // End of namespace GUI
