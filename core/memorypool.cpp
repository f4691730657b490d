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
	byte *current = static_cast<byte *>(page.start);
	for (size_t i = 1; i < page.numChunks; ++i) {
		byte *following = current + _chunkSize;
		nextFree(current) = following;
		current = following;
	}
	nextFree(current) = _next;
	_next = page.start;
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
	_next = nextFree(result);
	return result;
}

void MemoryPool::freeChunk(void *ptr) {
	assert(ptr);
	nextFree(ptr) = _next;
	_next = ptr;
}

void MemoryPool::freeUnusedPages() {
	// Count the free chunks of every recorded page; chunks of an unrecorded page count nowhere.
	Array<size_t> freeChunksPerPage;
	freeChunksPerPage.resize(_pages.size());
	for (void *chunk = _next; chunk; chunk = nextFree(chunk)) {
		for (uint i = 0; i < _pages.size(); ++i) {
			if (isPointerInPage(chunk, _pages[i])) {
				++freeChunksPerPage[i];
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
			if (isPointerInPage(*link, _pages[i]))
				*link = nextFree(*link);
			else
				link = static_cast<void **>(*link);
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
