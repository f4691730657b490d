// The plug-in object model: what a plug-in provides, how the host holds and loads it, and the
// providers that find plug-ins (built into the executable, or shared objects named "*.plugin").
#ifndef HOST_PLUGINS_H
#define HOST_PLUGINS_H

#include "core/array.h"
#include "core/plugin-object.h"
#include "core/types.h"

namespace Common {
class FSNode;
class FSList;
} // End of namespace Common

// Version of the plug-in interface as a whole, and of each kind's object interface.
enum { kPluginApiVersion = 1 };
extern const int32 pluginTypeVersions[kPluginTypeCount];

class Plugin;
class MetaEngine;
class MusicPluginObject;

// A plug-in of one kind as the rest of the host sees it: its object typed as the kind's class.
// Every Plugin is one of these for each kind (a base of Plugin), so a Plugin pointer converts to it
// implicitly; only use the view of the plug-in's own kind.
template <class PO_t> class PluginSubclass {
public:
	typedef Common::Array<PluginSubclass *> List;

	// The plug-in object as the kind's class; null while the plug-in is not loaded.
	PO_t *operator->() const;
	PO_t &operator*() const { return *operator->(); }

	// The plug-in object's name.
	const char *getName() const;
	PluginType getType() const;

	// The plug-in itself.
	Plugin *getPlugin();
	const Plugin *getPlugin() const;

protected:
	PluginSubclass() {}
	~PluginSubclass() {}
};

// The host's handle of one plug-in.
class Plugin : public PluginSubclass<MetaEngine>, public PluginSubclass<MusicPluginObject> {
public:
	// No object and no kind yet (kPluginTypeCount stands for "not known").
	Plugin() : _pluginObject(0), _type(kPluginTypeCount) {}
	virtual ~Plugin() {}

	// Makes the plug-in usable; false (with a warning) when it cannot be.
	virtual bool loadPlugin() = 0;
	// Releases what loadPlugin obtained; afterwards the plug-in is only fit to be deleted.
	virtual void unloadPlugin() = 0;

	// The plug-in object's name; the object must be present.
	const char *getName() const { return _pluginObject->getName(); }
	// The kind; for a dynamic plug-in only known once it is loaded.
	PluginType getType() const { return _type; }
	// The plug-in object, or null while the plug-in is not loaded.
	PluginObject *getObject() const { return _pluginObject; }

protected:
	PluginObject *_pluginObject;
	PluginType _type;
};

typedef Common::Array<Plugin *> PluginList;

template <class PO_t> inline Plugin *PluginSubclass<PO_t>::getPlugin() {
	return static_cast<Plugin *>(this);
}

template <class PO_t> inline const Plugin *PluginSubclass<PO_t>::getPlugin() const {
	return static_cast<const Plugin *>(this);
}

template <class PO_t> inline PO_t *PluginSubclass<PO_t>::operator->() const {
	return static_cast<PO_t *>(getPlugin()->getObject());
}

template <class PO_t> inline const char *PluginSubclass<PO_t>::getName() const {
	return getPlugin()->getName();
}

template <class PO_t> inline PluginType PluginSubclass<PO_t>::getType() const {
	return getPlugin()->getType();
}

// A plug-in built into the executable: it holds its object from construction and deletes it.
class StaticPlugin : public Plugin {
public:
	// Takes ownership of the object.
	StaticPlugin(PluginObject *pluginobject, PluginType type);
	~StaticPlugin() override;

	bool loadPlugin() override { return true; }
	void unloadPlugin() override {}
};

// A plug-in in a file: its object comes from the file's four entry points, which are checked first.
class DynamicPlugin : public Plugin {
public:
	typedef void (*VoidFunc)();

	// Checks the entry points and takes the object; false (with a warning, after unloadPlugin) when
	// the file is not a plug-in this host can use.
	bool loadPlugin() override;
	// Deletes the plug-in object, if any.
	void unloadPlugin() override;

	// The address of an exported symbol of the loaded file; null (with a warning) when missing.
	virtual VoidFunc findSymbol(const char *symbol) = 0;
};

// Finds plug-ins.
class PluginProvider {
public:
	virtual ~PluginProvider() {}

	// New plug-ins, not loaded yet, owned by the caller.
	virtual PluginList getPlugins() = 0;
};

// Finds plug-in files in the working directory, "plugins", the provider's own directories and the
// "pluginspath" setting.
class FilePluginProvider : public PluginProvider {
public:
	// A plug-in for every plug-in file of the directories; nothing is opened here.
	PluginList getPlugins() override;

protected:
	// A new plug-in for the file.
	virtual Plugin *createPlugin(const Common::FSNode &node) const = 0;
	// Whether the file's name looks like a plug-in's ("*.plugin", exact case).
	virtual bool isPluginFilename(const Common::FSNode &node) const;
	// Appends the directories searched after "." and "plugins".
	virtual void addCustomDirectories(Common::FSList &dirs) const;
};

// The music plug-ins built into the executable.
class StaticPluginProvider : public PluginProvider {
public:
	PluginList getPlugins() override;
};

#endif
