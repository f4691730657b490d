// Random sequences of reads and seeks on three stream stacks that must agree byte for byte: a memory
// stream over a slice of the input, a seekable window onto the whole input, and a read buffer in
// front of that window.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/bufferedstream.h"
#include "core/memstream.h"
#include "core/substream.h"
#include "fuzz/fuzz_check.h"

namespace {

struct Script {
	const uint8_t *p;
	size_t left;
	uint32_t next() {
		if (!left)
			return 0;
		--left;
		return *p++;
	}
	uint32_t next16() { return next() | (next() << 8); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20))
		return 0;
	Script script = {data, size};
	const uint32_t total = (uint32_t)size;
	uint32_t begin = total ? script.next16() % (total + 1) : 0;
	uint32_t end = total ? script.next16() % (total + 1) : 0;
	if (end < begin) {
		const uint32_t t = begin;
		begin = end;
		end = t;
	}
	const uint32_t capacity = script.next() % 40;

	Common::MemoryReadStream slice(data ? data + begin : data, end - begin);
	Common::MemoryReadStream whole(data, total);
	Common::SeekableSubReadStream window(&whole, begin, end);
	Common::MemoryReadStream whole2(data, total);
	Common::BufferedSeekableReadStream buffered(new Common::SeekableSubReadStream(&whole2, begin, end),
	                                            capacity, DisposeAfterUse::YES);
	Common::SeekableReadStream *const streams[3] = {&slice, &window, &buffered};

	for (int op = 0; op < 200 && script.left; ++op) {
		const uint32_t kind = script.next() % 8;
		const uint32_t arg = script.next16();
		uint8_t out[3][300];
		uint32_t got[3];
		bool ok[3];
		char *line[3];
		switch (kind) {
			case 0:
			case 1:
				for (int i = 0; i < 3; ++i)
					got[i] = streams[i]->read(out[i], arg % 300);
				for (int i = 1; i < 3; ++i)
					FUZZ_CHECK(got[i] == got[0] && memcmp(out[i], out[0], got[0]) == 0);
				FUZZ_CHECK(got[0] <= arg % 300);
				break;
			case 2:
				for (int i = 0; i < 3; ++i)
					got[i] = streams[i]->readUint32BE() ^ streams[i]->readByte();
				FUZZ_CHECK(got[0] == got[1] && got[0] == got[2]);
				break;
			case 3:
			case 4: {
				const int whence = (int)(arg % 4); // 3 is not a valid origin
				const int32_t offset = (int32_t)(int16_t)script.next16();
				for (int i = 0; i < 3; ++i)
					ok[i] = streams[i]->seek(offset, whence);
				FUZZ_CHECK(ok[0] == ok[1] && ok[0] == ok[2]);
				break;
			}
			case 5:
				for (int i = 0; i < 3; ++i) {
					memset(out[i], 0, sizeof(out[i]));
					line[i] = streams[i]->readLine((char *)out[i], arg % 300);
				}
				// A buffer reports its end as soon as its parent has, so with no room for data (size
				// 0 or 1) it may refuse where the others hand back an empty text.
				for (int i = 1; i < (arg % 300 > 1 ? 3 : 2); ++i) {
					FUZZ_CHECK((line[i] == nullptr) == (line[0] == nullptr));
					FUZZ_CHECK(memcmp(out[i], out[0], sizeof(out[0])) == 0);
				}
				break;
			case 6: {
				Common::String s[3];
				for (int i = 0; i < 3; ++i)
					s[i] = streams[i]->readLine();
				FUZZ_CHECK(s[0] == s[1] && s[0] == s[2]);
				break;
			}
			case 7: {
				Common::SeekableReadStream *copies[3];
				for (int i = 0; i < 3; ++i)
					copies[i] = streams[i]->readStream(arg);
				for (int i = 0; i < 3; ++i)
					FUZZ_CHECK(copies[i] != nullptr && copies[i]->size() == copies[0]->size());
				const uint32_t n = (uint32_t)copies[0]->size();
				uint8_t *a = (uint8_t *)malloc(n + 1);
				uint8_t *b = (uint8_t *)malloc(n + 1);
				copies[0]->read(a, n);
				for (int i = 1; i < 3; ++i) {
					FUZZ_CHECK(copies[i]->read(b, n) == n && memcmp(a, b, n) == 0);
				}
				free(a);
				free(b);
				for (int i = 0; i < 3; ++i)
					delete copies[i];
				break;
			}
		}
		for (int i = 0; i < 3; ++i) {
			FUZZ_CHECK(streams[i]->pos() == streams[0]->pos());
			FUZZ_CHECK(streams[i]->size() == streams[0]->size());
			FUZZ_CHECK(streams[i]->pos() >= 0 && streams[i]->pos() <= streams[i]->size());
			FUZZ_CHECK(!streams[i]->err());
			// Whichever way a stream reports its end, it is then really there.
			FUZZ_CHECK(!streams[i]->eos() || streams[i]->pos() == streams[i]->size());
		}
		FUZZ_CHECK(window.eos() == slice.eos());
	}
	return 0;
}
