/*
 * Runs XML text through an XMLParser subclass that writes down its callbacks, then compares that
 * record and the text on standard error with what is expected. buildLayout links a few Layout
 * objects; when a key opens, keyCallback passes the node to its layout's handler, and
 * closedKeyCallback records the closure. parseText covers one round of load, parse and close,
 * while tests about input lifetime or repeated parsing make those calls themselves. The table of
 * errors compares complete reports, so wording, line number and key text all count.
 */
#include "files/xmlparser.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "test/support/child_process.h"
#include "test/support/test_streams.h"

namespace {

using Common::XMLParser;
using TestSupport::captureStderr;

// A small vocabulary with a handler per key, recording every callback:
//   doc [title]          holds item, group, skip, fail, failreport, closefail
//   group [name]         holds item, group (so groups nest without limit)
//   item id [value]      holds nothing
//   skip                 marks itself ignored; holds item, group
//   fail, failreport     keyCallback refuses (silently / with its own report)
//   closefail            closedKeyCallback refuses silently
class TestParser : public XMLParser {
public:
	typedef bool (TestParser::*Handler)(ParserNode *node);

	// Carries the handler for one kind of key. doCallback casts parent down to TestParser without
	// a check, so these layouts work only with a TestParser or a class derived from it.
	class Layout : public XMLKeyLayout {
	public:
		explicit Layout(Handler handler) : _handler(handler) {}
		bool doCallback(XMLParser *parent, ParserNode *node) override {
			return (static_cast<TestParser *>(parent)->*_handler)(node);
		}

	private:
		Handler _handler;
	};

	// One line per recorded callback, in call order, such as "open item id=[1] in doc" or "close
	// item". Nothing clears the list between parses, so a test that compares a second parse must
	// clear it itself.
	std::vector<std::string> events;
	int buildCount = 0;
	int cleanupCount = 0;
	int maxDepth = 0;

	using XMLParser::getParentNode;
	using XMLParser::parseIntegerKey;

	int openKeyCount() { return (int)_openKeys.size(); }
	bool hasInput() const { return _input != nullptr; }
	const Common::String &inputName() const { return _inputName; }

protected:
	Layout *addKey(XMLKeyLayout *parent, const char *name, Handler handler,
	               std::vector<std::pair<const char *, bool>> props = {}) {
		// The layout is entered in _ownedLayouts once, here. Further parents of the same layout
		// are set by assigning to children directly, as buildLayout does, which keeps a shared
		// layout from being listed twice.
		Layout *layout = new Layout(handler);
		for (auto &p : props) {
			XMLKeyLayout::XMLKeyProperty prop;
			prop.name = p.first;
			prop.required = p.second;
			layout->properties.push_back(prop);
		}
		parent->children[name] = layout;
		_ownedLayouts.push_back(layout);
		return layout;
	}

	void buildLayout() override {
		++buildCount;
		_rootLayout = new Layout(&TestParser::handleRecord);
		Layout *doc = addKey(_rootLayout, "doc", &TestParser::handleRecord, {{"title", false}});
		Layout *group = addKey(doc, "group", &TestParser::handleRecord, {{"name", false}});
		Layout *item = addKey(doc, "item", &TestParser::handleRecord, {{"id", true}, {"value", false}});
		// item and group are shared between parents, and group is also its own child, so the
		// layouts form a graph with a cycle: code that walked children recursively would not end.
		group->children["item"] = item;
		group->children["group"] = group;
		// fail is not among the children of skip, which lets a test show that an ignored key still
		// checks what it may hold.
		Layout *skip = addKey(doc, "skip", &TestParser::handleSkip);
		skip->children["item"] = item;
		skip->children["group"] = group;
		addKey(doc, "fail", &TestParser::handleFail);
		addKey(doc, "failreport", &TestParser::handleFailReport);
		addKey(doc, "closefail", &TestParser::handleRecord);
	}

	bool keyCallback(ParserNode *node) override {
		if (node->depth > maxDepth)
			maxDepth = node->depth;
		return static_cast<Layout *>(node->layout)->doCallback(this, node);
	}

	// Also called for the XML header, which is why a record starts with "close xml" although no
	// "open xml" precedes it. A self-closed key such as <item id='1'/> gets its close event too.
	bool closedKeyCallback(ParserNode *node) override {
		if (node->name.equalsIgnoreCase("closefail"))
			return false;
		events.push_back(std::string("close ") + node->name.c_str());
		return true;
	}

	void cleanup() override { ++cleanupCount; }

private:
	bool handleRecord(ParserNode *node) {
		// Deep documents would make the record huge; only shallow keys are written down.
		if (node->depth > 8)
			return true;
		std::string e = std::string("open ") + node->name.c_str();
		// Copied into a std::map so the text does not depend on the iteration order of the
		// StringMap. The order is by byte value, capitals first, so VALUE='x y' is listed before
		// id=1.
		std::map<std::string, std::string> sorted;
		for (Common::StringMap::const_iterator i = node->values.begin(); i != node->values.end(); ++i)
			sorted[i->_key.c_str()] = i->_value.c_str();
		for (auto &kv : sorted)
			e += " " + kv.first + "=[" + kv.second + "]";
		ParserNode *parent = getParentNode(node);
		e += std::string(" in ") + (parent ? parent->name.c_str() : "-");
		events.push_back(e);
		return true;
	}
	bool handleSkip(ParserNode *node) {
		events.push_back("open skip");
		// From here on the parser still checks the contents of skip but calls back for none of
		// them, nor for the closure of skip itself.
		node->ignore = true;
		return true;
	}
	bool handleFail(ParserNode *) { return false; }
	bool handleFailReport(ParserNode *node) {
		// The result of parserError is passed on as the refusal. The expected output holds this
		// message alone, so the parser must not add its general one.
		return parserError("Key '%s' refused by the handler.", node->name.c_str());
	}
};

const char *const kHeader = "<?xml version=\"1.0\"?>\n";

std::string withHeader(const std::string &body) {
	return kHeader + body;
}

// Parses text from a memory buffer; returns the result and what went to standard error.
bool parseText(TestParser &parser, const std::string &text, std::string *errOut = nullptr) {
	bool result = false;
	std::string err = captureStderr([&] {
		// The buffer is not handed over, so it remains the caller's and must stay alive while the
		// parser reads it.
		parser.loadBuffer((const byte *)text.data(), (uint32)text.size());
		result = parser.parse();
	});
	// Drops the input, but not the events or the keys left open by a failed parse; tests look at
	// both afterwards.
	parser.close();
	if (errOut)
		*errOut = err;
	return result;
}

// Builds the full text of one error, blank lines included, because it is compared for equality. A
// line break comes first, then the file and line, the key text, an empty line and the message.
std::string report(const std::string &name, int line, const std::string &key, const std::string &msg) {
	return "\n  File <" + name + ">, line " + std::to_string(line) + ":\n" + key +
	       "\n\nParser error: " + msg + "\n\n";
}

TEST(XMLParserTest, AcceptsEveryConstructAndCallsBackInDocumentOrder) {
	// Gathers forms that are easy to break: a comment ahead of the header, spaces around "=", "<"
	// and ">" inside quotes, a value without quotes, a comment inside a key, names in mixed case
	// and an empty value.
	const std::string doc = "<!-- leading comment -->\n"
	                        "<?xml version = '1.0' encoding=\"UTF-8\" ?>\n"
	                        "<doc title = \"A <b> & 'c' \" >\n"
	                        "\t<!-- a comment - with a single hyphen -->\n"
	                        "\t<item id=1 VALUE='x y'/>\n"
	                        "\t< group <!-- inside the key --> name=top>\n"
	                        "\t\t<item id='2' />\n"
	                        "\t\t<GROUP><Item id=\"3\"/></GROUP >\n"
	                        "\t</group>\n"
	                        "\t<item id=\"\"></item>\n"
	                        "</doc>\n";
	TestParser parser;
	std::string err;
	ASSERT_TRUE(parseText(parser, doc, &err)) << err;
	EXPECT_EQ("", err);
	// A self-closed item and an <item></item> pair leave the same two events. The item with id 3
	// reports GROUP, its nearest open key, as parent.
	const std::vector<std::string> expected = {
	    "close xml",
	    "open doc title=[A <b> & 'c' ] in -",
	    "open item VALUE=[x y] id=[1] in doc",
	    "close item",
	    "open group name=[top] in doc",
	    "open item id=[2] in group",
	    "close item",
	    "open GROUP in group",
	    "open Item id=[3] in GROUP",
	    "close Item",
	    "close GROUP",
	    "close group",
	    "open item id=[] in doc",
	    "close item",
	    "close doc",
	};
	EXPECT_EQ(expected, parser.events);
	EXPECT_EQ(0, parser.openKeyCount());
}

TEST(XMLParserTest, PropertyNamesIgnoreCaseInValues) {
	struct Probe : TestParser {
		std::string seen;
		// Replaces the recording callback, so no handler runs here. The document writes id and the
		// lookup asks for ID; a lookup that minded case would leave seen empty.
		bool keyCallback(ParserNode *node) override {
			if (node->name == "item")
				seen = node->values["ID"].c_str();
			return true;
		}
	} parser;
	ASSERT_TRUE(parseText(parser, withHeader("<doc><item id='7'/></doc>")));
	EXPECT_EQ("7", parser.seen);
}

TEST(XMLParserTest, HeaderOnlyDocumentsAndTheBuiltInThemeStyleHeader) {
	const char *const accepted[] = {
	    "<?xml version=\"1.0\"?>", "<?xml version='1.0'?>\n\n",        "<?xml version = '1.0'?><doc/>",
	    "<?xml version='1.0'/>",   "<?xml version='1.0'?><DOC></DOC>",
	};
	for (const char *text : accepted) {
		TestParser parser;
		std::string err;
		EXPECT_TRUE(parseText(parser, text, &err)) << text << "\n" << err;
		EXPECT_EQ("", err);
	}
}

struct ErrorCase {
	const char *text;
	int line;
	const char *key; // the key text the report shows
	const char *message;
};

// The key text runs from the last "<" before the current character to the first ">" after it; the
// current character itself is not looked at, so an error at a key's own ">" shows the text up to the
// next ">" of the input.
TEST(XMLParserTest, ReportsEachErrorWithLineAndKeyText) {
	const ErrorCase cases[] = {
	    {"", 1, "", "Unexpected end of file."},
	    {"<", 1, "<", "Unexpected end of file."},
	    {"hello", 1, "hello", "Parser expecting key start."},
	    {"<doc/>", 1, "<doc/>", "Expecting XML header."},
	    {"<?xml version='1.0'?>\n<?xml version='1.0'?>", 2, "<?xml version='1.0'?>",
	     "Unexpected header. There may only be one XML header per file."},
	    {"<?xml version='1.0'>", 1, "<?xml version='1.0'>", "XML Header must be self-closed."},
	    {"<?xml version='2.0'?>", 1, "<?xml version='2.0'?>", "Unsupported XML version."},
	    {"<?xml encoding='x'?>", 1, "<?xml encoding='x'?>", "Missing XML version in XML header."},
	    {"<?xml version=1.0?>", 1, "<?xml version=1.0?>", "Invalid key value."},
	    {"<?xml version='1.0'?><doc></DOC>", 1, "</DOC>", "Unexpected closure."},
	    {"<?xml version='1.0'?></doc>", 1, "</doc>", "Unexpected closure."},
	    {"<?xml version='1.0'?><doc><$x/></doc>", 1, "<$x/>", "Invalid key name."},
	    {"<?xml version='1.0'?><doc><item id='1' id='2'/></doc>", 1, "<item id='1' id='2'/>",
	     "Invalid key value."},
	    {"<?xml version='1.0'?><doc><item id='1' other='x'/></doc>", 1, "<item id='1' other='x'/></doc>",
	     "Unhandled property inside key 'item'."},
	    {"<?xml version='1.0'?><doc><item value='x'/></doc>", 1, "<item value='x'/></doc>",
	     "Missing required property 'id' inside key 'item'"},
	    {"<?xml version='1.0'?><doc><unknown/></doc>", 1, "<unknown/></doc>",
	     "Unexpected key in the active scope ('unknown')."},
	    {"<?xml version='1.0'?><doc><group><doc/></group></doc>", 1, "<doc/></group>",
	     "Unexpected key in the active scope ('doc')."},
	    {"<?xml version='1.0'?><doc>text</doc>", 1, "<doc>", "Parser expecting key start."},
	    {"<?xml version='1.0'?><!DOCTYPE x>", 1, "<!DOCTYPE x>", "Malformed comment syntax."},
	    {"<?xml version='1.0'?><doc><!-- a -- b --></doc>", 1, "<!-- a -- b -->",
	     "Malformed comment (double-hyphen inside comment body)."},
	    {"<?xml version='1.0'?><doc><!-- open", 1, "<!-- open", "Comment has no closure."},
	    {"<?xml version='1.0'?><doc></doc junk>", 1, "</doc junk>", "Invalid syntax in key closure."},
	    {"<?xml version='1.0'?><doc/ >", 1, "<doc/ >", "Expecting key closure after '/' symbol."},
	    {"<?xml version='1.0'?><doc title 'x'/>", 1, "<doc title 'x'/>", "Syntax error after key name."},
	    {"<?xml version='1.0'?><doc title='x'!>", 1, "<doc title='x'!>", "Error when parsing key value."},
	    // The quote runs to the end, so the last "<" before the error is that of "</doc>".
	    {"<?xml version='1.0'?><doc><item id=\"1/></doc>", 1, "</doc>", "Invalid key value."},
	    {"<?xml version='1.0'?><doc><item id='1'", 1, "<item id='1'", "Unexpected end of file."},
	    {"<?xml version='1.0'?><doc>", 1, "<doc>", "Unexpected end of file."},
	    {"<?xml version='1.0'?><doc><", 1, "<doc>", "Unexpected end of file."},
	    {"<?xml version='1.0'?><doc><fail/></doc>", 1, "<fail/></doc>",
	     "Unhandled exception when parsing 'fail' key."},
	    {"<?xml version='1.0'?><doc><failreport/></doc>", 1, "<failreport/></doc>",
	     "Key 'failreport' refused by the handler."},
	    {"<?xml version='1.0'?><doc><closefail></closefail></doc>", 1, "</closefail></doc>",
	     "Missing data when closing key 'closefail'."},
	    {"<?xml version='1.0'?><doc><closefail/></doc>", 1, "<closefail/></doc>",
	     "Missing data when closing key 'closefail'."},
	    // Every byte of a CR LF pair counts as a line end.
	    {"<?xml version='1.0'?>\r\n<doc>\r\nbad</doc>", 5, "<doc>", "Parser expecting key start."},
	    {"<?xml version='1.0'?>\n<doc>\n  <item\n    id='1' bogus='2'\n  />\n</doc>", 5,
	     "<item\n    id='1' bogus='2'\n  />\n</doc>", "Unhandled property inside key 'item'."},
	};
	for (const ErrorCase &c : cases) {
		TestParser parser;
		std::string err;
		EXPECT_FALSE(parseText(parser, c.text, &err)) << c.text;
		EXPECT_EQ(report("Memory Stream", c.line, c.key, c.message), err) << c.text;
	}
}

TEST(XMLParserTest, ReportNamesTheInputAndStreamNotReady) {
	TestParser parser;
	// Without input there is no position to report, so the file, line and key part is missing.
	std::string err = captureStderr([&] { EXPECT_FALSE(parser.parse()); });
	EXPECT_EQ("\nParser error: XML stream not ready for reading.\n\n", err);

	const std::string text = "<?xml version='1.0'?>junk";
	// The parser takes over the stream object, but the bytes still belong to text, which has to
	// outlive the parse. The name is "File Stream" even though this stream reads from memory.
	parser.loadStream(new Common::MemoryReadStream((const byte *)text.data(), (uint32)text.size()));
	EXPECT_EQ("File Stream", std::string(parser.inputName().c_str()));
	err = captureStderr([&] { EXPECT_FALSE(parser.parse()); });
	EXPECT_EQ(report("File Stream", 1, "<?xml version='1.0'?>", "Parser expecting key start."), err);
	// The input stays loaded after an error, until close.
	EXPECT_TRUE(parser.hasInput());
	parser.close();
	EXPECT_FALSE(parser.hasInput());
}

TEST(XMLParserTest, IgnoredKeysAreVerifiedButNotCalledBack) {
	TestParser parser;
	ASSERT_TRUE(parseText(parser, withHeader("<doc><skip><item id='1'/><group><item id='2'/></group></skip>"
	                                         "<item id='3'/></doc>")));
	// skip has an open event and no close event, and items 1 and 2 inside it leave nothing. Item 3
	// comes after the closure of skip and is recorded, so the ignoring ends there.
	const std::vector<std::string> expected = {
	    "close xml", "open doc in -", "open skip", "open item id=[3] in doc", "close item", "close doc"};
	EXPECT_EQ(expected, parser.events);

	// Layouts and required properties still hold inside an ignored key.
	TestParser strict;
	std::string err;
	EXPECT_FALSE(parseText(strict, withHeader("<doc><skip><item/></skip></doc>"), &err));
	EXPECT_NE(std::string::npos, err.find("Parser error: Missing required property 'id' inside key 'item'"));
	// fail has a handler, but it is no child of skip, so the layout check refuses it first.
	EXPECT_FALSE(parseText(strict, withHeader("<doc><skip><fail/></skip></doc>"), &err));
	EXPECT_NE(std::string::npos, err.find("Parser error: Unexpected key in the active scope ('fail')."));
}

TEST(XMLParserTest, ReparsingReusesTheLayoutsAndFreesLeftOpenKeys) {
	TestParser parser;
	std::string err;
	EXPECT_FALSE(parseText(parser, withHeader("<doc><group><group>"), &err));
	// The keys open at the error stay until the next parse.
	EXPECT_EQ(3, parser.openKeyCount());

	// Held in a variable because two parses read it without a reload between them.
	const std::string text = withHeader("<doc><item id='1'/></doc>");
	parser.loadBuffer((const byte *)text.data(), (uint32)text.size());
	parser.events.clear();
	EXPECT_TRUE(parser.parse());
	EXPECT_EQ(0, parser.openKeyCount());
	const std::vector<std::string> first = parser.events;
	parser.events.clear();
	// The same input parses again from its first byte.
	EXPECT_TRUE(parser.parse());
	EXPECT_EQ(first, parser.events);
	// The layouts are built once and kept, while cleanup ran for the failed parse and for both
	// good ones.
	EXPECT_EQ(1, parser.buildCount);
	EXPECT_EQ(3, parser.cleanupCount);
}

TEST(XMLParserTest, NulByteEndsTheDocument) {
	TestParser parser;
	// The zero is appended as a single char and the full size is passed on, so there are bytes
	// behind it. If they were read, the stray text would be an error.
	std::string text = withHeader("<doc/>");
	text += '\0';
	text += "garbage that is never read";
	std::string err;
	EXPECT_TRUE(parseText(parser, text, &err)) << err;

	// Here the closure that would complete the document lies behind the zero, so doc counts as
	// still open.
	std::string open = withHeader("<doc>");
	open += '\0';
	open += "</doc>";
	EXPECT_FALSE(parseText(parser, open, &err));
	EXPECT_NE(std::string::npos, err.find("Parser error: Unexpected end of file."));
}

TEST(XMLParserTest, DeepNestingNeedsNoRecursion) {
	// Deep enough that code using a stack frame or more per level would risk running out of stack.
	const int depth = 50000;
	std::string opened = kHeader;
	opened += "<doc>";
	for (int i = 0; i < depth; ++i)
		opened += "<group>";
	std::string text = opened;
	for (int i = 0; i < depth; ++i)
		text += "</group>";
	text += "</doc>";
	TestParser parser;
	std::string err;
	EXPECT_TRUE(parseText(parser, text, &err)) << err.substr(0, 200);
	EXPECT_EQ(depth, parser.maxDepth);

	// Left open at the end: reported, and freed by the destructor.
	TestParser open;
	EXPECT_FALSE(parseText(open, opened, &err));
	EXPECT_NE(std::string::npos, err.find("Parser error: Unexpected end of file."));
}

TEST(XMLParserTest, LoadersNameTheirInputAndTakeOwnership) {
	TestParser parser;
	EXPECT_FALSE(parser.loadStream(nullptr));

	bool deleted = false;
	const std::string text = withHeader("<doc/>");
	auto *stream = new TestSupport::ScriptedReadStream(std::vector<uint8_t>(text.begin(), text.end()));
	stream->deletedFlag = &deleted;
	EXPECT_TRUE(parser.loadStream(stream));
	EXPECT_TRUE(parser.parse());
	// Loading another input gives the first one up.
	byte *copy = (byte *)malloc(text.size());
	memcpy(copy, text.data(), text.size());
	EXPECT_TRUE(parser.loadBuffer(copy, (uint32)text.size(), DisposeAfterUse::YES));
	EXPECT_TRUE(deleted);
	EXPECT_EQ("Memory Stream", std::string(parser.inputName().c_str()));
	EXPECT_TRUE(parser.parse());
	// The disposable buffer is freed with the parser (checked by the sanitizer build).

	EXPECT_FALSE(parser.loadFile(Common::String("no/such/member.xml")));
	// A load that fails still gives up the input loaded before it.
	EXPECT_FALSE(parser.hasInput());
}

TEST(XMLParserTest, ParseIntegerKey) {
	struct Case {
		const char *text;
		int count;
		bool ok;
		std::vector<int> values;
	};
	// The count has to match exactly: two numbers for three and three for two both fail. An empty
	// field reads as 0, as in "1,,3". Spaces around a number are allowed, but a space cannot stand
	// in for the comma. Rows that fail list no values, because the outputs are not checked then.
	const Case cases[] = {
	    {"10, 20 ,30", 3, true, {10, 20, 30}},
	    {" -5 ,+7,  0 ", 3, true, {-5, 7, 0}},
	    {"1,,3", 3, true, {1, 0, 3}},
	    {"42", 1, true, {42}},
	    {"10,20", 3, false, {}},
	    {"10,20,30x", 3, false, {}},
	    {"10 20", 2, false, {}},
	    {"1,2,3", 2, false, {}},
	    {"", 0, true, {}},
	    {"5", 0, false, {}},
	};
	TestParser parser;
	for (const Case &c : cases) {
		// -1 is not an expected value in the table, so an output that was not written shows up as
		// a mismatch.
		int v[3] = {-1, -1, -1};
		const bool ok = parser.parseIntegerKey(c.text, c.count, &v[0], &v[1], &v[2]);
		EXPECT_EQ(c.ok, ok) << c.text;
		for (size_t i = 0; i < c.values.size(); ++i)
			EXPECT_EQ(c.values[i], v[i]) << c.text << " #" << i;
	}
}

} // namespace
