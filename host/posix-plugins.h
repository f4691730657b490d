// Plug-in files opened with the system's dynamic loader, and the provider that makes them for the
// files the directory scan finds.
#ifndef HOST_POSIX_PLUGINS_H
#define HOST_POSIX_PLUGINS_H

#include "core/str.h"
#include "host/plugins.h"

// A plug-in file at a path, opened when the plug-in is loaded and closed when it is unloaded.
class POSIXPlugin : public DynamicPlugin {
public:
	explicit POSIXPlugin(const Common::String &filename) : _filename(filename), _dlHandle(0) {}

	// Checks that the file is a whole shared object of this machine, opens the library with every
	// symbol bound at once, then checks its entry points; false (with a warning naming the file) when
	// the file is cut short, built for another machine, needs a symbol the host lacks, cannot be opened
	// or is not a usable plug-in.
	bool loadPlugin() override;
	// Deletes the plug-in object, then closes the library.
	void unloadPlugin() override;
	VoidFunc findSymbol(const char *symbol) override;

	const Common::String &getFileName() const { return _filename; }

private:
	Common::String _filename;
	void *_dlHandle;
};

// Makes POSIX plug-ins for the plug-in files of the scanned directories.
class POSIXPluginProvider : public FilePluginProvider {
protected:
	Plugin *createPlugin(const Common::FSNode &node) const override;
};

#endif
