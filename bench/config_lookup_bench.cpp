// ConfigManager::get of a key that the transient, the active game, the application or only the
// defaults domain holds, against the same walk over std::unordered_map<std::string, std::string>
// domains (one to four look-ups until the first that holds the key). Our domains hash and compare
// ignoring case; the reference's do not.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "files/config-manager.h"

namespace {

typedef std::unordered_map<std::string, std::string> StdDomain;

struct Setup {
	// The reference domains in look-up order: transient, game, application, defaults.
	StdDomain ref[4];
	// Per domain, the keys only that domain holds.
	std::vector<Common::String> keys[4];
	std::vector<std::string> stdKeys[4];
};

const char *const kPrefixes[4] = {"cmd_", "game_", "app_", "def_"};
const int kKeyCounts[4] = {5, 20, 30, 40};

const Setup &setup() {
	static Setup s;
	static bool done = false;
	if (done)
		return s;
	done = true;

	Common::ConfigManager &config = Common::ConfigManager::instance();
	config.addGameDomain("monkey");
	config.setActiveDomain("monkey");
	for (int d = 0; d < 4; ++d) {
		for (int i = 0; i < kKeyCounts[d]; ++i) {
			const std::string key = std::string(kPrefixes[d]) + "setting_" + std::to_string(i);
			const std::string value = "value " + std::to_string(i * 37);
			const Common::String k(key.c_str()), v(value.c_str());
			switch (d) {
				case 0:
					config.set(k, v, Common::ConfigManager::kTransientDomain);
					break;
				case 1:
					config.set(k, v, "monkey");
					break;
				case 2:
					config.set(k, v, Common::ConfigManager::kApplicationDomain);
					break;
				default:
					config.registerDefault(k, v);
					break;
			}
			s.ref[d][key] = value;
			s.keys[d].push_back(k);
			s.stdKeys[d].push_back(key);
		}
	}
	return s;
}

void ours(benchmark::State &state, int domain) {
	const Setup &s = setup();
	const Common::ConfigManager &config = Common::ConfigManager::instance();
	const std::vector<Common::String> &keys = s.keys[domain];
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(config.get(keys[i]).c_str());
		if (++i == keys.size())
			i = 0;
	}
}

const std::string &refGet(const Setup &s, const std::string &key) {
	static const std::string empty;
	for (int d = 0; d < 4; ++d) {
		StdDomain::const_iterator it = s.ref[d].find(key);
		if (it != s.ref[d].end())
			return it->second;
	}
	return empty;
}

void ref(benchmark::State &state, int domain) {
	const Setup &s = setup();
	const std::vector<std::string> &keys = s.stdKeys[domain];
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(refGet(s, keys[i]).c_str());
		if (++i == keys.size())
			i = 0;
	}
}

void BM_GetTransient_Ours(benchmark::State &state) {
	ours(state, 0);
}
void BM_GetTransient_Ref(benchmark::State &state) {
	ref(state, 0);
}
void BM_GetGame_Ours(benchmark::State &state) {
	ours(state, 1);
}
void BM_GetGame_Ref(benchmark::State &state) {
	ref(state, 1);
}
void BM_GetApplication_Ours(benchmark::State &state) {
	ours(state, 2);
}
void BM_GetApplication_Ref(benchmark::State &state) {
	ref(state, 2);
}
void BM_GetDefault_Ours(benchmark::State &state) {
	ours(state, 3);
}
void BM_GetDefault_Ref(benchmark::State &state) {
	ref(state, 3);
}

} // namespace

BENCHMARK(BM_GetTransient_Ours);
BENCHMARK(BM_GetTransient_Ref);
BENCHMARK(BM_GetGame_Ours);
BENCHMARK(BM_GetGame_Ref);
BENCHMARK(BM_GetApplication_Ours);
BENCHMARK(BM_GetApplication_Ref);
BENCHMARK(BM_GetDefault_Ours);
BENCHMARK(BM_GetDefault_Ref);
