// The command-line parser: the settings and the command it returns (in this process), and every usage
// error of the option table, the help and the version through the real executable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/str.h"
#include "core/version.h"
#include "host/commandline.h"
#include "test/host/commandline_run.h"
#include "test/host/host_fixture.h"

namespace {

using CliTest::usage;

// --- In this process: what ends up in the settings ----------------------------------------------------

class ParseTest : public HostTest::HostFixture {
protected:
	// A sorted list of pairs stands in for the map, so that two results compare with == whatever
	// order the map is walked in.
	typedef std::vector<std::pair<std::string, std::string>> Settings;

	// Runs the parser on the arguments with "tavrion" put in front as the program name, replaces
	// the contents of out with the settings sorted by key, and returns the command. The command is
	// empty when the arguments name neither a command nor a game.
	std::string parse(const std::vector<std::string> &args, Settings &out) {
		// The pointers are borrowed from args, which has to stay unchanged until the parser
		// returns. No null pointer ends the array, so the parser gets its length from the count
		// alone.
		std::vector<const char *> argv;
		argv.push_back("tavrion");
		for (const auto &a : args)
			argv.push_back(a.c_str());
		// A new map for each call keeps the settings of one case out of the next.
		Common::StringMap settings;
		const Common::String cmd = Base::parseCommandLine(settings, (int)argv.size(), argv.data());
		out.clear();
		for (Common::StringMap::const_iterator i = settings.begin(); i != settings.end(); ++i)
			out.push_back(std::make_pair(std::string(i->_key.c_str()), std::string(i->_value.c_str())));
		// Both sides of a comparison must be in the same order, so the caller sorts its expected
		// list in the same way.
		std::sort(out.begin(), out.end());
		return cmd.c_str();
	}
};

// Holds only arguments the parser accepts. Those it refuses are tested through the executable,
// where a usage error ends the process with status 1.
TEST_F(ParseTest, SettingsAndCommandOfValidArguments) {
	// A real directory, because the path options are refused when their path does not exist.
	const std::string dir = _cwd.dir("game");
	struct Case {
		std::vector<std::string> args;
		std::string command;
		Settings settings;
	};
	// Each row gives the arguments, the command returned and the complete settings, so a setting
	// too many fails as surely as a missing one. A setting is keyed by its long name whichever
	// form was typed: "-x5" gives "save-slot" the value "5", and "-F" stores "false" under
	// "fullscreen". Nothing after a command is looked at, which is why "--bogus" does no harm
	// behind "--version" or "--list-saves=foo".
	const Case cases[] = {
	    {{}, "", {}},
	    {{"-cfile"}, "", {{"config", "file"}}},
	    {{"-c", "file"}, "", {{"config", "file"}}},
	    {{"-c=file"}, "", {{"config", "=file"}}}, // only the long form drops "="
	    {{"--config=file"}, "", {{"config", "file"}}},
	    {{"-C", "file"}, "", {{"config", "file"}}}, // letters compare after lower-casing
	    {{"-d"}, "", {{"debuglevel", "0"}}},
	    {{"--debuglevel"}, "", {{"debuglevel", "0"}}},
	    {{"--debuglevel="}, "", {{"debuglevel", "0"}}},
	    {{"-d", "mygame"}, "", {{"debuglevel", "mygame"}}}, // the next argument is taken whatever it is
	    {{"-d", "-f"}, "", {{"debuglevel", "-f"}}},
	    {{"-f"}, "", {{"fullscreen", "true"}}},
	    {{"-F"}, "", {{"fullscreen", "false"}}},
	    {{"--no-fullscreen"}, "", {{"fullscreen", "false"}}},
	    {{"--no-aspect-ratio", "--aspect-ratio"}, "", {{"aspect-ratio", "true"}}},
	    {{"-N", "-u"}, "", {{"dump-scripts", "true"}, {"subtitles", "false"}}},
	    {{"--joystick"}, "", {{"joystick_num", "0"}}},
	    {{"--joystick=2"}, "", {{"joystick_num", "2"}}},
	    {{"-x"}, "", {{"save-slot", "0"}}},
	    {{"-x5"}, "", {{"save-slot", "5"}}},
	    {{"--music-volume=0x40"}, "", {{"music-volume", "0x40"}}}, // tested as a number, kept as typed
	    {{"-m", " -012"}, "", {{"music-volume", " -012"}}},
	    {{"-m1", "-m2"}, "", {{"music-volume", "2"}}},
	    {{"-gNORMAL"}, "", {{"gfx-mode", "NORMAL"}}},
	    {{"--gfx-mode=Default"}, "", {{"gfx-mode", "Default"}}},
	    {{"-q", "DE"}, "", {{"language", "DE"}}},
	    {{"--platform=amiga", "--render-mode=HERCgreen"},
	     "",
	     {{"platform", "amiga"}, {"render-mode", "HERCgreen"}}},
	    {{"-p", dir}, "", {{"path", dir}}},
	    {{"--savepath=" + dir, "--extrapath=" + dir, "--themepath=" + dir},
	     "",
	     {{"extrapath", dir}, {"savepath", dir}, {"themepath", dir}}},
	    {{"-e", "AUTO"}, "", {{"music-driver", "AUTO"}}},
	    {{"--record-mode=record", "--target-md5=abc"},
	     "",
	     {{"record-mode", "record"}, {"target-md5", "abc"}}},
	    {{"mygame"}, "mygame", {}},
	    {{"-f", "mygame"}, "mygame", {{"fullscreen", "true"}}},
	    {{"-f", ""}, "", {{"fullscreen", "true"}}}, // an empty last argument names nothing
	    {{"-v", "-h"}, "version", {}},              // the first command wins
	    {{"-H"}, "help", {}},
	    {{"-T"}, "list-targets", {}},
	    {{"-z"}, "list-games", {}},
	    {{"--test-detector"}, "test-detector", {}},
	    {{"--upgrade-targets"}, "upgrade-targets", {}},
	    {{"--list-themes"}, "list-themes", {}},
	    {{"-f", "--version", "--bogus", "x", "y"}, "version", {{"fullscreen", "true"}}},
	    {{"--list-saves=foo", "--bogus", "a", "b"}, "list-saves", {{"list-saves", "foo"}}},
	};
	for (const Case &c : cases) {
		// The brackets keep empty arguments and spaces visible in a failure message: "-f" followed
		// by an empty argument reads "[-f][]".
		std::string joined;
		for (const auto &a : c.args)
			joined += "[" + a + "]";
		Settings got;
		// The call inside this check also fills got, so it has to come before the comparison of
		// the settings.
		EXPECT_EQ(c.command, parse(c.args, got)) << joined;
		// The table is const, so a copy is sorted; its rows may therefore list their settings in
		// any order.
		Settings want = c.settings;
		std::sort(want.begin(), want.end());
		EXPECT_EQ(want, got) << joined;
	}
}

// The parser stores the name where getProgramName() finds it without being given anything, so it
// lasts beyond the call and the next call replaces it.
TEST_F(ParseTest, ProgramNameIsTheFirstArgumentAfterItsLastSlash) {
	Common::StringMap settings;
	const char *argv1[] = {"/usr/games/bin/mytav"};
	// A count of 1 leaves only the program name, so no option is parsed and the map stays empty
	// for the calls that follow.
	Base::parseCommandLine(settings, 1, argv1);
	EXPECT_STREQ("mytav", Base::getProgramName());
	const char *argv2[] = {"plain"};
	Base::parseCommandLine(settings, 1, argv2);
	EXPECT_STREQ("plain", Base::getProgramName());
	const char *argv3[] = {"tavrion"};
	// Puts back the name that parse() uses too; otherwise "plain" would remain the program name
	// for whatever runs next in this process.
	Base::parseCommandLine(settings, 1, argv3);
}

// --- Through the executable ----------------------------------------------------------------------------

class CommandLineExe : public CliTest::CliFixture {};

// Each case needs a child process, since the error ends the program that meets it.
TEST_F(CommandLineExe, EveryUsageErrorEndsWithItsMessageAndStatusOne) {
	// The file exists, so "--no-path=" with it can only fail because the option has no "no-" form,
	// not because of a missing path.
	const std::string file = _home.file("afile", "x");
	struct Case {
		std::vector<std::string> args;
		std::string message;
	};
	// A missing argument is reported with the option as typed ('-c'), a bad number with the long
	// name even when the short one was used: "-m12a" is reported as "--music-volume". The whole
	// value must be used up by the number. "08" fails because octal stops before the 8, "0x" has
	// no digit after its prefix, and "7 " has a character left over, although a leading blank is
	// accepted elsewhere in these tests. Short flags cannot be run together, so "-fx" is one
	// unknown option.
	const Case cases[] = {
	    {{"-c"}, "Option '-c' requires an argument"},
	    {{"--config"}, "Option '--config' requires an argument"},
	    {{"--config=", "file"}, "Option '--config=' requires an argument"}, // never the next argument
	    {{"-c", ""}, "Option '-c' requires an argument"},
	    {{"--list-saves"}, "Option '--list-saves' requires an argument"},
	    {{"--debugflags="}, "Option '--debugflags=' requires an argument"},
	    {{"-b", "12a"}, "--boot-param: Invalid number '12a'"},
	    {{"--music-volume=12a"}, "--music-volume: Invalid number '12a'"},
	    {{"-m12a"}, "--music-volume: Invalid number '12a'"},
	    {{"--output-rate=abc"}, "--output-rate: Invalid number 'abc'"},
	    {{"-s", "1.5"}, "--sfx-volume: Invalid number '1.5'"},
	    {{"-r", "7 "}, "--speech-volume: Invalid number '7 '"},
	    {{"--midi-gain=0x"}, "--midi-gain: Invalid number '0x'"},
	    {{"--cdrom=-"}, "--cdrom: Invalid number '-'"},
	    {{"--talkspeed=08"}, "--talkspeed: Invalid number '08'"}, // a leading 0 reads octal
	    {{"--tempo=ten"}, "--tempo: Invalid number 'ten'"},
	    {{"--dmusic-tempo=+"}, "--dmusic-tempo: Invalid number '+'"},
	    {{"-e", "nosuchdriver"}, "Unrecognized music driver 'nosuchdriver'"},
	    {{"--gfx-mode=9x"}, "Unrecognized graphics mode '9x'"},
	    {{"-p", "/nonexistent/game"}, "Non-existent game path '/nonexistent/game'"},
	    {{"-q", "xx"}, "Unrecognized language 'xx'"},
	    {{"--platform=zzz"}, "Unrecognized platform 'zzz'"},
	    {{"--soundfont=/nonexistent/sf2"}, "Non-existent soundfont path '/nonexistent/sf2'"},
	    {{"--render-mode=cgaa"}, "Unrecognized render mode 'cgaa'"},
	    {{"--savepath=/nonexistent/saves"}, "Non-existent savegames path '/nonexistent/saves'"},
	    {{"--extrapath=/nonexistent/extra"}, "Non-existent extra path '/nonexistent/extra'"},
	    {{"--themepath=/nonexistent/themes"}, "Non-existent theme path '/nonexistent/themes'"},
	    {{"--bogus"}, "Unrecognized option '--bogus'"},
	    {{"-"}, "Unrecognized option '-'"},
	    {{"--"}, "Unrecognized option '--'"},
	    {{"-fx"}, "Unrecognized option '-fx'"},
	    {{"-hx"}, "Unrecognized option '-hx'"},
	    {{"--helpme"}, "Unrecognized option '--helpme'"},
	    {{"--no-fullscreenx"}, "Unrecognized option '--no-fullscreenx'"},
	    {{"--no-path=" + file}, "Unrecognized option '--no-path=" + file + "'"},
	    {{"--no-version"}, "Unrecognized option '--no-version'"},
	    {{"-y"}, "Unrecognized option '-y'"},
	    {{"first", "second"}, "Stray argument 'first'"},
	    {{"", "second"}, "Stray argument ''"},
	    {{"-g", "normal", "y"}, "Unrecognized game target 'y'"}, // the next argument was the value
	    {{"nosuchgame"}, "Unrecognized game target 'nosuchgame'"},
	};
	// Without plug-ins and targets no game name can be known, which the "Unrecognized game target"
	// cases rely on. The parser itself returns such a name as the command, so these errors arise
	// after parsing.
	writeConfig("", "", false);
	for (const Case &c : cases) {
		std::string joined;
		for (const auto &a : c.args)
			joined += "[" + a + "]";
		const TestSupport::ChildResult r = run(c.args);
		EXPECT_TRUE(r.exited) << joined;
		EXPECT_EQ(1, r.exitStatus) << joined;
		// Compares all of the standard output, so the usage text has to be the only thing printed
		// there.
		EXPECT_EQ(usage(c.message), r.out) << joined;
	}
}

// The directory exists, so each option gets past its existence check and fails on access instead.
// The save path is tested for writing, the other four for reading.
TEST_F(CommandLineExe, PermissionChecksOfPaths) {
	if (geteuid() == 0)
		GTEST_SKIP() << "access() grants everything to root";
	const std::string locked = _home.dir("locked");
	// Mode 0 takes reading, writing and searching away from the owner as well. If this failed, the
	// cases below would test nothing.
	ASSERT_EQ(0, chmod(locked.c_str(), 0));
	const struct {
		std::string arg, message;
	} cases[] = {
	    {"--path=" + locked, "Non-readable game path '" + locked + "'"},
	    {"--soundfont=" + locked, "Non-readable soundfont path '" + locked + "'"},
	    {"--extrapath=" + locked, "Non-readable extra path '" + locked + "'"},
	    {"--themepath=" + locked, "Non-readable theme path '" + locked + "'"},
	    {"--savepath=" + locked, "Non-writable savegames path '" + locked + "'"},
	};
	// The checks in this loop are EXPECT and not ASSERT, so that a failing case still reaches the
	// chmod() below that unlocks the directory.
	for (const auto &c : cases) {
		const TestSupport::ChildResult r = run({c.arg});
		EXPECT_EQ(1, r.exitStatus) << c.arg;
		EXPECT_EQ(usage(c.message), r.out) << c.arg;
	}
	// Gives the owner access again; a recursive clean-up of the home directory could not open it
	// otherwise.
	chmod(locked.c_str(), 0755);
}

// The last argument of run() is the name the child is started under. Only the part after the last
// slash, "mytav", may show up in the texts.
TEST_F(CommandLineExe, UsageMessageAndHelpShowTheProgramName) {
	const TestSupport::ChildResult r = run({"--bogus"}, CliTest::EnvList(), "", "/opt/games/mytav");
	EXPECT_EQ(1, r.exitStatus);
	EXPECT_EQ(usage("Unrecognized option '--bogus'", "mytav"), r.out);

	const TestSupport::ChildResult h = run({"-h"}, CliTest::EnvList(), "", "/opt/games/mytav");
	EXPECT_EQ(0, h.exitStatus);
	const std::vector<std::string> helpLines = CliTest::lines(h.out);
	ASSERT_GE(helpLines.size(), 2u);
	EXPECT_EQ("Usage: mytav [OPTIONS]... [GAME]", helpLines[1]);
}

// Compared byte for byte with the output, including the tab in the "--list-saves" line and the
// line breaks inside the descriptions. Any change to the options or their wording in the program
// has to be repeated here.
const char kHelpText[] =
    "Tavrion - Graphical Adventure Game Interpreter\n"
    "Usage: tavrion [OPTIONS]... [GAME]\n"
    "  -v, --version            Display Tavrion version information and exit\n"
    "  -h, --help               Display a brief help text and exit\n"
    "  -z, --list-games         Display list of supported games and exit\n"
    "  -t, --list-targets       Display list of configured targets and exit\n"
    "  --list-saves=TARGET\t    Display a list of savegames for the game (TARGET) specified\n"
    "\n"
    "  -c, --config=CONFIG      Use alternate configuration file\n"
    "  -p, --path=PATH          Path to where the game is installed\n"
    "  -x, --save-slot[=NUM]    Save game slot to load (default: autosave)\n"
    "  -f, --fullscreen         Force full-screen mode\n"
    "  -F, --no-fullscreen      Force windowed mode\n"
    "  -g, --gfx-mode=MODE      Select graphics scaler (1x,2x,3x,2xsai,super2xsai,\n"
    "                           supereagle,advmame2x,advmame3x,hq2x,hq3x,tv2x,\n"
    "                           dotmatrix)\n"
    "  --gui-theme=THEME        Select GUI theme\n"
    "  --themepath=PATH         Path to where GUI themes are stored\n"
    "  --list-themes            Display list of all usable GUI themes\n"
    "  -e, --music-driver=MODE  Select music driver (see README for details)\n"
    "  -q, --language=LANG      Select language (en,de,fr,it,pt,es,jp,zh,kr,se,gb,\n"
    "                           hb,ru,cz)\n"
    "  -m, --music-volume=NUM   Set the music volume, 0-255 (default: 192)\n"
    "  -s, --sfx-volume=NUM     Set the sfx volume, 0-255 (default: 192)\n"
    "  -r, --speech-volume=NUM  Set the speech volume, 0-255 (default: 192)\n"
    "  --midi-gain=NUM          Set the gain for MIDI playback, 0-1000 (default:\n"
    "                           100) (only supported by some MIDI drivers)\n"
    "  -n, --subtitles          Enable subtitles (use with games that have voice)\n"
    "  -b, --boot-param=NUM     Pass number to the boot script (boot param)\n"
    "  -d, --debuglevel=NUM     Set debug verbosity level\n"
    "  --debugflags=FLAGS       Enable engine specific debug flags\n"
    "                           (separated by commas)\n"
    "  -u, --dump-scripts       Enable script dumping if a directory called 'dumps'\n"
    "                           exists in the current directory\n"
    "\n"
    "  --cdrom=NUM              CD drive to play CD audio from (default: 0 = first\n"
    "                           drive)\n"
    "  --joystick[=NUM]         Enable joystick input (default: 0 = first joystick)\n"
    "  --platform=WORD          Specify platform of game (allowed values: 2gs, 3do,\n"
    "                           acorn, amiga, atari, c64, fmtowns, nes, mac, pc, pc98,\n"
    "                           pce, segacd, wii, windows)\n"
    "  --savepath=PATH          Path to where savegames are stored\n"
    "  --extrapath=PATH         Extra path to additional game data\n"
    "  --soundfont=FILE         Select the SoundFont for MIDI playback (only\n"
    "                           supported by some MIDI drivers)\n"
    "  --multi-midi             Enable combination AdLib and native MIDI\n"
    "  --native-mt32            True Roland MT-32 (disable GM emulation)\n"
    "  --enable-gs              Enable Roland GS mode for MIDI playback\n"
    "  --output-rate=RATE       Select output sample rate in Hz (e.g. 22050)\n"
    "  --opl-driver=DRIVER      Select AdLib (OPL) emulator (db, mame)\n"
    "  --aspect-ratio           Enable aspect ratio correction\n"
    "  --render-mode=MODE       Enable additional render modes (cga, ega, hercGreen,\n"
    "                           hercAmber, amiga)\n"
    "\n"
    "  --alt-intro              Use alternative intro for CD versions of games that\n"
    "                           have one\n"
    "  --talkspeed=NUM          Set talk speed for games (default: 60)\n"
    "  --demo-mode              Start demo mode of games that have one\n"
    "  --tempo=NUM              Set music tempo (in percent, 50-200) for VERDO games\n"
    "                           (default: 100)\n"
    "  --dmusic-tempo=NUM       Set internal digital music tempo (10 - 100) per second\n"
    "                           (default: 10)\n"
    "\n"
    "The meaning of boolean long options can be inverted by prefixing them with\n"
    "\"no-\", e.g. \"--no-aspect-ratio\".\n";

TEST_F(CommandLineExe, HelpTextInEveryForm) {
	writeConfig();
	// Checks the expected text itself, its four blank lines counted, so adding or removing a help
	// line means changing this number too.
	ASSERT_EQ(65u, CliTest::lines(kHelpText).size());
	// The first element is written out as a vector because the type of the list is deduced from
	// it; the others are then converted to it. The bare word "help" works because the parser
	// returns a plain last argument as the command, and "-h" yields that same string. In the last
	// form "--help" ends the parsing before "--bogus" is reached.
	for (const std::vector<std::string> &args :
	     {std::vector<std::string>{"-h"}, {"--help"}, {"-H"}, {"help"}, {"-f", "--help", "--bogus"}}) {
		const TestSupport::ChildResult r = run(args);
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(0, r.exitStatus) << args[0];
		EXPECT_EQ(kHelpText, r.out) << args[0];
	}
}

TEST_F(CommandLineExe, VersionTextCarriesTheBuildDate) {
	writeConfig();
	// The version string comes from the test's own binary and contains the build time to the
	// second, so the executable must have been built with the same one. The blank before the final
	// line break is part of the output.
	const std::string expected =
	    std::string(gTavrionFullVersion) + "\nFeatures compiled in: Tremor MP3 zLib \n";
	for (const std::vector<std::string> &args :
	     {std::vector<std::string>{"-v"}, {"--version"}, {"-v", "-h"}}) {
		const TestSupport::ChildResult r = run(args);
		EXPECT_EQ(0, r.exitStatus);
		EXPECT_EQ(expected, r.out);
	}

	// The texts are built from one date and time of the build.
	const std::regex date("[A-Z][a-z]{2} [0-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]");
	// The whole string has to match, with a day of two digits: "Jan 05 2024 10:20:30" passes,
	// while "Jan  5 2024 10:20:30", with the day padded by a blank, does not.
	EXPECT_TRUE(std::regex_match(std::string(gTavrionBuildDate), date)) << gTavrionBuildDate;
	EXPECT_STREQ("1.1.1", gTavrionVersion);
	EXPECT_EQ(std::string("1.1.1 (") + gTavrionBuildDate + ")", gTavrionVersionDate);
	EXPECT_EQ(std::string("Tavrion 1.1.1 (") + gTavrionBuildDate + ")", gTavrionFullVersion);
}

// The check looks at the form of a number and not at its range: 0777 is octal for 511, above the
// 50-200 the help gives for "--tempo", and " -12" is negative, yet both pass.
TEST_F(CommandLineExe, NumbersThatPassTheCheck) {
	writeConfig();
	// "--list-targets" comes last so that every number before it is parsed, and it gives the run a
	// command that prints a list and ends with status 0 without starting a game.
	const TestSupport::ChildResult r =
	    run({"--music-volume=0x40", "-s", " -12", "--tempo=0777", "--cdrom=+3", "--list-targets"});
	EXPECT_EQ(0, r.exitStatus) << r.out;
}

} // End of anonymous namespace
