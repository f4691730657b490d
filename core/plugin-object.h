// What every plug-in provides, whatever its kind: the kind numbers and the object the host holds.
// The subsystems that supply plug-ins of their own (the music drivers) build on this; the host's
// handles and providers are in host/plugins.h.
#ifndef CORE_PLUGIN_OBJECT_H
#define CORE_PLUGIN_OBJECT_H

#include "core/types.h"

// The kinds of plug-in; stored as a 32-bit integer by plug-in files.
enum PluginType : int32 {
	kPluginTypeEngine = 0, // provides a MetaEngine
	kPluginTypeMusic = 1,  // provides a MusicPluginObject
	kPluginTypeCount = 2   // number of kinds, not a kind
};

// The object every plug-in provides; the host deletes it through the virtual destructor.
class PluginObject {
public:
	virtual ~PluginObject() {}
	virtual const char *getName() const = 0;
};

#endif
