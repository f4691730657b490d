// Output into the debug console's scroll-back on the handheld's 320x240 overlay (SDL dummy driver), the
// console closed as while a debugger command prints: lines of about 40 characters go into the text
// ring, which keeps the newest 256 lines without moving stored text. The reference keeps the same 256
// lines the usual way, as a double-ended queue of strings that drops its oldest line.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "bench/bench_support.h"
#include "core/events.h"
#include "gui/console.h"

namespace {

const char *const kLine = "(int)score = 12345 after frame 678901\n";

void setUpGui() {
	static bool done = false;
	if (done)
		return;
	done = true;
	BenchSupport::startGui();
}

void BM_ConsolePrint_Ours(benchmark::State &state) {
	setUpGui();
	GUI::ConsoleDialog console(1.0f, 0.67f);
	for (auto _ : state)
		console.print(kLine);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsolePrint_Ours);

void BM_ConsolePrint_Ref(benchmark::State &state) {
	std::deque<std::string> lines(1);
	for (auto _ : state) {
		for (const char *p = kLine; *p; ++p) {
			if (*p == '\n') {
				lines.emplace_back();
				if (lines.size() > 256)
					lines.pop_front();
			} else {
				lines.back() += *p;
			}
		}
		benchmark::DoNotOptimize(lines.back().data());
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsolePrint_Ref);

} // namespace
