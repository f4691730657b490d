// Plug-in files that the host must refuse, one fault per build (chosen by a definition): a different
// interface version, an unknown kind, a different kind version, a missing entry point, no object, or
// a symbol that the host does not have.
#include "host/plugins.h"

#ifndef BROKEN_API_VERSION
#define BROKEN_API_VERSION kPluginApiVersion
#endif
#ifndef BROKEN_TYPE
#define BROKEN_TYPE kPluginTypeMusic
#endif
#ifndef BROKEN_TYPE_VERSION
#define BROKEN_TYPE_VERSION 1
#endif

namespace {

class BrokenObject : public PluginObject {
public:
	const char *getName() const override { return "Broken"; }
};

} // End of anonymous namespace

#ifdef BROKEN_NEEDS_MISSING_SYMBOL
void tavrionHostFunctionThatDoesNotExist();
#endif

extern "C" {

TAVRION_EXPORT int32 PLUGIN_getVersion() {
	return BROKEN_API_VERSION;
}

TAVRION_EXPORT int32 PLUGIN_getType() {
	return BROKEN_TYPE;
}

#ifndef BROKEN_NO_TYPE_VERSION
TAVRION_EXPORT int32 PLUGIN_getTypeVersion() {
	return BROKEN_TYPE_VERSION;
}
#endif

TAVRION_EXPORT PluginObject *PLUGIN_getObject() {
#if defined(BROKEN_NULL_OBJECT)
	return 0;
#else
#ifdef BROKEN_NEEDS_MISSING_SYMBOL
	tavrionHostFunctionThatDoesNotExist();
#endif
	return new BrokenObject();
#endif
}

} // extern "C"
