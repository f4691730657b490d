// The theme engine on the handheld's 320x240 overlay through the SDL backend (dummy video driver): a full
// redraw of the launcher dialog into the overlay against a memcpy of the overlay; loading and parsing the
// built-in theme, with the bytes one load allocates; and the memory the loaded theme and its surfaces
// hold (the handheld has 64 MB, the theme should stay under 4 MB).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>

#include "backend/sdl/sdl.h"
#include "bench/bench_support.h"
#include "gui/theme/theme-engine.h"
#include "gui/theme/theme-eval.h"

// Every allocation of the process goes through here; only what happens while counting is added up.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t n, size_t size);
extern "C" void *__libc_realloc(void *p, size_t size);

namespace {
bool g_counting = false;
size_t g_allocated = 0;
} // namespace

extern "C" void *malloc(size_t size) {
	if (g_counting)
		g_allocated += size;
	return __libc_malloc(size);
}

extern "C" void *calloc(size_t n, size_t size) {
	if (g_counting)
		g_allocated += n * size;
	return __libc_calloc(n, size);
}

extern "C" void *realloc(void *p, size_t size) {
	if (g_counting)
		g_allocated += size;
	return __libc_realloc(p, size);
}

namespace {

using GUI::ThemeEngine;

OSystem_SDL &backend() {
	static OSystem_SDL *sys = nullptr;
	if (!sys) {
		sys = BenchSupport::startDummyBackend();
		// A 320x240 overlay.
		BenchSupport::setHandheldPicture(*sys);
		sys->showOverlay();
	}
	return *sys;
}

Common::Rect widgetRect(ThemeEngine &theme, const Common::Rect &dialog, const char *name) {
	int16 x, y;
	uint16 w, h;
	if (!theme.getEvaluator()->getWidgetData(name, x, y, w, h))
		return Common::Rect();
	return Common::Rect((int16)(dialog.left + x), (int16)(dialog.top + y), (int16)(dialog.left + x + w),
	                    (int16)(dialog.top + y + h));
}

// The launcher as its dialog draws it: background, the version line, the search field, the game list
// with a page of games (one selected) and its scroll bar, and the eight buttons.
void drawLauncher(ThemeEngine &theme) {
	int16 x, y;
	uint16 w, h;
	theme.getEvaluator()->getWidgetData("Dialog.Launcher", x, y, w, h);
	const Common::Rect dialog(x, y, (int16)(x + w), (int16)(y + h));

	theme.clearAll();
	theme.openDialog(true, ThemeEngine::kShadingNone);
	theme.drawDialogBackground(dialog, ThemeEngine::kDialogBgMainMenu);
	theme.drawText(widgetRect(theme, dialog, "Launcher.Version"), "Tavrion 1.0.0 (Dec 27 2026)");
	theme.drawText(widgetRect(theme, dialog, "Launcher.SearchDesc"), "Search:", ThemeEngine::kDrawEnabled,
	               Graphics::kHAlignRight);
	const Common::Rect search = widgetRect(theme, dialog, "Launcher.Search");
	theme.drawWidgetBackground(search, 0, ThemeEngine::kFrameTextEdit);
	theme.drawText(search, "mon", ThemeEngine::kDrawEnabled, Graphics::kHAlignLeft);
	theme.drawButton(widgetRect(theme, dialog, "Launcher.SearchClearButton"), "C");

	const Common::Rect list = widgetRect(theme, dialog, "Launcher.GameList");
	theme.drawWidgetBackground(list, 0, ThemeEngine::kFrameBorder);
	const int row = theme.getFontHeight() + 2;
	const int scrollbarW = theme.getEvaluator()->getVar("Globals.Scrollbar.Width");
	for (int i = 0; (i + 1) * row < list.height() - 4; ++i) {
		const Common::Rect line((int16)(list.left + 2), (int16)(list.top + 2 + i * row),
		                        (int16)(list.right - scrollbarW - 2), (int16)(list.top + 2 + (i + 1) * row));
		theme.drawText(line, "The Secret of the Adventure Game", ThemeEngine::kDrawEnabled,
		               Graphics::kHAlignLeft,
		               i == 2 ? ThemeEngine::kInversionSelectionFocus : ThemeEngine::kInversionNone);
	}
	theme.drawScrollbar(Common::Rect((int16)(list.right - scrollbarW), list.top, list.right, list.bottom), 20,
	                    30, ThemeEngine::kScrollPartNone);

	const char *const buttons[] = {"LoadGameButton", "AddGameButton", "EditGameButton", "RemoveGameButton",
	                               "QuitButton",     "AboutButton",   "OptionsButton",  "StartButton"};
	for (const char *b : buttons) {
		const Common::String name = Common::String("Launcher.") + b;
		theme.drawButton(widgetRect(theme, dialog, name.c_str()), b);
	}
	theme.finishBuffering();
	theme.updateScreen();
}

void BM_ThemeDialogRedraw_Ours(benchmark::State &state) {
	OSystem_SDL &sys = backend();
	ThemeEngine theme("builtin", ThemeEngine::kRendererStandard16);
	if (!theme.init()) {
		state.SkipWithError("the built-in theme did not load");
		return;
	}
	for (auto _ : state)
		drawLauncher(theme);
	BenchSupport::setFrameRate(state);
	(void)sys;
}

void BM_ThemeDialogRedraw_Ref(benchmark::State &state) {
	BenchSupport::runPictureCopy(state, 320, 240);
}

// One load and parse of the built-in theme, with the bytes it allocates.
void BM_ThemeLoadBuiltin(benchmark::State &state) {
	backend();
	ThemeEngine theme("builtin", ThemeEngine::kRendererStandard16);
	if (!theme.init()) {
		state.SkipWithError("the built-in theme did not load");
		return;
	}
	size_t bytes = 0;
	for (auto _ : state) {
		g_allocated = 0;
		g_counting = true;
		const bool loaded = theme.loadTheme("builtin");
		g_counting = false;
		bytes = g_allocated;
		benchmark::DoNotOptimize(loaded);
	}
	state.counters["bytes_allocated_per_load"] = (double)bytes;
	state.counters["xml_bytes"] = (double)strlen(GUI::kBuiltinThemeXML);
}

// What a loaded built-in theme with its surfaces holds on the handheld's overlay.
void BM_ThemeFootprint(benchmark::State &state) {
	backend();
	size_t held = 0;
	for (auto _ : state) {
		const size_t before = mallinfo2().uordblks;
		ThemeEngine *theme = new ThemeEngine("builtin", ThemeEngine::kRendererStandard16);
		theme->init();
		held = mallinfo2().uordblks - before;
		delete theme;
	}
	state.counters["bytes_held"] = (double)held;
	printf("Loaded built-in theme with its surfaces at 320x240: %zu bytes (%s the 4 MB budget)\n", held,
	       held < 4u * 1024 * 1024 ? "under" : "OVER");
}

BENCHMARK(BM_ThemeDialogRedraw_Ours);
BENCHMARK(BM_ThemeDialogRedraw_Ref);
BENCHMARK(BM_ThemeLoadBuiltin);
BENCHMARK(BM_ThemeFootprint)->Iterations(3);

} // End of anonymous namespace
