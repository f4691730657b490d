// Theme files on disk: the "THEMERC" version header, the search for usable themes in the configured and
// fixed places, and the mapping between theme ids and theme files.
#include "gui/theme/theme-engine.h"

#include <limits.h>
#include <stdlib.h>

#include "core/hashmap.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "core/tokenizer.h"
#include "files/config-manager.h"
#include "files/fs.h"
#include "files/zip-archive.h"

namespace GUI {

const char *const kThemeVersionTag = "TAVRION_QLX0.8";
const char *const kBuiltinThemeName = "Tavrion Classic Theme (Builtin Version)";

namespace {

const char *const kThemeRcName = "THEMERC";

// A walk of unlimited depth still stops this many directory levels below its start, so that a tree
// that cannot end (bind mounts, links the visited set cannot see through) ends the walk anyway.
const int kMaxThemeSearchLevels = 16;

// A version header is a short line; a longer first line is not one.
const uint kMaxHeaderLine = 1024;

typedef Common::HashMap<Common::String, bool> VisitedDirs;

// The directory's path with every link resolved, so that a directory reached again through a link
// is recognised; its plain path when that cannot be resolved.
Common::String canonicalDirPath(const Common::FSNode &node) {
	Common::String path = node.getPath();
	char *resolved = realpath(path.c_str(), nullptr);
	if (resolved) {
		path = resolved;
		free(resolved);
	}
	return path;
}

ThemeEngine::ThemeDescriptor makeDescriptor(const Common::String &name, const Common::String &id,
                                            const Common::String &filename) {
	ThemeEngine::ThemeDescriptor td;
	td.name = name;
	td.id = id;
	td.filename = filename;
	return td;
}

void searchThemeDir(const Common::FSNode &node, Common::List<ThemeEngine::ThemeDescriptor> &list, int depth,
                    VisitedDirs &visited, int levelsLeft) {
	if (!node.exists() || !node.isReadable() || !node.isDirectory())
		return;

	// A directory met again (through a link back up the tree, or twice through links) is not searched
	// again.
	const Common::String canonical = canonicalDirPath(node);
	if (visited.contains(canonical))
		return;
	visited.setVal(canonical, true);

	Common::String name;
	if (ThemeEngine::themeConfigUsable(node, name)) {
		list.push_back(makeDescriptor(name, node.getName(), node.getPath()));
		return;
	}

	Common::FSList files;
	if (!node.getChildren(files, Common::FSNode::kListModeFiles, false))
		return;
	for (uint i = 0; i < files.size(); ++i) {
		if (!files[i].getPath().hasSuffix(".zip") || !ThemeEngine::themeConfigUsable(files[i], name))
			continue;
		Common::String id = files[i].getName();
		for (int c = 0; c < 4 && !id.empty(); ++c)
			id.deleteLastChar();
		list.push_back(makeDescriptor(name, id, files[i].getPath()));
	}

	if (depth == 0 || levelsLeft <= 0)
		return;

	Common::FSList dirs;
	if (!node.getChildren(dirs, Common::FSNode::kListModeDirectories, false))
		return;
	for (uint i = 0; i < dirs.size(); ++i)
		searchThemeDir(dirs[i], list, depth == -1 ? -1 : depth - 1, visited, levelsLeft - 1);
}

} // End of anonymous namespace

bool ThemeEngine::themeConfigParseHeader(Common::String line, Common::String &themeName) {
	line.trim();
	if (line.empty())
		return false;
	if (line[0] != '[' || line.lastChar() != ']')
		return false;
	line.deleteLastChar();
	if (!line.empty())
		line.deleteChar(0);

	Common::StringTokenizer tok(line, ":");
	if (tok.nextToken() != kThemeVersionTag)
		return false;
	themeName = tok.nextToken();
	// One further field is accepted and ignored.
	tok.nextToken();
	return tok.empty();
}

bool ThemeEngine::themeConfigUsable(const Common::FSNode &node, Common::String &themeName) {
	Common::SeekableReadStream *stream = nullptr;

	if (node.getName().hasSuffix(".zip") && !node.isDirectory()) {
		Common::Archive *zip = Common::makeZipArchive(node);
		if (zip && zip->hasFile(kThemeRcName))
			stream = zip->createReadStreamForMember(kThemeRcName);
		delete zip;
	} else if (node.isDirectory()) {
		Common::FSNode rc = node.getChild(kThemeRcName);
		if (rc.exists() && rc.isReadable() && !rc.isDirectory())
			stream = rc.createReadStream();
	}

	if (!stream)
		return false;

	char buf[kMaxHeaderLine];
	const char *line = stream->readLine(buf, sizeof(buf));
	const Common::String header(line ? line : "");
	delete stream;
	return themeConfigParseHeader(header, themeName);
}

void ThemeEngine::listUsableThemes(const Common::FSNode &node, Common::List<ThemeDescriptor> &list,
                                   int depth) {
	VisitedDirs visited;
	searchThemeDir(node, list, depth, visited, kMaxThemeSearchLevels);
}

void ThemeEngine::listUsableThemes(Common::List<ThemeDescriptor> &list) {
	list.push_back(makeDescriptor(kBuiltinThemeName, "builtin", Common::String()));

	const Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (conf.hasKey("themepath"))
		listUsableThemes(Common::FSNode(conf.get("themepath")), list, -1);
	listUsableThemes(Common::FSNode("/usr/local/share/tavrion"), list, -1);
	if (conf.hasKey("extrapath"))
		listUsableThemes(Common::FSNode(conf.get("extrapath")), list, -1);
	listUsableThemes(Common::FSNode("."), list, 1);

	// The first theme of each id wins.
	Common::List<ThemeDescriptor> kept;
	Common::HashMap<Common::String, bool> seenIds;
	for (Common::List<ThemeDescriptor>::const_iterator i = list.begin(); i != list.end(); ++i) {
		if (seenIds.contains(i->id))
			continue;
		seenIds.setVal(i->id, true);
		kept.push_back(*i);
	}
	list = kept;
}

Common::String ThemeEngine::getThemeFile(const Common::String &id) {
	if (id.equalsIgnoreCase("default") || id.equalsIgnoreCase("builtin"))
		return Common::String();

	Common::FSNode node(id);
	if (node.exists() && (node.isDirectory() || node.getName().hasSuffix(".zip")))
		return id;

	Common::List<ThemeDescriptor> themes;
	listUsableThemes(themes);
	for (Common::List<ThemeDescriptor>::const_iterator i = themes.begin(); i != themes.end(); ++i) {
		if (id.equalsIgnoreCase(i->id))
			return i->filename;
	}

	warning("Could not find theme '%s' falling back to builtin", id.c_str());
	return Common::String();
}

Common::String ThemeEngine::getThemeId(const Common::String &filename) {
	if (filename.empty())
		return "builtin";

	Common::FSNode node(filename);
	if (!node.exists())
		return "builtin";

	Common::String name = node.getName();
	if (name.hasSuffix(".zip")) {
		for (int c = 0; c < 4; ++c)
			name.deleteLastChar();
	}
	return name;
}

} // End of namespace GUI
