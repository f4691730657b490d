// What the first look-up in a large game directory costs: the directory archive lists 10,000 files and
// fills its case-insensitive caches. The reference is `ls -f` of the same directory (one unsorted
// listing, run through popen), the plain cost of reading the directory from another program.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "bench/bench_support.h"
#include "files/fs.h"
#include "files/fsdirectory.h"
#include "files/posix-fs.h"

namespace {

const int kFileCount = 10000;

// The temporary directory of empty files, made on first use and removed at exit.
class BenchTree {
public:
	BenchTree() : _dir("fsdirectory_bench") {
		for (int i = 0; i < kFileCount; ++i) {
			char name[64];
			snprintf(name, sizeof(name), "File%05d.DAT", i);
			if (!BenchSupport::writeFile(_dir.path(name), "", 0))
				abort();
		}
	}
	const std::string &root() const { return _dir.root(); }

private:
	BenchSupport::TempDir _dir;
};

const BenchTree &tree() {
	static BenchTree t;
	return t;
}

void BM_DirCache_Ours(benchmark::State &state) {
	const std::string &root = tree().root();
	for (auto _ : state) {
		// A node straight from the POSIX backend: no system object is needed.
		Common::FSDirectory *dir =
		    new Common::FSDirectory(Common::FSNode(new POSIXFilesystemNode(root.c_str())), 1, false);
		bool found = dir->hasFile("file09999.dat");
		if (!found)
			state.SkipWithError("file not cached");
		benchmark::DoNotOptimize(found);
		// Only the building is measured, not the freeing of the caches.
		state.PauseTiming();
		delete dir;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kFileCount);
}

void BM_DirCache_Ref(benchmark::State &state) {
	const std::string cmd = "ls -f '" + tree().root() + "'";
	for (auto _ : state) {
		const ssize_t total = BenchSupport::spinRun(cmd);
		if (total < 0) {
			state.SkipWithError("popen failed");
			break;
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * kFileCount);
}

BENCHMARK(BM_DirCache_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirCache_Ref)->Unit(benchmark::kMillisecond);

} // namespace
