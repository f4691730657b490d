// The system interface: its plug-in layout (slot order, type layouts), the base class's own bodies,
// mode selection by name, and the shared test double that later tests build on.
#include "core/system.h"

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/mutex.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"
#include "test/support/stub_system.h"
#include "test/support/test_system.h"

namespace {

// A backend that implements only what the interface leaves abstract, so that every other operation
// runs the base class's body. It records the ids handed to setGraphicsMode(int).
class BareSystem : public TestSupport::StubSystem {
public:
	using OSystem::setGraphicsMode;

	// Borrowed from the test, never deleted here. It stays null until a test points it at a table,
	// and null is then what the lookup by name gets from getSupportedGraphicsModes().
	const GraphicsModeInfo *modes = nullptr;
	int defaultMode = 0;
	int refusedMode = -1; // setGraphicsMode(int) answers false for this id
	std::vector<int> modeCalls;

	const GraphicsModeInfo *getSupportedGraphicsModes() const override { return modes; }
	int getDefaultGraphicsMode() const override { return defaultMode; }
	bool setGraphicsMode(int mode) override {
		// The id is recorded before the answer is chosen, so a refused mode leaves an entry too.
		// That is how a test tells a refusal (one entry, result false) from a name that was never
		// resolved (no entry, result false).
		modeCalls.push_back(mode);
		return mode != refusedMode;
	}
};

#if defined(__GNUC__) &&                                                                                     \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__))
// Defined only where the raw bytes of a member pointer are known to follow this ABI. On other
// targets slotOf and the slot test drop out together, while the remaining tests still run.
#define HAVE_ITANIUM_MEMBER_POINTERS 1

// The vtable slot a pointer to a virtual member function designates. In the Itanium C++ ABI such a
// pointer holds the slot's byte offset plus 1; the ARM variant holds the offset and marks virtual in
// the adjustment word.
template <typename F> long slotOf(F f) {
	// The two words of such a pointer: ptr says which function, adj how far to shift the object
	// pointer before the call.
	struct Rep {
		ptrdiff_t ptr;
		ptrdiff_t adj;
	} rep;
	// Without this check a compiler with another pointer layout would make the copy below read
	// past f or miss part of it.
	static_assert(sizeof(F) == sizeof(Rep), "unexpected member pointer size");
	// Copying the bytes is the defined way to look at one type's representation through another;
	// reading f through a cast pointer would break the aliasing rules.
	memcpy(&rep, &f, sizeof(rep));
#if defined(__arm__) || defined(__aarch64__)
	// Bit 0 of a code address can select the Thumb state on ARM, so the mark for virtual sits in
	// bit 0 of adj and ptr is the plain byte offset. With 8-byte pointers a ptr of 80 is slot 10.
	EXPECT_EQ(1, rep.adj & 1) << "not a virtual function";
	return (long)(rep.ptr / (ptrdiff_t)sizeof(void *));
#else
	// Here bit 0 of ptr is the mark. With 8-byte pointers, slot 2 is held as 2 * 8 + 1 = 17, and
	// (17 - 1) / 8 gives 2 again. A function that is not virtual holds its address instead, so the
	// number returned after a failed check means nothing.
	EXPECT_EQ(1, rep.ptr & 1) << "not a virtual function";
	return (long)((rep.ptr - 1) / (ptrdiff_t)sizeof(void *));
#endif
}
#endif

} // End of anonymous namespace

// The system that system_interface_alone_test.cpp calls, made here where the whole tree is seen.
OSystem *newSystemWith565Overlay() {
	// BareSystem already fills in the abstract operations, so one override is enough to make a
	// complete class.
	class Overlay565System : public BareSystem {
	public:
		Graphics::PixelFormat getOverlayFormat() const override { return Graphics::createPixelFormat<565>(); }
	};
	// Ownership passes to the caller, which deletes the object through an OSystem pointer. That
	// works because the destructor is virtual.
	return new Overlay565System();
}

#ifdef HAVE_ITANIUM_MEMBER_POINTERS
// Reads each operation's slot out of its member pointer and compares it with a fixed number. A
// virtual function inserted, removed or moved in OSystem shifts those behind it, and the test
// names each one that moved. Code built against the old order would then call the wrong function,
// so changing the numbers here does not mend a failure. An operation appended after slot 64 leaves
// the table valid.
TEST(SystemLayoutTest, VirtualOperationsSitInTheirFixedSlots) {
	struct Case {
		const char *name;
		// slotOf needs one definite function. For that reason the table casts setGraphicsMode,
		// which is overloaded, to the form that takes an int; the others need no cast.
		long slot;
		long expected;
	};
	// Slots 0 and 1 are the destructor pair.
	const Case cases[] = {
	    {"initBackend", slotOf(&OSystem::initBackend), 2},
	    {"engineInit", slotOf(&OSystem::engineInit), 3},
	    {"engineDone", slotOf(&OSystem::engineDone), 4},
	    {"hasFeature", slotOf(&OSystem::hasFeature), 5},
	    {"setFeatureState", slotOf(&OSystem::setFeatureState), 6},
	    {"getFeatureState", slotOf(&OSystem::getFeatureState), 7},
	    {"getSupportedGraphicsModes", slotOf(&OSystem::getSupportedGraphicsModes), 8},
	    {"getDefaultGraphicsMode", slotOf(&OSystem::getDefaultGraphicsMode), 9},
	    {"setGraphicsMode", slotOf(static_cast<bool (OSystem::*)(int)>(&OSystem::setGraphicsMode)), 10},
	    {"getGraphicsMode", slotOf(&OSystem::getGraphicsMode), 11},
	    {"initSize", slotOf(&OSystem::initSize), 12},
	    {"getScreenChangeID", slotOf(&OSystem::getScreenChangeID), 13},
	    {"beginGFXTransaction", slotOf(&OSystem::beginGFXTransaction), 14},
	    {"endGFXTransaction", slotOf(&OSystem::endGFXTransaction), 15},
	    {"getHeight", slotOf(&OSystem::getHeight), 16},
	    {"getWidth", slotOf(&OSystem::getWidth), 17},
	    {"setPalette", slotOf(&OSystem::setPalette), 18},
	    {"grabPalette", slotOf(&OSystem::grabPalette), 19},
	    {"copyRectToScreen", slotOf(&OSystem::copyRectToScreen), 20},
	    {"lockScreen", slotOf(&OSystem::lockScreen), 21},
	    {"unlockScreen", slotOf(&OSystem::unlockScreen), 22},
	    {"fillScreen", slotOf(&OSystem::fillScreen), 23},
	    {"updateScreen", slotOf(&OSystem::updateScreen), 24},
	    {"setShakePos", slotOf(&OSystem::setShakePos), 25},
	    {"setFocusRectangle", slotOf(&OSystem::setFocusRectangle), 26},
	    {"clearFocusRectangle", slotOf(&OSystem::clearFocusRectangle), 27},
	    {"showOverlay", slotOf(&OSystem::showOverlay), 28},
	    {"hideOverlay", slotOf(&OSystem::hideOverlay), 29},
	    {"getOverlayFormat", slotOf(&OSystem::getOverlayFormat), 30},
	    {"clearOverlay", slotOf(&OSystem::clearOverlay), 31},
	    {"grabOverlay", slotOf(&OSystem::grabOverlay), 32},
	    {"copyRectToOverlay", slotOf(&OSystem::copyRectToOverlay), 33},
	    {"getOverlayHeight", slotOf(&OSystem::getOverlayHeight), 34},
	    {"getOverlayWidth", slotOf(&OSystem::getOverlayWidth), 35},
	    {"showMouse", slotOf(&OSystem::showMouse), 36},
	    {"warpMouse", slotOf(&OSystem::warpMouse), 37},
	    {"setMouseCursor", slotOf(&OSystem::setMouseCursor), 38},
	    {"setCursorPalette", slotOf(&OSystem::setCursorPalette), 39},
	    {"disableCursorPalette", slotOf(&OSystem::disableCursorPalette), 40},
	    {"getMillis", slotOf(&OSystem::getMillis), 41},
	    {"delayMillis", slotOf(&OSystem::delayMillis), 42},
	    {"getTimeAndDate", slotOf(&OSystem::getTimeAndDate), 43},
	    {"getTimerManager", slotOf(&OSystem::getTimerManager), 44},
	    {"getEventManager", slotOf(&OSystem::getEventManager), 45},
	    {"getHardwareKeySet", slotOf(&OSystem::getHardwareKeySet), 46},
	    {"createMutex", slotOf(&OSystem::createMutex), 47},
	    {"lockMutex", slotOf(&OSystem::lockMutex), 48},
	    {"unlockMutex", slotOf(&OSystem::unlockMutex), 49},
	    {"deleteMutex", slotOf(&OSystem::deleteMutex), 50},
	    {"getMixer", slotOf(&OSystem::getMixer), 51},
	    {"openCD", slotOf(&OSystem::openCD), 52},
	    {"pollCD", slotOf(&OSystem::pollCD), 53},
	    {"playCD", slotOf(&OSystem::playCD), 54},
	    {"stopCD", slotOf(&OSystem::stopCD), 55},
	    {"updateCD", slotOf(&OSystem::updateCD), 56},
	    {"quit", slotOf(&OSystem::quit), 57},
	    {"setWindowCaption", slotOf(&OSystem::setWindowCaption), 58},
	    {"displayMessageOnOSD", slotOf(&OSystem::displayMessageOnOSD), 59},
	    {"getSavefileManager", slotOf(&OSystem::getSavefileManager), 60},
	    {"getFilesystemFactory", slotOf(&OSystem::getFilesystemFactory), 61},
	    {"addSysArchivesToSearchSet", slotOf(&OSystem::addSysArchivesToSearchSet), 62},
	    {"createConfigReadStream", slotOf(&OSystem::createConfigReadStream), 63},
	    {"createConfigWriteStream", slotOf(&OSystem::createConfigWriteStream), 64},
	};
	// The check does not stop at the first mismatch, so the output shows where the shift begins.
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, c.slot) << c.name;
}
#endif

// Through the vtable a backend's override of a slot is what the portable code reaches.
TEST(SystemLayoutTest, BackendOverridesAreReachedThroughTheInterface) {
	TestSystem sys;
	OSystem *os = &sys;
	os->initBackend();
	os->engineInit();
	os->engineDone();
	// The second call sets this count apart from the others. Were the slots of engineInit and
	// engineDone exchanged, the counts would come out as 2 and 1 in place of 1 and 2.
	os->engineDone();
	os->quit();
	EXPECT_EQ(1, sys.initBackendCount());
	EXPECT_EQ(1, sys.engineInitCount());
	EXPECT_EQ(2, sys.engineDoneCount());
	EXPECT_EQ(1, sys.quitCount());
}

// Plug-ins are compiled against these numbers (the layouts are pinned next to the types).
static_assert(OSystem::kFeatureFullscreenMode == 0 && OSystem::kFeatureAspectRatioCorrection == 1 &&
                  OSystem::kFeatureVirtualKeyboard == 2 && OSystem::kFeatureAutoComputeDirtyRects == 3 &&
                  OSystem::kFeatureCursorHasPalette == 4 && OSystem::kFeatureIconifyWindow == 6,
              "feature numbers");
// The failures are separate bits, so one int can carry several at once: 1 | 8 = 9 says that both
// the aspect ratio and the size change failed. Zero is left to mean success.
static_assert(OSystem::kTransactionSuccess == 0 && OSystem::kTransactionAspectRatioFailed == 1 &&
                  OSystem::kTransactionFullscreenFailed == 2 && OSystem::kTransactionModeSwitchFailed == 4 &&
                  OSystem::kTransactionSizeChangeFailed == 8,
              "transaction failure bits");

// Pins what portable code may rely on when a backend offers no optional service. Requests come
// before the matching queries, so the answer has to stay no after something was asked for, not
// just at the start.
TEST(SystemDefaultsTest, BackendWithoutOptionalServicesAnswersNoEverywhere) {
	BareSystem sys;
	OSystem *os = &sys;
	// Runs through 5 as well, a number the assertion above gives no name; the base class must say
	// no to it like the others.
	for (int f = 0; f <= 6; ++f) {
		const OSystem::Feature feature = (OSystem::Feature)f;
		os->setFeatureState(feature, true);
		EXPECT_FALSE(os->hasFeature(feature)) << f;
		EXPECT_FALSE(os->getFeatureState(feature)) << f;
	}

	// A transaction with nothing in it has to count as a success, which is 0.
	os->beginGFXTransaction();
	EXPECT_EQ(0, os->endGFXTransaction());
	EXPECT_EQ(0, os->getScreenChangeID());
	EXPECT_EQ(nullptr, os->getHardwareKeySet());

	EXPECT_FALSE(os->openCD(0));
	// No drive was opened, so this request must have no effect: pollCD still reports that nothing
	// plays, both straight after it and after updateCD and stopCD.
	os->playCD(1, 1, 0, 0);
	EXPECT_FALSE(os->pollCD());
	os->updateCD();
	os->stopCD();
	EXPECT_FALSE(os->pollCD());

	// The remaining default bodies accept their calls and do nothing.
	os->initBackend();
	os->engineInit();
	os->engineDone();
	os->setFocusRectangle(Common::Rect(1, 2, 3, 4));
	os->clearFocusRectangle();
	// Four bytes make one palette entry, which fits the count of 1 passed on the next line.
	const byte pal[4] = {1, 2, 3, 4};
	os->setCursorPalette(pal, 0, 1);
	os->disableCursorPalette(true);
	os->setWindowCaption("caption");
	// None of the calls above may reach setGraphicsMode(int) as a side effect.
	EXPECT_TRUE(sys.modeCalls.empty());
}

// Passes names to the base class's lookup and checks both its answer and the id that arrives at
// setGraphicsMode(int). "normal" and "default" stand for the backend's default mode, while other
// names are compared with the first column row by row. Case is ignored, but nothing else is:
// "normal " with its trailing blank finds nothing.
TEST(SystemDefaultsTest, GraphicsModeByName) {
	// The row with null names ends the table, so the lookup must stop there and never see
	// "hidden". "2x" and "2X" are equal once case is ignored, so a call with 40 would mean that
	// the search ran on past its first match.
	static const OSystem::GraphicsModeInfo modes[] = {
	    {"1x", "Normal", 10},
	    {"2x", "Double", 20},
	    {"tv2x", "TV", 30},
	    {"2X", "Shadowed by the row above", 40},
	    {"broken", "Refused by the backend", 50},
	    {nullptr, nullptr, 0},
	    {"hidden", "Past the end of the table", 60},
	};
	struct Case {
		const char *name;
		bool result;
		int call; // the id handed to setGraphicsMode(int); -1 for none
	};
	const Case cases[] = {
	    {"NORMAL", true, 7},                                             // the default mode, not a row
	    {"Default", true, 7},  {"normal ", false, -1},                   // no normalisation beyond case
	    {"1X", true, 10},      {"tv2X", true, 30},     {"2x", true, 20}, // the first matching row wins
	    {"broken", false, 50}, // the backend's refusal comes through
	    {"3x", false, -1},     {"hidden", false, -1},  {"", false, -1},  {nullptr, false, -1},
	};
	for (const Case &c : cases) {
		// A fresh system for each case, so that modeCalls holds the calls of that case alone.
		BareSystem sys;
		sys.modes = modes;
		// No row has the id 7, so a call with 7 can come only from getDefaultGraphicsMode().
		// "NORMAL" would give 10 instead if the lookup searched the description column.
		sys.defaultMode = 7;
		// With 50 refused, "broken" expects false together with one call of 50: the name was found
		// and the backend turned it down.
		sys.refusedMode = 50;
		const char *label = c.name ? c.name : "(null)";
		EXPECT_EQ(c.result, sys.setGraphicsMode(c.name)) << label;
		if (c.call < 0) {
			EXPECT_TRUE(sys.modeCalls.empty()) << label;
		} else {
			// Must stop the test on failure, because the next line reads element 0.
			ASSERT_EQ(1u, sys.modeCalls.size()) << label;
			EXPECT_EQ(c.call, sys.modeCalls[0]) << label;
		}
	}
}

TEST(SystemDefaultsTest, GraphicsModeByNameWithoutTable) {
	// modes stays null here. A lookup by name has to cope with a missing table and answer false,
	// whereas "default" needs no table and succeeds with the default id.
	BareSystem sys;
	EXPECT_FALSE(sys.setGraphicsMode("1x"));
	EXPECT_TRUE(sys.setGraphicsMode("default"));
}

// The test double ---------------------------------------------------------------------------------------

TEST(TestSystemTest, InstallAndUninstallRestoreThePreviousSystem) {
	// Whatever is installed at this point, null included, is what must be back at the end; the
	// test does not count on a null g_system.
	OSystem *before = g_system;
	{
		TestSystem outer;
		outer.install();
		EXPECT_EQ(&outer, g_system);
		{
			TestSystem inner;
			inner.install();
			EXPECT_EQ(&inner, g_system);
		} // the destructor uninstalls
		EXPECT_EQ(&outer, g_system);
		outer.uninstall();
		EXPECT_EQ(before, g_system);
		// Installing once more after uninstall() leaves it to the destructor to bring back the
		// earlier system at the end of this block.
		outer.install();
	}
	EXPECT_EQ(before, g_system);
}

TEST(TestSystemTest, MutexesAreRecursiveAndExclusive) {
	TestSystem sys;
	// Has to come before the first Common::Mutex, whose lock is made by the installed system, as
	// the live count shows. The inner block then destroys the mutex while that system is still in
	// place.
	sys.install();
	{
		Common::Mutex mutex;
		EXPECT_EQ(1, sys.liveMutexCount());
		mutex.lock();
		mutex.lock(); // the holder may lock again
		// Written by one thread and read by the other without holding the mutex, so a plain bool
		// would be a data race.
		std::atomic<bool> entered(false);
		// Starts while this thread holds the mutex twice, so the StackLock in it has to wait until
		// both locks are undone.
		std::thread other([&] {
			Common::StackLock lock(mutex);
			entered = true;
		});
		mutex.unlock();
		// Gives the other thread time to get in if a single unlock lets it. A mutex that counts
		// correctly keeps entered false however long this lasts, so a slow machine can hide a
		// failure but not cause one.
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_FALSE(entered) << "one unlock of two released the mutex";
		// Has to come before join(): with one lock left, the other thread would wait forever, and
		// this one with it.
		mutex.unlock();
		other.join();
		EXPECT_TRUE(entered);
	}
	EXPECT_EQ(0, sys.liveMutexCount());
}

TEST(TestSystemTest, FakeClockAdvancesOnlyWhenAsked) {
	TestSystem sys;
	// A new TestSystem runs on the fake clock, where a delay of 5 moves the time by exactly 5. The
	// exact comparisons in this test depend on that.
	EXPECT_EQ(TestSupport::FakeClock::kDefaultStart, sys.getMillis());
	sys.delayMillis(5);
	EXPECT_EQ(TestSupport::FakeClock::kDefaultStart + 5, sys.getMillis());

	sys.useRealClock();
	const uint32 t0 = sys.getMillis();
	sys.delayMillis(5);
	// A real delay may last longer than asked, so only the lower bound is checked. The unsigned
	// difference stays right even if the count wraps between the two readings.
	EXPECT_GE(sys.getMillis() - t0, 5u);

	// Starts 16 below the wrap: 0xFFFFFFF0 + 0x10 = 0x100000000, of which 32 bits keep 0. Another
	// 250 then gives 250.
	sys.useFakeClock(0xFFFFFFF0u);
	EXPECT_EQ(0xFFFFFFF0u, sys.getMillis());
	sys.delayMillis(0x10);
	EXPECT_EQ(0u, sys.getMillis()); // wraps like the backend's 32-bit count
	sys.advanceMillis(250);
	EXPECT_EQ(250u, sys.getMillis());
}

TEST(TestSystemTest, TimeAndDateIsTheLocalTime) {
	TestSystem sys;
	TimeDate t;
	sys.getTimeAndDate(t);
	// Years count from 1900 as in the C library's tm, so 120 is 2020; a machine whose clock is set
	// earlier fails here. Months count from 0 and days from 1.
	EXPECT_GE(t.tm_year, 120);
	EXPECT_GE(t.tm_mon, 0);
	EXPECT_LE(t.tm_mon, 11);
	EXPECT_GE(t.tm_mday, 1);
	EXPECT_LE(t.tm_mday, 31);
}

TEST(TestSystemTest, ConfigStreamsRoundTripThroughTheFile) {
	TestSystem sys;
	EXPECT_EQ(nullptr, sys.createConfigReadStream()) << "no file yet";

	Common::WriteStream *out = sys.createConfigWriteStream();
	ASSERT_NE(nullptr, out);
	out->writeString("[tavrion]\nversioninfo=1\n");
	EXPECT_TRUE(out->flush());
	EXPECT_FALSE(out->err());
	// The streams belong to the caller. The writer is gone before the file is opened for reading,
	// so nothing can still be waiting in it.
	delete out;

	Common::SeekableReadStream *in = sys.createConfigReadStream();
	ASSERT_NE(nullptr, in);
	// 10 bytes for "[tavrion]" and 14 for "versioninfo=1", the line ends included. readLine()
	// leaves the line end off.
	EXPECT_EQ(24, in->size());
	EXPECT_STREQ("[tavrion]", in->readLine().c_str());
	EXPECT_STREQ("versioninfo=1", in->readLine().c_str());
	delete in;

	// Writing again replaces the contents.
	out = sys.createConfigWriteStream();
	ASSERT_NE(nullptr, out);
	// Nothing was written through this stream: opening it is enough to empty the file, as the size
	// of 0 below shows.
	delete out;
	in = sys.createConfigReadStream();
	ASSERT_NE(nullptr, in);
	EXPECT_EQ(0, in->size());
	delete in;

	// An empty path, and below it a path in a directory that does not exist, must give null from
	// both functions, not a stream that fails later.
	sys.setConfigPath("");
	EXPECT_EQ(nullptr, sys.createConfigReadStream());
	EXPECT_EQ(nullptr, sys.createConfigWriteStream());
	sys.setConfigPath("/nonexistent-dir-of-tavrion/rc");
	EXPECT_EQ(nullptr, sys.createConfigReadStream());
	EXPECT_EQ(nullptr, sys.createConfigWriteStream());
}

TEST(TestSystemTest, PaletteComesBackWithFullFourthByte) {
	TestSystem sys;
	// Each entry is red, green, blue and a fourth byte whose value is not kept: 0, 7 and 99 go in,
	// and 255 comes back for all three.
	const byte colors[3 * 4] = {1, 2, 3, 0, 10, 20, 30, 7, 255, 128, 0, 99};
	sys.setPalette(colors, 250, 3);
	byte back[3 * 4];
	sys.grabPalette(back, 250, 3);
	const byte expected[3 * 4] = {1, 2, 3, 255, 10, 20, 30, 255, 255, 128, 0, 255};
	EXPECT_EQ(0, memcmp(expected, back, sizeof(back)));
}

TEST(TestSystemTest, TransactionAppliesChangesTogether) {
	TestSystem sys;
	sys.setFeatureSupported(OSystem::kFeatureFullscreenMode, true);
	const int id0 = sys.getScreenChangeID();

	sys.beginGFXTransaction();
	EXPECT_TRUE(sys.setGraphicsMode("2X"));
	sys.initSize(640, 480);
	sys.setFeatureState(OSystem::kFeatureFullscreenMode, true);
	// Mode, size and feature state were all requested, and setGraphicsMode even answered true, yet
	// the getters must go on giving the old values until endGFXTransaction().
	EXPECT_EQ(320, sys.getWidth()) << "nothing applied before the end";
	EXPECT_EQ(TestSystem::kMode1x, sys.getGraphicsMode());
	EXPECT_EQ(0, sys.endGFXTransaction());
	EXPECT_EQ(640, sys.getWidth());
	EXPECT_EQ(480, sys.getHeight());
	EXPECT_EQ(TestSystem::kMode2x, sys.getGraphicsMode());
	EXPECT_TRUE(sys.getFeatureState(OSystem::kFeatureFullscreenMode));
	EXPECT_NE(id0, sys.getScreenChangeID());

	// Makes the next transaction report this failure. The size requested in it must then be
	// dropped, so the width stays at 640 and does not become 320.
	sys.failNextTransaction(OSystem::kTransactionSizeChangeFailed);
	sys.beginGFXTransaction();
	sys.initSize(320, 200);
	EXPECT_EQ(OSystem::kTransactionSizeChangeFailed, sys.endGFXTransaction());
	EXPECT_EQ(640, sys.getWidth());

	EXPECT_FALSE(sys.setGraphicsMode(99));
	EXPECT_FALSE(sys.setGraphicsMode("nonsense"));
	EXPECT_EQ(TestSystem::kMode2x, sys.getGraphicsMode());
}

TEST(TestSystemTest, CopyRectToOverlayCutsOffWhatHangsOver) {
	TestSystem sys;
	sys.setOverlaySize(4, 3);
	// A 3x3 block of distinct values placed at (2, 1): only columns 2-3 of rows 1-2 are on the overlay.
	const uint16 block[3 * 5] = {11, 12, 13, 0, 0, 21, 22, 23, 0, 0, 31, 32, 33, 0, 0};
	// The pitch of 5 counts pixels, not bytes: rows start at elements 0, 5 and 10, and the two
	// zeros that end each row are padding. Of the block, 13 and 23 fall off the right edge and the
	// whole third row off the bottom.
	sys.copyRectToOverlay(block, 5, 2, 1, 3, 3);
	// Cutting at the left and top has to move the start in the source as well: two columns and two
	// rows are skipped, which leads to element 2 * 5 + 2 = 12, the value 33.
	sys.copyRectToOverlay(block, 5, -2, -2, 3, 3); // its corner 33 lands on (0, 0)
	uint16 grabbed[3 * 6];
	// Marks what grabOverlay leaves alone. With a pitch of 6 and a width of 4, the last two
	// elements of each row must still read 0xEEEE.
	memset(grabbed, 0xEE, sizeof(grabbed));
	sys.grabOverlay(grabbed, 6);
	const uint16 expected[3 * 6] = {
	    33, 0, 0, 0, 0xEEEE, 0xEEEE, 0, 0, 11, 12, 0xEEEE, 0xEEEE, 0, 0, 21, 22, 0xEEEE, 0xEEEE,
	};
	EXPECT_EQ(0, memcmp(expected, grabbed, sizeof(grabbed)));
}

TEST(TestSystemTest, ClearOverlayShowsTheGamePictureInTheOverlayFormat) {
	TestSystem sys;
	sys.initSize(2, 1);
	// Twice the 2x1 screen in both directions, so each screen pixel has to fill a 2x2 block of the
	// overlay.
	sys.setOverlaySize(4, 2);
	// Entry 0 is red and entry 1 is blue. In 565, red fills the top five bits (0xF800) and blue
	// the low five (0x001F).
	const byte colors[2 * 4] = {255, 0, 0, 0, 0, 0, 255, 0};
	sys.setPalette(colors, 0, 2);
	const byte pixels[2] = {0, 1};
	sys.copyRectToScreen(pixels, 2, 0, 0, 2, 1);
	sys.clearOverlay();
	uint16 grabbed[2 * 4];
	sys.grabOverlay(grabbed, 4);
	const uint16 expected[2 * 4] = {0xF800, 0xF800, 0x001F, 0x001F, 0xF800, 0xF800, 0x001F, 0x001F};
	EXPECT_EQ(0, memcmp(expected, grabbed, sizeof(grabbed)));
}

TEST(TestSystemTest, CursorAndWindowStateAreRecorded) {
	TestSystem sys;
	// The result is the state before the call: hidden at first, so false, then true from the call
	// that hides the cursor again.
	EXPECT_FALSE(sys.showMouse(true));
	EXPECT_TRUE(sys.showMouse(false));
	sys.warpMouse(17, 23);
	EXPECT_EQ(17, sys.mouseX());
	EXPECT_EQ(23, sys.mouseY());

	const byte image[2 * 3] = {1, 2, 3, 4, 5, 6};
	// An image 3 wide and 2 high with one byte per pixel, so six bytes have to be recorded. No
	// pixel format is passed, hence hasFormat stays false.
	sys.setMouseCursor(image, 3, 2, 1, 0, 255, 1);
	EXPECT_EQ(1, sys.setMouseCursorCount());
	EXPECT_EQ(std::vector<byte>(image, image + 6), sys.cursor().pixels);
	EXPECT_FALSE(sys.cursor().hasFormat);
	EXPECT_EQ(255u, sys.cursor().keycolor);

	sys.setWindowCaption("Tavrion");
	sys.displayMessageOnOSD("Fullscreen mode");
	EXPECT_EQ("Tavrion", sys.windowCaption());
	ASSERT_EQ(1u, sys.osdMessages().size());
	EXPECT_EQ("Fullscreen mode", sys.osdMessages()[0]);
}

// A fatal error ends the process with status 1 even when the system's quit returns.
TEST(TestSystemDeathTest, ErrorAfterQuitStillExitsWithStatusOne) {
	// The block runs in a child process, so the exit and the installed system do not touch this
	// one. The last argument is a pattern looked for in the child's stderr.
	EXPECT_EXIT(
	    {
		    TestSystem sys;
		    sys.install();
		    error("Broken %s", "thing");
	    },
	    ::testing::ExitedWithCode(1), "Broken thing!");
}
