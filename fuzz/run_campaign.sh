#!/usr/bin/env bash
# Runs a fuzzing campaign on the assembler for SECONDS seconds (default 60): builds the libFuzzer
# target with clang into build-fuzz, seeds a corpus kept outside the repository (FUZZ_CORPUS,
# default /var/tmp/z80masm-fuzz/corpus) from the golden cases and the examples, runs one job and
# prints the executions and the coverage reached. Inputs that crash or hang are written to
# FUZZ_ARTIFACTS (default /var/tmp/z80masm-fuzz/artifacts); minimize them with
# `build-fuzz/fuzz_assembler -minimize_crash=1 FILE` and commit them to tests/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=${FUZZ_WORK:-/var/tmp/z80masm-fuzz}
corpus=${FUZZ_CORPUS:-$work/corpus}
artifacts=${FUZZ_ARTIFACTS:-$work/artifacts}
seeds=$work/seeds
mkdir -p "$corpus" "$artifacts" "$seeds"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZ80MASM_FUZZ=ON -DZ80MASM_TESTS=OFF >/dev/null
cmake --build build-fuzz -j2 --target fuzz_assembler

# Seeds: every golden case and example as a source, the committed regression inputs, and the
# library cases once more as macro libraries (first byte 01H selects that mode).
find tests/cases examples -name '*.asm' -print0 | while IFS= read -r -d '' file; do
    cp "$file" "$seeds/$(echo "$file" | tr '/' '_')"
done
find tests/cases -iname '*.lib' -print0 | while IFS= read -r -d '' file; do
    { printf '\001'; cat "$file"; } >"$seeds/lib_$(echo "$file" | tr '/' '_')"
done
cp tests/fuzz/* "$seeds/" 2>/dev/null || true

log=$work/last-campaign.log
set +e
# No fill of fresh allocations, a smaller free-memory quarantine and short allocation stacks:
# a third more executions, and use after free is still caught within the quarantine.
ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=32:malloc_context_size=4} \
    build-fuzz/fuzz_assembler "$corpus" "$seeds" -max_total_time="$seconds" -timeout=1 \
    -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" 2>&1 | tee "$log" | grep -E '^#[0-9]+[[:space:]]+(INITED|DONE|pulse)|ERROR|SUMMARY|Test unit written|stat::'
status=${PIPESTATUS[0]}
set -e
echo "corpus: $(find "$corpus" -type f | wc -l) inputs in $corpus"
echo "log: $log"
exit "$status"
