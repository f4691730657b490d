// The process-wide owner of the GUI: the theme engine, the stack of open dialogs and the one modal loop
// in which every dialog lives. It rebuilds the screen picture when dialogs open, close or change, and
// follows changes of the overlay size. The backend reaches it through the seams it installs: the
// virtual keyboard asks it whether a dialog is open, the event manager and the on-screen messages run
// real message dialogs through it.
#ifndef GUI_GUI_MANAGER_H
#define GUI_GUI_MANAGER_H

#include "backend/vkeybd/virtual-keyboard-gui.h"
#include "core/singleton.h"
#include "core/stack.h"
#include "core/str.h"
#include "gui/theme/theme-engine.h"

class OSystem;

namespace Common {
class EventManager;
struct Event;
} // End of namespace Common

namespace GUI {

class Dialog;
class ThemeEval;

class GuiManager : public Common::Singleton<GuiManager>, public Common::GuiManagerSeam {
	friend class Common::Singleton<GuiManager>;

public:
	enum RedrawStatus {
		kRedrawIdle = 0,
		kRedrawAfterOpen = 1,
		kRedrawAfterClose = 2,
		kRedrawTop = 3,
		kRedrawAll = 4
	};

	// The most dialogs open at once.
	static const int kMaxDialogs = 10;

	// Runs the loop for the dialog on top until it is no longer on top (or a quit event arrives).
	void runLoop();
	// Pushes the dialog; false (with a warning) when the stack is full.
	bool openDialog(Dialog *dialog);
	// Pops the top dialog and redraws.
	void closeTopDialog();
	// Makes the loop running beneath return as on a quit event: for a dialog that had to close itself
	// because a quit left its own loop.
	void passQuitOn() { _quitPassedOn = true; }
	Dialog *getTopDialog() const { return _dialogStack.empty() ? nullptr : _dialogStack.top(); }
	int getDialogCount() const { return _dialogStack.size(); }
	bool isActive() override { return !_dialogStack.empty(); }

	// Performs the pending redraw.
	void redraw();
	// The top dialog is to be drawn again at the next pass.
	void redrawTop() { _redrawStatus = kRedrawTop; }
	RedrawStatus getRedrawStatus() const { return _redrawStatus; }
	// Adapts to the current overlay size at once.
	void screenChange();
	// Adapts when the system's screen change id moved on; whether it did.
	bool checkScreenChange() override;

	// Switches to the theme; false (the old theme kept) when it does not load.
	bool loadNewTheme(const Common::String &id, ThemeEngine::GraphicsMode mode);
	ThemeEngine *theme() { return _theme; }
	ThemeEval *xmlEval() { return _theme->getEvaluator(); }

	const Graphics::Font &getFont(ThemeEngine::FontStyle style = ThemeEngine::kFontStyleDefault) const {
		return *_theme->getFont(style);
	}
	int getFontHeight(ThemeEngine::FontStyle style = ThemeEngine::kFontStyleDefault) const {
		return _theme->getFontHeight(style);
	}
	int getStringWidth(const Common::String &str,
	                   ThemeEngine::FontStyle style = ThemeEngine::kFontStyleDefault) const {
		return _theme->getStringWidth(str, style);
	}
	int getCharWidth(byte c, ThemeEngine::FontStyle style = ThemeEngine::kFontStyleDefault) const {
		return _theme->getCharWidth(c, style);
	}
	int16 getWidth() const { return _width; }
	int16 getHeight() const { return _height; }
	bool usesFallbackCursor() const { return _useStdCursor; }
	bool isStateSaved() const { return _stateIsSaved; }
	// The click count the last button press got.
	int getLastClickCount() const { return _lastClick.count; }

private:
	// Loads the configured theme ("builtin" when it fails; fatal when that fails too) and installs the
	// seams.
	GuiManager();
	~GuiManager() override;

	// What the outermost loop does around its passes: the state saved, the theme shown with its cursor
	// (or the fallback one) and everything drawn; then all of it taken back.
	void switchOn();
	void switchOff();
	// One pass of the loop: redraw, tickle, cursor, screen update, then every pending event; false when
	// a quit (of its own or passed on) must end the loop at once.
	bool runPass(Dialog *activeDialog, Common::EventManager *eventMan, uint32 &lastScreenUpdate);
	// Hands the event to the dialog's handler, the mouse point made relative to it; false for a quit.
	bool dispatchEvent(Dialog *activeDialog, const Common::Event &event);
	void saveState();
	void restoreState();
	void setupCursor();
	void animateCursor();
	// The theme's and the system's screen update when more than 22 ms passed since the last one.
	void updateScreenIfDue(uint32 &lastUpdate);
	// The click count of a press at the overlay point.
	int countClick(int16 x, int16 y);
	// Whether a quit was passed on since the last call.
	bool takePassedOnQuit();

	OSystem *_system;
	ThemeEngine *_theme;
	RedrawStatus _redrawStatus;
	int _lastScreenChangeID;
	int16 _width, _height;
	Common::FixedStack<Dialog *, kMaxDialogs> _dialogStack;
	bool _stateIsSaved;
	bool _quitPassedOn;
	bool _useStdCursor;
	struct {
		int16 x, y;
		uint32 time;
		int count;
	} _lastClick;
	int _cursorAnimateCounter;
	uint32 _cursorAnimateTimer;
	byte _cursor[2048];
};

} // End of namespace GUI

EXTERN_SINGLETON(GUI::GuiManager)

#endif
