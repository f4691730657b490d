// The theme search over a tree of folders and files (ZIP files among them) made from arbitrary bytes
// and served from memory. Every theme found must check out again as usable under the same name, and its
// id must be the one its file gives.
//
// Input: one byte for the search depth (-1, 0, 1 or 2), then the entries of MemFs::readTree.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/list.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/mem_fs.h"
#include "gui/theme/theme-engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 16))
		return 0;
	MemFs::Tree tree;
	MemFs::readTree(tree, data, size, 1, 64);
	MemFs::System sys(tree);
	g_system = &sys;

	const int depth = (int)(data[0] & 3) - 1;
	Common::List<GUI::ThemeEngine::ThemeDescriptor> themes;
	GUI::ThemeEngine::listUsableThemes(Common::FSNode("/"), themes, depth);
	for (Common::List<GUI::ThemeEngine::ThemeDescriptor>::const_iterator t = themes.begin();
	     t != themes.end(); ++t) {
		const Common::FSNode node(t->filename);
		FUZZ_CHECK(node.exists());
		Common::String name;
		FUZZ_CHECK(GUI::ThemeEngine::themeConfigUsable(node, name) && name == t->name);
		FUZZ_CHECK(GUI::ThemeEngine::getThemeId(t->filename) == t->id);
	}

	g_system = nullptr;
	return 0;
}
