// The file browser: walks the file system and chooses a directory (directory mode) or a file (file
// mode). Entries are listed directories first; the directory listed last is kept in the configuration
// as "browser_lastpath", so the next browser starts there.
#ifndef GUI_BROWSER_H
#define GUI_BROWSER_H

#include "files/fs.h"
#include "gui/dialog.h"

namespace GUI {

enum : uint32 { kGoUpCmd = makeCommand('G', 'o', 'U', 'p') };

class ListWidget;
class StaticTextWidget;

class BrowserDialog : public Dialog {
public:
	BrowserDialog(const char *title, bool dirBrowser);
	~BrowserDialog() override {}

	// Moves to "browser_lastpath" (or "." when that is no directory) and lists it.
	void open() override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	// The chosen entry; meaningful after a result of 1.
	const Common::FSNode &getResult() const { return _choice; }
	const Common::FSNode &getDirectory() const { return _node; }
	ListWidget *getListWidget() const { return _fileList; }

protected:
	void updateListing();
	void enter(const Common::FSNode &node);
	void choose(const Common::FSNode &node);

	ListWidget *_fileList;
	StaticTextWidget *_currentPath;
	Common::FSNode _node;
	Common::FSList _nodeContent;
	Common::FSNode _choice;
	bool _isDirBrowser;
};

} // End of namespace GUI

#endif
