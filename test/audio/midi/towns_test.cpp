// The FM-Towns driver on a test mixer: an instrument and a note (pitch and exact peak), silence after
// volume 0, voice rotation and note-off search, controllers and bends, saturated output, refused
// messages, table sharing between drivers, and the music plug-in.
#include "audio/midi/towns.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "test/audio/mixer_fixture.h"
#include "test/support/capture_output.h"

namespace {

using TestSupport::stderrOf;

const int kRate = 22050;

// An instrument message for a channel: one sine carrier (operator 0, algorithm 7) at full level, or
// with a different algorithm and loud operators when asked.
std::vector<byte> instrumentMessage(int channel, int algorithm = 7, int loudOperators = 1) {
	static const int kSlot[4] = {0, 2, 1, 3};
	std::vector<byte> m(35, 0);
	m[0] = 0x7C;
	m[1] = (byte)channel;
	byte *block = m.data() + 2;
	for (int op = 0; op < 4; ++op) {
		block[8 + kSlot[op]] = 0x01;                          // multiple 1
		block[12 + kSlot[op]] = op < loudOperators ? 0 : 127; // total level
		block[16 + kSlot[op]] = 31;                           // fastest attack
		block[28 + kSlot[op]] = 0x0F;                         // release 15
	}
	block[32] = (byte)algorithm;
	return m;
}

uint32 msg(int status, int p1, int p2 = 0) {
	return (uint32)(status | (p1 << 8) | (p2 << 16));
}

class TownsTest : public AudioTest::MixerFixture<> {
protected:
	TownsTest() : MixerFixture(kRate) {}

	static void instrument(MidiDriver_YM2612 &d, int channel, int algorithm = 7, int loud = 1) {
		std::vector<byte> m = instrumentMessage(channel, algorithm, loud);
		d.sysEx(m.data(), (uint16)m.size());
	}
	// frames stereo frames through the stream side.
	static std::vector<int16> render(MidiDriver_YM2612 &d, int frames) {
		std::vector<int16> out(2 * frames, 1);
		EXPECT_EQ(2 * frames, d.readBuffer(out.data(), 2 * frames));
		return out;
	}
	static int voiceCount(MidiDriver_YM2612 &d, int channel) {
		int n = 0;
		for (Voice2612 *v = d.channel(channel)->voices(); v; v = v->_next)
			++n;
		return n;
	}
};

TEST_F(TownsTest, InstrumentAndNoteHavePitchAndExactPeak) {
	MidiDriver_YM2612 d(_mixer);
	EXPECT_EQ(kRate, d.getRate());
	EXPECT_TRUE(d.isStereo());
	instrument(d, 0);
	d.send(msg(0x90, 69, 127));
	std::vector<int16> out = render(d, kRate);
	std::vector<int16> left;
	for (int i = 0; i < kRate; ++i) {
		ASSERT_EQ(out[2 * i], out[2 * i + 1]);
		left.push_back(out[2 * i]);
	}
	int rising = 0;
	for (int i = 1; i < kRate; ++i)
		rising += left[i - 1] < 0 && left[i] >= 0;
	EXPECT_NEAR(440, rising, 1);
	// The operator's extremes 32712 and -32720 times 256 / 1024.
	EXPECT_EQ(8178, *std::max_element(left.begin(), left.end()));
	EXPECT_EQ(-8180, *std::min_element(left.begin(), left.end()));
}

TEST_F(TownsTest, SilenceWithoutInstrumentAndAfterVolumeZero) {
	MidiDriver_YM2612 d(_mixer);
	d.send(msg(0x91, 60, 100)); // channel 1 has no instrument
	for (int16 s : render(d, 2000))
		ASSERT_EQ(0, s);
	instrument(d, 1);
	d.send(msg(0x91, 60, 100));
	render(d, 500);
	d.send(msg(0xB1, 7, 0));
	for (int16 s : render(d, 4000))
		ASSERT_EQ(0, s);
}

TEST_F(TownsTest, VoicesRotateNewestFirst) {
	MidiDriver_YM2612 d(_mixer);
	for (int i = 0; i < 3; ++i)
		instrument(d, 2);
	ASSERT_EQ(3, voiceCount(d, 2));
	Voice2612 *newest = d.channel(2)->voices(), *second = newest->_next, *oldest = second->_next;
	const int notes[4] = {50, 51, 52, 53};
	for (int n : notes)
		d.send(msg(0x92, n, 100));
	EXPECT_EQ(53, newest->note());
	EXPECT_EQ(51, second->note());
	EXPECT_EQ(52, oldest->note());

	// Note-off finds the voice from the rotation point on; the next note-on reuses it.
	d.send(msg(0x82, 52));
	d.send(msg(0x92, 60, 100));
	EXPECT_EQ(60, oldest->note());
	// An unplayed note changes nothing but starts the next search from the head.
	d.send(msg(0x82, 99));
	d.send(msg(0x92, 61, 100));
	EXPECT_EQ(61, newest->note());
}

TEST_F(TownsTest, ControllersBendsAndChannels) {
	MidiDriver_YM2612 d(_mixer);
	instrument(d, 5);
	instrument(d, 5);
	Voice2612 fresh;
	fresh._rate = kRate;
	d.send(msg(0x95, 64, 100));
	d.send(msg(0x95, 64, 100));
	fresh.noteOn(64, 100);
	d.send(msg(0xE5, 0, 64)); // centred
	for (Voice2612 *v = d.channel(5)->voices(); v; v = v->_next)
		EXPECT_EQ(fresh.frequency(), v->frequency());
	d.send(msg(0xE5, 0x7F, 0x7F));
	for (Voice2612 *v = d.channel(5)->voices(); v; v = v->_next)
		EXPECT_GT(v->frequency(), fresh.frequency());

	d.send(16, msg(0xB0, 121, 0)); // no channel 16
	EXPECT_EQ(2, voiceCount(d, 5));
	d.send(msg(0xB5, 121, 0));
	EXPECT_EQ(0, voiceCount(d, 5));
	d.send(msg(0x95, 64, 100));
	for (int16 s : render(d, 1000))
		ASSERT_EQ(0, s);

	EXPECT_EQ(0u, d.property(kMidiPropertyChannelMask, 5));
	EXPECT_EQ(nullptr, d.allocateChannel());
	EXPECT_EQ(nullptr, d.getPercussionChannel());

	EXPECT_EQ("WARNING: MidiDriver_YM2612: Receiving SysEx command on a send() call!\n",
	          stderrOf([&] { d.send(0xF0); }));
	EXPECT_EQ("WARNING: MidiDriver_YM2612: Unknown send() command 0x70!\n",
	          stderrOf([&] { d.send(0, 0x70); }));
}

TEST_F(TownsTest, RefusedInstrumentMessages) {
	MidiDriver_YM2612 d(_mixer);
	std::vector<byte> m = instrumentMessage(3);
	d.sysEx(m.data(), 34); // one byte short of the block
	EXPECT_EQ(0, voiceCount(d, 3));
	m[0] = 0x7D;
	d.sysEx(m.data(), 35);
	m[0] = 0x7C;
	m[1] = 16;
	d.sysEx(m.data(), 35);
	for (int c = 0; c < 16; ++c)
		EXPECT_EQ(0, voiceCount(d, c));
	m[1] = 3;
	d.sysEx(m.data(), 40); // longer is fine: the rest is ignored
	EXPECT_EQ(1, voiceCount(d, 3));
	d.channel(3)->sysEx_customInstrument(0x12345678, m.data() + 2); // not 'EUP '
	EXPECT_EQ(1, voiceCount(d, 3));
	d.channel(3)->sysEx_customInstrument(MidiDriver_YM2612::kInstrumentType, m.data() + 2);
	EXPECT_EQ(2, voiceCount(d, 3));
}

TEST_F(TownsTest, OutputSaturates) {
	MidiDriver_YM2612 d(_mixer);
	EXPECT_EQ(256, d.volume());
	instrument(d, 0, 7, 4); // four loud operators in one voice
	instrument(d, 0, 7, 4);
	d.send(msg(0x90, 57, 127));
	d.send(msg(0x90, 57, 127));
	d.volume(1024);
	std::vector<int16> out = render(d, 4000);
	EXPECT_EQ(32767, *std::max_element(out.begin(), out.end()));
	EXPECT_EQ(-32768, *std::min_element(out.begin(), out.end()));
	// No wrap: a clipped crest is followed and preceded by large values of the same sign.
	for (size_t i = 2; i < out.size(); i += 2)
		ASSERT_FALSE((out[i - 2] > 30000 && out[i] < -30000) || (out[i - 2] < -30000 && out[i] > 30000)) << i;
}

TEST_F(TownsTest, OpenCloseAndTheMixer) {
	MidiDriver_YM2612 d(_mixer);
	EXPECT_EQ(4000u, d.getBaseTempo());
	EXPECT_EQ(0, d.open());
	EXPECT_EQ(kMidiAlreadyOpen, d.open());
	instrument(d, 0);
	d.send(msg(0x90, 69, 127));
	std::vector<int16> mixed(2 * 512);
	_mixer->mixCallback((byte *)mixed.data(), (uint)(mixed.size() * 2));
	EXPECT_NE(0, *std::max_element(mixed.begin(), mixed.end()));
	d.close();
	d.close();
	_mixer->mixCallback((byte *)mixed.data(), (uint)(mixed.size() * 2));
	for (int16 s : mixed)
		ASSERT_EQ(0, s);
}

TEST_F(TownsTest, SecondDriverSharesTheTables) {
	MidiDriver_YM2612 *first = new MidiDriver_YM2612(_mixer);
	MidiDriver_YM2612 *second = new MidiDriver_YM2612(_mixer);
	delete first;
	ASSERT_NE(nullptr, YM2612Tables::sineTable);
	instrument(*second, 0);
	second->send(msg(0x90, 69, 127));
	std::vector<int16> out = render(*second, 2000);
	EXPECT_EQ(8178, *std::max_element(out.begin(), out.end()));
	delete second;
	EXPECT_EQ(nullptr, YM2612Tables::sineTable);
}

TEST_F(TownsTest, MusicPlugin) {
	PluginObject *object = g_TOWNS_getObject();
	EXPECT_EQ(kPluginTypeMusic, g_TOWNS_type);
	MusicPluginObject *plugin = static_cast<MusicPluginObject *>(object);
	EXPECT_STREQ("FM Towns Emulator", plugin->getName());
	EXPECT_STREQ("towns", plugin->getId());
	MusicDevices devices = plugin->getDevices();
	ASSERT_EQ(1u, devices.size());
	EXPECT_EQ("", devices.front().getName());
	EXPECT_EQ(kMusicTypeTowns, devices.front().getMusicType());
	MidiDriver *driver = nullptr;
	EXPECT_EQ(Common::kErrorNone, plugin->createInstance(&driver));
	ASSERT_NE(nullptr, dynamic_cast<MidiDriver_YM2612 *>(driver));
	delete driver;
	delete object;
	driver = MidiDriver_YM2612_create();
	ASSERT_NE(nullptr, dynamic_cast<MidiDriver_YM2612 *>(driver));
	delete driver;
}

} // namespace
