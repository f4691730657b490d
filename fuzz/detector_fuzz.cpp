// The table-driven game detector over a set of files made from arbitrary bytes: each entry gives a
// name, a size and a fill byte (or a directory), served from memory. The detection table names some of
// those files with sizes and checksums of runs of one byte, so matches, partial matches, file-name
// fallbacks and obsolete ids are all within reach. Every detected game must come from the table.
//
// Input: one flags byte (detection flags, and whether the whole file is hashed), then entries of
//   1  name length n (bit 7: a directory)
//   n  name
//   2  size, big-endian
//   1  fill byte
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/md5.h"
#include "core/memstream.h"
#include "files/abstract-fs.h"
#include "fuzz/fuzz_check.h"
#include "host/advanced-detector.h"

namespace {

const uint32 kHashed = 16; // leading bytes hashed by the table's checksums

// A file (or directory) of the generated set: size bytes of one value.
class MemNode : public AbstractFSNode {
public:
	MemNode(const Common::String &name, bool dir, uint32 size, byte fill)
	    : _name(name), _dir(dir), _data(size, (char)fill) {}

	AbstractFSNode *getChild(const Common::String &) const override { return nullptr; }
	AbstractFSNode *getParent() const override { return nullptr; }
	bool exists() const override { return true; }
	bool getChildren(AbstractFSList &, Common::FSNode::ListMode, bool) const override { return _dir; }
	Common::String getName() const override { return _name; }
	Common::String getPath() const override { return "/game/" + _name; }
	bool isDirectory() const override { return _dir; }
	bool isReadable() const override { return true; }
	bool isWritable() const override { return false; }
	Common::SeekableReadStream *createReadStream() override {
		if (_dir)
			return nullptr;
		return new Common::MemoryReadStream((const byte *)_data.data(), (uint32)_data.size());
	}
	Common::WriteStream *createWriteStream() override { return nullptr; }

private:
	Common::String _name;
	bool _dir;
	std::string _data;
};

// The checksum of the first kHashed bytes (or all, when whole) of size bytes of fill.
const char *md5Of(byte fill, uint32 size, bool whole, char (&out)[33]) {
	const std::string data(size, (char)fill);
	Common::MemoryReadStream in((const byte *)data.data(), (uint32)data.size());
	Common::md5_file_string(in, out, whole ? 0 : kHashed);
	return out;
}

char s_md5A[33], s_md5B[33], s_md5Short[33], s_md5AWhole[33];

const PlainGameDescriptor s_games[] = {
    {"alpha", "Alpha Quest"}, {"beta", "Beta Adventure"}, {"gamma", nullptr}, {nullptr, nullptr}};

const ADObsoleteGameID s_obsolete[] = {{"alphaold", "alpha", Common::kPlatformAmiga},
                                       {"nosuch", "missing", Common::kPlatformUnknown},
                                       {nullptr, nullptr, Common::kPlatformUnknown}};

ADGameDescription s_table[] = {
    {"alpha",
     "",
     {{"alpha.dat", 0, s_md5A, 4000}, {"alpha.exe", 0, nullptr, -1}},
     Common::kLangEnglish,
     Common::kPlatformDOS,
     0,
     0},
    {"alpha",
     "CD",
     {{"alpha.dat", 0, s_md5A, -1}, {"cd.idx", 0, s_md5B, 300}, {"alpha.exe", 0, nullptr, 20}},
     Common::kLangGerman,
     Common::kPlatformUnknown,
     kGameFlagCD,
     0},
    {"beta",
     "Demo",
     {{"BETA.RES", 0, s_md5Short, 7}},
     Common::kLangUnknown,
     Common::kPlatformAmiga,
     kGameFlagDemo | kGameFlagExtraIsTitle,
     0},
    {"beta",
     "",
     {{"beta.res", 0, s_md5B, -1}, {"beta.snd", 0, nullptr, -1}},
     Common::kLangFrench,
     Common::kPlatformMacintosh,
     kGameFlagKeepMatch | kGameFlagNoLanguageSuffix,
     0},
    {"gamma", "v1", {{"g", 0, nullptr, 1}}, Common::kLangUnknown, Common::kPlatformUnknown, 0, 0},
    {"unlisted",
     "",
     {{"unlisted.bin", 0, s_md5AWhole, 64}},
     Common::kLangJapanese,
     Common::kPlatformFMTowns,
     0,
     0},
    {nullptr, nullptr, {{nullptr, 0, nullptr, 0}}, Common::kLangUnknown, Common::kPlatformUnknown, 0, 0},
};

const ADFileNameFallback s_fallbacks[] = {
    {&s_table[0], {"alpha.exe", "alpha.hlp"}}, {&s_table[3], {"beta.snd"}}, {nullptr, {nullptr}}};

class FuzzMetaEngine : public AdvancedMetaEngine {
public:
	explicit FuzzMetaEngine(const ADDetectionParams &p) : AdvancedMetaEngine(p) {}
	const char *getName() const override { return "Fuzz Engine"; }
	const char *getRightsNotice() const override { return "nobody"; }
	bool createInstance(OSystem *, Engine **, const ADGameDescription *) const override { return false; }
	using AdvancedMetaEngine::createInstance;
};

bool isKnownId(const Common::String &id, const char *singleid) {
	if (singleid && id == singleid)
		return true;
	for (const ADGameDescription *g = s_table; g->gameid; ++g) {
		if (id == g->gameid)
			return true;
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 4096)
		return 0;
	static bool init = false;
	if (!init) {
		md5Of('A', kHashed, false, s_md5A);
		md5Of('B', kHashed, false, s_md5B);
		md5Of('C', 7, false, s_md5Short);
		md5Of('A', 64, true, s_md5AWhole);
		init = true;
	}

	ADDetectionParams params = {};
	params.gameDescriptions = s_table;
	params.rowSize = sizeof(ADGameDescription);
	params.md5ByteCount = (data[0] & 0x80) ? 0 : kHashed;
	params.gameList = s_games;
	params.obsoleteIds = (data[0] & 0x40) ? s_obsolete : nullptr;
	params.singleid = (data[0] & 0x20) ? "alpha" : nullptr;
	params.fileNameFallbacks = (data[0] & 0x10) ? s_fallbacks : nullptr;
	params.flags = data[0] & 7;
	params.guiOptions = data[0] & 0x08 ? 0x30 : 0;

	Common::FSList files;
	size_t pos = 1;
	while (pos < size && files.size() < 32) {
		const uint32 n = data[pos] & 0x3F;
		const bool dir = (data[pos] & 0x80) != 0;
		if (pos + 1 + n + 3 > size)
			break;
		const Common::String name((const char *)data + pos + 1, n);
		const uint32 fileSize = ((uint32)data[pos + 1 + n] << 8) | data[pos + 2 + n];
		const byte fill = data[pos + 3 + n];
		files.push_back(Common::FSNode(new MemNode(name, dir, dir ? 0 : fileSize, fill)));
		pos += 1 + n + 3;
	}

	FuzzMetaEngine engine(params);
	const GameList found = engine.detectGames(files);
	for (uint i = 0; i < found.size(); ++i) {
		GameDescriptor g = found[i];
		FUZZ_CHECK(isKnownId(g.gameid(), params.singleid));
		FUZZ_CHECK(!g.description().empty() || g.gameid() == "unlisted" || g.gameid() == "gamma");
	}
	// The look-ups by id, with the input's names as ids.
	for (uint i = 0; i < files.size(); ++i)
		engine.findGame(files[i].getName().c_str());
	FUZZ_CHECK(engine.getSupportedGames().size() == (params.singleid ? 1u : 3u));
	return 0;
}
