#include "core/large-buffer.h"

#include <stdlib.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Common {

void *mallocLarge(size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
	const size_t kHugePage = 2 * 1024 * 1024;
	if (size >= kHugePage) {
		// A last part of at most an eighth of the buffer is taken up to a whole huge page too.
		const size_t whole = (size + kHugePage - 1) / kHugePage * kHugePage;
		if (whole - size <= size / 8)
			size = whole;
		void *buffer = nullptr;
		if (posix_memalign(&buffer, kHugePage, size) != 0)
			return nullptr;
		// Only advice: where the kernel has no huge pages for it, the buffer is made of small ones.
		madvise(buffer, size / kHugePage * kHugePage, MADV_HUGEPAGE);
		return buffer;
	}
#endif
	return malloc(size);
}

} // End of namespace Common
