// MD5 throughput: our checksum of a 64 MiB block read through a memory stream, against the md5sum
// tool hashing the same bytes from a file.
#include <benchmark/benchmark.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "core/md5.h"
#include "core/memstream.h"

namespace {

const size_t kSize = 64 << 20;

struct Fixture {
	std::vector<uint8_t> data;
	std::string path;
	std::string digest;

	Fixture() : data(kSize) {
		std::mt19937 rng(42);
		for (size_t i = 0; i < kSize; i += 4) {
			const uint32_t r = rng();
			memcpy(&data[i], &r, 4);
		}
		char tmpl[] = "/tmp/tavrion_md5bench_XXXXXX";
		const int fd = mkstemp(tmpl);
		if (fd < 0 || write(fd, data.data(), kSize) != (ssize_t)kSize) {
			fprintf(stderr, "md5_bench: cannot write the test file\n");
			exit(1);
		}
		close(fd);
		path = tmpl;
		Common::MemoryReadStream s(data.data(), (uint32)kSize);
		char str[33];
		Common::md5_file_string(s, str, 0);
		digest = str;
	}
	~Fixture() { unlink(path.c_str()); }
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void BM_Md5_Ours(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		Common::MemoryReadStream s(f.data.data(), (uint32)kSize);
		uint8 digest[16];
		Common::md5_file(s, digest, 0);
		benchmark::DoNotOptimize(digest);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

// The ratio table compares CPU times, and the tool's work is done in a child process; so the wait
// for its answer spins, making this process's CPU time equal to the wall time of the tool's run.
void BM_Md5_Ref(benchmark::State &state) {
	Fixture &f = fixture();
	const std::string cmd = "md5sum '" + f.path + "'";
	for (auto _ : state) {
		FILE *p = popen(cmd.c_str(), "r");
		if (!p) {
			state.SkipWithError("popen failed");
			return;
		}
		const int fd = fileno(p);
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
		std::string out;
		for (;;) {
			char buf[256];
			const ssize_t n = read(fd, buf, sizeof(buf));
			if (n > 0)
				out.append(buf, (size_t)n);
			else if (n == 0 || errno != EAGAIN)
				break;
		}
		pclose(p);
		if (out.compare(0, 32, f.digest) != 0) {
			state.SkipWithError("md5sum disagrees with our digest");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

} // namespace

BENCHMARK(BM_Md5_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_Ref)->Unit(benchmark::kMillisecond);
