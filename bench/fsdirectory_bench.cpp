// What the first look-up in a large game directory costs: the directory archive lists 10,000 files and
// fills its case-insensitive caches. The reference is `ls -f` of the same directory (one unsorted
// listing, run through popen), the plain cost of reading the directory from another program.
#include <benchmark/benchmark.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/fs.h"
#include "files/fsdirectory.h"
#include "files/posix-fs.h"

namespace {

const int kFileCount = 10000;

// The temporary directory of empty files, made on first use and removed at exit.
class BenchTree {
public:
	BenchTree() {
		char tmpl[] = "/tmp/tavrion-fsbench-XXXXXX";
		if (!mkdtemp(tmpl))
			abort();
		_root = tmpl;
		for (int i = 0; i < kFileCount; ++i) {
			char name[64];
			snprintf(name, sizeof(name), "/File%05d.DAT", i);
			FILE *f = fopen((_root + name).c_str(), "wb");
			if (!f)
				abort();
			fclose(f);
		}
	}
	~BenchTree() {
		std::error_code ec;
		std::filesystem::remove_all(_root, ec);
	}
	const std::string &root() const { return _root; }

private:
	std::string _root;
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
		FILE *p = popen(cmd.c_str(), "r");
		if (!p) {
			state.SkipWithError("popen failed");
			break;
		}
		// The listing's time is spent in the child, which the CPU clock of this process does not see:
		// waiting by polling the pipe instead of sleeping in read makes this process's CPU time follow
		// the wall clock, so that the ratio table compares like with like.
		const int fd = fileno(p);
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
		char buf[4096];
		size_t total = 0;
		for (;;) {
			const ssize_t n = read(fd, buf, sizeof(buf));
			if (n > 0)
				total += (size_t)n;
			else if (n == 0 || errno != EAGAIN)
				break;
		}
		pclose(p);
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * kFileCount);
}

BENCHMARK(BM_DirCache_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirCache_Ref)->Unit(benchmark::kMillisecond);

} // namespace
