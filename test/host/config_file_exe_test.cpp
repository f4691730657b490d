// The default configuration file through the real executable started with "--help", which loads and
// writes it back before it prints the help: what the user wrote is never lost, whatever sits at
// ~/.tavrionrc. Permission bits do not stop root: the runs that rely on them start the executable as
// "nobody", who then owns the home directory.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "test/host/commandline_run.h"
#include "test/support/file_io.h"

namespace {

class ConfigFileExe : public CliTest::CliFixture {
protected:
	// Runs "--help" as the unprivileged user, who owns the home directory and what the test put there.
	TestSupport::ChildResult runHelpUnprivileged(const std::vector<std::string> &owned) {
		EXPECT_TRUE(TestSupport::handToUnprivilegedUser(home()));
		for (const std::string &path : owned)
			EXPECT_TRUE(TestSupport::handToUnprivilegedUser(path));
		_unprivileged = true;
		const TestSupport::ChildResult r = run({"--help"});
		_unprivileged = false;
		return r;
	}

	// As root under the armel build's emulator, which loads the program's libraries from a system root
	// in root's own cache, "nobody" cannot start the program at all.
	static bool unprivilegedRunsAreImpossible() { return geteuid() == 0 && getenv("TAVRION_EMULATED"); }

	std::string contents(const std::string &path) {
		chmod(path.c_str(), 0600);
		return TestSupport::readFile(path);
	}
};

TEST_F(ConfigFileExe, AnUnreadableFileIsNeverReplaced) {
	if (unprivilegedRunsAreImpossible())
		GTEST_SKIP() << "the emulator's system root is out of the unprivileged user's reach";
	const std::string text = "[tavrion]\nprecious=1\n";
	for (mode_t mode : {0000, 0200}) {
		_home.file(".tavrionrc", text);
		ASSERT_EQ(0, chmod(configPath().c_str(), mode));
		const TestSupport::ChildResult r = runHelpUnprivileged({configPath()});
		EXPECT_EQ(0, r.exitStatus) << describe(r);
		EXPECT_NE(std::string::npos,
		          r.err.find("WARNING: Unable to read configuration file: " + configPath()))
		    << describe(r);
		struct stat st;
		ASSERT_EQ(0, stat(configPath().c_str(), &st));
		EXPECT_EQ(mode, st.st_mode & 07777);
		EXPECT_EQ(text, contents(configPath())) << mode;
	}
}

TEST_F(ConfigFileExe, AFileHoldingAZeroByteIsRefused) {
	const std::string text("[tavrion]\ndescription=My\0Game\n", 31);
	_home.file(".tavrionrc", text);
	const TestSupport::ChildResult r = run({"--help"});
	EXPECT_EQ(1, r.exitStatus) << describe(r);
	EXPECT_EQ("Config file buggy: Junk found in line line 2: 'description=My\\0Game'!\n", r.err);
	EXPECT_EQ(text, contents(configPath()));
}

TEST_F(ConfigFileExe, AReadOnlyHomeIsReportedOnce) {
	if (unprivilegedRunsAreImpossible())
		GTEST_SKIP() << "the emulator's system root is out of the unprivileged user's reach";
	ASSERT_EQ(0, chmod(home().c_str(), 0555));
	const TestSupport::ChildResult r = runHelpUnprivileged({});
	chmod(home().c_str(), 0755);
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	EXPECT_EQ(1u, CliTest::countOf(r.err, "WARNING: Unable to write the configuration file!")) << describe(r);
	EXPECT_FALSE(std::ifstream(configPath()).good());
}

// A link to a device (/dev/null: "keep no settings") keeps the device; a link planted at the name an
// older version gave its new file does not redirect the write.
TEST_F(ConfigFileExe, LinksDoNotTurnDevicesOrOtherFilesIntoTheConfiguration) {
	// As root a broken write would replace the system's /dev/null: use a node of our own then.
	std::string device = "/dev/null";
	if (geteuid() == 0) {
		device = _home.path("null");
		ASSERT_EQ(0, mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)));
	}
	ASSERT_EQ(0, symlink(device.c_str(), configPath().c_str()));
	TestSupport::ChildResult r = run({"--help"});
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	struct stat st;
	ASSERT_EQ(0, stat(device.c_str(), &st));
	EXPECT_TRUE(S_ISCHR(st.st_mode));
	ASSERT_EQ(0, lstat(configPath().c_str(), &st));
	EXPECT_TRUE(S_ISLNK(st.st_mode));

	ASSERT_EQ(0, unlink(configPath().c_str()));
	writeConfig("volume=7\n", "", false);
	const std::string victim = _home.file("victim", "untouched");
	ASSERT_EQ(0, symlink(victim.c_str(), (configPath() + ".new").c_str()));
	r = run({"--help"});
	EXPECT_EQ(0, r.exitStatus) << describe(r);
	EXPECT_EQ("untouched", contents(victim));
	EXPECT_EQ("7", CliTest::readConfig(configPath())["tavrion"]["volume"]);
}

} // namespace
