// Music devices and the null music plug-in with its driver.
#include "audio/midi/musicplugin.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/midi/null.h"
#include "backend/timer/default-timer.h"
#include "test/support/test_system.h"

namespace {

TEST(MusicDeviceTest, CompleteNameAndCopies) {
	NullMusicPlugin plugin;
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

TEST(NullMusicPluginTest, EntryPointAndOneDevice) {
	EXPECT_EQ(g_NULL_type, kPluginTypeMusic);
	PluginObject *obj = g_NULL_getObject();
	MusicPluginObject *plugin = dynamic_cast<MusicPluginObject *>(obj);
	ASSERT_NE(plugin, nullptr);
	EXPECT_STREQ(plugin->getName(), "No music");
	EXPECT_STREQ(plugin->getId(), "null");

	MusicDevices devices = plugin->getDevices();
	ASSERT_EQ(devices.size(), 1u);
	const MusicDevice &dev = devices.front();
	EXPECT_TRUE(dev.getName().empty());
	EXPECT_EQ(dev.getMusicType(), kMusicTypeMidi);
	EXPECT_STREQ(dev.getCompleteName().c_str(), "No music");

	MidiDriver *driver = nullptr;
	EXPECT_EQ(plugin->createInstance(&driver), Common::kErrorNone);
	ASSERT_NE(driver, nullptr);
	EXPECT_NE(dynamic_cast<MidiDriver_NULL *>(driver), nullptr);
	delete driver;
	delete obj; // the plug-in object is not needed by the driver's life
}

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
	for (int i = 0; i < 35; ++i) { // the first tick comes once more than 10 ms have passed
		system.advanceMillis(1);
		timers->handler();
	}
	EXPECT_EQ(g_nullTicks, (std::vector<int>{7, 7, 7}));
	d->close();
	system.advanceMillis(20);
	timers->handler();
	EXPECT_EQ(g_nullTicks.size(), 3u);
	delete d;

	system.setTimerManager(nullptr);
	delete timers;
	system.uninstall();
}

} // namespace
