/*
 * Checks an insertion-ordered list of names that keeps repeats and empty strings, looks names up
 * by exact text, and can be cleared and refilled. The tests append names, then read them back by
 * index, mostly through a helper that copies the list into standard strings for whole-list
 * comparison.
 */
#include "files/config-save-order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Common::ConfigSaveOrder;
using Common::String;

String gameName(int i) {
	return String(("game" + std::to_string(i)).c_str());
}

std::vector<std::string> namesOf(const ConfigSaveOrder &order) {
	std::vector<std::string> names;
	for (uint32 i = 0; i < order.size(); ++i) {
		const String name = order.name(i);
		// Passing the size keeps bytes after an embedded zero; the pointer alone would cut
		// "ab\0cd" to "ab".
		names.push_back(std::string(name.c_str(), name.size()));
	}
	return names;
}

TEST(ConfigSaveOrder, KeepsNamesInOrderWithRepeats) {
	ConfigSaveOrder order;
	for (const char *name : {"tavrion", "monkey", "", "Monkey", "monkey", "loom"})
		order.append(name);
	// The outer parentheses stop the macro from splitting its arguments at the commas inside the
	// braces.
	EXPECT_EQ((std::vector<std::string>{"tavrion", "monkey", "", "Monkey", "monkey", "loom"}),
	          namesOf(order));
	// Exact text: letter case counts.
	struct Case {
		const char *name;
		bool contained;
	};
	const Case cases[] = {{"monkey", true}, {"Monkey", true}, {"MONKEY", false}, {"", true},
	                      {"loo", false},   {"looms", false}, {"tavrion", true}};
	for (const Case &c : cases)
		EXPECT_EQ(c.contained, order.contains(c.name)) << c.name;

	order.clear();
	EXPECT_EQ(0u, order.size());
	EXPECT_FALSE(order.contains("monkey"));
	order.append("sword");
	EXPECT_EQ(std::vector<std::string>{"sword"}, namesOf(order));
}

TEST(ConfigSaveOrder, NameWithAZeroByteComesBackWholeAndComparesToIt) {
	ConfigSaveOrder order;
	order.append(String("ab\0cd", 5));
	EXPECT_EQ(std::vector<std::string>{std::string("ab\0cd", 5)}, namesOf(order));
	// As Common::String compares: up to the first zero byte.
	EXPECT_TRUE(order.contains("ab"));
	EXPECT_FALSE(order.contains("abcd"));
}

TEST(ConfigSaveOrder, ManyNamesWithAndWithoutRoomMadeFirst) {
	for (const bool reserved : {false, true}) {
		ConfigSaveOrder order;
		if (reserved)
			order.reserve(3000);
		// 7 and 3000 share no factor, so each number from 0 to 2999 appears once, out of numeric
		// order: i = 429 gives 3003 % 3000 = 3.
		for (int i = 0; i < 3000; ++i)
			order.append(gameName(i * 7 % 3000));
		ASSERT_EQ(3000u, order.size());
		for (int i = 0; i < 3000; ++i) {
			ASSERT_EQ(gameName(i * 7 % 3000), order.name(i)) << i;
			ASSERT_TRUE(order.contains(gameName(i))) << i;
		}
		EXPECT_FALSE(order.contains("game3000"));
	}
}

} // namespace
