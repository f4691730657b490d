// Turning game data found on disk into configured targets: the one function that makes a target of a
// detected game, the orders in which found games are named and shown, and the dialog that scans a
// directory tree for games in short time slices and adds every game it found.
#ifndef APP_LAUNCHER_MASSADD_H
#define APP_LAUNCHER_MASSADD_H

#include "core/array.h"
#include "core/hashmap.h"
#include "core/stack.h"
#include "core/str.h"
#include "files/fs.h"
#include "gui/dialog.h"
#include "host/game-descriptor.h"

namespace GUI {

class ButtonWidget;
class ListWidget;
class StaticTextWidget;

// Creates a game domain for the game and returns its name: the preferred target, or when that is
// taken the preferred target followed by "-1", "-2" ... (the first free one). Every key of the
// descriptor with a value is copied but "preferredtarget". The configuration file is not written.
Common::String addGameToConf(const GameDescriptor &result);

// Orders games by preferred target, ignoring case.
struct GameTargetLess {
	bool operator()(const GameDescriptor &x, const GameDescriptor &y) const;
};

// Orders games by description, ignoring case.
struct GameDescLess {
	bool operator()(const GameDescriptor &x, const GameDescriptor &y) const;
};

// Scans the tree below a directory for games while it shows its progress, leaving out games that are
// configured already for the same path; OK (once the scan is complete) creates a target for each game
// found and writes the configuration. Cancel, also while the scan runs, closes the dialog without adding
// anything.
// Every directory is scanned once however many links lead to it, and no deeper than kMaxScanDepth.
class MassAddDialog : public Dialog {
public:
	// Levels below the start directory that are still scanned.
	static const int kMaxScanDepth = 64;

	explicit MassAddDialog(const Common::FSNode &startDir);
	~MassAddDialog() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	// Scans directories for about 50 ms (always at least one) and shows the progress.
	void handleTickle() override;
	// Return is OK's hot key even while the list of found games has the focus.
	void handleKeyDown(Common::KeyState state) override;

	// After OK, the target of the first added game in description order; "" after Cancel or when
	// nothing was found.
	Common::String getFirstAddedTarget() const { return _firstAddedTarget; }

protected:
	// A directory still to scan and how many levels it lies below the start directory.
	struct ScanEntry {
		Common::FSNode dir;
		int depth;
	};

	struct IdentityHash {
		uint operator()(const Common::FSNodeIdentity &id) const {
			return (uint)(id.file ^ (id.file >> 32) ^ (id.device * 31));
		}
	};

	typedef Common::HashMap<Common::String, Common::Array<Common::String>> PathMap;
	typedef Common::HashMap<Common::FSNodeIdentity, bool, IdentityHash> IdentitySet;

	// Scans the directory on top of the stack.
	void scanNextDirectory();
	// Whether the candidate found in the directory at path is configured there already.
	bool isConfigured(const GameDescriptor &candidate, const Common::String &path) const;
	void updateProgress();
	void addFoundGames();

	Common::Stack<ScanEntry> _scanStack;
	GameList _games;
	PathMap _pathToTargets;
	// The directories scanned (or being scanned), by identity.
	IdentitySet _visited;
	int _dirsScanned;
	Common::String _firstAddedTarget;

	ButtonWidget *_okButton;
	StaticTextWidget *_dirProgressText;
	StaticTextWidget *_gameProgressText;
	ListWidget *_list;
};

} // End of namespace GUI

#endif
