// ZIP archives from arbitrary bytes: open the archive over a memory stream holding the input, list the
// members and read each one. Refusals are fine; crashes, hangs and bad reads are not.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/memstream.h"
#include "files/zip-archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	Common::ZipArchive *zip =
	    Common::makeZipArchive(new Common::MemoryReadStream(copy, (uint32)size, DisposeAfterUse::YES));
	if (!zip)
		return 0;

	Common::ArchiveMemberList members;
	zip->listMembers(members);
	for (Common::ArchiveMemberList::iterator it = members.begin(); it != members.end(); ++it) {
		Common::SeekableReadStream *s = (*it)->createReadStream();
		if (!s)
			continue;
		byte buf[4096];
		while (s->read(buf, sizeof(buf)) == sizeof(buf)) {
		}
		delete s;
	}
	delete zip;
	return 0;
}
