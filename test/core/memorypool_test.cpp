#include "core/memorypool.h"

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <set>
#include <vector>

namespace {

const size_t kPtr = sizeof(void *);

// Exposes the page list and the next page size of a pool.
template <class Base> class Probe : public Base {
public:
	using Base::Base;

	std::vector<size_t> pageSizes() const {
		std::vector<size_t> sizes;
		for (uint i = 0; i < this->_pages.size(); ++i)
			sizes.push_back(this->_pages[i].numChunks);
		return sizes;
	}
	size_t nextPageSize() const { return this->_chunksPerPage; }
	void addPage(void *start, size_t numChunks) {
		typename Base::Page page = {start, numChunks};
		this->addPageToPool(page);
	}
	// True when the address lies inside the pool object itself (its inline page).
	bool isInline(const void *ptr) const {
		const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
		const uintptr_t self = reinterpret_cast<uintptr_t>(this);
		return p >= self && p < self + sizeof(*this);
	}
};

typedef Probe<Common::MemoryPool> PlainPool;

std::vector<void *> allocMany(Common::MemoryPool &pool, size_t n) {
	std::vector<void *> chunks;
	for (size_t i = 0; i < n; ++i)
		chunks.push_back(pool.allocChunk());
	return chunks;
}

TEST(MemoryPool, ChunkSizeIsAtLeastAPointerAndAMultipleOfIt) {
	// Expected sizes on a 32-bit and on a 64-bit build.
	struct Case {
		size_t requested, on32, on64;
	} const cases[] = {
	    {0, 4, 8}, {1, 4, 8},   {4, 4, 8},    {5, 8, 8},    {6, 8, 8},
	    {8, 8, 8}, {9, 12, 16}, {13, 16, 16}, {64, 64, 64},
	};
	for (const Case &c : cases) {
		Common::MemoryPool pool(c.requested);
		EXPECT_EQ(kPtr == 4 ? c.on32 : c.on64, pool.getChunkSize()) << "requested " << c.requested;
	}
}

TEST(MemoryPool, PagesDoubleAndChunksComeInAddressOrder) {
	PlainPool pool(24);
	EXPECT_TRUE(pool.pageSizes().empty());
	EXPECT_EQ(8u, pool.nextPageSize());

	std::vector<void *> chunks = allocMany(pool, 8);
	EXPECT_EQ(std::vector<size_t>({8}), pool.pageSizes());
	for (size_t i = 1; i < chunks.size(); ++i)
		EXPECT_EQ(static_cast<char *>(chunks[0]) + i * pool.getChunkSize(), chunks[i]);

	pool.allocChunk(); // the ninth
	EXPECT_EQ(std::vector<size_t>({8, 16}), pool.pageSizes());
	allocMany(pool, 15);
	EXPECT_EQ(std::vector<size_t>({8, 16}), pool.pageSizes());
	pool.allocChunk(); // the twenty-fifth
	EXPECT_EQ(std::vector<size_t>({8, 16, 32}), pool.pageSizes());
	EXPECT_EQ(64u, pool.nextPageSize());

	for (void *c : chunks)
		EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(c) % kPtr);
}

TEST(MemoryPool, FreedChunksComeBackLastFreedFirst) {
	PlainPool pool(16);
	std::vector<void *> chunks = allocMany(pool, 5);
	pool.freeChunk(chunks[1]);
	pool.freeChunk(chunks[4]);
	pool.freeChunk(chunks[2]);
	EXPECT_EQ(chunks[2], pool.allocChunk());
	EXPECT_EQ(chunks[4], pool.allocChunk());
	EXPECT_EQ(chunks[1], pool.allocChunk());
	// Then the rest of the first page, in address order.
	EXPECT_EQ(static_cast<char *>(chunks[4]) + pool.getChunkSize(), pool.allocChunk());
	EXPECT_EQ(std::vector<size_t>({8}), pool.pageSizes());
}

TEST(MemoryPool, AnAddedPageIsHandedOutBeforeOlderFreeChunks) {
	PlainPool pool(8);
	void *older = pool.allocChunk();
	pool.freeChunk(older);
	alignas(void *) char extra[3 * 8 * sizeof(void *)];
	pool.addPage(extra, 3);
	const size_t step = pool.getChunkSize();
	EXPECT_EQ(extra, pool.allocChunk());
	EXPECT_EQ(extra + step, pool.allocChunk());
	EXPECT_EQ(extra + 2 * step, pool.allocChunk());
	EXPECT_EQ(older, pool.allocChunk());
	// A page handed in is not recorded, so it is neither counted nor freed.
	EXPECT_EQ(std::vector<size_t>({8}), pool.pageSizes());
}

TEST(MemoryPool, FreeUnusedPagesKeepsPagesInUseAndTheirFreeChunks) {
	PlainPool pool(8);
	std::vector<void *> chunks = allocMany(pool, 8 + 16 + 32);
	ASSERT_EQ(std::vector<size_t>({8, 16, 32}), pool.pageSizes());
	// Page 8 keeps chunk 0, page 16 keeps chunk 8; the 32-chunk page becomes wholly free.
	for (size_t i = 1; i < chunks.size(); ++i) {
		if (i != 8)
			pool.freeChunk(chunks[i]);
	}
	pool.freeUnusedPages();
	EXPECT_EQ(std::vector<size_t>({8, 16}), pool.pageSizes());
	EXPECT_EQ(16u, pool.nextPageSize());

	// The 22 free chunks of the surviving pages come back in their former order (last freed first).
	std::vector<void *> expected;
	for (size_t i = 23; i >= 1; --i) {
		if (i != 8)
			expected.push_back(chunks[i]);
	}
	EXPECT_EQ(expected, allocMany(pool, 22));
	EXPECT_EQ(std::vector<size_t>({8, 16}), pool.pageSizes());

	// Then a page of the largest remaining size, and the doubling resumes after it.
	allocMany(pool, 16);
	EXPECT_EQ(std::vector<size_t>({8, 16, 16}), pool.pageSizes());
	pool.allocChunk();
	EXPECT_EQ(std::vector<size_t>({8, 16, 16, 32}), pool.pageSizes());
}

// A page is threaded as its chunks are handed out: the part never used stays unwritten, so the machine
// never has to give it memory.
TEST(MemoryPool, ChunksOfAPageAreWrittenOnlyWhenHandedOut) {
	PlainPool pool(16);
	void *older = pool.allocChunk();
	pool.freeChunk(older);
	const size_t step = pool.getChunkSize();
	alignas(void *) unsigned char page[6 * 16];
	memset(page, 0xAB, sizeof(page));
	pool.addPage(page, 6);

	EXPECT_EQ(page, pool.allocChunk());
	EXPECT_EQ(page + step, pool.allocChunk());
	for (size_t i = 3 * step; i < 5 * step; ++i)
		ASSERT_EQ(0xAB, page[i]) << "byte " << i;

	for (size_t c = 2; c < 6; ++c)
		EXPECT_EQ(page + c * step, pool.allocChunk()) << c;
	EXPECT_EQ(older, pool.allocChunk());
}

// Chunks of a page not handed out yet count as free ones when pages are given back.
TEST(MemoryPool, FreeUnusedPagesCountsChunksNotHandedOutYet) {
	PlainPool pool(8);
	std::vector<void *> first = allocMany(pool, 3);
	for (void *c : first)
		pool.freeChunk(c);
	pool.freeUnusedPages();
	EXPECT_TRUE(pool.pageSizes().empty());

	// A page of 8 used up and one of 16 with one chunk handed out: only the first goes.
	std::vector<void *> chunks = allocMany(pool, 9);
	ASSERT_EQ(std::vector<size_t>({8, 16}), pool.pageSizes());
	for (size_t i = 0; i < 8; ++i)
		pool.freeChunk(chunks[i]);
	pool.freeUnusedPages();
	EXPECT_EQ(std::vector<size_t>({16}), pool.pageSizes());
	std::vector<void *> rest = allocMany(pool, 15);
	for (size_t i = 0; i < rest.size(); ++i)
		EXPECT_EQ(static_cast<char *>(chunks[8]) + (i + 1) * pool.getChunkSize(), rest[i]) << i;
	EXPECT_EQ(std::vector<size_t>({16}), pool.pageSizes());

	// With one of its chunks back and the rest never handed out, a page is not wholly free.
	PlainPool partly(8);
	std::vector<void *> two = allocMany(partly, 2);
	partly.freeChunk(two[1]);
	partly.freeUnusedPages();
	EXPECT_EQ(std::vector<size_t>({8}), partly.pageSizes());
	EXPECT_EQ(two[1], partly.allocChunk());
	EXPECT_EQ(static_cast<char *>(two[1]) + partly.getChunkSize(), partly.allocChunk());
}

TEST(MemoryPool, FreeUnusedPagesOnAnEmptyPoolStartsOverWithEightChunks) {
	PlainPool pool(8);
	std::vector<void *> chunks = allocMany(pool, 30);
	for (void *c : chunks)
		pool.freeChunk(c);
	pool.freeUnusedPages();
	EXPECT_TRUE(pool.pageSizes().empty());
	EXPECT_EQ(8u, pool.nextPageSize());
	pool.allocChunk();
	EXPECT_EQ(std::vector<size_t>({8}), pool.pageSizes());
	pool.freeUnusedPages(); // a page with a chunk in use stays
	EXPECT_EQ(std::vector<size_t>({8}), pool.pageSizes());
}

TEST(FixedSizeMemoryPool, InlinePageServesFirstChunksAndIsNeverFreed) {
	typedef Probe<Common::FixedSizeMemoryPool<12, 10>> Pool;
	Pool pool;
	EXPECT_EQ(Common::MemoryPool::roundChunkSize(12), pool.getChunkSize());
	EXPECT_EQ(8u, pool.nextPageSize());

	std::vector<void *> inlineChunks = allocMany(pool, 10);
	EXPECT_TRUE(pool.pageSizes().empty());
	std::set<void *> distinct(inlineChunks.begin(), inlineChunks.end());
	EXPECT_EQ(10u, distinct.size());
	for (void *c : inlineChunks) {
		EXPECT_TRUE(pool.isInline(c));
		EXPECT_TRUE(pool.isInline(static_cast<char *>(c) + pool.getChunkSize() - 1));
	}

	void *eleventh = pool.allocChunk();
	EXPECT_FALSE(pool.isInline(eleventh));
	EXPECT_EQ(std::vector<size_t>({8}), pool.pageSizes());

	// Everything free: the heap page goes, the inline chunks stay and are used first.
	pool.freeChunk(eleventh);
	for (void *c : inlineChunks)
		pool.freeChunk(c);
	pool.freeUnusedPages();
	EXPECT_TRUE(pool.pageSizes().empty());
	std::vector<void *> again = allocMany(pool, 10);
	for (void *c : again)
		EXPECT_TRUE(pool.isInline(c));
	EXPECT_TRUE(pool.pageSizes().empty());
	EXPECT_FALSE(pool.isInline(pool.allocChunk()));
	EXPECT_EQ(std::vector<size_t>({8}), pool.pageSizes());
}

struct Tracked {
	static int constructed, destroyed;
	int payload[3];
	explicit Tracked(int v) : payload{v, v + 1, v + 2} { ++constructed; }
	~Tracked() { ++destroyed; }
};
int Tracked::constructed = 0;
int Tracked::destroyed = 0;

TEST(ObjectPool, DeleteChunkRunsTheDestructorOnceAndRecyclesTheChunk) {
	Tracked::constructed = Tracked::destroyed = 0;
	{
		Common::ObjectPool<Tracked, 8> pool;
		EXPECT_GE(pool.getChunkSize(), sizeof(Tracked));
		Tracked *a = new (pool) Tracked(7);
		EXPECT_EQ(8, a->payload[1]);
		EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % alignof(Tracked));
		pool.deleteChunk(a);
		EXPECT_EQ(1, Tracked::constructed);
		EXPECT_EQ(1, Tracked::destroyed);
		Tracked *b = new (pool) Tracked(1);
		EXPECT_EQ(a, b);
		pool.deleteChunk(b);
	}
	// Destroying the pool runs no destructor of its own.
	EXPECT_EQ(2, Tracked::destroyed);
}

TEST(ObjectPool, InlineChunksAreAlignedForTheElementType) {
	// The strongest fundamental alignment: 16 on x86_64, 8 on 32-bit ARM.
	struct alignas(alignof(max_align_t)) Wide {
		double v[2];
	};
	Common::ObjectPool<Wide, 3> pool;
	for (int i = 0; i < 12; ++i)
		EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pool.allocChunk()) % alignof(Wide));
}

TEST(MemoryPoolDeathTest, APageThatCannotBeHadIsFatal) {
	// A page of 8 chunks of this size does not fit in the address space.
	EXPECT_EXIT(
	    {
		    Common::MemoryPool pool(SIZE_MAX / 4);
		    pool.allocChunk();
	    },
	    ::testing::ExitedWithCode(1), "MemoryPool");
}

} // namespace
