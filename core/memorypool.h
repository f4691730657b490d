// Pools of equal-sized chunks for small objects made and dropped in great numbers (hash-map nodes, XML
// parser nodes, string reference counts): memory comes from the heap a page at a time, chunks are handed
// out and taken back in constant time through a free list threaded through the free chunks themselves.
// A page's chunks are threaded as they are handed out, so the unused end of a page is never touched.
#ifndef CORE_MEMORYPOOL_H
#define CORE_MEMORYPOOL_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "core/array.h"
#include "core/types.h"

namespace Common {

// Allocator of chunks of one size. Pages double in size (8, 16, 32... chunks) and go back to the heap
// only through freeUnusedPages() or destruction. A chunk is at least pointer-sized and pointer-aligned.
class MemoryPool {
protected:
	// A page of consecutive chunks: [start, start + numChunks * chunk size).
	struct Page {
		void *start;
		size_t numChunks;
	};

	size_t _chunkSize;
	Array<Page> _pages;
	void *_next;
	size_t _chunksPerPage;

	// Takes a page of _chunksPerPage chunks from the heap, records it and doubles _chunksPerPage; a heap
	// that refuses the page is a fatal error.
	void allocPage();
	// Puts every chunk of the page on the free list, lowest address first, ahead of the chunks already there.
	void addPageToPool(const Page &page);
	// True when the address lies inside the page's bytes.
	bool isPointerInPage(void *ptr, const Page &page) const;

public:
	// The chunk size actually used for a requested size: at least a pointer, a multiple of a pointer.
	static constexpr size_t roundChunkSize(size_t size) {
		return ((size < sizeof(void *) ? sizeof(void *) : size) + sizeof(void *) - 1) & ~(sizeof(void *) - 1);
	}

	// A pool of chunks of (at least) chunkSize bytes; takes no memory yet.
	explicit MemoryPool(size_t chunkSize);
	// Frees every recorded page; objects still living in chunks are lost without their destructors.
	~MemoryPool();

	MemoryPool(const MemoryPool &) = delete;
	MemoryPool &operator=(const MemoryPool &) = delete;

	// Returns a free chunk, taking a new page first when none is free; never returns null.
	void *allocChunk();
	// Gives a chunk of this pool back; the next allocChunk() returns it. The chunk is not checked.
	void freeChunk(void *ptr);
	// Gives back to the heap every recorded page whose chunks are all free; the next page taken has the
	// size of the largest remaining page (8 chunks when none remains).
	void freeUnusedPages();

	// The rounded size of every chunk.
	size_t getChunkSize() const { return _chunkSize; }
};

// A memory pool whose first page of NUM_INTERNAL_CHUNKS chunks lies inside the pool object itself, so
// that its owner needs no heap memory for its first few objects. The inline page is never given back.
// Its chunks keep the strongest alignment their size allows (up to that of max_align_t) unless ALIGN
// names the one their objects need.
template <size_t CHUNK_SIZE, size_t NUM_INTERNAL_CHUNKS, size_t ALIGN = 0>
class FixedSizeMemoryPool : public MemoryPool {
private:
	static constexpr size_t kRealChunkSize = roundChunkSize(CHUNK_SIZE);
	// The strongest alignment that every chunk offset of the inline page keeps.
	static constexpr size_t kLowestBit = kRealChunkSize & (~kRealChunkSize + 1);
	static constexpr size_t kSizeAlign =
	    kLowestBit < alignof(max_align_t) ? kLowestBit : alignof(max_align_t);
	static constexpr size_t kAlign = ALIGN > alignof(void *) ? ALIGN : ALIGN ? alignof(void *) : kSizeAlign;

	alignas(kAlign) byte _storage[NUM_INTERNAL_CHUNKS * kRealChunkSize];

public:
	// An empty pool whose free list holds the inline chunks.
	FixedSizeMemoryPool() : MemoryPool(CHUNK_SIZE) {
		static_assert(NUM_INTERNAL_CHUNKS > 0, "a fixed-size pool needs at least one inline chunk");
		static_assert(ALIGN == 0 || kRealChunkSize % kAlign == 0, "inline chunks must keep the alignment");
		Page internalPage = {_storage, NUM_INTERNAL_CHUNKS};
		addPageToPool(internalPage);
	}

	// The inline page's chunk of the index (below NUM_INTERNAL_CHUNKS).
	void *inlineChunk(size_t index) const {
		assert(index < NUM_INTERNAL_CHUNKS);
		return const_cast<byte *>(_storage) + index * kRealChunkSize;
	}
	// The index of the inline chunk at ptr; NUM_INTERNAL_CHUNKS when ptr is a chunk of another page.
	size_t inlineIndex(const void *ptr) const {
		const uintptr_t offset = reinterpret_cast<uintptr_t>(ptr) - reinterpret_cast<uintptr_t>(_storage);
		return offset < sizeof(_storage) ? offset / kRealChunkSize : NUM_INTERNAL_CHUNKS;
	}
};

// A fixed-size pool whose chunks hold objects of type T, created with new (pool) T(...) and destroyed
// with deleteChunk(). The inline chunks are aligned as T needs.
template <class T, size_t NUM_INTERNAL_CHUNKS>
class ObjectPool : public FixedSizeMemoryPool<sizeof(T), NUM_INTERNAL_CHUNKS, alignof(T)> {
public:
	// Runs the object's destructor, then gives its chunk back to the pool.
	void deleteChunk(T *ptr) {
		assert(ptr);
		ptr->~T();
		this->freeChunk(ptr);
	}
};

// The pool of string reference counters; null until the first string buffer is shared, then never freed.
extern MemoryPool *g_refCountPool;

} // End of namespace Common

// Constructs an object in a chunk of the pool; the pool's chunks must be at least size bytes large.
// Returns null (and nothing is constructed) only if the pool could not give a chunk.
inline void *operator new(size_t size, Common::MemoryPool &pool) noexcept {
	assert(size <= pool.getChunkSize());
	(void)size;
	return pool.allocChunk();
}

#endif
