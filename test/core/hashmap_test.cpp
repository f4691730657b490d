#include "core/hashmap.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <stdint.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Common::HashMap;
using Common::String;

// ---------------------------------------------------------------------------------------------------
// An independent model of the table: where every key sits, given the documented hashes, probe sequence,
// growth and erase rules. The map's iteration order must equal the model's slot order.

uint32_t textHash(const std::string &s, bool fold) {
	auto at = [&](size_t i) { return (uint32_t)(uint8_t)(fold ? tolower((uint8_t)s[i]) : s[i]); };
	uint32_t h = s.empty() ? 0 : at(0) << 7;
	for (size_t i = 0; i < s.size(); ++i)
		h = (h * 1000003u) ^ at(i);
	return h ^ (uint32_t)s.size();
}

// The slots visited for a hash in a table of mask + 1 slots, first n of them.
std::vector<uint32_t> probeWalk(uint32_t hash, uint32_t mask, size_t n) {
	std::vector<uint32_t> walk;
	uint32_t slot = hash & mask;
	uint32_t perturb = hash;
	while (walk.size() < n) {
		walk.push_back(slot);
		slot = (5 * slot + perturb + 1) & mask;
		perturb >>= 5;
	}
	return walk;
}

template <class K> class TableModel {
public:
	typedef uint32_t (*HashFn)(const K &);
	typedef bool (*EqualFn)(const K &, const K &);

	TableModel(HashFn hash, EqualFn equal) : _hash(hash), _equal(equal) { reset(16); }

	size_t capacity() const { return _slots.size(); }
	size_t deletedCount() const { return _deleted; }

	void insert(const K &key) {
		const uint32_t mask = (uint32_t)_slots.size() - 1;
		long firstDeleted = -1;
		uint32_t slot = 0;
		// A walk revisits slots, so it may be longer than the table; it always meets a null slot.
		for (uint32_t s : probeWalk(_hash(key), mask, 4 * _slots.size() + 16)) {
			slot = s;
			if (_slots[s].state == kNull)
				break;
			if (_slots[s].state == kDeleted) {
				if (firstDeleted < 0)
					firstDeleted = s;
			} else if (_equal(_slots[s].key, key)) {
				return;
			}
		}
		if (firstDeleted >= 0) {
			slot = (uint32_t)firstDeleted;
			--_deleted;
		}
		_slots[slot] = Slot{kUsed, key};
		++_used;
		if ((_used + _deleted) * 3 > _slots.size() * 2)
			rebuild(_slots.size() < 500 ? _slots.size() * 4 : _slots.size() * 2);
	}

	void erase(const K &key) {
		long s = find(key);
		if (s < 0)
			return;
		_slots[s].state = kDeleted;
		--_used;
		++_deleted;
	}

	void clear(bool shrink) { reset(shrink ? 16 : _slots.size()); }

	std::vector<K> order() const {
		std::vector<K> keys;
		for (const Slot &s : _slots) {
			if (s.state == kUsed)
				keys.push_back(s.key);
		}
		return keys;
	}

private:
	enum State { kNull, kDeleted, kUsed };
	struct Slot {
		State state;
		K key;
	};

	long find(const K &key) const {
		for (uint32_t s : probeWalk(_hash(key), (uint32_t)_slots.size() - 1, 4 * _slots.size() + 16)) {
			if (_slots[s].state == kNull)
				return -1;
			if (_slots[s].state == kUsed && _equal(_slots[s].key, key))
				return s;
		}
		return -1;
	}

	void reset(size_t capacity) {
		_slots.assign(capacity, Slot{kNull, K()});
		_used = _deleted = 0;
	}

	void rebuild(size_t capacity) {
		std::vector<Slot> old;
		old.swap(_slots);
		reset(capacity);
		for (const Slot &o : old) {
			if (o.state != kUsed)
				continue;
			for (uint32_t s : probeWalk(_hash(o.key), (uint32_t)capacity - 1, 4 * capacity + 16)) {
				if (_slots[s].state == kNull) {
					_slots[s] = o;
					++_used;
					break;
				}
			}
		}
	}

	HashFn _hash;
	EqualFn _equal;
	std::vector<Slot> _slots;
	size_t _used = 0, _deleted = 0;
};

uint32_t intHash(const int &k) {
	return (uint32_t)k;
}
bool intEqual(const int &a, const int &b) {
	return a == b;
}
uint32_t exactHash(const std::string &k) {
	return textHash(k, false);
}
bool exactEqual(const std::string &a, const std::string &b) {
	return a == b;
}
uint32_t foldedHash(const std::string &k) {
	return textHash(k, true);
}
bool foldedEqual(const std::string &a, const std::string &b) {
	return strcasecmp(a.c_str(), b.c_str()) == 0;
}

typedef HashMap<int, int> IntMap;

template <class Map> std::vector<int> intOrder(const Map &map) {
	std::vector<int> keys;
	for (typename Map::const_iterator it = map.begin(); it != map.end(); ++it)
		keys.push_back(it->_key);
	return keys;
}

template <class Map> std::vector<std::string> textOrder(const Map &map) {
	std::vector<std::string> keys;
	for (typename Map::const_iterator it = map.begin(); it != map.end(); ++it)
		keys.push_back(it->_key.c_str());
	return keys;
}

IntMap mapOf(std::initializer_list<int> keys) {
	IntMap map;
	for (int k : keys)
		map[k] = k * 10;
	return map;
}

std::vector<int> range(int first, int last) {
	std::vector<int> v;
	for (int i = first; i <= last; ++i)
		v.push_back(i);
	return v;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int> &b) {
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// ---------------------------------------------------------------------------------------------------

TEST(HashMapFunctions, HashesAndEqualities) {
	EXPECT_EQ(0u, Common::Hash<String>()(String()));
	EXPECT_EQ(0xA093D0A3u, Common::Hash<String>()(String("abc")));
	EXPECT_NE(0xA093D0A3u, Common::Hash<String>()(String("ABC")));
	EXPECT_EQ(0xA093D0A3u, Common::IgnoreCase_Hash()(String("ABC")));
	EXPECT_EQ(0xA093D0A3u, Common::IgnoreCase_Hash()(String("aBc")));
	EXPECT_EQ(999u, Common::Hash<int>()(999));
	EXPECT_EQ(0xFFFFFFFFu, Common::Hash<int>()(-1));
	EXPECT_EQ(7u, Common::Hash<unsigned short>()(7));

	EXPECT_TRUE(Common::EqualTo<String>()(String("Key"), String("Key")));
	EXPECT_FALSE(Common::EqualTo<String>()(String("Key"), String("KEY")));
	EXPECT_TRUE(Common::IgnoreCase_EqualTo()(String("Key"), String("KEY")));
	EXPECT_FALSE(Common::IgnoreCase_EqualTo()(String("Key"), String("Keys")));
	EXPECT_TRUE(Common::EqualTo<int>()(3, 3));
	EXPECT_FALSE(Common::EqualTo<int>()(3, -3));

	// The maps hash as the string functions do, and the model's hash is the documented one.
	std::vector<std::string> texts = {"", "a", "music_volume", "Path", "x y z", "\xe9t\xe9", "\xff\x80Z"};
	std::mt19937 rng(3);
	for (int i = 0; i < 200; ++i) {
		std::string t;
		for (size_t n = rng() % 30; n > 0; --n)
			t += (char)(1 + rng() % 255);
		texts.push_back(t);
	}
	texts.push_back(std::string("a\0b", 3));
	for (const std::string &t : texts) {
		const String s(t.data(), (uint32)t.size());
		EXPECT_EQ(Common::hashit(s.c_str()), Common::Hash<String>()(s)) << t;
		EXPECT_EQ(Common::hashit_lower(s.c_str()), Common::IgnoreCase_Hash()(s)) << t;
		EXPECT_EQ(textHash(s.c_str(), false), Common::Hash<String>()(s)) << t;
		EXPECT_EQ(textHash(s.c_str(), true), Common::IgnoreCase_Hash()(s)) << t;
	}
}

TEST(HashMapFunctions, EqualitiesAgreeWithTheStringComparisons) {
	// Texts of every length up to 20, changed at the front, the middle or the end, in another case, or
	// with a NUL inside (which ends the text for the comparisons).
	std::vector<String> texts;
	const std::string base = "abcdefghijklmnopqrst";
	for (size_t len = 0; len <= base.size(); ++len) {
		std::string t = base.substr(0, len);
		texts.push_back(String(t.c_str(), (uint32)t.size()));
		for (size_t at : {(size_t)0, len / 2, len - 1}) {
			if (len == 0)
				break;
			std::string changed = t;
			changed[at] = 'z';
			texts.push_back(String(changed.c_str(), (uint32)len));
			changed[at] = (char)toupper((unsigned char)t[at]);
			texts.push_back(String(changed.c_str(), (uint32)len));
			changed[at] = '\0';
			texts.push_back(String(changed.c_str(), (uint32)len));
		}
	}
	int equalPairs = 0;
	for (const String &x : texts) {
		for (const String &y : texts) {
			const std::string pair = std::string(x.c_str()) + " / " + y.c_str();
			ASSERT_EQ(x == y, Common::EqualTo<String>()(x, y)) << pair;
			ASSERT_EQ(x.equalsIgnoreCase(y), Common::IgnoreCase_EqualTo()(x, y)) << pair;
			equalPairs += x == y;
		}
	}
	EXPECT_GT(equalPairs, (int)texts.size()); // texts that differ only behind a NUL are equal
}

TEST(HashMapModel, ProbeWalkIsTheDocumentedOne) {
	EXPECT_EQ(std::vector<uint32_t>({7, 11, 7, 4, 5, 10, 3, 0, 1, 6}), probeWalk(999, 15, 10));
	EXPECT_EQ(std::vector<uint32_t>({39, 43, 55, 20, 37, 58, 35, 48}), probeWalk(999, 63, 8));
}

TEST(HashMap, NewMapIsEmpty) {
	IntMap map;
	const IntMap &cmap = map;
	EXPECT_EQ(0u, map.size());
	EXPECT_TRUE(map.empty());
	EXPECT_TRUE(map.begin() == map.end());
	EXPECT_TRUE(cmap.begin() == cmap.end());
	EXPECT_TRUE(map.find(0) == map.end());
	EXPECT_FALSE(map.contains(0));
}

TEST(HashMap, CollidingKeysFollowTheProbeSequence) {
	struct Case {
		std::vector<int> inserted;
		std::vector<int> order;
	} const cases[] = {
	    // 17 starts at the taken slot 1 and goes to 7; 33 walks 1, 7 and lands in 5.
	    {{1, 17, 33}, {1, 33, 17}},
	    // 999 walks 7, 11, 7, 4 and lands in 5.
	    {{7, 11, 4, 999}, {4, 999, 7, 11}},
	    // In 64 slots (11 keys) 999 walks 39, 43, 55, 20 and lands in 37.
	    {{0, 1, 2, 3, 4, 5, 6, 39, 43, 55, 20, 999}, {0, 1, 2, 3, 4, 5, 6, 20, 999, 39, 43, 55}},
	    // Negative keys hash to large unsigned values.
	    {{-1, 15, -17}, {-17, 15, -1}},
	};
	for (const Case &c : cases) {
		IntMap map;
		for (int k : c.inserted)
			map[k] = k;
		EXPECT_EQ(c.order, intOrder(map));
		EXPECT_EQ(c.inserted.size(), map.size());
	}
}

TEST(HashMap, TableGrowsAtTheDocumentedInsertions) {
	// Keys 16..25 fill slots 0..9 of 16; key 5 then goes to slot 15 (walk 5, 15). The eleventh key
	// rebuilds the table with 64 slots, where every key sits in its own slot.
	IntMap map = mapOf({16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
	EXPECT_EQ(range(16, 25), intOrder(map));
	map[5] = 0;
	EXPECT_EQ(concat({5}, range(16, 25)), intOrder(map));

	// Later growth points, checked against the model with keys spread over the whole hash range.
	TableModel<int> model(intHash, intEqual);
	IntMap big;
	std::mt19937 rng(12345);
	const struct {
		size_t insertion, before, after;
	} points[] = {{11, 16, 64}, {43, 64, 256}, {171, 256, 1024}, {683, 1024, 2048}, {1366, 2048, 4096}};
	size_t next = 0;
	for (size_t n = 1; n <= 1366; ++n) {
		int key;
		do {
			key = (int)rng();
		} while (big.contains(key));
		const size_t before = model.capacity();
		model.insert(key);
		big[key] = (int)n;
		if (next < ARRAYSIZE(points) && points[next].insertion == n) {
			EXPECT_EQ(points[next].before, before) << n;
			EXPECT_EQ(points[next].after, model.capacity()) << n;
			++next;
		} else {
			EXPECT_EQ(before, model.capacity()) << n;
		}
		if (n % 97 == 0 || model.capacity() != before) {
			ASSERT_EQ(model.order(), intOrder(big)) << "after insertion " << n;
		}
	}
	EXPECT_EQ(model.order(), intOrder(big));
	EXPECT_EQ(1366u, big.size());
}

TEST(HashMap, EraseLeavesAMarkerAndMovesNothing) {
	IntMap map = mapOf({1, 17, 33, 2, 40});
	const std::vector<int> before = intOrder(map);
	map.erase(17);
	EXPECT_FALSE(map.contains(17));
	EXPECT_EQ(4u, map.size());
	EXPECT_EQ(std::vector<int>({1, 2, 33, 40}), intOrder(map));
	// 33 is still found past the marker of 17 on its walk.
	EXPECT_TRUE(map.contains(33));
	EXPECT_EQ(330, map[33]);

	map.erase(99);
	map.erase(17);
	EXPECT_EQ(4u, map.size());

	// Inserted again, 17 takes back its slot.
	map[17] = 1;
	EXPECT_EQ(before, intOrder(map));
}

TEST(HashMap, InsertionReusesTheFirstMarkerOnItsWalk) {
	// 4 walks 4 (the marker of 20), 9, 14: it goes into the marker and the table does not grow.
	IntMap map = mapOf({16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
	map.erase(20);
	map[4] = 4;
	EXPECT_EQ(std::vector<int>({16, 17, 18, 19, 4, 21, 22, 23, 24, 25}), intOrder(map));
	map[20] = 20; // the eleventh live key grows the table
	EXPECT_EQ(concat({4}, range(16, 25)), intOrder(map));
}

TEST(HashMap, MarkersCountTowardGrowth) {
	// 9 entries and 1 marker; key 5 (walk 5, 15) does not pass the marker: 10 + 1 slots used -> 64 slots.
	IntMap map = mapOf({16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
	map.erase(25);
	map[5] = 5;
	EXPECT_EQ(concat({5}, range(16, 24)), intOrder(map));
	EXPECT_FALSE(map.contains(25));
}

TEST(HashMap, MissingKeyOnlyInsertedByWritingLookups) {
	IntMap ints = mapOf({1});
	const IntMap &cints = ints;
	EXPECT_EQ(0, cints[5]);
	EXPECT_EQ(0, cints.getVal(5));
	const int fallback = 42;
	EXPECT_EQ(&fallback, &cints.getVal(5, fallback));
	EXPECT_EQ(10, cints.getVal(1, fallback));
	EXPECT_TRUE(cints.find(5) == cints.end());
	EXPECT_EQ(1u, ints.size());

	EXPECT_EQ(0, ints[5]); // the writing form inserts
	EXPECT_EQ(2u, ints.size());
	EXPECT_EQ(0, ints.getVal(6));
	EXPECT_EQ(3u, ints.size());
	ints.setVal(7, 70);
	EXPECT_EQ(70, cints[7]);
	ints.setVal(7, 71);
	EXPECT_EQ(71, cints[7]);
	EXPECT_EQ(4u, ints.size());

	HashMap<int, const char *> pointers;
	const HashMap<int, const char *> &cpointers = pointers;
	EXPECT_EQ(nullptr, cpointers[3]);
	EXPECT_EQ(0u, pointers.size());

	Common::StringMap strings;
	const Common::StringMap &cstrings = strings;
	EXPECT_TRUE(cstrings["nothing"].empty());
	EXPECT_EQ(0u, strings.size());
	EXPECT_TRUE(strings["nothing"].empty());
	EXPECT_EQ(1u, strings.size());
	EXPECT_TRUE(strings.contains("NOTHING"));
}

TEST(HashMap, NewValuesAreValueInitialisedInReusedNodes) {
	struct Plain {
		int a;
		double b;
		char c[8];
		void *p;
	};
	HashMap<int, Plain> map;
	for (int round = 0; round < 3; ++round) {
		for (int k = 0; k < 30; ++k) {
			Plain &v = map[k];
			EXPECT_EQ(0, v.a);
			EXPECT_EQ(0.0, v.b);
			EXPECT_EQ(0, v.c[7]);
			EXPECT_EQ(nullptr, v.p);
			v.a = -1;
			v.b = 2.5;
			memset(v.c, 'x', sizeof(v.c));
			v.p = &v;
		}
		// Reused nodes come back dirty from the pool; erase some, clear the rest.
		for (int k = 0; k < 30; k += 2)
			map.erase(k);
		map.clear();
	}
}

TEST(StringMap, KeysIgnoreCaseAndKeepTheirFirstCase) {
	Common::StringMap map;
	map["Path"] = "first";
	map.setVal("PATH", "second");
	EXPECT_EQ(1u, map.size());
	EXPECT_STREQ("Path", map.begin()->_key.c_str());
	EXPECT_STREQ("second", map.begin()->_value.c_str());
	EXPECT_TRUE(map.contains("path"));
	EXPECT_STREQ("second", map.getVal("pAtH").c_str());
	map.erase("PATH");
	EXPECT_TRUE(map.empty());

	// A case-sensitive map keeps them apart.
	HashMap<String, String> exact;
	exact["Path"] = "first";
	exact["PATH"] = "second";
	EXPECT_EQ(2u, exact.size());
	EXPECT_FALSE(exact.contains("path"));
}

TEST(StringMap, OrderMatchesTheModel) {
	const char *const keys[] = {
	    "path",       "gameid",       "description",    "music_volume", "sfx_volume",   "speech_volume",
	    "fullscreen", "gfx_mode",     "aspect_ratio",   "language",     "platform",     "savepath",
	    "extrapath",  "subtitles",    "talkspeed",      "versioninfo",  "confirm_exit", "lastselectedgame",
	    "GUI_theme",  "Music_Driver", "autosave_period"};
	TableModel<std::string> folded(foldedHash, foldedEqual);
	TableModel<std::string> exactModel(exactHash, exactEqual);
	Common::StringMap map;
	HashMap<String, int> exact;
	for (const char *k : keys) {
		folded.insert(k);
		exactModel.insert(k);
		map[k] = "x";
		exact[k] = 1;
		ASSERT_EQ(folded.order(), textOrder(map)) << k;
		ASSERT_EQ(exactModel.order(), textOrder(exact)) << k;
	}
	// Storing the same keys in other cases changes neither the keys nor the order.
	const std::vector<std::string> before = textOrder(map);
	for (const char *k : keys) {
		std::string upper = k;
		for (char &c : upper)
			c = (char)toupper((unsigned char)c);
		map[upper.c_str()] = "y";
	}
	EXPECT_EQ(before, textOrder(map));
	EXPECT_EQ(ARRAYSIZE(keys), (int)map.size());
}

TEST(HashMap, ClearKeepsOrShrinksTheTable) {
	// In 64 slots, 20 and 4 sit in their own slots (order 4, 20); in 16 slots, 20 takes slot 4 and 4
	// goes on to slot 9 (order 20, 4).
	const std::vector<int> grown = {4, 20}, small = {20, 4};
	const std::vector<int> eleven = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};

	IntMap map;
	for (int k : eleven)
		map[k] = k;
	map.clear(false);
	EXPECT_TRUE(map.empty());
	EXPECT_TRUE(map.begin() == map.end());
	map[20] = 1;
	map[4] = 1;
	EXPECT_EQ(grown, intOrder(map));

	map.clear(true);
	EXPECT_TRUE(map.empty());
	map[20] = 1;
	map[4] = 1;
	EXPECT_EQ(small, intOrder(map));

	// Grows again on the eleventh key; a shrinking clear of a small map keeps it working.
	map.clear(true);
	for (int k : eleven)
		map[k] = k;
	map.clear(true);
	map.clear(true);
	map[20] = 1;
	map[4] = 1;
	EXPECT_EQ(small, intOrder(map));
	EXPECT_EQ(2u, map.size());
}

TEST(HashMap, CopiesKeepSlotsMarkersAndCapacity) {
	IntMap source = mapOf({16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
	source.erase(25);

	IntMap copy(source);
	EXPECT_EQ(intOrder(source), intOrder(copy));
	EXPECT_EQ(9u, copy.size());
	EXPECT_EQ(160, copy[16]);
	// The marker came along: one more key grows the copy just as it grows the source.
	copy[5] = 5;
	EXPECT_EQ(concat({5}, range(16, 24)), intOrder(copy));
	EXPECT_EQ(range(16, 24), intOrder(source));
	// The copy owns its own nodes.
	copy[16] = -1;
	EXPECT_EQ(160, source[16]);
	EXPECT_TRUE(copy.find(16) != source.find(16));

	// Assignment takes the source's capacity: a grown map becomes a 16-slot one.
	IntMap target;
	for (int k = 100; k < 150; ++k)
		target[k] = k;
	target = mapOf({20});
	target[4] = 1;
	EXPECT_EQ(std::vector<int>({20, 4}), intOrder(target));
	EXPECT_EQ(2u, target.size());

	IntMap &self = target;
	target = self;
	EXPECT_EQ(std::vector<int>({20, 4}), intOrder(target));
	EXPECT_EQ(200, target[20]);
}

TEST(HashMap, NodesKeepTheirAddressAndTheFirstTenLiveInTheMap) {
	IntMap map;
	const char *self = reinterpret_cast<const char *>(&map);
	std::vector<int *> values;
	for (int k = 0; k < 11; ++k) {
		values.push_back(&map[k]);
		*values.back() = k + 1;
	}
	for (int k = 0; k < 10; ++k) {
		const char *p = reinterpret_cast<const char *>(values[k]);
		EXPECT_TRUE(p >= self && p < self + sizeof(map)) << k;
	}
	const char *eleventh = reinterpret_cast<const char *>(values[10]);
	EXPECT_FALSE(eleventh >= self && eleventh < self + sizeof(map));

	// Rebuilds move only slot pointers.
	for (int k = 11; k < 3000; ++k)
		map[k] = k + 1;
	for (int k = 0; k < 11; ++k) {
		EXPECT_EQ(values[k], &map[k]);
		EXPECT_EQ(k + 1, *values[k]);
	}
}

// A map type made for a few entries keeps fewer nodes inside; it probes, grows and iterates as the
// default one.
TEST(HashMap, FewerInlineNodesChangeOnlyWhereNodesLive) {
	typedef HashMap<int, int, Common::Hash<int>, Common::EqualTo<int>, 3> SmallMap;
	static_assert(sizeof(SmallMap) < sizeof(IntMap), "fewer places inside the map");
	SmallMap small;
	IntMap full;
	const char *self = reinterpret_cast<const char *>(&small);
	for (int k = 0; k < 4; ++k) {
		const char *p = reinterpret_cast<const char *>(&small[k * 16 + 1]);
		EXPECT_EQ(k < 3, p >= self && p < self + sizeof(small)) << k;
		full[k * 16 + 1];
	}
	for (int k = 100; k < 400; k += 3) {
		small[k] = k;
		full[k] = k;
		if (k % 9 == 1) {
			small.erase(k - 30);
			full.erase(k - 30);
		}
	}
	EXPECT_EQ(full.size(), small.size());
	EXPECT_EQ(intOrder(full), intOrder(small));
	small.clear();
	for (int k = 0; k < 3; ++k) {
		const char *p = reinterpret_cast<const char *>(&small[k]);
		EXPECT_TRUE(p >= self && p < self + sizeof(small)) << k;
	}
}

TEST(HashMap, ClearGivesThePoolPagesBack) {
	IntMap map;
	const char *self = reinterpret_cast<const char *>(&map);
	for (int k = 0; k < 200; ++k)
		map[k] = k;
	map.clear();
	// Only the places inside the map are left, so the next nodes come from there.
	for (int k = 0; k < 10; ++k) {
		const char *p = reinterpret_cast<const char *>(&map[1000 + k]);
		EXPECT_TRUE(p >= self && p < self + sizeof(map)) << k;
	}
	EXPECT_EQ(10u, map.size());
}

struct Counted {
	static int live;
	int v = 0;
	Counted() { ++live; }
	Counted(const Counted &o) : v(o.v) { ++live; }
	Counted &operator=(const Counted &o) {
		v = o.v;
		return *this;
	}
	~Counted() { --live; }
};
int Counted::live = 0;

TEST(HashMap, EveryNodeIsDestroyedOnce) {
	Counted::live = 0;
	{
		HashMap<int, Counted> map; // its default value is made on the first read of a missing key
		for (int k = 0; k < 100; ++k)
			map[k].v = k;
		EXPECT_EQ(100, Counted::live);
		for (int k = 0; k < 100; k += 3)
			map.erase(k);
		EXPECT_EQ((int)map.size(), Counted::live);
		{
			HashMap<int, Counted> copy(map);
			EXPECT_EQ(2 * (int)map.size(), Counted::live);
			copy = map;
			EXPECT_EQ(2 * (int)map.size(), Counted::live);
		}
		map.clear();
		EXPECT_EQ(0, Counted::live);
		map[1].v = 1;
		EXPECT_EQ(1, Counted::live);
	}
	EXPECT_EQ(0, Counted::live);
	// The default value, shared by every map of the type and kept to the end of the program.
	const HashMap<int, Counted> empty;
	EXPECT_EQ(0, empty[5].v);
	const HashMap<int, Counted> other;
	EXPECT_EQ(&empty[5], &other[6]);
	EXPECT_EQ(1, Counted::live);
}

TEST(HashMap, IteratorsWriteValuesAndConvertToReadOnly) {
	IntMap map = mapOf({1, 17, 33, 2});
	for (IntMap::iterator it = map.begin(); it != map.end(); ++it)
		it->_value = -it->_key;
	EXPECT_EQ(-17, map[17]);

	IntMap::iterator found = map.find(33);
	ASSERT_TRUE(found != map.end());
	EXPECT_EQ(33, found->_key);
	EXPECT_EQ(33, found.deref()->_key);
	IntMap::const_iterator ro = found;
	EXPECT_TRUE(ro == static_cast<const IntMap &>(map).find(33));
	EXPECT_EQ(-33, ro->_value);

	// Walking on after an erase skips the erased slot.
	IntMap::iterator it = map.begin(); // order 1, 2, 33, 17
	map.erase(33);
	++it;
	EXPECT_EQ(2, it->_key);
	++it;
	EXPECT_EQ(17, it->_key);
	++it;
	EXPECT_TRUE(it == map.end());

	IntMap::iterator none;
	EXPECT_TRUE(none == IntMap::iterator());
	EXPECT_TRUE(none != map.end());
}

// Random operations on a map with few short keys (many collisions, erasures and reinsertions), checked
// against std::unordered_map for content and against the model for order. The map's slots move between
// the map object and the heap as nodes come and go; with fewer inline nodes they move more often.
template <class Map> void checkRandomOperations(unsigned seed) {
	std::mt19937 rng(seed);
	for (int round = 0; round < 8; ++round) {
		const int keyCount = 2 << round % 6;
		Map map;
		std::unordered_map<std::string, int> ref;
		TableModel<std::string> model(exactHash, exactEqual);
		for (int step = 0; step < 3000; ++step) {
			const std::string key = "k" + std::to_string(rng() % keyCount);
			const String skey(key.c_str());
			const unsigned op = rng() % 100;
			if (op < 40) {
				const int v = (int)rng();
				map.setVal(skey, v);
				ref[key] = v;
				model.insert(key);
			} else if (op < 55) {
				++map[skey];
				++ref[key];
				model.insert(key);
			} else if (op < 85) {
				map.erase(skey);
				ref.erase(key);
				model.erase(key);
			} else if (op < 97) {
				const Map &cmap = map;
				auto r = ref.find(key);
				ASSERT_EQ(r != ref.end(), cmap.contains(skey));
				ASSERT_EQ(r != ref.end() ? r->second : 0, cmap[skey]);
				ASSERT_EQ(r != ref.end(), cmap.find(skey) != cmap.end());
			} else if (op < 98) {
				// A copy carries on in place of the map.
				Map copy(map);
				map = copy;
			} else {
				const bool shrink = rng() % 2;
				map.clear(shrink);
				ref.clear();
				model.clear(shrink);
			}
			ASSERT_EQ(ref.size(), map.size());
			ASSERT_EQ(model.order(), textOrder(map)) << "round " << round << " step " << step;
		}
		for (typename Map::const_iterator it = map.begin(); it != map.end(); ++it)
			ASSERT_EQ(ref.at(it->_key.c_str()), it->_value);
		Map copy(map);
		ASSERT_EQ(textOrder(map), textOrder(copy));
	}
}

TEST(HashMap, AgreesWithStdUnorderedMapAndTheModel) {
	typedef Common::Hash<String> StringHash;
	typedef Common::EqualTo<String> StringEqual;
	checkRandomOperations<HashMap<String, int>>(2024);
	checkRandomOperations<HashMap<String, int, StringHash, StringEqual, 3>>(2025);
	checkRandomOperations<HashMap<String, int, StringHash, StringEqual, 1>>(2026);
}

} // namespace
