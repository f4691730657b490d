// The file browser dialog.
#include "gui/browser.h"

#include "core/algorithm.h"
#include "files/config-manager.h"
#include "gui/chooser.h"
#include "gui/list.h"
#include "gui/widget.h"

namespace GUI {

namespace {
// Lists one directory at a time and turns list and button commands into moves through the file
// system or a final choice. Opening, entering a directory and going up all set _node and then call
// updateListing, which refills _nodeContent and the visible rows together. Row i therefore stands
// for _nodeContent[i], which is how handleCommand maps a row back to its entry. A choice is copied
// to _choice before the dialog closes with result 1.
const char *const kLastPathKey = "browser_lastpath";
} // End of anonymous namespace

BrowserDialog::BrowserDialog(const char *title, bool dirBrowser)
    : Dialog("Browser"), _isDirBrowser(dirBrowser) {
	_backgroundType = ThemeEngine::kDialogBgPlain;
	new StaticTextWidget(this, "Browser.Headline", title);
	_currentPath = new StaticTextWidget(this, "Browser.Path", "DUMMY");
	_fileList = new ListWidget(this, "Browser.List");
	_fileList->setNumberingMode(kNumberingNone);
	_fileList->setEditable(false);
	new ButtonWidget(this, "Browser.Up", "Go up", kGoUpCmd);
	new ButtonWidget(this, "Browser.Cancel", "Cancel", kCloseCommand);
	new ButtonWidget(this, "Browser.Choose", "Choose", kChooseCmd);
}

void BrowserDialog::open() {
	Dialog::open();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (conf.hasKey(kLastPathKey))
		_node = Common::FSNode(conf.get(kLastPathKey));
	if (!_node.isDirectory())
		_node = Common::FSNode(".");
	updateListing();
}

void BrowserDialog::updateListing() {
	const Common::String path = _node.getPath();
	_currentPath->setLabel(path);
	Common::ConfigManager::instance().set(kLastPathKey, path);

	// A failed read leaves an empty list, not the previous directory's entries. The emptiness test
	// keeps &_nodeContent[0] from indexing an empty list.
	if (!_node.getChildren(_nodeContent, Common::FSNode::kListModeAll, false))
		_nodeContent.clear();
	else if (!_nodeContent.empty())
		Common::sort(&_nodeContent[0], &_nodeContent[0] + _nodeContent.size());

	ListWidget::StringArray names;
	ListWidget::ColorList colors;
	for (uint32 i = 0; i < _nodeContent.size(); ++i) {
		const Common::FSNode &entry = _nodeContent[i];
		if (entry.isDirectory()) {
			names.push_back(entry.getDisplayName() + "/");
			colors.push_back(ThemeEngine::kFontColorNormal);
		} else {
			names.push_back(entry.getDisplayName());
			colors.push_back(ThemeEngine::kFontColorAlternative);
		}
	}
	// Only directory mode passes colors, to set files, which cannot be chosen there, apart from
	// directories.
	_fileList->setList(names, _isDirBrowser ? &colors : nullptr);
	_fileList->scrollTo(0);
	draw();
}

void BrowserDialog::enter(const Common::FSNode &node) {
	// node may refer into _nodeContent, which updateListing refills, so it is copied first.
	_node = node;
	updateListing();
}

void BrowserDialog::choose(const Common::FSNode &node) {
	_choice = node;
	setResult(1);
	close();
}

void BrowserDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	// Every entry index below is checked: a command may come from anywhere.
	const bool valid = data < _nodeContent.size();
	switch (cmd) {
		case kChooseCmd: {
			const int selected = _fileList->getSelected();
			// With no row selected, directory mode takes the listed directory itself and file mode
			// does nothing. A selected directory is entered in file mode but chosen in directory
			// mode.
			if (selected < 0 || selected >= (int)_nodeContent.size()) {
				if (_isDirBrowser)
					choose(_node);
			} else if (_nodeContent[selected].isDirectory() && !_isDirBrowser) {
				enter(_nodeContent[selected]);
			} else {
				choose(_nodeContent[selected]);
			}
			break;
		}
		case kListItemActivatedCmd:
		case kListItemDoubleClickedCmd:
			if (!valid)
				break;
			if (_nodeContent[data].isDirectory())
				enter(_nodeContent[data]);
			else if (!_isDirBrowser)
				choose(_nodeContent[data]);
			break;
		case kGoUpCmd:
			enter(_node.getParent());
			break;
		case kListSelectionChangedCmd:
			// Directory mode shows files but drops their selection, so Choose then takes the
			// listed directory.
			if (_isDirBrowser && valid && !_nodeContent[data].isDirectory())
				_fileList->setSelected(-1);
			break;
		default:
			Dialog::handleCommand(sender, cmd, data);
			break;
	}
}

} // End of namespace GUI
