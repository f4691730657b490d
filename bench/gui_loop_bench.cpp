// One pass of the GUI's modal loop over an open dialog on the handheld's 320x240 overlay through the
// SDL backend (dummy video driver): with nothing to redraw, and with the whole screen rebuilt every
// pass. The reference is the bare pass every loop needs (draining the event manager and the 10 ms
// sleep), so the CPU-time ratio is what the GUI adds; the wall time per pass and the share of it the
// process spent on the CPU show that the loop sleeps between passes instead of spinning.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include "backend/sdl/sdl.h"
#include "bench/bench_support.h"
#include "core/events.h"
#include "gui/dialog.h"
#include "gui/editable.h"
#include "gui/widget.h"

namespace {

OSystem_SDL &backend() {
	static OSystem_SDL *sys = nullptr;
	if (!sys) {
		sys = BenchSupport::startGui();
	}
	return *sys;
}

double nowSeconds(clockid_t clock) {
	timespec ts;
	clock_gettime(clock, &ts);
	return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// A dialog of the usual controls that ends the loop when the benchmark has run its passes.
class PassDialog : public GUI::Dialog {
public:
	PassDialog(benchmark::State &state, bool redrawEveryPass)
	    : GUI::Dialog(10, 10, 300, 220), _state(state), _redraw(redrawEveryPass) {
		for (int i = 0; i < 6; ++i)
			new GUI::ButtonWidget(this, 10 + (i % 3) * 95, 180 + (i / 3) * 18, 90, 16, "Button");
		new GUI::CheckboxWidget(this, 10, 20, 200, 16, "Check box");
		GUI::SliderWidget *slider = new GUI::SliderWidget(this, 10, 50, 150, 12);
		slider->setValue(40);
		for (int i = 0; i < 5; ++i)
			new GUI::StaticTextWidget(this, 10, 80 + i * 14, 280, 12, "A line of static text in the dialog",
			                          Graphics::kHAlignLeft);
		new GUI::EditTextWidget(this, 170, 48, 120, 16, "Edit me");
	}
	void handleTickle() override {
		GUI::Dialog::handleTickle();
		if (!_state.KeepRunning()) {
			close();
			return;
		}
		if (_redraw)
			draw();
	}

private:
	benchmark::State &_state;
	bool _redraw;
};

void runPasses(benchmark::State &state, bool redraw) {
	backend();
	PassDialog dialog(state, redraw);
	const double wall0 = nowSeconds(CLOCK_MONOTONIC), cpu0 = nowSeconds(CLOCK_PROCESS_CPUTIME_ID);
	dialog.runModal();
	const double wall = nowSeconds(CLOCK_MONOTONIC) - wall0,
	             cpu = nowSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
	const double passes = (double)state.iterations();
	state.counters["wall_ms_per_pass"] = wall * 1000.0 / passes;
	state.counters["cpu_share"] = cpu / wall;
}

void BM_GuiLoopIdlePass_Ours(benchmark::State &state) {
	runPasses(state, false);
}

void BM_GuiLoopFullRedrawPass_Ours(benchmark::State &state) {
	runPasses(state, true);
}

// The bare pass: drain the events, sleep 10 ms.
void barePass(benchmark::State &state) {
	OSystem_SDL &sys = backend();
	Common::EventManager *events = sys.getEventManager();
	const double wall0 = nowSeconds(CLOCK_MONOTONIC), cpu0 = nowSeconds(CLOCK_PROCESS_CPUTIME_ID);
	for (auto _ : state) {
		Common::Event event;
		while (events->pollEvent(event)) {
		}
		sys.delayMillis(10);
	}
	const double wall = nowSeconds(CLOCK_MONOTONIC) - wall0,
	             cpu = nowSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
	state.counters["wall_ms_per_pass"] = wall * 1000.0 / (double)state.iterations();
	state.counters["cpu_share"] = cpu / wall;
}

void BM_GuiLoopIdlePass_Ref(benchmark::State &state) {
	barePass(state);
}

void BM_GuiLoopFullRedrawPass_Ref(benchmark::State &state) {
	barePass(state);
}

} // namespace

BENCHMARK(BM_GuiLoopIdlePass_Ours)->Iterations(200);
BENCHMARK(BM_GuiLoopIdlePass_Ref)->Iterations(200);
BENCHMARK(BM_GuiLoopFullRedrawPass_Ours)->Iterations(200);
BENCHMARK(BM_GuiLoopFullRedrawPass_Ref)->Iterations(200);
