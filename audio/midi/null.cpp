// The null music plug-in: one device whose driver accepts every message and plays nothing.
#include "audio/midi/null.h"

MidiDriver *MidiDriver_NULL_create() {
	return createDriverOf<NullMusicPlugin>();
}

PluginObject *g_NULL_getObject() {
	return new NullMusicPlugin();
}

int32 g_NULL_type = kPluginTypeMusic;
