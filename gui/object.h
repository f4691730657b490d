// The base of every dialog and widget: a rectangle laid out by name from the theme, the head of a chain
// of child widgets, and the four-character commands by which widgets talk to their dialogs.
#ifndef GUI_OBJECT_H
#define GUI_OBJECT_H

#include "core/str.h"
#include "core/types.h"

namespace GUI {

class Widget;
class CommandSender;

// A command code of four characters, the first one in the highest byte.
constexpr uint32 makeCommand(char a, char b, char c, char d) {
	return ((uint32)(byte)a << 24) | ((uint32)(byte)b << 16) | ((uint32)(byte)c << 8) | (uint32)(byte)d;
}

enum : uint32 {
	kCloseCommand = makeCommand('c', 'l', 'o', 's'),
	kOkCommand = makeCommand('O', 'K', ' ', ' '),
	kCancelCommand = makeCommand('C', 'N', 'C', 'L')
};

class CommandReceiver {
public:
	virtual ~CommandReceiver() {}
	// Acts on a command sent by sender; the default ignores it.
	virtual void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
		(void)sender;
		(void)cmd;
		(void)data;
	}
};

class CommandSender {
public:
	explicit CommandSender(CommandReceiver *target) : _target(target) {}
	virtual ~CommandSender() {}

	void setTarget(CommandReceiver *target) { _target = target; }
	CommandReceiver *getTarget() const { return _target; }
	// Delivers the command to the target; nothing for command 0 or without a target.
	virtual void sendCommand(uint32 cmd, uint32 data) {
		if (_target && cmd)
			_target->handleCommand(this, cmd, data);
	}

protected:
	CommandReceiver *_target;
};

class GuiObject : public CommandReceiver {
	friend class Widget;

public:
	GuiObject(int x, int y, int w, int h)
	    : _x((int16)x), _y((int16)y), _w((uint16)w), _h((uint16)h), _firstWidget(nullptr) {}
	// Laid out at once from the theme entry of the name (fatal when there is none).
	explicit GuiObject(const Common::String &name);
	// Deletes the chain of children.
	~GuiObject() override;

	GuiObject(const GuiObject &) = delete;
	GuiObject &operator=(const GuiObject &) = delete;

	virtual int16 getAbsX() const { return _x; }
	virtual int16 getAbsY() const { return _y; }
	virtual int16 getChildX() const { return getAbsX(); }
	virtual int16 getChildY() const { return getAbsY(); }
	virtual uint16 getWidth() const { return _w; }
	virtual uint16 getHeight() const { return _h; }

	virtual bool isVisible() const = 0;
	virtual void draw() = 0;
	// Takes the rectangle from the theme entry of the name; nothing for an unnamed object. A missing
	// entry or one outside the overlay is fatal.
	virtual void reflowLayout();
	virtual void releaseFocus() = 0;

	const Common::String &getName() const { return _name; }
	Widget *firstWidget() const { return _firstWidget; }
	int16 x() const { return _x; }
	int16 y() const { return _y; }

	// The system's clock in milliseconds.
	static uint32 getMillis();

protected:
	int16 _x, _y;
	uint16 _w, _h;
	Common::String _name;
	Widget *_firstWidget; // owned, newest first
};

} // End of namespace GUI

#endif
