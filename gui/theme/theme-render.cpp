// The theme engine's draw queue and screen update, and the drawing operations widgets call: each picks
// the draw data of the widget's kind and state, computes the rectangles of its parts and queues them.
#include "core/system.h"
#include "gui/theme/theme-engine.h"
#include "gui/theme/theme-items.h"

namespace GUI {

// Draw items --------------------------------------------------------------------------------------------

ThemeItem::ThemeItem(ThemeEngine *engine, const Common::Rect &area) : _engine(engine), _area(area) {
	// The area is cut down to the screen here, once, so the parts of a half-visible widget are
	// laid out inside its visible piece rather than its full rectangle.
	const Graphics::Surface &screen = engine->screenSurface();
	_area.clip((int16)screen.width, (int16)screen.height);
}

// The two flags are independent. With draw false and restore true, nothing is painted, but the
// back buffer's pixels are put back and marked dirty, which is how queueDD handles buffered kinds
// outside buffering.
void ThemeItemDrawData::drawSelf(bool draw, bool restore) {
	Common::Rect extended = _area;
	// Shadows and bevels reach past the widget's own rectangle, so restoring and dirtying use a
	// larger one. With a background offset of 3 it grows by 4 on each side. It may leave the
	// screen again, which is why restoreBackground and addDirtyRect both clip.
	extended.grow((int16)(_data->_backgroundOffset + 1));
	if (restore)
		_engine->restoreBackground(extended);
	if (draw) {
		Graphics::VectorRenderer *renderer = _engine->renderer();
		for (Common::List<Graphics::DrawStep>::const_iterator step = _data->_steps.begin();
		     step != _data->_steps.end(); ++step)
			renderer->drawStep(_area, *step, _dynamicData);
	}
	// This runs whatever the flags were, because a plain restore changes the surface too and has
	// to reach the overlay.
	_engine->addDirtyRect(extended);
}

// Background is restored if either the item or the caller asks for it. The callers here pass
// restore as false, so the choice made in queueDDText, stored in _restoreBg, is what decides.
void ThemeItemTextData::drawSelf(bool draw, bool restore) {
	if (_restoreBg || restore)
		_engine->restoreBackground(_area);
	// A colour the theme never defined draws no text.
	if (draw && _color) {
		Graphics::VectorRenderer *renderer = _engine->renderer();
		renderer->setFgColor((uint8)_color->r, (uint8)_color->g, (uint8)_color->b);
		renderer->drawString(_data->_fontPtr, _text, _area, _alignH, _alignV, _deltax, _ellipsis);
	}
	_engine->addDirtyRect(_area);
}

void ThemeItemBitmap::drawSelf(bool draw, bool restore) {
	if (restore)
		_engine->restoreBackground(_area);
	if (draw) {
		// The alpha flag picks the blending blit; without it the bitmap is copied as an opaque
		// block.
		if (_alpha)
			_engine->renderer()->blitAlphaBitmap(_bitmap, _area);
		else
			_engine->renderer()->blitSubSurface(_bitmap, _area);
	}
	_engine->addDirtyRect(_area);
}

// The queue -------------------------------------------------------------------------------------------

void WidgetDrawData::calcBackgroundOffset() {
	// The result is the largest reach of one step, not a sum: a shadow of 3 and a bevel of 2 give
	// 3. Shadows count only on steps sized automatically in at least one direction, bevels only on
	// steps drawn by the square bevel callback. Call this again after changing _steps, or drawSelf
	// restores and dirties too small a border.
	int maxOffset = 0;
	for (Common::List<Graphics::DrawStep>::const_iterator step = _steps.begin(); step != _steps.end();
	     ++step) {
		if ((step->autoWidth || step->autoHeight) && step->shadow > maxOffset)
			maxOffset = step->shadow;
		if (step->callback == &Graphics::VectorRenderer::drawCallback_BEVELSQ && step->bevel > maxOffset)
			maxOffset = step->bevel;
	}
	_backgroundOffset = (int16)maxOffset;
}

// Takes what is on the screen as the background of the dialog about to open. Buffering is switched
// on before the renderer check, so the flag is set even when there is no renderer yet.
void ThemeEngine::openDialog(bool enableBuffering, ShadingStyle shading) {
	if (enableBuffering)
		_buffering = true;
	if (!_renderer)
		return;
	// Shading has to come before the copy below. The back buffer then holds the shaded picture,
	// and later calls to restoreBackground bring back shaded pixels instead of bright ones.
	if (shading != kShadingNone) {
		_renderer->applyScreenShading(shading);
		addDirtyRect(Common::Rect(0, 0, (int16)_screen.width, (int16)_screen.height));
	}
	// The byte count comes from _screen alone, so both surfaces must share the same pitch and
	// height.
	if (_screen.pixels && _backBuffer.pixels)
		memcpy(_backBuffer.pixels, _screen.pixels, (size_t)_screen.pitch * _screen.height);
	_renderer->setSurface(&_screen);
}

// Returns null for a kind the theme has no data for. Otherwise the caller owns the item and must
// either queue it or delete it.
ThemeItem *ThemeEngine::makeDrawDataItem(DrawData type, const Common::Rect &r, uint32 dynamic) {
	const WidgetDrawData *data = getDrawData(type);
	if (!data)
		return nullptr;
	return new ThemeItemDrawData(this, data, type, r, dynamic);
}

// Routes one item by its kind. While buffering, buffered kinds go to the back buffer's queue and
// the others to the screen queue. Otherwise the item is drawn at once and deleted. The restore
// argument has an effect only in that immediate case.
void ThemeEngine::queueDD(DrawData type, const Common::Rect &r, uint32 dynamic, bool restore) {
	ThemeItem *item = makeDrawDataItem(type, r, dynamic);
	if (!item)
		return;
	const bool buffered = _drawData[type]->_buffered;

	if (_buffering) {
		if (buffered) {
			_bufferQueue.push_back(item);
		} else {
			// The parent is queued first so that it lies beneath this item. The call recurses, so
			// a chain of parents is queued from the outermost inwards, and a parent that is itself
			// buffered lands in the other queue. A kind listed as its own parent would recurse
			// forever without the second test.
			const DrawData parent = kDrawDataDefaults[type].parent;
			if (parent != kDDNone && parent != type)
				queueDD(parent, r, 0, false);
			_screenQueue.push_back(item);
		}
	} else {
		// A buffered kind already has its picture in the back buffer, so restoring that area
		// brings it back and no drawing step is run.
		item->drawSelf(!buffered, restore || buffered);
		delete item;
	}
}

// Text goes to the screen queue whatever widget it belongs to, so it is painted after the back
// buffer has been copied and never becomes part of the background that restoreBackground brings
// back. A missing font drops the text here; a missing colour is left to drawSelf.
void ThemeEngine::queueDDText(TextData type, TextColor color, const Common::Rect &r,
                              const Common::String &text, bool restoreBg, bool elipsis,
                              Graphics::TextAlign alignH, TextAlignVertical alignV, int deltax) {
	const TextDrawData *data = getTextDrawData(type);
	if (!data || !data->_fontPtr)
		return;
	ThemeItem *item = new ThemeItemTextData(this, data, getTextColorData(color), r, text, alignH, alignV,
	                                        elipsis, restoreBg, deltax);
	if (_buffering) {
		_screenQueue.push_back(item);
	} else {
		item->drawSelf(true, false);
		delete item;
	}
}

// While buffering, bitmaps join the back buffer's queue and so become background. They end up
// below everything in the screen queue, even items queued earlier.
void ThemeEngine::queueBitmap(const Graphics::Surface *bitmap, const Common::Rect &r, bool alpha) {
	ThemeItem *item = new ThemeItemBitmap(this, r, bitmap, alpha);
	if (_buffering) {
		_bufferQueue.push_back(item);
	} else {
		item->drawSelf(true, false);
		delete item;
	}
}

// Throws away pending items without drawing them. The queues own their items, so clearing the list
// alone would leak them.
void ThemeEngine::clearQueue(Common::List<ThemeItem *> &queue) {
	for (Common::List<ThemeItem *>::iterator i = queue.begin(); i != queue.end(); ++i)
		delete *i;
	queue.clear();
}

// Appends to out without emptying it first, and leaves the queue as it was. Items appear in
// drawing order.
void ThemeEngine::listQueue(bool bufferQueue, Common::Array<QueuedItem> &out) const {
	const Common::List<ThemeItem *> &queue = bufferQueue ? _bufferQueue : _screenQueue;
	for (Common::List<ThemeItem *>::const_iterator i = queue.begin(); i != queue.end(); ++i) {
		QueuedItem item = {(*i)->drawDataId(), (*i)->area()};
		out.push_back(item);
	}
}

// Flushes in three stages: buffered items into the back buffer, the back buffer onto the screen
// surface, then the screen items on top. Only after that do the dirty rectangles go to the
// overlay. Swapping the first two item loops would let the full copy wipe out text and other
// screen items.
void ThemeEngine::updateScreen() {
	if (!_renderer)
		return;
	if (!_bufferQueue.empty()) {
		// Items draw to whatever surface the renderer has active. It must be set back to _screen
		// before the next loop and before any direct drawing that follows this call.
		_renderer->setSurface(&_backBuffer);
		for (Common::List<ThemeItem *>::iterator i = _bufferQueue.begin(); i != _bufferQueue.end(); ++i) {
			(*i)->drawSelf(true, false);
			// The list holds dangling pointers from here until the clear below, so nothing in
			// between may walk the queue.
			delete *i;
		}
		_renderer->setSurface(&_screen);
		// The whole surface is copied, so anything drawn straight onto _screen since the last copy
		// is lost unless it is also in the back buffer. The dirty list still limits what reaches
		// the overlay.
		if (_screen.pixels && _backBuffer.pixels)
			memcpy(_screen.pixels, _backBuffer.pixels, (size_t)_screen.pitch * _screen.height);
		_bufferQueue.clear();
	}

	if (!_screenQueue.empty()) {
		// Shadows are off for this queue only. They must be enabled again afterwards, or the next
		// round of buffered items would be drawn without them.
		_renderer->disableShadows();
		for (Common::List<ThemeItem *>::iterator i = _screenQueue.begin(); i != _screenQueue.end(); ++i) {
			(*i)->drawSelf(true, false);
			delete *i;
		}
		_renderer->enableShadows();
		_screenQueue.clear();
	}

	renderDirtyScreen();
}

// Sends each collected rectangle to the overlay and empties the list, so a second call with no
// drawing in between does nothing.
void ThemeEngine::renderDirtyScreen() {
	if (_dirtyRects.empty())
		return;
	for (Common::List<Common::Rect>::const_iterator i = _dirtyRects.begin(); i != _dirtyRects.end(); ++i)
		_renderer->copyFrame(_system, *i);
	_dirtyRects.clear();
}

// Keeps the list free of rectangles that lie inside another. If it holds (0,0)-(10,10), adding
// (0,0)-(20,20) replaces that entry, while adding (5,5)-(15,15) keeps both, since partial overlaps
// are not merged.
void ThemeEngine::addDirtyRect(Common::Rect r) {
	r.clip((int16)_screen.width, (int16)_screen.height);
	if (r.isEmpty())
		return;
	Common::List<Common::Rect>::iterator i = _dirtyRects.begin();
	while (i != _dirtyRects.end()) {
		// No entry can have been erased before this return: an entry inside r would also be inside
		// this one, which the list does not allow.
		if (i->contains(r))
			return;
		// erase returns the following element, so the iterator must not be advanced as well in
		// this branch.
		if (r.contains(*i))
			i = _dirtyRects.erase(i);
		else
			++i;
	}
	_dirtyRects.push_back(r);
}

// Copies from the back buffer to the renderer's active surface. It does not mark the area dirty;
// callers have to do that themselves, as drawCaret and drawChar do.
void ThemeEngine::restoreBackground(Common::Rect r) {
	r.clip((int16)_screen.width, (int16)_screen.height);
	if (_renderer)
		_renderer->blitSurface(&_backBuffer, r);
}

void ThemeEngine::clearAll() {
	if (!_initialised)
		return;
	// The overlay is cleared first and then read back, so _screen ends up matching what is
	// displayed.
	_system->clearOverlay();
	_system->grabOverlay((uint16 *)_screen.pixels, _screen.width);
}

// The drawing operations ------------------------------------------------------------------------------

void ThemeEngine::drawDialogBackground(const Common::Rect &r, DialogBackground type, State state) {
	(void)state;
	if (!ready())
		return;
	switch (type) {
		case kDialogBgMainMenu:
			queueDD(kDDMainDialogBackground, r);
			break;
		case kDialogBgSpecial:
			queueDD(kDDSpecialColorBackground, r);
			break;
		case kDialogBgPlain:
			queueDD(kDDPlainColorBackground, r);
			break;
		case kDialogBgDefault:
			queueDD(kDDDefaultBackground, r);
			break;
		default:
			// An unlisted type draws nothing, whereas drawWidgetBackground falls back to a
			// default.
			break;
	}
}

void ThemeEngine::drawWidgetBackground(const Common::Rect &r, uint32 hints, WidgetBackground background,
                                       State state) {
	(void)hints;
	(void)state;
	if (!ready())
		return;
	switch (background) {
		case kFrameSmall:
			queueDD(kDDWidgetBackgroundSmall, r);
			break;
		case kFrameTextEdit:
			queueDD(kDDWidgetBackgroundEditText, r);
			break;
		case kFrameSlider:
			queueDD(kDDWidgetBackgroundSlider, r);
			break;
		default:
			// Takes every other frame kind, including the kFrameBorder that bordered widgets and
			// containers ask for.
			queueDD(kDDWidgetBackgroundDefault, r);
			break;
	}
}

// Any state other than disabled or hover gets the idle look. Callers may pass their widget flags
// as hints, and only the restore bit is read.
void ThemeEngine::drawButton(const Common::Rect &r, const Common::String &str, State state, uint32 hints) {
	if (!ready())
		return;
	DrawData dd = kDDButtonIdle;
	if (state == kDrawDisabled)
		dd = kDDButtonDisabled;
	else if (state == kDrawHover)
		dd = kDDButtonHover;
	queueDD(dd, r, 0, (hints & kHintRestoreBackground) != 0);
	// The label passes false for restoring: the button has just been placed underneath it, and
	// bringing back the background would erase that.
	const WidgetDrawData *data = getDrawData(dd);
	if (data)
		queueDDText(data->_textDataId, data->_textColorId, r, str, false, true, data->_textAlignH,
		            data->_textAlignV);
}

void ThemeEngine::drawSurface(const Common::Rect &r, const Graphics::Surface &surface, State state, int alpha,
                              bool themeTrans) {
	(void)state;
	(void)alpha;
	if (!ready())
		return;
	queueBitmap(&surface, r, themeTrans);
}

void ThemeEngine::drawSlider(const Common::Rect &r, int width, State state) {
	if (!ready())
		return;
	DrawData dd = kDDSliderFull;
	if (state == kDrawHover)
		dd = kDDSliderHover;
	else if (state == kDrawDisabled)
		dd = kDDSliderDisabled;
	drawWidgetBackground(r, 0, kFrameSlider, state);
	// The track covers all of r and the fill is queued after it. The fill is clamped to the track:
	// for a track 100 wide, a width of 130 becomes 100 and -5 becomes 0.
	Common::Rect fill = r;
	fill.setWidth((int16)MIN<int>(MAX(width, 0), r.width()));
	queueDD(dd, fill);
}

void ThemeEngine::drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked, State state) {
	if (!ready())
		return;
	// Disabled overrides the tick, so a disabled box has one look whether it is checked or not.
	DrawData dd = checked ? kDDCheckboxSelected : kDDCheckboxDefault;
	if (state == kDrawDisabled)
		dd = kDDCheckboxDisabled;

	// The box is a square no taller than a line of text, and the label starts one further side to
	// its right. A row 20 high with a 14 pixel font gives a 14 pixel box and a label beginning 28
	// pixels from r.left.
	const int side = MIN<int>(r.height(), getFontHeight());
	Common::Rect box(r.left, r.top, (int16)(r.left + side), (int16)(r.top + side));
	queueDD(dd, box);

	const WidgetDrawData *data = getDrawData(dd);
	// Horizontal alignment is taken from the default box where the theme has one, so the label
	// stays in place when the box changes state.
	const WidgetDrawData *defaults = getDrawData(kDDCheckboxDefault);
	if (!data)
		return;
	Common::Rect label((int16)(box.right + side), box.top, r.right, box.bottom);
	queueDDText(data->_textDataId, data->_textColorId, label, str, false, false,
	            defaults ? defaults->_textAlignH : data->_textAlignH, data->_textAlignV);
}

void ThemeEngine::drawTab(const Common::Rect &r, int tabHeight, int tabWidth,
                          const Common::Array<Common::String> &tabs, int active, uint32 hints, int titleVPad,
                          State state) {
	(void)hints;
	(void)titleVPad;
	(void)state;
	if (!ready())
		return;
	queueDD(kDDTabBackground, Common::Rect(r.left, r.top, r.right, (int16)(r.top + tabHeight)));

	const WidgetDrawData *inactive = getDrawData(kDDTabInactive);
	for (int i = 0; i < (int)tabs.size(); ++i) {
		// The active tab is left for last so that it lies over its neighbours.
		if (i == active)
			continue;
		Common::Rect tab((int16)(r.left + i * tabWidth), r.top, (int16)(r.left + (i + 1) * tabWidth),
		                 (int16)(r.top + tabHeight));
		queueDD(kDDTabInactive, tab);
		if (inactive)
			queueDDText(inactive->_textDataId, inactive->_textColorId, tab, tabs[i], false, false,
			            inactive->_textAlignH, inactive->_textAlignV);
	}

	// A negative index means no tab is active. An index past the last title still draws the tab,
	// only without text.
	if (active >= 0) {
		Common::Rect tab((int16)(r.left + active * tabWidth), r.top,
		                 (int16)(r.left + (active + 1) * tabWidth), (int16)(r.top + tabHeight));
		// Packs two distances for the drawing steps: the high 16 bits hold the room to the left of
		// the tab, the low 16 bits the room to its right, never below 0. With r from 0 to 300,
		// tabs 80 wide and tab 1 active, they are 80 and 300 - 160 = 140.
		const uint32 dynamic = ((uint32)(active * tabWidth) << 16) | (uint32)MAX(0, r.right - tab.right);
		queueDD(kDDTabActive, tab, dynamic);
		const WidgetDrawData *data = getDrawData(kDDTabActive);
		if (data && active < (int)tabs.size())
			queueDDText(data->_textDataId, data->_textColorId, tab, tabs[active], false, false,
			            data->_textAlignH, data->_textAlignV);
	}
}

void ThemeEngine::drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight,
                                ScrollbarState scrollState, State state) {
	(void)state;
	if (!ready())
		return;
	queueDD(kDDScrollbarBase, r);

	// The arrow button is a fifth taller than the bar is wide, in whole pixels: a width of 15
	// gives 18. The last argument, 1 here and 2 below, lets the same draw data tell the top button
	// from the bottom one.
	Common::Rect button(r.left, r.top, r.right, (int16)(r.top + r.width() * 120 / 100));
	queueDD(scrollState == kScrollPartUpArrow ? kDDScrollbarButtonHover : kDDScrollbarButtonIdle, button, 1);

	// Moves the same rectangle down until it ends at the bottom edge: a bar 200 high with an 18
	// pixel button shifts it by 182.
	button.translate(0, (int16)(r.height() - button.height()));
	queueDD(scrollState == kScrollPartDownArrow ? kDDScrollbarButtonHover : kDDScrollbarButtonIdle, button,
	        2);

	// The handle is narrowed by one pixel on each side and shortened by the inset at both ends.
	// For width 15, sliderY 20 and sliderHeight 50 the inset is 3, and the handle runs from r.top
	// + 23 to r.top + 66. sliderHeight must be greater than twice the inset plus 1 for any height
	// to remain.
	const int inset = r.width() / 5;
	Common::Rect handle((int16)(r.left + 1), (int16)(r.top + sliderY + inset), (int16)(r.right - 1),
	                    (int16)(r.top + sliderY + sliderHeight - 1 - inset));
	queueDD(scrollState == kScrollPartHandle ? kDDScrollbarHandleHover : kDDScrollbarHandleIdle, handle);
}

void ThemeEngine::drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax, State state,
                                  Graphics::TextAlign align) {
	(void)align;
	if (!ready())
		return;
	DrawData dd = kDDPopUpIdle;
	if (state == kDrawDisabled)
		dd = kDDPopUpDisabled;
	else if (state == kDrawHover)
		dd = kDDPopUpHover;
	queueDD(dd, r);

	const WidgetDrawData *data = getDrawData(dd);
	if (!sel.empty() && data) {
		// The right margin is wider than the left one, which keeps the text off the last 10 pixels
		// of the widget. Alignment comes from the theme's data, not from the align argument.
		Common::Rect text((int16)(r.left + 3), (int16)(r.top + 1), (int16)(r.right - 10), r.bottom);
		queueDDText(data->_textDataId, data->_textColorId, text, sel, true, false, data->_textAlignH,
		            data->_textAlignV, deltax);
	}
}

// Erasing acts at once, even while buffering, and brings back the back buffer's pixels. Showing
// the caret goes through queueDD like any other part.
void ThemeEngine::drawCaret(const Common::Rect &r, bool erase, State state) {
	(void)state;
	if (!ready())
		return;
	if (erase) {
		restoreBackground(r);
		addDirtyRect(r);
	} else {
		queueDD(kDDCaret, r);
	}
}

void ThemeEngine::drawLineSeparator(const Common::Rect &r, State state) {
	(void)state;
	if (!ready())
		return;
	queueDD(kDDSeparator, r);
}

void ThemeEngine::drawText(const Common::Rect &r, const Common::String &str, State state,
                           Graphics::TextAlign align, TextInversionState inverted, int deltax,
                           bool useEllipsis, FontStyle font, FontColor color) {
	if (!ready())
		return;
	// The arithmetic below depends on the order of the TextColor values: each base colour must be
	// followed by its inverted, hover and disabled variants, in that order. Hovered alternative
	// text, for example, is kTextColorAlternative + 2. Inversion takes precedence over the state.
	int colorId;
	if (color == kFontColorNormal)
		colorId = kTextColorNormal;
	else if (color == kFontColorAlternative)
		colorId = kTextColorAlternative;
	else
		return;

	if (inverted != kInversionNone)
		colorId += 1;
	else if (state == kDrawHover)
		colorId += 2;
	else if (state == kDrawDisabled)
		colorId += 3;

	// Plain text restores its background so that the old string does not show through. With a
	// selection, the highlight has just been queued under the text, and restoring would wipe it
	// out.
	bool restore = true;
	if (inverted == kInversionSelection) {
		queueDD(kDDTextSelectionBackground, r);
		restore = false;
	} else if (inverted == kInversionSelectionFocus) {
		queueDD(kDDTextSelectionFocusBackground, r);
		restore = false;
	}

	queueDDText(fontStyleToData(font), (TextColor)colorId, r, str, restore, useEllipsis, align, kVAlignCenter,
	            deltax);
}

// Prints straight onto _screen without using the queues. Pending buffered items should be flushed
// first, since updateScreen copies the back buffer over the whole surface when it draws them.
void ThemeEngine::drawChar(const Common::Rect &r, byte ch, const Graphics::Font *font, State state,
                           FontColor color) {
	(void)state;
	if (!ready() || !font)
		return;
	Common::Rect area = r;
	area.clip((int16)_screen.width, (int16)_screen.height);

	// The alternative colour has no caller; it prints in its own colour like drawText.
	const TextColorData *colorData =
	    getTextColorData(color == kFontColorAlternative ? kTextColorAlternative : kTextColorNormal);
	// A colour the theme lacks becomes pixel value 0; unlike queued text, the character is still
	// printed.
	const uint32 pixel =
	    colorData ? _overlayFormat.RGBToColor((uint8)colorData->r, (uint8)colorData->g, (uint8)colorData->b)
	              : 0;

	// Restoring must precede printing, or it would remove the new character. An area wholly off
	// the screen is empty after clipping and prints nothing.
	restoreBackground(area);
	if (!area.isEmpty())
		font->drawChar(&_screen, ch, area.left, area.top, pixel);
	addDirtyRect(area);
}

// Writes directly to the surface and adds no dirty rectangle, so the marks reach the overlay only
// where other drawing dirties the same area.
void ThemeEngine::debugWidgetPosition(const char *name, const Common::Rect &r) {
	if (!_guiFont || !_screen.pixels)
		return;
	_guiFont->drawString(&_screen, name, r.left, r.top, r.width(), 0xFFFF, Graphics::kHAlignRight, 0, true);
	_screen.frameRect(r, 0xFFFF);
}

// Font metrics ----------------------------------------------------------------------------------------

const Graphics::Font *ThemeEngine::getFont(FontStyle font) const {
	// Null means that the theme has no text data for this style or that the data has no font. The
	// metric methods below turn that into 0.
	const TextDrawData *data = getTextDrawData(fontStyleToData(font));
	return data ? data->_fontPtr : nullptr;
}

// Gives 0 while the theme is not ready or the font is missing, so callers that divide by the
// height or step by it must allow for that.
int ThemeEngine::getFontHeight(FontStyle font) const {
	const Graphics::Font *f = ready() ? getFont(font) : nullptr;
	return f ? f->getFontHeight() : 0;
}

int ThemeEngine::getStringWidth(const Common::String &str, FontStyle font) const {
	const Graphics::Font *f = ready() ? getFont(font) : nullptr;
	return f ? f->getStringWidth(str) : 0;
}

int ThemeEngine::getCharWidth(byte c, FontStyle font) const {
	const Graphics::Font *f = ready() ? getFont(font) : nullptr;
	return f ? f->getCharWidth(c) : 0;
}

} // End of namespace GUI
