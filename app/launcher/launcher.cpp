// The launcher dialog.
#include "app/launcher/launcher.h"

#include <strings.h>

#include "app/launcher/about.h"
#include "app/launcher/editgame.h"
#include "app/launcher/global-options.h"
#include "app/saveload.h"
#include "core/algorithm.h"
#include "core/events.h"
#include "core/gui-options.h"
#include "core/system.h"
#include "core/util.h"
#include "core/version.h"
#include "files/config-manager.h"
#include "graphics/cursorman.h"
#include "gui/browser.h"
#include "gui/editable.h"
#include "gui/gui-manager.h"
#include "gui/list.h"
#include "gui/message.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"
#include "host/plugin-manager.h"

namespace GUI {

// Runs the program's first screen, which lists the configured games and turns a click, key or
// button into a configuration change. updateListing rebuilds two matching sequences, the list
// widget's entries and the target names in _domains, so that one index means the same game in
// both; the handlers depend on that when they turn the list's selection into a target. Starting a
// game or loading a save sets the active domain and closes the dialog, and close() records the
// selection and writes the configuration. Changes made by editing or removing a game are flushed
// first, then the list is rebuilt and redrawn. The logo and search picture depend on the theme, so
// reflowLayout creates or deletes those widgets on each layout.
enum : uint32 {
	kStartCmd = makeCommand('S', 'T', 'R', 'T'),
	kAboutCmd = makeCommand('A', 'B', 'O', 'U'),
	kOptionsCmd = makeCommand('O', 'P', 'T', 'N'),
	kAddGameCmd = makeCommand('A', 'D', 'D', 'G'),
	kEditGameCmd = makeCommand('E', 'D', 'T', 'G'),
	kRemoveGameCmd = makeCommand('R', 'E', 'M', 'G'),
	kLoadGameCmd = makeCommand('L', 'O', 'A', 'D'),
	kQuitCmd = makeCommand('Q', 'U', 'I', 'T'),
	kSearchCmd = makeCommand('S', 'R', 'C', 'H'),
	kSearchClearCmd = makeCommand('S', 'R', 'C', 'L'),
	kListSearchCmd = makeCommand('L', 'S', 'S', 'R')
};

namespace {

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// Both conditions must hold: the theme sets the variable to 1 (an unset one counts as 0) and the
// theme engine can show images. The constructor and reflowLayout both ask here, so they agree on
// which widgets exist.
bool themeShows(const char *var) {
	GuiManager &gui = GuiManager::instance();
	return gui.xmlEval()->getVar(var, 0) == 1 && gui.theme()->supportsImages();
}

// The target's "gameid", or its name when it has none.
Common::String gameIdOf(const Common::String &target) {
	const Common::ConfigManager::Domain *domain = conf().getDomain(target);
	Common::String gameid = domain ? domain->get("gameid") : Common::String();
	// Covers both a target that has no domain and a domain whose "gameid" is empty or absent.
	if (gameid.empty())
		gameid = target;
	return gameid;
}

// Sorts the indices so that less(later, earlier) holds for no two neighbours: a bottom-up merge sort,
// n log n comparisons whatever the order of the input.
template <class Less> void mergeSort(Common::Array<uint> &items, Less less) {
	// With 5 items the widths are 1, 2 and 4, so there are three passes. Each pass merges
	// neighbouring runs from one buffer into the other and then swaps their roles. Zero or one
	// item makes no pass at all.
	const uint n = items.size();
	Common::Array<uint> scratch;
	scratch.resize(n);
	uint *from = items.begin();
	uint *to = scratch.begin();
	for (uint width = 1; width < n; width *= 2) {
		for (uint lo = 0; lo < n; lo += 2 * width) {
			// Both bounds are clipped to n. With n = 5 and width 1, the run at lo = 4 gets mid =
			// hi = 5, so the right half is empty and the lone item is just copied over.
			const uint mid = MIN(lo + width, n);
			const uint hi = MIN(mid + width, n);
			uint a = lo, b = mid, out = lo;
			// The right run's item is taken only when it is strictly less, so items that compare
			// equal keep their order.
			while (a < mid && b < hi)
				to[out++] = less(from[b], from[a]) ? from[b++] : from[a++];
			while (a < mid)
				to[out++] = from[a++];
			while (b < hi)
				to[out++] = from[b++];
		}
		SWAP(from, to);
	}
	// After an odd number of passes the sorted data lies in the scratch buffer and must be copied
	// back. For 5 items, three swaps leave it there; for 4 items, two swaps end in the caller's
	// array.
	if (from != items.begin())
		Common::copy(from, from + n, items.begin());
}

// Moves entry order[i] of both arrays to place i, in place, one cycle of the permutation after the
// other, so that no second array of descriptions is made; the order is used up.
void arrangeInOrder(Common::Array<uint> &order, ListWidget::StringArray &descriptions,
                    Common::Array<const Common::String *> &targets) {
	// Example: order {2, 0, 1} on descriptions {A, B, C} saves A, moves C to place 0 and B to
	// place 2, then puts A into place 1, which gives {C, A, B}. The order must be a permutation of
	// the indices, or a cycle would not come back to its start.
	for (uint start = 0; start < order.size(); ++start) {
		if (order[start] == start)
			continue;
		// The first move of the cycle overwrites this place, so its content is kept aside until
		// the cycle closes.
		const Common::String description = descriptions[start];
		const Common::String *const target = targets[start];
		uint to = start;
		for (;;) {
			const uint from = order[to];
			// Marking the place as its own source makes the outer loop skip it later; otherwise
			// the same cycle would be turned again.
			order[to] = to; // in place now
			if (from == start)
				break;
			descriptions[to] = descriptions[from];
			targets[to] = targets[from];
			to = from;
		}
		descriptions[to] = description;
		targets[to] = target;
	}
}

} // namespace

// The order of construction matters: updateListing reads the search field and the list and ends up
// in updateButtons, so all of those widgets must exist before it. selectTarget searches _domains,
// which updateListing fills. The optional widgets start as null so that reflowLayout can tell
// whether they exist.
LauncherDialog::LauncherDialog()
    : Dialog(0, 0, 320, 200), _logo(nullptr), _searchPic(nullptr), _searchDesc(nullptr), _browser(nullptr),
      _loadDialog(nullptr) {
	_w = g_system->getOverlayWidth();
	_h = g_system->getOverlayHeight();
	_backgroundType = ThemeEngine::kDialogBgMainMenu;

	GuiManager &gui = GuiManager::instance();
	if (themeShows("Globals.ShowLauncherLogo")) {
		_logo = new GraphicsWidget(this, "Launcher.Logo");
		_logo->useThemeTransparency(true);
		_logo->setGfx(gui.theme()->getImageSurface(ThemeEngine::kImageLogo));
		new StaticTextWidget(this, "Launcher.Version", gTavrionVersionDate);
	} else {
		new StaticTextWidget(this, "Launcher.Version", gTavrionFullVersion);
	}

	new ButtonWidget(this, "Launcher.QuitButton", "Quit", kQuitCmd, 'Q');
	new ButtonWidget(this, "Launcher.AboutButton", "About...", kAboutCmd, 'B');
	new ButtonWidget(this, "Launcher.OptionsButton", "Options...", kOptionsCmd, 'O');
	_startButton = new ButtonWidget(this, "Launcher.StartButton", "Start", kStartCmd, 'S');
	_loadButton = new ButtonWidget(this, "Launcher.LoadGameButton", "Load...", kLoadGameCmd, 'L');
	_addButton = new ButtonWidget(this, "Launcher.AddGameButton", "Add Game...", kAddGameCmd, 'A');
	_editButton = new ButtonWidget(this, "Launcher.EditGameButton", "Edit Game...", kEditGameCmd, 'E');
	_removeButton = new ButtonWidget(this, "Launcher.RemoveGameButton", "Remove Game", kRemoveGameCmd, 'R');

	if (themeShows("Globals.ShowSearchPic")) {
		_searchPic = new GraphicsWidget(this, "Launcher.SearchPic");
		_searchPic->setGfx(gui.theme()->getImageSurface(ThemeEngine::kImageSearch));
	} else {
		_searchDesc = new StaticTextWidget(this, "Launcher.SearchDesc", "Search:");
	}
	_searchWidget = new EditTextWidget(this, "Launcher.Search", _search, kSearchCmd);
	_searchClearButton = new ButtonWidget(this, "Launcher.SearchClearButton", "C", kSearchClearCmd, 0);

	_list = new ListWidget(this, "Launcher.GameList", kListSearchCmd);
	_list->setEditable(false);
	_list->setNumberingMode(kNumberingNone);

	updateListing();
	selectTarget(conf().get("lastselectedgame", Common::ConfigManager::kApplicationDomain));
	updateButtons();

	_browser = new BrowserDialog("Select directory with game data", true);
	_loadDialog = new SaveLoadChooser("Load game:", "Load");
}

// Only the two sub-dialogs are deleted here; they are made without this dialog as parent, unlike
// the widgets.
LauncherDialog::~LauncherDialog() {
	delete _browser;
	delete _loadDialog;
}

// An empty or unknown name leaves the current selection as it is. The index found in _domains can
// be used on the list because updateListing fills both in the same order.
void LauncherDialog::selectTarget(const Common::String &target) {
	if (target.empty())
		return;
	for (uint i = 0; i < _domains.size(); ++i) {
		if (_domains[i] == target) {
			_list->setSelected((int)i);
			return;
		}
	}
}

void LauncherDialog::open() {
	conf().setActiveDomain("");
	Graphics::CursorManager::instance().popAllCursors();
	Dialog::open();
	updateButtons();
}

void LauncherDialog::close() {
	// Starting, loading and quitting all close through here, so the selection is remembered in
	// each case. Without a valid selection the key is removed, so that no outdated name is
	// selected the next time.
	const int sel = _list->getSelected();
	if (sel >= 0 && sel < (int)_domains.size())
		conf().set("lastselectedgame", _domains[sel], Common::ConfigManager::kApplicationDomain);
	else
		conf().removeKey("lastselectedgame", Common::ConfigManager::kApplicationDomain);
	conf().flushToDisk();
	Dialog::close();
}

// Gathers a description and a name per game domain, sorts an index array instead of the strings,
// then rearranges both arrays by it. The targets are pointers to the keys inside the
// configuration's domain map, so the map must not change before the names are copied into
// _domains.
void LauncherDialog::updateListing() {
	// The descriptions and target names in the game domains' order, then the order they are listed in.
	ListWidget::StringArray descriptions;
	Common::Array<const Common::String *> targets;
	const Common::ConfigManager::DomainMap &domains = conf().getGameDomains();
	descriptions.reserve(domains.size());
	targets.reserve(domains.size());
	for (Common::ConfigManager::DomainMap::const_iterator it = domains.begin(); it != domains.end(); ++it) {
		Common::String gameid = it->_value.get("gameid");
		if (gameid.empty())
			gameid = it->_key;
		Common::String description = it->_value.get("description");
		// The description comes from the configuration, else from the engine that knows the game,
		// else from a placeholder. A target "foo" without a gameid that no engine knows is listed
		// as "Unknown (target foo, gameid foo)".
		if (description.empty()) {
			const GameDescriptor g = EngineManager::instance().findGame(gameid);
			if (g.contains("description"))
				description = g.description();
		}
		if (description.empty())
			description = "Unknown (target " + it->_key + ", gameid " + gameid + ")";
		descriptions.push_back(description);
		targets.push_back(&it->_key);
	}

	// By description ignoring case; of equal ones the target met later comes first.
	Common::Array<uint> order;
	order.resize(descriptions.size());
	for (uint i = 0; i < order.size(); ++i)
		order[i] = i;
	// The comparison reads the descriptions through the indices, so they must stay where they are
	// until the sort is done.
	mergeSort(order, [&descriptions](uint a, uint b) {
		const int c = strcasecmp(descriptions[a].c_str(), descriptions[b].c_str());
		return c < 0 || (c == 0 && a > b);
	});

	arrangeInOrder(order, descriptions, targets);

	// The list keeps a copy of its own: the descriptions go before the target names take their room.
	const int oldSel = _list->getSelected();
	_list->setList(descriptions);
	descriptions.clear();
	_domains.clear();
	_domains.reserve(targets.size());
	for (uint i = 0; i < targets.size(); ++i)
		_domains.push_back(*targets[i]);

	// The selection is kept by position, not by name. After removing entry 2 of 5, index 2 now
	// means the following game; after removing the last one, index 4 is out of range and 3 is
	// selected. When the list becomes empty this gives -1, no selection. Callers that want a
	// certain target call selectTarget afterwards.
	if (oldSel < (int)_domains.size())
		_list->setSelected(oldSel);
	else if (oldSel != -1)
		_list->setSelected((int)_domains.size() - 1);

	updateButtons();
	_list->setFilter(_searchWidget->getEditString(), true);
}

// Runs after key events, selection changes and rebuilds, so it touches a button only when its
// state differs, which spares needless redraws.
void LauncherDialog::updateButtons() {
	const int sel = _list->getSelected();
	const bool hasSelection = sel >= 0 && sel < (int)_domains.size();
	ButtonWidget *const selectionButtons[] = {_startButton, _editButton, _removeButton};
	for (ButtonWidget *button : selectionButtons) {
		if (button->isEnabled() != hasSelection) {
			button->setEnabled(hasSelection);
			button->draw();
		}
	}

	// The test of hasSelection comes first because _domains[sel] may not be read with an index of
	// -1. A target whose "guioptions" rule out loading from the launcher can still be started,
	// edited and removed.
	const bool canLoad = hasSelection && !Common::checkGameGUIOption(Common::kGUIOptionLaunchNoLoad,
	                                                                 conf().get("guioptions", _domains[sel]));
	if (_loadButton->isEnabled() != canLoad) {
		_loadButton->setEnabled(canLoad);
		_loadButton->draw();
	}

	// The modifier state is asked of the event manager rather than taken from a key event, so the
	// label is also right when no key triggered the call.
	const bool shift = (g_system->getEventManager()->getModifierState() & Common::KBD_SHIFT) != 0;
	const char *const label = shift ? "Mass Add..." : "Add Game...";
	if (_addButton->getLabel() != label)
		_addButton->setLabel(label);
}

void LauncherDialog::handleKeyDown(Common::KeyState state) {
	// Tab switches only between these two widgets; with the focus elsewhere it changes nothing
	// here. The key is still handed to the base class afterwards.
	if (state.keycode == Common::KEYCODE_TAB) {
		if (_focusedWidget == _searchWidget)
			setFocusWidget(_list);
		else if (_focusedWidget == _list)
			setFocusWidget(_searchWidget);
	}
	Dialog::handleKeyDown(state);
	updateButtons();
}

void LauncherDialog::handleKeyUp(Common::KeyState state) {
	Dialog::handleKeyUp(state);
	updateButtons();
}

void LauncherDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	// May be -1 or otherwise out of range; the start case checks it here, while the load, edit and
	// remove methods check it themselves.
	const int item = _list->getSelected();

	switch (cmd) {
		case kAddGameCmd:
			addGame();
			break;
		case kEditGameCmd:
			editGame(item);
			break;
		case kRemoveGameCmd:
		case kListItemRemovalRequestCmd:
			removeGame(item);
			break;
		case kStartCmd:
		case kListItemActivatedCmd:
		case kListItemDoubleClickedCmd:
			if (item >= 0 && item < (int)_domains.size()) {
				conf().setActiveDomain(_domains[item]);
				close();
			}
			break;
		case kLoadGameCmd:
			loadGame(item);
			break;
		case kOptionsCmd: {
			GlobalOptionsDialog options;
			options.runModal();
			break;
		}
		case kAboutCmd: {
			AboutDialog about;
			about.runModal();
			break;
		}
		case kQuitCmd:
			// Quitting leaves no active domain and gives the result -1, whereas starting a game
			// closes with its target active.
			conf().setActiveDomain("");
			setResult(-1);
			close();
			break;
		case kSearchCmd:
			_list->setFilter(_searchWidget->getEditString(), true);
			break;
		case kSearchClearCmd:
			_searchWidget->setEditString("");
			_searchWidget->draw();
			// The filter is reset directly along with the field, so the list shows every entry
			// again at once.
			_list->setFilter("", true);
			break;
		case kListSelectionChangedCmd:
			updateButtons();
			break;
		default:
			Dialog::handleCommand(sender, cmd, data);
	}
}

void LauncherDialog::loadGame(int item) {
	if (item < 0 || item >= (int)_domains.size())
		return;
	const Common::String target = _domains[item];

	const EnginePlugin *plugin = nullptr;
	EngineManager::instance().findGame(gameIdOf(target), &plugin);
	// Without a plug-in there is no meta engine to ask for features, so this check must come
	// before the dereference below.
	if (!plugin) {
		MessageDialog alert("Tavrion could not find any engine capable of running the selected game!", "OK");
		alert.runModal();
		return;
	}

	const MetaEngine &meta = **plugin;
	// Both features are needed: the chooser has to list the saves, and the engine has to accept a
	// slot when it starts, since the choice is only handed on as "save_slot".
	if (!meta.hasFeature(MetaEngine::kMetaFeatureListSaves) ||
	    !meta.hasFeature(MetaEngine::kMetaFeatureLoadOnStart)) {
		MessageDialog alert("This game does not support loading games from the launcher.", "OK");
		alert.runModal();
		return;
	}

	// The chooser lists the saves under the target's own name: save files are named after it as it is
	// written, so a lower-cased name would miss every save of a target with capitals.
	const int slot = _loadDialog->runModal(plugin, target);
	// A negative slot means that nothing was chosen; the launcher stays open and the active domain
	// is untouched.
	if (slot < 0)
		return;

	conf().setActiveDomain(target);
	// The slot goes into the transient domain, apart from the target's own settings.
	conf().setInt("save_slot", slot, Common::ConfigManager::kTransientDomain);
	close();
}

void LauncherDialog::editGame(int item) {
	if (item < 0 || item >= (int)_domains.size())
		return;
	// A copy, because updateListing clears and refills _domains.
	const Common::String target = _domains[item];
	const GameDescriptor game = EngineManager::instance().findGame(gameIdOf(target));

	EditGameDialog editor(target, game.description());
	if (editor.runModal() > 0) {
		conf().flushToDisk();
		updateListing();
		// The editor is asked for the name, since it may differ from the one it was opened with;
		// the rebuilt list alone would keep only the old position.
		selectTarget(editor.getDomain());
		draw();
	}
}

void LauncherDialog::removeGame(int item) {
	if (item < 0 || item >= (int)_domains.size())
		return;
	MessageDialog alert("Do you really want to remove this game configuration?", "Yes", "No");
	if (alert.runModal() == 1) {
		// The index refers to _domains as it was before the rebuild, so the domain has to be
		// removed before updateListing runs.
		conf().removeGameDomain(_domains[item]);
		conf().flushToDisk();
		updateListing();
		draw();
	}
}

// Brings the widgets in line with the current theme before the base class lays them out, so that
// newly made ones are placed too. Images are fetched again each time because the theme may have
// changed.
void LauncherDialog::reflowLayout() {
	GuiManager &gui = GuiManager::instance();
	ThemeEval &eval = *gui.xmlEval();

	StaticTextWidget *version = static_cast<StaticTextWidget *>(findWidget("Launcher.Version"));
	const Graphics::TextAlign align =
	    (Graphics::TextAlign)eval.getVar("Launcher.Version.Align", Graphics::kHAlignCentre);
	if (themeShows("Globals.ShowLauncherLogo")) {
		if (version) {
			version->setAlign(align);
			version->setLabel(gTavrionVersionDate);
		}
		if (!_logo)
			_logo = new GraphicsWidget(this, "Launcher.Logo");
		_logo->useThemeTransparency(true);
		_logo->setGfx(gui.theme()->getImageSurface(ThemeEngine::kImageLogo));
	} else {
		if (version) {
			version->setAlign(align);
			version->setLabel(gTavrionFullVersion);
		}
		if (_logo) {
			// The widget is taken out of the dialog before it is deleted, so that the dialog keeps
			// no pointer to it. The null then lets a later layout create it anew.
			removeWidget(_logo);
			delete _logo;
			_logo = nullptr;
		}
	}

	if (themeShows("Globals.ShowSearchPic")) {
		if (!_searchPic)
			_searchPic = new GraphicsWidget(this, "Launcher.SearchPic");
		_searchPic->setGfx(gui.theme()->getImageSurface(ThemeEngine::kImageSearch));
		if (_searchDesc) {
			removeWidget(_searchDesc);
			delete _searchDesc;
			_searchDesc = nullptr;
		}
	} else {
		if (!_searchDesc)
			_searchDesc = new StaticTextWidget(this, "Launcher.SearchDesc", "Search:");
		if (_searchPic) {
			removeWidget(_searchPic);
			delete _searchPic;
			_searchPic = nullptr;
		}
	}

	_w = g_system->getOverlayWidth();
	_h = g_system->getOverlayHeight();
	Dialog::reflowLayout();
}

} // End of namespace GUI
