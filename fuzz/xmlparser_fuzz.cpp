// Arbitrary bytes as an XML document for a permissive vocabulary: keys a, b and c nest inside each
// other without limit, b needs an id, c skips its content, a value "fail" refuses the key and a b with a
// "stop" property refuses its closing. No error of the parser is fatal, so every input is parsed twice
// (the second parse reuses the layouts and frees what the first left open).
#include <stddef.h>
#include <stdint.h>

#include "core/memstream.h"
#include "files/xmlparser.h"

namespace {

class FuzzParser : public Common::XMLParser {
	class Layout : public XMLKeyLayout {
	public:
		bool doCallback(XMLParser *, ParserNode *node) override {
			for (Common::StringMap::const_iterator i = node->values.begin(); i != node->values.end(); ++i) {
				if (i->_value == "fail")
					return false;
			}
			return true;
		}
	};

	void declare(XMLKeyLayout *layout, const char *name, bool required) {
		XMLKeyLayout::XMLKeyProperty prop;
		prop.name = name;
		prop.required = required;
		layout->properties.push_back(prop);
	}

	void buildLayout() override {
		_rootLayout = new Layout();
		const char *const names[] = {"a", "b", "c"};
		XMLKeyLayout *keys[3];
		for (int i = 0; i < 3; ++i) {
			keys[i] = new Layout();
			_ownedLayouts.push_back(keys[i]);
			declare(keys[i], "x", false);
			declare(keys[i], "stop", false);
			declare(keys[i], "id", i == 1);
			_rootLayout->children[names[i]] = keys[i];
		}
		for (int i = 0; i < 3; ++i) {
			for (int j = 0; j < 3; ++j)
				keys[i]->children[names[j]] = keys[j];
		}
	}

	bool keyCallback(ParserNode *node) override {
		if (node->name.equalsIgnoreCase("c"))
			node->ignore = true;
		const Common::String &x = node->values["x"];
		int v[3];
		parseIntegerKey(x.c_str(), (int)(x.size() % 4), &v[0], &v[1], &v[2]);
		getParentNode(node);
		return static_cast<Layout *>(node->layout)->doCallback(this, node);
	}

	bool closedKeyCallback(ParserNode *node) override {
		if (node->name.equalsIgnoreCase("b") && node->values.contains("stop"))
			return parserError("Key '%s' may not close.", node->name.c_str());
		return true;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzParser parser;
	parser.loadStream(new Common::MemoryReadStream(data, (uint32)size));
	parser.parse();
	parser.parse();
	parser.close();
	return 0;
}
