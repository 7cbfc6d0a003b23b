#!/usr/bin/env bash
# Benchmark: z80masm against pasmo and z80-unknown-coff-as on generated sources.
#
# usage: bench/run.sh [--quick] [--no-memory-prep] [--binary PATH] [--sizes "10000 100000 1000000"]
#
# Builds the Release binary in build-bench/ (unless --binary names one), generates the sources
# into $BENCH_DIR (default /tmp/z80masm-bench), checks that our HEX image of a source whose code
# fits in 64 KB equals the binaries pasmo and z80-unknown-coff-as make of it and that z80masm
# assembles every benchmark source without an error (it stops, showing the errors, if not), then
# times the three assemblers with bench/measure.py (their runs taking turns, standard output to
# /dev/null). Prints one table row per assembler and size: median wall and CPU (user + system)
# time, lines per CPU second and median peak resident memory; z80masm's rows add its wall and
# CPU time divided by pasmo's and GNU as's and its peak memory divided by GNU as's, and the
# statements it evaluated (expansions included) per CPU second. The macro-heavy source is
# timed for z80masm alone, in turn with the plain 100 000-line source, and the two rates are
# compared; the CPU time of each plain size is compared with the next smaller one's (linear
# growth). --no-memory-prep adds a row "z80masm-np" for
# the sources of 100 000 lines and more, run with Z80MASM_NO_MEMORY_PREP=1.
# Needs pasmo, binutils-z80 and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=10
noprep=0
binary=""
sizes="10000 100000 1000000"
while [ $# -gt 0 ]; do
    case "$1" in
    --quick) runs=3 ;;
    --no-memory-prep) noprep=1 ;;
    --binary) binary=$(realpath "$2"); shift ;;
    --sizes) sizes="$2"; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done

for tool in pasmo z80-unknown-coff-as z80-unknown-coff-objcopy python3; do
    command -v "$tool" >/dev/null || {
        echo "missing: $tool (Debian packages pasmo, binutils-z80, python3)" >&2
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
measure() { python3 "$root/bench/measure.py" "$@"; }

# Assembles one source with z80masm; stops, showing the first errors, unless it exits with 0.
assemble_clean() {
    local status=0
    rm -f "${1%.*}.txt"
    "$binary" "$1" </dev/null >"$1.console" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAILED: z80masm exits with status $status on $work/$1; its first errors:" >&2
        grep -h -s -m 10 -B 1 -E 'ERROR \*|[Ee]rror[: ]' "${1%.*}.txt" "$1.console" >&2 ||
            tail -5 "$1.console" >&2
        exit 1
    fi
}

# The statements z80masm evaluated in its last run on a source (its console's count: every
# statement of the source and of the macro and repeat expansions, once).
statements() {
    sed -n 's/.* LINES READ AND \([0-9]*\) INSTRUCTIONS EVALUATED.*/\1/p' "$1.console"
}

# 1. The same image as the peers, on a source whose code fits in 64 KB.
generate --seed 7 --lines 30000 --max-bytes 0xF000 check.asm
assemble_clean check.asm
pasmo check.asm check.pasmo.bin
z80-unknown-coff-as -o check.o check.asm
z80-unknown-coff-objcopy -O binary check.o check.gas.bin
python3 "$root/bench/compare_image.py" check.hex check.pasmo.bin
python3 "$root/bench/compare_image.py" check.hex check.gas.bin

# 2. Timings and memory.
results="$work/results.txt"
: >"$results"
for lines in $sizes; do
    source="plain$lines.asm"
    generate --seed 1 --lines "$lines" "$source"
    assemble_clean "$source"
    n=$runs
    [ "$lines" -ge 1000000 ] && n=$((runs < 3 ? runs : 3))
    extra=()
    if [ "$noprep" = 1 ] && [ "$lines" -ge 100000 ]; then
        extra=(--env z80masm-np Z80MASM_NO_MEMORY_PREP=1 "z80masm-np=$binary $source")
    fi
    measure --runs "$n" --json "times$lines.json" "${extra[@]}" "z80masm=$binary $source" \
        "pasmo=pasmo $source plain$lines.bin" "gas=z80-unknown-coff-as -o plain$lines.o $source"
    echo "plain $(wc -l <"$source") $(statements "$source") times$lines.json" >>"$results"
done
# The macro source, timed in turns with the plain source of 100 000 lines so that the two
# rates of statements compare within one run.
generate --seed 1 --lines 100000 --variant macro macro100000.asm
assemble_clean macro100000.asm
[ -f plain100000.asm ] || { generate --seed 1 --lines 100000 plain100000.asm; assemble_clean plain100000.asm; }
measure --runs "$runs" --json timesmacro.json "z80masm=$binary macro100000.asm" \
    "z80masm-plain=$binary plain100000.asm"
echo "macro $(wc -l <macro100000.asm) $(statements macro100000.asm) timesmacro.json" \
    "$(wc -l <plain100000.asm) $(statements plain100000.asm)" >>"$results"

python3 - "$results" <<'EOF'
import json, sys

print()
print("%-6s %8s  %-13s %8s %8s %10s %10s %8s  %7s %7s %7s %7s %7s" % (
    "source", "lines", "tool", "wall s", "CPU s", "lines/CPUs", "stmts/CPUs", "peak MB",
    "w/pasmo", "w/gas", "c/pasmo", "c/gas", "m/gas"))
cpu_of = {}
rates = None
for row in open(sys.argv[1]):
    fields = row.split()
    variant, lines, statements, json_path = fields[0], int(fields[1]), int(fields[2]), fields[3]
    results = {r["name"]: r for r in json.load(open(json_path))["results"]}
    for name, r in results.items():
        count_lines, count_statements = lines, statements
        if name == "z80masm-plain":
            count_lines, count_statements = int(fields[4]), int(fields[5])
        ratios = [""] * 5
        if name.startswith("z80masm") and "pasmo" in results:
            pasmo, gas = results["pasmo"], results["gas"]
            ratios = ["%.2f" % value for value in (
                r["median_wall"] / pasmo["median_wall"], r["median_wall"] / gas["median_wall"],
                r["median_cpu"] / pasmo["median_cpu"], r["median_cpu"] / gas["median_cpu"],
                r["median_peak_kb"] / gas["median_peak_kb"])]
        rate = "%.0f" % (count_statements / r["median_cpu"]) if name.startswith("z80masm") else ""
        print("%-6s %8d  %-13s %8.4f %8.4f %10.0f %10s %8.1f  %7s %7s %7s %7s %7s" % (
            "plain" if name == "z80masm-plain" else variant, count_lines, name,
            r["median_wall"], r["median_cpu"], count_lines / r["median_cpu"], rate,
            r["median_peak_kb"] / 1024, *ratios))
        if variant == "plain" and name == "z80masm":
            cpu_of[lines] = r["median_cpu"]
    if variant == "macro":
        macro, plain = results["z80masm"], results["z80masm-plain"]
        rates = ((statements / macro["median_cpu"]) / (int(fields[5]) / plain["median_cpu"]),
                 (lines / macro["median_cpu"]) / (int(fields[4]) / plain["median_cpu"]))
print()
if rates:
    print("macro source against the plain one timed in turn with it: %.2f of its statements "
          "per CPU second, %.2f of its source lines per CPU second" % rates)
sizes = sorted(cpu_of)
for small, large in zip(sizes, sizes[1:]):
    print("plain %d lines: %.1f times the CPU time of %d lines (%.0f times the lines)" % (
        large, cpu_of[large] / cpu_of[small], small, large / small))
EOF
echo "(medians; gas is z80-unknown-coff-as; z80masm-np runs with Z80MASM_NO_MEMORY_PREP=1;"
echo " stmts/CPUs counts the statements z80masm evaluated, expansions included (its console's count);"
echo " z80masm-plain is the plain 100 000-line source timed in turn with the macro source;"
echo " w/ c/ m/ = our wall, CPU, peak memory divided by the peer's; files are in $work)"
