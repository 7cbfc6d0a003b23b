#!/usr/bin/env python3
"""Assembles a CP/M program with z80masm, runs it on the emulated machine and compares what it
prints with the expected output.

    run_program.py --binary z80masm --cpm-run cpm_run PROGRAM.asm

The expected console output is PROGRAM.out beside the source. The program must assemble without
errors to a HEX file whose lowest address is 0100H; srec_cat (package srecord) turns the HEX
file into the .COM image that cpm_run loads at 0100H.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

TIME_LIMIT = 60


def run(command, work):
    return subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=TIME_LIMIT)


def lowest_address(hex_path):
    addresses = []
    with open(hex_path) as handle:
        for line in handle:
            if line.startswith(":") and line[7:9] == "00" and int(line[1:3], 16) > 0:
                addresses.append(int(line[3:7], 16))
    return min(addresses) if addresses else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--cpm-run", required=True)
    parser.add_argument("source")
    options = parser.parse_args()
    if shutil.which("srec_cat") is None:
        print("srec_cat (package srecord) is needed to make the .COM file")
        return 1
    source = os.path.abspath(options.source)
    stem = os.path.splitext(os.path.basename(source))[0]
    with open(os.path.splitext(source)[0] + ".out", "rb") as handle:
        expected = handle.read()

    with tempfile.TemporaryDirectory(prefix="z80masm-emu-") as work:
        shutil.copy(source, work)
        done = run([os.path.abspath(options.binary), os.path.basename(source)], work)
        hex_path = os.path.join(work, stem + ".hex")
        if done.returncode != 0 or not os.path.exists(hex_path):
            print("z80masm failed (status %d):" % done.returncode)
            sys.stdout.write((done.stdout + done.stderr).decode(errors="replace"))
            return 1
        if lowest_address(hex_path) != 0x100:
            print("the program does not start at 0100H")
            return 1
        com_path = os.path.join(work, stem + ".com")
        done = run(["srec_cat", hex_path, "-intel", "-offset", "-0x100", "-o", com_path,
                    "-binary"], work)
        if done.returncode != 0:
            print("srec_cat failed: " + (done.stdout + done.stderr).decode(errors="replace"))
            return 1
        done = run([os.path.abspath(options.cpm_run), com_path], work)
        sys.stdout.write(done.stderr.decode(errors="replace"))
        if done.returncode != 0:
            print("cpm_run failed (status %d); the program printed %r"
                  % (done.returncode, done.stdout))
            return 1
        if done.stdout != expected:
            print("the program printed %r\n          expected %r" % (done.stdout, expected))
            return 1
    print("%s printed the expected %d bytes" % (stem, len(expected)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
