// The fixture of the tests that drive the program in a real X window under Xvfb: skipped when a tool
// is missing; the test engine's game files in game/ and an empty saves/ under the test's home; and how
// the engine's picture looks on the window.
#ifndef TEST_HOST_SESSION_FIXTURE_H
#define TEST_HOST_SESSION_FIXTURE_H

#include <string>
#include <vector>

#include "test/host/commandline_run.h"
#include "test/support/xvfb_session.h"

class SessionFixture : public CliTest::CliFixture {
protected:
	void SetUp() override {
		CliTest::CliFixture::SetUp();
		if (IsSkipped())
			return;
		const std::string missing = TestSupport::missingXvfbTools();
		if (!missing.empty())
			GTEST_SKIP() << "not installed: " << missing;
		_gameDir = _home.dir("game");
		_home.file("game/tavtest.dat", CliTest::testEngineFileContents(kTestEngineDat));
		_home.file("game/TAVTEST.IDX", CliTest::testEngineFileContents(kTestEngineIdx));
		_saveDir = _home.dir("saves");
	}

	// Starts the X server and the program with the arguments after its name in the test's home, and
	// waits for its window.
	void startProgram(TestSupport::XvfbSession &x, std::vector<std::string> args = {}) {
		std::string error;
		ASSERT_TRUE(x.start(error)) << error;
		args.insert(args.begin(), TAVRION_TEST_EXECUTABLE);
		ASSERT_TRUE(x.launch(
		    args, {{"HOME", home()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}, home()));
		ASSERT_NE(0u, x.waitForWindow()) << x.errors();
	}

	std::string _gameDir, _saveDir;
};

// The test engine's picture: pixel (x, y) of the game is colour x + y of a palette whose entry i is
// (i, 255 - i, i / 2), shown through a 16-bit screen. Row 0 of the game is row 0 of the
// aspect-corrected window.
inline bool showsGame(const TestSupport::Screenshot &s) {
	for (int x : {10, 100, 200}) {
		const unsigned i = (unsigned)x & 0xFF;
		if (s.pixelsOf(i << 16 | (255 - i) << 8 | i / 2, x, 0, 1, 1) != 1)
			return false;
	}
	return true;
}

#endif
