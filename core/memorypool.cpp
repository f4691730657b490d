// Memory pools: pages from the heap, a free list threaded through the free chunks.
#include "core/memorypool.h"

#include <stdint.h>
#include <stdlib.h>

#include "core/textconsole.h"

namespace Common {

MemoryPool *g_refCountPool = nullptr;

// Chunk count of the first page a pool takes from the heap, and of the next one after every page was
// given back.
static const size_t kInitialChunksPerPage = 8;

// The free-list link stored in the first word of a free chunk.
static inline void *&nextFree(void *chunk) {
	return *static_cast<void **>(chunk);
}

// A page's chunks join the free list as one run, threaded only as they are handed out, so that the part
// of a page that is never used is never written and takes no memory of the machine. The first chunk of
// a run holds the run's end with this bit set (chunks are pointer-aligned, so a link never has it); the
// run's last chunk holds the link to what follows the run.
static const uintptr_t kRunMark = 1;

static inline bool isRunStart(void *link) {
	return (reinterpret_cast<uintptr_t>(link) & kRunMark) != 0;
}

static inline byte *runEnd(void *link) {
	return reinterpret_cast<byte *>(reinterpret_cast<uintptr_t>(link) & ~kRunMark);
}

static inline void *markedRunEnd(byte *end) {
	return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(end) | kRunMark);
}

// The word holding the link to what follows the free-list entry at chunk: the chunk's own, or that of
// the last chunk of the run it starts.
static inline void **linkAfter(void *chunk, size_t chunkSize) {
	void *link = nextFree(chunk);
	if (isRunStart(link))
		return static_cast<void **>(static_cast<void *>(runEnd(link) - chunkSize));
	return static_cast<void **>(chunk);
}

// The number of free chunks the free-list entry at chunk stands for.
static inline size_t entryChunks(void *chunk, size_t chunkSize) {
	void *link = nextFree(chunk);
	if (isRunStart(link))
		return (size_t)(runEnd(link) - static_cast<byte *>(chunk)) / chunkSize;
	return 1;
}

MemoryPool::MemoryPool(size_t chunkSize)
    : _chunkSize(roundChunkSize(chunkSize)), _next(nullptr), _chunksPerPage(kInitialChunksPerPage) {
	assert(chunkSize <= SIZE_MAX - sizeof(void *));
}

MemoryPool::~MemoryPool() {
	for (uint i = 0; i < _pages.size(); ++i)
		free(_pages[i].start);
	_pages.clear();
}

void MemoryPool::allocPage() {
	if (_chunksPerPage > SIZE_MAX / _chunkSize)
		error("MemoryPool: a page of %zu chunks of %zu bytes does not fit in memory", _chunksPerPage,
		      _chunkSize);
	Page page;
	page.numChunks = _chunksPerPage;
	page.start = malloc(page.numChunks * _chunkSize);
	if (!page.start)
		error("MemoryPool: out of memory for a page of %zu chunks of %zu bytes", page.numChunks, _chunkSize);
	_pages.push_back(page);
	_chunksPerPage *= 2;
	addPageToPool(page);
}

void MemoryPool::addPageToPool(const Page &page) {
	assert(page.numChunks > 0);
	byte *start = static_cast<byte *>(page.start);
	byte *end = start + page.numChunks * _chunkSize;
	nextFree(end - _chunkSize) = _next;
	if (page.numChunks > 1)
		nextFree(start) = markedRunEnd(end);
	_next = start;
}

bool MemoryPool::isPointerInPage(void *ptr, const Page &page) const {
	const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
	const uintptr_t start = reinterpret_cast<uintptr_t>(page.start);
	return address >= start && address < start + page.numChunks * _chunkSize;
}

void *MemoryPool::allocChunk() {
	if (!_next)
		allocPage();
	void *result = _next;
	void *link = nextFree(result);
	if (isRunStart(link)) {
		// The rest of the run: a run again while it has two chunks or more; a last chunk already holds
		// the link to what follows.
		byte *following = static_cast<byte *>(result) + _chunkSize;
		if (following + _chunkSize < runEnd(link))
			nextFree(following) = link;
		_next = following;
	} else {
		_next = link;
	}
	return result;
}

void MemoryPool::freeChunk(void *ptr) {
	assert(ptr);
	nextFree(ptr) = _next;
	_next = ptr;
}

void MemoryPool::freeUnusedPages() {
	// Count the free chunks of every recorded page; chunks of an unrecorded page count nowhere.
	// A run lies within one page.
	Array<size_t> freeChunksPerPage;
	freeChunksPerPage.resize(_pages.size());
	for (void *chunk = _next; chunk; chunk = *linkAfter(chunk, _chunkSize)) {
		for (uint i = 0; i < _pages.size(); ++i) {
			if (isPointerInPage(chunk, _pages[i])) {
				freeChunksPerPage[i] += entryChunks(chunk, _chunkSize);
				break;
			}
		}
	}

	for (uint i = 0; i < _pages.size(); ++i) {
		if (freeChunksPerPage[i] != _pages[i].numChunks)
			continue;
		// Unlink the page's chunks, keeping the order of the others.
		void **link = &_next;
		while (*link) {
			void **after = linkAfter(*link, _chunkSize);
			if (isPointerInPage(*link, _pages[i]))
				*link = *after;
			else
				link = after;
		}
		free(_pages[i].start);
		_pages[i].start = nullptr;
	}

	uint kept = 0;
	for (uint i = 0; i < _pages.size(); ++i) {
		if (_pages[i].start)
			_pages[kept++] = _pages[i];
	}
	_pages.resize(kept);

	_chunksPerPage = kInitialChunksPerPage;
	for (uint i = 0; i < _pages.size(); ++i) {
		if (_pages[i].numChunks > _chunksPerPage)
			_chunksPerPage = _pages[i].numChunks;
	}
}

} // End of namespace Common
