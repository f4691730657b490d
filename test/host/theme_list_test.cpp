// Theme files and the theme listing: the "THEMERC" header, themes as directories and as ZIP files made
// with zip, where themes are searched and which of two themes of one id wins, a directory link back up
// the tree, and the mapping between ids and files; and "--list-themes" of the executable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "core/list.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "gui/theme/theme-engine.h"
#include "test/host/commandline_run.h"
#include "test/host/host_fixture.h"
#include "test/support/capture_output.h"
#include "test/support/tool_run.h"

namespace {

// Lays out small theme directories and ZIP files in temporary directories and checks what the
// theme engine makes of them, from parsing one header line up to the full listing. The engine's
// lists are turned into standard pairs and compared sorted, except where the order itself is the
// subject. Tests that depend on the search paths put them into the shared configuration before
// they call the engine. The last test runs the executable as a child instead, with a written
// configuration, and reads the printed table.
typedef GUI::ThemeEngine TE;
// Id first, then name, so that sorting goes by id.
typedef std::vector<std::pair<std::string, std::string>> IdNames;

// For the tests that call the engine inside the test process.
class ThemeListTest : public HostTest::HostFixture {
protected:
	// A theme directory holding THEMERC with the header line.
	std::string themeDir(const HostTest::TempDir &where, const std::string &rel, const std::string &header) {
		where.file(rel + "/THEMERC", header + "\n");
		where.file(rel + "/theme.qlx", "<render_info/>\n");
		return where.path(rel);
	}

	// A theme ZIP made by zip, holding THEMERC with the header line (nothing when header is empty).
	std::string themeZip(const HostTest::TempDir &where, const std::string &rel, const std::string &header) {
		// A directory of its own, apart from the target, so that the archive holds the theme's
		// files and nothing else.
		HostTest::TempDir staging;
		// An empty header leaves THEMERC out altogether, which is not the same case as a THEMERC
		// without content.
		if (!header.empty())
			staging.file("THEMERC", header + "\n");
		staging.file("theme.qlx", "<render_info/>\n");
		// The target's directory is made before zip runs: "top/a/b/c/deep.zip" needs "top/a/b/c",
		// and a name without a slash needs just the root.
		const std::string target = where.path(rel);
		where.dir(rel.find('/') == std::string::npos ? "." : rel.substr(0, rel.rfind('/')));
		// The cd puts THEMERC at the top level of the archive instead of below the staging path.
		// The target is resolved after the cd, so it has to be an absolute path.
		TestSupport::runTool("cd '" + staging.root() + "' && zip -q -r '" + target + "' . 2>&1");
		// EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
		// returns a value.
		EXPECT_EQ(0, access(target.c_str(), F_OK)) << "zip did not make " << target;
		return target;
	}

	// Keeps the list's order, which the test of the full list relies on.
	static IdNames idNames(const Common::List<TE::ThemeDescriptor> &list) {
		IdNames out;
		for (Common::List<TE::ThemeDescriptor>::const_iterator i = list.begin(); i != list.end(); ++i)
			out.push_back(std::make_pair(std::string(i->id.c_str()), std::string(i->name.c_str())));
		return out;
	}

	static std::string filenameOf(const Common::List<TE::ThemeDescriptor> &list, const std::string &id) {
		for (Common::List<TE::ThemeDescriptor>::const_iterator i = list.begin(); i != list.end(); ++i) {
			if (id == i->id.c_str())
				return i->filename.c_str();
		}
		return "<none>";
	}

	// Works on its own copy and keeps duplicates, so a theme listed twice fails the comparison.
	static IdNames sorted(IdNames v) {
		std::sort(v.begin(), v.end());
		return v;
	}

	// Kept apart from the working directory, which the full listing searches as well.
	HostTest::TempDir _tree;
};

// The name is the second of at most three fields. A colon at the end adds no field, so
// "Modern:1.0:" still passes while "Modern:1.0:extra" has one too many. Blanks around the brackets
// are dropped, those within the name stay.
TEST_F(ThemeListTest, VersionHeader) {
	const struct {
		const char *line;
		bool valid;
		const char *name;
	} cases[] = {
	    {"[TAVRION_QLX0.8:Modern]", true, "Modern"},
	    {"  \t[TAVRION_QLX0.8:Modern]  \r\n", true, "Modern"},
	    {"[TAVRION_QLX0.8:Modern:1.0]", true, "Modern"},
	    {"[TAVRION_QLX0.8::Modern]", true, "Modern"}, // runs of ':' count as one
	    {"[TAVRION_QLX0.8:Modern:1.0:]", true, "Modern"},
	    {"[TAVRION_QLX0.8:Modern Look With Blanks]", true, "Modern Look With Blanks"},
	    {"[TAVRION_QLX0.8]", true, ""},
	    {"[TAVRION_QLX0.8:Modern:1.0:extra]", false, nullptr},
	    {"[TAVRION_QLX0.7:Modern]", false, nullptr},
	    {"[tavrion_qlx0.8:Modern]", false, nullptr},
	    {"TAVRION_QLX0.8:Modern", false, nullptr},
	    {"[TAVRION_QLX0.8:Modern", false, nullptr},
	    {"TAVRION_QLX0.8:Modern]", false, nullptr},
	    {"[]", false, nullptr},
	    {"[", false, nullptr},
	    {"]", false, nullptr},
	    {"", false, nullptr},
	    {"   ", false, nullptr},
	};
	for (const auto &c : cases) {
		// The starting text shows that the parser sets the name itself: a header without a name
		// has to leave it empty, not "unchanged".
		Common::String name("unchanged");
		EXPECT_EQ(c.valid, TE::themeConfigParseHeader(c.line, name)) << "'" << c.line << "'";
		if (c.valid) {
			EXPECT_STREQ(c.name, name.c_str()) << "'" << c.line << "'";
		}
	}
}

TEST_F(ThemeListTest, UsableThemeDirectoriesAndZips) {
	themeDir(_tree, "good", "[TAVRION_QLX0.8:Good Dir]");
	_tree.file("crlf/THEMERC", " [TAVRION_QLX0.8:Windows Lines] \r\nsecond line\r\n");
	_tree.dir("rcdir/THEMERC");
	_tree.dir("empty");
	_tree.file("emptyrc/THEMERC", "");
	// Well formed but for its length: 16 characters, 5000 of name and the closing bracket make a
	// line of 5017.
	_tree.file("longline/THEMERC", "[TAVRION_QLX0.8:" + std::string(5000, 'x') + "]\n");
	_tree.file("badtag/THEMERC", "[SOMETHING_ELSE:Bad]\n");
	themeZip(_tree, "zipped.zip", "[TAVRION_QLX0.8:Good Zip]");
	themeZip(_tree, "norc.zip", "");
	// The extension alone does not make a theme.
	_tree.file("garbage.zip", std::string(300, '\x50'));
	// Nor does a good header in a file that is neither called THEMERC nor packed in a ZIP.
	_tree.file("plain.txt", "[TAVRION_QLX0.8:Not A Theme]\n");
	_tree.file("good.zip.bak", "");

	// A ZIP whose THEMERC is a directory entry only.
	{
		// The inner file has a good header, so an entry that merely starts with "THEMERC" must not
		// be taken for the file.
		HostTest::TempDir staging;
		staging.dir("THEMERC");
		staging.file("THEMERC/inner", "[TAVRION_QLX0.8:Inner]\n");
		TestSupport::runTool("cd '" + staging.root() + "' && zip -q -r '" + _tree.path("rcdir.zip") +
		                     "' . 2>&1");
	}

	const struct {
		const char *rel;
		bool usable;
		const char *name;
	} cases[] = {
	    {"good", true, "Good Dir"},       {"crlf", true, "Windows Lines"},  {"rcdir", false, nullptr},
	    {"empty", false, nullptr},        {"emptyrc", false, nullptr},      {"longline", false, nullptr},
	    {"badtag", false, nullptr},       {"zipped.zip", true, "Good Zip"}, {"norc.zip", false, nullptr},
	    {"rcdir.zip", false, nullptr},    {"garbage.zip", false, nullptr},  {"plain.txt", false, nullptr},
	    {"good/THEMERC", false, nullptr}, {"missing", false, nullptr},
	};
	for (const auto &c : cases) {
		Common::String name;
		EXPECT_EQ(c.usable, TE::themeConfigUsable(Common::FSNode(_tree.path(c.rel).c_str()), name)) << c.rel;
		if (c.usable) {
			EXPECT_STREQ(c.name, name.c_str()) << c.rel;
		}
	}
}

// Depth 0 sees only the ZIP files directly in the directory. A theme directory counts as one level
// down, so "classic" needs depth 1 and "a/self" depth 2; "a/b/c/deep.zip" lies three levels down
// and shows up with -1, which sets no limit.
TEST_F(ThemeListTest, SearchBelowOneDirectory) {
	themeDir(_tree, "top/classic", "[TAVRION_QLX0.8:Classic]");
	themeZip(_tree, "top/modern.zip", "[TAVRION_QLX0.8:Modern]");
	themeZip(_tree, "top/a/b/c/deep.zip", "[TAVRION_QLX0.8:Deep]");
	// A directory that is a theme lists only itself, not the ZIP files inside it.
	themeDir(_tree, "top/a/self", "[TAVRION_QLX0.8:Self]");
	themeZip(_tree, "top/a/self/inner.zip", "[TAVRION_QLX0.8:Inner]");
	// Its theme is expected at no depth, not even -1: directories whose name starts with a dot are
	// passed over.
	_tree.dir("top/.hidden");
	themeZip(_tree, "top/.hidden/hidden.zip", "[TAVRION_QLX0.8:Hidden]");

	const Common::FSNode top(_tree.path("top").c_str());
	const struct {
		int depth;
		IdNames expected;
	} cases[] = {
	    {0, {{"modern", "Modern"}}},
	    {1, {{"classic", "Classic"}, {"modern", "Modern"}}},
	    {2, {{"classic", "Classic"}, {"modern", "Modern"}, {"self", "Self"}}},
	    {-1, {{"classic", "Classic"}, {"deep", "Deep"}, {"modern", "Modern"}, {"self", "Self"}}},
	};
	for (const auto &c : cases) {
		Common::List<TE::ThemeDescriptor> list;
		TE::listUsableThemes(top, list, c.depth);
		// Sorted on both sides, as the order of a directory's entries is up to the file system.
		EXPECT_EQ(sorted(c.expected), sorted(idNames(list))) << "depth " << c.depth;
		if (c.depth == -1) {
			EXPECT_EQ(_tree.path("top/modern.zip"), filenameOf(list, "modern"));
			EXPECT_EQ(_tree.path("top/classic"), filenameOf(list, "classic"));
		}
	}

	// Nothing for a missing directory or a file.
	Common::List<TE::ThemeDescriptor> none;
	// Both calls share one list, so the single check below covers them.
	TE::listUsableThemes(Common::FSNode(_tree.path("nothere").c_str()), none, -1);
	TE::listUsableThemes(Common::FSNode(_tree.path("top/modern.zip").c_str()), none, -1);
	EXPECT_TRUE(none.empty());
}

TEST_F(ThemeListTest, DirectoryLinksBackUpTheTreeEndTheWalk) {
	themeZip(_tree, "loop/one.zip", "[TAVRION_QLX0.8:One]");
	_tree.dir("loop/sub");
	// A relative link is resolved from the directory that holds it, so this one leads to "loop",
	// as does the absolute one below.
	ASSERT_EQ(0, symlink("..", _tree.path("loop/sub/up").c_str()));
	ASSERT_EQ(0, symlink(_tree.path("loop").c_str(), _tree.path("loop/sub/again").c_str()));
	themeZip(_tree, "loop/sub/two.zip", "[TAVRION_QLX0.8:Two]");

	Common::List<TE::ThemeDescriptor> list;
	// Depth -1 leaves the end of the walk to how it treats the links, and each theme has to come
	// out once.
	TE::listUsableThemes(Common::FSNode(_tree.path("loop").c_str()), list, -1);
	EXPECT_EQ(sorted(IdNames{{"one", "One"}, {"two", "Two"}}), sorted(idNames(list)));
}

TEST_F(ThemeListTest, FullListOrderAndDuplicates) {
	// The working directory (the fixture's) holds a theme one level down, one two levels down, and
	// a theme of the same id as one in the theme path.
	themeZip(_cwd, "lvl1/near.zip", "[TAVRION_QLX0.8:Near]");
	// Not in the expected list: the working directory is searched one level down and no further,
	// unlike the theme path, where "deep" is found three levels down.
	themeZip(_cwd, "lvl1/lvl2/far.zip", "[TAVRION_QLX0.8:Far]");
	themeZip(_cwd, "shared.zip", "[TAVRION_QLX0.8:Shared From Cwd]");
	themeDir(_tree, "themes/shared", "[TAVRION_QLX0.8:Shared From Themepath]");
	themeZip(_tree, "themes/x/y/z/deep.zip", "[TAVRION_QLX0.8:Deep]");
	themeZip(_tree, "extra/extrazip.zip", "[TAVRION_QLX0.8:Extra]");

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// Has to be set before the listing, which takes its search directories from the configuration.
	conf.set("themepath", _tree.path("themes").c_str(), Common::ConfigManager::kApplicationDomain);
	conf.set("extrapath", _tree.path("extra").c_str(), Common::ConfigManager::kApplicationDomain);

	Common::List<TE::ThemeDescriptor> list;
	TE::listUsableThemes(list);
	const IdNames got = idNames(list);
	ASSERT_FALSE(got.empty());
	EXPECT_EQ(std::make_pair(std::string("builtin"), std::string("Tavrion Classic Theme (Builtin Version)")),
	          got[0]);
	// The builtin theme has no file, and getThemeFile gives the same empty string for it.
	EXPECT_EQ("", filenameOf(list, "builtin"));
	EXPECT_EQ(sorted(IdNames{{"builtin", "Tavrion Classic Theme (Builtin Version)"},
	                         {"shared", "Shared From Themepath"},
	                         {"deep", "Deep"},
	                         {"extrazip", "Extra"},
	                         {"near", "Near"}}),
	          sorted(got));
	// Of two themes with one id the first found stays, here the theme path's, with its name and
	// its file.
	EXPECT_EQ(_tree.path("themes/shared"), filenameOf(list, "shared"));

	// The theme path comes before the extra path, which comes before the working directory.
	std::vector<std::string> order;
	for (const auto &p : got)
		order.push_back(p.first);
	// The index in the list; an id that is not there gives the list's size and so counts as last.
	auto pos = [&](const std::string &id) {
		return std::find(order.begin(), order.end(), id) - order.begin();
	};
	EXPECT_LT(pos("deep"), pos("extrazip"));
	EXPECT_LT(pos("extrazip"), pos("near"));
}

TEST_F(ThemeListTest, ThemeFileAndIdMapping) {
	themeZip(_tree, "themes/modern.zip", "[TAVRION_QLX0.8:Modern]");
	themeDir(_tree, "themes/classic", "[TAVRION_QLX0.8:Classic]");
	Common::ConfigManager::instance().set("themepath", _tree.path("themes").c_str(),
	                                      Common::ConfigManager::kApplicationDomain);

	// Both names stand for the builtin theme and give no file, without a warning.
	EXPECT_STREQ("", TE::getThemeFile("builtin").c_str());
	EXPECT_STREQ("", TE::getThemeFile("DEFAULT").c_str());
	// Ids are matched without regard to case.
	EXPECT_EQ(_tree.path("themes/modern.zip"), TE::getThemeFile("Modern").c_str());
	EXPECT_EQ(_tree.path("themes/modern.zip"), TE::getThemeFile("MODERN").c_str());
	EXPECT_EQ(_tree.path("themes/classic"), TE::getThemeFile("classic").c_str());
	// A path to a directory or to a ".zip" file is taken as it is.
	EXPECT_EQ(_tree.path("themes/classic"), TE::getThemeFile(_tree.path("themes/classic").c_str()).c_str());
	EXPECT_EQ(_tree.path("themes/modern.zip"),
	          TE::getThemeFile(_tree.path("themes/modern.zip").c_str()).c_str());

	Common::String none;
	// The result is assigned inside the body, since stderrOf returns only the captured text.
	const std::string err = TestSupport::stderrOf([&]() { none = TE::getThemeFile("nosuchtheme"); });
	EXPECT_STREQ("", none.c_str());
	EXPECT_EQ("WARNING: Could not find theme 'nosuchtheme' falling back to builtin!\n", err);

	// The way back: an empty path or a file that does not exist gives the builtin id, a ZIP its
	// name without the extension, a directory its plain name.
	EXPECT_STREQ("builtin", TE::getThemeId("").c_str());
	EXPECT_STREQ("builtin", TE::getThemeId(_tree.path("themes/gone.zip").c_str()).c_str());
	EXPECT_STREQ("modern", TE::getThemeId(_tree.path("themes/modern.zip").c_str()).c_str());
	EXPECT_STREQ("classic", TE::getThemeId(_tree.path("themes/classic").c_str()).c_str());
}

class ThemeListExe : public CliTest::CliFixture {};

TEST_F(ThemeListExe, ListThemesPrintsIdsAndNames) {
	HostTest::TempDir themes;
	themes.file("classic/THEMERC", "[TAVRION_QLX0.8:Classic Look]\n");
	HostTest::TempDir staging;
	staging.file("THEMERC", "[TAVRION_QLX0.8:A Rather Long Theme Name]\n");
	// THEMERC alone is enough to be listed, both here and in the directory above.
	TestSupport::runTool("cd '" + staging.root() + "' && zip -q '" + themes.path("averylongthemeid.zip") +
	                     "' THEMERC");
	writeConfig("themepath=" + themes.root() + "\n");

	const TestSupport::ChildResult r = run({"--list-themes"});
	EXPECT_EQ(0, r.exitStatus);
	const std::vector<std::string> got = CliTest::lines(r.out);
	// Two heading lines, the builtin theme and the two made here. Fatal, because the lines are
	// indexed below.
	ASSERT_EQ(5u, got.size()) << r.out;
	EXPECT_EQ("Theme          Description", got[0]);
	EXPECT_EQ("-------------- ------------------------------------------------", got[1]);
	EXPECT_EQ("builtin        Tavrion Classic Theme (Builtin Version)", got[2]);
	// Only the builtin theme has a fixed place; the others are sorted before they are compared.
	std::vector<std::string> rest(got.begin() + 3, got.end());
	std::sort(rest.begin(), rest.end());
	// The id column is 14 wide and this id has 16 characters: it is printed whole and pushes the
	// name to the right.
	EXPECT_EQ("averylongthemeid A Rather Long Theme Name", rest[0]);
	EXPECT_EQ("classic        Classic Look", rest[1]);

	// A theme path given before the command applies to it.
	writeConfig();
	// The configuration was just rewritten without a theme path, so the same five lines can come
	// only from the argument.
	const TestSupport::ChildResult c = run({"--themepath=" + themes.root(), "--list-themes"});
	EXPECT_EQ(0, c.exitStatus);
	EXPECT_EQ(5u, CliTest::lines(c.out).size()) << c.out;
}

} // End of anonymous namespace
