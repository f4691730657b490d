// Detection from the plug-ins' tables: measuring the files the tables name, matching and scoring the
// rows, the report of an unknown release, detection by file names, and turning a matched row into a
// game descriptor or an engine.
#include "host/advanced-detector.h"

#include <stdio.h>
#include <string.h>

#include "core/debug.h"
#include "core/hashmap.h"
#include "core/md5.h"
#include "core/textconsole.h"
#include "files/config-manager.h"
#include "files/file.h"
#include "files/fs.h"
#include "files/gui-options-config.h"

namespace {

// What was learnt of one file: its size (-1 when it could not be opened) and the MD5 text of its
// first bytes (empty when none was made).
struct SizeMD5 {
	int32 size;
	char md5[32 + 1];
};

typedef Common::HashMap<Common::String, SizeMD5, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo>
    SizeMD5Map;
typedef Common::HashMap<Common::String, Common::FSNode, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo>
    FileMap;

// The row of the table with that index; the caller stops at the row whose gameid is null.
const ADGameDescription *rowAt(const ADDetectionParams &params, uint index) {
	const byte *table = (const byte *)params.gameDescriptions;
	return (const ADGameDescription *)(table + (size_t)index * params.rowSize);
}

// Whether the table has a row at index (rows up to the terminating one).
bool hasRow(const ADDetectionParams &params, uint index) {
	if (!params.gameDescriptions)
		return false;
	// Rows that overlap would be read as garbage; this is a fault of the plug-in's tables.
	if (params.rowSize < sizeof(ADGameDescription))
		error("Detection table rows of %u bytes are smaller than a detection row", (uint)params.rowSize);
	return rowAt(params, index)->gameid != 0;
}

const char *textOf(const char *s) {
	return s ? s : "";
}

// Descriptions in debug lines; an unknown value prints as the C library prints a null text.
const char *platformText(Common::Platform p) {
	const char *d = Common::getPlatformDescription(p);
	return d ? d : "(null)";
}

const char *languageText(Common::Language l) {
	const char *d = Common::getLanguageDescription(l);
	return d ? d : "(null)";
}

// The number of files a row names.
int fileCount(const ADGameDescription &row) {
	int n = 0;
	while (n < kADGameFileSlots && row.files[n].fileName)
		++n;
	return n;
}

// The list of every supported game, or of the singleid's game only.
GameList collectSupportedGames(const ADDetectionParams &params) {
	if (!params.singleid)
		return GameList(params.gameList);

	const PlainGameDescriptor *g = findPlainGameDescriptor(params.singleid, params.gameList);
	if (!g)
		error("Engine %s doesn't have its singleid specified in ids list", params.singleid);

	GameList list;
	list.push_back(
	    GameDescriptor(g->gameid, textOf(g->description), Common::kLangUnknown, Common::kPlatformUnknown, 0));
	return list;
}

// The row's game: its title from the game list (or the row's extra text when that is the title),
// language, platform and the description suffix.
GameDescriptor toGameDescriptor(const ADGameDescription &g, const PlainGameDescriptor *sg) {
	const char *title = "";
	const char *extra;
	if (g.flags & kGameFlagExtraIsTitle) {
		title = textOf(g.extra);
		extra = "";
	} else {
		// The last row of the id wins when it repeats.
		for (const PlainGameDescriptor *p = sg; p && p->gameid; ++p) {
			if (Common::String(p->gameid).equalsIgnoreCase(g.gameid))
				title = textOf(p->description);
		}
		extra = textOf(g.extra);
	}

	GameDescriptor gd(g.gameid, title, g.language, g.platform, 0);
	gd.updateDesc(extra);
	return gd;
}

// The suggested target name: the id, then "-demo", "-cd", the platform's abbreviation unless DOS, the
// language's code unless English or suppressed.
Common::String makePreferredTargetName(const Common::String &name, const ADGameDescription &g) {
	Common::String res(name);

	if (g.flags & kGameFlagDemo)
		res += "-demo";
	if (g.flags & kGameFlagCD)
		res += "-cd";
	if (g.platform != Common::kPlatformDOS && g.platform != Common::kPlatformUnknown) {
		const char *abbrev = Common::getPlatformAbbrev(g.platform);
		if (abbrev) {
			res += "-";
			res += abbrev;
		}
	}
	if (g.language != Common::kLangEnglish && g.language != Common::kLangUnknown &&
	    !(g.flags & kGameFlagNoLanguageSuffix)) {
		const char *code = Common::getLanguageCode(g.language);
		if (code) {
			res += "-";
			res += code;
		}
	}
	return res;
}

// Adds the singleid, the preferred target, the extra text and the GUI options to a detected game.
void completeGameDescriptor(GameDescriptor &desc, const ADGameDescription &g,
                            const ADDetectionParams &params) {
	if (params.singleid) {
		desc["preferredtarget"] = desc["gameid"];
		desc["gameid"] = params.singleid;
	}

	if (!(params.flags & kDetectKeepPreferredTarget)) {
		if (!desc.contains("preferredtarget"))
			desc["preferredtarget"] = desc["gameid"];
		desc["preferredtarget"] = makePreferredTargetName(desc["preferredtarget"], g);
	}

	if (params.flags & kDetectUseExtra)
		desc["extra"] = textOf(g.extra);

	desc.setGUIOptions(g.guiOptions | params.guiOptions);
}

// The descriptor of a detected row, as the launcher and the command line show it.
GameDescriptor detectedGame(const ADGameDescription &g, const ADDetectionParams &params) {
	GameDescriptor desc(toGameDescriptor(g, params.gameList));
	completeGameDescriptor(desc, g, params);
	return desc;
}

// Rewrites an obsolete "gameid" of the active target to its replacement, and writes the configuration
// unless the target exists for this run only.
void upgradeObsoleteTarget(const ADDetectionParams &params) {
	if (!params.obsoleteIds)
		return;

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::String gameid = conf.get("gameid");

	for (const ADObsoleteGameID *o = params.obsoleteIds; o->from; ++o) {
		if (!gameid.equalsIgnoreCase(o->from))
			continue;

		conf.set("gameid", textOf(o->to));
		if (o->platform != Common::kPlatformUnknown) {
			const char *code = Common::getPlatformCode(o->platform);
			if (code)
				conf.set("platform", code);
		}

		warning("Target upgraded from %s to %s", o->from, textOf(o->to));

		if (conf.hasKey("id_came_from_command_line"))
			warning("Target came from command line. Skipping save");
		else
			conf.flushToDisk();
		break;
	}
}

// Prints the measured files of a directory no row fully matched, for the user to report.
void reportUnknown(const Common::String &path, const SizeMD5Map &filesSizeMD5) {
	printf("The game in '%s' seems to be unknown.\n", path.c_str());
	printf("Please, report the following data to the Tavrion team along with name\n");
	printf("of the game you tried to add and its version/language/etc.:\n");

	for (SizeMD5Map::const_iterator file = filesSizeMD5.begin(); file != filesSizeMD5.end(); ++file)
		printf("  \"%s\", \"%s\", %d\n", file->_key.c_str(), file->_value.md5, (int)file->_value.size);

	printf("\n");
	fflush(stdout);
}

// The fallback row that names the most files, all present (the earlier row on a tie); at most one.
ADGameDescList detectByFileNames(const FileMap &allFiles, const ADDetectionParams &params) {
	const ADGameDescription *matched = 0;
	int maxNumMatchedFiles = 0;

	for (const ADFileNameFallback *ptr = params.fileNameFallbacks; ptr->description; ++ptr) {
		const ADGameDescription *agdesc = ptr->description;
		int numMatchedFiles = 0;
		bool fileMissing = false;

		for (int i = 0; i < kADFileNameFallbackSlots && ptr->fileNames[i]; ++i) {
			debug(3, "++ %s", ptr->fileNames[i]);
			if (!allFiles.contains(ptr->fileNames[i])) {
				fileMissing = true;
				break;
			}
			++numMatchedFiles;
		}

		if (!fileMissing) {
			debug(4, "Matched: %s", textOf(agdesc->gameid));
			if (numMatchedFiles > maxNumMatchedFiles) {
				matched = agdesc;
				maxNumMatchedFiles = numMatchedFiles;
				debug(4, "and overriden");
			}
		}
	}

	ADGameDescList matchedGames;
	if (matched) {
		if (params.flags & kDetectReportFileNameMatch) {
			printf("Your game version has been detected using filename matching as a\n");
			printf("variant of %s.\n", textOf(matched->gameid));
			printf("If this is an original and unmodified version, please report any\n");
			printf("information previously printed by Tavrion to the team.\n");
			fflush(stdout);
		}
		matchedGames.push_back(matched);
	}
	return matchedGames;
}

// The files of the directory by name, ignoring case and one trailing dot (as some CD file systems show
// names); directories are left out.
FileMap indexFiles(const Common::FSList &fslist) {
	FileMap allFiles;
	for (Common::FSList::const_iterator file = fslist.begin(); file != fslist.end(); ++file) {
		if (file->isDirectory())
			continue;
		Common::String name = file->getName();
		if (name.lastChar() == '.')
			name.deleteLastChar();
		allFiles[name] = *file;
	}
	return allFiles;
}

// Size and checksum of every file of the directory that some row names; each is measured once, however
// many rows name it.
SizeMD5Map measureFiles(const FileMap &allFiles, const ADDetectionParams &params) {
	SizeMD5Map filesSizeMD5;
	for (uint r = 0; hasRow(params, r); ++r) {
		const ADGameDescription *g = rowAt(params, r);
		for (int f = 0; f < kADGameFileSlots && g->files[f].fileName; ++f) {
			const Common::String fname = g->files[f].fileName;
			if (!allFiles.contains(fname) || filesSizeMD5.contains(fname))
				continue;

			debug(3, "+ %s", fname.c_str());

			SizeMD5 tmp;
			tmp.size = -1;
			tmp.md5[0] = 0;
			Common::File testFile;
			if (testFile.open(allFiles[fname])) {
				tmp.size = testFile.size();
				if (!Common::md5_file_string(testFile, tmp.md5, params.md5ByteCount))
					tmp.md5[0] = 0;
			}

			debug(3, "> '%s': '%s'", fname.c_str(), tmp.md5);
			filesSizeMD5[fname] = tmp;
		}
	}
	return filesSizeMD5;
}

// Whether the row is for the asked language, platform and (with kDetectUseExtra) variant; unknown
// values on either side match anything.
bool rowIsWanted(const ADGameDescription &g, const ADDetectionParams &params, Common::Language language,
                 Common::Platform platform, const Common::String &extra) {
	if (language != Common::kLangUnknown && g.language != Common::kLangUnknown && g.language != language)
		return false;
	if (platform != Common::kPlatformUnknown && g.platform != Common::kPlatformUnknown &&
	    g.platform != platform)
		return false;
	if ((params.flags & kDetectUseExtra) && !extra.empty() && extra != textOf(g.extra))
		return false;
	return true;
}

enum RowMatch {
	kRowMatches,     // every file present with the row's size and checksum
	kRowFileMissing, // a file of the row is not in the directory
	kRowMismatch     // all files present, but a size or checksum differs
};

// How the row's files compare with the measured files, checked in the row's order.
RowMatch matchRowFiles(const ADGameDescription &g, const SizeMD5Map &filesSizeMD5) {
	for (int f = 0; f < kADGameFileSlots && g.files[f].fileName; ++f) {
		const ADGameFileEntry &entry = g.files[f];
		const Common::String fname = entry.fileName;

		if (!filesSizeMD5.contains(fname))
			return kRowFileMissing;

		const SizeMD5 &measured = filesSizeMD5[fname];
		if (entry.md5 != 0 && strcmp(entry.md5, measured.md5) != 0) {
			debug(3, "MD5 Mismatch. Skipping (%s) (%s)", entry.md5, measured.md5);
			return kRowMismatch;
		}
		if (entry.fileSize != -1 && entry.fileSize != measured.size) {
			debug(3, "Size Mismatch. Skipping");
			return kRowMismatch;
		}

		debug(3, "Matched file: %s", fname.c_str());
	}
	return kRowMatches;
}

// Adds a matching row to the candidates: a row naming more files than every earlier match replaces
// them (except those flagged kGameFlagKeepMatch), one naming as many joins them, one naming fewer is
// left out.
void addCandidate(ADGameDescList &matched, int &maxFilesMatched, const ADGameDescription *g) {
	const int curFilesMatched = fileCount(*g);
	if (curFilesMatched > maxFilesMatched) {
		debug(2, " ... new best match, removing all previous candidates");
		maxFilesMatched = curFilesMatched;

		ADGameDescList kept;
		for (uint j = 0; j < matched.size(); ++j) {
			if (matched[j]->flags & kGameFlagKeepMatch)
				kept.push_back(matched[j]);
		}
		matched = kept;
		matched.push_back(g);
	} else if (curFilesMatched == maxFilesMatched) {
		matched.push_back(g);
	} else {
		debug(2, " ... skipped");
	}
}

// The rows whose files all match among the directory entries (sizes and MD5s where the row gives them),
// those naming the most files, in table order; the file-name fallback when none does.
ADGameDescList detectGameInFiles(const Common::FSList &fslist, const ADDetectionParams &params,
                                 Common::Language language, Common::Platform platform,
                                 const Common::String &extra) {
	ADGameDescList matched;
	if (fslist.empty())
		return matched;

	const Common::String parentPath = fslist.begin()->getParent().getPath();
	debug(3, "Starting detection in dir '%s'", parentPath.c_str());

	const FileMap allFiles = indexFiles(fslist);
	const SizeMD5Map filesSizeMD5 = measureFiles(allFiles, params);

	int maxFilesMatched = 0;
	bool gotAnyMatchesWithAllFiles = false;
	for (uint i = 0; hasRow(params, i); ++i) {
		const ADGameDescription *g = rowAt(params, i);
		if (!rowIsWanted(*g, params, language, platform, extra))
			continue;

		const RowMatch match = matchRowFiles(*g, filesSizeMD5);
		if (match != kRowFileMissing)
			gotAnyMatchesWithAllFiles = true;
		if (match != kRowMatches) {
			debug(5, "Skipping game: %s (%s %s/%s) (%d)", g->gameid, textOf(g->extra),
			      platformText(g->platform), languageText(g->language), (int)i);
			continue;
		}

		debug(2, "Found game: %s (%s %s/%s) (%d)", g->gameid, textOf(g->extra), platformText(g->platform),
		      languageText(g->language), (int)i);
		addCandidate(matched, maxFilesMatched, g);
	}

	if (matched.empty()) {
		// Some release has exactly these file names, but none with these contents: worth reporting.
		if (!filesSizeMD5.empty() && gotAnyMatchesWithAllFiles)
			reportUnknown(parentPath, filesSizeMD5);

		if (params.fileNameFallbacks)
			matched = detectByFileNames(allFiles, params);
	}

	return matched;
}

} // End of anonymous namespace

namespace AdvancedDetector {

GameDescriptor findGameID(const char *gameid, const PlainGameDescriptor *list,
                          const ADObsoleteGameID *obsoleteList) {
	const PlainGameDescriptor *g = findPlainGameDescriptor(gameid, list);
	if (g)
		return GameDescriptor(*g);

	if (!obsoleteList || !gameid)
		return GameDescriptor();

	for (const ADObsoleteGameID *o = obsoleteList; o->from; ++o) {
		if (!Common::String(o->from).equalsIgnoreCase(gameid))
			continue;

		const PlainGameDescriptor *replacement = findPlainGameDescriptor(o->to, list);
		if (replacement && replacement->description)
			return GameDescriptor(gameid,
			                      Common::String("Obsolete game ID (") + replacement->description + ")");
		return GameDescriptor(gameid, "Obsolete game ID");
	}

	return GameDescriptor();
}

} // End of namespace AdvancedDetector

GameList AdvancedMetaEngine::getSupportedGames() const {
	return collectSupportedGames(params);
}

GameDescriptor AdvancedMetaEngine::findGame(const char *gameid) const {
	return AdvancedDetector::findGameID(gameid, params.gameList, params.obsoleteIds);
}

GameList AdvancedMetaEngine::detectGames(const Common::FSList &fslist) const {
	const ADGameDescList matches =
	    detectGameInFiles(fslist, params, Common::kLangUnknown, Common::kPlatformUnknown, Common::String());

	GameList detectedGames;
	if (matches.empty()) {
		const ADGameDescription *fallback = fallbackDetect(fslist);
		if (fallback)
			detectedGames.push_back(detectedGame(*fallback, params));
	} else {
		for (uint i = 0; i < matches.size(); ++i)
			detectedGames.push_back(detectedGame(*matches[i], params));
	}
	return detectedGames;
}

Common::Error AdvancedMetaEngine::createInstance(OSystem *syst, Engine **engine) const {
	Common::ConfigManager &conf = Common::ConfigManager::instance();

	upgradeObsoleteTarget(params);

	Common::Language language = Common::kLangUnknown;
	Common::Platform platform = Common::kPlatformUnknown;
	Common::String extra;
	if (conf.hasKey("language"))
		language = Common::parseLanguage(conf.get("language"));
	if (conf.hasKey("platform"))
		platform = Common::parsePlatform(conf.get("platform"));
	if ((params.flags & kDetectUseExtra) && conf.hasKey("extra"))
		extra = conf.get("extra");
	const Common::String gameid = conf.get("gameid");

	Common::String path;
	if (conf.hasKey("path")) {
		path = conf.get("path");
	} else {
		path = ".";
		conf.set("autoadded", "true");
		warning("No path was provided. Assuming the data files are in the current directory");
	}

	const Common::FSNode dir(path);
	Common::FSList files;
	if (!dir.isDirectory() || !dir.getChildren(files, Common::FSNode::kListModeAll)) {
		warning("Game data path does not exist or is not a directory (%s)", path.c_str());
		return Common::kErrorGameDataNotFound;
	}

	const ADGameDescList matches = detectGameInFiles(files, params, language, platform, extra);

	const ADGameDescription *agdDesc = 0;
	if (!params.singleid) {
		// Several games may share the files; the target's id picks among them (letter case counts).
		for (uint i = 0; i < matches.size(); ++i) {
			if (gameid == matches[i]->gameid) {
				agdDesc = matches[i];
				break;
			}
		}
	} else if (!matches.empty()) {
		agdDesc = matches[0];
	}

	if (!agdDesc) {
		agdDesc = fallbackDetect(files);
		if (agdDesc && !params.singleid && gameid != agdDesc->gameid)
			agdDesc = 0;
	}

	if (!agdDesc)
		return Common::kErrorGameDataNotFound;

	Common::updateGameGUIOptions(agdDesc->guiOptions | params.guiOptions);

	debug(2, "Running %s", toGameDescriptor(*agdDesc, params.gameList).description().c_str());

	if (!createInstance(syst, engine, agdDesc))
		return Common::kErrorGameDataNotFound;
	return Common::kErrorNone;
}

const ADGameDescription *AdvancedMetaEngine::fallbackDetect(const Common::FSList &fslist) const {
	(void)fslist;
	return 0;
}
