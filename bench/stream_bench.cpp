// Cost of the stream integer readers: reading a memory block through MemoryReadStream against
// decoding the same bytes straight from a pointer.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <vector>

#include "core/endian.h"
#include "core/memstream.h"

namespace {

// Each pair adds up one shared block as integers of one width and byte order, once through a
// stream object and once through a moving pointer. The sums exist to keep the reads alive, and
// throughput is reported in bytes so that the 16-bit and 32-bit cases can be compared.
const uint32_t kBytes = 1 << 20;

// The block is built on the first call and shared by later ones, outside the timed loops. Its
// bytes start 7, 138, 13, 144, as i * 131 + 7 is cut to 8 bits.
const std::vector<uint8_t> &block() {
	static std::vector<uint8_t> data = [] {
		std::vector<uint8_t> v(kBytes);
		for (uint32_t i = 0; i < kBytes; ++i)
			v[i] = (uint8_t)(i * 131 + 7);
		return v;
	}();
	return data;
}

void BM_ReadUint32LE_Ours(benchmark::State &state) {
	const std::vector<uint8_t> &data = block();
	for (auto _ : state) {
		// Reading advances the stream, so each iteration needs a new one to start at the first
		// byte again.
		Common::MemoryReadStream s(data.data(), kBytes);
		uint32_t sum = 0;
		for (uint32_t i = 0; i < kBytes / 4; ++i)
			sum += s.readUint32LE();
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * kBytes);
}

void BM_ReadUint32LE_Ref(benchmark::State &state) {
	const std::vector<uint8_t> &data = block();
	for (auto _ : state) {
		const uint8_t *p = data.data();
		// This hides the origin of p from the compiler, so it cannot reuse a sum from an earlier
		// iteration.
		benchmark::DoNotOptimize(p);
		uint32_t sum = 0;
		// Bytes are widened before shifting, since 0x80 or more shifted by 24 would not fit an
		// int. The first four give 0x900D8A07.
		for (uint32_t i = 0; i < kBytes / 4; ++i, p += 4)
			sum += (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * kBytes);
}

void BM_ReadUint16BE_Ours(benchmark::State &state) {
	const std::vector<uint8_t> &data = block();
	for (auto _ : state) {
		Common::MemoryReadStream s(data.data(), kBytes);
		uint32_t sum = 0;
		for (uint32_t i = 0; i < kBytes / 2; ++i)
			sum += s.readUint16BE();
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * kBytes);
}

void BM_ReadUint16BE_Ref(benchmark::State &state) {
	const std::vector<uint8_t> &data = block();
	for (auto _ : state) {
		const uint8_t *p = data.data();
		benchmark::DoNotOptimize(p);
		uint32_t sum = 0;
		for (uint32_t i = 0; i < kBytes / 2; ++i, p += 2)
			sum += READ_BE_UINT16(p);
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * kBytes);
}

} // namespace

BENCHMARK(BM_ReadUint32LE_Ours);
BENCHMARK(BM_ReadUint32LE_Ref);
BENCHMARK(BM_ReadUint16BE_Ours);
BENCHMARK(BM_ReadUint16BE_Ref);
