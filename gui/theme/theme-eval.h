// The theme's layout database: integer layout variables and one computed layout tree per dialog. The
// theme parser fills it while a theme loads; dialogs and widgets then ask it for variables and for the
// rectangles and text alignments of named widgets.
#ifndef GUI_THEME_THEME_EVAL_H
#define GUI_THEME_THEME_EVAL_H

#include "core/hashmap.h"
#include "core/stack.h"
#include "core/str.h"
#include "core/types.h"
#include "graphics/font.h"
#include "gui/theme/theme-layout.h"

namespace GUI {

class ThemeEval {
public:
	// Holds only the built-in variables.
	ThemeEval();
	~ThemeEval();

	ThemeEval(const ThemeEval &) = delete;
	ThemeEval &operator=(const ThemeEval &) = delete;

	// Variables: a theme variable first, then a built-in one. A missing name is fatal ("CRITICAL:
	// Missing variable").
	int getVar(const Common::String &name) const;
	// The same, with a default for a missing name.
	int getVar(const Common::String &name, int defaultValue) const;
	bool hasVar(const Common::String &name) const;
	// Creates or overwrites a theme variable; it shadows a built-in one of the same name.
	void setVar(const Common::String &name, int value) { _vars.setVal(name, value); }

	// Building, in document order. The dialog's name is the full key "Dialog.<name>"; overlays is
	// "screen", "screen_center" or the name of a dialog or widget laid out earlier. An overlays name
	// that names nothing known is fatal.
	void addDialog(const Common::String &name, const Common::String &overlays, bool enabled, int inset);
	// The checking form: false, with the fatal message in failure and nothing added, where addDialog
	// would end the process; for tools that must survive broken themes.
	bool addDialog(const Common::String &name, const Common::String &overlays, bool enabled, int inset,
	               Common::String &failure);
	// A stack under the open node; spacing -1 takes "Globals.Layout.Spacing" (4 when unset).
	void addLayout(ThemeLayout::LayoutType type, int spacing, bool centered);
	// A widget place under the open node; width or height -1 is unset. The sizes and alignment set for
	// the type ("Globals.<type>.Width", ...) take precedence.
	void addWidget(const Common::String &name, int width, int height, const Common::String &type,
	               bool enabled, Graphics::TextAlign align);
	// A space under the open node; -1 makes it a filler.
	void addSpace(int size);
	// The margins of the open node.
	void addPadding(int16 left, int16 right, int16 top, int16 bottom);
	// Copies the tree of the dialog with that full key into the open node; false when there is no such
	// dialog, or when the copy would grow the dialog being built past kMaxDialogNodes nodes.
	bool addImportedLayout(const Common::String &name);
	void closeLayout();
	// Ends the dialog and computes its tree.
	void closeDialog();
	// Drops every theme variable and dialog; the built-in variables stay.
	void reset();

	// Queries, by "Dialog.<dialog>[.<widget>]" or "<dialog>[.<widget>]": the dialog's rectangle in
	// overlay coordinates, or the widget's relative to the dialog; false for an unknown name.
	bool getWidgetData(const Common::String &name, int16 &x, int16 &y, uint16 &w, uint16 &h);
	// The widget's text alignment; none for an unknown name or for a dialog.
	Graphics::TextAlign getWidgetTextHAlign(const Common::String &name);

	// The number of layouts open (the dialog's root included).
	uint openLayoutCount() const { return _openLayouts.size(); }

	// The most nodes one dialog's tree may reach through imports: dialogs importing each other
	// repeatedly would otherwise grow without bound.
	static const uint kMaxDialogNodes = 16384;

private:
	typedef Common::HashMap<Common::String, int> VariablesMap;
	typedef Common::HashMap<Common::String, ThemeLayout *> LayoutsMap;

	void buildBuiltinVars();
	// The theme variable of the name, else the built-in one; null for neither.
	const int *findVar(const Common::String &name) const;
	// Splits a look-up name into the dialog's root and the widget's name; null for an unknown dialog.
	ThemeLayout *findDialog(const Common::String &name, Common::String &widget);

	VariablesMap _vars;
	VariablesMap _builtinVars;
	LayoutsMap _dialogLayouts;                 // owned roots
	Common::Stack<ThemeLayout *> _openLayouts; // not owned
	Common::String _currentDialog;
};

} // End of namespace GUI

#endif
