#!/usr/bin/env bash
# Benchmark: z80masm against pasmo and z80-unknown-coff-as on generated sources.
#
# usage: bench/run.sh [--quick] [--binary PATH] [--sizes "10000 100000 1000000"]
#
# Builds the Release binary in build-bench/ (unless --binary names one), generates the sources
# into $BENCH_DIR (default /tmp/z80masm-bench), checks that our HEX image of a source whose code
# fits in 64 KB equals the binaries pasmo and z80-unknown-coff-as make of it, then times the
# three assemblers with hyperfine (standard output to /dev/null) and measures their peak memory
# with /usr/bin/time -v. Prints one table row per assembler and size: the median time, lines
# per second, our time divided by the peer's, and the peak resident memory. The macro-heavy
# source is timed for z80masm alone. Needs hyperfine, pasmo, binutils-z80 and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=10
binary=""
sizes="10000 100000 1000000"
while [ $# -gt 0 ]; do
    case "$1" in
    --quick) runs=3 ;;
    --binary) binary=$(realpath "$2"); shift ;;
    --sizes) sizes="$2"; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done

for tool in hyperfine pasmo z80-unknown-coff-as z80-unknown-coff-objcopy python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "missing: $tool (Debian packages hyperfine, pasmo, binutils-z80, time, python3)" >&2
        exit 2
    }
done

if [ -z "$binary" ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZ80MASM_TESTS=OFF >/dev/null
    cmake --build build-bench -j2 --target z80masm >/dev/null
    binary="$root/build-bench/z80masm"
fi

work=${BENCH_DIR:-/tmp/z80masm-bench}
mkdir -p "$work"
cd "$work"
generate() { python3 "$root/bench/generate.py" "$@"; }

# 1. The same image as the peers, on a source whose code fits in 64 KB.
generate --seed 7 --lines 30000 --max-bytes 0xF000 check.asm
"$binary" check.asm </dev/null >check.console || { echo "z80masm failed on check.asm" >&2; exit 1; }
grep -q "NO ERRORS FOUND" check.console || { echo "z80masm reported errors on check.asm" >&2; exit 1; }
pasmo check.asm check.pasmo.bin
z80-unknown-coff-as -o check.o check.asm
z80-unknown-coff-objcopy -O binary check.o check.gas.bin
python3 "$root/bench/compare_image.py" check.hex check.pasmo.bin
python3 "$root/bench/compare_image.py" check.hex check.gas.bin

# 2. Timings and memory.
peak_kb() { # peak resident memory of one run, in KB
    /usr/bin/time -v "$@" </dev/null 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'
}
results="$work/results.txt"
: >"$results"
for lines in $sizes; do
    source="plain$lines.asm"
    [ -f "$source" ] || generate --seed 1 --lines "$lines" "$source"
    count=$(wc -l <"$source")
    n=$runs
    [ "$lines" -ge 1000000 ] && n=$(( runs < 3 ? runs : 3 ))
    hyperfine -N --warmup 1 --runs "$n" --output=null --style=none \
        --export-json "times$lines.json" \
        -n z80masm "$binary $source" \
        -n pasmo "pasmo $source plain$lines.bin" \
        -n gas "z80-unknown-coff-as -o plain$lines.o $source" >/dev/null
    echo "plain $count $(peak_kb "$binary" "$source") $(peak_kb pasmo "$source" "plain$lines.bin")" \
        "$(peak_kb z80-unknown-coff-as -o "plain$lines.o" "$source")" "times$lines.json" >>"$results"
done
generate --seed 1 --lines 100000 --variant macro macro100000.asm
hyperfine -N --warmup 1 --runs "$runs" --output=null --style=none --export-json timesmacro.json \
    -n z80masm "$binary macro100000.asm" >/dev/null
echo "macro $(wc -l <macro100000.asm) $(peak_kb "$binary" macro100000.asm) - - timesmacro.json" \
    >>"$results"

python3 - "$results" <<'EOF'
import json, sys

print()
print("%-6s %9s  %-8s %9s %12s %10s %10s" % ("source", "lines", "tool", "median s", "lines/s",
                                              "ours/peer", "peak MB"))
for row in open(sys.argv[1]):
    variant, lines, *peaks, json_path = row.split()
    lines = int(lines)
    medians = {r["command"]: r["median"] for r in json.load(open(json_path))["results"]}
    ours = medians["z80masm"]
    for tool, peak in zip(["z80masm", "pasmo", "gas"], peaks):
        if tool not in medians:
            continue
        ratio = "" if tool == "z80masm" else "%.2f" % (ours / medians[tool])
        print("%-6s %9d  %-8s %9.4f %12.0f %10s %10.1f" % (variant, lines, tool, medians[tool],
                                                          lines / medians[tool], ratio,
                                                          int(peak) / 1024))
EOF
echo "(gas is z80-unknown-coff-as; sources and JSON timings are in $work)"
