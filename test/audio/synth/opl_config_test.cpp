// The OPL emulator table and the choice of an emulator for a chip kind, the chip forwarders and the
// instance flag.
#include "audio/synth/opl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/synth/dosbox-opl.h"
#include "audio/synth/mame-opl.h"
#include "files/config-manager.h"
#include "test/audio/driver_table_check.h"
#include "test/audio/sound_config_fixture.h"
#include "test/support/capture_output.h"
#include "test/support/test_system.h"

namespace {

using OPL::Config;

TEST(OplConfigTest, EmulatorTable) {
	// The last number in each row agrees with the kinds accepted in the detect tests below: 1 for
	// the emulator that takes only kOpl2, 7 for the one that takes all three kinds.
	const AudioTest::DriverRow expected[] = {{"auto", "<default>", 0, 7},
	                                         {"mame", "MAME OPL emulator", 1, 1},
	                                         {"db", "DOSBox OPL emulator", 2, 7}};
	AudioTest::expectDriverTable(Config::getAvailable(), expected, 0);
}

TEST(OplConfigTest, ParseIgnoresCaseOnly) {
	// Only the whole name matches, in any mix of case. A prefix ("d"), a longer word ("dbx"), a
	// trailing colon and the empty string all give -1, which stays distinct from 0, the id of
	// "auto".
	const struct {
		const char *name;
		int id;
	} cases[] = {{"auto", 0}, {"AUTO", 0}, {"mame", 1}, {"MaMe", 1},   {"db", 2},     {"Db", 2},
	             {"", -1},    {"d", -1},   {"dbx", -1}, {"mame:", -1}, {"dosbox", -1}};
	for (const auto &c : cases)
		EXPECT_EQ(Config::parse(c.name), c.id) << c.name;
}

class OplDetectTest : public AudioTest::SoundConfigFixture {
protected:
	void configure(const char *value) { configureOnly("opl_driver", value); }
};

TEST_F(OplDetectTest, AutomaticAndConfiguredChoice) {
	// Unset, "auto" and the unknown name "adlib" all lead to the automatic choice: 1 for kOpl2, 2
	// for the kinds emulator 1 lacks. A known name wins over that choice, so "db" gives 2 even for
	// kOpl2.
	const struct {
		const char *configured; // null: unset
		Config::OplType type;
		int id;
	} cases[] = {
	    {nullptr, Config::kOpl2, 1},     {nullptr, Config::kDualOpl2, 2}, {nullptr, Config::kOpl3, 2},
	    {"auto", Config::kOpl2, 1},      {"AUTO", Config::kOpl3, 2},      {"adlib", Config::kOpl2, 1},
	    {"adlib", Config::kDualOpl2, 2}, {"db", Config::kOpl2, 2},        {"db", Config::kDualOpl2, 2},
	    {"DB", Config::kOpl3, 2},        {"mame", Config::kOpl2, 1},      {"", Config::kOpl2, 1},
	};
	for (const auto &c : cases) {
		configure(c.configured);
		std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(Config::detect(c.type), c.id); });
		// Falling back from an unknown name is silent; a warning is expected only when a known
		// emulator lacks the kind, as in the next test.
		EXPECT_EQ(err, "") << (c.configured ? c.configured : "(unset)") << " type " << c.type;
	}
}

TEST_F(OplDetectTest, ConfiguredEmulatorWithoutTheKindWarnsAndGivesNone) {
	// Unlike an unknown name, a known emulator that lacks the kind is not replaced by the
	// automatic choice, although "db" could serve both kinds.
	for (const char *name : {"mame", "MAME"}) {
		for (Config::OplType type : {Config::kDualOpl2, Config::kOpl3}) {
			configure(name);
			// Starts at a value other than -1, so the check below passes only if detect really
			// returned -1.
			int id = 0;
			std::string err = TestSupport::stderrOf([&] { id = Config::detect(type); });
			EXPECT_EQ(id, -1);
			EXPECT_EQ(err, "WARNING: Your selected OPL driver \"MAME OPL emulator\" does not support type " +
			                   std::to_string((int)type) + " emulation, which is requested by your game.!\n");
		}
	}
	// An unknown chip kind matches no emulator.
	configure(nullptr);
	// kOpl3 is 2, so 3 is the first value past the known kinds.
	EXPECT_EQ(Config::detect((Config::OplType)3), -1);
	configure("db");
	std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(Config::detect((Config::OplType)7), -1); });
	EXPECT_NE(err.find("\"DOSBox OPL emulator\" does not support type 7"), std::string::npos);
}

TEST_F(OplDetectTest, CreateFailuresWarn) {
	// The configured emulator lacks the kind: detect's warning, then create's; nothing is made.
	configure("mame");
	OPL::OPL *opl = nullptr;
	// Both warnings must appear, in this order: detect reports the mismatch and returns -1, then
	// create reports that it has no emulator.
	std::string err = TestSupport::stderrOf([&] { opl = Config::create(Config::kOpl3); });
	EXPECT_EQ(opl, nullptr);
	EXPECT_EQ(err,
	          "WARNING: Your selected OPL driver \"MAME OPL emulator\" does not support type 2 emulation, "
	          "which is requested by your game.!\n"
	          "WARNING: No OPL emulator available for type 2!\n");

	configure(nullptr);
	// This overload takes the emulator's id directly. Emulator 1 exists but cannot be a dual OPL2,
	// and the warning differs from the one detect gives for a configured name.
	err = TestSupport::stderrOf([&] { opl = Config::create(1, Config::kDualOpl2); });
	EXPECT_EQ(opl, nullptr);
	EXPECT_EQ(err, "WARNING: MAME OPL emulator only supports OPL2 emulation.!\n");

	// No row of the emulator table has id 5. Such an id fails outright, whereas -1 below asks for
	// a fallback.
	err = TestSupport::stderrOf([&] { opl = Config::create(5, Config::kOpl2); });
	EXPECT_EQ(opl, nullptr);
	EXPECT_EQ(err, "WARNING: Unsupported OPL emulator 5!\n");

	err = TestSupport::stderrOf([&] { opl = Config::create(-1, Config::kOpl2); });
	// Searching backwards from position 0 can match only at the start, so this is a prefix test;
	// text after the first warning is left unchecked.
	EXPECT_EQ(err.rfind("WARNING: Invalid OPL driver selected, trying to detect a fallback emulator!\n", 0),
	          0u);
	// The fallback does yield a chip here, which must be freed before the next create overwrites
	// the pointer.
	delete opl;

	// With nothing configured, detect returns -1 without a warning, so only create's own line is
	// expected, not the pair seen for "mame".
	err = TestSupport::stderrOf([&] { opl = Config::create((Config::OplType)3); });
	EXPECT_EQ(opl, nullptr);
	EXPECT_EQ(err, "WARNING: No OPL emulator available for type 3!\n");
}

TEST_F(OplDetectTest, CreateMakesTheChosenEmulator) {
	const struct {
		const char *configured;
		Config::OplType type;
		bool mame;
		bool stereo;
	} cases[] = {{nullptr, Config::kOpl2, true, false},  {nullptr, Config::kDualOpl2, false, true},
	             {nullptr, Config::kOpl3, false, true},  {"mame", Config::kOpl2, true, false},
	             {"db", Config::kOpl2, false, false},    {"auto", Config::kOpl3, false, true},
	             {"unknown", Config::kOpl2, true, false}};
	for (const auto &c : cases) {
		configure(c.configured);
		OPL::OPL *opl = Config::create(c.type);
		ASSERT_NE(opl, nullptr) << (c.configured ? c.configured : "unset") << " " << (int)c.type;
		// The two casts together pin down the concrete class: exactly one of them may succeed in
		// each case.
		EXPECT_EQ(dynamic_cast<OPL::MAME::OPL *>(opl) != nullptr, c.mame);
		EXPECT_EQ(dynamic_cast<OPL::DOSBox::OPL *>(opl) != nullptr, !c.mame);
		ASSERT_TRUE(opl->init(22050));
		EXPECT_EQ(opl->isStereo(), c.stereo);
		delete opl;
	}
	// makeAdLibOPL: an initialised single OPL2 of the configured emulator.
	for (const char *name : {"mame", "db"}) {
		configure(name);
		OPL::OPL *opl = makeAdLibOPL(44100);
		ASSERT_NE(opl, nullptr);
		EXPECT_EQ(dynamic_cast<OPL::MAME::OPL *>(opl) != nullptr, std::string(name) == "mame");
		int16 buf[64];
		// Reads at once, with no init call in between. 64 elements are enough for 64 samples
		// because a single OPL2 is mono under both emulators, as the cases above check.
		opl->readBuffer(buf, 64);
		delete opl;
	}
	configure(nullptr);
	OPL::OPL *fallback = nullptr;
	// The capture keeps the expected fallback warning out of the test's output; its text is
	// checked in CreateFailuresWarn.
	TestSupport::stderrOf([&] { fallback = Config::create(-1, Config::kOpl2); });
	EXPECT_NE(dynamic_cast<OPL::MAME::OPL *>(fallback), nullptr);
	delete fallback;
}

// A chip that records what the forwarders hand it.
class FakeOpl : public OPL::OPL {
public:
	// The flag belongs to the caller and must outlive the chip, since the destructor writes to it.
	// Null means nobody wants to know.
	explicit FakeOpl(bool *deleted = nullptr) : _deleted(deleted) {}
	~FakeOpl() override {
		if (_deleted)
			*_deleted = true;
	}
	bool init(int rate) override {
		calls.push_back("init " + std::to_string(rate));
		return true;
	}
	void reset() override { calls.push_back("reset"); }
	void write(int a, int v) override {
		calls.push_back("write " + std::to_string(a) + " " + std::to_string(v));
	}
	byte read(int a) override {
		calls.push_back("read " + std::to_string(a));
		// A fixed nonzero answer, so the test can tell that OPLRead passes the chip's result back.
		return 0xC0;
	}
	void writeReg(int r, int v) override {
		calls.push_back("reg " + std::to_string(r) + " " + std::to_string(v));
	}
	void readBuffer(int16 *buffer, int length) override {
		// A ramp starting at 1: every sample written is nonzero for short buffers, so an untouched
		// zero after the end stands out.
		for (int i = 0; i < length; ++i)
			buffer[i] = (int16)(i + 1);
		calls.push_back("buffer " + std::to_string(length));
	}
	bool isStereo() const override { return false; }

	std::vector<std::string> calls;

private:
	bool *_deleted;
};

TEST(OplChipTest, ForwardersAndInstanceFlag) {
	OPLDestroy(nullptr); // does nothing

	bool deleted = false;
	FakeOpl *chip = new FakeOpl(&deleted);
	// Constructing the chip is enough to set the flag; init has not been called.
	EXPECT_TRUE(OPL::OPL::_hasInstance);
	OPLResetChip(chip);
	OPLWrite(chip, 0x388, 0x20);
	OPLWrite(chip, 0x389, 0x01);
	EXPECT_EQ(OPLRead(chip, 0x388), 0xC0);
	OPLWriteReg(chip, 0xBD, 0x3F);
	int16 buf[4] = {0, 0, 0, 0};
	// Asks for one sample less than the buffer holds, so buf[3] shows whether the length was
	// passed on unchanged.
	YM3812UpdateOne(chip, buf, 3);
	EXPECT_EQ(buf[2], 3);
	EXPECT_EQ(buf[3], 0);
	// The log is in decimal: 0x388 is 904, 0xBD is 189 and 0x3F is 63. It has to be compared
	// before OPLDestroy, which frees the chip and the log with it.
	EXPECT_EQ(chip->calls, (std::vector<std::string>{"reset", "write 904 32", "write 905 1", "read 904",
	                                                 "reg 189 63", "buffer 3"}));
	OPLDestroy(chip);
	EXPECT_TRUE(deleted);
	EXPECT_FALSE(OPL::OPL::_hasInstance);
}

} // namespace
