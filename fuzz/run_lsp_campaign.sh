#!/usr/bin/env bash
# Runs a fuzzing campaign on the editor server for SECONDS seconds (default 60): builds the
# libFuzzer target fuzz_lsp (fuzz/FuzzLsp.cpp) with clang into build-fuzz, seeds a corpus kept
# outside the repository (FUZZ_WORK, default /var/tmp/z80masm-fuzz-lsp) with a few sessions,
# runs one job at the lowest priority and prints the executions and the coverage reached.
# Inputs that crash or hang are written to $FUZZ_WORK/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=${FUZZ_WORK:-/var/tmp/z80masm-fuzz-lsp}
corpus=$work/corpus
artifacts=$work/artifacts
seeds=$work/seeds
mkdir -p "$corpus" "$artifacts" "$seeds"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZ80MASM_FUZZ=ON -DZ80MASM_TESTS=OFF >/dev/null
nice -n 19 cmake --build build-fuzz -j1 --target fuzz_lsp

# Seeds: pieces cut at 00H; an odd first byte sends the rest as it stands, an even one builds
# an edit (second byte even) or a request (odd) from the bytes that follow.
printf '\x01{"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///z80masm-fuzz/main.asm"},"position":{"line":3,"character":12}}}' >"$seeds/hover"
printf '\x00\x02\x01\x03\x08\x03\x0cCOUNT+1\x00\x00\x03\x04\x02' >"$seeds/edit-then-request"
printf '\x00\x04\x01\x00\x05\x00\x06  TWICE\x00\x00\x01\x05\x10' >"$seeds/macro-edit"
printf '\x00\x02\x00        LD A,(IX+300)\n        END\n\x00\x00\x07\x02\x00' >"$seeds/whole-text"
printf '\x01{not json\x00\x01[]\x00\x01{"id":[1],"method":7}' >"$seeds/malformed"

log=$work/last-campaign.log
set +e
ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=32:malloc_context_size=4} \
    nice -n 19 build-fuzz/fuzz_lsp "$corpus" "$seeds" -max_total_time="$seconds" -timeout=5 \
    -rss_limit_mb=2048 -max_len=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" 2>&1 | tee "$log" | grep -E '^#[0-9]+[[:space:]]+(INITED|DONE|pulse)|ERROR|SUMMARY|Test unit written|stat::'
status=${PIPESTATUS[0]}
set -e
echo "corpus: $(find "$corpus" -type f | wc -l) inputs in $corpus"
echo "log: $log"
exit "$status"
