// The handheld backend's start-up and shut-down on a desktop without the handheld's devices: the
// working-directory layout ("saves", "engine-data", "plugins"), its messages, the defaults it registers,
// the joystick setting it stores, the start volume, and the fatal errors without a working directory.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/stream.h"
#include "core/system.h"
#include "files/archive.h"
#include "files/config-manager.h"
#include "files/savefile.h"
#include "test/backend/re2dodu/re2dodu_test_support.h"

namespace {

using namespace Re2doduTest;

bool isDirectory(const std::string &path) {
	struct stat sb;
	return stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

TEST(HandheldStartup, MakesTheSaveDirectoryAndRegistersTheDefaults) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &volume, const std::string &root) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		EXPECT_TRUE(isDirectory(root + "/saves"));
		struct stat sb;
		ASSERT_EQ(0, stat((root + "/saves").c_str(), &sb));
		EXPECT_EQ(0755u, sb.st_mode & 0777);

		// The save-file manager registered the save directory as the default save path.
		EXPECT_EQ(root + "/saves", conf.get("savepath").c_str());
		ASSERT_NE(nullptr, sys.getSavefileManager());
		Common::WriteStream *save = sys.getSavefileManager()->openForSaving("probe.s00");
		ASSERT_NE(nullptr, save);
		save->write("x", 1);
		save->finalize();
		delete save;
		EXPECT_EQ(0, access((root + "/saves/probe.s00").c_str(), F_OK));

		struct IntDefault {
			const char *key;
			int value;
		};
		const IntDefault ints[] = {
		    {"music_volume", 192}, {"sfx_volume", 192}, {"speech_volume", 192}, {"autosave_period", 240}};
		for (const IntDefault &d : ints) {
			EXPECT_EQ(d.value, conf.getInt(d.key)) << d.key;
			EXPECT_FALSE(conf.hasKey(d.key)) << d.key << " is a default, not a stored value";
		}
		EXPECT_TRUE(conf.getBool("aspect_ratio"));
		// The joystick setting is stored, so the configuration file keeps it.
		EXPECT_TRUE(conf.hasKey("joystick_num", Common::ConfigManager::kApplicationDomain));
		EXPECT_EQ(0, conf.getInt("joystick_num"));

		// The start level went to the hardware.
		EXPECT_EQ(std::vector<int>({(60 << 8) | 60}), volume.written);
		EXPECT_EQ(60, WIZ_HW::volumeLevel);

		// The SDL backend was started after all that: it read the aspect default.
		EXPECT_TRUE(sys.getFeatureState(OSystem::kFeatureAspectRatioCorrection));
		EXPECT_NE(nullptr, sys.getMixer());
		EXPECT_NE(nullptr, sys.getTimerManager());
	});
	EXPECT_CHILD_OK(r);
	const std::string lines[] = {
	    "Current working directory: ", "Current save directory: ", "Passing to OSystem::SDL initBackend.\n"};
	size_t at = 0;
	for (const std::string &line : lines) {
		const size_t found = r.out.find(line, at);
		EXPECT_NE(std::string::npos, found) << line << "\nin:\n" << r.out;
		at = found == std::string::npos ? at : found;
	}
	EXPECT_NE(std::string::npos, r.out.find("/saves\n")) << r.out;
}

TEST(HandheldStartup, AnExistingSaveDirectoryIsKeptAndAFailedMkdirOnlyWarns) {
	Options keep;
	keep.prepare = [](const std::string &root) {
		mkdir((root + "/saves").c_str(), 0700);
		FILE *f = fopen((root + "/saves/old.s01").c_str(), "w");
		fclose(f);
	};
	auto r = runHandheld(
	    [](TestableHandheld &, RecordingVolumeDevice &, const std::string &root) {
		    EXPECT_EQ(0, access((root + "/saves/old.s01").c_str(), F_OK));
	    },
	    keep);
	EXPECT_CHILD_OK(r);
	EXPECT_EQ(std::string::npos, r.err.find("mkdir")) << r.err;

	// A dangling link: stat finds nothing, and mkdir cannot make the directory there.
	Options dangling;
	dangling.prepare = [](const std::string &root) {
		ASSERT_EQ(0, symlink("/nonexistent-tavrion-target/saves", (root + "/saves").c_str()));
	};
	r = runHandheld(
	    [](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		    EXPECT_NE(nullptr, sys.getSavefileManager());
		    EXPECT_NE(nullptr, sys.getMixer());
	    },
	    dangling);
	EXPECT_CHILD_OK(r);
	EXPECT_NE(std::string::npos, r.err.find("WARNING: mkdir for '")) << r.err;
	// The message's own "!" and the one every warning ends with.
	EXPECT_NE(std::string::npos, r.err.find("/saves' failed!!\n")) << r.err;
}

TEST(HandheldStartup, RunsWithoutTheMixerDevice) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &volume, const std::string &) {
		// The real device, as on a desktop where the handheld's mixer may be missing.
		WIZ_HW::setVolumeDevice(nullptr);
		(void)volume;
		SdlTest::setupScreen(sys, 320, 200, 0, true);
		drainEvents();
		pushJoyButton(true, OSystem_RE2DODU::kButtonVolumeDown);
		const auto events = drainEvents();
		EXPECT_EQ(1u, events.size());
		EXPECT_EQ(52, WIZ_HW::volumeLevel);
		ASSERT_EQ(1u, sys.osdMessages.size());
		EXPECT_EQ("Decreasing Volume", sys.osdMessages[0]);
	});
	EXPECT_CHILD_OK(r);
}

TEST(HandheldStartup, WithoutAWorkingDirectoryBothStepsAreFatal) {
	struct Case {
		bool searchSet; // the search-set step, else the start-up
		const char *message;
	};
	const Case cases[] = {{false, "Could not obtain current working directory."},
	                      {true, "Error: Could not obtain current working directory."}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Options options;
		options.startBackend = false;
		// The working directory is removed under the process.
		options.prepare = [](const std::string &root) {
			ASSERT_EQ(0, mkdir((root + "/gone").c_str(), 0755));
			ASSERT_EQ(0, chdir((root + "/gone").c_str()));
			ASSERT_EQ(0, rmdir((root + "/gone").c_str()));
		};
		auto r = runHandheld(
		    [&](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
			    if (c.searchSet) {
				    Common::SearchSet set;
				    sys.addSysArchivesToSearchSet(set, 0);
			    } else {
				    sys.initBackend();
			    }
			    ADD_FAILURE() << "returned";
		    },
		    options);
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(1, r.exitStatus) << r.err;
		EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
		if (!c.searchSet) {
			EXPECT_EQ(std::string::npos, r.err.find("Error: Could")) << r.err;
		}
	}
}

TEST(HandheldStartup, TheWorkingDirectoriesThatExistJoinTheSearchSet) {
	struct Case {
		bool engineData, plugins;
	};
	const Case cases[] = {{true, true}, {true, false}, {false, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "engine-data " << c.engineData << " plugins " << c.plugins);
		Options options;
		options.prepare = [&](const std::string &root) {
			if (c.engineData) {
				mkdir((root + "/engine-data").c_str(), 0755);
				FILE *f = fopen((root + "/engine-data/font.dat").c_str(), "w");
				fputs("font", f);
				fclose(f);
			}
			if (c.plugins)
				mkdir((root + "/plugins").c_str(), 0755);
			else // a file of that name is no directory
				fclose(fopen((root + "/plugins").c_str(), "w"));
			FILE *f = fopen((root + "/top.ini").c_str(), "w");
			fputs("top", f);
			fclose(f);
		};
		auto r = runHandheld(
		    [&](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
			    Common::SearchSet set;
			    sys.addSysArchivesToSearchSet(set, 7);
			    EXPECT_TRUE(set.hasArchive("__RE2DODU_WORKDIR__"));
			    EXPECT_EQ(c.engineData, set.hasArchive("__RE2DODU_ENGDATA__"));
			    EXPECT_EQ(c.plugins, set.hasArchive("__RE2DODU_PLUGINS__"));
			    EXPECT_FALSE(set.hasArchive("/usr/local/share/tavrion"));
			    EXPECT_TRUE(set.hasFile("top.ini"));
			    EXPECT_EQ(c.engineData, set.hasFile("font.dat"));
		    },
		    options);
		EXPECT_CHILD_OK(r);
	}
}

TEST(HandheldStartup, QuitEndsTheProcessWithStatusZero) {
	auto r = runHandheld([](TestableHandheld &sys, RecordingVolumeDevice &, const std::string &) {
		SdlTest::setupScreen(sys, 320, 200, 0, true);
		sys.quit();
		ADD_FAILURE() << "quit returned";
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(0, r.exitStatus) << r.err;
}

} // namespace
