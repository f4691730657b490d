// Running the built executable as a child process for the command-line, start-up and engine tests: in
// a temporary home directory (which holds ".tavrionrc") and working directory, with SDL's dummy
// drivers and the test engine plug-in reachable through "pluginspath". The executable binds plug-in
// files itself, so a symbol it does not export is a refused plug-in, never a late death.
#ifndef TEST_HOST_COMMANDLINE_RUN_H
#define TEST_HOST_COMMANDLINE_RUN_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test/host/engine/testengine_files.h"
#include "test/host/host_fixture.h"
#include "test/support/child_process.h"

#ifndef TAVRION_TEST_EXECUTABLE
#define TAVRION_TEST_EXECUTABLE ""
#endif
#ifndef TAVRION_TEST_ENGINE_PLUGIN_DIR
#define TAVRION_TEST_ENGINE_PLUGIN_DIR ""
#endif

namespace CliTest {

typedef std::vector<std::pair<std::string, std::string>> EnvList;

// The usage message of a command-line error, as the executable named tavrion prints it.
inline std::string usage(const std::string &message, const std::string &prog = "tavrion") {
	return prog + ": " + message + "\nUsage: " + prog + " [OPTIONS]... [GAME]\n\nTry '" + prog +
	       " --help' for more options.\n";
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines(const std::string &text) {
	std::vector<std::string> out;
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line))
		out.push_back(line);
	return out;
}

inline size_t countOf(const std::string &text, const std::string &what) {
	size_t n = 0;
	for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
		++n;
	return n;
}

// The bytes of a test engine data file.
inline std::string testEngineFileContents(const TestEngineFile &f) {
	std::string s(f.size, '\0');
	for (int i = 0; i < f.size; ++i)
		s[i] = (char)((i * f.mul + f.add) & 0xFF);
	return s;
}

// A configuration file read back: domain name -> key -> value.
typedef std::map<std::string, std::map<std::string, std::string>> ConfigFile;

inline ConfigFile readConfig(const std::string &path) {
	ConfigFile conf;
	std::ifstream in(path);
	std::string line, domain;
	while (std::getline(in, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		if (line[0] == '[' && line.back() == ']') {
			domain = line.substr(1, line.size() - 2);
			conf[domain];
			continue;
		}
		const size_t eq = line.find('=');
		if (eq != std::string::npos)
			conf[domain][line.substr(0, eq)] = line.substr(eq + 1);
	}
	return conf;
}

class CliFixture : public ::testing::Test {
protected:
	void SetUp() override {
		if (std::string(TAVRION_TEST_EXECUTABLE).empty())
			GTEST_SKIP() << "the executable's tests are not part of this build (test/host/engine)";
	}

	// A target whose listing in the launcher quits the program (see the test engine): for the runs
	// that end in the launcher.
	static std::string quitLauncherTarget() {
		return "[quitlauncher]\ngameid=" TEST_ENGINE_QUIT_LAUNCHER_ID "\n";
	}

	const std::string &home() const { return _home.root(); }
	std::string configPath() const { return _home.path(".tavrionrc"); }

	// Writes ".tavrionrc": the application domain with "pluginspath" (unless plugins is false) and the
	// extra lines given, then the other text (more domains).
	void writeConfig(const std::string &appLines = "", const std::string &domains = "", bool plugins = true) {
		std::string text = "[tavrion]\n";
		if (plugins)
			text += std::string("pluginspath=") + TAVRION_TEST_ENGINE_PLUGIN_DIR + "\n";
		text += appLines;
		text += "\n" + domains;
		_home.file(".tavrionrc", text);
	}

	// Runs the executable with the arguments in the home directory (or cwd when given), under the
	// name prog (the first argument the program sees).
	TestSupport::ChildResult run(const std::vector<std::string> &args, const EnvList &env = EnvList(),
	                             const std::string &cwd = "", const std::string &prog = "tavrion") {
		const std::string dir = cwd.empty() ? home() : cwd;
		const std::string binary = TAVRION_TEST_EXECUTABLE;
		return TestSupport::runInChild([&]() {
			if (chdir(dir.c_str()) != 0 || (_unprivileged && !TestSupport::becomeUnprivilegedUser()))
				_exit(126);
			setenv("HOME", home().c_str(), 1);
			unsetenv("TAVRION_SAVEPATH");
			setenv("SDL_VIDEODRIVER", "dummy", 1);
			setenv("SDL_AUDIODRIVER", "dummy", 1);
			for (const auto &e : env)
				setenv(e.first.c_str(), e.second.c_str(), 1);
			std::vector<const char *> argv;
			// Under emulation (the armel build) the kernel cannot start an ARM program itself: the
			// emulator runs it, under the same first argument.
			const char *program = binary.c_str();
			const char *emulator = getenv("TAVRION_QEMU");
			const char *sysroot = getenv("TAVRION_QEMU_SYSROOT");
			if (emulator && sysroot) {
				program = emulator;
				argv.insert(argv.end(), {emulator, "-L", sysroot, "-0", prog.c_str(), binary.c_str()});
			} else {
				argv.push_back(prog.c_str());
			}
			for (const auto &a : args)
				argv.push_back(a.c_str());
			argv.push_back(nullptr);
			execv(program, const_cast<char *const *>(argv.data()));
			perror("execv");
			_exit(127);
		});
	}

	// The child's end and output, for the message of a failed check.
	static std::string describe(const TestSupport::ChildResult &r) {
		return "status " + std::to_string(r.exitStatus) + " signal " + std::to_string(r.signal) +
		       "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
	}

	HostTest::TempDir _home;
	// Set: run() starts the executable as TestSupport::unprivilegedUser() (for permissions to bind
	// when the tests run as root); the test hands it the files it needs.
	bool _unprivileged = false;
};

} // End of namespace CliTest

#endif
