// Arbitrary bytes as a Mac resource file, served to the manager through the search set. Every type
// whose four characters occur in the input is looked up; every resource found is read, named and, for
// cursor types, converted. The input is also converted as a cursor directly.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "core/memstream.h"
#include "files/archive.h"
#include "files/macresman.h"
#include "fuzz/fuzz_check.h"

namespace {

const char kName[] = "fuzz.rsrc";

// One member, the current input, without a copy.
class InputArchive : public Common::Archive {
public:
	const uint8_t *data = nullptr;
	size_t size = 0;

	bool hasFile(const Common::String &name) override { return name == kName; }
	int listMembers(Common::ArchiveMemberList &list) override {
		list.push_back(Common::ArchiveMemberPtr(new Common::GenericArchiveMember(kName, this)));
		return 1;
	}
	Common::ArchiveMemberPtr getMember(const Common::String &name) override {
		if (!hasFile(name))
			return Common::ArchiveMemberPtr();
		return Common::ArchiveMemberPtr(new Common::GenericArchiveMember(name, this));
	}
	Common::SeekableReadStream *createReadStreamForMember(const Common::String &name) const override {
		if (name != kName)
			return nullptr;
		static const byte none = 0;
		return new Common::MemoryReadStream(data ? data : &none, (uint32)size);
	}
};

InputArchive *archive() {
	static InputArchive *arc = [] {
		InputArchive *a = new InputArchive;
		Common::SearchManager::instance().add("fuzz", a, 100, false);
		return a;
	}();
	return arc;
}

void convert(const byte *data, int size, bool colored) {
	byte *bitmap = nullptr;
	byte *palette = nullptr;
	int w = 0, h = 0, hx = 0, hy = 0, key = 0, palSize = 0;
	Common::MacResManager::convertCursor(data, size, &bitmap, &w, &h, &hx, &hy, &key, colored, &palette,
	                                     &palSize);
	FUZZ_CHECK(bitmap && w == 16 && h == 16);
	FUZZ_CHECK(palSize >= 0 && (palSize == 0) == (palette == nullptr));
	if (colored) {
		// Touch every byte handed out, so the sanitizer sees any that do not exist.
		unsigned sum = 0;
		for (int i = 0; i < 256; ++i)
			sum += bitmap[i];
		for (int i = 0; i < palSize * 4; ++i)
			sum += palette[i];
		(void)sum;
	}
	free(bitmap);
	free(palette);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16))
		return 0;
	InputArchive *arc = archive();
	arc->data = data;
	arc->size = size;

	convert(data, (int)size, false);
	convert(data, (int)size, true);

	std::set<std::string> types = {"PICT", "crsr", "CURS", "snd ", "STR#"};
	for (size_t i = 0; i + 4 <= size && types.size() < 4096; ++i)
		types.insert(std::string((const char *)data + i, 4));

	Common::MacResManager m(kName);
	if (!m.isOpen())
		return 0;
	for (const std::string &t : types) {
		if (strlen(t.c_str()) != 4)
			continue;
		Common::Array<int16> ids = m.getResIDArray(t.c_str());
		for (uint i = 0; i < ids.size() && i < 256; ++i) {
			int len = -1;
			byte *res = m.getResource(t.c_str(), ids[i], &len);
			if (res) {
				FUZZ_CHECK(len >= 0 && (size_t)len <= size);
				if (t == "crsr" || t == "CURS")
					convert(res, len, t == "crsr");
				free(res);
			}
			const char *name = m.getResName(t.c_str(), ids[i]);
			if (name)
				FUZZ_CHECK(strlen(name) <= 255);
		}
	}
	return 0;
}
