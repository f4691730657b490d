// The gzip streams against the gzip tool and zlib's own one-shot functions: what we write, gzip
// decompresses; what gzip and zlib make, we read back; plain data passes; seeks restart or skip;
// broken data ends in error flags.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/gzip-stream.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_streams.h"

namespace {

using TestSupport::readFileBytes;
using TestSupport::writeFile;

using TestSupport::TempDir;

typedef std::vector<uint8_t> Bytes;

// Text-like data with repeats and some noise, so that it compresses the way saves do.
Bytes sampleData(size_t size, uint32_t seed = 7) {
	static const char *const kWords[] = {"room ", "inventory ", "score=", "flag ", "actor ", "\n", "0x1F8B "};
	std::mt19937 rng(seed);
	Bytes data;
	data.reserve(size);
	while (data.size() < size) {
		if (rng() % 8 == 0) {
			data.push_back((uint8_t)rng());
		} else {
			const char *w = kWords[rng() % 7];
			while (*w && data.size() < size)
				data.push_back((uint8_t)*w++);
		}
	}
	return data;
}

// Runs the shell command; true when it exited with status 0.
bool run(const std::string &cmd) {
	return system(cmd.c_str()) == 0;
}

Bytes zlibCompress(const Bytes &data, int level) {
	uLongf len = compressBound(data.size());
	Bytes out(len);
	EXPECT_EQ(Z_OK, compress2(out.data(), &len, data.data(), data.size(), level));
	out.resize(len);
	return out;
}

// A write sink into a vector that accepts at most `limit` bytes in all, and whose finalize can be made
// to fail the way a full disk fails at the last flush.
class VectorWriteStream : public Common::WriteStream {
public:
	explicit VectorWriteStream(Bytes &out, size_t limit = SIZE_MAX) : _out(out), _limit(limit) {}
	~VectorWriteStream() override {
		if (deleted)
			*deleted = true;
	}

	bool err() const override { return _err; }
	void clearErr() override { _err = false; }
	uint32 write(const void *dataPtr, uint32 dataSize) override {
		size_t n = dataSize;
		if (_out.size() + n > _limit) {
			n = _limit - _out.size();
			_err = true;
		}
		_out.insert(_out.end(), (const uint8_t *)dataPtr, (const uint8_t *)dataPtr + n);
		return (uint32)n;
	}
	void finalize() override {
		++finalizeCalls;
		if (failFinalize)
			_err = true;
	}

	int finalizeCalls = 0;
	bool failFinalize = false;
	bool *deleted = nullptr;

private:
	Bytes &_out;
	size_t _limit;
	bool _err = false;
};

// Compresses data with our write stream, in pieces of the given size.
Bytes ourGzip(const Bytes &data, size_t piece = 1000) {
	Bytes out;
	Common::GZipWriteStream gz(new VectorWriteStream(out));
	for (size_t at = 0; at < data.size(); at += piece) {
		const uint32 n = (uint32)std::min(piece, data.size() - at);
		EXPECT_EQ(n, gz.write(data.data() + at, n));
	}
	gz.finalize();
	EXPECT_FALSE(gz.err());
	return out;
}

// Reads the stream to its end in pieces of the given size.
Bytes readAll(Common::ReadStream &s, uint32 piece = 777) {
	Bytes out;
	std::vector<uint8_t> buf(piece);
	for (;;) {
		const uint32 n = s.read(buf.data(), piece);
		out.insert(out.end(), buf.begin(), buf.begin() + n);
		if (n < piece)
			break;
	}
	return out;
}

// A gzip read stream over a copy of the bytes (the memory stream does not own them).
struct GzReader {
	Bytes bytes;
	Common::SeekableReadStream *stream;
	explicit GzReader(const Bytes &b) : bytes(b) {
		stream = Common::wrapCompressedReadStream(
		    new Common::MemoryReadStream(bytes.data(), (uint32)bytes.size()));
	}
	~GzReader() { delete stream; }
};

} // namespace

TEST(GZipWriteStream, OutputDecompressesWithGzipTool) {
	TempDir dir;
	struct Case {
		const char *name;
		size_t size;
		size_t piece;
	};
	const Case cases[] = {
	    {"empty", 0, 1},
	    {"abc", 3, 3},
	    {"one-buffer-boundary", 16384 * 3, 16384},
	    {"large-odd-pieces", 600001, 4099},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Bytes data = sampleData(c.size);
		const Bytes gz = ourGzip(data, c.piece);
		ASSERT_GE(gz.size(), 18u);
		EXPECT_EQ(0x1F, gz[0]);
		EXPECT_EQ(0x8B, gz[1]);
		// ISIZE, the last four bytes, holds the length.
		const uint32_t isize = gz[gz.size() - 4] | (gz[gz.size() - 3] << 8) | (gz[gz.size() - 2] << 16) |
		                       ((uint32_t)gz[gz.size() - 1] << 24);
		EXPECT_EQ(c.size, isize);

		writeFile(dir.path("out.gz"), gz);
		ASSERT_TRUE(run("gzip -t '" + dir.path("out.gz") + "'"));
		ASSERT_TRUE(run("gzip -dc '" + dir.path("out.gz") + "' > '" + dir.path("out") + "'"));
		EXPECT_EQ(data, readFileBytes(dir.path("out")));
	}
}

TEST(GZipWriteStream, DestructorFinalizesTheSameWayAsFinalize) {
	const Bytes abc = {'a', 'b', 'c'};
	const Bytes finalized = ourGzip(abc);

	Bytes byDestructor;
	bool deleted = false;
	{
		VectorWriteStream *sink = new VectorWriteStream(byDestructor);
		sink->deleted = &deleted;
		Common::GZipWriteStream gz(sink);
		EXPECT_EQ(3u, gz.write("abc", 3));
	}
	EXPECT_TRUE(deleted);
	EXPECT_EQ(finalized, byDestructor);
}

TEST(GZipWriteStream, AfterFinalizeWritesAreRefusedWithoutError) {
	Bytes out;
	VectorWriteStream *sink = new VectorWriteStream(out);
	Common::GZipWriteStream gz(sink);
	gz.write("abc", 3);
	gz.finalize();
	const size_t size = out.size();
	EXPECT_EQ(1, sink->finalizeCalls);

	EXPECT_EQ(0u, gz.write("more", 4));
	EXPECT_FALSE(gz.err());
	gz.finalize();
	EXPECT_EQ(1, sink->finalizeCalls);
	EXPECT_EQ(size, out.size());
}

TEST(GZipWriteStream, RefusedBytesTurnIntoAnError) {
	// The sink takes 20000 bytes: the first full buffer fails part-way.
	const Bytes data = sampleData(400000, 3);
	Bytes out;
	VectorWriteStream *sink = new VectorWriteStream(out, 20000);
	Common::GZipWriteStream gz(sink);
	uint32 taken = 0;
	for (size_t at = 0; at < data.size(); at += 4096)
		taken += gz.write(data.data() + at, (uint32)std::min<size_t>(4096, data.size() - at));
	EXPECT_LT(taken, data.size());
	EXPECT_TRUE(gz.err());
	EXPECT_EQ(0u, gz.write("x", 1));

	// The stream's own failure outlives clearing the sink's.
	gz.clearErr();
	EXPECT_TRUE(gz.err());
	gz.finalize();
	EXPECT_TRUE(gz.err());
	EXPECT_LE(out.size(), 20000u);
}

TEST(GZipWriteStream, FailureAtTheLastFlushShowsAfterFinalize) {
	Bytes out;
	VectorWriteStream *sink = new VectorWriteStream(out);
	sink->failFinalize = true;
	Common::GZipWriteStream gz(sink);
	EXPECT_EQ(3u, gz.write("abc", 3));
	EXPECT_FALSE(gz.err());
	gz.finalize();
	EXPECT_TRUE(gz.err());
}

TEST(GZipWriteStream, RemainderThatDoesNotFitIsAnError) {
	// Small data stays in the buffer until finalize; a sink too small for it fails there.
	Bytes out;
	VectorWriteStream *sink = new VectorWriteStream(out, 5);
	Common::GZipWriteStream gz(sink);
	EXPECT_EQ(3u, gz.write("abc", 3));
	EXPECT_FALSE(gz.err());
	gz.finalize();
	EXPECT_TRUE(gz.err());
}

TEST(GZipReadStream, ReadsWhatGzipAndZlibMade) {
	TempDir dir;
	const Bytes data = sampleData(300000, 11);
	writeFile(dir.path("data"), data);

	struct Case {
		const char *name;
		Bytes compressed;
		int32 expectedSize; // size() before anything is read
	};
	std::vector<Case> cases;
	for (const char *level : {"-1", "-6", "-9"}) {
		ASSERT_TRUE(run(std::string("gzip -n ") + level + " -c '" + dir.path("data") + "' > '" +
		                dir.path("data.gz") + "'"));
		cases.push_back({level, readFileBytes(dir.path("data.gz")), (int32)data.size()});
	}
	// A name and a comment in the header (gzip keeps the file name without -n).
	ASSERT_TRUE(run("gzip -c '" + dir.path("data") + "' > '" + dir.path("named.gz") + "'"));
	cases.push_back({"with-name", readFileBytes(dir.path("named.gz")), (int32)data.size()});
	// zlib data carries no size. Levels 1, 6 and 9 give the headers 78 01, 78 9C and 78 DA.
	for (int level : {1, 6, 9})
		cases.push_back({"zlib", zlibCompress(data, level), 0});
	cases.push_back({"ours", ourGzip(data), (int32)data.size()});

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GzReader r(c.compressed);
		ASSERT_NE(nullptr, dynamic_cast<Common::GZipReadStream *>(r.stream));
		EXPECT_EQ(c.expectedSize, r.stream->size());
		EXPECT_EQ(data, readAll(*r.stream, 4096));
		EXPECT_FALSE(r.stream->err());
		EXPECT_TRUE(r.stream->eos());
		EXPECT_EQ((int32)data.size(), r.stream->pos());
	}
}

TEST(GZipReadStream, EndOfStreamOnlyAfterAShortRead) {
	const Bytes data = sampleData(300, 5);
	GzReader r(ourGzip(data));
	EXPECT_EQ(300, r.stream->size());
	uint8_t buf[300];
	ASSERT_EQ(300u, r.stream->read(buf, 300));
	EXPECT_FALSE(r.stream->eos());
	EXPECT_EQ(0u, r.stream->read(buf, 1));
	EXPECT_TRUE(r.stream->eos());
	EXPECT_FALSE(r.stream->err());
	r.stream->clearErr();
	EXPECT_FALSE(r.stream->eos());
}

TEST(GZipReadStream, WorksOverASourceThatDeliversInDribs) {
	// Each read of the wrapped stream gives at most 7 bytes without being at its end.
	const Bytes data = sampleData(50000, 9);
	Common::GZipReadStream gz(new TestSupport::ScriptedReadStream(ourGzip(data), 7));
	EXPECT_EQ(data, readAll(gz, 1000));
	EXPECT_FALSE(gz.err());
}

TEST(GZipReadStream, SeeksForwardAndBackward) {
	const Bytes data = sampleData(100000, 13);
	GzReader r(ourGzip(data));
	Common::SeekableReadStream &s = *r.stream;
	uint8_t buf[500];
	ASSERT_EQ(500u, s.read(buf, 500));

	struct Step {
		int32 offset;
		int whence;
		bool ok;
		int32 pos; // afterwards
	};
	const Step steps[] = {
	    {10, SEEK_SET, true, 10},           // backward: restarts
	    {5000, SEEK_CUR, true, 5010},       // forward: skips
	    {-4000, SEEK_CUR, true, 1010},      // backward from the current position
	    {-10, SEEK_END, true, 99990},       // gzip data knows its size
	    {0, SEEK_END, true, 100000},        // exactly the end
	    {-1, SEEK_SET, false, 100000},      // negative target: refused, nothing moves
	    {-100001, SEEK_CUR, false, 100000}, //   also from the current position
	    {0, 3, false, 100000},              // unknown origin
	    {77777, SEEK_SET, true, 77777},
	    {77777, SEEK_SET, true, 77777}, // to where it is
	};
	for (const Step &st : steps) {
		SCOPED_TRACE(testing::Message() << st.offset << "/" << st.whence);
		EXPECT_EQ(st.ok, s.seek(st.offset, st.whence));
		EXPECT_EQ(st.pos, s.pos());
		EXPECT_FALSE(s.err());
		EXPECT_FALSE(s.eos());
		if (st.pos < 100000) {
			const uint32 n = s.read(buf, 3);
			ASSERT_EQ(3u, n);
			EXPECT_EQ(0, memcmp(buf, data.data() + st.pos, 3));
			ASSERT_TRUE(s.seek(-3, SEEK_CUR));
		}
	}
}

TEST(GZipReadStream, SeekPastTheEndStopsThere) {
	const Bytes data = sampleData(3000, 17);
	for (bool zlibForm : {false, true}) {
		SCOPED_TRACE(zlibForm ? "zlib" : "gzip");
		GzReader r(zlibForm ? zlibCompress(data, 6) : ourGzip(data));
		EXPECT_FALSE(r.stream->seek(5000, SEEK_SET));
		EXPECT_EQ(3000, r.stream->pos());
		EXPECT_FALSE(r.stream->err());
		EXPECT_TRUE(r.stream->eos());
		// Still usable: back to the start.
		EXPECT_TRUE(r.stream->seek(0, SEEK_SET));
		EXPECT_EQ(data, readAll(*r.stream));
	}
}

TEST(GZipReadStream, SeekEndIsRefusedWhenTheSizeIsUnknown) {
	const Bytes data = sampleData(3000, 19);
	GzReader r(zlibCompress(data, 9));
	EXPECT_EQ(0, r.stream->size());
	uint8_t buf[100];
	ASSERT_EQ(100u, r.stream->read(buf, 100));
	EXPECT_FALSE(r.stream->seek(-10, SEEK_END));
	EXPECT_FALSE(r.stream->seek(0, SEEK_END));
	EXPECT_EQ(100, r.stream->pos());
	ASSERT_EQ(1u, r.stream->read(buf, 1));
	EXPECT_EQ(data[100], buf[0]);
}

TEST(GZipReadStream, BrokenDataGivesErrorFlags) {
	const Bytes data = sampleData(200000, 23);
	const Bytes gz = ourGzip(data);
	ASSERT_GT(gz.size(), 1000u);

	struct Case {
		const char *name;
		Bytes bytes;
		bool truncated; // what comes out is a prefix of the data
	};
	std::vector<Case> cases;
	cases.push_back({"header only", Bytes(gz.begin(), gz.begin() + 10), true});
	cases.push_back({"cut in the middle", Bytes(gz.begin(), gz.begin() + gz.size() / 2), true});
	cases.push_back({"trailer missing", Bytes(gz.begin(), gz.end() - 8), true});
	cases.push_back({"last byte missing", Bytes(gz.begin(), gz.end() - 1), true});
	Bytes flipped = gz;
	flipped[gz.size() / 3] ^= 0x55;
	cases.push_back({"corrupt deflate data", flipped, false});
	Bytes badCrc = gz;
	badCrc[gz.size() - 6] ^= 1;
	cases.push_back({"corrupt checksum", badCrc, true});
	Bytes badMethod = gz;
	badMethod[2] = 7;
	cases.push_back({"unknown method", badMethod, true});
	Bytes zl = zlibCompress(data, 6);
	cases.push_back({"zlib cut", Bytes(zl.begin(), zl.begin() + zl.size() / 2), true});

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GzReader r(c.bytes);
		ASSERT_NE(nullptr, dynamic_cast<Common::GZipReadStream *>(r.stream));
		const Bytes got = readAll(*r.stream, 5000);
		EXPECT_TRUE(r.stream->err());
		EXPECT_LE(got.size(), data.size());
		if (c.truncated) {
			EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << "not a prefix of the data";
		}
		EXPECT_EQ((int32)got.size(), r.stream->pos());

		// The failure survives clearErr; no read gets past it; forward seeks fail.
		r.stream->clearErr();
		EXPECT_TRUE(r.stream->err());
		uint8_t b;
		EXPECT_EQ(0u, r.stream->read(&b, 1));
		EXPECT_FALSE(r.stream->seek(10, SEEK_CUR));

		// A backward seek starts again and clears it until the same spot.
		if (r.stream->pos() > 0) {
			EXPECT_TRUE(r.stream->seek(0, SEEK_SET));
			EXPECT_FALSE(r.stream->err());
			EXPECT_EQ(got, readAll(*r.stream, 5000));
			EXPECT_TRUE(r.stream->err());
		}
	}
}

TEST(GZipReadStream, ReadFailureOfTheWrappedStreamIsAnError) {
	const Bytes data = sampleData(100000, 29);
	TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(ourGzip(data), 1000);
	Common::GZipReadStream gz(src);
	uint8_t buf[100];
	ASSERT_EQ(100u, gz.read(buf, 100));
	src->failReads(true);
	readAll(gz);
	EXPECT_TRUE(gz.err());
}

TEST(GZipReadStream, OwnsTheWrappedStream) {
	bool deleted = false;
	TestSupport::ScriptedReadStream *src = new TestSupport::ScriptedReadStream(ourGzip(sampleData(10)));
	src->deletedFlag = &deleted;
	delete new Common::GZipReadStream(src);
	EXPECT_TRUE(deleted);
}

TEST(WrapCompressedReadStream, DetectsGzipAndZlibAndPassesTheRest) {
	struct Case {
		const char *name;
		Bytes bytes;
		bool wrapped;
	};
	const Case cases[] = {
	    {"gzip magic", {0x1F, 0x8B, 8, 0}, true},
	    {"zlib 78 9C", {0x78, 0x9C, 0}, true},
	    {"zlib 78 01", {0x78, 0x01}, true},
	    {"zlib 78 DA", {0x78, 0xDA}, true},
	    {"zlib 48 0D (small window)", {0x48, 0x0D}, true},
	    {"78 9D: check fails", {0x78, 0x9D}, false},
	    {"79 9C: not method 8", {0x79, 0x9C}, false},
	    {"1F 8C", {0x1F, 0x8C}, false},
	    {"text", {'T', 'H', 'I', 'S'}, false},
	    {"one byte", {0x1F}, false},
	    {"empty", {}, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Common::MemoryReadStream *mem = new Common::MemoryReadStream(c.bytes.data(), (uint32)c.bytes.size());
		Common::SeekableReadStream *s = Common::wrapCompressedReadStream(mem);
		EXPECT_EQ(c.wrapped, s != mem);
		if (!c.wrapped) {
			EXPECT_EQ(0, mem->pos());
			EXPECT_FALSE(mem->eos());
		}
		delete s;
	}
	EXPECT_EQ(nullptr, Common::wrapCompressedReadStream(nullptr));
	EXPECT_EQ(nullptr, Common::wrapCompressedWriteStream(nullptr));
}

TEST(WrapCompressedReadStream, PlainDataKeepsItsPosition) {
	const char text[] = "THE plain save data";
	// From the middle, from one byte before the end (short peek), and at the end (nothing to peek).
	for (int32 start : {4, (int32)sizeof(text) - 1, (int32)sizeof(text)}) {
		SCOPED_TRACE(start);
		Common::MemoryReadStream *mem = new Common::MemoryReadStream((const byte *)text, sizeof(text));
		ASSERT_TRUE(mem->seek(start));
		Common::SeekableReadStream *s = Common::wrapCompressedReadStream(mem);
		ASSERT_EQ(mem, s);
		EXPECT_EQ(start, s->pos());
		EXPECT_FALSE(s->eos());
		char buf[sizeof(text)];
		EXPECT_EQ(sizeof(text) - start, s->read(buf, sizeof(text)));
		EXPECT_EQ(0, memcmp(buf, text + start, sizeof(text) - start));
		delete s;
	}
}

TEST(Uncompress, OneShotZlibData) {
	const Bytes data = sampleData(70000, 31);
	const Bytes z = zlibCompress(data, 6);

	Bytes out(data.size());
	unsigned long len = out.size();
	EXPECT_TRUE(Common::uncompress(out.data(), &len, z.data(), z.size()));
	EXPECT_EQ(data.size(), len);
	EXPECT_EQ(data, out);

	len = data.size() - 1; // no room for the last byte
	EXPECT_FALSE(Common::uncompress(out.data(), &len, z.data(), z.size()));

	Bytes broken = z;
	broken[broken.size() / 2] ^= 0xFF;
	len = out.size();
	EXPECT_FALSE(Common::uncompress(out.data(), &len, broken.data(), broken.size()));

	len = out.size();
	EXPECT_FALSE(Common::uncompress(out.data(), &len, z.data(), z.size() / 2));
}

// One inflater for blocks in turn gives what uncompress gives: whole blocks, as much as the room or a cut
// block holds, and nothing for a head zlib refuses.
TEST(ZlibInflater, InflatesBlocksInTurnAsUncompressDoes) {
	const Bytes first = sampleData(70000, 31), second = sampleData(5000, 32);
	const Bytes z1 = zlibCompress(first, 6), z2 = zlibCompress(second, 9);
	Common::ZlibInflater inflater;
	Bytes out(first.size());
	ASSERT_EQ(first.size(),
	          inflater.inflateBlock(out.data(), (uint32)out.size(), z1.data(), (uint32)z1.size()));
	EXPECT_EQ(first, out);
	ASSERT_EQ(second.size(),
	          inflater.inflateBlock(out.data(), (uint32)out.size(), z2.data(), (uint32)z2.size()));
	EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin()));

	EXPECT_EQ(100u, inflater.inflateBlock(out.data(), 100, z1.data(), (uint32)z1.size()));
	EXPECT_TRUE(std::equal(first.begin(), first.begin() + 100, out.begin()));
	const uint32 fromHalf =
	    inflater.inflateBlock(out.data(), (uint32)out.size(), z1.data(), (uint32)z1.size() / 2);
	EXPECT_GT(fromHalf, 0u);
	EXPECT_LT(fromHalf, first.size());
	EXPECT_TRUE(std::equal(first.begin(), first.begin() + fromHalf, out.begin()));

	// z2 under another head: method and window byte, then the flag bits above the check bits.
	auto withHead = [&](uint8_t cmf, uint8_t flags) {
		Bytes z = z2;
		z[0] = cmf;
		z[1] = flags;
		z[1] = (uint8_t)(z[1] + (31 - (cmf * 256 + z[1]) % 31) % 31);
		return z;
	};
	const Bytes refused[] = {Bytes{0x78}, Bytes{0x78, 0x9D, 1, 2}, withHead(0x78, 0x20), withHead(0x88, 0x00),
	                         withHead(0x77, 0x00)};
	for (const Bytes &z : refused) {
		unsigned long len = out.size();
		EXPECT_FALSE(Common::uncompress(out.data(), &len, z.data(), z.size()));
		EXPECT_EQ(0u, inflater.inflateBlock(out.data(), (uint32)out.size(), z.data(), (uint32)z.size()));
	}
}
