// Large buffers: every byte asked for is there (the sanitizer build checks the bounds), on both sides of
// the size from which they are laid on huge pages, and free() releases them.
#include "core/large-buffer.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

TEST(LargeBuffer, HoldsWhatWasAskedFor) {
	const size_t kHugePage = 2 * 1024 * 1024;
	const size_t sizes[] = {1, 4096, kHugePage - 1, kHugePage, kHugePage + 1, 4000000, 3 * kHugePage - 4096};
	for (size_t size : sizes) {
		SCOPED_TRACE(size);
		uint8_t *buffer = (uint8_t *)Common::mallocLarge(size);
		ASSERT_NE(nullptr, buffer);
		memset(buffer, 0xA5, size);
		EXPECT_EQ(0xA5, buffer[0]);
		EXPECT_EQ(0xA5, buffer[size - 1]);
		free(buffer);
	}
}
