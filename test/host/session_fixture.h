// The fixture of the tests that drive the program in a real X window under Xvfb: skipped when a tool
// is missing; the test engine's game files in game/ and an empty saves/ under the test's home.
#ifndef TEST_HOST_SESSION_FIXTURE_H
#define TEST_HOST_SESSION_FIXTURE_H

#include <string>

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

	std::string _gameDir, _saveDir;
};

#endif
