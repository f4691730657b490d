// The device record of the music plug-ins.
#include "audio/midi/musicplugin.h"

// Records a plug-in's name and id with a device, and builds the display name, such as "Port A
// [SEQ]", or plain "SEQ" when unnamed.
MusicDevice::MusicDevice(const MusicPluginObject *musicPlugin, const Common::String &name, MusicType mt)
    : _name(name), _musicDriverName(musicPlugin->getName()), _musicDriverId(musicPlugin->getId()), _type(mt) {
}

Common::String MusicDevice::getCompleteName() const {
	if (_name.empty())
		return _musicDriverName;
	Common::String name = _name;
	name += " [";
	name += _musicDriverName;
	name += "]";
	return name;
}
