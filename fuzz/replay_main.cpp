// Standalone driver for a fuzz target: feeds every file of the given corpus directories (or the given
// files) to LLVMFuzzerTestOneInput once, so the seed corpus is replayed without libFuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool readFile(const std::string &path, std::vector<uint8_t> &out) {
	FILE *f = std::fopen(path.c_str(), "rb");
	if (!f)
		return false;
	out.clear();
	uint8_t buffer[65536];
	size_t got;
	while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
		out.insert(out.end(), buffer, buffer + got);
	std::fclose(f);
	return true;
}

void collect(const std::string &path, std::vector<std::string> &files) {
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		return;
	if (!S_ISDIR(st.st_mode)) {
		files.push_back(path);
		return;
	}
	DIR *dir = opendir(path.c_str());
	if (!dir)
		return;
	while (dirent *entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		collect(path + "/" + name, files);
	}
	closedir(dir);
}

} // namespace

int main(int argc, char **argv) {
	std::vector<std::string> files;
	for (int i = 1; i < argc; ++i)
		collect(argv[i], files);
	if (files.empty()) {
		std::fprintf(stderr, "no corpus files given\n");
		return 1;
	}
	std::vector<uint8_t> data;
	for (const std::string &file : files) {
		if (!readFile(file, data)) {
			std::fprintf(stderr, "cannot read %s\n", file.c_str());
			return 1;
		}
		LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
	}
	// Also the empty input, which every target must survive.
	LLVMFuzzerTestOneInput(nullptr, 0);
	std::printf("replayed %zu inputs\n", files.size() + 1);
	return 0;
}
