#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it with the project's
# .clang-format (the generated font tables opt out through their own .clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
