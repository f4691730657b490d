// The one check of the fuzz targets: a property that must hold for every input. When it does not, the
// target prints where and what failed and aborts, so the fuzzer keeps the input that broke it.
#ifndef FUZZ_FUZZ_CHECK_H
#define FUZZ_FUZZ_CHECK_H

#include <stdio.h>
#include <stdlib.h>

#define FUZZ_CHECK(cond)                                                                                     \
	do {                                                                                                     \
		if (!(cond)) {                                                                                       \
			fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                         \
			abort();                                                                                         \
		}                                                                                                    \
	} while (0)

#endif
