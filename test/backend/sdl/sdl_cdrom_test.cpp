// CD audio of the SDL backend against a stand-in for SDL's CD-ROM calls with its own clock and table of
// contents: whole and partial plays, loops counted with the estimated end time, stops, a drive that
// does not open, and tracks that are not on the disc.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "backend/sdl/cdrom.h"
#include "backend/sdl/sdl.h"
#include "test/support/capture_output.h"

namespace {

struct PlayCall {
	int track, startFrame, nTracks, nFrames;
	bool operator==(const PlayCall &o) const {
		return track == o.track && startFrame == o.startFrame && nTracks == o.nTracks && nFrames == o.nFrames;
	}
};

class FakeCd : public SdlCdInterface {
public:
	SDL_CD drive;
	bool initFails = false;
	bool openFails = false;
	CDstatus state = CD_STOPPED;
	Uint32 now = 1000;
	std::vector<PlayCall> plays;
	int stops = 0, closes = 0, statusCalls = 0;

	FakeCd() {
		memset(&drive, 0, sizeof(drive));
		drive.numtracks = 3;
		drive.track[0].length = 3 * CD_FPS; // 3 seconds
		drive.track[1].length = 75 * CD_FPS;
		drive.track[2].length = 10;
	}
	int initSubSystem() override { return initFails ? -1 : 0; }
	SDL_CD *open(int) override { return openFails ? nullptr : &drive; }
	CDstatus status(SDL_CD *) override {
		++statusCalls;
		return state;
	}
	int playTracks(SDL_CD *, int startTrack, int startFrame, int nTracks, int nFrames) override {
		plays.push_back({startTrack, startFrame, nTracks, nFrames});
		return 0;
	}
	int stop(SDL_CD *) override {
		++stops;
		return 0;
	}
	void close(SDL_CD *) override { ++closes; }
	const char *getError() override { return "no drive here"; }
	Uint32 getTicks() override { return now; }
};

class SdlCdrom : public testing::Test {
protected:
	void SetUp() override { setSdlCdInterface(&cd); }
	void TearDown() override { setSdlCdInterface(nullptr); }
	FakeCd cd;
	OSystem_SDL sys;
};

TEST_F(SdlCdrom, NoDriveMeansNothingPlays) {
	cd.openFails = true;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_FALSE(sys.openCD(0)); });
	EXPECT_NE(std::string::npos, err.find("WARNING: Couldn't open drive: no drive here!")) << err;
	sys.playCD(0, 1, 0, 0);
	sys.updateCD();
	EXPECT_FALSE(sys.pollCD());
	EXPECT_TRUE(cd.plays.empty());

	cd.openFails = false;
	cd.initFails = true;
	const std::string quiet = TestSupport::stderrOf([&] { EXPECT_FALSE(sys.openCD(0)); });
	EXPECT_EQ("", quiet);
}

TEST_F(SdlCdrom, WholeAndPartialPlays) {
	ASSERT_TRUE(sys.openCD(0));
	sys.playCD(0, 0, 0, 0); // no loops, no start: no request
	EXPECT_TRUE(cd.plays.empty());

	sys.playCD(1, 1, 0, 0);
	ASSERT_EQ(1u, cd.plays.size());
	EXPECT_EQ((PlayCall{1, 0, 1, 0}), cd.plays[0]);
	EXPECT_TRUE(sys.pollCD()); // before the estimated end

	sys.playCD(1, 1, 150, 75); // a positive duration gets 5 frames more
	EXPECT_EQ((PlayCall{1, 150, 0, 80}), cd.plays[1]);

	sys.playCD(2, 0, 30, 0); // a start alone is a request
	EXPECT_EQ((PlayCall{2, 30, 0, 0}), cd.plays[2]);
}

TEST_F(SdlCdrom, TracksOutsideTheTableOfContentsAreRefused) {
	ASSERT_TRUE(sys.openCD(0));
	for (int track : {3, -1, 99, 1000}) {
		const std::string err = TestSupport::stderrOf([&] { sys.playCD(track, 1, 0, 0); });
		EXPECT_NE(std::string::npos, err.find("is not on the CD")) << track << err;
	}
	EXPECT_TRUE(cd.plays.empty());
	EXPECT_FALSE(sys.pollCD());
}

TEST_F(SdlCdrom, LoopsReplayAfterTheTrackAndEndWithoutAStop) {
	ASSERT_TRUE(sys.openCD(0));
	sys.playCD(0, 2, 0, 0); // a 3-second track twice
	ASSERT_EQ(1u, cd.plays.size());

	cd.now += 2999;
	sys.updateCD();
	EXPECT_EQ(1u, cd.plays.size());

	// Past the estimate but the drive still plays: asked again a second later.
	cd.now += 1;
	cd.state = CD_PLAYING;
	sys.updateCD();
	EXPECT_EQ(1u, cd.plays.size());
	cd.now += 999;
	sys.updateCD();
	EXPECT_EQ(1u, cd.plays.size());

	cd.now += 1;
	cd.state = CD_STOPPED;
	sys.updateCD();
	ASSERT_EQ(2u, cd.plays.size());
	EXPECT_EQ((PlayCall{0, 0, 1, 0}), cd.plays[1]);
	EXPECT_TRUE(sys.pollCD());

	// The last play is not compared with the drive: it ends at its estimate.
	cd.now += 3000;
	cd.state = CD_PLAYING;
	sys.updateCD();
	EXPECT_EQ(2u, cd.plays.size());
	EXPECT_FALSE(sys.pollCD());
	EXPECT_EQ(0, cd.stops);
}

TEST_F(SdlCdrom, EndlessLoopsRunUntilStopped) {
	ASSERT_TRUE(sys.openCD(0));
	sys.playCD(0, -1, 0, 0);
	for (int i = 0; i < 5; ++i) {
		cd.now += 3000;
		sys.updateCD();
	}
	EXPECT_EQ(6u, cd.plays.size());
	EXPECT_TRUE(sys.pollCD());

	sys.stopCD();
	EXPECT_FALSE(sys.pollCD());
	cd.now += 99;
	sys.updateCD();
	EXPECT_EQ(0, cd.stops);
	cd.now += 1;
	sys.updateCD();
	EXPECT_EQ(1, cd.stops);
	EXPECT_EQ(6u, cd.plays.size());
}

TEST_F(SdlCdrom, APlayRightAfterAStopIsNotStopped) {
	ASSERT_TRUE(sys.openCD(0));
	sys.playCD(1, 1, 0, 0);
	sys.stopCD();
	cd.now += 50;
	sys.playCD(1, 1, 0, 0);
	cd.now += 100;
	sys.updateCD();
	EXPECT_EQ(0, cd.stops);
	EXPECT_TRUE(sys.pollCD());
}

} // namespace
