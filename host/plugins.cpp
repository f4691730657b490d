// Static and dynamic plug-ins, the checks of a plug-in file's entry points, and the directory scan
// and built-in providers.
#include "host/plugins.h"

#include "audio/midi/musicplugin.h"
#include "core/debug.h"
#include "core/textconsole.h"
#include "files/config-manager.h"
#include "files/fs.h"

// Turns plug-in files and built-in objects into handles that the plug-in manager can load. The
// providers only create the handles; a file's entry points are examined later, when loadPlugin
// runs, in the order interface version, kind, kind's version, object. Each failure there goes
// through the virtual unloadPlugin, so a subclass can release its library as well and the caller
// only has to delete the handle. This table is indexed by PluginType and must keep that enum's
// order.
const int32 pluginTypeVersions[kPluginTypeCount] = {
    1, // kPluginTypeEngine: MetaEngine
    1, // kPluginTypeMusic: MusicPluginObject
};

// StaticPlugin -----------------------------------------------------------------------------------------

StaticPlugin::StaticPlugin(PluginObject *pluginobject, PluginType type) {
	_pluginObject = pluginobject;
	_type = type;
}

// unloadPlugin does nothing for a static plug-in, so the object is released here and stays usable
// until the handle is deleted.
StaticPlugin::~StaticPlugin() {
	delete _pluginObject;
}

// DynamicPlugin ----------------------------------------------------------------------------------------

namespace {

typedef int32 (*IntFunc)();
typedef PluginObject *(*GetObjectFunc)();

} // End of anonymous namespace

// The subclass must have opened its library before calling this, since every step depends on its
// findSymbol.
bool DynamicPlugin::loadPlugin() {
	// The version of the plug-in interface as a whole.
	IntFunc verFunc = reinterpret_cast<IntFunc>(findSymbol("PLUGIN_getVersion"));
	// findSymbol has already warned about a missing entry point, so these branches add no message.
	if (!verFunc) {
		unloadPlugin();
		return false;
	}
	if (verFunc() != kPluginApiVersion) {
		warning("Plugin uses a different API version (you have: '%d', needed is: '%d')", (int)verFunc(),
		        (int)kPluginApiVersion);
		unloadPlugin();
		return false;
	}

	// The kind of plug-in.
	IntFunc typeFunc = reinterpret_cast<IntFunc>(findSymbol("PLUGIN_getType"));
	if (!typeFunc) {
		unloadPlugin();
		return false;
	}
	int32 type = typeFunc();
	_type = (PluginType)type;
	// This range check must come before type is used as an index into pluginTypeVersions.
	if (type < 0 || type >= kPluginTypeCount) {
		warning("Plugin type unknown: %d", (int)type);
		unloadPlugin();
		return false;
	}

	// The version of the kind's object interface.
	IntFunc typeVerFunc = reinterpret_cast<IntFunc>(findSymbol("PLUGIN_getTypeVersion"));
	if (!typeVerFunc) {
		unloadPlugin();
		return false;
	}
	// The versions must match exactly, and before the object is fetched: PluginSubclass casts the
	// object to the kind's class unchecked, so a different virtual layout would make calls land in
	// the wrong functions.
	if (typeVerFunc() != pluginTypeVersions[type]) {
		warning("Plugin uses a different type API version (you have: '%d', needed is: '%d')",
		        (int)typeVerFunc(), (int)pluginTypeVersions[type]);
		unloadPlugin();
		return false;
	}

	// The object; the host owns it from now on.
	GetObjectFunc getObject = reinterpret_cast<GetObjectFunc>(findSymbol("PLUGIN_getObject"));
	if (!getObject) {
		unloadPlugin();
		return false;
	}
	_pluginObject = getObject();
	if (!_pluginObject) {
		warning("Couldn't get the plugin object");
		unloadPlugin();
		return false;
	}

	return true;
}

void DynamicPlugin::unloadPlugin() {
	delete _pluginObject;
	// Clearing the pointer makes a repeated call delete null, which has no effect.
	_pluginObject = 0;
}

// FilePluginProvider -----------------------------------------------------------------------------------

PluginList FilePluginProvider::getPlugins() {
	PluginList pl;

	// The order decides which duplicate wins, because the plug-in manager lets a later plug-in
	// replace a loaded one of the same kind and name. A plug-in from "pluginspath" therefore
	// displaces its namesake from "plugins".
	Common::FSList pluginDirs;
	pluginDirs.push_back(Common::FSNode("."));
	pluginDirs.push_back(Common::FSNode("plugins"));
	addCustomDirectories(pluginDirs);

	const Common::String &pluginsPath = Common::ConfigManager::instance().get("pluginspath");
	if (!pluginsPath.empty())
		pluginDirs.push_back(Common::FSNode(pluginsPath));

	for (uint d = 0; d < pluginDirs.size(); ++d) {
		const Common::FSNode &dir = pluginDirs[d];
		Common::FSList files;
		// A directory that cannot be listed is skipped with a debug message only, and the search
		// goes on with the next.
		if (!dir.getChildren(files, Common::FSNode::kListModeFiles)) {
			debug(1, "Couldn't open plugin directory '%s'", dir.getPath().c_str());
			continue;
		}
		debug(1, "Reading plugins from plugin directory '%s'", dir.getPath().c_str());

		for (uint i = 0; i < files.size(); ++i) {
			if (isPluginFilename(files[i]))
				pl.push_back(createPlugin(files[i]));
		}
	}

	return pl;
}

bool FilePluginProvider::isPluginFilename(const Common::FSNode &node) const {
	Common::String name = node.getName();
	return name.hasPrefix("") && name.hasSuffix(".plugin");
}

void FilePluginProvider::addCustomDirectories(Common::FSList &dirs) const {
	dirs.push_back(Common::FSNode("/usr/local/lib/tavrion"));
}

// StaticPluginProvider ---------------------------------------------------------------------------------

PluginList StaticPluginProvider::getPlugins() {
	// The plug-in manager asks this provider first, so a file plug-in of the same kind and name
	// later replaces the built-in one and keeps its place in the list.
	PluginList pl;
	pl.push_back(new StaticPlugin(g_NULL_getObject(), (PluginType)g_NULL_type));
	pl.push_back(new StaticPlugin(g_SEQ_getObject(), (PluginType)g_SEQ_type));
	pl.push_back(new StaticPlugin(g_ADLIB_getObject(), (PluginType)g_ADLIB_type));
	pl.push_back(new StaticPlugin(g_TOWNS_getObject(), (PluginType)g_TOWNS_type));
	pl.push_back(new StaticPlugin(g_TIMIDITY_getObject(), (PluginType)g_TIMIDITY_type));
	return pl;
}
