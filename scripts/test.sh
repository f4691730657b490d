#!/usr/bin/env bash
# Sets up the machine, builds Tavrion and runs every test: first the normal build, then the
# AddressSanitizer/UndefinedBehaviorSanitizer build (with clang when present, so the fuzz targets
# also build for libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== format check =="
bash scripts/check-format.sh

jobs=$(nproc)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "== build: checked =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

echo "== build: sanitizers =="
sanitize_compilers=()
if command -v clang++ >/dev/null 2>&1; then
	sanitize_compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRION_SANITIZE=ON \
	-DTAVRION_BENCHMARKS=OFF "${sanitize_compilers[@]}" >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 600

echo "== build: armel (the handheld's architecture, tests under qemu-arm) =="
bash scripts/build-armel.sh build-armel
