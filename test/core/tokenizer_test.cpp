/*
 * Checks how StringTokenizer splits a text at runs of delimiters, what it answers once used up,
 * and that it works on its own copy of the text. Most tests walk a tokenizer with tokens(), which
 * also compares empty() with what nextToken() then returns.
 */
#include "core/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every token up to the empty one that ends the text, plus what empty() said before each call.
std::vector<std::string> tokens(Common::StringTokenizer &tok) {
	std::vector<std::string> out;
	// Bounds the walk, so a tokenizer that never runs out fails the test and does not hang it.
	for (int guard = 0; guard < 100; ++guard) {
		const bool wasEmpty = tok.empty();
		const Common::String t = tok.nextToken();
		if (t.empty()) {
			EXPECT_TRUE(wasEmpty) << "empty() was false before the final empty token";
			return out;
		}
		EXPECT_FALSE(wasEmpty) << "empty() was true before token " << t.c_str();
		out.push_back(t.c_str());
	}
	ADD_FAILURE() << "tokenizer never ran out";
	return out;
}

TEST(StringTokenizerTest, SplitsAtRunsOfDelimiters) {
	struct Case {
		const char *text;
		const char *delimiters;
		std::vector<std::string> expected;
	} cases[] = {
	    {"a,,b", ", ", {"a", "b"}}, {"  debug, sound ,  graphics  ", ", ", {"debug", "sound", "graphics"}},
	    {"one", " ", {"one"}},      {"", " ", {}},
	    {" ,, , ", ", ", {}},       {"a b", "", {"a b"}}, // no delimiters: the whole text is one token
	    {"x|y", "|", {"x", "y"}},
	};
	for (const Case &c : cases) {
		Common::StringTokenizer tok(c.text, c.delimiters);
		EXPECT_EQ(c.expected, tokens(tok)) << "text '" << c.text << "'";
		// Once used up, the tokenizer keeps giving the empty token.
		EXPECT_TRUE(tok.nextToken().empty());
		EXPECT_TRUE(tok.empty());
	}
}

TEST(StringTokenizerTest, DelimitersOnlyIsEmptyAtOnce) {
	Common::StringTokenizer tok(",,  ,", ", ");
	EXPECT_TRUE(tok.empty());
	EXPECT_EQ("", std::string(tok.nextToken().c_str()));
}

TEST(StringTokenizerTest, ResetStartsAgainAndCopiesAreKept) {
	Common::String text("left right");
	Common::StringTokenizer tok(text, " ");
	text = "changed";
	EXPECT_EQ("left", std::string(tok.nextToken().c_str()));
	// Goes back to the text given at construction, not to the changed variable.
	tok.reset();
	EXPECT_EQ((std::vector<std::string>{"left", "right"}), tokens(tok));
}

TEST(StringTokenizerTest, NulByteSeparatesTokens) {
	// The length is passed because a plain C string would end at the null after "ab". That byte
	// splits the text although only "," is named as a delimiter.
	Common::StringTokenizer tok(Common::String("ab\0cd", 5), ",");
	EXPECT_EQ((std::vector<std::string>{"ab", "cd"}), tokens(tok));
}

} // namespace
