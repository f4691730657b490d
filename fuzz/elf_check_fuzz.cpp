// Arbitrary bytes as a plug-in file before the dynamic loader sees it. The check must end within the
// input whatever offsets and counts the headers claim, and give a reason for every refusal.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/memstream.h"
#include "fuzz/fuzz_check.h"
#include "host/elf-check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20))
		return 0;
	Common::MemoryReadStream in(data, (uint32)size);
	Common::String reason;
	if (!isLoadableSharedObject(in, reason))
		FUZZ_CHECK(!reason.empty());
	return 0;
}
