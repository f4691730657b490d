// The table-driven game detector: an engine plug-in describes every known release of its games by
// file names, sizes and MD5 checksums of their first bytes, and the AdvancedMetaEngine built on those
// tables lists the games, resolves obsolete ids, recognises games in a directory and creates the engine
// for the exact release a target holds. The records are static data of separately built plug-ins: their
// layout (every field one word on the handheld) is an interface that must never change.
#ifndef HOST_ADVANCED_DETECTOR_H
#define HOST_ADVANCED_DETECTOR_H

#include <stddef.h>

#include "core/array.h"
#include "core/language.h"
#include "core/platform.h"
#include "core/types.h"
#include "host/metaengine.h"

// One file of a release.
struct ADGameFileEntry {
	const char *fileName; // null ends a row's file list
	uint32 reserved;      // not read by the host
	const char *md5;      // 32 lower-case hex digits of the first md5ByteCount bytes; null: any content
	int32 fileSize;       // -1: any size
};

static_assert(sizeof(ADGameFileEntry) == 4 * sizeof(void *) &&
                  offsetof(ADGameFileEntry, md5) == 2 * sizeof(void *) &&
                  offsetof(ADGameFileEntry, fileSize) == 3 * sizeof(void *),
              "ADGameFileEntry: one word per field");

// Row flags; the bits below these belong to the plug-in.
enum ADGameFlags : uint32 {
	kGameFlagExtraIsTitle = 0x04000000,     // the extra text is the game's title
	kGameFlagKeepMatch = 0x08000000,        // stays a candidate when a row with more files matches
	kGameFlagNoLanguageSuffix = 0x10000000, // no language suffix in the preferred target
	kGameFlagCD = 0x20000000,               // "-cd" in the preferred target
	kGameFlagDemo = 0x40000000              // "-demo" in the preferred target
};

// File slots of a row; the list ends at the first null name, so a row names at most 13 files.
enum { kADGameFileSlots = 14 };

// One detection row: one release of one game.
struct ADGameDescription {
	const char *gameid; // null ends the table
	const char *extra;  // the variant's text, "" for none
	ADGameFileEntry files[kADGameFileSlots];
	Common::Language language; // kLangUnknown: any language
	Common::Platform platform; // kPlatformUnknown: any platform
	uint32 flags;              // ADGameFlags and the plug-in's own bits
	uint32 guiOptions;         // GUI option bits of the release
};

static_assert(offsetof(ADGameDescription, files) == 2 * sizeof(void *) &&
                  offsetof(ADGameDescription, language) == 58 * sizeof(void *) &&
                  offsetof(ADGameDescription, platform) == 58 * sizeof(void *) + 4 &&
                  offsetof(ADGameDescription, flags) == 58 * sizeof(void *) + 8 &&
                  offsetof(ADGameDescription, guiOptions) == 58 * sizeof(void *) + 12 &&
                  sizeof(ADGameDescription) == 58 * sizeof(void *) + 16,
              "ADGameDescription: id, extra, 14 file entries, language, platform, flags, option bits");

typedef Common::Array<const ADGameDescription *> ADGameDescList;

// A game id that was replaced by a newer one.
struct ADObsoleteGameID {
	const char *from;          // the old id; null ends the table
	const char *to;            // the id that replaces it
	Common::Platform platform; // stored with the new id; kPlatformUnknown keeps the target's
};

static_assert(offsetof(ADObsoleteGameID, platform) == 2 * sizeof(void *) &&
                  sizeof(ADObsoleteGameID) == 3 * sizeof(void *),
              "ADObsoleteGameID: old id, new id, platform");

// File-name slots of a fallback row; the list ends at the first null, so a row names at most 9 files.
enum { kADFileNameFallbackSlots = 10 };

// Detection by file names alone: when all the names are present, the row's release is reported.
struct ADFileNameFallback {
	const ADGameDescription *description; // the release to report; null ends the table
	const char *fileNames[kADFileNameFallbackSlots];
};

static_assert(offsetof(ADFileNameFallback, fileNames) == sizeof(void *) &&
                  sizeof(ADFileNameFallback) == 11 * sizeof(void *),
              "ADFileNameFallback: release, ten names");

// Flags of the detection parameters.
enum ADDetectionFlags : uint32 {
	kDetectKeepPreferredTarget = 1 << 0, // build no preferred target name
	kDetectReportFileNameMatch = 1 << 1, // print a notice after a match by file names alone
	kDetectUseExtra = 1 << 2             // match the target's "extra" and store "extra" in descriptors
};

// What a plug-in gives its AdvancedMetaEngine.
struct ADDetectionParams {
	// The detection table, ended by a row whose gameid is null; rows are rowSize bytes apart (a plug-in
	// may embed ADGameDescription at the start of a larger record of its own).
	const ADGameDescription *gameDescriptions;
	uint32 rowSize;
	// Leading bytes of a file that are hashed; 0 hashes the whole file.
	uint32 md5ByteCount;
	// The engine's game ids and titles.
	const PlainGameDescriptor *gameList;
	// Old ids and their replacements, or null.
	const ADObsoleteGameID *obsoleteIds;
	// When set, every detected game is reported under this one id.
	const char *singleid;
	// Detection by file names alone, or null.
	const ADFileNameFallback *fileNameFallbacks;
	// ADDetectionFlags.
	uint32 flags;
	// GUI option bits added to those of every row.
	uint32 guiOptions;
};

static_assert(offsetof(ADDetectionParams, rowSize) == sizeof(void *) &&
                  offsetof(ADDetectionParams, md5ByteCount) == sizeof(void *) + 4 &&
                  offsetof(ADDetectionParams, gameList) == sizeof(void *) + 8 &&
                  offsetof(ADDetectionParams, flags) == 5 * sizeof(void *) + 8 &&
                  offsetof(ADDetectionParams, guiOptions) == 5 * sizeof(void *) + 12 &&
                  sizeof(ADDetectionParams) == 5 * sizeof(void *) + 16,
              "ADDetectionParams: table, row size, checksum length, four tables, flags, option bits");

namespace AdvancedDetector {

// The descriptor of the game id from the game list; for an obsolete id one with that id and the
// description "Obsolete game ID (<new game's title>)"; an empty descriptor for an unknown id.
GameDescriptor findGameID(const char *gameid, const PlainGameDescriptor *list,
                          const ADObsoleteGameID *obsoleteList = 0);

} // End of namespace AdvancedDetector

// A MetaEngine driven by the plug-in's detection tables. The plug-in supplies the name, the rights
// notice and the engine factory for a matched row.
class AdvancedMetaEngine : public MetaEngine {
protected:
	const ADDetectionParams &params;

public:
	// Keeps a reference to the parameters (static data of the plug-in).
	explicit AdvancedMetaEngine(const ADDetectionParams &dp) : params(dp) {}

	// The game list, or only the singleid's game.
	GameList getSupportedGames() const override;
	// findGameID with the game list and the obsolete ids.
	GameDescriptor findGame(const char *gameid) const override;
	// Every release recognised among the directory entries.
	GameList detectGames(const Common::FSList &fslist) const override;
	// Finds the release in the active target's directory and lets the plug-in create the engine:
	// kErrorNone, or kErrorGameDataNotFound when the directory cannot be listed, nothing matches or
	// the factory fails.
	Common::Error createInstance(OSystem *syst, Engine **engine) const override;

	// The plug-in's factory for the matched row; true when *engine holds a new engine.
	virtual bool createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const = 0;

	// A release the tables do not list, recognised by the plug-in's own means; none by default.
	virtual const ADGameDescription *fallbackDetect(const Common::FSList &fslist) const;
};

#endif
