// The listing of save files by a wildcard pattern, in a save folder made from arbitrary bytes and
// served from memory. Every name listed must be a file of the folder that matches the pattern, and
// opening it (gzip-compressed or plain) must read within what it holds.
//
// Input: one byte n, n bytes of pattern, then the entries of MemFs::readTree; the save folder is the
// first folder made at the top, or the top itself.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "files/config-manager.h"
#include "files/default-saves.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/mem_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 16) || 1 + (size_t)data[0] > size)
		return 0;
	const Common::String pattern((const char *)data + 1, data[0]);
	MemFs::Tree tree;
	MemFs::readTree(tree, data, size, 1 + data[0], 64);
	MemFs::System sys(tree);
	g_system = &sys;

	int saveDir = 0;
	for (int c : tree.entry(0).children) {
		if (tree.entry(c).dir) {
			saveDir = c;
			break;
		}
	}
	Common::ConfigManager::instance().set("savepath", tree.path(saveDir).c_str(),
	                                      Common::ConfigManager::kTransientDomain);
	// The folder the manager looks in: a name the configuration cannot hold leaves the setting empty,
	// which means the working folder, the top.
	saveDir = tree.find(Common::ConfigManager::instance().get("savepath").c_str());

	DefaultSaveFileManager saves;
	const Common::Array<Common::String> names = saves.listSavefiles(pattern);
	for (uint i = 0; i < names.size(); ++i) {
		const int entry = tree.child(saveDir, names[i].c_str());
		FUZZ_CHECK(entry >= 0 && !tree.entry(entry).dir);
		FUZZ_CHECK(names[i].matchString(pattern, true, true));
		Common::SeekableReadStream *in = saves.openForLoading(names[i]);
		if (!in)
			continue;
		byte buf[4096];
		uint32 total = 0;
		for (int r = 0; r < 64 && !in->eos() && !in->err(); ++r)
			total += in->read(buf, sizeof(buf));
		(void)total;
		delete in;
	}

	Common::ConfigManager::destroy();
	g_system = nullptr;
	return 0;
}
