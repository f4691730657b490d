// Layout by name, the object's clock and the ownership of the child chain.
#include "gui/object.h"

#include "core/system.h"
#include "core/textconsole.h"
#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"

namespace GUI {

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

	const int w = gui.getWidth(), h = gui.getHeight();
	if (_x < 0)
		error("Widget <%s> has x < 0 (%d)", _name.c_str(), _x);
	if (_x >= w)
		error("Widget <%s> has x > %d (%d)", _name.c_str(), w, _x);
	if (_x + _w > w)
		error("Widget <%s> has x + w > %d (%d)", _name.c_str(), w, _x + _w);
	if (_y < 0)
		error("Widget <%s> has y < 0 (%d)", _name.c_str(), _y);
	if (_y >= h)
		error("Widget <%s> has y > %d (%d)", _name.c_str(), h, _y);
	if (_y + _h > h)
		error("Widget <%s> has y + h > %d (%d)", _name.c_str(), h, _y + _h);
}

} // End of namespace GUI
