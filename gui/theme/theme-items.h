// The draw items of the theme engine's queues: a draw data to run, a text to print or a bitmap to copy,
// each over an area of the screen surface; drawing an item marks its area dirty.
#ifndef GUI_THEME_THEME_ITEMS_H
#define GUI_THEME_THEME_ITEMS_H

#include "core/rect.h"
#include "core/str.h"
#include "gui/theme/theme-engine.h"

namespace GUI {

class ThemeItem {
public:
	// The area is clipped to the engine's screen surface.
	ThemeItem(ThemeEngine *engine, const Common::Rect &area);
	virtual ~ThemeItem() {}

	// Draws the item (draw) and/or repairs its background from the back buffer first (restore).
	virtual void drawSelf(bool draw, bool restore) = 0;

	const Common::Rect &area() const { return _area; }
	// The draw data of a draw-data item; kDDNone for the other kinds.
	virtual DrawData drawDataId() const { return kDDNone; }

protected:
	ThemeEngine *_engine; // not owned
	Common::Rect _area;
};

class ThemeItemDrawData : public ThemeItem {
public:
	ThemeItemDrawData(ThemeEngine *engine, const WidgetDrawData *data, DrawData id, const Common::Rect &area,
	                  uint32 dynamic)
	    : ThemeItem(engine, area), _data(data), _id(id), _dynamicData(dynamic) {}

	void drawSelf(bool draw, bool restore) override;
	DrawData drawDataId() const override { return _id; }

private:
	const WidgetDrawData *_data; // not owned
	DrawData _id;
	uint32 _dynamicData; // handed to every step (tab lines, arrow directions)
};

class ThemeItemTextData : public ThemeItem {
public:
	ThemeItemTextData(ThemeEngine *engine, const TextDrawData *data, const TextColorData *color,
	                  const Common::Rect &area, const Common::String &text, Graphics::TextAlign alignH,
	                  ThemeEngine::TextAlignVertical alignV, bool ellipsis, bool restoreBg, int deltaX)
	    : ThemeItem(engine, area), _data(data), _color(color), _text(text), _alignH(alignH), _alignV(alignV),
	      _ellipsis(ellipsis), _restoreBg(restoreBg), _deltax(deltaX) {}

	void drawSelf(bool draw, bool restore) override;

private:
	const TextDrawData *_data;   // not owned
	const TextColorData *_color; // not owned; null: the theme defined no such colour
	Common::String _text;
	Graphics::TextAlign _alignH;
	ThemeEngine::TextAlignVertical _alignV;
	bool _ellipsis;
	bool _restoreBg;
	int _deltax; // horizontal scroll of edit fields
};

class ThemeItemBitmap : public ThemeItem {
public:
	ThemeItemBitmap(ThemeEngine *engine, const Common::Rect &area, const Graphics::Surface *bitmap,
	                bool alpha)
	    : ThemeItem(engine, area), _bitmap(bitmap), _alpha(alpha) {}

	void drawSelf(bool draw, bool restore) override;

private:
	const Graphics::Surface *_bitmap; // not owned
	bool _alpha;                      // leave the key colour out
};

} // End of namespace GUI

#endif
