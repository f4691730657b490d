// Common::String against std::string: building a string from a short C string, copies of short (inline)
// and long (shared) text, appending characters and C strings, and formatting (String::printf against
// snprintf into a std::string).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/str.h"

namespace {

// The loop templates take the string class as S, so both classes run through the same source and
// the BM_ functions only select class and text. Strings made in an iteration are also destroyed in
// it, so releasing them is part of the time. Formatting has no common template because the two
// classes format through different calls. The append cases take their count from state.range(0)
// and also report items processed.
const char kShortText[] = "gameid_short"; // fits both inline buffers
const char kLongText[] = "a configuration value that is far too long for any inline buffer to hold";
const char kPiece[] = "piece";

// A string made from a 15-character C string whose length the compiler cannot know, then dropped.
template <class S> void buildLoop(benchmark::State &state) {
	static char text[] = "music_volume_15";
	// The size includes the terminating zero. Fifteen characters is the longest text libstdc++
	// keeps inside a std::string, so a replacement text should keep this length.
	static_assert(sizeof(text) == 16, "15 characters");
	const char *p = text;
	for (auto _ : state) {
		// Passing p through here in each iteration makes the compiler assume it may have changed,
		// so the length is measured again each time.
		benchmark::DoNotOptimize(p);
		S s(p);
		benchmark::DoNotOptimize(s);
	}
}

void BM_BuildShort_Ours(benchmark::State &state) {
	buildLoop<Common::String>(state);
}
void BM_BuildShort_Ref(benchmark::State &state) {
	buildLoop<std::string>(state);
}

// The source is built before timing starts and outlives both copies. One iteration covers two
// copies and two destructions, the second copy being taken from the first, so the reported time is
// not that of a single copy.
template <class S> void copyLoop(benchmark::State &state, const char *text) {
	S source(text);
	for (auto _ : state) {
		S copy(source);
		benchmark::DoNotOptimize(copy);
		S other(copy);
		benchmark::DoNotOptimize(other);
	}
}

void BM_CopyShort_Ours(benchmark::State &state) {
	copyLoop<Common::String>(state, kShortText);
}
void BM_CopyShort_Ref(benchmark::State &state) {
	copyLoop<std::string>(state, kShortText);
}
void BM_CopyLong_Ours(benchmark::State &state) {
	copyLoop<Common::String>(state, kLongText);
}
void BM_CopyLong_Ref(benchmark::State &state) {
	copyLoop<std::string>(state, kLongText);
}

template <class S> void appendCharLoop(benchmark::State &state) {
	const int count = (int)state.range(0);
	for (auto _ : state) {
		S s;
		// The mask cycles through the letters a to p: i = 15 appends p and i = 16 appends a again.
		for (int i = 0; i < count; ++i)
			s += (char)('a' + (i & 15));
		benchmark::DoNotOptimize(s);
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_AppendChar_Ours(benchmark::State &state) {
	appendCharLoop<Common::String>(state);
}
void BM_AppendChar_Ref(benchmark::State &state) {
	appendCharLoop<std::string>(state);
}

// The string starts empty in each iteration, so the cost of growing is included. With five
// characters per piece, 4 appends give 20 characters and 256 give 1280.
template <class S> void appendCStrLoop(benchmark::State &state) {
	const int count = (int)state.range(0);
	for (auto _ : state) {
		S s;
		for (int i = 0; i < count; ++i)
			s += kPiece;
		benchmark::DoNotOptimize(s);
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_AppendCStr_Ours(benchmark::State &state) {
	appendCStrLoop<Common::String>(state);
}
void BM_AppendCStr_Ref(benchmark::State &state) {
	appendCStrLoop<std::string>(state);
}

// The usual way to format into a std::string: measure, size, format.
std::string formatStd(const char *fmt, const char *s, int n) {
	// With no buffer and size 0, snprintf writes nothing and returns the length without the
	// terminator, so "slot" and 7 give 5. The format must take a C string and then an int, in that
	// order.
	int len = std::snprintf(nullptr, 0, fmt, s, n);
	std::string out(len, '\0');
	// The size is len + 1 because snprintf also writes a terminator, which lands on the zero that
	// std::string keeps after its last character.
	std::snprintf(&out[0], len + 1, fmt, s, n);
	return out;
}

void BM_PrintfShort_Ours(benchmark::State &state) {
	// The counter changes the formatted text in each iteration, and its length grows with the
	// digits, as from slot9 to slot10.
	int n = 0;
	for (auto _ : state) {
		Common::String s = Common::String::printf("%s%d", "slot", n++);
		benchmark::DoNotOptimize(s);
	}
}
void BM_PrintfShort_Ref(benchmark::State &state) {
	int n = 0;
	for (auto _ : state) {
		std::string s = formatStd("%s%d", "slot", n++);
		benchmark::DoNotOptimize(s);
	}
}
void BM_PrintfLong_Ours(benchmark::State &state) {
	int n = 0;
	for (auto _ : state) {
		Common::String s = Common::String::printf("%s: %d", kLongText, n++);
		benchmark::DoNotOptimize(s);
	}
}
void BM_PrintfLong_Ref(benchmark::State &state) {
	int n = 0;
	for (auto _ : state) {
		std::string s = formatStd("%s: %d", kLongText, n++);
		benchmark::DoNotOptimize(s);
	}
}

} // namespace

BENCHMARK(BM_BuildShort_Ours);
BENCHMARK(BM_BuildShort_Ref);
BENCHMARK(BM_CopyShort_Ours);
BENCHMARK(BM_CopyShort_Ref);
BENCHMARK(BM_CopyLong_Ours);
BENCHMARK(BM_CopyLong_Ref);
BENCHMARK(BM_AppendChar_Ours)->Arg(16)->Arg(1024);
BENCHMARK(BM_AppendChar_Ref)->Arg(16)->Arg(1024);
BENCHMARK(BM_AppendCStr_Ours)->Arg(4)->Arg(256);
BENCHMARK(BM_AppendCStr_Ref)->Arg(4)->Arg(256);
BENCHMARK(BM_PrintfShort_Ours);
BENCHMARK(BM_PrintfShort_Ref);
BENCHMARK(BM_PrintfLong_Ours);
BENCHMARK(BM_PrintfLong_Ref);
