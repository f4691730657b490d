// Extracting a 16 MiB member from an archive: our ZIP reader against `unzip -p`, and our ARJ reader
// (method 1) against `arj e`, both tools run on the same archive files through popen.
#include <benchmark/benchmark.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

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
	Fixture() {
		char tmpl[] = "/tmp/tavrion-arcbench-XXXXXX";
		if (!mkdtemp(tmpl))
			abort();
		_root = tmpl;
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
		FILE *f = fopen((_root + "/data.bin").c_str(), "wb");
		if (!f || fwrite(_data.data(), 1, kSize, f) != kSize)
			abort();
		fclose(f);
		const std::string cd = "cd '" + _root + "' && ";
		if (system(
		        (cd + "zip -q data.zip data.bin && arj a -m1 -y -i data.arj data.bin > /dev/null").c_str()) !=
		    0)
			abort();
		std::filesystem::create_directory(_root + "/out");

		Common::SearchManager::instance().add(
		    "bench",
		    new Common::FSDirectory(Common::FSNode(new POSIXFilesystemNode(_root.c_str())), 1, false));
	}
	~Fixture() {
		std::error_code ec;
		std::filesystem::remove_all(_root, ec);
	}

	const std::string &root() const { return _root; }
	const std::string &data() const { return _data; }

private:
	std::string _root;
	std::string _data;
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

// Runs the command and returns how many bytes it printed. The ratio table compares CPU times and the
// tool works in a child process, so the wait spins on a non-blocking pipe: this process's CPU time then
// equals the wall time of the tool's run.
size_t spinRun(const std::string &cmd) {
	FILE *p = popen(cmd.c_str(), "r");
	if (!p)
		return 0;
	const int fd = fileno(p);
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
	size_t total = 0;
	static char buf[1 << 16];
	for (;;) {
		const ssize_t n = read(fd, buf, sizeof(buf));
		if (n > 0)
			total += (size_t)n;
		else if (n == 0 || errno != EAGAIN)
			break;
	}
	pclose(p);
	return total;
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
		if (spinRun(cmd) != kSize) {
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
		if (spinRun(cmd) == 0) {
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
