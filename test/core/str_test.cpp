// Tests of Common::String (inline and shared heap storage, copy on write, growth, formatting) and of the
// free text helpers (wildcard matching, paths, trimming, hashes).
#include "core/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <wchar.h>

#include "core/memorypool.h"

using Common::String;

namespace {

// Capacity (bytes, NUL included) of a string's own buffer, found by appending until the buffer moves:
// a new buffer is always taken before the old one is given back, so the address changes on growth.
// The string must not share its buffer; it is changed.
uint32 probeCapacity(String &s) {
	const char *before = s.c_str();
	while (s.c_str() == before)
		s += 'x';
	return s.size();
}

std::string repeat(char c, size_t n) {
	return std::string(n, c);
}

void expectText(const String &s, const std::string &expected) {
	ASSERT_EQ(s.size(), expected.size());
	EXPECT_EQ(std::memcmp(s.c_str(), expected.data(), expected.size()), 0);
	EXPECT_EQ(s.c_str()[s.size()], '\0');
}

} // namespace

TEST(StringTest, Construction) {
	expectText(String(), "");
	expectText(String((const char *)nullptr), "");
	expectText(String("hello"), "hello");
	expectText(String('a'), "a");
	expectText(String('\0'), "");
	expectText(String("a\0b", 3u), std::string("a\0b", 3));
	const char *text = "abcdef";
	expectText(String(text + 1, text + 4), "bcd");
	expectText(String(text, text), "");

	String s23(repeat('q', 23).c_str());
	EXPECT_TRUE(s23.isStorageIntern());
	String s24(repeat('q', 24).c_str());
	EXPECT_FALSE(s24.isStorageIntern());
	expectText(s24, repeat('q', 24));
}

TEST(StringTest, AssignCharAndClear) {
	String s("long enough to live on the heap for sure");
	s = '\0';
	EXPECT_TRUE(s.isStorageIntern());
	EXPECT_EQ(s.size(), 1u);
	EXPECT_EQ(s[0], '\0');

	s = 'z';
	expectText(s, "z");

	String t(repeat('w', 40).c_str());
	t.clear();
	EXPECT_TRUE(t.isStorageIntern());
	expectText(t, "");
	EXPECT_EQ(t.lastChar(), 0);
}

TEST(StringTest, HeapCapacities) {
	struct Case {
		size_t built;   // length given to the constructor
		size_t appends; // single characters appended afterwards
		uint32 capacity;
	};
	const Case cases[] = {
	    // First store: the multiple of 32 that holds n + 1.
	    {24, 0, 32},
	    {31, 0, 32},
	    {32, 0, 64},
	    {63, 0, 64},
	    {64, 0, 96},
	    // Growing out of the inline buffer: at least twice 24.
	    {23, 1, 48},
	    {10, 14, 48},
	    // Growth doubles the heap capacity: 32 -> 64, 64 -> 128.
	    {24, 8, 64},
	    {32, 32, 128},
	};
	for (const Case &c : cases) {
		String s(repeat('a', c.built).c_str());
		for (size_t i = 0; i < c.appends; ++i)
			s += 'b';
		ASSERT_FALSE(s.isStorageIntern()) << c.built << "+" << c.appends;
		std::string expected = repeat('a', c.built) + repeat('b', c.appends);
		expectText(s, expected);
		EXPECT_EQ(probeCapacity(s), c.capacity) << c.built << "+" << c.appends;
	}

	String inl("short");
	EXPECT_EQ(probeCapacity(inl), String::kInternBufSize);
}

TEST(StringTest, GrowthAppendsKeepText) {
	String s;
	std::string ref;
	for (int i = 0; i < 5000; ++i) {
		char c = (char)('a' + i % 26);
		s += c;
		ref += c;
	}
	expectText(s, ref);
}

TEST(StringTest, CopySharesLongAndCopiesShort) {
	String shortText("tiny");
	String shortCopy(shortText);
	EXPECT_TRUE(shortCopy.isStorageIntern());
	EXPECT_NE(shortCopy.c_str(), shortText.c_str());

	String a(repeat('L', 40).c_str());
	{
		String b(a);
		EXPECT_EQ(b.c_str(), a.c_str());
		ASSERT_NE(Common::g_refCountPool, nullptr);

		b.setChar('X', 0);
		EXPECT_NE(b.c_str(), a.c_str());
		expectText(a, repeat('L', 40));
		expectText(b, "X" + repeat('L', 39));
	}
	// a is the only owner again: changing it happens in place.
	const char *before = a.c_str();
	a.setChar('Y', 1);
	EXPECT_EQ(a.c_str(), before);
}

TEST(StringTest, CounterTracksEverySharer) {
	String a(repeat('c', 50).c_str());
	const char *buffer = a.c_str();
	String c(a);
	{
		String b = a;
		EXPECT_EQ(b.c_str(), buffer);
	}
	// Two owners left (a and c); c unshares, then a owns the buffer alone and changes it in place.
	c += 'd';
	EXPECT_NE(c.c_str(), buffer);
	a.setChar('e', 0);
	EXPECT_EQ(a.c_str(), buffer);
	expectText(a, "e" + repeat('c', 49));
	expectText(c, repeat('c', 50) + "d");

	// Sharing again after the counter fell back to one.
	String d(a);
	EXPECT_EQ(d.c_str(), buffer);
	d.deleteChar(0);
	expectText(d, repeat('c', 49));
	expectText(a, "e" + repeat('c', 49));
}

TEST(StringTest, AssignmentSharing) {
	String a(repeat('m', 30).c_str());
	String b("short one");
	b = a;
	EXPECT_EQ(b.c_str(), a.c_str());

	String &alias = b;
	b = alias;
	EXPECT_EQ(b.c_str(), a.c_str());
	expectText(b, repeat('m', 30));

	// Assigning between two strings that already share the buffer keeps it alive.
	String c(a);
	c = b;
	EXPECT_EQ(c.c_str(), a.c_str());
	expectText(c, repeat('m', 30));

	// Assigning a short string over a shared long one leaves the others intact.
	a = String("x");
	EXPECT_TRUE(a.isStorageIntern());
	expectText(b, repeat('m', 30));
	expectText(c, repeat('m', 30));
}

TEST(StringTest, UnsharingShortTextReturnsInline) {
	String a(repeat('s', 40).c_str());
	while (a.size() > 10)
		a.deleteLastChar();
	ASSERT_FALSE(a.isStorageIntern()); // a heap buffer never shrinks

	String b(a);
	ASSERT_EQ(b.c_str(), a.c_str());
	b.setChar('T', 0);
	EXPECT_TRUE(b.isStorageIntern());
	expectText(b, "T" + repeat('s', 9));
	expectText(a, repeat('s', 10));

	// Unsharing a longer text takes a buffer twice the shared one's capacity (64 -> 128).
	String c(repeat('u', 40).c_str());
	String d(c);
	d.makeUnique();
	EXPECT_NE(d.c_str(), c.c_str());
	EXPECT_EQ(probeCapacity(d), 128u);
}

TEST(StringTest, EnsureCapacityWithoutKeeping) {
	// With room of its own nothing happens, not even when the text is not to be kept.
	String own("keep me");
	own.ensureCapacity(10, false);
	expectText(own, "keep me");

	// New storage starts empty; the sharers keep their text.
	String a(repeat('k', 30).c_str());
	String b(a);
	b.ensureCapacity(5, false);
	EXPECT_TRUE(b.isStorageIntern());
	expectText(b, "");
	expectText(a, repeat('k', 30));

	String grown("grow");
	grown.ensureCapacity(100, false);
	EXPECT_FALSE(grown.isStorageIntern());
	expectText(grown, "");
}

TEST(StringTest, SelfAppend) {
	const size_t lengths[] = {0, 5, 11, 12, 23, 30, 64};
	for (size_t n : lengths) {
		std::string text;
		for (size_t i = 0; i < n; ++i)
			text += (char)('a' + i % 26);
		String s(text.c_str());
		s += s;
		expectText(s, text + text);

		String shared(text.c_str());
		String keep(shared);
		shared += shared;
		expectText(shared, text + text);
		expectText(keep, text);
	}
}

TEST(StringTest, AppendOwnText) {
	struct Case {
		size_t length;
		size_t offset; // where the appended C string starts inside the own text
	};
	const Case cases[] = {{10, 0}, {10, 4}, {10, 10}, {23, 3}, {24, 0}, {31, 1}, {32, 16}, {100, 50}};
	for (const Case &c : cases) {
		std::string text;
		for (size_t i = 0; i < c.length; ++i)
			text += (char)('A' + i % 26);
		String s(text.c_str());
		s += s.c_str() + c.offset;
		expectText(s, text + text.substr(c.offset));

		// The same through a copy that shares the buffer.
		String a(text.c_str());
		String b(a);
		b += a.c_str() + c.offset;
		expectText(b, text + text.substr(c.offset));
		expectText(a, text);

		String x(text.c_str());
		String y(x);
		x += y;
		expectText(x, text + text);
		expectText(y, text);
	}
}

TEST(StringTest, AssignOwnText) {
	const size_t lengths[] = {8, 23, 24, 40};
	for (size_t n : lengths) {
		std::string text;
		for (size_t i = 0; i < n; ++i)
			text += (char)('a' + i % 26);
		String s(text.c_str());
		s = s.c_str() + 3;
		expectText(s, text.substr(3));

		String a(text.c_str());
		String b(a);
		b = a.c_str() + 2;
		expectText(b, text.substr(2));
		expectText(a, text);
	}
	String n("x");
	n = (const char *)nullptr;
	expectText(n, "");
}

TEST(StringTest, AppendForms) {
	String s("ab");
	s += "cd";
	s += String("ef");
	s += 'g';
	s += "";
	s += (const char *)nullptr;
	s += String();
	expectText(s, "abcdefg");

	// Appending another string stops at its first NUL.
	String withNul("x\0y", 3u);
	String t("ab");
	t += withNul;
	expectText(t, "abx");

	expectText(String("ab") + String("cd"), "abcd");
	expectText(String("ab") + "cd", "abcd");
	expectText("ab" + String("cd"), "abcd");
	expectText(String("ab") + 'c', "abc");
	expectText('a' + String("bc"), "abc");
	expectText(String(repeat('p', 20).c_str()) + repeat('q', 20).c_str(), repeat('p', 20) + repeat('q', 20));
}

TEST(StringTest, InsertDeleteAndCase) {
	String s("bd");
	s.insertChar('a', 0);
	s.insertChar('c', 2);
	s.insertChar('e', 4);
	expectText(s, "abcde");
	s.deleteChar(2);
	expectText(s, "abde");
	s.deleteLastChar();
	expectText(s, "abd");
	s.setChar('Z', 1);
	expectText(s, "aZd");
	s.toUppercase();
	expectText(s, "AZD");
	s.toLowercase();
	expectText(s, "azd");

	String e;
	e.deleteLastChar();
	expectText(e, "");

	// Only ASCII letters fold; other bytes stay.
	String bytes("Ab\xC4\xE4-1");
	bytes.toLowercase();
	expectText(bytes, "ab\xC4\xE4-1");
	bytes.toUppercase();
	expectText(bytes, "AB\xC4\xE4-1");

	// Inserting into a full inline buffer moves the text to the heap.
	String full(repeat('f', 23).c_str());
	full.insertChar('g', 10);
	EXPECT_FALSE(full.isStorageIntern());
	expectText(full, repeat('f', 10) + "g" + repeat('f', 13));
}

TEST(StringTest, Queries) {
	String s("Hello World");
	EXPECT_EQ(s.lastChar(), 'd');
	EXPECT_EQ(s[4], 'o');
	EXPECT_EQ(s.end() - s.begin(), 11);
	EXPECT_TRUE(s == "Hello World");
	EXPECT_TRUE("Hello World" == s);
	EXPECT_TRUE("hello" != s);
	EXPECT_TRUE(s.equalsIgnoreCase("hello world"));
	EXPECT_TRUE(s.equalsIgnoreCase(String("HELLO WORLD")));
	EXPECT_FALSE(s.equals("hello world"));
	EXPECT_LT(s.compareTo("Hello Xorld"), 0);
	EXPECT_EQ(s.compareToIgnoreCase("HELLO WORLD"), 0);
	EXPECT_TRUE(String("abc") < String("abd"));
	EXPECT_TRUE(String("abc") <= String("abc"));
	EXPECT_TRUE(String("b") > String("abc"));
	EXPECT_TRUE(String("b") >= String("b"));

	struct AffixCase {
		const char *text;
		const char *affix;
		bool prefix;
		bool suffix;
		bool contains;
	};
	const AffixCase cases[] = {
	    {"Hello", "", true, true, true},
	    {"Hello", "He", true, false, true},
	    {"Hello", "lo", false, true, true},
	    {"Hello", "Hello", true, true, true},
	    {"Hello", "Hello!", false, false, false},
	    {"Hello", "he", false, false, false},
	    {"", "", true, true, true},
	    {"", "a", false, false, false},
	    {"abcabc", "bca", false, false, true},
	};
	for (const AffixCase &c : cases) {
		String t(c.text);
		EXPECT_EQ(t.hasPrefix(c.affix), c.prefix) << c.text << " / " << c.affix;
		EXPECT_EQ(t.hasPrefix(String(c.affix)), c.prefix) << c.text << " / " << c.affix;
		EXPECT_EQ(t.hasSuffix(c.affix), c.suffix) << c.text << " / " << c.affix;
		EXPECT_EQ(t.hasSuffix(String(c.affix)), c.suffix) << c.text << " / " << c.affix;
		EXPECT_EQ(t.contains(c.affix), c.contains) << c.text << " / " << c.affix;
		EXPECT_EQ(t.contains(String(c.affix)), c.contains) << c.text << " / " << c.affix;
	}
	EXPECT_TRUE(s.contains('W'));
	EXPECT_FALSE(s.contains('w'));
	EXPECT_EQ(s.hash(), Common::hashit("Hello World"));
}

TEST(StringTest, Printf) {
	expectText(String::printf("%d-%s", 42, "x"), "42-x");
	expectText(String::printf("%s", ""), "");
	expectText(String::printf("%s", repeat('a', 23).c_str()), repeat('a', 23));
	String s24 = String::printf("%s", repeat('b', 24).c_str());
	EXPECT_FALSE(s24.isStorageIntern());
	expectText(s24, repeat('b', 24));

	std::string longText;
	for (int i = 0; i < 500; ++i)
		longText += std::to_string(i) + ",";
	expectText(String::printf("<%s>", longText.c_str()), "<" + longText + ">");
	expectText(String::printf("%05d|%-4s|%x", 7, "ab", 255u), "00007|ab  |ff");
}

TEST(StringTest, PrintfFormatterFailureGivesEmpty) {
	// In the C locale a wide character outside ASCII cannot be encoded: the C library reports failure
	// however large the buffer, which must end the formatting rather than grow without bound.
	String s = String::printf("abc%ls", L"\x00e9");
	expectText(s, "");
	EXPECT_TRUE(s.isStorageIntern());
}

TEST(StringTest, Trim) {
	struct Case {
		const char *input;
		const char *expected;
	};
	const Case cases[] = {
	    {"", ""},
	    {"  ", ""},
	    {" a b ", "a b"},
	    {"abc", "abc"},
	    {"\t\n\v\f\r x", "x"},
	    {"x \r\n", "x"},
	    {"  lead", "lead"},
	    {"trail  ", "trail"},
	    {"   a long text that lives on the heap, with blanks   ",
	     "a long text that lives on the heap, with blanks"},
	};
	for (const Case &c : cases) {
		String s(c.input);
		s.trim();
		expectText(s, c.expected);

		String shared(c.input);
		String keep(shared);
		shared.trim();
		expectText(shared, c.expected);
		expectText(keep, c.input);

		std::vector<char> buf(c.input, c.input + std::strlen(c.input) + 1);
		EXPECT_STREQ(Common::trim(buf.data()), c.expected) << '"' << c.input << '"';
	}

	char text[] = "  ab  ";
	EXPECT_EQ(Common::ltrim(text), text + 2);
	EXPECT_STREQ(text, "  ab  "); // ltrim changes nothing
	EXPECT_EQ(Common::rtrim(text), text);
	EXPECT_STREQ(text, "  ab");
	EXPECT_EQ(text[4], '\0');
	EXPECT_EQ(text[5], '\0'); // every trailing blank became a NUL
	EXPECT_EQ(Common::trim(nullptr), nullptr);
}

TEST(StringTest, MatchString) {
	enum { kNone = 0, kIgnoreCase = 1, kPath = 2 };
	struct Case {
		const char *text;
		const char *pattern;
		int flags;
		bool result;
	};
	const Case cases[] = {
	    {"abc", "a*c", kNone, true},
	    {"abc", "a?", kNone, false},
	    {"ABC", "a*", kIgnoreCase, true},
	    {"ABC", "a*", kNone, false},
	    {"a/b", "*b", kPath, false},
	    {"a/b", "*", kPath, true},
	    {"a/b", "a?b", kPath, false},
	    {"a/b", "a?b", kNone, true},
	    {"a/b", "*b", kNone, true},
	    {"", "*", kNone, true},
	    {"", "", kNone, true},
	    {"x", "", kNone, false},
	    {"", "?", kNone, false},
	    {"", "*x", kNone, false},
	    {"abc", "*x", kNone, false},
	    {"abc", "abc*", kNone, true},
	    {"abc", "abc?", kNone, false},
	    {"abc", "???", kNone, true},
	    {"abc", "**c", kNone, true},
	    {"abcbcd", "*bcd", kNone, true},
	    {"mississippi", "m*iss*ppi", kNone, true},
	    {"mississippi", "m*iss*x", kNone, false},
	    {"savegame.001", "SAVEGAME.###", kIgnoreCase, false}, // '#' is no wildcard
	    {"savegame.001", "SAVEGAME.???", kIgnoreCase, true},
	    {"dir/file.txt", "dir/*.txt", kPath, true},
	    {"dir/sub/file.txt", "dir/*.txt", kPath, false},
	    {"dir/sub/file.txt", "dir/*", kPath, true}, // a trailing star takes the rest, '/' included
	    {"dir/sub/file.txt", "dir/*/*.TXT", kPath | kIgnoreCase, true},
	    {"/b", "*b", kPath, false},
	    {"Ab", "a?", kIgnoreCase | kPath, true},
	};
	for (const Case &c : cases) {
		bool ignoreCase = (c.flags & kIgnoreCase) != 0;
		bool pathMode = (c.flags & kPath) != 0;
		EXPECT_EQ(Common::matchString(c.text, c.pattern, ignoreCase, pathMode), c.result)
		    << '"' << c.text << "\" ~ \"" << c.pattern << "\" flags " << c.flags;
		EXPECT_EQ(String(c.text).matchString(c.pattern, ignoreCase, pathMode), c.result);
		EXPECT_EQ(String(c.text).matchString(String(c.pattern), ignoreCase, pathMode), c.result);
	}
	EXPECT_TRUE(String("abc").matchString("A*", true));
	EXPECT_FALSE(Common::matchString(nullptr, "x"));
	EXPECT_TRUE(Common::matchString(nullptr, nullptr));
}

TEST(StringTest, MatchStringLongInputsFinish) {
	// Many stars against a text that almost matches: bounded work, no runaway backtracking.
	std::string text(20000, 'a');
	std::string pattern;
	for (int i = 0; i < 50; ++i)
		pattern += "*a";
	pattern += "b";
	EXPECT_FALSE(Common::matchString(text.c_str(), pattern.c_str()));
	text += "b";
	EXPECT_TRUE(Common::matchString(text.c_str(), pattern.c_str()));
}

TEST(StringTest, NormalizePath) {
	struct Case {
		const char *path;
		char sep;
		const char *expected;
	};
	const Case cases[] = {
	    {"//a//./b/", '/', "/a/b"},
	    {"./a", '/', "a"},
	    {"a/../b", '/', "a/../b"},
	    {"/", '/', "/"},
	    {"", '/', ""},
	    {"///", '/', "/"},
	    {".", '/', ""},
	    {"/./", '/', "/"},
	    {"a/./././b", '/', "a/b"},
	    {"a/.b/c.", '/', "a/.b/c."},
	    {"a//b", '/', "a/b"},
	    {"a\\\\.\\b\\", '\\', "a\\b"},
	    {"a/b", '\\', "a/b"},
	    {"abc", '/', "abc"},
	    {"../x/", '/', "../x"},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(Common::normalizePath(c.path, c.sep).c_str(), c.expected) << '"' << c.path << '"';
}

TEST(StringTest, LastPathComponent) {
	struct Case {
		const char *path;
		char sep;
		const char *expected;
	};
	const Case cases[] = {
	    {"/a/b//", '/', "b"}, {"abc", '/', "abc"}, {"///", '/', ""},      {"", '/', ""},
	    {"/a", '/', "a"},     {"a/", '/', "a"},    {"x/y/zz", '/', "zz"}, {"c:\\dir\\f.txt", '\\', "f.txt"},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(Common::lastPathComponent(c.path, c.sep).c_str(), c.expected) << '"' << c.path << '"';
}

TEST(StringTest, Hashes) {
	EXPECT_EQ(Common::hashit(""), 0u);
	EXPECT_EQ(Common::hashit_lower(""), 0u);
	EXPECT_EQ(Common::hashit("abc"), 0xA093D0A3u);
	EXPECT_EQ(Common::hashit_lower("ABC"), Common::hashit("abc"));
	EXPECT_EQ(Common::hashit_lower("MiXeD"), Common::hashit("mixed"));
	EXPECT_NE(Common::hashit("ABC"), Common::hashit("abc"));

	// Independent computation of the same formula, over bytes taken as unsigned values.
	const char *samples[] = {"a", "hello world", "gameid", "\xFF\x80z"};
	for (const char *s : samples) {
		const unsigned char *p = (const unsigned char *)s;
		uint32_t h = (uint32_t)p[0] << 7;
		size_t n = std::strlen(s);
		for (size_t i = 0; i < n; ++i)
			h = (h * 1000003u) ^ p[i];
		h ^= (uint32_t)n;
		EXPECT_EQ(Common::hashit(s), h) << s;
	}
}

// Random sequences of operations on a few strings, some copies of others kept alive, compared with
// std::string after every step: copy on write must never let a change leak into a sharer.
TEST(StringTest, DifferentialAgainstStdString) {
	const int kSlots = 6;
	std::mt19937 rng(12345);
	for (int round = 0; round < 40; ++round) {
		String ours[kSlots];
		std::string ref[kSlots];
		for (int step = 0; step < 400; ++step) {
			int i = rng() % kSlots;
			int j = rng() % kSlots;
			String &s = ours[i];
			std::string &r = ref[i];
			int op = rng() % 12;
			switch (op) {
				case 0: {
					char c = (char)(' ' + rng() % 90);
					s += c;
					r += c;
					break;
				}
				case 1: {
					std::string piece(rng() % 30, (char)('a' + rng() % 26));
					s += piece.c_str();
					r += piece;
					break;
				}
				case 2:
					s += ours[j];
					r += std::string(ref[j]); // ref[j] may be r itself
					break;
				case 3: {
					uint32 pos = r.empty() ? 0 : rng() % (r.size() + 1);
					char c = (char)('A' + rng() % 26);
					s.insertChar(c, pos);
					r.insert(r.begin() + pos, c);
					break;
				}
				case 4:
					if (!r.empty()) {
						uint32 pos = rng() % r.size();
						s.deleteChar(pos);
						r.erase(pos, 1);
					}
					break;
				case 5:
					if (!r.empty()) {
						uint32 pos = rng() % r.size();
						char c = (char)('0' + rng() % 10);
						s.setChar(c, pos);
						r[pos] = c;
					}
					break;
				case 6:
					s.toLowercase();
					for (char &c : r)
						c = (char)tolower((unsigned char)c);
					break;
				case 7: {
					s.trim();
					size_t b = r.find_first_not_of(" \t\n\v\f\r");
					if (b == std::string::npos) {
						r.clear();
					} else {
						size_t e = r.find_last_not_of(" \t\n\v\f\r");
						r = r.substr(b, e - b + 1);
					}
					break;
				}
				case 8:
					s = ours[j];
					r = ref[j];
					break;
				case 9: {
					// A copy kept alive in another slot.
					String copy(s);
					ours[j] = copy;
					ref[j] = r;
					break;
				}
				case 10:
					if (!r.empty()) {
						// Assign a tail of the own text.
						uint32 from = rng() % r.size();
						s = s.c_str() + from;
						r = r.substr(from);
					}
					break;
				case 11:
					if (rng() % 4 == 0) {
						s.clear();
						r.clear();
					} else {
						s += ' ';
						r += ' ';
					}
					break;
			}
			for (int k = 0; k < kSlots; ++k) {
				ASSERT_EQ(ours[k].size(), ref[k].size())
				    << "round " << round << " step " << step << " op " << op;
				ASSERT_EQ(std::string(ours[k].c_str(), ours[k].size()), ref[k])
				    << "round " << round << " step " << step << " op " << op;
				if (ours[k].isStorageIntern()) {
					ASSERT_LE(ours[k].size(), 23u);
				}
			}
			// Keep texts from growing without bound.
			if (r.size() > 600) {
				s.clear();
				r.clear();
			}
		}
	}
}
