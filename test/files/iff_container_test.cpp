#include "files/iff-container.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "core/memstream.h"
#include "test/support/byte_writers.h"
#include "test/support/child_process.h"
#include "test/support/test_streams.h"

using TestSupport::ScriptedReadStream;

namespace {

uint32 tag(const char *s) {
	return ((uint32)(byte)s[0] << 24) | ((uint32)(byte)s[1] << 16) | ((uint32)(byte)s[2] << 8) | (byte)s[3];
}

using TestSupport::be32;

// A chunk: id, length, data and (for an odd length) a pad byte written as padByte.
std::string chunk(const char *id, const std::string &data, char padByte = '\0') {
	std::string s = std::string(id, 4) + be32((uint32)data.size()) + data;
	if (data.size() & 1)
		s += padByte;
	return s;
}

// A FORM with the given size field (the right one when formSize is -1).
std::string form(const char *type, const std::string &chunks, int64_t formSize = -1) {
	const uint32 size = formSize < 0 ? (uint32)(4 + chunks.size()) : (uint32)formSize;
	return "FORM" + be32(size) + std::string(type, 4) + chunks;
}

std::vector<uint8_t> bytes(const std::string &s) {
	return std::vector<uint8_t>(s.begin(), s.end());
}

struct Seen {
	uint32 id;
	uint32 size;
	std::string data;
};

// The recorder was shown exactly the chunks expected, in order.
void expectSeen(const std::vector<Seen> &expected, const std::vector<Seen> &seen) {
	ASSERT_EQ(expected.size(), seen.size());
	for (size_t i = 0; i < expected.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(expected[i].id, seen[i].id);
		EXPECT_EQ(expected[i].size, seen[i].size);
		EXPECT_EQ(expected[i].data, seen[i].data);
	}
}

// Records every chunk it is shown. It reads up to readLimit bytes of each (all when negative) in one
// request of readRequest bytes (the chunk's size when 0), and asks to stop at chunk number stopAt.
class Recorder {
public:
	std::vector<Seen> seen;
	int readLimit = -1;
	uint32 readRequest = 0;
	int stopAt = -1;
	ScriptedReadStream *source = nullptr; // when given, its position is noted after each chunk
	std::vector<int32> posAfterRead;

	bool onChunk(Common::IFFChunk &c) {
		Seen s{c.id, c.size, ""};
		uint32 want = readLimit < 0 ? (readRequest ? readRequest : c.size + 16) : (uint32)readLimit;
		if (want > 1 << 20)
			want = 1 << 20;
		std::string buf(want, '\0');
		const uint32 got = want ? c.stream->read(&buf[0], want) : 0;
		s.data = buf.substr(0, got);
		seen.push_back(s);
		if (source)
			posAfterRead.push_back(source->pos());
		return stopAt >= 0 && (int)seen.size() == stopAt + 1;
	}
};

typedef Common::Functor1Mem<Common::IFFChunk &, bool, Recorder> RecorderCallback;

// Walks the bytes once; returns what was printed to standard error.
std::string walk(const std::string &data, Recorder &rec, ScriptedReadStream **keep = nullptr) {
	ScriptedReadStream *in = new ScriptedReadStream(bytes(data));
	rec.source = in;
	::testing::internal::CaptureStderr();
	{
		Common::IFFParser parser(in, false);
		RecorderCallback cb(&rec, &Recorder::onChunk);
		parser.parse(cb);
	}
	std::string err = ::testing::internal::GetCapturedStderr();
	if (keep)
		*keep = in;
	else
		delete in;
	return err;
}

TEST(IFFParserTest, WalksChunksInOrderWithExactDataAndSkipsPadBytes) {
	struct Case {
		const char *name;
		std::string input;
		std::vector<Seen> expected;
		int32 endPos; // where the input stands after the walk
	};
	const std::string nested = form("ILBM", chunk("BMHD", "abcd"));
	const Case cases[] = {
	    {"type only", form("8SVX", ""), {}, 12},
	    {"lengths 3 and 4",
	     form("PBM ", chunk("BMHD", "abc", 'X') + chunk("BODY", "wxyz")),
	     {{tag("BMHD"), 3, "abc"}, {tag("BODY"), 4, "wxyz"}},
	     36},
	    {"empty chunk",
	     form("TEST", chunk("NONE", "") + chunk("ONE ", "q", 'P')),
	     {{tag("NONE"), 0, ""}, {tag("ONE "), 1, "q"}},
	     30},
	    // Containers inside the form are not entered.
	    {"nested FORM",
	     form("ANIM", chunk("ANHD", "12345", 'p') + nested),
	     {{tag("ANHD"), 5, "12345"}, {tag("FORM"), (uint32)nested.size() - 8, nested.substr(8)}},
	     (int32)(12 + 14 + nested.size())},
	    // Bytes after the form are left alone.
	    {"trailing bytes", form("TEST", chunk("DATA", "xy")) + "JUNKJUNK", {{tag("DATA"), 2, "xy"}}, 22},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Recorder rec;
		ScriptedReadStream *in = nullptr;
		EXPECT_EQ("", walk(c.input, rec, &in));
		ASSERT_NO_FATAL_FAILURE(expectSeen(c.expected, rec.seen));
		EXPECT_EQ(c.endPos, in->pos());
		delete in;
	}
}

TEST(IFFParserTest, WhatTheCallbackLeavesIsSkipped) {
	const std::string input =
	    form("TEST", chunk("AAAA", "0123456", '!') + chunk("BBBB", "abcdefgh") + chunk("CCCC", "xyz", '!'));
	for (int limit : {0, 1, 4, 7}) {
		SCOPED_TRACE(limit);
		Recorder rec;
		rec.readLimit = limit;
		EXPECT_EQ("", walk(input, rec));
		ASSERT_EQ(3u, rec.seen.size());
		EXPECT_EQ(std::string("0123456").substr(0, limit), rec.seen[0].data);
		EXPECT_EQ(std::string("abcdefgh").substr(0, limit), rec.seen[1].data);
		EXPECT_EQ(std::string("xyz").substr(0, limit), rec.seen[2].data);
	}
}

TEST(IFFParserTest, StoppingLeavesTheStreamAfterTheChunkDataAndAnotherWalkGoesOn) {
	const std::string input = form("TEST", chunk("AAAA", "abc", '!') + chunk("BBBB", "wxyz"));
	Recorder rec;
	rec.readLimit = 1;
	rec.stopAt = 0;
	ScriptedReadStream in(bytes(input));
	Common::IFFParser parser(&in, false);
	RecorderCallback cb(&rec, &Recorder::onChunk);
	parser.parse(cb);
	ASSERT_EQ(1u, rec.seen.size());
	EXPECT_EQ(12 + 8 + 3, in.pos()); // before the pad byte

	rec.stopAt = -1;
	parser.parse(cb);
	ASSERT_EQ(2u, rec.seen.size());
	EXPECT_EQ(tag("BBBB"), rec.seen[1].id);
	EXPECT_EQ("w", rec.seen[1].data);
	EXPECT_EQ((int32)input.size(), in.pos());

	// The form is used up: walking again finds nothing and counts nothing twice.
	::testing::internal::CaptureStderr();
	parser.parse(cb);
	EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
	EXPECT_EQ(2u, rec.seen.size());
}

// A chunk running past its form and input that is no FORM end the program (status 1) with their
// messages, after the callback has seen the chunks before the fault; the checking forms hand the same
// messages back instead and stop the walk there.
TEST(IFFParserTest, BrokenSizesAndForeignContainersAreFatal) {
	struct Case {
		const char *name;
		std::string input;
		size_t calls; // chunks the callback sees before the fault
		const char *message;
	};
	const std::string two = chunk("AAAA", "abc", '!') + chunk("BBBB", "wxyz");
	const Case cases[] = {
	    {"form 2 bytes too small", form("TEST", two, 26), 2, "Chunk overread"},
	    {"pad byte of the last chunk not counted",
	     form("TEST", chunk("BBBB", "wxyz") + chunk("AAAA", "abc", '!'), 27), 2, "Chunk overread"},
	    {"form too small for the next header", form("TEST", two, 4 + 12 + 3), 1, "Chunk overread"},
	    {"chunk running past its form",
	     form("TEST", chunk("AAAA", "ab") + chunk("BIG ", std::string(20, 'x')), 4 + 10 + 8 + 4), 2,
	     "Chunk overread"},
	    {"form size below its type", "FORM" + be32(2) + "TE", 0, "Chunk overread"},
	    {"RIFF", "RIFF" + be32(4) + "WAVE", 0, "IFFParser input is not a FORM type IFF file"},
	    {"LIST", "LIST" + be32(4) + "TEST", 0, "IFFParser input is not a FORM type IFF file"},
	    {"empty input", "", 0, "IFFParser input is not a FORM type IFF file"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const TestSupport::ChildResult r = TestSupport::runInChild([&] {
			Recorder rec;
			ScriptedReadStream in(bytes(c.input));
			Common::IFFParser parser(&in, false);
			RecorderCallback cb(&rec, &Recorder::onChunk);
			parser.parse(cb);
			fprintf(stderr, "walk returned\n");
		});
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(1, r.exitStatus);
		EXPECT_EQ(std::string(c.message) + "!\n", r.err);

		Recorder rec;
		ScriptedReadStream in(bytes(c.input));
		Common::String failure;
		Common::IFFParser parser(&in, false, failure);
		RecorderCallback cb(&rec, &Recorder::onChunk);
		Common::String walkFailure;
		const bool sound = parser.parse(cb, walkFailure) && failure.empty();
		EXPECT_FALSE(sound);
		EXPECT_EQ(c.message, std::string((failure + walkFailure).c_str()));
		EXPECT_EQ(c.calls, rec.seen.size());
	}

	// A sound walk through the checking forms reports nothing.
	Recorder rec;
	ScriptedReadStream in(bytes(form("TEST", two)));
	Common::String failure;
	Common::IFFParser parser(&in, false, failure);
	RecorderCallback cb(&rec, &Recorder::onChunk);
	EXPECT_TRUE(parser.parse(cb, failure));
	EXPECT_TRUE(failure.empty());
	EXPECT_EQ(2u, rec.seen.size());
}

TEST(IFFParserTest, TruncatedInputEndsTheWalkWithTheInput) {
	struct Case {
		const char *name;
		std::string input;
		std::vector<Seen> expected;
	};
	const Case cases[] = {
	    // A chunk of nearly 2 GiB of which 5 bytes exist, in a form of nearly 4 GiB: the callback gets
	    // what there is and the walk ends at the end of the input instead of counting on.
	    {"huge chunk",
	     "FORM" + be32(0xFFFFFFF0) + "TEST" + "BODY" + be32(0x7FFFFFFF) + "12345",
	     {{tag("BODY"), 0x7FFFFFFF, "12345"}}},
	    {"odd chunk without its pad byte",
	     form("TEST", chunk("AAAA", "abc")).substr(0, 12 + 8 + 3),
	     {{tag("AAAA"), 3, "abc"}}},
	    {"header cut short",
	     form("TEST", chunk("AAAA", "ab") + chunk("BBBB", "cd")).substr(0, 12 + 10 + 6),
	     {{tag("AAAA"), 2, "ab"}}},
	    // A form that claims more than its chunks reads the next header from what follows.
	    {"form larger than its chunks",
	     form("TEST", chunk("AAAA", "ab"), 100) + chunk("NEXT", "zz"),
	     {{tag("AAAA"), 2, "ab"}, {tag("NEXT"), 2, "zz"}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Recorder rec;
		ScriptedReadStream *in = nullptr;
		EXPECT_EQ("", walk(c.input, rec, &in));
		ASSERT_NO_FATAL_FAILURE(expectSeen(c.expected, rec.seen));
		// Skipping never turns into byte-by-byte counting up to the declared sizes.
		EXPECT_LT(in->readRequests.size(), 64u);
		delete in;
	}
}

TEST(IFFParserTest, ChunkStreamsFollowTheInputFlags) {
	// A failing input ends the walk: the skip loop does not spin on reads that deliver nothing.
	ScriptedReadStream in(bytes(form("TEST", chunk("AAAA", std::string(1000, 'a')) + chunk("BBBB", "b"))));
	Recorder rec;
	rec.readLimit = 10;
	Common::IFFParser parser(&in, false);
	struct Failer {
		ScriptedReadStream *in;
		Recorder *rec;
		bool onChunk(Common::IFFChunk &c) {
			rec->onChunk(c);
			in->failReads(true);
			byte b;
			EXPECT_EQ(0u, c.stream->read(&b, 1));
			EXPECT_TRUE(c.stream->err());
			return false;
		}
	} failer{&in, &rec};
	Common::Functor1Mem<Common::IFFChunk &, bool, Failer> cb(&failer, &Failer::onChunk);
	parser.parse(cb);
	ASSERT_EQ(1u, rec.seen.size());
	EXPECT_EQ(std::string(10, 'a'), rec.seen[0].data);
	EXPECT_LT(in.readRequests.size(), 64u);
}

TEST(IFFParserTest, DisposeFlagDecidesWhoDeletesTheStream) {
	for (bool dispose : {true, false}) {
		SCOPED_TRACE(dispose);
		bool deleted = false;
		ScriptedReadStream *in = new ScriptedReadStream(bytes(form("TEST", chunk("AAAA", "ab"))));
		in->deletedFlag = &deleted;
		{
			Common::IFFParser parser(in, dispose);
			Recorder rec;
			RecorderCallback cb(&rec, &Recorder::onChunk);
			parser.parse(cb);
			EXPECT_EQ(1u, rec.seen.size());
		}
		EXPECT_EQ(dispose, deleted);
		if (!deleted)
			delete in;
	}
}

TEST(IFFParserTest, InvalidCallbackWalksNothing) {
	ScriptedReadStream in(bytes(form("TEST", chunk("AAAA", "ab"))));
	Common::IFFParser parser(&in, false);
	RecorderCallback cb(nullptr, &Recorder::onChunk);
	parser.parse(cb);
	EXPECT_EQ(12, in.pos());
}

} // namespace
