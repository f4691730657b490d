// The comments of a domain's keys against a map model: entries packed while few and short, the others
// in a map, keys with zero bytes, replacing in both places, and copies that do not share.
#include "files/config-key-comments.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Keys compare as the configuration compares them: ignoring case, up to a zero byte.
struct IgnoreCaseLess {
	bool operator()(const std::string &a, const std::string &b) const {
		return strcasecmp(a.c_str(), b.c_str()) < 0;
	}
};
typedef std::map<std::string, std::string, IgnoreCaseLess> Model;

Common::String text(const std::string &s) {
	return Common::String(s.data(), (uint32)s.size());
}

std::string bytes(const Common::String &s) {
	return std::string(s.c_str(), s.size());
}

void expectSame(const Model &model, const Common::ConfigKeyComments &comments,
                const std::vector<std::string> &keys, const char *when) {
	for (const std::string &key : keys) {
		const Model::const_iterator entry = model.find(key);
		// Reading a missing key's comment must not make an entry.
		EXPECT_EQ(entry != model.end() ? entry->second : std::string(), bytes(comments.get(text(key))))
		    << when << " key " << key;
		ASSERT_EQ(entry != model.end(), comments.contains(text(key))) << when << " key " << key;
	}
}

TEST(ConfigKeyComments, AgreesWithAMapThroughPackingAndOverflow) {
	std::vector<std::string> keys = {"gameid",
	                                 "GAMEID",
	                                 "path",
	                                 "description",
	                                 "Description",
	                                 "a",
	                                 std::string("a\0b", 3),
	                                 std::string("z\0", 2)};
	for (int i = 0; i < 40; ++i)
		keys.push_back("key" + std::to_string(i));
	const std::vector<std::string> comments = {
	    "", "", "", "# short\n", std::string(120, '#') + "\n", std::string("# zero\0byte\n", 12)};

	std::mt19937 random(20240601);
	Model model;
	Common::ConfigKeyComments store;
	for (int step = 0; step < 3000; ++step) {
		const std::string &key = keys[random() % keys.size()];
		const std::string &comment = comments[random() % comments.size()];
		store.set(text(key), text(comment));
		Model::iterator entry = model.find(key);
		if (entry != model.end())
			entry->second = comment;
		else
			model[key] = comment;

		if (step % 97 == 0) {
			expectSame(model, store, keys, "store");
			// A copy and an assigned store stay as they were while the original changes.
			Common::ConfigKeyComments copy(store);
			Common::ConfigKeyComments assigned;
			assigned.set("other", "# gone on assignment\n");
			assigned = store;
			const Model before = model;
			store.set(text(keys[step % keys.size()]), "# after the copy\n");
			model[keys[step % keys.size()]] = "# after the copy\n";
			expectSame(before, copy, keys, "copy");
			expectSame(before, assigned, keys, "assigned");
			EXPECT_FALSE(assigned.contains("other"));
			const Common::ConfigKeyComments &same = assigned;
			assigned = same;
			expectSame(before, assigned, keys, "self-assigned");
		}
	}
	expectSame(model, store, keys, "end");
}

TEST(ConfigKeyComments, EmptyStoreHasNoEntry) {
	const Common::ConfigKeyComments store;
	EXPECT_FALSE(store.contains(""));
	EXPECT_FALSE(store.contains("gameid"));
	EXPECT_EQ("", bytes(store.get("gameid")));

	Common::ConfigKeyComments one;
	one.set("", "");
	EXPECT_TRUE(one.contains(""));
	EXPECT_FALSE(one.contains("x"));
}

} // namespace
