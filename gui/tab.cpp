// The tab widget: switching the child chain between tabs, the tab strip and its scroll buttons.
#include "gui/tab.h"

#include "gui/gui-manager.h"
#include "gui/theme/theme-eval.h"

namespace GUI {

namespace {
// Keeps one widget chain per tab and makes the active tab's chain the widget's own _firstWidget,
// so that widgets created after addTab land in the new tab. The active tab's record can lag behind
// _firstWidget, so code that leaves, deletes or reflows that tab takes the chain from
// _firstWidget. Drawing, clicks and scrolling count from _firstShownTab in steps of one common
// _tabWidth, which comes from the theme or, when that is 0, from the titles.
const int kMinTabWidth = 40;
} // End of anonymous namespace

TabWidget::TabWidget(GuiObject *boss, const Common::String &name) : Widget(boss, name) {
	init();
}

TabWidget::TabWidget(GuiObject *boss, int x, int y, int w, int h) : Widget(boss, x, y, w, h) {
	init();
}

// The two buttons have this widget as boss and start out as its child chain. The first
// setActiveTab replaces that chain, after which findWidget and draw reach them through their own
// pointers.
void TabWidget::init() {
	setFlags(kWidgetFlagEnabled);
	_type = kWidgetTypeTab;
	_activeTab = -1;
	_firstShownTab = 0;

	ThemeEval &eval = *GuiManager::instance().xmlEval();
	_tabWidth = eval.getVar("Globals.TabWidget.Tab.Width");
	_tabHeight = eval.getVar("Globals.TabWidget.Tab.Height");
	_titleTopPad = eval.getVar("Globals.TabWidget.Tab.Padding.Top");
	readNavValues();

	// Child coordinates begin below the strip (see getChildY), so subtracting _tabHeight lifts the
	// buttons into it: padding 3 and height 20 give y -17.
	const int x = _w - _navPadRight - 2 * _navWidth - 2;
	_scrollLeftButton =
	    new ButtonWidget(this, x, _navPadTop - _tabHeight, _navWidth, _navHeight, "<", kTabLeftCmd, 0);
	_scrollRightButton = new ButtonWidget(this, x + _navWidth + 2, _navPadTop - _tabHeight, _navWidth,
	                                      _navHeight, ">", kTabRightCmd, 0);
}

TabWidget::~TabWidget() {
	// The active tab's record may be stale: widgets made after the last switch are only in the child
	// chain.
	if (_activeTab != -1)
		_tabList[_activeTab].firstWidget = _firstWidget;
	_firstWidget = nullptr;
	for (uint32 i = 0; i < _tabList.size(); ++i) {
		delete _tabList[i].firstWidget;
		_tabList[i].firstWidget = nullptr;
	}
	// Before the tabs are made the buttons are still the child chain; either way they go here.
	delete _scrollRightButton;
}

void TabWidget::readNavValues() {
	ThemeEval &eval = *GuiManager::instance().xmlEval();
	_navPadRight = eval.getVar("Globals.TabWidget.NavButton.Padding.Right", 0);
	_navPadTop = eval.getVar("Globals.TabWidget.NavButton.Padding.Top", 0);
	_navWidth = eval.getVar("Globals.TabWidget.NavButton.Width", 10);
	_navHeight = eval.getVar("Globals.TabWidget.NavButton.Height", 10);
}

void TabWidget::placeButtons() {
	const int x = _w - _navPadRight - 2 * _navWidth - 2;
	_scrollLeftButton->resize(x, _navPadTop - _tabHeight, _navWidth, _navHeight);
	_scrollRightButton->resize(x + _navWidth + 2, _navPadTop - _tabHeight, _navWidth, _navHeight);
}

// Ends at the widest title plus 6, at least 40, but the equal share of the width wins over both:
// width 300 with 4 tabs allows 75, so a title of 90 pixels gets 75. The early return for an empty
// list avoids dividing by zero.
void TabWidget::fitTabWidth() {
	_tabWidth = kMinTabWidth;
	if (_tabList.empty())
		return;
	const int most = _w / getTabCount();
	for (uint32 i = 0; i < _tabList.size(); ++i) {
		const int tw = GuiManager::instance().getStringWidth(_tabList[i].title) + 6;
		if (_tabWidth < tw)
			_tabWidth = tw;
		if (_tabWidth > most)
			_tabWidth = most;
	}
}

int TabWidget::addTab(const Common::String &title) {
	Tab tab;
	tab.title = title;
	tab.firstWidget = nullptr;
	_tabList.push_back(tab);

	// A theme width of 0 means that the titles decide. The new tab is already in the list, so the
	// share counts it and the strip still fits.
	if (GuiManager::instance().xmlEval()->getVar("Globals.TabWidget.Tab.Width") == 0) {
		if (_tabWidth < kMinTabWidth)
			_tabWidth = kMinTabWidth;
		const int tw = GuiManager::instance().getStringWidth(title) + 6;
		if (_tabWidth < tw)
			_tabWidth = tw;
		const int most = _w / getTabCount();
		if (_tabWidth > most)
			_tabWidth = most;
	}

	setActiveTab(getTabCount() - 1);
	return _activeTab;
}

// tabID must be a valid index; it is not checked. The old chain is saved before _firstWidget is
// overwritten, or widgets added since the last switch would be lost.
void TabWidget::setActiveTab(int tabID) {
	if (tabID == _activeTab)
		return;
	if (_activeTab != -1) {
		_tabList[_activeTab].firstWidget = _firstWidget;
		releaseFocus();
	}
	_activeTab = tabID;
	_firstWidget = _tabList[tabID].firstWidget;
	_boss->draw();
}

void TabWidget::removeTab(int tabID) {
	const bool wasActive = tabID == _activeTab;
	if (wasActive) {
		_tabList[tabID].firstWidget = _firstWidget;
		releaseFocus();
		_firstWidget = nullptr;
	}

	delete _tabList[tabID].firstWidget;
	_tabList.remove_at(tabID);

	const int most = getTabCount() - 1 > 0 ? getTabCount() - 1 : 0;
	if (_firstShownTab > most)
		_firstShownTab = most;

	if (wasActive) {
		// With -1, setActiveTab neither returns early on an equal index nor saves the emptied
		// _firstWidget over the tab that moved into this place. Removing active tab 2 of 3
		// activates tab 1.
		_activeTab = -1;
		if (!_tabList.empty())
			setActiveTab(tabID < getTabCount() ? tabID : getTabCount() - 1);
	} else if (tabID < _activeTab) {
		// The active tab moved down one place; its chain is unaffected.
		_activeTab--;
	}
	_boss->draw();
}

void TabWidget::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	Widget::handleCommand(sender, cmd, data);
	if (cmd == kTabLeftCmd) {
		if (_firstShownTab > 0) {
			_firstShownTab--;
			draw();
		}
	} else if (cmd == kTabRightCmd) {
		// The division counts whole tabs: 300 / 80 is 3, so with 5 tabs scrolling stops at first
		// tab 2.
		if (_tabWidth > 0 && _firstShownTab + _w / _tabWidth < getTabCount()) {
			_firstShownTab++;
			draw();
		}
	}
}

void TabWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	(void)y, (void)button, (void)clickCount;
	int tab = -1;
	if (x >= 0 && _tabWidth > 0) {
		tab = x / _tabWidth;
		if (tab >= getTabCount())
			tab = -1;
	}
	// An x of 170 with width 80 is column 2; with first shown tab 1 that is tab 3.
	if (tab >= 0 && _firstShownTab + tab < getTabCount())
		setActiveTab(_firstShownTab + tab);
}

// The button areas repeat the geometry of placeButtons and must change together with it. The 2
// pixels between the buttons belong to the strip.
Widget *TabWidget::findWidget(int x, int y) {
	if (y >= _tabHeight)
		return findWidgetInChain(_firstWidget, x, y - _tabHeight);
	if (!tabsFit() && y >= _navPadTop && y < _navPadTop + _navHeight) {
		const int r = _w - _navPadRight;
		if (x >= r - 2 * _navWidth - 2 && x < r - _navWidth - 2)
			return _scrollLeftButton;
		if (x >= r - _navWidth && x < r)
			return _scrollRightButton;
	}
	return this;
}

void TabWidget::draw() {
	Widget::draw();
	if (!tabsFit() && isVisible() && _boss->isVisible()) {
		_scrollLeftButton->draw();
		_scrollRightButton->draw();
	}
}

void TabWidget::drawWidget() {
	Common::Array<Common::String> titles;
	for (int i = _firstShownTab; i < getTabCount(); ++i)
		titles.push_back(_tabList[i].title);
	// The active index is relative to the first title passed, so it is negative when the active
	// tab is scrolled off to the left.
	GuiManager::instance().theme()->drawTab(Common::Rect(_x, _y, _x + _w, _y + _h), _tabHeight, _tabWidth,
	                                        titles, _activeTab - _firstShownTab, 0, _titleTopPad,
	                                        ThemeEngine::kDrawEnabled);
}

void TabWidget::reflowLayout() {
	Widget::reflowLayout();
	for (uint32 i = 0; i < _tabList.size(); ++i) {
		// The active tab's record may be stale; its chain is the child chain.
		Widget *w = (int)i == _activeTab ? _firstWidget : _tabList[i].firstWidget;
		for (; w; w = w->next())
			w->reflowLayout();
	}

	ThemeEval &eval = *GuiManager::instance().xmlEval();
	_tabHeight = eval.getVar("Globals.TabWidget.Tab.Height");
	_tabWidth = eval.getVar("Globals.TabWidget.Tab.Width");
	_titleTopPad = eval.getVar("Globals.TabWidget.Tab.Padding.Top");
	if (_tabWidth == 0)
		fitTabWidth();

	readNavValues();
	// Comes last because the positions depend on the new _tabHeight and on what readNavValues has
	// read.
	placeButtons();
}

} // End of namespace GUI
