// The null music plug-in: one device whose driver accepts every message and plays nothing.
#include "audio/midi/null.h"

MusicDevices NullMusicPlugin::getDevices() const {
	MusicDevices devices;
	devices.push_back(MusicDevice(this, "", kMusicTypeMidi));
	return devices;
}

Common::Error NullMusicPlugin::createInstance(MidiDriver **mididriver) const {
	*mididriver = new MidiDriver_NULL();
	return Common::kErrorNone;
}

MidiDriver *MidiDriver_NULL_create() {
	MidiDriver *mididriver = nullptr;
	NullMusicPlugin p;
	p.createInstance(&mididriver);
	return mididriver;
}

PluginObject *g_NULL_getObject() {
	return new NullMusicPlugin();
}

int32 g_NULL_type = kPluginTypeMusic;
