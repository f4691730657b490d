// Plug-in files through dlopen: the only place where the host talks to the dynamic loader.
#include "host/posix-plugins.h"

#include "core/textconsole.h"
#include "files/fs.h"
#include "host/elf-check.h"

#include <dlfcn.h>
#include <string.h>

namespace {

// The loader's text for the last failure; never null.
const char *loaderError() {
	const char *err = dlerror();
	return err ? err : "unknown error";
}

} // End of anonymous namespace

bool POSIXPlugin::loadPlugin() {
	// The loader maps a file cut short without complaint and then dies on the missing pages, so the
	// file is looked at first. A missing one is left to the loader, which says so.
	const Common::FSNode node(_filename);
	if (node.exists()) {
		Common::SeekableReadStream *file = node.createReadStream();
		Common::String reason = "cannot be read";
		const bool usable = file && isLoadableSharedObject(*file, reason);
		delete file;
		if (!usable) {
			warning("Failed loading plugin '%s' (%s)", _filename.c_str(), reason.c_str());
			return false;
		}
	}
	// Every symbol is bound now: a plug-in that needs one the host lacks is refused here, where lazy
	// binding would let the loader end the whole program at the plug-in's first call into it.
	_dlHandle = dlopen(_filename.c_str(), RTLD_NOW);
	if (!_dlHandle) {
		warning("Failed loading plugin '%s' (%s)", _filename.c_str(), loaderError());
		return false;
	}
	return DynamicPlugin::loadPlugin();
}

void POSIXPlugin::unloadPlugin() {
	// The object's code lives in the library: delete it before closing.
	DynamicPlugin::unloadPlugin();
	if (_dlHandle) {
		if (dlclose(_dlHandle) != 0)
			warning("Failed unloading plugin '%s' (%s)", _filename.c_str(), loaderError());
		_dlHandle = 0;
	}
}

DynamicPlugin::VoidFunc POSIXPlugin::findSymbol(const char *symbol) {
	dlerror(); // forget an earlier failure, so that the text below is this look-up's
	void *addr = _dlHandle ? dlsym(_dlHandle, symbol) : 0;
	if (!addr) {
		warning("Failed loading symbol '%s' from plugin '%s' (%s)", symbol, _filename.c_str(),
		        _dlHandle ? loaderError() : "not loaded");
		return 0;
	}
	// An object pointer cannot be cast to a function pointer directly.
	static_assert(sizeof(VoidFunc) == sizeof(void *), "function and object pointers differ in size");
	VoidFunc func;
	memcpy(&func, &addr, sizeof(func));
	return func;
}

Plugin *POSIXPluginProvider::createPlugin(const Common::FSNode &node) const {
	return new POSIXPlugin(node.getPath());
}
