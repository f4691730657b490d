// The backend of the GP2X Wiz handheld, the one the process runs on: the SDL backend with the
// handheld's buttons and direction pad (buttons of SDL joystick 0) turned into pointer, key and command
// events, the hardware volume on two buttons, the program's files in the working directory, the
// handheld's configuration defaults, and 320x240 display modes (full size, or halved for larger games).
#ifndef BACKEND_RE2DODU_RE2DODU_H
#define BACKEND_RE2DODU_RE2DODU_H

#include "backend/sdl/sdl.h"

// 1 while the L shoulder button is held, else 0.
extern int GP2X_BUTTON_STATE_L;

class OSystem_RE2DODU : public OSystem_SDL {
public:
	// The handheld's SDL joystick buttons, named by what they give without L held.
	enum Button {
		kButtonUp = 0, // the direction pad, anticlockwise from up
		kButtonUpLeft = 1,
		kButtonLeft = 2,
		kButtonDownLeft = 3,
		kButtonDown = 4,
		kButtonDownRight = 5,
		kButtonRight = 6,
		kButtonUpRight = 7,
		kButtonF5 = 8,      // with L: the main menu
		kButtonEscape = 9,  // with L: quit
		kButtonL = 10,      // the shoulder button that changes the others
		kButtonReturn = 11, // with L: F7, the virtual keyboard
		kButtonPeriod = 12,
		kButtonLeftClick = 13,
		kButtonRightClick = 14,
		kButtonSpace = 15,
		kButtonVolumeUp = 16,
		kButtonVolumeDown = 17,
		kButtonTableSize = 18 // buttons from here on stand for nothing and are ignored
	};

	// Display modes: the game screen pixel for pixel, or halved in both directions.
	enum { kGfxNormal = 0, kGfxHalf = 12 };

	// Held-state entries kept per SDL joystick button.
	enum { kHeldButtons = 32 };

	OSystem_RE2DODU();
	~OSystem_RE2DODU() override;

	// Makes "saves" in the working directory and the save-file manager on it, writes the start volume,
	// registers the handheld's defaults, always opens joystick 0, then starts the SDL backend. Fatal
	// when the working directory cannot be found.
	void initBackend() override;

	// One selectable mode, "1x" (id 0); the half-size mode is chosen by the backend itself.
	const GraphicsModeInfo *getSupportedGraphicsModes() const override;
	int getDefaultGraphicsMode() const override;
	// Accepts kGfxNormal and kGfxHalf (both of scale 1); false with a warning for any other id. The plain
	// mode is taken as the half-size one for game screens larger than the display.
	bool setGraphicsMode(int mode) override;
	using OSystem::setGraphicsMode;

	// In the half-size mode the pointer position is converted between game and overlay pixels.
	void showOverlay() override;
	void hideOverlay() override;
	// In the half-size mode with the overlay hidden, a game position is a display position halved.
	void warpMouse(int x, int y) override;

	// Releases the handheld's devices, then the SDL backend's shut-down (does not return).
	void quit() override;
	// The working directory and its "engine-data" and "plugins" directories, those that exist.
	// Fatal when the working directory cannot be found.
	void addSysArchivesToSearchSet(Common::SearchSet &s, int priority) override;

protected:
	// The handheld's two modes: plain and half size, both of scale 1, without scaler families.
	const GraphicsMode *modeRow(int id) const override;
	void drawMouse() override;
	void undrawMouse() override;
	// As the SDL backend's, with display positions doubled in the half-size mode (overlay hidden).
	void fillMouseEvent(Common::Event &event, int x, int y) override;
	// In the half-size mode the rectangle is halved onto the display from even columns and rows; otherwise
	// as the SDL backend's.
	void scaleDirtyRect(SDL_Rect &r, const UpdatePass &pass) override;
	// In the half-size mode the overlay starts as the whole game picture halved.
	void scalePictureToOverlay() override;
	// Picks the half-size mode for game screens larger than 320x240, else the normal one, sets the
	// overlay and display sizes for it and builds the surfaces.
	bool loadGFXMode() override;
	// No keys are remapped.
	bool remapKey(SDL_Event &ev, Common::Event &event) override;

	// Records the plain mode (id, scale and scaler) without a transaction, as the start-up does.
	void startInPlainMode();

	// Sets the joystick-driven pointer's velocities from the held direction buttons.
	void moveStick();

	// One SDL event turned into an event the handheld's way (its buttons, no hot keys); false when it is
	// not delivered.
	bool dispatchSDLEvent(SDL_Event &ev, Common::Event &event) override;
	// A press or release of one of the handheld's buttons; false for a button that stands for nothing.
	bool handleButton(int button, bool pressed, Common::Event &event);
	// Fills event as a key event of the given key with no modifiers.
	void fillKeyEvent(Common::Event &event, Common::EventType type, SDLKey key);

	// True in the half-size mode.
	bool isHalfSize() const { return _videoState.graphicsMode == kGfxHalf; }
	// True in the half-size mode with the overlay hidden: game pixels are twice the display's.
	bool gameIsHalved() const { return isHalfSize() && !_overlayShown; }

	// True while that SDL joystick button is held.
	bool _buttonHeld[kHeldButtons];
};

#endif
