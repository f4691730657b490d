// The about dialog: its text, its size and the scrolling.
#include "app/launcher/about.h"

#include "core/events.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/version.h"
#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"
#include "host/metaengine.h"
#include "host/plugin-manager.h"

namespace GUI {

namespace {

const int kScrollStepTime = 60; // ms per pixel
const int kScrollPause = 1500;  // ms before the text starts and after it wraps

// Each line begins with its code: alignment C, L or R, then the look 0 (normal), 1 (heading) or 2
// (explanation). An empty string is an empty line.
const char *const kNoticeLines[] = {
    "",
    "C0Copyright (C) The Tavrion project and its contributors",
    "C0The Tavrion project's home page and source repository",
    "",
    "C0Tavrion is the work of its many developers and contributors.",
    "",
};

const char *const kLicenseLines[] = {
    "C0This program is free software; you can redistribute it and/or modify it under the terms of the "
    "licence that comes with its source code.",
    "",
    "C0",
    "C0This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; "
    "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.",
    "",
    "C0You should have received a copy of the licence along with this program.",
    "",
};

// Besides being shown, these lines set the width of the dialog: layout() measures them and takes
// the widest one that fits the screen, so a longer credit can widen the box.
const char *const kCredits[] = {
    "C1Credits",
    "",
    "C1The Tavrion Team",
    "C0The developers of the Tavrion project",
    "C2Design, host program and project management",
    "",
    "C1Engines",
    "C0The engine developers of the Tavrion project",
    "C2Every interpreter of classic adventure games shipped as a plug-in",
    "",
    "C1Launcher and GUI",
    "C0The GUI developers of the Tavrion project",
    "C2Dialogs, widgets and the theme engine",
    "",
    "C1Sound",
    "C0The sound developers of the Tavrion project",
    "C2Mixer, decoders, MIDI and sound-chip emulation, Amiga music players",
    "",
    "C1Video and graphics",
    "C0The graphics developers of the Tavrion project",
    "C2Video and image decoders, fonts and scalers",
    "",
    "C1Ports",
    "C0The porters of the Tavrion project",
    "C2The handheld port and the desktop builds",
    "",
    "C1Translations and documentation",
    "C0The translators and writers of the Tavrion project",
    "",
    "C1Special thanks to",
    "C0Everyone who tested the program and reported problems",
    "C0Everyone who kept the original games and their documentation alive",
    "C0",
    "C0And the players, for whom all of this was written.",
    "",
};

// The text of a line without its code.
Common::String textOf(const char *line) {
	// Both tests are needed before stepping over the code: "" and a lone "C" end before the third
	// character and give an empty text, while "C0" gives one because its third character is the
	// terminator.
	return line[0] && line[1] ? Common::String(line + 2) : Common::String();
}

} // End of anonymous namespace

// The position and size passed to Dialog are replaced by layout() before any text is added.
AboutDialog::AboutDialog()
    : Dialog(10, 20, 300, 174), _scrollPos(0), _scrollTime(0), _lineHeight(0), _willClose(false), _xOff(5),
      _yOff(5) {
	// Has to come before the first addLine(), which wraps to the _w and _xOff computed here.
	layout();

	// These three go into _lines directly and so are not word-wrapped; they must carry their codes
	// themselves.
	_lines.push_back("");
	_lines.push_back(Common::String("C0Tavrion ") + gTavrionVersion);
	_lines.push_back(Common::String("C2(built on ") + gTavrionBuildDate + ")");

	for (const char *line : kNoticeLines)
		addLine(line);

	addLine("C1Features compiled in:");
	// The joined string is a temporary that lives until the end of the statement, so the pointer
	// from c_str() stays valid for the whole call.
	addLine((Common::String("C0") + gTavrionFeatures).c_str());

	addLine("");
	addLine("C1Available engines:");
	const EnginePlugin::List plugins = EngineManager::instance().getPlugins();
	for (uint32 i = 0; i < plugins.size(); ++i) {
		addLine((Common::String("C0") + plugins[i]->getName()).c_str());
		addLine((Common::String("C2") + (*plugins[i])->getRightsNotice()).c_str());
	}

	for (const char *line : kLicenseLines)
		addLine(line);

	addLine("");
	for (const char *line : kCredits)
		addLine(line);
}

// Takes the height from the screen and the width from the credits. With a screen 320 wide, a
// border of 10 and an _xOff of 5, 290 pixels are available; if the widest fitting credit has 250,
// _w becomes 260 and _x 30.
void AboutDialog::layout() {
	const int screenW = g_system->getOverlayWidth(), screenH = g_system->getOverlayHeight();
	GuiManager &gui = GuiManager::instance();
	ThemeEval &eval = *gui.xmlEval();
	_xOff = eval.getVar("Globals.About.XOffset", 5);
	_yOff = eval.getVar("Globals.About.YOffset", 5);
	const int outerBorder = eval.getVar("Globals.About.OuterBorder");

	_h = (uint16)(screenH - 2 * outerBorder);
	_lineHeight = gui.getFontHeight() + 3;

	const int available = screenW - 2 * outerBorder - 2 * _xOff;
	int width = 0;
	for (const char *line : kCredits) {
		// A credit wider than the available space is passed over here and broken into several
		// lines by addLine().
		const int w = gui.getStringWidth(textOf(line));
		if (w > width && w <= available)
			width = w;
	}
	_w = (uint16)(width + 2 * _xOff);
	_x = (int16)((screenW - _w) / 2);
	_y = (int16)((screenH - _h) / 2);
}

void AboutDialog::reflowLayout() {
	Dialog::reflowLayout();
	layout();
}

void AboutDialog::addLine(const char *line) {
	if (!line[0]) {
		_lines.push_back("");
		return;
	}
	// A line of one character has no second code character to copy, hence the shorter length.
	const Common::String code(line, line[1] ? 2 : 1);
	Common::Array<Common::String> pieces;
	GuiManager::instance().getFont().wordWrapText(textOf(line), _w - 2 * _xOff, pieces);
	// Every piece repeats the code because drawDialog() styles each entry on its own: a "C2" text
	// wrapped into three pieces becomes three "C2" entries.
	for (uint32 i = 0; i < pieces.size(); ++i)
		_lines.push_back(code + pieces[i]);
}

void AboutDialog::open() {
	// Lies 1500 ms ahead, so handleTickle() computes no positive step count until the pause is
	// over.
	_scrollTime = (int)getMillis() + kScrollPause;
	_scrollPos = 0;
	_willClose = false;
	Dialog::open();
}

void AboutDialog::drawDialog() {
	Dialog::drawDialog();

	ThemeEngine *theme = GuiManager::instance().theme();
	const int fontHeight = GuiManager::instance().getFontHeight();
	const uint32 pos = (uint32)_scrollPos, lh = (uint32)_lineHeight;
	uint32 end = (pos + _h) / lh + 1;
	if (end > _lines.size())
		end = _lines.size();
	int y = _y + _yOff - (int)(pos % lh);

	for (uint32 line = pos / lh; line < end; ++line, y += _lineHeight) {
		const Common::String &str = _lines[line];
		// An empty line draws nothing, but the loop still advances y, which makes the gap.
		if (str.size() < 2)
			continue;

		Graphics::TextAlign align;
		switch (str[0]) {
			case 'C':
				align = Graphics::kHAlignCentre;
				break;
			case 'L':
				align = Graphics::kHAlignLeft;
				break;
			case 'R':
				align = Graphics::kHAlignRight;
				break;
			default:
				error("Unknown scroller opcode '%c'", str[0]);
		}
		// The looks borrow the theme's widget states: headings use the hover state and
		// explanations the disabled one.
		ThemeEngine::State state = ThemeEngine::kDrawEnabled;
		switch (str[1]) {
			case '0':
				break;
			case '1':
				state = ThemeEngine::kDrawHover;
				break;
			case '2':
				state = ThemeEngine::kDrawDisabled;
				break;
			case '3':
			case '4':
				warning("Need state for color %c", str[1]);
				break;
			default:
				error("Unknown color type '%c'", str[1]);
		}

		const char *text = str.c_str() + 2;
		// Leading blanks would push a centred text off the middle.
		if (str[0] == 'C')
			while (*text == ' ')
				text++;
		// Only lines lying wholly inside the dialog are drawn, so text never spills over its top
		// or bottom edge while scrolling.
		if (*text && _y < y && y + fontHeight < _y + _h)
			theme->drawText(Common::Rect(_x + _xOff, y, _x + _w - _xOff, y + fontHeight), text, state, align,
			                ThemeEngine::kInversionNone, 0, false, ThemeEngine::kFontStyleDefault,
			                ThemeEngine::kFontColorNormal);
	}
}

void AboutDialog::handleTickle() {
	const int now = (int)getMillis();
	// Steps follow the elapsed time, not the number of ticks: 130 ms give 2 pixels. The result is
	// below 1 while _scrollTime lies in the future, which is how the pauses work.
	int steps = (now - _scrollTime) / kScrollStepTime;
	if (steps < 1)
		return;

	const int mods = g_system->getEventManager()->getModifierState();
	if (mods & Common::KBD_SHIFT)
		steps *= 4;
	// Applied after Shift, so both keys together run backwards at four times the speed.
	if (mods & Common::KBD_ALT)
		steps = -steps;

	_scrollPos += steps;
	_scrollTime = now;
	// Running backwards stops at the top. Passing the end, 1500 for 100 lines of 15 pixels, jumps
	// back to the top and moves _scrollTime ahead for another pause.
	if (_scrollPos < 0) {
		_scrollPos = 0;
	} else if (_scrollPos > (int)_lines.size() * _lineHeight) {
		_scrollPos = 0;
		_scrollTime += kScrollPause;
	}
	drawDialog();
}

void AboutDialog::handleMouseUp(int x, int y, int button, int clickCount) {
	(void)x, (void)y, (void)button, (void)clickCount;
	close();
}

void AboutDialog::handleKeyDown(Common::KeyState state) {
	// The dialog closes on release, and only if the press arrived here too; the release of a key
	// pressed before the dialog opened does not count, since open() clears the flag.
	if (state.ascii)
		_willClose = true;
}

void AboutDialog::handleKeyUp(Common::KeyState state) {
	if (state.ascii && _willClose)
		close();
}

} // End of namespace GUI
