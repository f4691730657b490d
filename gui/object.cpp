// Layout by name, the object's clock and the ownership of the child chain.
#include "gui/object.h"

#include "core/system.h"
#include "core/textconsole.h"
#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"

namespace GUI {

namespace {

// Ends the program when a widget's span [pos, pos + size) along one axis leaves the overlay's
// [0, limit); posName and sizeName name the axis in the message.
void checkInOverlay(const Common::String &name, char posName, char sizeName, int pos, int size, int limit) {
	if (pos < 0)
		error("Widget <%s> has %c < 0 (%d)", name.c_str(), posName, pos);
	if (pos >= limit)
		error("Widget <%s> has %c > %d (%d)", name.c_str(), posName, limit, pos);
	if (pos + size > limit)
		error("Widget <%s> has %c + %c > %d (%d)", name.c_str(), posName, sizeName, limit, pos + size);
}

} // End of anonymous namespace

GuiObject::GuiObject(const Common::String &name)
    : _x(0), _y(0), _w(0), _h(0), _name(name), _firstWidget(nullptr) {
	GuiObject::reflowLayout();
}

GuiObject::~GuiObject() {
	delete _firstWidget;
	_firstWidget = nullptr;
}

uint32 GuiObject::getMillis() {
	return g_system->getMillis();
}

void GuiObject::reflowLayout() {
	if (_name.empty())
		return;

	GuiManager &gui = GuiManager::instance();
	if (!gui.xmlEval()->getWidgetData(_name, _x, _y, _w, _h))
		error("Could not load widget position for '%s'", _name.c_str());

	checkInOverlay(_name, 'x', 'w', _x, _w, gui.getWidth());
	checkInOverlay(_name, 'y', 'h', _y, _h, gui.getHeight());
}

} // End of namespace GUI
