#!/usr/bin/env python3
"""Assembles monitor.asm with z80masm and its Zilog translation with pasmo; the images must agree.

usage: run_monitor.py --binary Z80MASM

z80masm must finish with status 0 and no error or warning; pasmo assembles the translation made
by to_zilog.py into a flat binary from address 0; every byte of our HEX file must equal pasmo's
byte at its address and every non-zero byte of pasmo's must be in our HEX file. Exits with 77
(skipped) when pasmo is not installed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
from compare_image import read_hex  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    if shutil.which("pasmo") is None:
        print("pasmo is not installed")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "MONITOR.ASM")
        shutil.copy(os.path.join(HERE, "monitor.asm"), source)
        run = subprocess.run([os.path.abspath(args.binary), source], cwd=folder,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        with open(os.path.join(folder, "MONITOR.txt"), encoding="latin-1") as handle:
            listing = handle.read()
        if run.returncode != 0 or "NO ERRORS FOUND" not in listing or (
                "NO WARNINGS FOUND" not in listing):
            print(run.stdout.decode("latin-1"))
            lines = listing.split("\n")
            print("\n".join(lines[i - 1] + "\n" + line for i, line in enumerate(lines)
                            if line.startswith("**********")))
            print("z80masm: status %d, or errors or warnings" % run.returncode)
            return 1
        zilog = os.path.join(folder, "zilog.asm")
        subprocess.run([sys.executable, os.path.join(HERE, "to_zilog.py"), source, zilog],
                       check=True)
        binary = os.path.join(folder, "pasmo.bin")
        peer = subprocess.run(["pasmo", "--bin", zilog, binary], capture_output=True)
        if peer.returncode != 0:
            print(peer.stdout.decode("latin-1") + peer.stderr.decode("latin-1"))
            print("pasmo failed on the translation")
            return 1
        image = read_hex(os.path.join(folder, "MONITOR.hex"))
        with open(binary, "rb") as handle:
            flat = handle.read()
        differences = [(a, v, flat[a] if a < len(flat) else None)
                       for a, v in sorted(image.items()) if a >= len(flat) or flat[a] != v]
        differences += [(a, None, v) for a, v in enumerate(flat) if v and a not in image]
        for address, ours, theirs in sorted(differences)[:20]:
            print("%04X: z80masm %s, pasmo %s" % (address,
                                                  "--" if ours is None else "%02X" % ours,
                                                  "--" if theirs is None else "%02X" % theirs))
        print("%d bytes compared, %d differences" % (len(image), len(differences)))
        return 1 if differences or len(image) < 650 else 0


if __name__ == "__main__":
    sys.exit(main())
