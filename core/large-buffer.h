// Memory for large buffers that are written whole right after they are made, such as decoded pictures.
// Where the kernel can back memory with huge pages (Linux), such a buffer is aligned to them and asked
// for them, so that first touching it costs a page fault per 2 MB rather than one per 4 KB.
#ifndef CORE_LARGE_BUFFER_H
#define CORE_LARGE_BUFFER_H

#include <stddef.h>

namespace Common {

// At least size bytes, not cleared, to be released with free(); null when there is no memory for them.
void *mallocLarge(size_t size);

} // End of namespace Common

#endif
