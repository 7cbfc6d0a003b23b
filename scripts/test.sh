#!/usr/bin/env bash
# Builds the project and runs every test (unit tests and golden cases), once in Release and
# once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The tools the tests need (GoogleTest, the disassemblers and other oracles, clang-format).
scripts/setup.sh --tests

# Formatting is part of the build's checks.
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

# Tests on, also in a build folder configured for the assembler alone (README's first command).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZ80MASM_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The libFuzzer target is built (not run), so that it keeps compiling with the clang at hand;
# unoptimised, without debug information and without the sanitizers, which take a build most
# of its time (fuzz/run_campaign.sh builds it with them).
cmake -S . -B build-fuzz-check -DCMAKE_CXX_COMPILER=clang++ -DZ80MASM_FUZZ=ON \
    -DZ80MASM_FUZZ_SANITIZE=OFF -DZ80MASM_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0" >/dev/null
cmake --build build-fuzz-check -j"$jobs" --target fuzz_assembler

# -O1 and line tables only (-g1): the sanitizers find the same faults, the build takes less time
# than at -O2 with full debug information, and reports still name files and lines.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZ80MASM_SANITIZE=ON -DZ80MASM_TESTS=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
