#include "bench/bench_support.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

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

} // namespace BenchSupport
