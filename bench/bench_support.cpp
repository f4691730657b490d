#include "bench/bench_support.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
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

namespace {

double childrenCpuSeconds() {
	rusage usage;
	getrusage(RUSAGE_CHILDREN, &usage);
	return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
	       (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

} // namespace

ssize_t cpuRun(const std::string &cmd, double &seconds) {
	const double before = childrenCpuSeconds();
	FILE *p = popen(cmd.c_str(), "r");
	if (!p)
		return -1;
	ssize_t total = 0;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
		total += (ssize_t)n;
	pclose(p);
	seconds = childrenCpuSeconds() - before;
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

namespace {

// The source and destination of a copy of size bytes, on cache-line boundaries and half a page apart in
// their page offsets. Where the two lie a multiple of 4096 bytes and a few bytes apart, some processors copy
// ten times slower (they take the loads for reads of the stores just made), so that the time of the same
// copy hung on where the heap put the two buffers.
class CopyBuffers {
public:
	explicit CopyBuffers(size_t size) : _storage(2 * roundUp(size, kPage) + 2 * kPage) {
		_from = (uint8_t *)roundUp((uintptr_t)_storage.data(), 64);
		_to = _from + roundUp(size, kPage) + kPage / 2;
		memset(_from, 0x5A, size);
		memset(_to, 0, size);
	}

	const uint8_t *from() const { return _from; }
	uint8_t *to() { return _to; }

private:
	static const size_t kPage = 4096;
	static size_t roundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }

	std::vector<uint8_t> _storage;
	uint8_t *_from, *_to;
};

// v, which the compiler can no longer see through, so that the plain loops stay as written: a copy is not
// turned into a call of memcpy, nor a loop into vector code.
inline uint32_t opaque(uint32_t v) {
	asm("" : "+r"(v));
	return v;
}

// The plain loops, each at the start of a 64-byte block of code: on some processors a loop this short takes a
// cycle more per round where it crosses such a boundary, which made its time hang on where the linker put it.
__attribute__((noinline, aligned(64))) void lookUpPlainly(const uint8_t *indices, const uint16_t *map,
                                                          uint16_t *picture, size_t pixels) {
	for (size_t i = 0; i < pixels; ++i)
		picture[i] = map[opaque(indices[i])];
}

__attribute__((noinline, aligned(64))) void copyRowsPlainly(const uint32_t *from, uint32_t *to, int words,
                                                            int height) {
	for (int y = 0; y < height; ++y, from += words, to += words)
		for (int x = 0; x < words; ++x)
			to[x] = opaque(from[x]);
}

} // namespace

void runPictureCopy(benchmark::State &state, int width, int height) {
	const size_t bytes = (size_t)width * height * 2;
	CopyBuffers buffers(bytes);
	for (auto _ : state) {
		memcpy(buffers.to(), buffers.from(), bytes);
		benchmark::DoNotOptimize(buffers.to());
		benchmark::ClobberMemory();
	}
	setFrameRate(state);
}

void runPlainLookup(benchmark::State &state, int width, int height) {
	const size_t pixels = (size_t)width * height;
	std::vector<uint8_t> indices(pixels);
	for (size_t i = 0; i < pixels; ++i)
		indices[i] = (uint8_t)(i * 7 + i / 320);
	uint16_t map[256];
	for (int i = 0; i < 256; ++i)
		map[i] = (uint16_t)(i * 0x0101 ^ 0x5A5A);
	std::vector<uint16_t> picture(pixels);
	for (auto _ : state) {
		lookUpPlainly(indices.data(), map, picture.data(), pixels);
		benchmark::DoNotOptimize(picture.data());
		benchmark::ClobberMemory();
	}
	setFrameRate(state);
}

void runPlainRowCopy(benchmark::State &state, int width, int height) {
	const int words = width / 2;
	CopyBuffers buffers((size_t)words * height * 4);
	for (auto _ : state) {
		copyRowsPlainly((const uint32_t *)buffers.from(), (uint32_t *)buffers.to(), words, height);
		benchmark::DoNotOptimize(buffers.to());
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
