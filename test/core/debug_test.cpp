/*
 * Checks what the debug functions print and how the table of named debug channels behaves. Tests
 * that look at printed text make their calls in a child process and compare what it wrote; most
 * tests of the table query it directly in this process. Depending on its form, a printing call is
 * filtered by `gDebugLevel`, by the mask of enabled channel bits, by both or not at all. Changes
 * made in a child end with it, while those made in this process are undone by the fixture.
 */
#include "core/debug-channels.h"
#include "core/debug.h"

#include "test/support/child_process.h"

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using TestSupport::runInChild;

// Debug state is process-wide: every test starts and ends with level -1, no channels, no formatter.
class DebugTest : public ::testing::Test {
protected:
	void SetUp() override { reset(); }
	// This reset also matters outside the fixture: DebugLevelTest does not use it and expects
	// level -1, which several tests here change in this process.
	void TearDown() override { reset(); }

	static void reset() {
		gDebugLevel = -1;
		Common::clearAllDebugChannels();
		Common::setDebugOutputFormatter(nullptr);
	}

	// Standard output of body run in a child process.
	static std::string stdoutOf(const std::function<void()> &body) {
		// Without the exit checks, a child that died early could pass for one that was meant to
		// print nothing.
		TestSupport::ChildResult r = runInChild(body);
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(0, r.exitStatus);
		return r.out;
	}
};

// The rows pin down the filter rules. A level passes when it is at most `gDebugLevel`, and channel
// bits pass when at least one is enabled; a call with both needs both, so `debugC(2, 4, ...)`
// prints at level 3 with bit 4 on. Plain `debug(text)` is not filtered. Level 11 lifts both checks
// for the channel forms, but not the level check of `debug(12, ...)`.
TEST_F(DebugTest, LevelAndChannelFiltering) {
	struct Case {
		const char *name;
		int level;       // gDebugLevel for the case
		bool enableBit4; // channel "four" (bit 4) enabled
		std::function<void()> call;
		const char *expected;
	};
	const Case cases[] = {
	    {"debug without level at -1", -1, false, [] { debug("plain %d", 1); }, "plain 1\n"},
	    {"debug 0 at -1", -1, false, [] { debug(0, "x"); }, ""},
	    {"debug -1 at -1", -1, false, [] { debug(-1, "x"); }, "x\n"},
	    {"debug at its level", 3, false, [] { debug(3, "lvl %s", "three"); }, "lvl three\n"},
	    {"debug above the level", 3, false, [] { debug(4, "x"); }, ""},
	    {"debugN adds no newline", 3, false,
	     [] {
		     debugN(2, "a");
		     debugN(3, "b");
		     debugN(4, "c");
	     },
	     "ab"},
	    {"plain debug ignores level 11 extras", 11, false, [] { debug(12, "x"); }, ""},
	    {"debugC level and bit", 3, true, [] { debugC(2, 4, "on"); }, "on\n"},
	    {"debugC level too high", 3, true, [] { debugC(5, 4, "x"); }, ""},
	    {"debugC other bit", 3, true, [] { debugC(2, 8, "x"); }, ""},
	    {"debugC one of several bits", 3, true, [] { debugC(2, 8 | 4, "any"); }, "any\n"},
	    {"debugC channels only", 3, true, [] { debugC(4, "chan"); }, "chan\n"},
	    {"debugC channels only ignores level", -1, true, [] { debugC(4, "chan"); }, "chan\n"},
	    {"debugC level form at -1", -1, true, [] { debugC(0, 4, "x"); }, ""},
	    {"debugC channels only, disabled", 3, false, [] { debugC(4, "x"); }, ""},
	    {"debugCN", 3, true,
	     [] {
		     debugCN(1, 4, "a");
		     debugCN(4, "b");
		     debugCN(1, 8, "c");
	     },
	     "ab"},
	    {"level 11 prints disabled channels", 11, false, [] { debugC(20, 8, "all"); }, "all\n"},
	    {"level 11 channels only", 11, false,
	     [] {
		     debugC(8, "all");
		     debugCN(16, "N");
		     debugCN(30, 2, "M");
	     },
	     "all\nNM"},
	    {"level 10 is not 11", 10, false,
	     [] {
		     debugC(1, 8, "x");
		     debugC(8, "y");
	     },
	     ""},
	};
	for (const Case &c : cases) {
		std::string out = stdoutOf([&c] {
			Common::addDebugChannel(4, "four", "bit four");
			if (c.enableBit4)
				Common::enableDebugChannel("four");
			gDebugLevel = c.level;
			c.call();
		});
		EXPECT_EQ(c.expected, out) << c.name;
	}
}

TEST_F(DebugTest, OutputIsFlushedAtOnce) {
	// The child ends without flushing its streams; what debug printed must already be out.
	TestSupport::ChildResult r = runInChild([] {
		debug("before the end");
		debugN(-5, "tail");
		// _exit() skips the flush of stdio buffers that a normal exit performs, so text still held
		// in one would be lost. The status of 3 is also why stdoutOf(), which expects 0, is not
		// used.
		_exit(3);
	});
	EXPECT_EQ(3, r.exitStatus);
	EXPECT_EQ("before the end\ntail", r.out);
	EXPECT_EQ("", r.err);
}

TEST_F(DebugTest, LongMessagesAreCut) {
	const std::string longText(2000, 'a');
	// The limits fit a buffer of 1024 characters, the size a formatter is told: the terminator
	// leaves 1023, and the newline form keeps one more place, so 2000 letters become 1022 plus
	// "\n".
	EXPECT_EQ(std::string(1022, 'a') + "\n", stdoutOf([&] { debug("%s", longText.c_str()); }));
	EXPECT_EQ(std::string(1023, 'a'), stdoutOf([&] { debugN(-1, "%s", longText.c_str()); }));
	// A message that fits exactly is untouched.
	const std::string fits(1022, 'b');
	EXPECT_EQ(fits + "\n", stdoutOf([&] { debug("%s", fits.c_str()); }));
}

void bracketFormatter(char *dst, const char *src, uint32 dstSize) {
	snprintf(dst, dstSize, "[%s|%u]", src, (unsigned)dstSize);
}

// Fills the whole buffer without a terminator.
void floodFormatter(char *dst, const char *, uint32 dstSize) {
	memset(dst, 'z', dstSize);
}

TEST_F(DebugTest, FormatterAppliesToNewlineFormsOnly) {
	std::string out = stdoutOf([] {
		Common::setDebugOutputFormatter(bracketFormatter);
		Common::addDebugChannel(1, "one", "");
		Common::enableDebugChannel("one");
		gDebugLevel = 5;
		debug("a");
		debug(1, "b");
		debugN(1, "c");
		debugC(1, 1, "d");
		debugCN(1, "e");
		debugC(1, "f");
		Common::setDebugOutputFormatter(nullptr);
		debug("g");
	});
	// The N forms c and e stay without brackets. For the others the newline stands outside the
	// brackets, so it is added after formatting. A null formatter brings back plain text for g.
	EXPECT_EQ("[a|1024]\n[b|1024]\nc[d|1024]\ne[f|1024]\ng\n", out);

	// The formatter overwrites the whole buffer, so the end of the text has to be set after it
	// returns: 1022 letters, the newline and the terminator make 1024.
	EXPECT_EQ(std::string(1022, 'z') + "\n", stdoutOf([] {
		          Common::setDebugOutputFormatter(floodFormatter);
		          debug("short");
	          }));
}

TEST_F(DebugTest, DisabledCallsDoNotFormat) {
	// A disabled call never reaches the formatter (nor would it evaluate the format).
	static int formatterCalls;
	formatterCalls = 0;
	Common::setDebugOutputFormatter([](char *dst, const char *src, uint32 n) {
		++formatterCalls;
		strncpy(dst, src, n);
	});
	Common::addDebugChannel(2, "two", "");
	gDebugLevel = 1;
	// The three calls are stopped for different reasons: level 2 is above 1; level 1 passes but
	// the channel is disabled; the last has no level and fails on the channel alone.
	debug(2, "x");
	debugC(1, 2, "x");
	debugC(2, "x");
	EXPECT_EQ(0, formatterCalls);
}

TEST_F(DebugTest, ChannelsCompareWithoutCase) {
	EXPECT_TRUE(Common::addDebugChannel(4, "Script", "script execution"));
	EXPECT_FALSE(Common::isDebugChannelEnabled("script"));
	EXPECT_FALSE(Common::isDebugChannelEnabled(4u));

	EXPECT_TRUE(Common::enableDebugChannel("SCRIPT"));
	EXPECT_TRUE(Common::isDebugChannelEnabled("sCrIpT"));
	EXPECT_TRUE(Common::isDebugChannelEnabled(4u));
	EXPECT_TRUE(Common::isDebugChannelEnabled(4u | 1u));
	EXPECT_FALSE(Common::isDebugChannelEnabled(1u));

	EXPECT_TRUE(Common::disableDebugChannel("script"));
	EXPECT_FALSE(Common::isDebugChannelEnabled("Script"));
	EXPECT_FALSE(Common::isDebugChannelEnabled(4u));

	// Names must match as a whole: neither a shorter nor a longer one finds "Script", and the
	// calls report that with false.
	EXPECT_FALSE(Common::enableDebugChannel("Scrip"));
	EXPECT_FALSE(Common::disableDebugChannel("Scripts"));
	EXPECT_FALSE(Common::isDebugChannelEnabled("nothing"));
}

TEST_F(DebugTest, ChannelsWithSeveralBits) {
	Common::addDebugChannel(0x6, "both", "");
	Common::addDebugChannel(0x4, "four", "");
	Common::enableDebugChannel("both");
	EXPECT_TRUE(Common::isDebugChannelEnabled(2u));
	EXPECT_TRUE(Common::isDebugChannelEnabled(4u));
	// Disabling a channel clears its bits from the mask even when another enabled channel shares them.
	Common::enableDebugChannel("four");
	// The mask goes from 6 ("both") to 6 ("four" adds nothing new) to 0 here.
	Common::disableDebugChannel("both");
	EXPECT_FALSE(Common::isDebugChannelEnabled(4u));
	// A lookup by name reads the channel's own flag, which nothing has turned off, so it disagrees
	// with the lookup by bit.
	EXPECT_TRUE(Common::isDebugChannelEnabled("four"));
}

TEST_F(DebugTest, Level11EnablesEveryChannel) {
	gDebugLevel = 11;
	EXPECT_TRUE(Common::isDebugChannelEnabled("never declared"));
	EXPECT_TRUE(Common::isDebugChannelEnabled(0x80000000u));
	// Enabling by name still needs a declaration.
	EXPECT_FALSE(Common::enableDebugChannel("never declared"));
}

TEST_F(DebugTest, DuplicateDeclarationWarnsAndReplaces) {
	// A child is used to catch the warning on standard error. Its channel table is gone when it
	// ends, so it prints its findings for the parent to compare.
	TestSupport::ChildResult r = runInChild([] {
		Common::addDebugChannel(8, "Sound", "first");
		Common::enableDebugChannel("sound");
		Common::addDebugChannel(16, "SOUND", "second");

		// The new record is disabled, but the bit enabled before stays in the mask.
		printf("%d %d %d|", Common::isDebugChannelEnabled("Sound"), Common::isDebugChannelEnabled(8u),
		       Common::isDebugChannelEnabled(16u));
		Common::List<Common::DebugChannel> list = Common::listDebugChannels();
		printf("%u %s %s %u %d", (unsigned)list.size(), list.front().name.c_str(),
		       list.front().description.c_str(), (unsigned)list.front().channel, list.front().enabled);
	});
	EXPECT_EQ("WARNING: Duplicate declaration of engine debug channel 'SOUND'!\n", r.err);
	EXPECT_EQ("0 1 0|1 SOUND second 16 0", r.out);
}

TEST_F(DebugTest, ListIsSortedWithoutCase) {
	Common::addDebugChannel(1, "b", "bee");
	Common::addDebugChannel(2, "A", "ay");
	Common::addDebugChannel(4, "c", "see");
	Common::addDebugChannel(8, "aB", "");
	Common::enableDebugChannel("c");

	std::string names;
	for (const Common::DebugChannel &c : Common::listDebugChannels())
		names += std::string(c.name.c_str()) + "/" + c.description.c_str() + "/" + std::to_string(c.channel) +
		         "/" + (c.enabled ? "on" : "off") + " ";
	// The order comes from the names, not from the declarations: with case ignored, "A" is the
	// beginning of "aB" and so precedes it.
	EXPECT_EQ("A/ay/2/off aB//8/off b/bee/1/off c/see/4/on ", names);
}

TEST_F(DebugTest, ClearForgetsEverything) {
	// Forty names share 32 bits, so the bits wrap round: chan35 gets 1u << 3 = 8, the same as
	// chan3.
	for (int i = 0; i < 40; ++i)
		Common::addDebugChannel(1u << (i % 32), Common::String::printf("chan%d", i), "");
	Common::enableDebugChannel("chan3");
	Common::clearAllDebugChannels();

	EXPECT_TRUE(Common::listDebugChannels().empty());
	// Bit and name are checked separately because mask and records are separate state; a mask left
	// uncleared would still answer true for 8.
	EXPECT_FALSE(Common::isDebugChannelEnabled(8u));
	EXPECT_FALSE(Common::isDebugChannelEnabled("chan3"));
	EXPECT_FALSE(Common::enableDebugChannel("chan3"));

	// The table is usable again after clearing.
	Common::addDebugChannel(8, "chan3", "");
	EXPECT_TRUE(Common::enableDebugChannel("chan3"));
	EXPECT_TRUE(Common::isDebugChannelEnabled(8u));
}

TEST(DebugChannelTest, Records) {
	Common::DebugChannel empty;
	EXPECT_TRUE(empty.name.empty());
	EXPECT_TRUE(empty.description.empty());
	EXPECT_EQ(0u, empty.channel);
	EXPECT_FALSE(empty.enabled);

	Common::DebugChannel c(0x10, "gfx", "graphics");
	EXPECT_FALSE(c.enabled);
	// Set to differ from the default, so that a copy or assignment that skipped the flag would be
	// noticed.
	c.enabled = true;
	Common::DebugChannel copy(c);
	Common::DebugChannel assigned;
	assigned = c;
	for (const Common::DebugChannel *d : {&copy, &assigned}) {
		EXPECT_STREQ("gfx", d->name.c_str());
		EXPECT_STREQ("graphics", d->description.c_str());
		EXPECT_EQ(0x10u, d->channel);
		EXPECT_TRUE(d->enabled);
	}
}

TEST(DebugLevelTest, StartsAtMinusOne) {
	// Nothing in this process has changed it before main; other tests restore it.
	EXPECT_EQ(-1, gDebugLevel);
}

} // namespace
