// The comments of a domain against a map model: key entries packed while few and short, the others in a
// map, keys with zero bytes, replacing in both places, copies and domains sharing entries that part on the
// first change; the domain comment beside them.
#include "files/config-comments.h"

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

void expectSame(const Model &model, const Common::ConfigComments &comments,
                const std::vector<std::string> &keys, const char *when) {
	for (const std::string &key : keys) {
		const Model::const_iterator entry = model.find(key);
		// Reading a missing key's comment must not make an entry.
		EXPECT_EQ(entry != model.end() ? entry->second : std::string(), bytes(comments.keyComment(text(key))))
		    << when << " key " << key;
		ASSERT_EQ(entry != model.end(), comments.containsKey(text(key))) << when << " key " << key;
	}
}

TEST(ConfigComments, AgreesWithAMapThroughPackingAndOverflow) {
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
	Common::ConfigComments store;
	for (int step = 0; step < 3000; ++step) {
		const std::string &key = keys[random() % keys.size()];
		const std::string &comment = comments[random() % comments.size()];
		store.setKeyComment(text(key), text(comment));
		Model::iterator entry = model.find(key);
		if (entry != model.end())
			entry->second = comment;
		else
			model[key] = comment;

		if (step % 97 == 0) {
			expectSame(model, store, keys, "store");
			// A copy and an assigned store stay as they were while the original changes.
			Common::ConfigComments copy(store);
			Common::ConfigComments assigned;
			assigned.setKeyComment("other", "# gone on assignment\n");
			assigned = store;
			const Model before = model;
			store.setKeyComment(text(keys[step % keys.size()]), "# after the copy\n");
			model[keys[step % keys.size()]] = "# after the copy\n";
			expectSame(before, copy, keys, "copy");
			expectSame(before, assigned, keys, "assigned");
			EXPECT_FALSE(assigned.containsKey("other"));
			const Common::ConfigComments &same = assigned;
			assigned = same;
			expectSame(before, assigned, keys, "self-assigned");
		}
	}
	expectSame(model, store, keys, "end");
}

TEST(ConfigComments, EmptyStoreHasNoEntry) {
	const Common::ConfigComments store;
	EXPECT_FALSE(store.containsKey(""));
	EXPECT_FALSE(store.containsKey("gameid"));
	EXPECT_EQ("", bytes(store.keyComment("gameid")));
	EXPECT_EQ("", bytes(store.domainComment()));

	Common::ConfigComments one;
	one.setKeyComment("", "");
	EXPECT_TRUE(one.containsKey(""));
	EXPECT_FALSE(one.containsKey("x"));
}

TEST(ConfigComments, DomainCommentStandsBesideTheKeys) {
	Common::ConfigComments store;
	store.setDomainComment("");
	EXPECT_EQ("", bytes(store.domainComment()));
	store.setDomainComment("# above the header\n");
	store.setKeyComment("k", "# above k\n");
	Common::ConfigComments copy(store);
	store.setDomainComment("# changed\n");
	EXPECT_EQ("# changed\n", bytes(store.domainComment()));
	EXPECT_EQ("# above the header\n", bytes(copy.domainComment()));
	EXPECT_EQ("# above k\n", bytes(copy.keyComment("k")));
	store.setDomainComment("");
	EXPECT_EQ("", bytes(store.domainComment()));
	copy = store;
	EXPECT_EQ("", bytes(copy.domainComment()));
	EXPECT_EQ("# above k\n", bytes(copy.keyComment("k")));
}

// Entries shared between domains (and outliving the domain they were taken from) part on the first change
// of either; entries that differ are not taken.
TEST(ConfigComments, SharedEntriesPartOnTheFirstChange) {
	const auto fill = [](Common::ConfigComments &store, const char *pathComment) {
		store.setKeyComment("gameid", "");
		store.setKeyComment("path", pathComment);
		store.setKeyComment("description", "# named by hand\n");
	};
	Common::ConfigComments second, other;
	{
		Common::ConfigComments first;
		fill(first, "");
		fill(second, "");
		fill(other, "# elsewhere\n");
		second.shareKeyEntriesWith(first);
		other.shareKeyEntriesWith(first);
		second.setKeyComment("gameid", "# changed\n");
		EXPECT_EQ("", bytes(first.keyComment("gameid")));
		first.setKeyComment("path", "# first only\n");
		EXPECT_EQ("", bytes(second.keyComment("path")));
		second.shareKeyEntriesWith(first); // no longer the same
		EXPECT_EQ("# changed\n", bytes(second.keyComment("gameid")));
		EXPECT_EQ("", bytes(second.keyComment("path")));

		Common::ConfigComments third;
		fill(third, "");
		third.shareKeyEntriesWith(other);
		EXPECT_EQ("", bytes(third.keyComment("path")));
		fill(first, "");
		first.setKeyComment("gameid", "# changed\n");
		second.shareKeyEntriesWith(first);
	}
	EXPECT_EQ("# changed\n", bytes(second.keyComment("gameid")));
	EXPECT_EQ("", bytes(second.keyComment("path")));
	EXPECT_EQ("# named by hand\n", bytes(second.keyComment("description")));
	EXPECT_EQ("# elsewhere\n", bytes(other.keyComment("path")));
	second.setKeyComment("description", "");
	EXPECT_EQ("", bytes(second.keyComment("description")));
	EXPECT_TRUE(second.containsKey("description"));
}

} // namespace
