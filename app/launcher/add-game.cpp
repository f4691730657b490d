// The launcher's add command: one game detected in a chosen directory, or with Shift held every game
// of a directory tree.
#include "app/launcher/launcher.h"

#include "app/launcher/editgame.h"
#include "app/launcher/massadd.h"
#include "core/events.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "gui/browser.h"
#include "gui/chooser.h"
#include "gui/list.h"
#include "gui/message.h"
#include "host/plugin-manager.h"

namespace GUI {

void LauncherDialog::addGame() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();

	if (g_system->getEventManager()->getModifierState() & Common::KBD_SHIFT) {
		MessageDialog alert("Do you really want to run the mass game detector? "
		                    "This could potentially add a huge number of games.",
		                    "Yes", "No");
		// The browser opens only after "Yes", which is result 1; any other answer skips the whole
		// step.
		if (alert.runModal() == 1 && _browser->runModal() > 0) {
			MassAddDialog massAdd(_browser->getResult());
			massAdd.runModal();

			const Common::String target = massAdd.getFirstAddedTarget();
			// With no target added, the list and its selection stay as they are.
			if (!target.empty()) {
				updateListing();
				selectTarget(target);
			}
			draw();
		}
		updateButtons();
		return;
	}

	// Only a directory without any game sends the user back to the browser.
	for (;;) {
		if (_browser->runModal() <= 0)
			return;

		const Common::FSNode dir = _browser->getResult();
		Common::FSList files;
		if (!dir.getChildren(files, Common::FSNode::kListModeAll, false)) {
			MessageDialog alert("Tavrion couldn't open the specified directory!");
			alert.runModal();
			return;
		}

		const GameList candidates = EngineManager::instance().detectGames(files);
		if (candidates.empty()) {
			MessageDialog alert("Tavrion could not find any game in the specified directory!");
			alert.runModal();
			continue;
		}

		// A single candidate is taken without asking. With several, a negative result from the
		// chooser ends the command and adds nothing.
		int idx = 0;
		if (candidates.size() > 1) {
			ChooserDialog chooser("Pick the game:", "Browser");
			ListWidget::StringArray descriptions;
			for (uint i = 0; i < candidates.size(); ++i)
				descriptions.push_back(candidates[i].description());
			chooser.setList(descriptions);
			idx = chooser.runModal();
		}
		if (idx < 0 || idx >= (int)candidates.size())
			return;

		GameDescriptor game = candidates[idx];
		// The path must be in the descriptor before addGameToConf() receives it, as the detected
		// entry is completed here with the chosen directory.
		game["path"] = dir.getPath();
		// The entry is created before editing because EditGameDialog reads and writes a
		// configuration domain; it is removed again below if the user cancels.
		const Common::String domain = addGameToConf(game);

		EditGameDialog editor(domain, game.description());
		if (editor.runModal() > 0) {
			conf.flushToDisk();
			updateListing();
			// Asks the editor for the name, since OK may have renamed the domain.
			selectTarget(editor.getDomain());
			draw();
		} else {
			// The editor renames only when OK is pressed, so after a cancel the first name still
			// identifies the entry.
			conf.removeGameDomain(domain);
		}
		return;
	}
}

} // End of namespace GUI
