// ConfigManager::flushToDisk of a configuration with many game domains (as a file of that many
// headers reads in), against writing the same text with std::ofstream. Both write to a folder in memory
// (/dev/shm where there is one) so that the disk does not hide the work. The write must grow linearly
// with the number of domains: the complexity line fitted over the sizes shows it, and the ratio to the
// reference stays flat.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/memstream.h"
#include "files/config-manager.h"
#include "files/posix-fs-factory.h"
// The test system hands out the file-system factory through which the manager names its file.
#include "test/support/test_system.cpp"

namespace {

// A folder for the written files, removed at the end.
class Folder {
public:
	Folder() {
		std::string tmpl =
		    std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/tavrion-config-write-XXXXXX";
		if (!mkdtemp(&tmpl[0])) {
			fprintf(stderr, "config_write_bench: cannot make a temporary directory\n");
			exit(1);
		}
		_root = tmpl;
	}
	~Folder() {
		std::error_code ec;
		std::filesystem::remove_all(_root, ec);
	}
	std::string path(const char *name) const { return _root + "/" + name; }

private:
	std::string _root;
};

const Folder &folder() {
	static Folder f;
	return f;
}

// The configuration file of that many game domains with a few keys each, behind an application domain.
std::string configText(int domains) {
	std::string text = "# written by hand\n[tavrion]\ngfx_mode=2x\nmusic_volume=192\n\n";
	for (int i = 0; i < domains; ++i) {
		const std::string n = std::to_string(i);
		text += "[game" + n + "]\ngameid=game" + n + "\ndescription=Game number " + n + "\npath=/games/" + n +
		        "\n\n";
	}
	return text;
}

// Makes the manager hold that file, to be written to the file at path; returns what it writes.
std::string loadManager(int domains, const std::string &path) {
	static POSIXFilesystemFactory factory;
	static TestSystem system;
	if (g_system != &system) {
		system.setFilesystemFactory(&factory);
		system.install();
	}
	Common::ConfigManager::destroy();
	Common::ConfigManager &config = Common::ConfigManager::instance();
	remove(path.c_str());
	// Without its "Creating configuration file" lines among the figures.
	fflush(stdout);
	const int savedOut = dup(1), savedErr = dup(2);
	const int null = open("/dev/null", O_WRONLY);
	dup2(null, 1);
	dup2(null, 2);
	config.loadConfigFile(path.c_str());
	fflush(stdout);
	dup2(savedOut, 1);
	dup2(savedErr, 2);
	close(savedOut);
	close(savedErr);
	close(null);
	const std::string text = configText(domains);
	Common::MemoryReadStream stream((const byte *)text.data(), (uint32)text.size());
	config.loadFromStream(stream);
	config.flushToDisk();
	std::ifstream in(path, std::ios::binary);
	std::stringstream written;
	written << in.rdbuf();
	return written.str();
}

void BM_ConfigWrite_Ours(benchmark::State &state) {
	const std::string path = folder().path("ours.rc");
	const std::string written = loadManager((int)state.range(0), path);
	Common::ConfigManager &config = Common::ConfigManager::instance();
	for (auto _ : state)
		config.flushToDisk();
	state.SetComplexityN(state.range(0));
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)written.size());
}

void BM_ConfigWrite_Ref(benchmark::State &state) {
	const std::string text = loadManager((int)state.range(0), folder().path("ours.rc"));
	const std::string path = folder().path("ref.rc");
	for (auto _ : state) {
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(text.data(), (std::streamsize)text.size());
	}
	state.SetComplexityN(state.range(0));
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

} // namespace

BENCHMARK(BM_ConfigWrite_Ours)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Complexity(benchmark::oN);
BENCHMARK(BM_ConfigWrite_Ref)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Complexity(benchmark::oN);
