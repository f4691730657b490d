// MD5 throughput: our checksum of a 64 MiB block read through a memory stream, against the md5sum
// tool hashing the same bytes from a file.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/md5.h"
#include "core/memstream.h"

namespace {

// 64 << 20 is 67,108,864 bytes: a multiple of 4, as the fill loop below writes whole 4-byte words,
// and small enough for the uint32 stream size.
const size_t kSize = 64 << 20;

// Members initialise in declaration order, so dir must stay ahead of path, which is built from it.
struct Fixture {
	BenchSupport::TempDir dir;
	std::vector<uint8_t> data;
	std::string path;
	std::string digest;

	Fixture() : dir("md5_bench"), data(kSize), path(dir.path("data")) {
		std::mt19937 rng(42);
		for (size_t i = 0; i < kSize; i += 4) {
			const uint32_t r = rng();
			memcpy(&data[i], &r, 4);
		}
		if (!BenchSupport::writeFile(path, data.data(), kSize)) {
			fprintf(stderr, "md5_bench: cannot write the test file\n");
			exit(1);
		}
		// Hashed once here, so that the md5sum runs can be checked against our result; 33 holds 32
		// hex digits and the terminator.
		Common::MemoryReadStream s(data.data(), (uint32)kSize);
		char str[33];
		Common::md5_file_string(s, str, 0);
		digest = str;
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void BM_Md5_Ours(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		// A new stream each round, so that hashing starts at the first byte again.
		Common::MemoryReadStream s(f.data.data(), (uint32)kSize);
		uint8 digest[16];
		Common::md5_file(s, digest, 0);
		benchmark::DoNotOptimize(digest);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

void BM_Md5_Ref(benchmark::State &state) {
	Fixture &f = fixture();
	const std::string cmd = "md5sum '" + f.path + "'";
	for (auto _ : state) {
		std::string out;
		if (BenchSupport::spinRun(cmd, &out) < 0) {
			state.SkipWithError("popen failed");
			return;
		}
		// md5sum prints the digest before the file name, so only the first 32 characters count;
		// shorter output also fails.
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
