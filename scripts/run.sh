#!/usr/bin/env bash
# Sets up the machine, builds the optimised Tavrion and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DTAVRION_TESTS=OFF -DTAVRION_BENCHMARKS=OFF -DTAVRION_FUZZ=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target tavrion_bin
exec build-release/tavrion "$@"
