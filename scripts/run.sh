#!/usr/bin/env bash
# Sets up the machine, builds the optimised Tavrion and starts it with the given arguments in the
# current directory, which, as on the handheld, holds its "saves", "engine-data" and "plugins".
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

bash "$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$repo/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DTAVRION_TESTS=OFF -DTAVRION_BENCHMARKS=OFF -DTAVRION_FUZZ=OFF >/dev/null
cmake --build "$repo/build-release" -j "$(nproc)" --target tavrion_bin
exec "$repo/build-release/tavrion" "$@"
