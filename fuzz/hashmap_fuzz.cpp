// Runs the input as a sequence of operations on a Common::HashMap<String, int> and a std::unordered_map
// and aborts at the first difference between them; once with the maps' usual ten inline nodes, once
// with three, whose slots move between the map and the heap more often.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "core/hashmap.h"
#include "fuzz/fuzz_check.h"

namespace {

typedef std::unordered_map<std::string, int> Ref;

// Up to three letters out of four: few keys, many collisions, erasures and reinsertions.
std::string keyFrom(uint8_t k) {
	std::string key;
	for (int j = 0; j < (k & 3); ++j)
		key += (char)('a' + ((k >> (2 + 2 * j)) & 3));
	return key;
}

template <class Map> void compareAll(const Map &map, const Ref &ref) {
	FUZZ_CHECK(map.size() == ref.size());
	FUZZ_CHECK(map.empty() == ref.empty());
	size_t seen = 0;
	for (typename Map::const_iterator it = map.begin(); it != map.end(); ++it) {
		Ref::const_iterator r = ref.find(it->_key.c_str());
		FUZZ_CHECK(r != ref.end() && r->second == it->_value);
		++seen;
	}
	FUZZ_CHECK(seen == ref.size());
}

template <class Map> void runOperations(const uint8_t *data, size_t size) {
	Map map;
	Ref ref;
	size_t i = 0;
	while (i + 1 < size) {
		const uint8_t op = data[i++];
		const std::string key = keyFrom(data[i++]);
		const Common::String skey(key.c_str());
		switch (op & 7) {
			case 0:
			case 1:
				map.setVal(skey, op);
				ref[key] = op;
				break;
			case 2:
				map[skey] += 1;
				ref[key] += 1;
				break;
			case 3:
				map.erase(skey);
				ref.erase(key);
				break;
			case 4: {
				const Map &cmap = map;
				const Ref::const_iterator r = ref.find(key);
				const bool present = r != ref.end();
				FUZZ_CHECK(cmap.contains(skey) == present);
				FUZZ_CHECK((cmap.find(skey) != cmap.end()) == present);
				FUZZ_CHECK(cmap[skey] == (present ? r->second : 0));
				const int fallback = -1;
				FUZZ_CHECK(cmap.getVal(skey, fallback) == (present ? r->second : -1));
				break;
			}
			case 5:
				map.clear((op & 8) != 0);
				ref.clear();
				break;
			case 6: {
				Map copy(map);
				compareAll(copy, ref);
				map = copy;
				break;
			}
			default:
				compareAll(map, ref);
				break;
		}
	}
	compareAll(map, ref);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	runOperations<Common::HashMap<Common::String, int>>(data, size);
	runOperations<Common::HashMap<Common::String, int, Common::Hash<Common::String>,
	                              Common::EqualTo<Common::String>, 3>>(data, size);
	return 0;
}
