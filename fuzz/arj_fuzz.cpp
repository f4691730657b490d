// ARJ archives from arbitrary bytes: the input is the archive file "fuzz.arj", served from memory by an
// archive at the top of the search set; the ARJ archive indexes it, lists the members and extracts each.
// Refusals are fine; crashes, hangs and bad reads are not.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/memstream.h"
#include "files/arj-archive.h"

namespace {

// The one file of the current input.
class InputArchive : public Common::Archive {
public:
	const uint8_t *_data = nullptr;
	size_t _size = 0;

	bool hasFile(const Common::String &name) override { return name.equalsIgnoreCase("fuzz.arj"); }
	int listMembers(Common::ArchiveMemberList &) override { return 0; }
	Common::ArchiveMemberPtr getMember(const Common::String &) override { return Common::ArchiveMemberPtr(); }
	Common::SeekableReadStream *createReadStreamForMember(const Common::String &name) const override {
		if (!name.equalsIgnoreCase("fuzz.arj"))
			return nullptr;
		return new Common::MemoryReadStream(_data, (uint32)_size);
	}
};

// A member may honestly claim 16 MiB from a few bytes (codes that cost no bits); keep the runs quick by
// not extracting from inputs in which anything that looks like a header claims more than 4 MiB.
bool claimsHugeMember(const uint8_t *data, size_t size) {
	for (size_t at = 0; at + 24 <= size; ++at) {
		if (data[at] != 0x60 || data[at + 1] != 0xEA)
			continue;
		const uint32_t orig = READ_LE_UINT32(data + at + 20);
		if (orig > (4u << 20) && orig < 0x80000000u)
			return true;
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static InputArchive *input = nullptr;
	if (!input) {
		input = new InputArchive;
		Common::SearchManager::instance().add("fuzz-input", input, 1000, false);
	}
	input->_data = data;
	input->_size = size;

	Common::ArjArchive *arj = Common::makeArjArchive("fuzz.arj");
	Common::ArchiveMemberList members;
	arj->listMembers(members);
	if (!claimsHugeMember(data, size)) {
		for (Common::ArchiveMemberList::iterator it = members.begin(); it != members.end(); ++it)
			delete (*it)->createReadStream();
	}
	delete arj;
	return 0;
}
