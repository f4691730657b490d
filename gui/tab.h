// The strip of tabs at the top of the option dialogs. Each tab owns a chain of widgets; only the
// active tab's chain is the tab widget's child chain, so only it is drawn and reached by events. Tabs
// wider together than the widget scroll with two small "<" and ">" buttons.
#ifndef GUI_TAB_H
#define GUI_TAB_H

#include "core/array.h"
#include "gui/widget.h"

namespace GUI {

enum : uint32 {
	kTabLeftCmd = makeCommand('L', 'E', 'F', 'T'),
	kTabRightCmd = makeCommand('R', 'G', 'H', 'T')
};

class TabWidget : public Widget {
public:
	struct Tab {
		Common::String title;
		Widget *firstWidget;
	};

	TabWidget(GuiObject *boss, const Common::String &name);
	TabWidget(GuiObject *boss, int x, int y, int w, int h);
	~TabWidget() override;

	// Appends a tab and makes it active, so that widgets created next join it; its index.
	int addTab(const Common::String &title);
	void removeTab(int tabID);
	void setActiveTab(int tabID);
	int getActiveTab() const { return _activeTab; }
	int getTabCount() const { return (int)_tabList.size(); }
	int getFirstShownTab() const { return _firstShownTab; }
	int getTabWidth() const { return _tabWidth; }
	int getTabHeight() const { return _tabHeight; }
	void setTabTitle(int tabID, const Common::String &title) { _tabList[tabID].title = title; }
	const Common::String &getTabTitle(int tabID) const { return _tabList[tabID].title; }

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	int16 getChildY() const override { return (int16)(getAbsY() + _tabHeight); }
	void draw() override;
	void reflowLayout() override;
	void handleMouseDown(int x, int y, int button, int clickCount) override;

protected:
	void drawWidget() override;
	Widget *findWidget(int x, int y) override;

private:
	void init();
	void readNavValues();
	void placeButtons();
	void fitTabWidth();
	bool tabsFit() const { return _w >= _tabWidth * getTabCount(); }

	int32 _activeTab;
	int32 _firstShownTab;
	Common::Array<Tab> _tabList;
	int32 _tabWidth;
	int32 _tabHeight;
	int32 _titleTopPad;
	int32 _navPadRight, _navPadTop, _navWidth, _navHeight;
	ButtonWidget *_scrollLeftButton, *_scrollRightButton;
};

} // End of namespace GUI

#endif
