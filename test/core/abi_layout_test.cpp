// Layouts and sizes that engine plug-ins are compiled against: the host and every plug-in must agree on
// them byte for byte. The compile-time checks pin the handheld's 32-bit layout (and the layouts that do
// not depend on the pointer width everywhere); the tests state the same layouts in terms of the pointer
// size, so that they hold on the desktop build and run on the 32-bit one too.
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/array.h"
#include "core/memorypool.h"
#include "core/rect.h"
#include "core/str.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

namespace {

const size_t kPtr = sizeof(void *);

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

// Independent of the pointer width.
static_assert(sizeof(Common::Point) == 4 && offsetof(Common::Point, x) == 0 &&
                  offsetof(Common::Point, y) == 2,
              "Point: x, y as 16-bit values");
static_assert(sizeof(Common::Rect) == 8 && offsetof(Common::Rect, top) == 0 &&
                  offsetof(Common::Rect, left) == 2 && offsetof(Common::Rect, bottom) == 4 &&
                  offsetof(Common::Rect, right) == 6,
              "Rect: top, left, bottom, right as 16-bit values");
static_assert(sizeof(Graphics::PixelFormat) == 9 && alignof(Graphics::PixelFormat) == 1,
              "PixelFormat: nine bytes, no padding");
static_assert(offsetof(Graphics::PixelFormat, bytesPerPixel) == 0 &&
                  offsetof(Graphics::PixelFormat, redLoss) == 1 &&
                  offsetof(Graphics::PixelFormat, alphaLoss) == 4 &&
                  offsetof(Graphics::PixelFormat, redShift) == 5 &&
                  offsetof(Graphics::PixelFormat, alphaShift) == 8,
              "PixelFormat: bytes per pixel, four losses, four shifts");

#if UINTPTR_MAX == 0xFFFFFFFF
// The handheld's layouts.
static_assert(offsetof(Graphics::Surface, width) == 0 && offsetof(Graphics::Surface, height) == 2 &&
                  offsetof(Graphics::Surface, pitch) == 4 && offsetof(Graphics::Surface, pixels) == 8 &&
                  offsetof(Graphics::Surface, bytesPerPixel) == 12 && sizeof(Graphics::Surface) == 16,
              "Surface on 32-bit: width, height, pitch, pixels, bytes per pixel");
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

size_t roundUp(size_t n, size_t to) {
	return (n + to - 1) / to * to;
}

TEST(AbiLayout, SurfaceFieldsInInterfaceOrder) {
	EXPECT_EQ(0u, offsetof(Graphics::Surface, width));
	EXPECT_EQ(2u, offsetof(Graphics::Surface, height));
	EXPECT_EQ(4u, offsetof(Graphics::Surface, pitch));
	EXPECT_EQ(roundUp(6, kPtr), offsetof(Graphics::Surface, pixels));
	EXPECT_EQ(roundUp(6, kPtr) + kPtr, offsetof(Graphics::Surface, bytesPerPixel));
	EXPECT_EQ(roundUp(roundUp(6, kPtr) + kPtr + 1, kPtr), sizeof(Graphics::Surface));
}

TEST(AbiLayout, ArrayAndPoolFieldsInInterfaceOrder) {
	EXPECT_EQ(0u, ArrayLayout::capacityOffset());
	EXPECT_EQ(4u, ArrayLayout::sizeOffset());
	EXPECT_EQ(8u, ArrayLayout::storageOffset());
	EXPECT_EQ(8 + kPtr, sizeof(Common::Array<char>));

	// Chunk size, page array, free-list head, next page size; on the desktop the counts are word-sized.
	const size_t count = sizeof(size_t);
	EXPECT_EQ(0u, PoolLayout::chunkSizeOffset());
	EXPECT_EQ(roundUp(count, kPtr), PoolLayout::pagesOffset());
	EXPECT_EQ(PoolLayout::pagesOffset() + sizeof(Common::Array<int>), PoolLayout::nextOffset());
	EXPECT_EQ(PoolLayout::nextOffset() + kPtr, PoolLayout::chunksPerPageOffset());
	EXPECT_EQ(kPtr, PoolLayout::pageChunkCountOffset());
}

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
