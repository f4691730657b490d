#include "bench/bench_support.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "backend/sdl/sdl.h"
#include "files/config-manager.h"
#include "gui/gui-manager.h"

namespace BenchSupport {

TempDir::TempDir(const char *name) {
	std::string tmpl = std::string("/tmp/tavrion-") + name + "-XXXXXX";
	if (!mkdtemp(&tmpl[0])) {
		fprintf(stderr, "%s: cannot make a temporary directory\n", name);
		exit(1);
	}
	_root = tmpl;
}

TempDir::~TempDir() {
	std::error_code ec;
	std::filesystem::remove_all(_root, ec);
}

bool writeFile(const std::string &path, const void *data, size_t size) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return false;
	const bool written = fwrite(data, 1, size, f) == size;
	return fclose(f) == 0 && written;
}

ssize_t spinRun(const std::string &cmd, std::string *output) {
	FILE *p = popen(cmd.c_str(), "r");
	if (!p)
		return -1;
	const int fd = fileno(p);
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
	ssize_t total = 0;
	static char buf[1 << 16];
	for (;;) {
		const ssize_t n = read(fd, buf, sizeof(buf));
		if (n > 0) {
			total += n;
			if (output)
				output->append(buf, (size_t)n);
		} else if (n == 0 || errno != EAGAIN) {
			break;
		}
	}
	pclose(p);
	return total;
}

bool ffmpegDecodeSeconds(const std::string &path, double &seconds) {
	std::string out;
	if (spinRun("ffmpeg -hide_banner -nostats -benchmark -threads 1 -i '" + path + "' -f null - 2>&1", &out) <
	    0)
		return false;
	// A clip ffmpeg could not decode whole would make its time meaningless.
	if (out.find("Error while decoding") != std::string::npos ||
	    out.find("Conversion failed") != std::string::npos)
		return false;
	const size_t at = out.find("bench: utime=");
	double user = 0, sys = 0, real = 0;
	if (at == std::string::npos ||
	    sscanf(out.c_str() + at, "bench: utime=%lfs stime=%lfs rtime=%lfs", &user, &sys, &real) != 3)
		return false;
	seconds = user + sys;
	return true;
}

void spendCpu(double seconds) {
	timespec start, now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
	do {
		clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	} while ((double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) * 1e-9 < seconds);
}

void runFfmpegDecode(benchmark::State &state, const std::string &path) {
	for (auto _ : state) {
		state.PauseTiming();
		double seconds = 0;
		const bool ok = ffmpegDecodeSeconds(path, seconds);
		state.ResumeTiming();
		if (!ok) {
			state.SkipWithError("ffmpeg did not decode the clip");
			return;
		}
		spendCpu(seconds);
	}
}

namespace {
bool gBestOfRunsUsed = false;
}

void bestOfRuns(benchmark::internal::Benchmark *b) {
	gBestOfRunsUsed = true;
	b->Repetitions(30)->MinTime(0.03)->ReportAggregatesOnly(true)->ComputeStatistics(
	    "min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}

bool bestOfRunsUsed() {
	return gBestOfRunsUsed;
}

void setFrameRate(benchmark::State &state) {
	state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void runPictureCopy(benchmark::State &state, int width, int height) {
	const size_t bytes = (size_t)width * height * 2;
	std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
	for (auto _ : state) {
		memcpy(to.data(), from.data(), bytes);
		benchmark::DoNotOptimize(to.data());
		benchmark::ClobberMemory();
	}
	setFrameRate(state);
}

OSystem_SDL *startDummyBackend() {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("fullscreen", false);
	conf.registerDefault("aspect_ratio", false);
	conf.registerDefault("desired_screen_aspect_ratio", "auto");
	conf.registerDefault("joystick_num", -1);
	OSystem_SDL *sys = new OSystem_SDL();
	g_system = sys;
	sys->initBackend();
	return sys;
}

void setHandheldPicture(OSystem_SDL &sys) {
	sys.beginGFXTransaction();
	sys.setGraphicsMode(0);
	sys.initSize(320, 200);
	sys.setFeatureState(OSystem::kFeatureAspectRatioCorrection, true);
	sys.endGFXTransaction();
}

OSystem_SDL *startGui() {
	Common::ConfigManager::instance().registerDefault("gui_theme", "builtin");
	OSystem_SDL *sys = startDummyBackend();
	setHandheldPicture(*sys);
	sys->getEventManager()->init();
	GUI::GuiManager::instance();
	return sys;
}

} // namespace BenchSupport
