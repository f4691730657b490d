// The save/load chooser.
#include "app/saveload.h"

#include <stdlib.h>

#include "core/system.h"
#include "core/textconsole.h"
#include "files/config-manager.h"
#include "gui/gui-manager.h"
#include "gui/list.h"
#include "gui/message.h"
#include "gui/theme/theme-eval.h"
#include "gui/widget.h"

namespace GUI {

// Offers the save slots of one target as list rows, with _saves and the rows kept in step so that
// the row number is the slot number. runModal stores the plug-in and its features, then lays out
// and fills the dialog; each change of selection goes through updateSelection, which sets the
// preview and the buttons. The state of the Choose button later decides whether an activated row
// reaches choose. choose records slot and text before close, since close empties both lists and
// unbinds the plug-in.
enum : uint32 { kChooseCmd = makeCommand('C', 'H', 'O', 'S'), kDelCmd = makeCommand('D', 'E', 'L', ' ') };

namespace {

const char *const kUntitled = "Untitled savestate";

// Text that does not begin with a number gives 0, so such a save counts as slot 0.
int slotOf(const SaveStateDescriptor &desc) {
	return atoi(desc.save_slot().c_str());
}

// The saves by ascending slot, each slot once (the first reported wins) and no negative slot.
void sortAndDropDuplicates(SaveStateList &saves) {
	// Insertion from the back: reported slots 5, 2, 5, -1 end as 2, 5, because the second 5 meets
	// its equal just below its place and is dropped.
	SaveStateList sorted;
	for (uint i = 0; i < saves.size(); ++i) {
		const int slot = slotOf(saves[i]);
		if (slot < 0)
			continue;
		uint pos = sorted.size();
		while (pos > 0 && slotOf(sorted[pos - 1]) > slot)
			--pos;
		if (pos > 0 && slotOf(sorted[pos - 1]) == slot)
			continue;
		sorted.insert_at((int)pos, saves[i]);
	}
	saves = sorted;
}

} // namespace

SaveLoadChooser::SaveLoadChooser(const Common::String &title, const Common::String &buttonLabel)
    : Dialog("SaveLoadChooser"), _plugin(nullptr), _canDelete(false), _hasMetaInfo(false),
      _hasThumbnail(false), _hasSaveDate(false), _hasPlayTime(false) {
	_emptyThumbColor[0] = _emptyThumbColor[1] = _emptyThumbColor[2] = 0;
	_backgroundType = ThemeEngine::kDialogBgSpecial;

	new StaticTextWidget(this, "SaveLoadChooser.Title", title);
	_list = new ListWidget(this, "SaveLoadChooser.List");
	_list->setNumberingMode(kNumberingFromZero);
	_list->setEditable(false);

	_thumbnail = new GraphicsWidget(this, 0, 0, 10, 10);
	_dateLabel = new StaticTextWidget(this, 0, 0, 10, 10, "No date saved", Graphics::kHAlignCentre);
	_timeLabel = new StaticTextWidget(this, 0, 0, 10, 10, "No time saved", Graphics::kHAlignCentre);
	_playTimeLabel = new StaticTextWidget(this, 0, 0, 10, 10, "No playtime saved", Graphics::kHAlignCentre);

	new ButtonWidget(this, "SaveLoadChooser.Cancel", "Cancel", kCloseCommand, 0);
	_chooseButton = new ButtonWidget(this, "SaveLoadChooser.Choose", buttonLabel, kChooseCmd, 0);
	_chooseButton->setEnabled(false);
	_deleteButton = new ButtonWidget(this, "SaveLoadChooser.Delete", "Delete", kDelCmd, 0);
	_deleteButton->setEnabled(false);

	_infoFrame = new ContainerWidget(this, 0, 0, 10, 10);
}

SaveLoadChooser::~SaveLoadChooser() {}

// The list's editable flag is the only record of the mode; updateSelection and handleCommand read
// it back to tell saving from loading.
void SaveLoadChooser::setSaveMode(bool save) {
	_list->setEditable(save);
}

// Once close has emptied the list no index is in range, so a caller asking after the dialog has
// ended gets the copy choose made.
const Common::String &SaveLoadChooser::getResultString() const {
	const int sel = _list->getSelected();
	if (sel >= 0 && sel < (int)_list->getShownList().size())
		return _list->getShownList()[sel];
	return _resultText;
}

int SaveLoadChooser::runModal(const PluginSubclass<MetaEngine> *plugin, const Common::String &target) {
	_thumbnail->setGfx(nullptr);

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::String oldDomain = conf.getActiveDomainName();
	conf.setActiveDomain(target);

	_plugin = plugin;
	_target = target;
	const MetaEngine &meta = **plugin;
	_canDelete = meta.hasFeature(MetaEngine::kMetaFeatureDeleteSave);
	_hasMetaInfo = meta.hasFeature(MetaEngine::kMetaFeatureSaveMetaInfo);
	_hasThumbnail = _hasMetaInfo && meta.hasFeature(MetaEngine::kMetaFeatureSaveThumbnail);
	_hasSaveDate = _hasMetaInfo && meta.hasFeature(MetaEngine::kMetaFeatureSaveDate);
	_hasPlayTime = _hasMetaInfo && meta.hasFeature(MetaEngine::kMetaFeatureSavePlayTime);

	_resultText.clear();
	// The layout reads the feature flags set above. It may call updateSelection, which at this
	// point finds no row and queries no save.
	reflowLayout();
	updateSaveList();

	const int result = Dialog::runModal();
	conf.setActiveDomain(oldDomain);
	return result;
}

void SaveLoadChooser::open() {
	Dialog::open();
	// Slot 0 is a valid choice, so leaving without one needs a value below every slot.
	setResult(-1);
}

void SaveLoadChooser::close() {
	// From here the null _plugin keeps updateSelection from querying and the delete command from
	// acting.
	_plugin = nullptr;
	_target.clear();
	_saves.clear();
	_list->setList(ListWidget::StringArray());
	Dialog::close();
}

// Builds one row per slot, up to the last save or the plug-in's maximum, whichever is higher.
// Saves in slots 1 and 3 with a maximum of 4 give five rows: free, save, free, save, free.
void SaveLoadChooser::updateSaveList() {
	_saves = (*_plugin)->listSaves(_target.c_str());
	sortAndDropDuplicates(_saves);

	ListWidget::StringArray rows;
	ListWidget::ColorList colors;
	int next = 0;
	for (uint i = 0; i < _saves.size(); ++i) {
		const int slot = slotOf(_saves[i]);
		while (next < slot) {
			// Inserting moves the real save one place up, so i advances with next and points at
			// that save again when the gap is filled.
			_saves.insert_at(next, SaveStateDescriptor(next, ""));
			rows.push_back("");
			colors.push_back(ThemeEngine::kFontColorNormal);
			++next;
			++i;
		}
		Common::String trimmed = _saves[i].description();
		trimmed.trim();
		// An empty row means a free slot to the rest of the dialog, so a save with a blank
		// description needs some text. The colour tells this label from the same words typed by
		// the user.
		if (trimmed.empty()) {
			rows.push_back(kUntitled);
			colors.push_back(ThemeEngine::kFontColorAlternative);
		} else {
			rows.push_back(_saves[i].description());
			colors.push_back(ThemeEngine::kFontColorNormal);
		}
		++next;
	}
	const int maxSlot = (*_plugin)->getMaximumSaveSlot();
	for (; next <= maxSlot; ++next) {
		rows.push_back("");
		colors.push_back(ThemeEngine::kFontColorNormal);
		_saves.push_back(SaveStateDescriptor(next, ""));
	}
	_list->setList(rows, &colors);
}

void SaveLoadChooser::updateSelection(bool redraw) {
	const int sel = _list->getSelected();
	bool deletable = _canDelete;
	bool writeProtected = false;
	bool edit = _list->isEditable();
	const bool hasRow = sel >= 0 && sel < (int)_list->getShownList().size() && sel < (int)_saves.size();
	const bool rowFilled = hasRow && !_list->getShownList()[sel].empty();

	// Defaults come first, so that a save lacking a picture or date does not keep those of the row
	// selected before.
	_thumbnail->setGfx(-1, -1, _emptyThumbColor[0], _emptyThumbColor[1], _emptyThumbColor[2]);
	_dateLabel->setLabel("No date saved");
	_timeLabel->setLabel("No time saved");
	_playTimeLabel->setLabel("No playtime saved");

	if (rowFilled && _hasMetaInfo && _plugin) {
		const SaveStateDescriptor desc = (*_plugin)->querySaveMetaInfos(_target.c_str(), slotOf(_saves[sel]));
		deletable = desc.getBool("is_deletable") && _canDelete;
		writeProtected = desc.getBool("is_write_protected");
		// Write protection matters only for saving: it prevents the edit and disables Choose
		// below, while in load mode Choose just needs a filled row.
		if (writeProtected)
			edit = false;
		if (_hasThumbnail && desc.getThumbnail()) {
			_thumbnail->setGfx(desc.getThumbnail());
			_thumbnail->useAlpha(256);
		}
		if (_hasSaveDate) {
			if (desc.contains("save_date"))
				_dateLabel->setLabel("Date: " + desc.getVal("save_date"));
			if (desc.contains("save_time"))
				_timeLabel->setLabel("Time: " + desc.getVal("save_time"));
		}
		if (_hasPlayTime && desc.contains("play_time"))
			_playTimeLabel->setLabel("Playtime: " + desc.getVal("play_time"));
	}

	if (!_list->isEditable()) {
		_chooseButton->setEnabled(rowFilled);
	} else {
		_chooseButton->setEnabled(hasRow && !writeProtected);
		if (edit) {
			_list->startEditMode();
			// An enabled button implies a valid row here, so sel can index the list. The edit
			// starts empty, or the placeholder label would become the description.
			if (_chooseButton->isEnabled() && _list->getShownList()[sel] == kUntitled &&
			    _list->getSelectionColor() == ThemeEngine::kFontColorAlternative) {
				_list->setEditString("");
				_list->setEditColor(ThemeEngine::kFontColorNormal);
			}
		}
	}

	_deleteButton->setEnabled(deletable && rowFilled);

	if (redraw) {
		_thumbnail->draw();
		_dateLabel->draw();
		_timeLabel->draw();
		_playTimeLabel->draw();
		_chooseButton->draw();
		_deleteButton->draw();
		draw();
	}
}

void SaveLoadChooser::choose() {
	// Ending an edit sends the activation command, which chooses and closes through this function
	// once more; the dialog is then closed already.
	const bool editing = _list->isEditing();
	_list->endEditMode();
	if (editing || !isVisible())
		return;
	const int sel = _list->getSelected();
	// Both reads must come before close, which empties _saves and the list.
	if (!_saves.empty() && sel >= 0 && sel < (int)_saves.size()) {
		setResult(slotOf(_saves[sel]));
		_resultText = _list->getShownList()[sel];
	}
	close();
}

void SaveLoadChooser::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	const int sel = _list->getSelected();
	switch (cmd) {
		case kChooseCmd:
			choose();
			break;
		case kListItemActivatedCmd:
		case kListItemDoubleClickedCmd:
			// In load mode a free slot cannot be activated; in save mode an empty text is
			// accepted, and a write-protected save is held back by the disabled button.
			if (sel >= 0 && _chooseButton->isEnabled() &&
			    (_list->isEditable() || !_list->getShownList()[sel].empty()))
				choose();
			break;
		case kDelCmd:
			if (sel >= 0 && _canDelete && _plugin) {
				MessageDialog alert("Do you really want to delete this savegame?", "Delete", "Cancel");
				if (alert.runModal() == 1) {
					(*_plugin)->removeSaveState(_target.c_str(), slotOf(_saves[sel]));
					setResult(-1);
					_list->setSelected(-1);
					updateSaveList();
					updateSelection(true);
				}
			}
			break;
		case kListSelectionChangedCmd:
			updateSelection(true);
			break;
		case kCloseCommand:
			cancel();
			break;
		default:
			Dialog::handleCommand(sender, cmd, data);
			break;
	}
}

void SaveLoadChooser::reflowLayout() {
	GuiManager &gui = GuiManager::instance();
	// Without picture support the whole information area is hidden, even when the plug-in supplies
	// dates or play times.
	if (gui.xmlEval()->getVar("Globals.SaveLoadChooser.ExtInfo.Visible", 0) == 1 && _hasThumbnail) {
		int16 x, y;
		uint16 w, h;
		if (!gui.xmlEval()->getWidgetData("SaveLoadChooser.Thumbnail", x, y, w, h))
			error("Error when loading position data for Save/Load Thumbnails.");
		const int fh = gui.getFontHeight(ThemeEngine::kFontStyleDefault);
		const int screenHeight = g_system->getHeight();
		// Heights such as 200, 350 and 400 get a picture of 160x100, others such as 240 and 480
		// get 160x120.
		const int thumbH = (screenHeight % 200 == 0 || screenHeight == 350) ? 100 : 120;
		const int tx = x + w / 2 - 80;
		const int ty = y + fh + 2;
		const int hidden = (_hasSaveDate ? 0 : 1) + (_hasPlayTime ? 0 : 1);
		_infoFrame->resize(x, y, w, h - (fh + 2) * hidden);
		_thumbnail->resize(tx, ty, 160, thumbH);
		// One blank line separates picture and text. With y 20, font height 10 and a picture 100
		// high, the date goes to 144, the time to 156 and the play time to 168, or to 144 without
		// a date.
		int lineY = ty + thumbH + fh + 2;
		if (_hasSaveDate) {
			_dateLabel->resize(tx, lineY, 160, fh + 2);
			lineY += fh + 2;
			_timeLabel->resize(tx, lineY, 160, fh + 2);
			lineY += fh + 2;
		}
		if (_hasPlayTime)
			_playTimeLabel->resize(tx, lineY, 160, fh + 2);
		_infoFrame->setVisible(true);
		_thumbnail->setVisible(true);
		_dateLabel->setVisible(_hasSaveDate);
		_timeLabel->setVisible(_hasSaveDate);
		_playTimeLabel->setVisible(_hasPlayTime);
		_emptyThumbColor[0] = _emptyThumbColor[1] = _emptyThumbColor[2] = 0;
		updateSelection(false);
	} else {
		_infoFrame->setVisible(false);
		_thumbnail->setVisible(false);
		_dateLabel->setVisible(false);
		_timeLabel->setVisible(false);
		_playTimeLabel->setVisible(false);
	}
	Dialog::reflowLayout();
}

} // End of namespace GUI
