/*
 * Ties a pack's parser, its archive and the on-screen display into one modal keyboard. Loading
 * opens an archive, hands the description to the parser and keeps the archive when parsing
 * succeeds. Showing switches to the initial mode and runs the display loop; clicks come back
 * through the mouse handlers, become area names, and then events that edit the key queue, change
 * mode or end the loop. After the loop, the queue is either replayed as key events or emptied. A
 * pack must be loaded before it can be shown.
 */
#include "backend/vkeybd/virtual-keyboard.h"

#include <stdio.h>
#include <stdlib.h>

#include "backend/vkeybd/virtual-keyboard-gui.h"
#include "backend/vkeybd/virtual-keyboard-parser.h"
#include "core/events.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "files/archive.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "files/fsdirectory.h"
#include "files/zip-archive.h"
#include "graphics/surface.h"

namespace Common {

// Events without data hold null here, which free accepts.
VirtualKeyboard::VKEvent::~VKEvent() {
	free(data);
}

VirtualKeyboard::Mode::~Mode() {
	freeImage();
}

// The pixels go first, then the surface object. Nulling the pointer makes a second call harmless,
// as when the destructor follows an explicit call.
void VirtualKeyboard::Mode::freeImage() {
	if (image) {
		image->free();
		delete image;
		image = nullptr;
	}
}

VirtualKeyboard::VirtualKeyboard()
    : _system(g_system), _loadedArchive(nullptr), _kbdGUI(nullptr), _parser(nullptr), _loaded(false),
      _initialMode(nullptr), _currentMode(nullptr), _hAlignment(kAlignCentre), _vAlignment(kAlignBottom),
      _submitted(false) {
	// Both helpers exist before a pack can be loaded, because reset() uses the display without
	// testing it.
	_parser = new VirtualKeyboardParser(this);
	_kbdGUI = new VirtualKeyboardGUI(this);
}

VirtualKeyboard::~VirtualKeyboard() {
	// Must run while the modes still exist: they hold plain event pointers and do not delete them.
	deleteEvents();
	delete _kbdGUI;
	delete _parser;
	delete _loadedArchive;
}

void VirtualKeyboard::reset() {
	deleteEvents();
	// Every mode's image and polygons go with it; the table keeps its size for the next parse.
	_modes.clear(false);
	// Both point into the table just cleared, so they would dangle if left set.
	_initialMode = _currentMode = nullptr;
	_hAlignment = kAlignCentre;
	_vAlignment = kAlignBottom;
	_keyQueue.clear();
	_loaded = false;
	_kbdGUI->reset();
}

void VirtualKeyboard::deleteEvents() {
	for (ModeMap::iterator m = _modes.begin(); m != _modes.end(); ++m) {
		VKEventMap &events = m->_value.events;
		for (VKEventMap::iterator e = events.begin(); e != events.end(); ++e)
			delete e->_value;
		events.clear();
	}
}

// For a pack named "foo", foo.xml is tried before foo.zip. If foo.xml exists but cannot be loaded,
// the call fails without looking at the zip. Each failure after an archive was assigned deletes it
// and nulls the pointer, so the caller can try another directory without leaking.
bool VirtualKeyboard::openPack(const String &packName, const FSNode &node) {
	const FSNode xmlNode = node.getChild(packName + ".xml");
	if (xmlNode.exists()) {
		_loadedArchive = new FSDirectory(node, 1, false);
		if (!_parser->loadFile(xmlNode)) {
			delete _loadedArchive;
			_loadedArchive = nullptr;
			return false;
		}
		return true;
	}

	const FSNode zipNode = node.getChild(packName + ".zip");
	if (zipNode.exists()) {
		_loadedArchive = makeZipArchive(zipNode);
		if (_loadedArchive && _loadedArchive->hasFile(packName + ".xml")) {
			if (!_parser->loadStream(_loadedArchive->createReadStreamForMember(packName + ".xml"))) {
				delete _loadedArchive;
				_loadedArchive = nullptr;
				return false;
			}
			return true;
		}
		// Reached both when the zip could not be opened and when it lacks the description.
		warning("Could not find %s.xml file in %s.zip keyboard pack", packName.c_str(), packName.c_str());
		delete _loadedArchive;
		_loadedArchive = nullptr;
		return false;
	}

	return false;
}

bool VirtualKeyboard::loadKeyboardPack(const String &packName) {
	_kbdGUI->initSize(_system->getOverlayWidth(), _system->getOverlayHeight());

	// The previous pack is given up before the search, so a failed load leaves the keyboard not
	// loaded instead of falling back to the old pack.
	delete _loadedArchive;
	_loadedArchive = nullptr;
	_loaded = false;

	// "vkeybdpath" wins over "extrapath"; only one of them is ever tried before the working directory.
	ConfigManager &config = ConfigManager::instance();
	bool opened = false;
	if (config.hasKey("vkeybdpath"))
		opened = openPack(packName, FSNode(config.get("vkeybdpath")));
	else if (config.hasKey("extrapath"))
		opened = openPack(packName, FSNode(config.get("extrapath")));
	// Also tried when a configured directory was searched in vain. A pack that opens but later
	// fails to parse is not looked for elsewhere.
	if (!opened)
		opened = openPack(packName, FSNode("."));

	if (!opened) {
		warning("Keyboard pack not found");
		return _loaded;
	}

	// Set on each load, since a resolution check leaves the same parser in its other mode.
	_parser->setParseMode(VirtualKeyboardParser::kParseFull);
	_loaded = _parser->parse();
	// A description without any keyboard element parses cleanly but leaves nothing to show.
	if (_loaded && !_initialMode)
		_loaded = _parser->parserError("Initial mode of keyboard pack not defined");

	// On success the archive stays open, because a later resolution check reloads pictures from
	// it.
	if (_loaded) {
		printf("Keyboard pack '%s' loaded successfully!\n", packName.c_str());
	} else {
		warning("Error parsing the keyboard pack '%s'", packName.c_str());
		delete _loadedArchive;
		_loadedArchive = nullptr;
	}
	return _loaded;
}

bool VirtualKeyboard::checkModeResolutions() {
	_parser->setParseMode(VirtualKeyboardParser::kParseCheckResolutions);
	// The result replaces the loaded state, which show() tests again after its screen check.
	_loaded = _parser->parse();
	if (_currentMode)
		_kbdGUI->initMode(_currentMode);
	return _loaded;
}

void VirtualKeyboard::switchMode(Mode *newMode) {
	_kbdGUI->initMode(newMode);
	_currentMode = newMode;
}

void VirtualKeyboard::switchMode(const String &newMode) {
	ModeMap::iterator it = _modes.find(newMode);
	if (it == _modes.end()) {
		warning("Keyboard mode '%s' unknown", newMode.c_str());
		return;
	}
	switchMode(&it->_value);
}

// An empty area name means the press missed every area, and the picture is dragged instead.
void VirtualKeyboard::handleMouseDown(int16 x, int16 y) {
	_areaDown = findArea(x, y);
	if (_areaDown.empty())
		_kbdGUI->startDrag(x, y);
}

// A click counts when press and release fall in the same area; sliding off a key before releasing
// cancels it. The drag is ended on every release, whether or not one was started.
void VirtualKeyboard::handleMouseUp(int16 x, int16 y) {
	if (!_areaDown.empty() && _areaDown == findArea(x, y)) {
		processAreaClick(_areaDown);
		_areaDown.clear();
	}
	_kbdGUI->endDrag();
}

String VirtualKeyboard::findArea(int16 x, int16 y) {
	if (!_currentMode)
		return String();
	return _currentMode->imageMap.findMapArea(x, y);
}

// The event type decides how the untyped data is read, so each type must carry the data its case
// casts to.
void VirtualKeyboard::processAreaClick(const String &area) {
	if (!_currentMode)
		return;
	VKEventMap::iterator it = _currentMode->events.find(area);
	if (it == _currentMode->events.end())
		return;

	VKEvent *evt = it->_value;
	switch (evt->type) {
		case kVKEventKey:
			_keyQueue.insertKey(*(KeyState *)evt->data);
			break;
		case kVKEventModifier:
			_keyQueue.toggleFlags(*(uint8 *)evt->data);
			break;
		case kVKEventSwitchMode: {
			// Copied first: switching modes must not depend on the event staying where it is.
			const String target((const char *)evt->data);
			switchMode(target);
			// Modifiers toggled before the switch do not carry over to the new mode.
			_keyQueue.clearFlags();
			break;
		}
		case kVKEventSubmit:
			close(true);
			break;
		case kVKEventCancel:
			close(false);
			break;
		case kVKEventClear:
			_keyQueue.clear();
			break;
		case kVKEventMoveLeft:
			_keyQueue.moveLeft();
			break;
		case kVKEventMoveRight:
			_keyQueue.moveRight();
			break;
		case kVKEventDelete:
			_keyQueue.deleteKey();
			break;
	}
}

void VirtualKeyboard::show() {
	if (!_loaded) {
		warning("Virtual keyboard not loaded");
		return;
	}

	_kbdGUI->checkScreenChanged();
	// A screen change to a size the pack has no layout for leaves nothing to show.
	if (!_loaded || !_initialMode) {
		warning("Virtual keyboard not loaded");
		return;
	}

	switchMode(_initialMode);
	_kbdGUI->run();

	// Set by close() while the loop ran. Typing "ab" and submitting pushes a down, a up, b down, b
	// up.
	if (_submitted) {
		EventManager *eventMan = _system->getEventManager();
		Event evt;
		evt.synthetic = false;
		evt.mouse = Point(0, 0);
		while (!_keyQueue.empty()) {
			evt.kbd = _keyQueue.pop();
			// The key is already popped, so without an event manager the loop still drains the
			// queue and ends.
			if (!eventMan)
				continue;
			evt.type = EVENT_KEYDOWN;
			eventMan->pushEvent(evt);
			evt.type = EVENT_KEYUP;
			eventMan->pushEvent(evt);
		}
	} else {
		_keyQueue.clear();
	}
}

// The choice is recorded before the display closes, and show() acts on it once its loop returns.
void VirtualKeyboard::close(bool submit) {
	_submitted = submit;
	_kbdGUI->close();
}

bool VirtualKeyboard::isDisplaying() {
	return _kbdGUI->isDisplaying();
}

VirtualKeyboardSeam *makeVirtualKeyboard() {
	// The constructor copies this pointer and loading a pack dereferences it, so no keyboard is
	// made without it.
	if (!g_system)
		return nullptr;
	return new VirtualKeyboard();
}

} // End of namespace Common
