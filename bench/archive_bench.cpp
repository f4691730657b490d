// Extracting a 16 MiB member from an archive: our ZIP reader against `unzip -p`, and our ARJ reader
// (method 1) against `arj e`, both tools run on the same archive files through popen.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "core/stream.h"
#include "files/arj-archive.h"
#include "files/fs.h"
#include "files/fsdirectory.h"
#include "files/posix-fs.h"
#include "files/zip-archive.h"

namespace {

const size_t kSize = 16 << 20;

// Text-like data (words drawn at random from a small vocabulary), zipped and ARJed once, removed at exit.
class Fixture {
public:
	Fixture() : _dir("archive_bench") {
		static const char *const kWords[] = {"the",     "castle", "door",   "opens", "slowly", "and",
		                                     "a",       "knight", "enters", "with",  "his",    "lantern",
		                                     "burning", "low",    "into",   "dark"};
		std::mt19937 rng(5);
		_data.reserve(kSize);
		while (_data.size() < kSize) {
			_data += kWords[rng() % 16];
			_data += (rng() % 11) ? ' ' : '\n';
		}
		_data.resize(kSize);
		if (!BenchSupport::writeFile(_dir.path("data.bin"), _data.data(), kSize))
			abort();
		const std::string cd = "cd '" + root() + "' && ";
		if (system(
		        (cd + "zip -q data.zip data.bin && arj a -m1 -y -i data.arj data.bin > /dev/null").c_str()) !=
		    0)
			abort();
		std::filesystem::create_directory(_dir.path("out"));

		Common::SearchManager::instance().add(
		    "bench",
		    new Common::FSDirectory(Common::FSNode(new POSIXFilesystemNode(root().c_str())), 1, false));
	}

	const std::string &root() const { return _dir.root(); }
	const std::string &data() const { return _data; }

private:
	BenchSupport::TempDir _dir;
	std::string _data;
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

// Reads the whole stream, which is deleted; false unless it holds the fixture's bytes (plus the given
// number of trailing bytes).
bool matches(Common::SeekableReadStream *s, size_t extra) {
	if (!s)
		return false;
	const std::string &data = fixture().data();
	static std::string got;
	got.resize((size_t)s->size());
	const uint32 n = s->read(&got[0], (uint32)got.size());
	delete s;
	return n == data.size() + extra && got.compare(0, data.size(), data) == 0;
}

void BM_ZipMember_Ours(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		Common::ZipArchive *zip =
		    Common::makeZipArchive(Common::FSNode(new POSIXFilesystemNode((f.root() + "/data.zip").c_str())));
		// A ZIP member comes with one zero byte after its data.
		const bool ok = zip && matches(zip->createReadStreamForMember("data.bin"), 1);
		delete zip;
		if (!ok) {
			state.SkipWithError("the ZIP member did not read back");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

void BM_ZipMember_Ref(benchmark::State &state) {
	const std::string cmd = "unzip -p '" + fixture().root() + "/data.zip' data.bin";
	for (auto _ : state) {
		if (BenchSupport::spinRun(cmd) != (ssize_t)kSize) {
			state.SkipWithError("unzip -p gave the wrong size");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

void BM_ArjMember_Ours(benchmark::State &state) {
	fixture();
	for (auto _ : state) {
		Common::ArjArchive *arj = Common::makeArjArchive("data.arj");
		const bool ok = matches(arj->createReadStreamForMember("data.bin"), 0);
		delete arj;
		if (!ok) {
			state.SkipWithError("the ARJ member did not read back");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

void BM_ArjMember_Ref(benchmark::State &state) {
	const std::string root = fixture().root();
	const std::string cmd =
	    "cd '" + root + "/out' && arj e -y -i ../data.arj > /dev/null && wc -c < data.bin";
	for (auto _ : state) {
		if (BenchSupport::spinRun(cmd) <= 0) {
			state.SkipWithError("arj e failed");
			return;
		}
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
}

} // namespace

BENCHMARK(BM_ZipMember_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipMember_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArjMember_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArjMember_Ref)->Unit(benchmark::kMillisecond);
