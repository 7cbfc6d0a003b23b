#!/usr/bin/env bash
# Builds the project and runs every test: unit tests and golden cases.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# Formatting is part of the build's checks.
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
