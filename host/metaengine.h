// The object an engine plug-in hands the host: the engine's factory and catalogue. Through it the
// host lists the supported games, recognises game data, creates the engine for a target and lists,
// inspects and deletes the target's saves.
#ifndef HOST_METAENGINE_H
#define HOST_METAENGINE_H

#include "core/error.h"
#include "files/fs.h"
#include "host/game-descriptor.h"
#include "host/plugins.h"

class Engine;
class OSystem;

// The slot order of the virtual operations is an interface to separately built plug-ins: never
// reorder, insert or remove any.
class MetaEngine : public PluginObject {
public:
	// What a meta-engine offers beyond the required operations.
	enum MetaEngineFeature : int {
		kMetaFeatureListSaves = 0,     // listSaves lists the target's saves
		kMetaFeatureLoadOnStart = 1,   // the engine loads the save in the transient "save_slot" at start
		kMetaFeatureDeleteSave = 2,    // removeSaveState deletes a save
		kMetaFeatureSaveMetaInfo = 3,  // querySaveMetaInfos gives details of one save
		kMetaFeatureSaveThumbnail = 4, // ... with a thumbnail
		kMetaFeatureSaveDate = 5,      // ... with "save_date" and "save_time"
		kMetaFeatureSavePlayTime = 6   // ... with "play_time"
	};

	~MetaEngine() override;

	// The engine's name (also the plug-in's name).
	const char *getName() const override = 0;
	// The rights notice of the games the engine plays.
	virtual const char *getRightsNotice() const = 0;
	// Every game id the engine supports, with its description.
	virtual GameList getSupportedGames() const = 0;
	// The descriptor of the id; its "gameid" is empty when the engine does not know the id.
	virtual GameDescriptor findGame(const char *gameid) const = 0;
	// The games recognised among the entries of one directory.
	virtual GameList detectGames(const Common::FSList &fslist) const = 0;
	// Creates the engine for the active target; on kErrorNone *engine holds a new engine that the
	// caller deletes.
	virtual Common::Error createInstance(OSystem *syst, Engine **engine) const = 0;

	// The target's saves; none by default.
	virtual SaveStateList listSaves(const char *target) const;
	// The highest save slot number; 0 by default.
	virtual int getMaximumSaveSlot() const;
	// Deletes a save; does nothing by default.
	virtual void removeSaveState(const char *target, int slot) const;
	// Details of one save; by default a descriptor with slot "-1" and no description.
	virtual SaveStateDescriptor querySaveMetaInfos(const char *target, int slot) const;
	// Whether the meta-engine offers the feature; false by default.
	virtual bool hasFeature(MetaEngineFeature f) const;
};

// An engine plug-in: its object is a MetaEngine.
typedef PluginSubclass<MetaEngine> EnginePlugin;

#endif
