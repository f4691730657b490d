// A plug-in that calls every entry point the host exports for music drivers, music plug-ins, the OPL
// chips and the other sound chips. It is linked for immediate binding, so the loader refuses it unless
// the host defines each one; the test then runs tavrionCallMusicEntryPoints, which returns how many
// of its checks failed.
#include "audio/midi/mididrv.h"
#include "audio/midi/musicplugin.h"
#include "audio/synth/opl.h"
#include "audio/synth/pcspk.h"
#include "audio/synth/sid.h"
#include "audio/synth/ym2612.h"
#include "host/plugins.h"

namespace {

// Shared by the three groups below, which reach it only through check(). It lives as long as the
// loaded library, so the exported function has to clear it before each run.
int g_failures = 0;

// Counts a failure and carries on, so one run can report several.
void check(bool ok) {
	if (!ok)
		++g_failures;
}

void driversAndPlugins() {
	check(MidiDriver::getErrorName(kMidiAlreadyOpen) != nullptr);
	check(MidiDriver::getAvailableMidiDrivers() != nullptr);
	check(MidiDriver::findMusicDriver("towns") != nullptr);
	check(MidiDriver::parseMusicDriver("adlib") == kMidiDriverAdLib);
	check(MidiDriver::detectMusicDriver(kMusicFlagTowns) == kMidiDriverTowns);
	// Reading an element makes the loader resolve the two data tables as well as the functions.
	check(MidiDriver::_mt32ToGm[0] < 128 && MidiDriver::_gmToMt32[0] <= 128);

	// For these ids createMidi() must hand over an object, which the caller deletes; for the ids
	// in the next list it must return null.
	const int withDriver[] = {kMidiDriverNull, kMidiDriverSeq, kMidiDriverAdLib, kMidiDriverTowns,
	                          kMidiDriverTimidity};
	for (int id : withDriver) {
		MidiDriver *d = MidiDriver::createMidi(id);
		check(d != nullptr);
		delete d;
	}
	const int without[] = {kMidiDriverPCSpeaker, kMidiDriverCMS, kMidiDriverPCjr};
	for (int id : without)
		check(MidiDriver::createMidi(id) == nullptr);

	MidiDriver *(*const factories[])() = {MidiDriver_NULL_create, MidiDriver_SEQ_create,
	                                      MidiDriver_ADLIB_create, MidiDriver_YM2612_create,
	                                      MidiDriver_TIMIDITY_create};
	for (auto f : factories) {
		MidiDriver *d = f();
		check(d != nullptr);
		delete d;
	}
	MidiDriver *null = MidiDriver_NULL_create();
	null->send(0x90, 60, 100); // the host's packing helper
	delete null;

	PluginObject *(*const objects[])() = {g_NULL_getObject, g_SEQ_getObject, g_ADLIB_getObject,
	                                      g_TOWNS_getObject, g_TIMIDITY_getObject};
	// Runs parallel to objects: entry i of both belongs to the same plug-in, so a new one goes
	// into both arrays and raises the loop's bound of 5.
	const int32 types[] = {g_NULL_type, g_SEQ_type, g_ADLIB_type, g_TOWNS_type, g_TIMIDITY_type};
	for (int i = 0; i < 5; ++i) {
		PluginObject *o = objects[i]();
		check(o != nullptr && types[i] == kPluginTypeMusic);
		MusicPluginObject *music = static_cast<MusicPluginObject *>(o);
		MusicDevices devices = music->getDevices();
		check(!devices.empty() && !devices.front().getCompleteName().empty());
		// The complete name puts the plug-in's name in brackets after the device's: a plug-in
		// named Foo would give "x [Foo]".
		check(MusicDevice(music, "x", kMusicTypeMidi).getCompleteName() ==
		      Common::String("x [") + music->getName() + "]");
		delete o;
	}
}

void oplChips() {
	check(OPL::Config::getAvailable() != nullptr);
	check(OPL::Config::parse("db") == 2);
	check(OPL::Config::detect(OPL::Config::kOpl2) > 0);
	OPL::OPL *opl = OPL::Config::create(OPL::Config::kOpl2);
	check(opl != nullptr && OPL::OPL::_hasInstance);
	if (opl && opl->init(22050)) {
		int16 buf[64];
		OPLResetChip(opl);
		// Port 0x388 selects a register and 0x389 writes its data, so this pair puts 0x01 into
		// register 0x20; OPLWriteReg takes register and value in one call.
		OPLWrite(opl, 0x388, 0x20);
		OPLWrite(opl, 0x389, 0x01);
		OPLWriteReg(opl, 0xA0, 0x44);
		(void)OPLRead(opl, 0x388);
		YM3812UpdateOne(opl, buf, 64);
	}
	// Reached even if create() gave null or init() failed. The second call passes null on purpose.
	OPLDestroy(opl);
	OPLDestroy(nullptr);
	OPL::OPL *adlib = makeAdLibOPL(22050);
	check(adlib != nullptr);
	delete adlib;
}

void otherChips() {
	Audio::PCSpeaker speaker(22050);
	// Started before the read, since the check wants a non-zero first sample.
	speaker.play(Audio::PCSpeaker::kWaveFormSquare, 440, 10);
	int16 buf[32];
	check(speaker.readBuffer(buf, 32) == 32 && buf[0] != 0);

	Resid::SID sid;
	// Register 0 is write-only on the chip; a read gives back the last value written, so nothing
	// may be written in between.
	sid.write(0x00, 0x12);
	check(sid.read(0x00) == 0x12);
	// A variable because clock() counts it down. Filling 32 samples from 1000 cycles needs at most
	// 31.25 cycles per sample.
	int cycles = 1000;
	check(sid.clock(cycles, buf, 32, 1) == 32);

	// The table is checked between acquire() and release(), while this user holds it.
	YM2612Tables::acquire();
	check(YM2612Tables::sineTable != nullptr);
	YM2612Tables::release();
}

} // End of anonymous namespace

extern "C" {

// Returns 0 when every check held. C linkage keeps the name unmangled for lookup in the loaded
// library.
TAVRION_EXPORT int tavrionCallMusicEntryPoints() {
	g_failures = 0;
	driversAndPlugins();
	oplChips();
	otherChips();
	return g_failures;
}

} // extern "C"
