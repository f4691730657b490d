// MidiDriver::createMidi: the one place that knows every concrete driver of the music driver table.
#include "audio/midi/mididrv.h"
#include "audio/midi/musicplugin.h"
#include "core/textconsole.h"

MidiDriver *MidiDriver::createMidi(int midiDriver) {
	switch (midiDriver) {
		case kMidiDriverNull:
			return MidiDriver_NULL_create();
		case kMidiDriverSeq:
			return MidiDriver_SEQ_create();
		case kMidiDriverAdLib:
			return MidiDriver_ADLIB_create();
		case kMidiDriverPCSpeaker: // the engines drive these devices themselves
		case kMidiDriverCMS:
		case kMidiDriverPCjr:
			return nullptr;
		case kMidiDriverTowns:
			return MidiDriver_YM2612_create();
		case kMidiDriverTimidity:
			return MidiDriver_TIMIDITY_create();
		default:
			error("Invalid midi driver selected");
	}
}
