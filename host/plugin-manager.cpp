// Loading, filing and unloading plug-ins; the engine and music managers.
#include "host/plugin-manager.h"

#include "core/debug.h"

// Collects plug-ins from the providers, loads them and files them by kind in lists that the engine
// and music managers read through the PluginManager singleton. Providers are asked in the order
// they were added, so a later plug-in can take the place of an earlier one. The two managers copy
// a list on each call and own nothing: the pointers in such a copy dangle once the plug-in manager
// unloads or replaces those plug-ins.
DECLARE_SINGLETON(PluginManager)
DECLARE_SINGLETON(EngineManager)
DECLARE_SINGLETON(MusicManager)

// PluginManager ----------------------------------------------------------------------------------------

PluginManager::PluginManager() {
	// The built-in music plug-ins always come from the first provider.
	addPluginProvider(new StaticPluginProvider());
}

PluginManager::~PluginManager() {
	unloadPlugins();
	for (uint i = 0; i < _providers.size(); ++i)
		delete _providers[i];
	_providers.clear();
}

void PluginManager::addPluginProvider(PluginProvider *pp) {
	_providers.push_back(pp);
}

void PluginManager::loadPlugins() {
	for (uint p = 0; p < _providers.size(); ++p) {
		PluginList pl = _providers[p]->getPlugins();
		// tryLoadPlugin takes over each pointer and may delete it at once, so pl must not be used
		// after this loop.
		for (uint i = 0; i < pl.size(); ++i)
			tryLoadPlugin(pl[i]);
	}
}

bool PluginManager::tryLoadPlugin(Plugin *plugin) {
	if (!plugin)
		return false;
	// No unloadPlugin is needed on failure, because a dynamic plug-in's loadPlugin has already
	// released what it obtained.
	if (!plugin->loadPlugin()) {
		delete plugin;
		return false;
	}
	if (plugin->getType() < 0 || plugin->getType() >= kPluginTypeCount) {
		// Only a provider's own fault; dynamic plug-ins are checked while loading.
		plugin->unloadPlugin();
		delete plugin;
		return false;
	}

	PluginList &list = _plugins[plugin->getType()];
	const Common::String name(plugin->getName());
	for (uint i = 0; i < list.size(); ++i) {
		if (name == list[i]->getName()) {
			// Unload before deleting: a dynamic plug-in's destructor leaves its object and library be.
			Plugin *old = list[i];
			// Reusing the slot keeps the order: with A, B and C loaded, a second B still leaves A,
			// B, C.
			list[i] = plugin;
			old->unloadPlugin();
			delete old;
			debug(1, "Replaced the duplicated plugin: '%s'", name.c_str());
			return true;
		}
	}

	list.push_back(plugin);
	return true;
}

// Compares pointers, not names. With A, B and C loaded and B passed, A and C are deleted and the
// list becomes just B; a null or unlisted plugin leaves it empty.
void PluginManager::unloadPluginsExcept(PluginType type, const Plugin *plugin) {
	PluginList &list = _plugins[type];
	Plugin *found = 0;
	for (uint i = 0; i < list.size(); ++i) {
		if (list[i] == plugin) {
			found = list[i];
		} else {
			list[i]->unloadPlugin();
			delete list[i];
		}
	}
	list.clear();
	if (found)
		list.push_back(found);
}

void PluginManager::unloadPlugins() {
	unloadPluginsExcept(kPluginTypeEngine, (const Plugin *)0);
	unloadPluginsExcept(kPluginTypeMusic, (const Plugin *)0);
}

// EngineManager ----------------------------------------------------------------------------------------

EnginePlugin::List EngineManager::getPlugins() const {
	const PluginList &plugins = PluginManager::instance().getPlugins(kPluginTypeEngine);
	EnginePlugin::List list;
	// The implicit conversion picks the MetaEngine view, which is valid because this list holds
	// engine plug-ins only.
	for (uint i = 0; i < plugins.size(); ++i)
		list.push_back(plugins[i]);
	return list;
}

GameDescriptor EngineManager::findGame(const Common::String &gameName, const EnginePlugin **plugin) const {
	GameDescriptor result;
	if (plugin)
		*plugin = 0;

	const EnginePlugin::List plugins = getPlugins();
	for (uint i = 0; i < plugins.size(); ++i) {
		result = (*plugins[i])->findGame(gameName.c_str());
		if (!result.gameid().empty()) {
			if (plugin)
				*plugin = plugins[i];
			break;
		}
	}
	return result;
}

GameList EngineManager::detectGames(const Common::FSList &fslist) const {
	GameList candidates;
	const EnginePlugin::List plugins = getPlugins();
	// Results are appended without merging, so a game that two plug-ins recognise appears twice.
	for (uint i = 0; i < plugins.size(); ++i)
		candidates.push_back((*plugins[i])->detectGames(fslist));
	return candidates;
}

// MusicManager -----------------------------------------------------------------------------------------

MusicPlugin::List MusicManager::getPlugins() const {
	const PluginList &plugins = PluginManager::instance().getPlugins(kPluginTypeMusic);
	MusicPlugin::List list;
	for (uint i = 0; i < plugins.size(); ++i)
		list.push_back(plugins[i]);
	return list;
}
