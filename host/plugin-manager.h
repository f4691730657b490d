// The one holder of the loaded plug-ins, and the two views of its lists: the engine manager, which
// asks all engine plug-ins together, and the music manager, which offers the music plug-ins to
// engines.
#ifndef HOST_PLUGIN_MANAGER_H
#define HOST_PLUGIN_MANAGER_H

#include "audio/midi/musicplugin.h"
#include "core/singleton.h"
#include "core/str.h"
#include "host/metaengine.h"
#include "host/plugins.h"

// Asks its providers for plug-ins, loads them and keeps one per name and kind, in the order in which
// the names first appeared. Owns the providers and the loaded plug-ins.
class PluginManager : public Common::Singleton<PluginManager> {
	friend class Common::Singleton<PluginManager>;

public:
	~PluginManager() override;

	// Appends a provider, taking ownership.
	void addPluginProvider(PluginProvider *pp);

	// Loads every plug-in of every provider, replacing loaded plug-ins of the same name.
	void loadPlugins();
	// Loads the plug-in and files it (taking ownership); false, after deleting it, when loading
	// failed.
	bool tryLoadPlugin(Plugin *plugin);
	// Unloads and deletes every plug-in of the kind but plugin (which may be null).
	void unloadPluginsExcept(PluginType type, const Plugin *plugin);
	template <class PO_t> void unloadPluginsExcept(PluginType type, const PluginSubclass<PO_t> *plugin) {
		unloadPluginsExcept(type, plugin ? plugin->getPlugin() : (const Plugin *)0);
	}
	// Unloads and deletes every plug-in.
	void unloadPlugins();

	// The loaded plug-ins of the kind; valid until the next load or unload.
	const PluginList &getPlugins(PluginType t) const { return _plugins[t]; }

private:
	// Starts with the built-in music plug-ins' provider.
	PluginManager();

	PluginList _plugins[kPluginTypeCount];
	Common::Array<PluginProvider *> _providers;
};

EXTERN_SINGLETON(PluginManager)

// The questions the host asks of all engine plug-ins together.
class EngineManager : public Common::Singleton<EngineManager> {
	friend class Common::Singleton<EngineManager>;

public:
	// The loaded engine plug-ins, in the plug-in manager's order (a copy of its list).
	EnginePlugin::List getPlugins() const;

	// The descriptor of the first engine plug-in that knows the id; when none does, one with an empty
	// "gameid". *plugin (when plugin is not null) receives that plug-in, or null.
	GameDescriptor findGame(const Common::String &gameName, const EnginePlugin **plugin = 0) const;
	// Every game any engine plug-in detects among the files, plug-in by plug-in.
	GameList detectGames(const Common::FSList &fslist) const;

private:
	EngineManager() {}
};

EXTERN_SINGLETON(EngineManager)

// A music plug-in: its object is a MusicPluginObject.
typedef PluginSubclass<MusicPluginObject> MusicPlugin;

// Offers the music plug-ins to engine plug-ins.
class MusicManager : public Common::Singleton<MusicManager> {
	friend class Common::Singleton<MusicManager>;

public:
	// The loaded music plug-ins, in the plug-in manager's order (a copy of its list).
	MusicPlugin::List getPlugins() const;

private:
	MusicManager() {}
};

EXTERN_SINGLETON(MusicManager)

#endif
