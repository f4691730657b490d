// The virtual keyboard: a picture of a keyboard shown over the screen whose keys are clicked with the
// pointer, for users without a physical keyboard. Its look and behaviour come from a keyboard pack
// (modes, pictures per screen size, clickable areas and the events they trigger); the typed keys are
// delivered to the engine or GUI as ordinary key events once the user submits.
#ifndef BACKEND_VKEYBD_VIRTUAL_KEYBOARD_H
#define BACKEND_VKEYBD_VIRTUAL_KEYBOARD_H

#include "backend/events/event-seams.h"
#include "backend/vkeybd/image-map.h"
#include "core/hashmap.h"
#include "core/keyboard.h"
#include "core/list.h"
#include "core/rect.h"
#include "core/str.h"

class OSystem;

namespace Graphics {
struct Surface;
}

namespace Common {

class Archive;
class FSNode;
class VirtualKeyboardGUI;
class VirtualKeyboardParser;

// Serves the default event manager through its keyboard seam: loadKeyboardPack, show, close and
// isDisplaying are the operations the manager calls.
class VirtualKeyboard : public VirtualKeyboardSeam {
public:
	// What clicking an area does; the values are those of the pack's event types.
	enum EventType : int {
		kVKEventKey = 0,        // data: a KeyState, typed into the queue
		kVKEventModifier = 1,   // data: one byte of KBD_* flags, toggled
		kVKEventSwitchMode = 2, // data: the target mode's name, zero-terminated
		kVKEventSubmit = 3,
		kVKEventCancel = 4,
		kVKEventClear = 5,
		kVKEventMoveLeft = 6,
		kVKEventMoveRight = 7,
		kVKEventDelete = 8
	};

	// One event of a mode, keyed by its name, which is also the name of the area that triggers it.
	struct VKEvent {
		String name;
		EventType type;
		void *data; // from malloc, released with free; null for types without data

		VKEvent() : type(kVKEventKey), data(nullptr) {}
		~VKEvent();
		VKEvent(const VKEvent &) = delete;
		VKEvent &operator=(const VKEvent &) = delete;
	};

	typedef HashMap<String, VKEvent *> VKEventMap;

	// One mode of the pack: its picture for the chosen resolution, the clickable areas and events.
	struct Mode {
		String name;
		String resolution; // the entry of the mode's resolution list chosen for the overlay size
		String bitmapName;
		Graphics::Surface *image; // owned; in the overlay's format; null until a layout is loaded
		uint16 transparentColor;  // picture pixels of this value are not drawn
		ImageMap imageMap;        // picture coordinates
		VKEventMap events;        // deleted by the keyboard (deleteEvents), not by the mode
		Rect displayArea;         // where the typed text is shown; empty when the layout has none
		uint16 displayFontColor;

		Mode() : image(nullptr), transparentColor(0), displayFontColor(0) {}
		// Frees and deletes the image; the image map deletes its polygons.
		~Mode();
		Mode(const Mode &) = delete;
		Mode &operator=(const Mode &) = delete;

		// Frees and deletes the image.
		void freeImage();
	};

	typedef HashMap<String, Mode, IgnoreCase_Hash, IgnoreCase_EqualTo> ModeMap;

	// The horizontal and vertical default positions of the picture on the screen.
	enum HorizontalAlignment : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
	enum VerticalAlignment : int { kAlignTop = 0, kAlignMiddle = 1, kAlignBottom = 2 };

	// One typed key and the length of its text in the display string.
	struct VirtualKeyPress {
		KeyState key;
		uint strLen;
		VirtualKeyPress() : strLen(0) {}
	};

	// The keys typed so far, with a caret between them and the modifiers toggled on for the next key;
	// keeps the display text ("[a][Ctrl+F1]...") in step with the keys.
	class KeyPressQueue {
	public:
		KeyPressQueue();

		// Toggles pending modifier flags (KBD_CTRL, KBD_ALT, KBD_SHIFT).
		void toggleFlags(uint8 flags);
		// No pending modifiers.
		void clearFlags();
		// Inserts the key, combined with the pending modifiers, before the caret; clears the modifiers.
		void insertKey(KeyState key);
		// Removes the key before the caret; nothing at the start.
		void deleteKey();
		// Moves the caret one key back; nothing at the start.
		void moveLeft();
		// Moves the caret one key on; nothing at the end.
		void moveRight();
		// Removes every key and the pending modifiers.
		void clear();
		// Takes out the first key (the pending modifiers stay); the caller checks empty() first.
		KeyState pop();
		// True when no key is typed.
		bool empty() const { return _keys.empty(); }
		// The display string: the keys' texts with the pending modifiers' text at the caret.
		String getString() const;
		// Where the display draws the caret in getString().
		uint getInsertIndex() const { return _strPos + _flagsStr.size(); }
		// Whether anything changed since the last call; resets the mark.
		bool hasStringChanged();

	private:
		typedef List<VirtualKeyPress> KeyList;

		uint8 _flags;
		String _flagsStr;
		KeyList _keys;
		String _keysStr;
		bool _strChanged;
		KeyList::iterator _keyPos;
		uint _strPos;
	};

	// The parser and the display are made at once; no pack is loaded.
	VirtualKeyboard();
	// Deletes the events, the display, the parser and the pack's archive.
	~VirtualKeyboard() override;

	VirtualKeyboard(const VirtualKeyboard &) = delete;
	VirtualKeyboard &operator=(const VirtualKeyboard &) = delete;

	// Finds the pack P.xml (directory) or P.zip in the directory named by "vkeybdpath", else by
	// "extrapath", then in the working directory, and parses it; false, after a warning, when no pack
	// was found or it failed to parse.
	bool loadKeyboardPack(const String &packName) override;
	// Runs the keyboard modally (only a warning when no pack is loaded); after a submitting close the
	// typed keys go to the event manager as key-down and key-up pairs, otherwise they are dropped.
	void show() override;
	// Ends the display loop; submit says whether the typed keys are delivered.
	void close(bool submit) override;
	// Whether the display loop runs.
	bool isDisplaying() override;

	// Whether a pack is loaded and parsed.
	bool isLoaded() const { return _loaded; }
	// The display takes the mode, which becomes the current one.
	void switchMode(Mode *newMode);
	// Switches to the mode of that name (ignoring case); a warning, and no change, for an unknown name.
	void switchMode(const String &newMode);

	// A button press or release at (x, y) relative to the picture's top-left corner.
	void handleMouseDown(int16 x, int16 y);
	void handleMouseUp(int16 x, int16 y);
	// The name of the current mode's area at (x, y) of the picture; empty when none.
	String findArea(int16 x, int16 y);
	// Performs the current mode's event of that name; nothing when there is none.
	void processAreaClick(const String &area);

	// Re-parses the pack for a new overlay size and re-initialises the display with the current mode;
	// false when the pack has no acceptable layout for it (the keyboard is then not loaded).
	bool checkModeResolutions();

	// Forgets every mode and event and the typed keys; alignments back to centre and bottom; not
	// loaded. Every full parse of a pack starts with it.
	void reset();
	// Deletes every event of every mode.
	void deleteEvents();

	// Read-only views for the display and for callers that inspect a loaded pack.
	const ModeMap &getModes() const { return _modes; }
	Mode *getCurrentMode() const { return _currentMode; }
	Mode *getInitialMode() const { return _initialMode; }
	HorizontalAlignment getHAlignment() const { return _hAlignment; }
	VerticalAlignment getVAlignment() const { return _vAlignment; }
	KeyPressQueue &getKeyQueue() { return _keyQueue; }
	VirtualKeyboardGUI *getDisplay() const { return _kbdGUI; }
	bool wasSubmitted() const { return _submitted; }

private:
	friend class VirtualKeyboardParser;
	friend class VirtualKeyboardGUI;

	// Opens P.xml in the directory, else P.zip in it, as the pack's archive and loads the description
	// into the parser; false when neither opens.
	bool openPack(const String &packName, const FSNode &node);

	OSystem *_system;
	Archive *_loadedArchive;     // owned
	VirtualKeyboardGUI *_kbdGUI; // owned
	KeyPressQueue _keyQueue;
	VirtualKeyboardParser *_parser; // owned
	bool _loaded;
	ModeMap _modes;
	Mode *_initialMode; // into _modes
	Mode *_currentMode; // into _modes
	HorizontalAlignment _hAlignment;
	VerticalAlignment _vAlignment;
	String _areaDown;
	bool _submitted;
};

// A new virtual keyboard for the event manager's seam, owned by the caller; null without a system
// object. This is the maker the seam hands out by default.
VirtualKeyboardSeam *makeVirtualKeyboard();

} // End of namespace Common

#endif
