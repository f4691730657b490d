// gzip throughput on the same 16 MiB file: our read stream against `gzip -dc`, our write stream against
// `gzip -6` (the level our saves use). Both sides read their input from a file and write to a file or
// a pipe.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "files/gzip-stream.h"
#include "files/stdiostream.h"

namespace {

// Times decompression and compression of one 16 MiB generated file, in process and through the
// gzip program. The fixture writes the plain data to a temporary directory and has gzip pack it
// once, so both read benchmarks unpack the same archive and both write benchmarks pack the same
// input. Each benchmark fetches the fixture before its timed loop, which keeps that set-up out of
// the figures. Throughput is counted in uncompressed bytes in both directions.
const size_t kSize = 16 << 20;
const uint32 kChunk = 65536;

// Save-like data: words with repeats and some noise, compressing about as well as real saves.
struct Fixture {
	// Stays first: members are initialised in declaration order, and the three paths below are
	// built from dir.
	BenchSupport::TempDir dir;
	std::string plain, packed, out;

	Fixture()
	    : dir("gzip_bench"), plain(dir.path("data")), packed(dir.path("data.gz")), out(dir.path("out.gz")) {
		static const char *const kWords[] = {"room ", "inventory ", "score=", "flag ", "actor ", "\n", "x="};
		// The fixed seed gives the same bytes, and so the same compression work, on every run.
		std::mt19937 rng(42);
		std::vector<uint8_t> data;
		data.reserve(kSize);
		while (data.size() < kSize) {
			// About one draw in six adds a random byte; the others append a whole word.
			if (rng() % 6 == 0) {
				data.push_back((uint8_t)rng());
			} else {
				const char *w = kWords[rng() % 7];
				// The size test cuts the last word short, so that data ends at exactly kSize
				// bytes.
				while (*w && data.size() < kSize)
					data.push_back((uint8_t)*w++);
			}
		}
		if (!BenchSupport::writeFile(plain, data.data(), kSize)) {
			fprintf(stderr, "gzip_bench: cannot write the test file\n");
			exit(1);
		}
		if (system(("gzip -6 -n -c '" + plain + "' > '" + packed + "'").c_str()) != 0) {
			fprintf(stderr, "gzip_bench: gzip failed\n");
			exit(1);
		}
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void BM_GzipRead_Ours(benchmark::State &state) {
	Fixture &f = fixture();
	static byte buf[kChunk];
	for (auto _ : state) {
		StdioStream *file = StdioStream::makeFromPath(f.packed.c_str(), false);
		if (!file) {
			state.SkipWithError("cannot open the gzip file");
			return;
		}
		Common::GZipReadStream gz(file);
		size_t total = 0;
		uint32 n;
		while ((n = gz.read(buf, kChunk)) > 0)
			total += n;
		// Checking the total keeps a stream that stops early from counting as a full pass.
		if (total != kSize || gz.err()) {
			state.SkipWithError("decompressed data is wrong");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

void BM_GzipRead_Ref(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		// spinRun's result is compared with the unpacked size, so a failed or truncated run stops
		// the benchmark.
		if (BenchSupport::spinRun("gzip -dc '" + f.packed + "'") != (ssize_t)kSize) {
			state.SkipWithError("gzip -dc gave the wrong size");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

void BM_GzipWrite_Ours(benchmark::State &state) {
	Fixture &f = fixture();
	static byte buf[kChunk];
	for (auto _ : state) {
		StdioStream *in = StdioStream::makeFromPath(f.plain.c_str(), false);
		StdioStream *file = StdioStream::makeFromPath(f.out.c_str(), true);
		if (!in || !file) {
			delete in;
			delete file;
			state.SkipWithError("cannot open the files");
			return;
		}
		bool ok = true;
		{
			Common::GZipWriteStream gz(file);
			uint32 n;
			// After a failed write, ok short-circuits the later ones, but the input is still read
			// to its end.
			while ((n = in->read(buf, kChunk)) > 0)
				ok = ok && gz.write(buf, n) == n;
			// Finalizing comes before err(), so that an error while finishing the stream is
			// noticed too.
			gz.finalize();
			ok = ok && !gz.err();
		}
		delete in;
		if (!ok) {
			state.SkipWithError("compression failed");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

void BM_GzipWrite_Ref(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state)
		BenchSupport::spinRun("gzip -6 -n -c '" + f.plain + "' > '" + f.out + "'");
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

} // namespace

BENCHMARK(BM_GzipRead_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipRead_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipWrite_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipWrite_Ref)->Unit(benchmark::kMillisecond);
