// Music plug-ins: the objects through which the host lists the music devices it can drive and creates
// a driver for one of them, the device record, and the entry points of the five plug-ins built into
// the executable (null, sequencer, AdLib, FM-Towns, network synthesizer).
#ifndef AUDIO_MIDI_MUSICPLUGIN_H
#define AUDIO_MIDI_MUSICPLUGIN_H

#include "audio/midi/mididrv.h"
#include "core/error.h"
#include "core/list.h"
#include "core/plugin-object.h"
#include "core/str.h"

class MusicPluginObject;

// One device a music plug-in offers.
class MusicDevice {
public:
	// Takes the plug-in's name and id as the driver name and id.
	MusicDevice(const MusicPluginObject *musicPlugin, const Common::String &name, MusicType mt);

	const Common::String &getName() const { return _name; }
	const Common::String &getMusicDriverName() const { return _musicDriverName; }
	const Common::String &getMusicDriverId() const { return _musicDriverId; }
	MusicType getMusicType() const { return _type; }

	// The driver name when the device has no name of its own, otherwise "name [driver name]".
	Common::String getCompleteName() const;

private:
	Common::String _name;
	Common::String _musicDriverName;
	Common::String _musicDriverId;
	MusicType _type;
};

typedef Common::List<MusicDevice> MusicDevices;

// The object a music plug-in provides (getName, inherited, is the display name).
class MusicPluginObject : public PluginObject {
public:
	~MusicPluginObject() override {}

	// The plug-in's identifier ("null", "seq", ...).
	virtual const char *getId() const = 0;
	// The devices the plug-in can drive.
	virtual MusicDevices getDevices() const = 0;
	// Stores a new, unopened driver owned by the caller through mididriver; returns the error code.
	virtual Common::Error createInstance(MidiDriver **mididriver) const = 0;
};

// A plug-in offering one unnamed device of type kMusicTypeMidi; the plug-in derived from it gives the
// name and id.
template <class Driver> class MidiDevicePlugin : public MusicPluginObject {
public:
	MusicDevices getDevices() const override {
		MusicDevices devices;
		devices.push_back(MusicDevice(this, "", kMusicTypeMidi));
		return devices;
	}
	// A new Driver; never fails, the driver is not opened.
	Common::Error createInstance(MidiDriver **mididriver) const override {
		*mididriver = new Driver();
		return Common::kErrorNone;
	}
};

// The driver a temporary plug-in object creates; the body of the driver factories below.
template <class Plugin> MidiDriver *createDriverOf() {
	MidiDriver *mididriver = nullptr;
	Plugin p;
	p.createInstance(&mididriver);
	return mididriver;
}

// Entry points of the built-in music plug-ins: each returns a new plug-in object owned by the caller;
// the type variables hold kPluginTypeMusic.
PluginObject *g_NULL_getObject();
PluginObject *g_SEQ_getObject();
PluginObject *g_ADLIB_getObject();
PluginObject *g_TOWNS_getObject();
PluginObject *g_TIMIDITY_getObject();
extern int32 g_NULL_type;
extern int32 g_SEQ_type;
extern int32 g_ADLIB_type;
extern int32 g_TOWNS_type;
extern int32 g_TIMIDITY_type;

// Factories of the built-in drivers: a new, unopened driver owned by the caller, made through a
// temporary plug-in object.
MidiDriver *MidiDriver_NULL_create();
MidiDriver *MidiDriver_SEQ_create();
MidiDriver *MidiDriver_ADLIB_create();
MidiDriver *MidiDriver_YM2612_create();
MidiDriver *MidiDriver_TIMIDITY_create();

#endif
