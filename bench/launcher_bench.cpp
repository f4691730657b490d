// Start-up of the executable into the launcher on the handheld's screen (SDL's dummy drivers) with
// 1,000 and 10,000 configured targets, against the same start with none. Each run is a fresh process that
// ends right after the launcher's first frame reached the screen: a target of the test engine plug-in answers
// the launcher's listing with a quit. Each case is the best of interleaved starts, as a busy machine only
// adds time. Shown: the wall time from the start to the end of the process (the wait spins, so the ratio
// table's CPU times are these wall times) and the process's peak resident memory ("peak_rss_kB", its
// VmHWM as the kernel accounts it); the handheld's budget for the launcher with the built-in theme is
// 16 MB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "bench/bench_support.h"

#ifndef TAVRION_BENCH_EXECUTABLE
#define TAVRION_BENCH_EXECUTABLE ""
#endif
#ifndef TAVRION_BENCH_ENGINE_PLUGIN_DIR
#define TAVRION_BENCH_ENGINE_PLUGIN_DIR ""
#endif

namespace {

const char *const kQuitTarget = "[quitlauncher]\ngameid=quitlauncher\n";

// The configuration: the plug-in directory, then count targets with descriptions in no order.
std::string configText(int count) {
	static const char *const kWords[] = {"Quest", "Island", "Tentacle", "Loom",   "Legend",
	                                     "Sword", "Castle", "Secret",   "Monkey", "Kingdom",
	                                     "Curse", "Temple", "Mansion"};
	const int words = (int)(sizeof(kWords) / sizeof(kWords[0]));
	std::string text = std::string("[tavrion]\npluginspath=") + TAVRION_BENCH_ENGINE_PLUGIN_DIR + "\n\n";
	unsigned seed = 12345;
	for (int i = 0; i < count; ++i) {
		seed = seed * 1103515245u + 12345u;
		char name[32];
		snprintf(name, sizeof(name), "game%04d", i);
		text += std::string("[") + name +
		        "]\ngameid=tavtest\npath=/tmp\ndescription=" + kWords[(seed >> 16) % words] + " of the " +
		        kWords[(seed >> 8) % words] + " " + std::to_string(i) + "\n\n";
	}
	return text + kQuitTarget;
}

// One start of the executable in home; the wall seconds, its peak resident kilobytes in peakKb. Negative
// when it could not run or did not end with status 0.
double startOnce(const std::string &home, long &peakKb) {
	timespec t0, t1;
	clock_gettime(CLOCK_MONOTONIC, &t0);
	const pid_t pid = fork();
	if (pid == 0) {
		if (chdir(home.c_str()) != 0)
			_exit(126);
		setenv("HOME", home.c_str(), 1);
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		const int null = open("/dev/null", O_WRONLY);
		if (null >= 0) {
			dup2(null, 1);
			dup2(null, 2);
		}
		execl(TAVRION_BENCH_EXECUTABLE, "tavrion", (char *)nullptr);
		_exit(127);
	}
	if (pid < 0)
		return -1;
	int status = 0;
	struct rusage usage;
	while (wait4(pid, &status, WNOHANG, &usage) == 0) {
	}
	clock_gettime(CLOCK_MONOTONIC, &t1);
	peakKb = usage.ru_maxrss;
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return -1;
	return (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) * 1e-9;
}

void runStartup(benchmark::State &state, int targets) {
	if (!*TAVRION_BENCH_EXECUTABLE || !*TAVRION_BENCH_ENGINE_PLUGIN_DIR) {
		state.SkipWithError("needs the executable and the test engine plug-in (a build with the tests)");
		return;
	}
	BenchSupport::TempDir dir("launcher_bench");
	const std::string config = configText(targets);
	if (!BenchSupport::writeFile(dir.path(".tavrionrc"), config.data(), config.size())) {
		state.SkipWithError("cannot write the configuration");
		return;
	}
	long peak = 0;
	double total = 0;
	for (auto _ : state) {
		const double seconds = startOnce(dir.root(), peak);
		if (seconds < 0) {
			state.SkipWithError("the executable did not start and quit cleanly");
			return;
		}
		total += seconds;
	}
	state.counters["peak_rss_kB"] = (double)peak;
	state.counters["ms_per_start"] = total * 1000.0 / (double)state.iterations();
}

// With as many targets as the argument says.
void BM_LauncherStartup_Ours(benchmark::State &state) {
	runStartup(state, (int)state.range(0));
}
BENCHMARK(BM_LauncherStartup_Ours)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(BenchSupport::bestOfRuns);

// The same start with no target but the one that quits; registered under each count of the start it is
// compared with.
void BM_LauncherStartup_Ref(benchmark::State &state) {
	runStartup(state, 0);
}
BENCHMARK(BM_LauncherStartup_Ref)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(BenchSupport::bestOfRuns);

} // namespace
