// MidiDriver::createMidi: the driver each id of the driver table makes, the ids without a MIDI driver,
// and the fatal error for ids outside the table.
#include <gtest/gtest.h>

#include "audio/midi/adlib.h"
#include "audio/midi/mididrv.h"
#include "audio/midi/null.h"
#include "audio/midi/seq.h"
#include "audio/midi/timidity.h"
#include "audio/midi/towns.h"
#include "test/audio/mixer_fixture.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"

namespace {

// createMidi is given nothing but an id, so whatever else a driver depends on has to be in place
// before the call. The fixture base is therefore constructed, with 22050 and false, ahead of each
// test body.
class CreateMidiTest : public AudioTest::MixerFixture<> {
protected:
	CreateMidiTest() : MixerFixture(22050, false) {}
};

TEST_F(CreateMidiTest, EveryTableIdMakesItsDriver) {
	// Only the null driver is also opened, sent to and closed. The ASSERT ends the test on a wrong
	// or null result, before d is used.
	MidiDriver *d = MidiDriver::createMidi(kMidiDriverNull);
	ASSERT_NE(nullptr, dynamic_cast<MidiDriver_NULL *>(d));
	EXPECT_EQ(kMidiNoError, d->open());
	d->send(0x90, 60, 100);
	d->close();
	delete d;

	const struct {
		MidiDriverType id;
		// Lambdas without captures convert to plain function pointers, so each row can carry its
		// own cast target. A null driver fails the check too, because dynamic_cast of null gives
		// null.
		bool (*isItsDriver)(MidiDriver *d);
	} cases[] = {
	    {kMidiDriverSeq, [](MidiDriver *d) { return dynamic_cast<MidiDriver_SEQ *>(d) != nullptr; }},
	    {kMidiDriverAdLib, [](MidiDriver *d) { return dynamic_cast<MidiDriver_ADLIB *>(d) != nullptr; }},
	    {kMidiDriverTowns, [](MidiDriver *d) { return dynamic_cast<MidiDriver_YM2612 *>(d) != nullptr; }},
	    {kMidiDriverTimidity,
	     [](MidiDriver *d) { return dynamic_cast<MidiDriver_TIMIDITY *>(d) != nullptr; }},
	};
	for (const auto &c : cases) {
		d = MidiDriver::createMidi(c.id);
		EXPECT_TRUE(c.isItsDriver(d)) << c.id;
		delete d;
	}
}

TEST_F(CreateMidiTest, DevicesWithoutMidiDriverGiveNullSilently) {
	for (int id : {kMidiDriverPCSpeaker, kMidiDriverCMS, kMidiDriverPCjr}) {
		// A non-null start value makes the check below prove that createMidi returned null. The
		// pointer is only compared, never followed.
		MidiDriver *d = reinterpret_cast<MidiDriver *>(1);
		const std::string err = TestSupport::stderrOf([&] { d = MidiDriver::createMidi(id); });
		EXPECT_EQ(nullptr, d) << id;
		EXPECT_EQ("", err);
	}
}

TEST_F(CreateMidiTest, IdsOutsideTheTableAreFatal) {
	for (int id : {0, 2, 14, 21, -1}) {
		// The fatal error ends the process with status 1, so each id gets its own child and the
		// loop can go on to the next one.
		TestSupport::ChildResult r = TestSupport::runInChild([&] { MidiDriver::createMidi(id); });
		EXPECT_TRUE(r.exited) << id;
		EXPECT_EQ(1, r.exitStatus) << id;
		EXPECT_NE(std::string::npos, r.err.find("Invalid midi driver selected")) << r.err;
	}
}

} // namespace
