// Creating targets of detected games, and the mass-add dialog.
#include "app/launcher/massadd.h"

#include "core/algorithm.h"
#include "core/debug.h"
#include "core/system.h"
#include "files/config-manager.h"
#include "gui/list.h"
#include "gui/widget.h"
#include "host/plugin-manager.h"

namespace GUI {

namespace {

// A scan slice goes on with the next directory while no more than this many milliseconds passed.
const uint32 kSliceMillis = 49;

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// The path without trailing separators; the root stays "/".
Common::String withoutTrailingSlashes(Common::String path) {
	while (path.size() > 1 && path.lastChar() == '/')
		path.deleteLastChar();
	return path;
}

} // End of anonymous namespace

Common::String addGameToConf(const GameDescriptor &result) {
	const Common::String base = result.preferredtarget();
	Common::String domain = base;
	for (int n = 1; conf().hasGameDomain(domain); ++n)
		domain = Common::String::printf("%s-%d", base.c_str(), n);

	conf().addGameDomain(domain);
	for (GameDescriptor::const_iterator i = result.begin(); i != result.end(); ++i) {
		if (!i->_value.empty() && i->_key != "preferredtarget")
			conf().set(i->_key, i->_value, domain);
	}
	return domain;
}

bool GameTargetLess::operator()(const GameDescriptor &x, const GameDescriptor &y) const {
	return x.preferredtarget().compareToIgnoreCase(y.preferredtarget()) < 0;
}

bool GameDescLess::operator()(const GameDescriptor &x, const GameDescriptor &y) const {
	return x.description().compareToIgnoreCase(y.description()) < 0;
}

MassAddDialog::MassAddDialog(const Common::FSNode &startDir) : Dialog("MassAdd"), _dirsScanned(0) {
	ScanEntry start = {startDir, 0};
	_scanStack.push(start);

	_dirProgressText = new StaticTextWidget(this, "MassAdd.DirProgressText", "... progress ...");
	_dirProgressText->setAlign(Graphics::kHAlignCentre);
	_gameProgressText = new StaticTextWidget(this, "MassAdd.GameProgressText", "... progress ...");
	_gameProgressText->setAlign(Graphics::kHAlignCentre);

	_list = new ListWidget(this, "MassAdd.GameList");
	_list->setEditable(false);
	_list->setNumberingMode(kNumberingNone);

	_okButton = new ButtonWidget(this, "MassAdd.Ok", "OK", kOkCommand, Common::ASCII_RETURN);
	_okButton->setEnabled(false);
	new ButtonWidget(this, "MassAdd.Cancel", "Cancel", kCancelCommand, Common::ASCII_ESCAPE);

	// Where the configured games are, to leave them out of what the scan finds.
	Common::ConfigManager::DomainMap &domains = conf().getGameDomains();
	for (Common::ConfigManager::DomainMap::iterator i = domains.begin(); i != domains.end(); ++i) {
		const Common::String path = withoutTrailingSlashes(i->_value.get("path"));
		if (!path.empty())
			_pathToTargets[path].push_back(i->_key);
	}
}

MassAddDialog::~MassAddDialog() {}

bool MassAddDialog::isConfigured(const GameDescriptor &candidate, const Common::String &path) const {
	if (!_pathToTargets.contains(path))
		return false;
	const Common::Array<Common::String> &targets = _pathToTargets.getVal(path);
	for (uint i = 0; i < targets.size(); ++i) {
		const Common::ConfigManager::Domain *domain = conf().getDomain(targets[i]);
		if (!domain)
			continue;
		if (domain->get("gameid") == candidate.getVal("gameid") &&
		    domain->get("platform") == candidate.getVal("platform") &&
		    domain->get("language") == candidate.getVal("language"))
			return true;
	}
	return false;
}

void MassAddDialog::scanNextDirectory() {
	const ScanEntry entry = _scanStack.pop();

	// A directory reached again (through a link, or a link to one of its parents) is not scanned again.
	Common::FSNodeIdentity id;
	if (entry.dir.getIdentity(id)) {
		if (_visited.contains(id))
			return;
		_visited[id] = true;
	}

	Common::FSList files;
	if (!entry.dir.getChildren(files, Common::FSNode::kListModeAll, false))
		return;

	const GameList candidates = EngineManager::instance().detectGames(files);
	const Common::String path = withoutTrailingSlashes(entry.dir.getPath());
	for (uint i = 0; i < candidates.size(); ++i) {
		// Once a game of this directory is configured, none of the others is offered either.
		if (isConfigured(candidates[i], path))
			break;
		GameDescriptor game = candidates[i];
		game["path"] = path;
		_games.push_back(game);
		_list->append(game.description());
	}

	// Depth first: the last listed sub-directory is scanned next.
	if (entry.depth < kMaxScanDepth) {
		for (uint i = 0; i < files.size(); ++i) {
			if (files[i].isDirectory()) {
				ScanEntry sub = {files[i], entry.depth + 1};
				_scanStack.push(sub);
			}
		}
	}
	++_dirsScanned;
}

void MassAddDialog::updateProgress() {
	if (_scanStack.empty()) {
		_okButton->setEnabled(true);
		_dirProgressText->setLabel("Scan complete!");
		_gameProgressText->setLabel(Common::String::printf("Discovered %d new games.", (int)_games.size()));
	} else {
		_dirProgressText->setLabel(Common::String::printf("Scanned %d directories ...", _dirsScanned));
		_gameProgressText->setLabel(
		    Common::String::printf("Discovered %d new games ...", (int)_games.size()));
	}
	if (!_games.empty())
		_list->scrollToEnd();
	drawDialog();
}

void MassAddDialog::handleTickle() {
	if (!_scanStack.empty()) {
		const uint32 start = g_system->getMillis();
		do {
			scanNextDirectory();
		} while (!_scanStack.empty() && g_system->getMillis() - start <= kSliceMillis);
		updateProgress();
	}
	Dialog::handleTickle();
}

void MassAddDialog::handleKeyDown(Common::KeyState state) {
	// The focused list would take Return for itself and drop it.
	if (state.ascii == Common::ASCII_RETURN && _okButton->isEnabled()) {
		handleCommand(_okButton, kOkCommand, 0);
		return;
	}
	Dialog::handleKeyDown(state);
}

void MassAddDialog::addFoundGames() {
	// Named in this order, games of the same preferred target get their suffixes in it.
	Common::sort(_games.begin(), _games.end(), GameTargetLess());
	for (uint i = 0; i < _games.size(); ++i) {
		debug(1, "  Added gameid '%s', desc '%s'\n", _games[i].gameid().c_str(),
		      _games[i].description().c_str());
		_games[i].gameid() = addGameToConf(_games[i]);
	}
	conf().flushToDisk();

	if (!_games.empty()) {
		Common::sort(_games.begin(), _games.end(), GameDescLess());
		_firstAddedTarget = _games[0].gameid();
		conf().set("temp_selection", _firstAddedTarget);
	}
}

void MassAddDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
		case kOkCommand:
			// Only a finished scan is added.
			if (!_scanStack.empty())
				break;
			addFoundGames();
			close();
			break;
		case kCancelCommand:
			_games.clear();
			close();
			break;
		default:
			Dialog::handleCommand(sender, cmd, data);
			break;
	}
}

} // End of namespace GUI
