// Arbitrary bytes as one theme document, or two split at the first zero byte (which ends a document
// anyway), parsed one after the other by the theme parser of one engine on a 320x240 overlay: the second
// keeps the first one's variables and dialogs, as the documents of one theme do. Every byte is parsed
// once; the overlay size takes part only in comparisons and percentages of the documents' own values, so
// one size reaches every path. The parser checks instead of ending the process where a theme names a
// dialog that does not exist or a font that cannot be loaded. A few dialogs and widgets are then looked
// up.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/memstream.h"
#include "gui/theme/theme-engine.h"
#include "gui/theme/theme-eval.h"
#include "gui/theme/theme-parser.h"
#include "test/support/stub_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static TestSupport::OverlayStubSystem *system = nullptr;
	if (!system) {
		system = new TestSupport::OverlayStubSystem();
		g_system = system;
	}

	GUI::ThemeEngine engine("builtin", GUI::ThemeEngine::kRendererStandard16);
	GUI::ThemeParser *parser = engine.getParser();
	parser->setChecking(true);
	auto parse = [parser](const uint8_t *document, size_t length) {
		parser->loadStream(new Common::MemoryReadStream(document, (uint32)length));
		parser->parse();
		parser->close();
	};
	const uint8_t *zero = size ? static_cast<const uint8_t *>(memchr(data, 0, size)) : nullptr;
	const size_t firstLength = zero ? (size_t)(zero - data) : size;
	parse(data, firstLength);
	if (zero)
		parse(zero + 1, size - firstLength - 1);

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
