// The committed glyph tables of the built-in fonts (graphics/fonts/*.cpp) are exactly what
// tools/fontgen/make_builtin_fonts.py makes of the X11 fonts it names. The tables are excluded from the
// formatter, so the generator's raw output must equal them byte for byte.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "test/support/file_io.h"
#include "test/support/temp_dir.h"

namespace {

using TestSupport::firstDifferentLine;
using TestSupport::readFile;

using TestSupport::TempDir;

const std::string kSourceDir = TAVRION_SOURCE_DIR;

// The font files of the Debian packages xfonts-base and xfonts-75dpi. TAVRION_FONT_ROOT, when set, is a
// directory the packages were unpacked into (dpkg-deb -x) and stands for the root.
struct FontSource {
	const char *option;
	const char *path;
	const char *package;
} const kSources[] = {
    {"--console", "/usr/share/fonts/X11/misc/5x8-ISO8859-1.pcf.gz", "xfonts-base"},
    {"--gui", "/usr/share/fonts/X11/misc/clR6x12-ISO8859-1.pcf.gz", "xfonts-base"},
    {"--big", "/usr/share/fonts/X11/75dpi/helvB12-ISO8859-1.pcf.gz", "xfonts-75dpi"},
};

std::string fontRoot() {
	const char *root = getenv("TAVRION_FONT_ROOT");
	return root ? root : "";
}

bool hasCommand(const char *name) {
	return system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The names of the .cpp files in the directory.
std::set<std::string> tablesIn(const std::string &dir) {
	std::set<std::string> names;
	if (DIR *d = opendir(dir.c_str())) {
		while (const dirent *e = readdir(d)) {
			const std::string name = e->d_name;
			if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0)
				names.insert(name);
		}
		closedir(d);
	}
	return names;
}

// The first line where the two texts differ, counted from 1; 0 when they are equal.
TEST(BuiltinFontTables, RegeneratedTablesEqualTheCommittedOnes) {
	std::string missing;
	for (const FontSource &s : kSources) {
		if (access((fontRoot() + s.path).c_str(), R_OK) != 0)
			missing += std::string(" ") + s.path + " (" + s.package + ")";
	}
	if (!hasCommand("pcf2bdf"))
		missing += " pcf2bdf (pcf2bdf)";
	if (!hasCommand("python3"))
		missing += " python3 (python3)";
	if (!missing.empty())
		GTEST_SKIP() << "the font tables cannot be regenerated here, missing:" << missing;

	TempDir dir;
	ASSERT_FALSE(dir.root().empty());
	const std::string &out = dir.root();
	std::string cmd = "python3 '" + kSourceDir + "/tools/fontgen/make_builtin_fonts.py'";
	for (const FontSource &s : kSources)
		cmd += std::string(" ") + s.option + " '" + fontRoot() + s.path + "'";
	cmd += " --out '" + out + "' >/dev/null";
	const int status = system(cmd.c_str());
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

	const std::string committed = kSourceDir + "/graphics/fonts";
	const std::set<std::string> made = tablesIn(out);
	EXPECT_EQ(tablesIn(committed), made) << "every committed table comes from the generator";
	EXPECT_EQ(4u, made.size());
	for (const std::string &name : made) {
		const std::string ours = readFile(committed + "/" + name);
		const std::string fresh = readFile(out + "/" + name);
		EXPECT_EQ(0, firstDifferentLine(ours, fresh))
		    << "graphics/fonts/" << name << " differs from the generator's output";
	}
}

} // namespace
