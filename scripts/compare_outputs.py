#!/usr/bin/env python3
"""Assembles a corpus with two z80masm binaries and reports every output that differs.

usage: scripts/compare_outputs.sh OLD_BINARY NEW_BINARY [-j JOBS] [--timeout SECONDS] [--keep DIR]

The corpus: every golden case under tests/cases (set up as tests/golden/run_cases.py sets it
up: the source, its .files folder and its .args argument), the sources in examples/ and
tests/examples/, every input of tests/fuzz/ (an input whose first byte is 01H is a macro library
included by a fixed source, as the fuzz entry treats it; any other input is the source itself),
and the benchmark's generated sources (bench/generate.py, seed 1: 10 000 and 100 000 plain lines
and 100 000 macro lines). Each input is assembled by each binary in its own scratch copy of the
input folder, with standard input from /dev/null and a time limit. Compared: every file the
folder holds afterwards (the listing with its time-stamp line masked), standard output and
standard error (the elapsed seconds masked, as the golden cases mask them) and the exit status.

Prints one line per differing output with a short diff, then "N inputs, N identical,
N different"; the exit status is 1 when anything differs, 2 on a usage error.

To build the binary of an older commit beside the current checkout:
    git worktree add /tmp/z80masm-old COMMIT
    cmake -S /tmp/z80masm-old -B /tmp/z80masm-old/build -DCMAKE_BUILD_TYPE=Release \\
          -DZ80MASM_TESTS=OFF && cmake --build /tmp/z80masm-old/build -j2 --target z80masm
    scripts/compare_outputs.sh /tmp/z80masm-old/build/z80masm build/z80masm
    git worktree remove /tmp/z80masm-old
"""
import argparse
import concurrent.futures
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "golden"))
import run_cases  # noqa: E402  (the golden runner's masks and case discovery)

LIBRARY_MODE = 0x01
LIBRARY_SOURCE = b" MACLIB FUZZLIB.LIB\nSTART: LD A,1\n END START\n"
BENCH_SOURCES = [("plain10000.asm", ["--lines", "10000"]),
                 ("plain100000.asm", ["--lines", "100000"]),
                 ("macro100000.asm", ["--lines", "100000", "--variant", "macro"])]
DIFF_LINES = 12


class Input:
    """One assembly: the files to place in the scratch folder and the argument to pass."""

    def __init__(self, label, argument):
        self.label = label
        self.argument = argument
        self.files = {}  # name -> path to copy from, or bytes to write
        self.folders = []  # folders whose whole contents are copied first


def golden_inputs():
    inputs = []
    for label, case, source in run_cases.find_cases(os.path.join(ROOT, "tests", "cases"), []):
        argument = os.path.basename(source) if source else None
        args_file = run_cases.read(case + ".args")
        if args_file is not None:
            argument = args_file.decode().strip()
        item = Input("cases/" + label, argument)
        if source:
            item.files[os.path.basename(source)] = source
        if os.path.isdir(case + ".files"):
            item.folders.append(case + ".files")
        inputs.append(item)
    return inputs


def example_inputs():
    inputs = []
    for folder in ("examples", os.path.join("tests", "examples")):
        path = os.path.join(ROOT, folder)
        for name in sorted(os.listdir(path)):
            if os.path.splitext(name)[1].lower() in (".asm", ".z80"):
                item = Input(folder + "/" + name, name)
                item.folders.append(path)
                inputs.append(item)
    return inputs


def fuzz_inputs():
    inputs = []
    path = os.path.join(ROOT, "tests", "fuzz")
    for name in sorted(os.listdir(path)):
        if name == "README.md":
            continue
        data = run_cases.read(os.path.join(path, name))
        item = Input("fuzz/" + name, "fuzz.asm")
        if data[:1] == bytes([LIBRARY_MODE]):
            item.files["fuzzlib.lib"] = data[1:]
            item.files["fuzz.asm"] = LIBRARY_SOURCE
        else:
            item.files["fuzz.asm"] = data
        inputs.append(item)
    return inputs


def bench_inputs(folder):
    inputs = []
    for name, arguments in BENCH_SOURCES:
        target = os.path.join(folder, name)
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate.py"), "--seed", "1"]
                       + arguments + [target], check=True)
        item = Input("bench/" + name, name)
        item.files[name] = target
        inputs.append(item)
    return inputs


def prepare(item, work):
    for folder in item.folders:
        for entry in os.listdir(folder):
            source = os.path.join(folder, entry)
            if os.path.isfile(source):
                shutil.copy(source, work)
    for name, content in item.files.items():
        if isinstance(content, bytes):
            with open(os.path.join(work, name), "wb") as handle:
                handle.write(content)
        else:
            shutil.copy(content, os.path.join(work, name))


def run(binary, item, work, timeout):
    """Assembles the input in `work`; returns {output name: bytes}."""
    os.makedirs(work)
    prepare(item, work)
    command = [binary] + ([item.argument] if item.argument else [])
    try:
        done = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)
        outputs = {"(stdout)": run_cases.mask_console(done.stdout),
                   "(stderr)": run_cases.mask_console(done.stderr),
                   "(exit status)": b"%d\n" % done.returncode}
    except subprocess.TimeoutExpired:
        outputs = {"(exit status)": b"timed out after %g s\n" % timeout}
    for name in sorted(os.listdir(work)):
        data = run_cases.read(os.path.join(work, name))
        if data is None:
            continue
        if name.lower().endswith(".txt"):
            data = run_cases.mask_listing(data)
        outputs[name] = data
    return outputs


def short_diff(old, new):
    if old is None:
        return ["  only the new binary wrote it"]
    if new is None:
        return ["  only the old binary wrote it"]
    lines = list(difflib.unified_diff(old.decode("latin-1").splitlines(),
                                      new.decode("latin-1").splitlines(), "old", "new",
                                      n=1, lineterm=""))[2:]
    if not lines:
        return ["  the bytes differ (line ends or a missing final newline)"]
    shown = ["  " + line[:160] for line in lines[:DIFF_LINES]]
    if len(lines) > DIFF_LINES:
        shown.append("  ... %d more diff lines" % (len(lines) - DIFF_LINES))
    return shown


def compare(item, binaries, scratch, timeout, index):
    base = os.path.join(scratch, "%04d" % index)
    old = run(binaries[0], item, os.path.join(base, "old"), timeout)
    new = run(binaries[1], item, os.path.join(base, "new"), timeout)
    report = []
    for name in sorted(set(old) | set(new)):
        if old.get(name) != new.get(name):
            report.append("DIFF %s: %s" % (item.label, name))
            report.extend(short_diff(old.get(name), new.get(name)))
    shutil.rmtree(base, ignore_errors=True)
    return report


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.splitlines()[0], epilog="\n".join(__doc__.splitlines()[17:23]),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old_binary")
    parser.add_argument("new_binary")
    parser.add_argument("-j", "--jobs", type=int, default=2, help="inputs assembled at once")
    parser.add_argument("--timeout", type=float, default=120, help="seconds per assembly")
    parser.add_argument("--keep", help="scratch folder to use and keep (default: a temporary one)")
    options = parser.parse_args()
    binaries = [os.path.abspath(options.old_binary), os.path.abspath(options.new_binary)]
    for binary in binaries:
        if not (os.path.isfile(binary) and os.access(binary, os.X_OK)):
            print("not an executable: " + binary, file=sys.stderr)
            return 2

    scratch = options.keep or tempfile.mkdtemp(prefix="z80masm-compare-")
    os.makedirs(scratch, exist_ok=True)
    try:
        corpus = os.path.join(scratch, "generated")
        os.makedirs(corpus, exist_ok=True)
        inputs = golden_inputs() + example_inputs() + fuzz_inputs() + bench_inputs(corpus)
        different = 0
        with concurrent.futures.ThreadPoolExecutor(max(1, options.jobs)) as pool:
            reports = pool.map(lambda pair: compare(pair[1], binaries, scratch, options.timeout,
                                                    pair[0]), enumerate(inputs))
            for report in reports:
                if report:
                    different += 1
                    print("\n".join(report), flush=True)
        print("%d inputs, %d identical, %d different"
              % (len(inputs), len(inputs) - different, different))
        return 1 if different else 0
    finally:
        if not options.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
