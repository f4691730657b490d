/*
 * Builds one layout tree per dialog from calls made in document order, then answers look-ups of
 * variables, rectangles and alignments. addDialog makes a root and opens it; addLayout, addWidget,
 * addSpace and addImportedLayout attach nodes to the top of _openLayouts, and closeLayout steps
 * back out. closeDialog computes the tree, so positions are meaningful only after it. The dialog
 * map owns the roots, the roots own the nodes below them, and the stack merely points into them.
 * With no layout open, the calls that attach nodes add nothing.
 */
#include "gui/theme/theme-eval.h"

#include "core/system.h"
#include "core/textconsole.h"
#include "core/tokenizer.h"

namespace GUI {

ThemeEval::ThemeEval() {
	buildBuiltinVars();
}

ThemeEval::~ThemeEval() {
	reset();
}

// These live in a map of their own, so reset() can clear the theme's variables without losing
// them.
void ThemeEval::buildBuiltinVars() {
	_builtinVars.setVal("kThumbnailWidth", 160);
	_builtinVars.setVal("kThumbnailHeight", 100);
	_builtinVars.setVal("kThumbnailHeight2", 120);
}

// Returns a pointer into the map, so that a stored 0 or -1 differs from a missing name. The
// callers read it at once and do not keep it.
const int *ThemeEval::findVar(const Common::String &name) const {
	VariablesMap::const_iterator var = _vars.find(name);
	if (var != _vars.end())
		return &var->_value;
	var = _builtinVars.find(name);
	return var != _builtinVars.end() ? &var->_value : nullptr;
}

int ThemeEval::getVar(const Common::String &name) const {
	const int *value = findVar(name);
	if (!value)
		error("CRITICAL: Missing variable: '%s'", name.c_str());
	return *value;
}

int ThemeEval::getVar(const Common::String &name, int defaultValue) const {
	const int *value = findVar(name);
	return value ? *value : defaultValue;
}

bool ThemeEval::hasVar(const Common::String &name) const {
	return findVar(name) != nullptr;
}

void ThemeEval::addDialog(const Common::String &name, const Common::String &overlays, bool enabled,
                          int inset) {
	Common::String failure;
	if (!addDialog(name, overlays, enabled, inset, failure))
		error("%s", failure.c_str());
}

bool ThemeEval::addDialog(const Common::String &name, const Common::String &overlays, bool enabled, int inset,
                          Common::String &failure) {
	// Everything is kept in 16 bits, the inset too, so no theme value can overflow the arithmetic.
	const int in = (int16)inset;
	int16 x, y;
	uint16 w, h;
	if (overlays == "screen") {
		// An inset of 8 on a 320x200 overlay gives x = y = 8, w = 304 and h = 184.
		x = y = (int16)in;
		w = (uint16)(g_system->getOverlayWidth() - 2 * in);
		h = (uint16)(g_system->getOverlayHeight() - 2 * in);
	} else if (overlays == "screen_center") {
		// -1 marks position and size as unset: the root takes its size from its content and is
		// then centred. The inset plays no part here.
		x = y = -1;
		w = h = (uint16)-1;
	} else if (getWidgetData(overlays, x, y, w, h)) {
		x = (int16)(x + in);
		y = (int16)(y + in);
		w = (uint16)(w - 2 * in);
		h = (uint16)(h - 2 * in);
	} else {
		failure = Common::String::printf("Error when loading dialog position for '%s'", overlays.c_str());
		return false;
	}

	ThemeLayout *root = new ThemeLayoutMain(x, y, (int16)w, (int16)h);
	// The overlays name is resolved before this point, so a dialog may be placed over its own
	// earlier definition. The map holds plain pointers, so the old tree has to be deleted before
	// its entry is overwritten.
	LayoutsMap::iterator old = _dialogLayouts.find(name);
	if (old != _dialogLayouts.end())
		delete old->_value;
	_dialogLayouts.setVal(name, root);

	root->setPadding((int8)getVar("Globals.Padding.Left", 0), (int8)getVar("Globals.Padding.Right", 0),
	                 (int8)getVar("Globals.Padding.Top", 0), (int8)getVar("Globals.Padding.Bottom", 0));

	// A dialog always starts at its root, also after a document that broke off inside another one.
	_openLayouts.clear();
	_openLayouts.push(root);
	_currentDialog = name;
	setVar(name + ".Enabled", enabled ? 1 : 0);
	return true;
}

void ThemeEval::addLayout(ThemeLayout::LayoutType type, int spacing, bool centered) {
	if (_openLayouts.empty())
		return;
	if (spacing == -1)
		spacing = getVar("Globals.Layout.Spacing", 4);

	ThemeLayout *parent = _openLayouts.top();
	ThemeLayout *layout = new ThemeLayoutStacked(parent, type, spacing, centered);
	layout->setPadding((int8)getVar("Globals.Padding.Left", 0), (int8)getVar("Globals.Padding.Right", 0),
	                   (int8)getVar("Globals.Padding.Top", 0), (int8)getVar("Globals.Padding.Bottom", 0));
	parent->addChild(layout);
	// The new stack becomes the open node, so what follows goes into it until closeLayout.
	_openLayouts.push(layout);
}

void ThemeEval::addWidget(const Common::String &name, int width, int height, const Common::String &type,
                          bool enabled, Graphics::TextAlign align) {
	if (_openLayouts.empty())
		return;

	// -1 and kHAlignNone mean the type sets nothing and the caller's value stands. With a width of
	// 50 and a type width of 108, the widget becomes 108 wide.
	int typeW = -1, typeH = -1, typeAlign = Graphics::kHAlignNone;
	if (!type.empty()) {
		typeW = getVar("Globals." + type + ".Width", -1);
		typeH = getVar("Globals." + type + ".Height", -1);
		typeAlign = getVar("Globals." + type + ".Align", Graphics::kHAlignNone);
	}

	ThemeLayout *parent = _openLayouts.top();
	ThemeLayout *widget = new ThemeLayoutWidget(
	    parent, name, (int16)(typeW == -1 ? width : typeW), (int16)(typeH == -1 ? height : typeH),
	    typeAlign == Graphics::kHAlignNone ? align : (Graphics::TextAlign)typeAlign);
	parent->addChild(widget);
	// _currentDialog already carries the "Dialog." prefix, so the key reads
	// "Dialog.<dialog>.<widget>.Enabled".
	setVar(_currentDialog + "." + name + ".Enabled", enabled ? 1 : 0);
}

void ThemeEval::addSpace(int size) {
	if (_openLayouts.empty())
		return;
	ThemeLayout *parent = _openLayouts.top();
	parent->addChild(new ThemeLayoutSpacing(parent, (int16)size));
}

void ThemeEval::addPadding(int16 left, int16 right, int16 top, int16 bottom) {
	if (_openLayouts.empty())
		return;
	// Replaces the margins the node received from the "Globals.Padding" variables when it was
	// made.
	_openLayouts.top()->setPadding((int8)left, (int8)right, (int8)top, (int8)bottom);
}

bool ThemeEval::addImportedLayout(const Common::String &name) {
	LayoutsMap::iterator other = _dialogLayouts.find(name);
	if (other == _dialogLayouts.end() || _openLayouts.empty())
		return false;
	// Checked before copying, so a refused import leaves the tree as it was. _openLayouts[0] is
	// the root of the dialog being built; for a dialog importing itself both counts cover the same
	// tree.
	if (other->_value->countNodes() + _openLayouts[0]->countNodes() > kMaxDialogNodes)
		return false;
	_openLayouts.top()->importLayout(other->_value);
	return true;
}

void ThemeEval::closeLayout() {
	if (!_openLayouts.empty())
		_openLayouts.pop();
}

void ThemeEval::closeDialog() {
	// The node popped here is the one computed, so each addLayout must have been matched by a
	// closeLayout to leave the root on top.
	if (!_openLayouts.empty())
		_openLayouts.pop()->reflowLayout();
	_currentDialog.clear();
}

void ThemeEval::reset() {
	_vars.clear();
	_currentDialog.clear();
	_openLayouts.clear();
	for (LayoutsMap::iterator i = _dialogLayouts.begin(); i != _dialogLayouts.end(); ++i)
		delete i->_value;
	_dialogLayouts.clear();
}

ThemeLayout *ThemeEval::findDialog(const Common::String &name, Common::String &widget) {
	// "Dialog.Launcher.Start" and "Launcher.Start" both give the dialog key "Dialog.Launcher" and
	// the widget "Start". With "Launcher" alone the widget is empty, which the root takes to mean
	// itself.
	Common::StringTokenizer tokens(name, ".");
	if (name.hasPrefix("Dialog."))
		tokens.nextToken();
	const Common::String dialog = "Dialog." + tokens.nextToken();
	widget = tokens.nextToken();

	LayoutsMap::iterator root = _dialogLayouts.find(dialog);
	return root != _dialogLayouts.end() ? root->_value : nullptr;
}

bool ThemeEval::getWidgetData(const Common::String &name, int16 &x, int16 &y, uint16 &w, uint16 &h) {
	Common::String widget;
	ThemeLayout *root = findDialog(name, widget);
	return root && root->getWidgetData(widget, x, y, w, h);
}

Graphics::TextAlign ThemeEval::getWidgetTextHAlign(const Common::String &name) {
	Common::String widget;
	ThemeLayout *root = findDialog(name, widget);
	return root ? root->getWidgetTextHAlign(widget) : Graphics::kHAlignNone;
}

} // End of namespace GUI
