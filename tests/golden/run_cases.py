#!/usr/bin/env python3
"""Runs the golden cases: each source is assembled in a scratch folder and its console output,
exit status, listing and HEX file are compared with the expected files beside it.

A case is tests/cases/<topic>/NAME.console (the expected stdout) plus:
  NAME.<ext>     the source (any extension but the expected ones); absent for a missing file
  NAME.args      optional: the command-line arguments (split at blanks; the last one names the
                 source), instead of the source's file name
  NAME.files/    optional: further files copied beside the source (macro libraries)
  NAME.txt       the expected listing; absent means no listing may be written
  NAME.hex       the expected HEX file; absent means no HEX file may be written
  NAME.status    the expected exit status; 0 when absent
  NAME.stderr    the expected diagnostics on stderr; absent means none may be written
Line 1 of each source is a comment saying what the case pins down. Every case runs twice,
from the source as it is and from a CRLF copy, and both runs must give the same outputs.
Masked before comparing: the listing's time-stamp line and the elapsed seconds.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

EXPECTED = {"console", "txt", "hex", "status", "args", "stderr"}
KINDS = ("console", "stderr", "txt", "hex")
TIME_STAMP = re.compile(rb"^( TIME STAMP: ).*?(?=( OPTIONS:)|$)", re.M)
SECONDS = re.compile(rb"( INSTRUCTIONS EVALUATED IN )\S+( secs)")


def mask_listing(data):
    return TIME_STAMP.sub(rb"\1<time stamp>", data)


def mask_console(data):
    return SECONDS.sub(rb"\1<seconds>\2", data)


def read_hex(data):
    """Our own reading of an Intel HEX file: ({address: byte}, overlapping, problem or None)."""
    memory, overlapping = {}, False
    lines = data.decode("latin-1").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if not re.fullmatch(r":([0-9A-F]{2})+", line):
            return memory, overlapping, "line %d is not a record" % number
        raw = bytes.fromhex(line[1:])
        if len(raw) != raw[0] + 5 or sum(raw) % 256 != 0:
            return memory, overlapping, "line %d: wrong length or checksum" % number
        address = raw[1] * 256 + raw[2]
        if raw[3] == 1:
            if number != len(lines) or line != ":00000001FF":
                return memory, overlapping, "the end record is not the last line"
            return memory, overlapping, None
        if raw[3] != 0 or address + raw[0] > 0x10000:
            return memory, overlapping, "line %d: bad record type or address" % number
        for i, byte in enumerate(raw[4:-1]):
            overlapping |= (address + i) in memory
            memory[address + i] = byte
    return memory, overlapping, "no end record"


def check_hex(data):
    """Problems with a HEX file, as read by us and by srec_cat (package srecord)."""
    memory, overlapping, problem = read_hex(data)
    if problem:
        return problem
    with tempfile.TemporaryDirectory(prefix="z80masm-hex-") as work:
        source, image = os.path.join(work, "x.hex"), os.path.join(work, "x.bin")
        with open(source, "wb") as handle:
            handle.write(data)
        # A backward ORG may write an address twice; the later byte wins when loading.
        command = ["srec_cat", source, "-intel"]
        if overlapping:
            command.append("-contradictory-bytes=warning")
        done = subprocess.run(command + ["-o", image, "-binary"], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        if done.returncode != 0:
            return "srec_cat refuses it: " + done.stdout.decode(errors="replace")
        loaded = read(image) or b""
        for address, byte in memory.items():
            if address >= len(loaded) or loaded[address] != byte:
                return "srec_cat reads another byte at %04X" % address
    return None


def find_cases(root, only):
    cases = []
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(".console"):
                continue
            stem = name[: -len(".console")]
            case = os.path.join(folder, stem)
            label = os.path.relpath(case, root)
            if only and not any(pattern in label for pattern in only):
                continue
            sources = [f for f in files
                       if f.startswith(stem + ".") and f[len(stem) + 1:] not in EXPECTED
                       and "." not in f[len(stem) + 1:]]
            cases.append((label, case, os.path.join(folder, sources[0]) if sources else None))
    return sorted(cases)


def read(path):
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except FileNotFoundError:
        return None


def run_case(binary, case, source, crlf):
    """Assembles the case in a scratch folder; returns {kind: bytes or None}."""
    work = tempfile.mkdtemp(prefix="z80masm-golden-")
    try:
        argument = None
        if source:
            data = read(source)
            if crlf:
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            name = os.path.basename(source)
            with open(os.path.join(work, name), "wb") as handle:
                handle.write(data)
            argument = name
        if os.path.isdir(case + ".files"):
            for entry in os.listdir(case + ".files"):
                shutil.copy(os.path.join(case + ".files", entry), work)
        options = []
        args_file = read(case + ".args")
        if args_file is not None:
            options = args_file.decode().split()
            argument = options.pop() if options else ""
        command = [binary] + options + ([argument] if argument else [])
        done = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        stem = os.path.splitext(argument or "")[0]
        listing = read(os.path.join(work, stem + ".txt"))
        return {
            "console": mask_console(done.stdout),
            "stderr": done.stderr or None,
            "status": b"%d\n" % done.returncode,
            "txt": mask_listing(listing) if listing is not None else None,
            "hex": read(os.path.join(work, stem + ".hex")),
        }
    finally:
        shutil.rmtree(work, ignore_errors=True)


def expected_of(case):
    result = {}
    for kind in KINDS:
        data = read(case + "." + kind)
        result[kind] = mask_listing(data) if kind == "txt" and data is not None else data
    status = read(case + ".status")
    result["status"] = status if status is not None else b"0\n"
    return result


def describe(kind, expected, actual):
    if expected is None:
        return "  %s: no file expected, but one was written\n" % kind
    if actual is None:
        return "  %s: expected a file, but none was written\n" % kind
    diff = difflib.unified_diff(expected.decode("latin-1").splitlines(True),
                                actual.decode("latin-1").splitlines(True),
                                "expected." + kind, "actual." + kind)
    return "".join("  " + line if line.endswith("\n") else "  " + line + "\n" for line in diff)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--cases", required=True)
    parser.add_argument("--update", action="store_true", help="rewrite the expected files")
    parser.add_argument("only", nargs="*", help="run only cases whose name contains these")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    if shutil.which("srec_cat") is None:
        print("srec_cat (package srecord) is needed to check the HEX files")
        return 1

    failures = 0
    cases = find_cases(options.cases, options.only)
    for label, case, source in cases:
        actual = run_case(binary, case, source, crlf=False)
        if options.update:
            for kind in KINDS:
                path = case + "." + kind
                if actual[kind] is None:
                    if os.path.exists(path):
                        os.remove(path)
                else:
                    with open(path, "wb") as handle:
                        handle.write(actual[kind])
            if actual["status"] != b"0\n":
                with open(case + ".status", "wb") as handle:
                    handle.write(actual["status"])
            elif os.path.exists(case + ".status"):
                os.remove(case + ".status")
            print("updated", label)
            continue
        report = ""
        if actual["hex"] is not None:
            problem = check_hex(actual["hex"])
            if problem:
                report += "  hex: %s\n" % problem
        expected = expected_of(case)
        for kind in KINDS + ("status",):
            if expected[kind] != actual[kind]:
                report += describe(kind, expected[kind], actual[kind])
        if source and not report:
            crlf = run_case(binary, case, source, crlf=True)
            for kind in KINDS + ("status",):
                if crlf[kind] != actual[kind]:
                    report += "  (CRLF copy) " + describe(kind, actual[kind], crlf[kind])
        if report:
            failures += 1
            print("FAIL", label)
            sys.stdout.write(report)
        else:
            print("ok  ", label)
    print("%d cases, %d failed" % (len(cases), failures))
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
