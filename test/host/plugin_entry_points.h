// The entry points that every test engine plug-in exports to the host's loader: the interface and
// kind versions the host expects, and a new meta-engine of the plug-in's class as its object. Used
// once in each plug-in's source, after the class.
#ifndef TEST_HOST_PLUGIN_ENTRY_POINTS_H
#define TEST_HOST_PLUGIN_ENTRY_POINTS_H

#include "core/types.h"
#include "host/plugins.h"

#define TEST_ENGINE_PLUGIN_ENTRY_POINTS(MetaEngineClass)                                                     \
	extern "C" {                                                                                             \
	TAVRION_EXPORT int32 PLUGIN_getVersion() {                                                               \
		return kPluginApiVersion;                                                                            \
	}                                                                                                        \
	TAVRION_EXPORT int32 PLUGIN_getType() {                                                                  \
		return kPluginTypeEngine;                                                                            \
	}                                                                                                        \
	TAVRION_EXPORT int32 PLUGIN_getTypeVersion() {                                                           \
		return pluginTypeVersions[kPluginTypeEngine];                                                        \
	}                                                                                                        \
	TAVRION_EXPORT PluginObject *PLUGIN_getObject() {                                                        \
		return new MetaEngineClass();                                                                        \
	}                                                                                                        \
	}

#endif
