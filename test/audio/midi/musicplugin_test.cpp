// Music devices, the built-in music plug-ins, and the null driver.
#include "audio/midi/musicplugin.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/midi/null.h"
#include "audio/midi/seq.h"
#include "audio/midi/timidity.h"
#include "backend/timer/default-timer.h"
#include "test/support/test_system.h"

namespace {

// Checks how a music device's names derive from its own name and its plug-in, then drives the
// built-in plug-ins from entry point through device list to driver instance. The last test runs
// the null driver on a fake clock, which a local timer manager reads in steps, so ticks are
// counted without real waiting.
TEST(MusicDeviceTest, CompleteNameAndCopies) {
	NullMusicPlugin plugin;
	// An empty device name leaves the driver's name alone; a non-empty one puts the driver's name
	// after it in brackets.
	MusicDevice unnamed(&plugin, "", kMusicTypeMidi);
	EXPECT_STREQ(unnamed.getCompleteName().c_str(), "No music");
	EXPECT_STREQ(unnamed.getMusicDriverName().c_str(), "No music");
	EXPECT_STREQ(unnamed.getMusicDriverId().c_str(), "null");

	MusicDevice named(&plugin, "X", kMusicTypeAdLib);
	EXPECT_STREQ(named.getCompleteName().c_str(), "X [No music]");
	MusicDevice copy(named);
	EXPECT_STREQ(copy.getName().c_str(), "X");
	EXPECT_STREQ(copy.getCompleteName().c_str(), "X [No music]");
	EXPECT_STREQ(copy.getMusicDriverId().c_str(), "null");
	EXPECT_EQ(copy.getMusicType(), kMusicTypeAdLib);
}

// Each instantiation has the same signature, so the table below can hold one plain function
// pointer per driver class. A subclass of Driver passes too.
template <class Driver> bool isA(const MidiDriver *d) {
	return dynamic_cast<const Driver *>(d) != nullptr;
}

// Every built-in music plug-in: its entry point, kind, name and id, one unnamed MIDI device named after
// the plug-in, and a driver of its own class on the MIDI tick of 10 ms.
TEST(MusicPluginTest, BuiltInEntryPointsNamesAndIds) {
	struct Case {
		PluginObject *(*getObject)();
		const int32 *type;
		const char *name;
		const char *id;
		bool (*isDriver)(const MidiDriver *);
	} cases[] = {
	    {g_NULL_getObject, &g_NULL_type, "No music", "null", isA<MidiDriver_NULL>},
	    {g_SEQ_getObject, &g_SEQ_type, "SEQ", "seq", isA<MidiDriver_SEQ>},
	    {g_TIMIDITY_getObject, &g_TIMIDITY_type, "TiMidity", "timidity", isA<MidiDriver_TIMIDITY>},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		EXPECT_EQ(kPluginTypeMusic, *c.type);
		PluginObject *obj = c.getObject();
		MusicPluginObject *plugin = dynamic_cast<MusicPluginObject *>(obj);
		// The cast gives null for an object of another kind, so the test must stop here before
		// plugin is used.
		ASSERT_NE(plugin, nullptr);
		EXPECT_STREQ(c.name, plugin->getName());
		EXPECT_STREQ(c.id, plugin->getId());

		MusicDevices devices = plugin->getDevices();
		ASSERT_EQ(1u, devices.size());
		const MusicDevice &dev = devices.front();
		EXPECT_TRUE(dev.getName().empty());
		EXPECT_EQ(kMusicTypeMidi, dev.getMusicType());
		EXPECT_EQ(c.name, dev.getCompleteName());
		EXPECT_EQ(c.name, dev.getMusicDriverName());
		EXPECT_EQ(c.id, dev.getMusicDriverId());

		MidiDriver *driver = nullptr;
		EXPECT_EQ(Common::kErrorNone, plugin->createInstance(&driver));
		ASSERT_NE(driver, nullptr);
		EXPECT_TRUE(c.isDriver(driver));
		EXPECT_EQ(10000u, driver->getBaseTempo());
		// obj and plugin point to the same object, so this one delete ends both; plugin must not
		// be used after it.
		delete obj; // the driver does not need the plug-in object
		delete driver;
	}
}

// The timer procedure is a plain function without captures, so its ticks are gathered in a global
// that the test clears first.
std::vector<int> g_nullTicks;
void nullTick(void *param) {
	g_nullTicks.push_back(*static_cast<int *>(param));
}

TEST(MidiDriverNullTest, AcceptsEverythingAndTicks) {
	TestSystem system;
	system.install();
	system.useFakeClock(0);
	DefaultTimerManager *timers = new DefaultTimerManager();
	system.setTimerManager(timers);

	MidiDriver *d = MidiDriver_NULL_create();
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->open(), kMidiNoError);
	EXPECT_EQ(d->open(), kMidiNoError); // no open state
	EXPECT_EQ(d->getBaseTempo(), 10000u);
	MidiChannel *ch = d->allocateChannel();
	ASSERT_NE(ch, nullptr);
	EXPECT_EQ(ch->getNumber(), 0);
	ch->noteOn(60, 127);
	ch->pitchBendFactor(2);
	d->send(0x90, 1, 2);
	d->getPercussionChannel()->noteOn(36, 100);
	const byte sx[2] = {0x7E, 0x7F};
	d->sysEx(sx, 2);

	g_nullTicks.clear();
	int param = 7;
	d->setTimerCallback(&param, nullTick);
	// Ticks fall at 11, 21 and 31 ms; the next would be due at 41, after the loop.
	for (int i = 0; i < 35; ++i) { // the first tick comes once more than 10 ms have passed
		system.advanceMillis(1);
		timers->handler();
	}
	EXPECT_EQ(g_nullTicks, (std::vector<int>{7, 7, 7}));
	d->close();
	// The clock moves from 35 to 55 ms, past the next due tick, so an unchanged count shows that
	// close removed the procedure.
	system.advanceMillis(20);
	timers->handler();
	EXPECT_EQ(g_nullTicks.size(), 3u);
	delete d;

	// Detached before the delete, so the system never holds a pointer to a destroyed manager.
	system.setTimerManager(nullptr);
	delete timers;
	system.uninstall();
}

} // namespace
