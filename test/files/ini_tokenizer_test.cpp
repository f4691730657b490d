#include "files/ini-tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memstream.h"

namespace {

using Common::IniLine;

bool nameChar(char c) {
	return isalnum((unsigned char)c) || c == '-' || c == '_';
}

bool dottedNameChar(char c) {
	return nameChar(c) || c == '.';
}

// The two line syntaxes: the configuration file's ("#" comments) and the INI reader's ("#", ";", "("
// comments and "." in section names).
TEST(IniLineTokenizerTest, SplitsLinesByTheRulesOfEachSyntax) {
	const Common::IniLineTokenizer config("#", nameChar);
	const Common::IniLineTokenizer ini("#;(", dottedNameChar);
	struct Case {
		const char *line;
		IniLine::Kind asConfig;
		IniLine::Kind asIni;
		const char *part;    // name, "key|value", comment or junk text, or the bad character
		const char *iniPart; // where the INI reader's differs
	} cases[] = {
	    {"", IniLine::kBlank, IniLine::kBlank, "", nullptr},
	    {" \t ", IniLine::kBlank, IniLine::kBlank, "", nullptr},
	    {"# note", IniLine::kComment, IniLine::kComment, "# note", nullptr},
	    {"; note", IniLine::kJunk, IniLine::kComment, "; note", nullptr},
	    {"(note)", IniLine::kJunk, IniLine::kComment, "(note)", nullptr},
	    {"  # not in the first column", IniLine::kJunk, IniLine::kJunk, "# not in the first column", nullptr},
	    {"[game]trailing", IniLine::kSection, IniLine::kSection, "game", nullptr},
	    {"[]", IniLine::kSection, IniLine::kSection, "", nullptr},
	    {"[data.old]", IniLine::kSectionBadChar, IniLine::kSection, ".", "data.old"},
	    {"[My Game]", IniLine::kSectionBadChar, IniLine::kSectionBadChar, " ", nullptr},
	    {"[game", IniLine::kSectionUnclosed, IniLine::kSectionUnclosed, "", nullptr},
	    {"  key = some value ", IniLine::kKeyValue, IniLine::kKeyValue, "key|some value", nullptr},
	    {"a=b=c", IniLine::kKeyValue, IniLine::kKeyValue, "a|b=c", nullptr},
	    {"=", IniLine::kKeyValue, IniLine::kKeyValue, "|", nullptr},
	    {"\tnovalue  ", IniLine::kJunk, IniLine::kJunk, "novalue  ", nullptr},
	};
	// A zero byte is an ordinary character, not the end of the line.
	const IniLine zero = config.tokenize(Common::String("\0#=1", 4));
	EXPECT_EQ(IniLine::kKeyValue, zero.kind);
	EXPECT_EQ(std::string("\0#", 2), std::string(zero.key.c_str(), zero.key.size()));
	for (const Case &c : cases) {
		for (int which = 0; which < 2; ++which) {
			const IniLine line = (which == 0 ? config : ini).tokenize(c.line);
			const IniLine::Kind expected = which == 0 ? c.asConfig : c.asIni;
			ASSERT_EQ(expected, line.kind) << "'" << c.line << "' syntax " << which;
			std::string part;
			switch (line.kind) {
				case IniLine::kSection:
					part = line.name.c_str();
					break;
				case IniLine::kKeyValue:
					part = std::string(line.key.c_str()) + "|" + line.value.c_str();
					break;
				case IniLine::kComment:
				case IniLine::kJunk:
					part = line.text.c_str();
					break;
				case IniLine::kSectionBadChar:
					part = std::string(1, line.badChar);
					break;
				default:
					break;
			}
			EXPECT_EQ(which == 1 && c.iniPart ? c.iniPart : c.part, part)
			    << "'" << c.line << "' syntax " << which;
		}
	}
}

// Lines end at "\n", "\r\n" or a lone "\r", as readLine has them, but zero bytes stay in the line.
TEST(IniLineTokenizerTest, LinesKeepTheirZeroBytes) {
	const std::string text("a\0b\r\nc\rd\n\0\n\nlast", 16);
	Common::MemoryReadStream stream((const byte *)text.data(), (uint32)text.size());
	const std::string expected[] = {std::string("a\0b", 3), "c", "d", std::string(1, '\0'), "", "last"};
	for (const std::string &line : expected) {
		ASSERT_FALSE(stream.eos());
		const Common::String got = Common::readLineWithZeros(stream);
		EXPECT_EQ(line, std::string(got.c_str(), got.size()));
	}
	EXPECT_TRUE(stream.eos());
	EXPECT_FALSE(stream.err());
	EXPECT_EQ(0u, Common::readLineWithZeros(stream).size());
}

// A text in memory splits into the lines a stream of it gives, read until the stream's end as the
// configuration reader does: a line after the last break too, empty when the text ends with one.
TEST(IniLineTokenizerTest, LinesOfATextInMemoryAreThoseOfItsStream) {
	const std::string texts[] = {
	    "",          "one",        "one\n", "one\r",    "one\r\n",
	    "a\n\nb",    "a\r\rb\r\n", "\n",    "\r\n\r\n", std::string("a\0b\r\nc\rd\n\0\n", 12),
	    "x\n\r\ny\r"};
	for (const std::string &text : texts) {
		std::vector<std::string> fromStream;
		Common::MemoryReadStream stream((const byte *)text.data(), (uint32)text.size());
		while (!stream.eos()) {
			const Common::String line = Common::readLineWithZeros(stream);
			fromStream.push_back(std::string(line.c_str(), line.size()));
		}
		std::vector<std::string> fromMemory;
		uint32 pos = 0;
		for (bool last = false; !last;) {
			const Common::String line =
			    Common::takeLineWithZeros((const byte *)text.data(), text.size(), pos, last);
			fromMemory.push_back(std::string(line.c_str(), line.size()));
		}
		EXPECT_EQ(fromStream, fromMemory) << testing::PrintToString(text);
		EXPECT_EQ(text.size(), pos);
	}
}

} // namespace
