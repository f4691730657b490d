// Layouts and sizes that engine plug-ins are compiled against: the host and every plug-in must agree on
// them byte for byte. Public structures pin their layout next to their definition; here are the
// protected fields of the containers (reached through subclasses), the handheld's 32-bit sizes, and what
// has to run: the pool's chunk spacing and the string's storage.
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/array.h"
#include "core/memorypool.h"
#include "core/str.h"
#include "graphics/surface.h"

namespace {

constexpr size_t kPtr = sizeof(void *);

// Reads the protected fields' offsets of an array.
struct ArrayLayout : public Common::Array<int> {
	static constexpr size_t capacityOffset() { return offsetof(ArrayLayout, _capacity); }
	static constexpr size_t sizeOffset() { return offsetof(ArrayLayout, _size); }
	static constexpr size_t storageOffset() { return offsetof(ArrayLayout, _storage); }
};

// Reads the protected fields' offsets of a memory pool and of its page record.
struct PoolLayout : public Common::MemoryPool {
	using MemoryPool::MemoryPool;
	static constexpr size_t chunkSizeOffset() { return offsetof(PoolLayout, _chunkSize); }
	static constexpr size_t pagesOffset() { return offsetof(PoolLayout, _pages); }
	static constexpr size_t nextOffset() { return offsetof(PoolLayout, _next); }
	static constexpr size_t chunksPerPageOffset() { return offsetof(PoolLayout, _chunksPerPage); }
	static constexpr size_t pageSize() { return sizeof(Page); }
	static constexpr size_t pageChunkCountOffset() { return offsetof(Page, numChunks); }
};

#if UINTPTR_MAX == 0xFFFFFFFF
// The handheld's layouts.
static_assert(sizeof(Graphics::Surface) == 16, "Surface on 32-bit: 16 bytes");
static_assert(ArrayLayout::capacityOffset() == 0 && ArrayLayout::sizeOffset() == 4 &&
                  ArrayLayout::storageOffset() == 8 && sizeof(Common::Array<int>) == 12 &&
                  sizeof(Common::Array<Common::String>) == 12,
              "Array on 32-bit: capacity, size, storage");
static_assert(sizeof(Common::String) == 32, "String on 32-bit: size, str, 24-byte buffer");
static_assert(Common::MemoryPool::roundChunkSize(1) == 4 && Common::MemoryPool::roundChunkSize(4) == 4 &&
                  Common::MemoryPool::roundChunkSize(5) == 8,
              "pool chunks on 32-bit: at least and a multiple of 4 bytes");
static_assert(PoolLayout::chunkSizeOffset() == 0 && PoolLayout::pagesOffset() == 4 &&
                  PoolLayout::nextOffset() == 16 && PoolLayout::chunksPerPageOffset() == 20 &&
                  sizeof(Common::MemoryPool) == 24,
              "MemoryPool on 32-bit: chunk size, pages, free list, chunks per page");
static_assert(PoolLayout::pageSize() == 8 && PoolLayout::pageChunkCountOffset() == 4,
              "pool page on 32-bit: start, chunk count");
#endif

// On every pointer width: the array's counts are 32-bit, the pool's counts word-sized.
static_assert(ArrayLayout::capacityOffset() == 0 && ArrayLayout::sizeOffset() == 4 &&
                  ArrayLayout::storageOffset() == 8 && sizeof(Common::Array<char>) == 8 + kPtr,
              "Array: capacity, size, storage");
static_assert(PoolLayout::chunkSizeOffset() == 0 &&
                  PoolLayout::pagesOffset() == (sizeof(size_t) + kPtr - 1) / kPtr * kPtr &&
                  PoolLayout::nextOffset() == PoolLayout::pagesOffset() + sizeof(Common::Array<int>) &&
                  PoolLayout::chunksPerPageOffset() == PoolLayout::nextOffset() + kPtr &&
                  PoolLayout::pageChunkCountOffset() == kPtr,
              "MemoryPool: chunk size, pages, free list, chunks per page");

TEST(AbiLayout, PoolChunksArePointerSized) {
	struct Case {
		uint32 requested;
		size_t chunk;
	};
	const Case cases[] = {{1, kPtr}, {4, kPtr}, {uint32(kPtr), kPtr}, {uint32(kPtr + 1), 2 * kPtr}, {24, 24}};
	for (const Case &c : cases) {
		PoolLayout pool(c.requested);
		EXPECT_EQ(c.chunk, pool.getChunkSize()) << "requested " << c.requested;
		void *a = pool.allocChunk();
		void *b = pool.allocChunk();
		EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % kPtr);
		EXPECT_EQ(c.chunk, (size_t)((char *)b - (char *)a)) << "requested " << c.requested;
		pool.freeChunk(b);
		pool.freeChunk(a);
	}
	// The string class's counter pool: one 32-bit counter per chunk, 4 bytes on the handheld.
	EXPECT_EQ(kPtr, Common::MemoryPool::roundChunkSize(sizeof(int32)));
}

TEST(AbiLayout, StringSizeStrAndSharedBuffer) {
	ASSERT_EQ(2 * kPtr + Common::String::kInternBufSize, sizeof(Common::String));
	const size_t strOffset = kPtr;
	const size_t bufferOffset = 2 * kPtr;

	// Short text: size first, then str pointing at the object's own buffer.
	Common::String shortText("handheld");
	const char *raw = reinterpret_cast<const char *>(&shortText);
	uint32 size;
	memcpy(&size, raw, sizeof(size));
	EXPECT_EQ(8u, size);
	const char *str;
	memcpy(&str, raw + strOffset, sizeof(str));
	EXPECT_EQ(shortText.c_str(), str);
	EXPECT_EQ(raw + bufferOffset, str);

	// Long text: the shared place holds the counter pointer (null for a single owner) and the capacity.
	Common::String longText("forty characters of text on the heap....");
	ASSERT_EQ(40u, longText.size());
	raw = reinterpret_cast<const char *>(&longText);
	int *refCount;
	memcpy(&refCount, raw + bufferOffset, sizeof(refCount));
	EXPECT_EQ(nullptr, refCount);
	uint32 capacity;
	memcpy(&capacity, raw + bufferOffset + kPtr, sizeof(capacity));
	EXPECT_EQ(64u, capacity);

	Common::String copy(longText);
	memcpy(&refCount, raw + bufferOffset, sizeof(refCount));
	ASSERT_NE(nullptr, refCount);
	EXPECT_EQ(2, *refCount);
	EXPECT_EQ(longText.c_str(), copy.c_str());
}

} // namespace
