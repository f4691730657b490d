// Arbitrary bytes as a theme document, parsed by the theme parser of one engine on a 320x240 overlay and
// again on a 640x200 one (the second parse keeps the first one's variables and dialogs, as the documents
// of one theme do). The parser checks instead of ending the process where a theme names a dialog that
// does not exist or a font that cannot be loaded. A few dialogs and widgets are then looked up.
#include <stddef.h>
#include <stdint.h>

#include "core/memstream.h"
#include "graphics/pixelformat.h"
#include "gui/theme/theme-engine.h"
#include "gui/theme/theme-eval.h"
#include "gui/theme/theme-parser.h"
#include "test/support/stub_system.h"

namespace {

class FuzzSystem : public TestSupport::StubSystem {
public:
	int16 width = 320, height = 240;
	Graphics::PixelFormat getOverlayFormat() const override { return Graphics::createPixelFormat<565>(); }
	int16 getOverlayWidth() override { return width; }
	int16 getOverlayHeight() override { return height; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static FuzzSystem *system = nullptr;
	if (!system) {
		system = new FuzzSystem();
		g_system = system;
	}
	system->width = 320;
	system->height = 240;

	GUI::ThemeEngine engine("builtin", GUI::ThemeEngine::kRendererStandard16);
	GUI::ThemeParser *parser = engine.getParser();
	parser->setChecking(true);

	for (int pass = 0; pass < 2; ++pass) {
		parser->loadStream(new Common::MemoryReadStream(data, (uint32)size));
		parser->parse();
		parser->close();
		system->width = 640;
		system->height = 200;
	}

	GUI::ThemeEval *eval = engine.getEvaluator();
	const char *const names[] = {"Dialog.A", "A.B", "Dialog.A.B.C", "Main", "Main.Ok", "x", ""};
	int16 x, y;
	uint16 w, h;
	for (const char *name : names) {
		eval->getWidgetData(name, x, y, w, h);
		eval->getWidgetTextHAlign(name);
	}
	return 0;
}
