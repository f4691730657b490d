// Arbitrary bytes through the decompressing streams: once through the detector, once forced into a gzip
// read stream. Everything is read, then the stream is sought around; whatever was decoded cleanly must
// read back the same after every seek. Last, the bytes make a round trip through the write stream.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/memstream.h"
#include "files/gzip-stream.h"
#include "fuzz/fuzz_check.h"

namespace {

// Decoding stops here: a small input may inflate a thousandfold.
const size_t kMaxDecoded = 1 << 20;

class Sink : public Common::WriteStream {
public:
	uint32 write(const void *p, uint32 n) override {
		bytes.insert(bytes.end(), (const uint8_t *)p, (const uint8_t *)p + n);
		return n;
	}
	std::vector<uint8_t> bytes;
};

void exercise(Common::SeekableReadStream &s, const uint8_t *data, size_t size) {
	// Read in pieces whose sizes come from the input.
	std::vector<uint8_t> decoded;
	uint8_t buf[4096];
	size_t i = 0;
	bool capped = false;
	for (;;) {
		const uint32 want = 1 + (size ? data[i++ % size] * 13 : 0) % sizeof(buf);
		const uint32 got = s.read(buf, want);
		FUZZ_CHECK(got <= want);
		decoded.insert(decoded.end(), buf, buf + got);
		FUZZ_CHECK(s.pos() == (int32)decoded.size());
		if (got < want)
			break;
		if (decoded.size() >= kMaxDecoded) {
			capped = true;
			break;
		}
	}
	const bool clean = !s.err() && !capped;

	// Seek to targets taken from the input and compare what comes next with the first pass.
	for (int step = 0; step < 12; ++step) {
		const uint32 r = size ? ((uint32)data[(i + step) % size] << 8 | data[(i + 7 * step + 3) % size]) : 0;
		const int whence = step % 3;
		const int32 target = (int32)(r % (decoded.size() + 16)); // for SEEK_SET and SEEK_CUR
		int32 offset;
		if (whence == SEEK_SET)
			offset = target;
		else if (whence == SEEK_CUR)
			offset = target - s.pos();
		else
			offset = -(int32)(r % 64);
		const bool ok = s.seek(offset, whence);
		const int32 at = s.pos();
		FUZZ_CHECK(at >= 0);
		if (!ok)
			continue;
		if (whence != SEEK_END)
			FUZZ_CHECK(at == target);
		FUZZ_CHECK(!s.eos());
		if (capped || (size_t)at > decoded.size())
			continue;
		const uint32 n = s.read(buf, 64);
		FUZZ_CHECK(s.pos() == at + (int32)n);
		const size_t same = n < decoded.size() - at ? n : decoded.size() - at;
		FUZZ_CHECK(same == 0 || memcmp(buf, decoded.data() + at, same) == 0);
		if (clean)
			FUZZ_CHECK(n == (decoded.size() - at < 64 ? decoded.size() - at : 64));
	}
	if (clean && dynamic_cast<Common::GZipReadStream *>(&s)) {
		// Within the decoded data every seek succeeds; beyond it none does.
		FUZZ_CHECK(s.seek((int32)decoded.size() / 2, SEEK_SET));
		FUZZ_CHECK(s.pos() == (int32)decoded.size() / 2);
		FUZZ_CHECK(!s.seek((int32)decoded.size() + 1, SEEK_SET));
		FUZZ_CHECK(s.pos() == (int32)decoded.size());
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16))
		return 0;

	Common::SeekableReadStream *s =
	    Common::wrapCompressedReadStream(new Common::MemoryReadStream(data, (uint32)size));
	exercise(*s, data, size);
	delete s;

	Common::GZipReadStream forced(new Common::MemoryReadStream(data, (uint32)size));
	exercise(forced, data, size);

	Sink *sink = new Sink;
	std::vector<uint8_t> packed;
	{
		Common::GZipWriteStream gz(sink);
		FUZZ_CHECK(gz.write(data, (uint32)size) == size);
		gz.finalize();
		FUZZ_CHECK(!gz.err());
		packed = sink->bytes;
	}
	Common::GZipReadStream back(new Common::MemoryReadStream(packed.data(), (uint32)packed.size()));
	FUZZ_CHECK(back.size() == (int32)size);
	std::vector<uint8_t> out(size + 1);
	FUZZ_CHECK(back.read(out.data(), (uint32)size + 1) == size);
	FUZZ_CHECK(!back.err() && back.eos());
	FUZZ_CHECK(size == 0 || memcmp(out.data(), data, size) == 0);
	return 0;
}
