// Common::HashMap against std::unordered_map: look-ups that hit and miss, insertion and erasure, with
// short text keys (as in configuration domains) and with integer keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/hashmap.h"

namespace {

// Compares two hash maps on the same keys, at three sizes. The key builders make a set of stored
// keys and a set of absent ones for each size and keep them in a static cache, so generation
// happens once and before the timed loop. The templates then run identical code over either map
// type, and the small benchmark functions only choose the map, the keys to store and the keys to
// probe. Text keys exist in two parallel forms, one for each map's own string type.
struct TextKeys {
	std::vector<Common::String> hits, misses;
	std::vector<std::string> stdHits, stdMisses;
};

// Short identifiers of 3 to 12 lower-case letters, digits and underscores, like configuration keys; the
// missing keys are other identifiers of the same kind.
const TextKeys &textKeys(size_t n) {
	// References to unordered_map elements survive rehashing, so a returned set stays valid when
	// another size is added later.
	static std::unordered_map<size_t, TextKeys> cache;
	TextKeys &keys = cache[n];
	if (keys.hits.empty()) {
		static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
		// Every size starts again from the same seed, so a smaller set is the beginning of a
		// larger one: the 16 hits are also the first 16 of the 256.
		std::mt19937 rng(7);
		// Shared by hits and misses, so no key repeats and no missing key can equal a stored one.
		std::unordered_set<std::string> used;
		auto make = [&]() {
			std::string key;
			do {
				key.clear();
				// rng() % 10 gives 0 to 9, hence lengths of 3 to 12.
				const size_t len = 3 + rng() % 10;
				// The first character comes from the 26 letters only; later ones come from all 37
				// characters, the - 1 leaving out the terminating zero.
				for (size_t i = 0; i < len; ++i)
					key += kLetters[rng() % (i == 0 ? 26 : sizeof(kLetters) - 1)];
			} while (!used.insert(key).second);
			return key;
		};
		for (size_t i = 0; i < n; ++i) {
			keys.stdHits.push_back(make());
			keys.hits.push_back(keys.stdHits.back().c_str());
			keys.stdMisses.push_back(make());
			keys.misses.push_back(keys.stdMisses.back().c_str());
		}
	}
	return keys;
}

struct IntKeys {
	std::vector<int> hits, misses;
};

const IntKeys &intKeys(size_t n) {
	static std::unordered_map<size_t, IntKeys> cache;
	IntKeys &keys = cache[n];
	if (keys.hits.empty()) {
		std::mt19937 rng(11);
		for (size_t i = 0; i < n; ++i) {
			// Clearing or setting the lowest bit keeps the two sets apart without a look-up: a
			// draw of 7 is stored as 6, while a draw of 6 becomes the miss 7. Unlike the text
			// keys, repeated draws are not filtered out, so a map may hold slightly fewer than n
			// entries.
			keys.hits.push_back((int)(rng() & ~1u)); // even keys hit, odd keys miss
			keys.misses.push_back((int)(rng() | 1u));
		}
	}
	return keys;
}

typedef Common::HashMap<Common::String, int> TextMap;
typedef std::unordered_map<std::string, int> StdTextMap;
typedef Common::HashMap<int, int> IntMap;
typedef std::unordered_map<int, int> StdIntMap;

// Stores each key's position as its value. The map is not cleared first, and a repeated key keeps
// its last position.
template <class Map, class Key> void fill(Map &map, const std::vector<Key> &keys) {
	int v = 0;
	for (const Key &k : keys)
		map[k] = v++;
}

// Look-ups -------------------------------------------------------------------------------------------

template <class Map, class Key>
void findAll(benchmark::State &state, const std::vector<Key> &stored, const std::vector<Key> &probed) {
	Map map;
	fill(map, stored);
	// Through the const reference both maps use their const find and end, so the probe cannot
	// modify the map.
	const Map &cmap = map;
	for (auto _ : state) {
		int found = 0;
		// Adds 1 for each key found: probing the stored keys gives probed.size(), probing the
		// missing ones 0. Handing the sum to DoNotOptimize keeps the look-ups from being removed.
		for (const Key &k : probed)
			found += cmap.find(k) != cmap.end();
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * probed.size());
}

void BM_FindTextHit_Ours(benchmark::State &state) {
	const TextKeys &k = textKeys(state.range(0));
	findAll<TextMap>(state, k.hits, k.hits);
}
void BM_FindTextHit_Ref(benchmark::State &state) {
	const TextKeys &k = textKeys(state.range(0));
	findAll<StdTextMap>(state, k.stdHits, k.stdHits);
}
void BM_FindTextMiss_Ours(benchmark::State &state) {
	const TextKeys &k = textKeys(state.range(0));
	findAll<TextMap>(state, k.hits, k.misses);
}
void BM_FindTextMiss_Ref(benchmark::State &state) {
	const TextKeys &k = textKeys(state.range(0));
	findAll<StdTextMap>(state, k.stdHits, k.stdMisses);
}
void BM_FindIntHit_Ours(benchmark::State &state) {
	const IntKeys &k = intKeys(state.range(0));
	findAll<IntMap>(state, k.hits, k.hits);
}
void BM_FindIntHit_Ref(benchmark::State &state) {
	const IntKeys &k = intKeys(state.range(0));
	findAll<StdIntMap>(state, k.hits, k.hits);
}
void BM_FindIntMiss_Ours(benchmark::State &state) {
	const IntKeys &k = intKeys(state.range(0));
	findAll<IntMap>(state, k.hits, k.misses);
}
void BM_FindIntMiss_Ref(benchmark::State &state) {
	const IntKeys &k = intKeys(state.range(0));
	findAll<StdIntMap>(state, k.hits, k.misses);
}

// Insertion into a new map, and insertion followed by erasure of every key --------------------------

template <class Map, class Key> void insertAll(benchmark::State &state, const std::vector<Key> &keys) {
	// The map is created and destroyed inside the timed loop, so growing from empty and freeing
	// the entries are both part of the cost.
	for (auto _ : state) {
		Map map;
		fill(map, keys);
		benchmark::DoNotOptimize(map.size());
	}
	state.SetItemsProcessed(state.iterations() * keys.size());
}

// Here the map outlives the passes, so any storage it keeps after erasure is reused by the next
// fill. Each pass erases all it inserted, so the next one starts with no entries. One item in the
// result is an insertion together with its erasure.
template <class Map, class Key> void insertEraseAll(benchmark::State &state, const std::vector<Key> &keys) {
	Map map;
	for (auto _ : state) {
		fill(map, keys);
		for (const Key &k : keys)
			map.erase(k);
		benchmark::DoNotOptimize(map.size());
	}
	state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_InsertText_Ours(benchmark::State &state) {
	insertAll<TextMap>(state, textKeys(state.range(0)).hits);
}
void BM_InsertText_Ref(benchmark::State &state) {
	insertAll<StdTextMap>(state, textKeys(state.range(0)).stdHits);
}
void BM_InsertEraseText_Ours(benchmark::State &state) {
	insertEraseAll<TextMap>(state, textKeys(state.range(0)).hits);
}
void BM_InsertEraseText_Ref(benchmark::State &state) {
	insertEraseAll<StdTextMap>(state, textKeys(state.range(0)).stdHits);
}
void BM_InsertInt_Ours(benchmark::State &state) {
	insertAll<IntMap>(state, intKeys(state.range(0)).hits);
}
void BM_InsertInt_Ref(benchmark::State &state) {
	insertAll<StdIntMap>(state, intKeys(state.range(0)).hits);
}
void BM_InsertEraseInt_Ours(benchmark::State &state) {
	insertEraseAll<IntMap>(state, intKeys(state.range(0)).hits);
}
void BM_InsertEraseInt_Ref(benchmark::State &state) {
	insertEraseAll<StdIntMap>(state, intKeys(state.range(0)).hits);
}

} // namespace

// Begins with a bare Arg call because each use supplies the arrow in front of it. Each value
// reaches the benchmark as state.range(0), the number of keys.
#define MAP_SIZES Arg(16)->Arg(256)->Arg(4096)
BENCHMARK(BM_FindTextHit_Ours)->MAP_SIZES;
BENCHMARK(BM_FindTextHit_Ref)->MAP_SIZES;
BENCHMARK(BM_FindTextMiss_Ours)->MAP_SIZES;
BENCHMARK(BM_FindTextMiss_Ref)->MAP_SIZES;
BENCHMARK(BM_FindIntHit_Ours)->MAP_SIZES;
BENCHMARK(BM_FindIntHit_Ref)->MAP_SIZES;
BENCHMARK(BM_FindIntMiss_Ours)->MAP_SIZES;
BENCHMARK(BM_FindIntMiss_Ref)->MAP_SIZES;
BENCHMARK(BM_InsertText_Ours)->MAP_SIZES;
BENCHMARK(BM_InsertText_Ref)->MAP_SIZES;
BENCHMARK(BM_InsertEraseText_Ours)->MAP_SIZES;
BENCHMARK(BM_InsertEraseText_Ref)->MAP_SIZES;
BENCHMARK(BM_InsertInt_Ours)->MAP_SIZES;
BENCHMARK(BM_InsertInt_Ref)->MAP_SIZES;
BENCHMARK(BM_InsertEraseInt_Ours)->MAP_SIZES;
BENCHMARK(BM_InsertEraseInt_Ref)->MAP_SIZES;
