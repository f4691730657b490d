// The dialog in which the user picks a save slot of one target: an existing save to load, or a slot
// (with a description typed in the list) to save into. It returns the slot; the caller loads or saves.
#ifndef APP_SAVELOAD_H
#define APP_SAVELOAD_H

#include "core/array.h"
#include "core/str.h"
#include "gui/dialog.h"
#include "host/game-descriptor.h"
#include "host/metaengine.h"

namespace GUI {

class ButtonWidget;
class ContainerWidget;
class GraphicsWidget;
class ListWidget;
class StaticTextWidget;

class SaveLoadChooser : public Dialog {
public:
	SaveLoadChooser(const Common::String &title, const Common::String &buttonLabel);
	~SaveLoadChooser() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	// Places the thumbnail, frame and labels when the theme shows them, then the named widgets.
	void reflowLayout() override;
	// Opens with the result -1, so leaving without a choice returns it.
	void open() override;
	// Unbinds the plug-in and target and empties the list.
	void close() override;

	// Save mode: the user types the description in the list.
	void setSaveMode(bool save);
	using Dialog::runModal;
	// Lists the target's saves (the target active meanwhile); the chosen slot, or -1 for none.
	int runModal(const PluginSubclass<MetaEngine> *plugin, const Common::String &target);
	// The selected row's text, else the chosen row's (in save mode the typed description).
	const Common::String &getResultString() const;

	ListWidget *getListWidget() const { return _list; }

protected:
	void updateSaveList();
	void updateSelection(bool redraw);
	void choose();

	ListWidget *_list;
	ButtonWidget *_chooseButton;
	ButtonWidget *_deleteButton;
	GraphicsWidget *_thumbnail;
	ContainerWidget *_infoFrame;
	StaticTextWidget *_dateLabel;
	StaticTextWidget *_timeLabel;
	StaticTextWidget *_playTimeLabel;
	const PluginSubclass<MetaEngine> *_plugin;
	bool _canDelete;
	bool _hasMetaInfo;
	bool _hasThumbnail;
	bool _hasSaveDate;
	bool _hasPlayTime;
	Common::String _target;
	SaveStateList _saves;
	Common::String _resultText;
	byte _emptyThumbColor[3];
};

} // End of namespace GUI

#endif
